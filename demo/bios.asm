; PLEN's free ColecoVision BIOS: 8 KB at 0x0000-0x1FFF.
;
; At reset it silences the sound generator, puts the video chip in a known
; state (all eight registers written, video memory cleared, display off),
; checks the cartridge header and jumps through the cartridge's start
; vector. The restart vectors and the NMI go through the jump slots of the
; cartridge header. Without a cartridge it shows a message screen and waits
; for ever with the frame interrupt off.
;
; Cartridge header at 0x8000:
;   0x8000  0xAA 0x55 (or 0x55 0xAA)
;   0x8002  four words this BIOS does not read (table addresses for
;           services it does not offer)
;   0x800A  start address (a word)
;   0x800C  jump slots, three bytes each, for RST 08h, 10h, 18h, 20h, 28h,
;           30h, 38h (0x800C-0x801E), then the NMI (0x8021)
;
; Ports: the video chip's data at 0xBE, its control and status at 0xBF;
; the sound generator at 0xFF. RAM is 0x6000-0x7FFF.

CART:           equ 0x8000
CART_START:     equ CART + 0x0A
STACK_TOP:      equ 0x7400

; The known video state: graphics I, names at 0x1800, colours at 0x2000,
; patterns at 0x0000, sprite attributes at 0x1B00, sprite patterns at 0x3800.
NAMES:          equ 0x1800
COLOURS:        equ 0x2000
SPRITES:        equ 0x1B00

        org 0x0000
        di
        jp boot

; z80asm does not pad up to a later org: each fixed address is reached with
; an explicit fill.
        ds 0x0008 - $, 0xFF
        jp CART + 0x0C          ; RST 08h
        ds 0x0010 - $, 0xFF
        jp CART + 0x0F          ; RST 10h
        ds 0x0018 - $, 0xFF
        jp CART + 0x12          ; RST 18h
        ds 0x0020 - $, 0xFF
        jp CART + 0x15          ; RST 20h
        ds 0x0028 - $, 0xFF
        jp CART + 0x18          ; RST 28h
        ds 0x0030 - $, 0xFF
        jp CART + 0x1B          ; RST 30h
        ds 0x0038 - $, 0xFF
        jp CART + 0x1E          ; RST 38h (interrupt mode 1)
        ds 0x0066 - $, 0xFF
        jp CART + 0x21          ; NMI: the video chip's frame interrupt

boot:
        ld sp, STACK_TOP
        ld hl, psg_mute
        ld bc, 4 * 256 + PSG
        otir

        ; A status read forgets any half-written control pair.
        in a, (VDP_CTRL)
        ld hl, vdp_known
        call write_registers

        ld hl, 0x0000
        call vram_write_at
        xor a
        ld d, 16                ; 16 rounds of 1 KB: all of video memory
.clear: ld b, 0
.clear256:
        out (VDP_DATA), a
        out (VDP_DATA), a
        out (VDP_DATA), a
        out (VDP_DATA), a
        djnz .clear256
        dec d
        jr nz, .clear

        ld a, (CART)
        cp 0xAA
        jr z, .aa
        cp 0x55
        jr nz, no_cartridge
        ld a, (CART + 1)
        cp 0xAA
        jr nz, no_cartridge
        jr start_cartridge
.aa:    ld a, (CART + 1)
        cp 0x55
        jr nz, no_cartridge
start_cartridge:
        ld hl, (CART_START)
        jp (hl)

; The message screen, in graphics I: the glyphs go to the patterns of their
; own character codes, so the name table holds the text as it is written.
no_cartridge:
        ld hl, glyphs
.glyph: ld a, (hl)
        or a
        jr z, .colours
        inc hl
        ex de, hl
        ld l, a
        ld h, 0
        add hl, hl
        add hl, hl
        add hl, hl              ; the glyph's pattern address: code x 8
        call vram_write_at
        ex de, hl
        ld bc, 8 * 256 + VDP_DATA
        otir
        jr .glyph

.colours:
        ld hl, COLOURS
        call vram_write_at
        ld a, 0xF0              ; white on the backdrop, for all 256 codes
        ld b, 32
.colour:
        out (VDP_DATA), a
        djnz .colour

        ld hl, SPRITES
        call vram_write_at
        ld a, 0xD0              ; no sprites: the list ends at its first entry
        out (VDP_DATA), a

        ld hl, messages
.line:  ld e, (hl)              ; name-table offset of the line, 0 ends
        inc hl
        ld d, (hl)
        inc hl
        ld a, d
        or e
        jr z, .show
        ex de, hl
        ld bc, NAMES
        add hl, bc
        call vram_write_at
        ex de, hl
.char:  ld a, (hl)
        inc hl
        or a
        jr z, .line
        out (VDP_DATA), a
        jr .char

.show:  ld a, 0x04              ; backdrop dark blue
        out (VDP_CTRL), a
        ld a, 0x87
        out (VDP_CTRL), a
        ld a, 0xC0              ; 16 KB, display on, frame interrupt off
        out (VDP_CTRL), a
        ld a, 0x81
        out (VDP_CTRL), a
.wait:  halt                    ; nothing can wake it: no NMI, no INT
        jr .wait

        include 'vdp.asm'

; Attenuation 15 (off) for tone channels 0-2 and the noise channel.
psg_mute:
        db 0x9F, 0xBF, 0xDF, 0xFF

; R0-R7: graphics I, 16 KB, display and frame interrupt off, the tables
; above, black backdrop.
vdp_known:
        db 0x00, 0x80, NAMES / 0x400, COLOURS / 0x40
        db 0x00, SPRITES / 0x80, 0x3800 / 0x800, 0x01

; Lines of the message screen: name-table offset (row x 32 + column), text.
messages:
        dw 10 * 32 + 7
        db "NO CARTRIDGE FOUND", 0
        dw 13 * 32 + 9
        db "PLEN FREE BIOS", 0
        dw 0

        include 'glyphs.asm'

        ds 0x2000 - $, 0xFF

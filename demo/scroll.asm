; PLEN's scroll cartridge: a machine's heaviest ordinary frame, for
; measuring.
;
; Graphics I. Every frame the NMI rewrites the whole name table, each row
; one name on from the row above and every row one name on from the frame
; before (a diagonal scroll in which every cell changes), moves 32 sprites
; (8 x 8, one per 6 lines, each at its own speed, so they overlap and
; collide) and leaves three tones playing. No controller is read.

PATTERNS:       equ 0x0000
NAMES:          equ 0x1800
SPRITES:        equ 0x1B00
COLOURS:        equ 0x2000
SPRITE_PATTERNS: equ 0x3800

STACK_TOP:      equ 0x7400
frame:          equ 0x6000
sprite_x:       equ 0x6001      ; 32 bytes, one per sprite

SPRITE_COUNT:   equ 32
SPRITE_STEP_Y:  equ 6           ; 31 x 6 = 186: no Y reaches 0xD0, the list end

        include 'cart_header.asm'

ignore: ret

start:
        ld sp, STACK_TOP
        ld hl, vdp_setup
        call write_registers

        ; Pattern n: eight lines of the byte n.
        ld hl, PATTERNS
        call vram_write_at
        xor a
.pattern:
        ld b, 8
.line:  out (VDP_DATA), a
        djnz .line
        inc a
        jr nz, .pattern

        ; Colour group k (patterns 8k-8k+7): foreground k mod 16, the
        ; background clear (the backdrop shows).
        ld hl, COLOURS
        call vram_write_at
        ld b, 32
        xor a
.colour:
        out (VDP_DATA), a
        add a, 0x10
        djnz .colour

        ld hl, SPRITE_PATTERNS
        call vram_write_at
        ld hl, ball
        ld bc, 8 * 256 + VDP_DATA
        otir

        ; Sprite i starts at X = 8i.
        ld hl, sprite_x
        ld b, SPRITE_COUNT
        xor a
.start_x:
        ld (hl), a
        inc hl
        add a, 8
        djnz .start_x
        xor a
        ld (frame), a

        ld hl, psg_setup
        ld bc, (psg_setup_end - psg_setup) * 256 + PSG
        otir

        ; Display on, frame interrupt on, 8 x 8 sprites.
        in a, (VDP_CTRL)
        ld a, 0xE0
        out (VDP_CTRL), a
        ld a, 0x81
        out (VDP_CTRL), a
idle:   halt
        jr idle

nmi:    push af
        push bc
        push de
        push hl
        ; A status read lowers the interrupt line: the next NMI needs a new
        ; frame flag.
        in a, (VDP_CTRL)
        ld hl, frame
        inc (hl)
        ld e, (hl)
        call put_names
        call put_sprites
        pop hl
        pop de
        pop bc
        pop af
        retn

; E: the frame count. Row r starts at name E + r.
put_names:
        ld hl, NAMES
        call vram_write_at
        ld d, 24
.row:   ld a, e
        ld b, 32
.name:  out (VDP_DATA), a
        inc a
        djnz .name
        inc e
        dec d
        jr nz, .row
        ret

; Sprite i: Y = 6i, X moved on by 1 + (i mod 4), pattern 0, colour
; 8 + (i mod 8).
put_sprites:
        ld hl, SPRITES
        call vram_write_at
        ld hl, sprite_x
        ld c, 0                 ; i
        ld d, 0                 ; its Y
.sprite:
        ld a, d
        out (VDP_DATA), a
        add a, SPRITE_STEP_Y
        ld d, a
        ld a, c
        and 3
        inc a
        add a, (hl)
        ld (hl), a
        inc hl
        out (VDP_DATA), a
        xor a
        out (VDP_DATA), a
        ld a, c
        and 7
        add a, 8
        out (VDP_DATA), a
        inc c
        ld a, c
        cp SPRITE_COUNT
        jr nz, .sprite
        ret

        include 'vdp.asm'

; R0-R7: graphics I, 16 KB, display off during the set-up, 8 x 8 sprites,
; the tables above, dark blue backdrop.
vdp_setup:
        db 0x00, 0x80, NAMES / 0x400, COLOURS / 0x40
        db PATTERNS / 0x800, SPRITES / 0x80, SPRITE_PATTERNS / 0x800, 0x04

; Channels 0-2 at about 440, 587 and 880 Hz (clock / (32 x period)), each
; a little quieter than the one before; the noise off.
psg_setup:
        db 0x80 | (254 & 0x0F), 254 >> 4
        db 0xA0 | (190 & 0x0F), 190 >> 4
        db 0xC0 | (127 & 0x0F), 127 >> 4
        db 0x92, 0xB4, 0xD6, 0xFF
psg_setup_end:

ball:   db 0x3C, 0x7E, 0xFF, 0xFF, 0xFF, 0xFF, 0x7E, 0x3C

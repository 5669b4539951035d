; End-to-end test cartridge: counts frame interrupts and shows keypad 1, in a
; picture a test can read back.
;
; Graphics I, backdrop dark blue (4). Row 4, columns 8-23: the 16 bits of
; the NMI count, most significant first, a white (15) cell for a 1 and a
; dark red (6) cell for a 0. Row 8, columns 12-19: the byte read from
; controller 1 in keypad mode, bit 7 first, light yellow (11) for a 1 and
; medium green (2) for a 0. Every other pixel shows the backdrop.
;
; Timing: after the set-up the cartridge waits for a frame flag with the
; frame interrupt off and turns the interrupt on right after it, with the
; flag already read. The first NMI thus comes at the next vertical blank and
; one comes at every vertical blank after it. The NMI handler updates the
; count and then both rows, so a frame drawn at a vertical blank shows the
; NMIs of the vertical blanks before it.
;
; The byte at 0x8024 (1) makes the NMI handler read the status, which lowers
; the interrupt line. A test that sets it to 0 leaves the line high after
; the first NMI: no vertical blank after it raises the line again, so the
; count stays at 1.

KEYPAD_MODE:    equ 0x80
PAD1:           equ 0xFC

PATTERNS:       equ 0x0000
NAMES:          equ 0x1800
SPRITES:        equ 0x1B00
COLOURS:        equ 0x2000

COUNT_CELLS:    equ NAMES + 4 * 32 + 8
KEY_CELLS:      equ NAMES + 8 * 32 + 12

; Pattern codes: each solid pattern sits in its own group of eight codes,
; which has a colour byte of its own.
ONE_COUNT:      equ 0x08
ZERO_COUNT:     equ 0x10
ONE_KEY:        equ 0x18
ZERO_KEY:       equ 0x20

count:          equ 0x6000      ; 16 bits
key:            equ 0x6002

        include 'cart_header.asm'
read_status:
        db 1                    ; at 0x8024: 0 leaves the line high

ignore: ret

start:
        ld sp, 0x7400
        ld hl, 0
        ld (count), hl

        ld hl, registers
        call write_registers

        ; Patterns 0x00-0x27: 0x00-0x07 blank, the four solid codes and
        ; the rest of their groups solid.
        ld hl, PATTERNS
        call vram_write_at
        ld b, 64
        xor a
.blank: out (VDP_DATA), a
        djnz .blank
        ld d, 4
        ld a, 0xFF
.solid: ld b, 64
.solid8:
        out (VDP_DATA), a
        djnz .solid8
        dec d
        jr nz, .solid

        ld hl, COLOURS
        call vram_write_at
        ld hl, colours
        ld bc, 32 * 256 + VDP_DATA
        otir

        ld hl, NAMES
        call vram_write_at
        xor a
        ld d, 3
.names: ld b, 0
.name:  out (VDP_DATA), a
        djnz .name
        dec d
        jr nz, .names

        ld hl, SPRITES
        call vram_write_at
        ld a, 0xD0              ; no sprites
        out (VDP_DATA), a

        ; Start on a frame boundary: forget the flag set while the BIOS
        ; and the set-up ran, wait for the next one, then turn on the
        ; display and the frame interrupt with the flag already read.
        in a, (VDP_CTRL)
.sync:  in a, (VDP_CTRL)
        and 0x80
        jr z, .sync
        ld a, 0xE0              ; 16 KB, display on, frame interrupt on
        out (VDP_CTRL), a
        ld a, 0x81
        out (VDP_CTRL), a
idle:   halt
        jr idle

nmi:    push af
        push bc
        push hl
        ld a, (read_status)
        or a
        jr z, .count_up
        in a, (VDP_CTRL)        ; lowers the interrupt line
.count_up:
        ld hl, (count)
        inc hl
        ld (count), hl
        out (KEYPAD_MODE), a
        in a, (PAD1)
        ld (key), a

        ld hl, COUNT_CELLS
        call vram_write_at
        ld hl, (count)
        ld b, 16
.count: add hl, hl              ; the next bit into carry, most significant first
        ld a, ZERO_COUNT
        jr nc, .count_cell
        ld a, ONE_COUNT
.count_cell:
        out (VDP_DATA), a
        djnz .count

        ld hl, KEY_CELLS
        call vram_write_at
        ld a, (key)
        ld c, a
        ld b, 8
.key:   sla c
        ld a, ZERO_KEY
        jr nc, .key_cell
        ld a, ONE_KEY
.key_cell:
        out (VDP_DATA), a
        djnz .key

        pop hl
        pop bc
        pop af
        retn

        include 'vdp.asm'

; R0-R7: graphics I, 16 KB, display and frame interrupt off, backdrop 4.
registers:
        db 0x00, 0x80, NAMES / 0x400, COLOURS / 0x40
        db PATTERNS / 0x800, SPRITES / 0x80, 0x07, 0x04

; One colour byte per group of eight pattern codes; 0x00 shows the backdrop.
colours:
        db 0x00, 0xF0, 0x60, 0xB0, 0x20, 0x00, 0x00, 0x00
        ds 24, 0x00

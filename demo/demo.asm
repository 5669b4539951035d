; PLEN's demo cartridge for the ColecoVision.
;
; A graphics II picture: colour bands, the title "PLEN" in big blocks and
; two lines of small text; a ball (sprite 0) that joystick 1 moves and two
; stars that drift across the bands. The digit or sign of the key held on
; keypad 1 is shown in big blocks. Fire 1 sounds C (tone channel 0), fire 2
; sounds G (channel 1); each stops when its button is let go. Everything
; after the set-up runs in the frame interrupt (the NMI).
;
; Graphics II as set up here: every cell of the name table names its own
; pattern (each screen third holds 0-255 in order), so the pattern and
; colour bytes of cell row r, column c, pixel line l are at
; r x 256 + c x 8 + l from the start of their tables.

KEYPAD_MODE:    equ 0x80    ; any write: controllers answer with the keypad
JOYSTICK_MODE:  equ 0xC0    ; any write: controllers answer with the joystick
PAD1:           equ 0xFC    ; controller 1

PATTERNS:       equ 0x0000
NAMES:          equ 0x1800
SPRITES:        equ 0x1B00
COLOURS:        equ 0x2000
SPRITE_PATTERNS: equ 0x3800

STACK_TOP:      equ 0x7400
ball_x:         equ 0x6000
ball_y:         equ 0x6001
star1_x:        equ 0x6002
star2_x:        equ 0x6003
joy:            equ 0x6004      ; last joystick reading (active low)
pad:            equ 0x6005      ; last keypad reading
shown_key:      equ 0x6006      ; keypad code now on screen

BALL_X_MAX:     equ 240
BALL_Y_MAX:     equ 174         ; Y + 1 is the top line: 16 lines end at 190
STAR1_Y:        equ 75
STAR2_Y:        equ 155
KEY_CELL:       equ 13 * 256 + 13 * 8   ; top-left cell of the big key sign
TITLE_ROW:      equ 2

; Tone periods: clock / (32 x period) Hz.
TONE_C5:        equ 214         ; 523 Hz
TONE_G5:        equ 143         ; 782 Hz

        include 'cart_header.asm'

ignore: ret

start:
        ld sp, STACK_TOP
        ld hl, vdp_setup
        call write_registers

        ld hl, NAMES
        call vram_write_at
        ld d, 3
.names: xor a
        ld b, a
.name:  out (VDP_DATA), a
        inc a
        djnz .name
        dec d
        jr nz, .names

        ld hl, PATTERNS
        call vram_write_at
        ld d, 24                ; 24 cell rows of 256 bytes
        xor a
.patterns:
        ld b, a
.pattern:
        out (VDP_DATA), a
        djnz .pattern
        dec d
        jr nz, .patterns

        ; One colour byte per cell row: foreground for the blocks and the
        ; text, background for the band.
        ld hl, COLOURS
        call vram_write_at
        ld hl, row_colours
        ld d, 24
.bands: ld a, (hl)
        inc hl
        ld b, 0
.band:  out (VDP_DATA), a
        djnz .band
        dec d
        jr nz, .bands

        ld hl, title
        ld de, TITLE_ROW * 256 + 5 * 8
.title: ld a, (hl)
        or a
        jr z, .texts
        inc hl
        push hl
        push de
        call find_glyph
        call draw_big
        pop hl
        ld de, 6 * 8            ; five cells of letter and one of gap
        add hl, de
        ex de, hl
        pop hl
        jr .title

.texts: ld hl, texts
.text:  ld e, (hl)
        inc hl
        ld d, (hl)
        inc hl
        ld a, d
        or e
        jr z, .sprites
        call draw_text
        jr .text

.sprites:
        ld hl, SPRITE_PATTERNS
        call vram_write_at
        ld hl, sprite_shapes
        ld bc, 64 * 256 + VDP_DATA
        otir

        ld hl, psg_setup
        ld bc, 8 * 256 + PSG
        otir

        ld a, 48
        ld (ball_x), a
        ld a, 119
        ld (ball_y), a
        xor a
        ld (star1_x), a
        ld a, 128
        ld (star2_x), a
        ld a, 0xFF
        ld (joy), a
        ld (pad), a
        ld (shown_key), a       ; no code: the first frame draws the sign
        call put_sprites

        ; Display on, frame interrupt on, 16 x 16 sprites.
        in a, (VDP_CTRL)
        ld a, 0xE2
        out (VDP_CTRL), a
        ld a, 0x81
        out (VDP_CTRL), a
idle:   halt
        jr idle

; The frame interrupt.
nmi:    push af
        push bc
        push de
        push hl
        ; A status read lowers the interrupt line: the next NMI needs a new
        ; frame flag.
        in a, (VDP_CTRL)
        out (JOYSTICK_MODE), a
        in a, (PAD1)
        ld (joy), a
        out (KEYPAD_MODE), a
        in a, (PAD1)
        ld (pad), a
        call move_ball
        ld hl, star1_x
        inc (hl)
        inc hl
        dec (hl)
        call put_sprites
        call show_key
        call play_tones
        pop hl
        pop de
        pop bc
        pop af
        retn

; Joystick bits, active low: 0 up, 1 right, 2 down, 3 left. Two pixels a frame.
move_ball:
        ld a, (joy)
        ld c, a
        ld a, (ball_y)
        bit 0, c
        jr nz, .down
        sub 2
        jr nc, .down
        xor a
.down:  bit 2, c
        jr nz, .y_done
        add a, 2
        cp BALL_Y_MAX + 1
        jr c, .y_done
        ld a, BALL_Y_MAX
.y_done:
        ld (ball_y), a
        ld a, (ball_x)
        bit 3, c
        jr nz, .right
        sub 2
        jr nc, .right
        xor a
.right: bit 1, c
        jr nz, .x_done
        add a, 2
        cp BALL_X_MAX + 1
        jr c, .x_done
        ld a, BALL_X_MAX
.x_done:
        ld (ball_x), a
        ret

; Sprite attributes: Y, X, pattern name, colour. The ball lights up while a
; fire button is held.
put_sprites:
        ld hl, SPRITES
        call vram_write_at
        ld a, (ball_y)
        out (VDP_DATA), a
        ld a, (ball_x)
        out (VDP_DATA), a
        xor a
        out (VDP_DATA), a
        ld a, (joy)
        ld c, 9                 ; light red: fire 1
        bit 6, a
        jr z, .colour
        ld a, (pad)
        ld c, 7                 ; cyan: fire 2
        bit 6, a
        jr z, .colour
        ld c, 11                ; light yellow
.colour:
        ld a, c
        out (VDP_DATA), a
        ld a, STAR1_Y
        out (VDP_DATA), a
        ld a, (star1_x)
        out (VDP_DATA), a
        ld a, 4
        out (VDP_DATA), a
        ld a, 15
        out (VDP_DATA), a
        ld a, STAR2_Y
        out (VDP_DATA), a
        ld a, (star2_x)
        out (VDP_DATA), a
        ld a, 4
        out (VDP_DATA), a
        ld a, 13
        out (VDP_DATA), a
        ld a, 0xD0              ; the list ends here
        out (VDP_DATA), a
        ret

; Redraws the big sign when the keypad code changed.
show_key:
        ld a, (pad)
        and 0x0F
        ld hl, shown_key
        cp (hl)
        ret z
        ld (hl), a
        ld e, a
        ld d, 0
        ld hl, key_signs
        add hl, de
        ld a, (hl)
        call find_glyph
        ld de, KEY_CELL
        jp draw_big

; Fire buttons, active low: fire 1 is bit 6 of the joystick reading, fire 2
; bit 6 of the keypad reading.
play_tones:
        ld a, (joy)
        bit 6, a
        ld a, 0x9F              ; channel 0 off
        jr nz, .tone0
        ld a, 0x92              ; channel 0 at -4 dB
.tone0: out (PSG), a
        ld a, (pad)
        bit 6, a
        ld a, 0xBF              ; channel 1 off
        jr nz, .tone1
        ld a, 0xB2
.tone1: out (PSG), a
        ret

        include 'vdp.asm'

; A: a character. HL: its eight pattern rows; a space for a character the
; table does not hold.
find_glyph:
        push bc
        push de
        ld e, a
        ld hl, glyphs
        ld bc, 9
.look:  ld a, (hl)
        or a
        jr z, .space
        cp e
        jr z, .found
        add hl, bc
        jr .look
.space: ld hl, glyphs           ; the table starts with the space
.found: inc hl
        pop de
        pop bc
        ret

; HL: glyph rows; DE: pattern address of the top-left cell. Each glyph
; pixel becomes a cell: a block with a one-pixel gap right and below, or
; nothing.
draw_big:
        ld b, 7
.row:   ld a, (hl)
        inc hl
        push hl
        push de
        push bc
        add a, a                ; glyph bits 6-2 to 7-3
        ld c, a
        ld b, 5
.cell:  ex de, hl
        call vram_write_at
        ld de, 8
        add hl, de
        ex de, hl               ; DE: the next cell
        sla c                   ; this cell's glyph bit
        ld a, 0
        jr nc, .fill
        ld a, 0xFE
.fill:  push bc
        ld b, 7
.line:  out (VDP_DATA), a
        djnz .line
        xor a
        out (VDP_DATA), a
        pop bc
        djnz .cell
        pop bc
        pop de
        inc d                   ; the cell row below: 256 bytes on
        pop hl
        djnz .row
        ret

; DE: pattern address of the first cell; HL: a text ending in 0. Returns HL
; past the text.
draw_text:
        ld a, (hl)
        inc hl
        or a
        ret z
        push hl
        call find_glyph
        ex de, hl
        call vram_write_at
        ld bc, 8
        add hl, bc
        ex de, hl
        ld bc, 8 * 256 + VDP_DATA
        otir
        pop hl
        jr draw_text

; R0-R7: graphics II, 16 KB, display off during the set-up, 16 x 16
; sprites, the tables above, black backdrop.
vdp_setup:
        db 0x02, 0x82, NAMES / 0x400, 0xFF
        db 0x03, SPRITES / 0x80, SPRITE_PATTERNS / 0x800, 0x01

; Foreground and background of each cell row, top to bottom.
row_colours:
        db 0x11, 0x04                                   ; black, dark blue
        db 0xF4, 0xB4, 0xB4, 0xA4, 0x94, 0x84, 0x64     ; the title: white to dark red
        db 0x04
        db 0x0C, 0x12, 0x03                             ; green band, black text
        db 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4     ; the key sign in white
        db 0x03, 0x12, 0x0C                             ; green band, black text
        db 0x11

title:  db "PLEN", 0

; Small texts: pattern address (row x 256 + column x 8), text.
texts:  dw 11 * 256 + 10 * 8
        db "PRESS A KEY", 0
        dw 21 * 256 + 9 * 8
        db "MOVE AND FIRE", 0
        dw 0

; The sign of each keypad code (codes 0x00, 0x04 and 0x08 are not sent).
key_signs:
        db ' ', '8', '4', '5', ' ', '7', '#', '2'
        db ' ', '*', '0', '9', '3', '1', '6', ' '

; Tone periods of channels 0 and 1 (low four bits, then the high six), and
; all four channels off.
psg_setup:
        db 0x80 | (TONE_C5 & 0x0F), TONE_C5 >> 4
        db 0xA0 | (TONE_G5 & 0x0F), TONE_G5 >> 4
        db 0x9F, 0xBF, 0xDF, 0xFF

; 16 x 16 sprite shapes: the left eight pixels of rows 0-15, then the right.
sprite_shapes:
        ; name 0: the ball
        db 0x07, 0x1F, 0x3F, 0x7F, 0x7F, 0xFF, 0xFF, 0xFF
        db 0xFF, 0xFF, 0xFF, 0x7F, 0x7F, 0x3F, 0x1F, 0x07
        db 0xE0, 0xF8, 0xFC, 0xFE, 0xFE, 0xFF, 0xFF, 0xFF
        db 0xFF, 0xFF, 0xFF, 0xFE, 0xFE, 0xFC, 0xF8, 0xE0
        ; name 4: a star
        db 0x01, 0x01, 0x03, 0x03, 0x07, 0x0F, 0x3F, 0xFF
        db 0x3F, 0x0F, 0x07, 0x03, 0x03, 0x01, 0x01, 0x00
        db 0x00, 0x00, 0x80, 0x80, 0xC0, 0xE0, 0xF8, 0xFE
        db 0xF8, 0xE0, 0xC0, 0x80, 0x80, 0x00, 0x00, 0x00

        include 'glyphs.asm'

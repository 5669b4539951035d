; What the free BIOS, the demo and the test cartridges share: the ports of
; the video chip and the sound generator, and the two ways of talking to the
; video chip. Included where the routines are to be placed.

VDP_DATA:       equ 0xBE            ; video chip data
VDP_CTRL:       equ 0xBF            ; video chip control (write), status (read)
PSG:            equ 0xFF            ; sound generator

; HL: eight values for R0-R7, written in order.
write_registers:
        ld d, 0x80              ; register write command for R0
.reg:   ld a, (hl)
        out (VDP_CTRL), a
        ld a, d
        out (VDP_CTRL), a
        inc hl
        inc d
        ld a, d
        cp 0x88
        jr nz, .reg
        ret

; Sets the video address in HL for writing. Keeps every register but A.
vram_write_at:
        ld a, l
        out (VDP_CTRL), a
        ld a, h
        and 0x3F
        or 0x40
        out (VDP_CTRL), a
        ret

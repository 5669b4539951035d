; High-score test cartridge: a score table the way a game keeps one, for the
; high-score file to find, load and save.
;
; The table is four bytes at 0x7100: 0xA5, the score, a spare byte, 0x5A. The
; cartridge sets it up with a score of 0 and then, about 28 frames later
; (65535 turns of a 26-cycle loop), adds one to the score whatever the
; score is by then: scores loaded over the table in between show up one
; higher at the end of the run, and a run without a score file ends at 1.
; No interrupts are used; an NMI, should one come, is acknowledged and left.

VDP_STATUS:     equ 0xBF

table:          equ 0x7100

        include 'cart_header.asm'

ignore: ret

nmi:    push af
        in a, (VDP_STATUS)
        pop af
        retn

start:
        ld sp, 0x7400
        ld hl, table
        ld (hl), 0xA5
        inc hl
        ld (hl), 0
        inc hl
        ld (hl), 0
        inc hl
        ld (hl), 0x5A

        ld bc, 0
.wait:  dec bc
        ld a, b
        or c
        jr nz, .wait

        ld hl, table + 1
        inc (hl)
idle:   jr idle

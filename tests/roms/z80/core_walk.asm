; A walk through the Z80's unprefixed and CB instructions for the core's
; tests: sums a table, doubles the sum in a subroutine, keeps flags through
; the stack, corrects a BCD sum, rotates and tests bits, changes memory
; through (HL), counts down, swaps register sets, takes and skips
; conditional calls and returns, then halts. Data sit at 0x0100.
;
; T-states, by the Z80's documented counts (conditional jumps at their
; taken or not-taken cost):
;   set-up                  10 + 10 + 7 + 4                 =  31
;   sum loop, 4 rounds      (7 + 6) x 4 + 13 x 3 + 8        =  99   130
;   store, call, sla, ret   13 + 17 + 8 + 10                =  48   178
;   store, push, pop        13 + 11 + 10                    =  34   212
;   ld, add, daa            7 + 7 + 4                       =  18   230
;   jr nc, jr nz (skipped)  7 + 7                           =  14   244
;   ld c, rlc, rr, bit, jp  7 + 8 + 8 + 8 + 10              =  41   285
;   ld hl, ld (hl), set,
;   srl, inc (hl)           10 + 10 + 15 + 15 + 11          =  61   346
;   countdown               7 + 4 x 3 + 12 x 2 + 7          =  50   396
;   ex af, exx, ld, exx     4 + 4 + 10 + 4                  =  22   418
;   ld a,(nn), cp           13 + 7                          =  20   438
;   call z (taken), ld,
;   ld (nn), ret z (taken)  17 + 7 + 13 + 11                =  48   486
;   call nz (skipped), halt 10 + 4                          =  14   500
; 63 opcode bytes are fetched (R = 0x3F at the HALT).
;
; Expected at the HALT (PC on the HALT byte): AF = 0x7762, BC = 0x0081,
; DE = 0x4A09, HL = 0x0106, SP = 0x8000, AF' = 0x0043, BC' = 0xBEEF,
; DE' = HL' = 0; memory 0x0104-0x0107 = A5 4A 48 77.

        org 0x0000
start:  ld sp, 0x8000
        ld hl, table
        ld b, 4
        xor a
sum:    add a, (hl)
        inc hl
        djnz sum                ; A = 0x10 + 0x20 + 0x30 + 0x45 = 0xA5
        ld (result), a
        call double             ; A = 0x4A, carry out
        ld (result + 1), a
        push af
        pop de                  ; DE = 0x4A09
        ld a, 0x99
        add a, 0x01
        daa                     ; 0x9A corrects to 0x00 with carry
        jr nc, fail
        jr nz, fail
        ld c, 0x81
        rlc c                   ; 0x03, carry
        rr c                    ; 0x81, carry
        bit 7, c
        jp z, fail
        ld hl, result + 2
        ld (hl), 0x0f
        set 7, (hl)             ; 0x8F
        srl (hl)                ; 0x47, carry
        inc (hl)                ; 0x48
        ld b, 3
countdown:
        dec b
        jr nz, countdown
        ex af, af'
        exx
        ld bc, 0xbeef
        exx
        ld a, (result)
        cp 0xa5
        call z, mark
        call nz, fail
        halt
fail:   ld a, 0xee
        ld (result + 3), a
        halt
double: sla a
        ret
mark:   ld a, 0x77
        ld (result + 3), a
        ret z

        ds 0x0100 - $, 0
table:  db 0x10, 0x20, 0x30, 0x45
result: db 0, 0, 0, 0

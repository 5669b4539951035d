; The interface chips' test machine program: a 6522 VIA at ports 0x00-0x0F,
; a 6821 PIA at 0x10-0x13, an 8255 PPI at 0x20-0x23 and a report port at
; 0xF0 that the test records with the cycle of each write. The VIA's PB0 is
; wired to the PIA's CA1; both chips' interrupt outputs drive the Z80's INT
; line (interrupt mode 1).
;
; The program sets up the PPI (all outputs, A = 0x12, C bit 4 set; then all
; inputs and reports port A), the PIA (DDR A 0xFF, A = 0x55, CA1 interrupt
; on a falling edge; reports port B), then starts VIA timer 1 free-running
; every 1000 cycles (latch 997) and timer 2 once for 2500 cycles (latch
; 2497), pulls PB0 low once to interrupt through the PIA, and waits.
; The handler reports the VIA's IFR and the PIA's control A, clears both
; chips' flags (a PIA port A read, a VIA IFR write of 0x7F) and returns.

via_orb: equ 0x00
via_ddrb: equ 0x02
via_t1ll: equ 0x06
via_t1ch: equ 0x05
via_t2cl: equ 0x08
via_t2ch: equ 0x09
via_acr: equ 0x0B
via_ifr: equ 0x0D
via_ier: equ 0x0E
pia_pa: equ 0x10
pia_cra: equ 0x11
pia_pb: equ 0x12
pia_crb: equ 0x13
ppi_a: equ 0x20
ppi_ctl: equ 0x23
report: equ 0xF0

        org 0x0000
        di
        ld sp, 0x8000
        im 1
        jp main
        defs 0x38 - $, 0x00     ; up to the interrupt entry

isr:    push af                 ; 0x0038
        in a, (via_ifr)
        out (report), a
        in a, (pia_cra)
        out (report), a
        in a, (pia_pa)          ; clears the PIA's flags
        ld a, 0x7F
        out (via_ifr), a        ; and the VIA's
        pop af
        ei
        reti

main:   ; PPI
        ld a, 0x80
        out (ppi_ctl), a        ; all outputs
        ld a, 0x12
        out (ppi_a), a
        ld a, 0x09
        out (ppi_ctl), a        ; port C bit 4 set
        ld a, 0x9B
        out (ppi_ctl), a        ; all inputs
        in a, (ppi_a)
        out (report), a
        ; PIA
        ld a, 0xFF
        out (pia_pa), a         ; DDR A (control A bit 2 clear)
        ld a, 0x05
        out (pia_cra), a        ; data selected, CA1 interrupt, falling edge
        ld a, 0x55
        out (pia_pa), a
        ld a, 0x04
        out (pia_crb), a
        in a, (pia_pb)
        out (report), a
        ; VIA
        ld a, 0x01
        out (via_ddrb), a
        out (via_orb), a        ; PB0 (CA1) high
        ld a, 0xE0
        out (via_ier), a        ; timer 1 and timer 2 interrupts
        ld a, 0x40
        out (via_acr), a        ; timer 1 free-running
        ld a, 0xE5
        out (via_t1ll), a
        ld a, 0x03
        out (via_t1ch), a       ; 997 + 3 cycles a turn
        ld a, 0xC1
        out (via_t2cl), a
        ld a, 0x09
        out (via_t2ch), a       ; 2497 + 3 cycles once
        ei
        xor a
        out (via_orb), a        ; PB0 low: a falling CA1 edge
idle:   halt
        jr idle

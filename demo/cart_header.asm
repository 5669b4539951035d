; The header the BIOS reads at 0x8000: the two test bytes, four table words
; no service of the free BIOS reads, the start vector, then the jump slots
; of RST 08h-38h and the NMI (0x800C-0x8023). The cartridge that includes it
; defines start, ignore (the restarts) and nmi.
        org 0x8000
        db 0xAA, 0x55
        dw 0, 0, 0, 0
        dw start
        jp ignore               ; RST 08h
        jp ignore               ; RST 10h
        jp ignore               ; RST 18h
        jp ignore               ; RST 20h
        jp ignore               ; RST 28h
        jp ignore               ; RST 30h
        jp ignore               ; RST 38h
        jp nmi

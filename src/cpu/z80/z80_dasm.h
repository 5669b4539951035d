// The Z80 disassembler: one instruction of the active Z80 as lower-case
// assembler text with "$" hex numbers ("ld   a,($C000)"), for the listing slot
// of the Z80 row. The undocumented forms are named (sll, the index-register
// halves ixh/ixl/iyh/iyl, "neg  *" for the ED mirrors of NEG, "rlc  b=(ix+$03)"
// for the DD/FD-CB forms that also load a register); undefined ED, DD and FD
// sequences list as "db   $ed,$00", two bytes long.
//
// Bytes come straight from the opcode and argument bases, never through a
// memory accessor, so listing triggers no device; addresses wrap at 0xFFFF
// as the CPU's PC does. Each operand address, port, jump target and
// immediate is reported through set_ea_info (src/cpu/ea_info.h), using the
// registers as they are now: right for the instruction at PC.
#pragma once

#include "src/machine/cpu_table.h"

// Writes the instruction at pc into buffer (at least CPU_LISTING_SIZE bytes);
// -> its length in bytes, 1 to 4.
unsigned z80_listing_line(char* buffer, unsigned pc);

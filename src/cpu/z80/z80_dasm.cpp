// The disassembly tables and the template walk that turns an entry and the
// instruction's bytes into text.
#include "src/cpu/z80/z80_dasm.h"

#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "src/cpu/ea_info.h"
#include "src/cpu/z80/z80.h"
#include "src/memory/memory.h"

namespace {

// One disassembly table entry. Template characters: N 16-bit immediate,
// B 8-bit immediate, A jump or call target, W memory address, O relative
// offset, P port number, V restart address, I "ix" or "iy", X (I+d) with its
// displacement, Y the (I+d) of a DD/FD-CB instruction, ? the two bytes of an
// undefined instruction; "(" also reports the operand it opens. Every other
// character is copied.
struct Z80DasmEntry {
  uint8_t access;                  // an AccessKind
  uint8_t mnemonic;                // index into z80_dasm_mnemonics
  const char* operands = nullptr;  // null: the mnemonic alone
};

constexpr const char* z80_dasm_mnemonics[] = {
    "adc",  "add",  "and",  "bit",  "call", "ccf",  "cp",   "cpd",  "cpdr", "cpi",  "cpir", "cpl",
    "daa",  "db",   "dec",  "di",   "djnz", "ei",   "ex",   "exx",  "halt", "im",   "in",   "inc",
    "ind",  "indr", "ini",  "inir", "jp",   "jr",   "ld",   "ldd",  "lddr", "ldi",  "ldir", "neg",
    "nop",  "or",   "otdr", "otir", "out",  "outd", "outi", "pop",  "push", "res",  "ret",  "reti",
    "retn", "rl",   "rla",  "rlc",  "rlca", "rld",  "rr",   "rra",  "rrc",  "rrca", "rrd",  "rst",
    "sbc",  "scf",  "set",  "sla",  "sll",  "sra",  "srl",  "sub",  "xor",
};
static_assert(std::size(z80_dasm_mnemonics) == 69);

// The grids below give each entry as its mnemonic and template in one text
// and its access kind in a second grid of the same shape.
constexpr uint8_t NA = ACCESS_NONE, JP = ACCESS_JUMP, BR = ACCESS_BRANCH, RD = ACCESS_MEM_READ,
                  WR = ACCESS_MEM_WRITE, MD = ACCESS_MEM_MODIFY, PR = ACCESS_PORT_READ, PW = ACCESS_PORT_WRITE;

constexpr bool same_text(const char* a, const char* b, unsigned length) {
  for (unsigned i = 0; i < length; ++i)
    if (a[i] != b[i])
      return false;
  return b[length] == 0;
}

// A text names no mnemonic of the list: the table fails to compile.
consteval Z80DasmEntry make_entry(const char* text, uint8_t kind) {
  unsigned length = 0;
  while (text[length] && text[length] != ' ') ++length;
  for (unsigned i = 0; i < std::size(z80_dasm_mnemonics); ++i)
    if (same_text(text, z80_dasm_mnemonics[i], length))
      return {kind, static_cast<uint8_t>(i), text[length] ? text + length + 1 : nullptr};
  throw "unknown mnemonic";
}

using DasmTable = std::array<Z80DasmEntry, 256>;

consteval DasmTable make_table(const char* const (&texts)[256], const uint8_t (&kinds)[256]) {
  DasmTable table{};
  for (unsigned op = 0; op < 256; ++op) table[op] = make_entry(texts[op], kinds[op]);
  return table;
}

// ---------------------------------------------------------------------------
// Unprefixed opcodes; CB, DD, ED and FD are decoded before this table is seen.

constexpr const char* base_texts[] = {
    /* 0x00 */ "nop", "ld bc,N", "ld (bc),a", "inc bc", "inc b", "dec b", "ld b,B", "rlca", "ex af,af'", "add hl,bc", "ld a,(bc)", "dec bc", "inc c", "dec c", "ld c,B", "rrca",
    /* 0x10 */ "djnz O", "ld de,N", "ld (de),a", "inc de", "inc d", "dec d", "ld d,B", "rla", "jr O", "add hl,de", "ld a,(de)", "dec de", "inc e", "dec e", "ld e,B", "rra",
    /* 0x20 */ "jr nz,O", "ld hl,N", "ld (W),hl", "inc hl", "inc h", "dec h", "ld h,B", "daa", "jr z,O", "add hl,hl", "ld hl,(W)", "dec hl", "inc l", "dec l", "ld l,B", "cpl",
    /* 0x30 */ "jr nc,O", "ld sp,N", "ld (W),a", "inc sp", "inc (hl)", "dec (hl)", "ld (hl),B", "scf", "jr c,O", "add hl,sp", "ld a,(W)", "dec sp", "inc a", "dec a", "ld a,B", "ccf",
    /* 0x40 */ "ld b,b", "ld b,c", "ld b,d", "ld b,e", "ld b,h", "ld b,l", "ld b,(hl)", "ld b,a", "ld c,b", "ld c,c", "ld c,d", "ld c,e", "ld c,h", "ld c,l", "ld c,(hl)", "ld c,a",
    /* 0x50 */ "ld d,b", "ld d,c", "ld d,d", "ld d,e", "ld d,h", "ld d,l", "ld d,(hl)", "ld d,a", "ld e,b", "ld e,c", "ld e,d", "ld e,e", "ld e,h", "ld e,l", "ld e,(hl)", "ld e,a",
    /* 0x60 */ "ld h,b", "ld h,c", "ld h,d", "ld h,e", "ld h,h", "ld h,l", "ld h,(hl)", "ld h,a", "ld l,b", "ld l,c", "ld l,d", "ld l,e", "ld l,h", "ld l,l", "ld l,(hl)", "ld l,a",
    /* 0x70 */ "ld (hl),b", "ld (hl),c", "ld (hl),d", "ld (hl),e", "ld (hl),h", "ld (hl),l", "halt", "ld (hl),a", "ld a,b", "ld a,c", "ld a,d", "ld a,e", "ld a,h", "ld a,l", "ld a,(hl)", "ld a,a",
    /* 0x80 */ "add a,b", "add a,c", "add a,d", "add a,e", "add a,h", "add a,l", "add a,(hl)", "add a,a", "adc a,b", "adc a,c", "adc a,d", "adc a,e", "adc a,h", "adc a,l", "adc a,(hl)", "adc a,a",
    /* 0x90 */ "sub b", "sub c", "sub d", "sub e", "sub h", "sub l", "sub (hl)", "sub a", "sbc a,b", "sbc a,c", "sbc a,d", "sbc a,e", "sbc a,h", "sbc a,l", "sbc a,(hl)", "sbc a,a",
    /* 0xA0 */ "and b", "and c", "and d", "and e", "and h", "and l", "and (hl)", "and a", "xor b", "xor c", "xor d", "xor e", "xor h", "xor l", "xor (hl)", "xor a",
    /* 0xB0 */ "or b", "or c", "or d", "or e", "or h", "or l", "or (hl)", "or a", "cp b", "cp c", "cp d", "cp e", "cp h", "cp l", "cp (hl)", "cp a",
    /* 0xC0 */ "ret nz", "pop bc", "jp nz,A", "jp A", "call nz,A", "push bc", "add a,B", "rst V", "ret z", "ret", "jp z,A", "db cb", "call z,A", "call A", "adc a,B", "rst V",
    /* 0xD0 */ "ret nc", "pop de", "jp nc,A", "out (P),a", "call nc,A", "push de", "sub B", "rst V", "ret c", "exx", "jp c,A", "in a,(P)", "call c,A", "db dd", "sbc a,B", "rst V",
    /* 0xE0 */ "ret po", "pop hl", "jp po,A", "ex (sp),hl", "call po,A", "push hl", "and B", "rst V", "ret pe", "jp (hl)", "jp pe,A", "ex de,hl", "call pe,A", "db ed", "xor B", "rst V",
    /* 0xF0 */ "ret p", "pop af", "jp p,A", "di", "call p,A", "push af", "or B", "rst V", "ret m", "ld sp,hl", "jp m,A", "ei", "call m,A", "db fd", "cp B", "rst V",
};
constexpr uint8_t base_kinds[] = {
    /* 0x00 */ NA, NA, WR, NA, NA, NA, NA, NA, NA, NA, RD, NA, NA, NA, NA, NA,
    /* 0x10 */ BR, NA, WR, NA, NA, NA, NA, NA, BR, NA, RD, NA, NA, NA, NA, NA,
    /* 0x20 */ BR, NA, WR, NA, NA, NA, NA, NA, BR, NA, RD, NA, NA, NA, NA, NA,
    /* 0x30 */ BR, NA, WR, NA, MD, MD, WR, NA, BR, NA, RD, NA, NA, NA, NA, NA,
    /* 0x40 */ NA, NA, NA, NA, NA, NA, RD, NA, NA, NA, NA, NA, NA, NA, RD, NA,
    /* 0x50 */ NA, NA, NA, NA, NA, NA, RD, NA, NA, NA, NA, NA, NA, NA, RD, NA,
    /* 0x60 */ NA, NA, NA, NA, NA, NA, RD, NA, NA, NA, NA, NA, NA, NA, RD, NA,
    /* 0x70 */ WR, WR, WR, WR, WR, WR, NA, WR, NA, NA, NA, NA, NA, NA, RD, NA,
    /* 0x80 */ NA, NA, NA, NA, NA, NA, RD, NA, NA, NA, NA, NA, NA, NA, RD, NA,
    /* 0x90 */ NA, NA, NA, NA, NA, NA, RD, NA, NA, NA, NA, NA, NA, NA, RD, NA,
    /* 0xA0 */ NA, NA, NA, NA, NA, NA, RD, NA, NA, NA, NA, NA, NA, NA, RD, NA,
    /* 0xB0 */ NA, NA, NA, NA, NA, NA, RD, NA, NA, NA, NA, NA, NA, NA, RD, NA,
    /* 0xC0 */ NA, NA, JP, JP, JP, NA, NA, JP, NA, NA, JP, NA, JP, JP, NA, JP,
    /* 0xD0 */ NA, NA, JP, PW, JP, NA, NA, JP, NA, NA, JP, PR, JP, NA, NA, JP,
    /* 0xE0 */ NA, NA, JP, MD, JP, NA, NA, JP, NA, JP, JP, NA, JP, NA, NA, JP,
    /* 0xF0 */ NA, NA, JP, NA, JP, NA, NA, JP, NA, NA, JP, NA, JP, NA, NA, JP,
};
static_assert(std::size(base_texts) == 256 && std::size(base_kinds) == 256);

// ---------------------------------------------------------------------------
// CB xx.

constexpr const char* cb_texts[] = {
    /* 0x00 */ "rlc b", "rlc c", "rlc d", "rlc e", "rlc h", "rlc l", "rlc (hl)", "rlc a", "rrc b", "rrc c", "rrc d", "rrc e", "rrc h", "rrc l", "rrc (hl)", "rrc a",
    /* 0x10 */ "rl b", "rl c", "rl d", "rl e", "rl h", "rl l", "rl (hl)", "rl a", "rr b", "rr c", "rr d", "rr e", "rr h", "rr l", "rr (hl)", "rr a",
    /* 0x20 */ "sla b", "sla c", "sla d", "sla e", "sla h", "sla l", "sla (hl)", "sla a", "sra b", "sra c", "sra d", "sra e", "sra h", "sra l", "sra (hl)", "sra a",
    /* 0x30 */ "sll b", "sll c", "sll d", "sll e", "sll h", "sll l", "sll (hl)", "sll a", "srl b", "srl c", "srl d", "srl e", "srl h", "srl l", "srl (hl)", "srl a",
    /* 0x40 */ "bit 0,b", "bit 0,c", "bit 0,d", "bit 0,e", "bit 0,h", "bit 0,l", "bit 0,(hl)", "bit 0,a", "bit 1,b", "bit 1,c", "bit 1,d", "bit 1,e", "bit 1,h", "bit 1,l", "bit 1,(hl)", "bit 1,a",
    /* 0x50 */ "bit 2,b", "bit 2,c", "bit 2,d", "bit 2,e", "bit 2,h", "bit 2,l", "bit 2,(hl)", "bit 2,a", "bit 3,b", "bit 3,c", "bit 3,d", "bit 3,e", "bit 3,h", "bit 3,l", "bit 3,(hl)", "bit 3,a",
    /* 0x60 */ "bit 4,b", "bit 4,c", "bit 4,d", "bit 4,e", "bit 4,h", "bit 4,l", "bit 4,(hl)", "bit 4,a", "bit 5,b", "bit 5,c", "bit 5,d", "bit 5,e", "bit 5,h", "bit 5,l", "bit 5,(hl)", "bit 5,a",
    /* 0x70 */ "bit 6,b", "bit 6,c", "bit 6,d", "bit 6,e", "bit 6,h", "bit 6,l", "bit 6,(hl)", "bit 6,a", "bit 7,b", "bit 7,c", "bit 7,d", "bit 7,e", "bit 7,h", "bit 7,l", "bit 7,(hl)", "bit 7,a",
    /* 0x80 */ "res 0,b", "res 0,c", "res 0,d", "res 0,e", "res 0,h", "res 0,l", "res 0,(hl)", "res 0,a", "res 1,b", "res 1,c", "res 1,d", "res 1,e", "res 1,h", "res 1,l", "res 1,(hl)", "res 1,a",
    /* 0x90 */ "res 2,b", "res 2,c", "res 2,d", "res 2,e", "res 2,h", "res 2,l", "res 2,(hl)", "res 2,a", "res 3,b", "res 3,c", "res 3,d", "res 3,e", "res 3,h", "res 3,l", "res 3,(hl)", "res 3,a",
    /* 0xA0 */ "res 4,b", "res 4,c", "res 4,d", "res 4,e", "res 4,h", "res 4,l", "res 4,(hl)", "res 4,a", "res 5,b", "res 5,c", "res 5,d", "res 5,e", "res 5,h", "res 5,l", "res 5,(hl)", "res 5,a",
    /* 0xB0 */ "res 6,b", "res 6,c", "res 6,d", "res 6,e", "res 6,h", "res 6,l", "res 6,(hl)", "res 6,a", "res 7,b", "res 7,c", "res 7,d", "res 7,e", "res 7,h", "res 7,l", "res 7,(hl)", "res 7,a",
    /* 0xC0 */ "set 0,b", "set 0,c", "set 0,d", "set 0,e", "set 0,h", "set 0,l", "set 0,(hl)", "set 0,a", "set 1,b", "set 1,c", "set 1,d", "set 1,e", "set 1,h", "set 1,l", "set 1,(hl)", "set 1,a",
    /* 0xD0 */ "set 2,b", "set 2,c", "set 2,d", "set 2,e", "set 2,h", "set 2,l", "set 2,(hl)", "set 2,a", "set 3,b", "set 3,c", "set 3,d", "set 3,e", "set 3,h", "set 3,l", "set 3,(hl)", "set 3,a",
    /* 0xE0 */ "set 4,b", "set 4,c", "set 4,d", "set 4,e", "set 4,h", "set 4,l", "set 4,(hl)", "set 4,a", "set 5,b", "set 5,c", "set 5,d", "set 5,e", "set 5,h", "set 5,l", "set 5,(hl)", "set 5,a",
    /* 0xF0 */ "set 6,b", "set 6,c", "set 6,d", "set 6,e", "set 6,h", "set 6,l", "set 6,(hl)", "set 6,a", "set 7,b", "set 7,c", "set 7,d", "set 7,e", "set 7,h", "set 7,l", "set 7,(hl)", "set 7,a",
};
constexpr uint8_t cb_kinds[] = {
    /* 0x00 */ NA, NA, NA, NA, NA, NA, MD, NA, NA, NA, NA, NA, NA, NA, MD, NA,
    /* 0x10 */ NA, NA, NA, NA, NA, NA, MD, NA, NA, NA, NA, NA, NA, NA, MD, NA,
    /* 0x20 */ NA, NA, NA, NA, NA, NA, MD, NA, NA, NA, NA, NA, NA, NA, MD, NA,
    /* 0x30 */ NA, NA, NA, NA, NA, NA, MD, NA, NA, NA, NA, NA, NA, NA, MD, NA,
    /* 0x40 */ NA, NA, NA, NA, NA, NA, RD, NA, NA, NA, NA, NA, NA, NA, RD, NA,
    /* 0x50 */ NA, NA, NA, NA, NA, NA, RD, NA, NA, NA, NA, NA, NA, NA, RD, NA,
    /* 0x60 */ NA, NA, NA, NA, NA, NA, RD, NA, NA, NA, NA, NA, NA, NA, RD, NA,
    /* 0x70 */ NA, NA, NA, NA, NA, NA, RD, NA, NA, NA, NA, NA, NA, NA, RD, NA,
    /* 0x80 */ NA, NA, NA, NA, NA, NA, WR, NA, NA, NA, NA, NA, NA, NA, WR, NA,
    /* 0x90 */ NA, NA, NA, NA, NA, NA, WR, NA, NA, NA, NA, NA, NA, NA, WR, NA,
    /* 0xA0 */ NA, NA, NA, NA, NA, NA, WR, NA, NA, NA, NA, NA, NA, NA, WR, NA,
    /* 0xB0 */ NA, NA, NA, NA, NA, NA, WR, NA, NA, NA, NA, NA, NA, NA, WR, NA,
    /* 0xC0 */ NA, NA, NA, NA, NA, NA, WR, NA, NA, NA, NA, NA, NA, NA, WR, NA,
    /* 0xD0 */ NA, NA, NA, NA, NA, NA, WR, NA, NA, NA, NA, NA, NA, NA, WR, NA,
    /* 0xE0 */ NA, NA, NA, NA, NA, NA, WR, NA, NA, NA, NA, NA, NA, NA, WR, NA,
    /* 0xF0 */ NA, NA, NA, NA, NA, NA, WR, NA, NA, NA, NA, NA, NA, NA, WR, NA,
};
static_assert(std::size(cb_texts) == 256 && std::size(cb_kinds) == 256);

// ---------------------------------------------------------------------------
// ED xx. 4C-7C step 8 mirror NEG; ED 70 and 71 read into and write nothing
// but the flags and 0.

constexpr const char* ed_texts[] = {
    /* 0x00 */ "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?",
    /* 0x10 */ "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?",
    /* 0x20 */ "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?",
    /* 0x30 */ "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?",
    /* 0x40 */ "in b,(c)", "out (c),b", "sbc hl,bc", "ld (W),bc", "neg", "retn", "im 0", "ld i,a", "in c,(c)", "out (c),c", "adc hl,bc", "ld bc,(W)", "neg *", "reti", "im 0", "ld r,a",
    /* 0x50 */ "in d,(c)", "out (c),d", "sbc hl,de", "ld (W),de", "neg *", "retn", "im 1", "ld a,i", "in e,(c)", "out (c),e", "adc hl,de", "ld de,(W)", "neg *", "reti", "im 2", "ld a,r",
    /* 0x60 */ "in h,(c)", "out (c),h", "sbc hl,hl", "ld (W),hl", "neg *", "retn", "im 0", "rrd (hl)", "in l,(c)", "out (c),l", "adc hl,hl", "ld hl,(W)", "neg *", "reti", "im 0", "rld (hl)",
    /* 0x70 */ "in 0,(c)", "out (c),0", "sbc hl,sp", "ld (W),sp", "neg *", "retn", "im 1", "db ?", "in a,(c)", "out (c),a", "adc hl,sp", "ld sp,(W)", "neg *", "reti", "im 2", "db ?",
    /* 0x80 */ "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?",
    /* 0x90 */ "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?",
    /* 0xA0 */ "ldi", "cpi", "ini", "outi", "db ?", "db ?", "db ?", "db ?", "ldd", "cpd", "ind", "outd", "db ?", "db ?", "db ?", "db ?",
    /* 0xB0 */ "ldir", "cpir", "inir", "otir", "db ?", "db ?", "db ?", "db ?", "lddr", "cpdr", "indr", "otdr", "db ?", "db ?", "db ?", "db ?",
    /* 0xC0 */ "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?",
    /* 0xD0 */ "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?",
    /* 0xE0 */ "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?",
    /* 0xF0 */ "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?",
};
constexpr uint8_t ed_kinds[] = {
    /* 0x00 */ NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA,
    /* 0x10 */ NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA,
    /* 0x20 */ NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA,
    /* 0x30 */ NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA,
    /* 0x40 */ PR, PW, NA, WR, NA, NA, NA, NA, PR, PW, NA, RD, NA, NA, NA, NA,
    /* 0x50 */ PR, PW, NA, WR, NA, NA, NA, NA, PR, PW, NA, RD, NA, NA, NA, NA,
    /* 0x60 */ PR, PW, NA, WR, NA, NA, NA, MD, PR, PW, NA, RD, NA, NA, NA, MD,
    /* 0x70 */ PR, PW, NA, WR, NA, NA, NA, NA, PR, PW, NA, RD, NA, NA, NA, NA,
    /* 0x80 */ NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA,
    /* 0x90 */ NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA,
    /* 0xA0 */ MD, RD, PR, PW, NA, NA, NA, NA, MD, RD, PR, PW, NA, NA, NA, NA,
    /* 0xB0 */ MD, RD, PR, PW, NA, NA, NA, NA, MD, RD, PR, PW, NA, NA, NA, NA,
    /* 0xC0 */ NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA,
    /* 0xD0 */ NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA,
    /* 0xE0 */ NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA,
    /* 0xF0 */ NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA,
};
static_assert(std::size(ed_texts) == 256 && std::size(ed_kinds) == 256);

// ---------------------------------------------------------------------------
// DD xx and FD xx: I prints as ix or iy, Ih and Il as its halves.

constexpr const char* xy_texts[] = {
    /* 0x00 */ "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "add I,bc", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?",
    /* 0x10 */ "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "add I,de", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?",
    /* 0x20 */ "db ?", "ld I,N", "ld (W),I", "inc I", "inc Ih", "dec Ih", "ld Ih,B", "db ?", "db ?", "add I,I", "ld I,(W)", "dec I", "inc Il", "dec Il", "ld Il,B", "db ?",
    /* 0x30 */ "db ?", "db ?", "db ?", "db ?", "inc X", "dec X", "ld X,B", "db ?", "db ?", "add I,sp", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?",
    /* 0x40 */ "db ?", "db ?", "db ?", "db ?", "ld b,Ih", "ld b,Il", "ld b,X", "db ?", "db ?", "db ?", "db ?", "db ?", "ld c,Ih", "ld c,Il", "ld c,X", "db ?",
    /* 0x50 */ "db ?", "db ?", "db ?", "db ?", "ld d,Ih", "ld d,Il", "ld d,X", "db ?", "db ?", "db ?", "db ?", "db ?", "ld e,Ih", "ld e,Il", "ld e,X", "db ?",
    /* 0x60 */ "ld Ih,b", "ld Ih,c", "ld Ih,d", "ld Ih,e", "ld Ih,Ih", "ld Ih,Il", "ld h,X", "ld Ih,a", "ld Il,b", "ld Il,c", "ld Il,d", "ld Il,e", "ld Il,Ih", "ld Il,Il", "ld l,X", "ld Il,a",
    /* 0x70 */ "ld X,b", "ld X,c", "ld X,d", "ld X,e", "ld X,h", "ld X,l", "db ?", "ld X,a", "db ?", "db ?", "db ?", "db ?", "ld a,Ih", "ld a,Il", "ld a,X", "db ?",
    /* 0x80 */ "db ?", "db ?", "db ?", "db ?", "add a,Ih", "add a,Il", "add a,X", "db ?", "db ?", "db ?", "db ?", "db ?", "adc a,Ih", "adc a,Il", "adc a,X", "db ?",
    /* 0x90 */ "db ?", "db ?", "db ?", "db ?", "sub Ih", "sub Il", "sub X", "db ?", "db ?", "db ?", "db ?", "db ?", "sbc a,Ih", "sbc a,Il", "sbc a,X", "db ?",
    /* 0xA0 */ "db ?", "db ?", "db ?", "db ?", "and Ih", "and Il", "and X", "db ?", "db ?", "db ?", "db ?", "db ?", "xor Ih", "xor Il", "xor X", "db ?",
    /* 0xB0 */ "db ?", "db ?", "db ?", "db ?", "or Ih", "or Il", "or X", "db ?", "db ?", "db ?", "db ?", "db ?", "cp Ih", "cp Il", "cp X", "db ?",
    /* 0xC0 */ "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db cb", "db ?", "db ?", "db ?", "db ?",
    /* 0xD0 */ "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?",
    /* 0xE0 */ "db ?", "pop I", "db ?", "ex (sp),I", "db ?", "push I", "db ?", "db ?", "db ?", "jp (I)", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?",
    /* 0xF0 */ "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?", "ld sp,I", "db ?", "db ?", "db ?", "db ?", "db ?", "db ?",
};
constexpr uint8_t xy_kinds[] = {
    /* 0x00 */ NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA,
    /* 0x10 */ NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA,
    /* 0x20 */ NA, NA, WR, NA, NA, NA, NA, NA, NA, NA, RD, NA, NA, NA, NA, NA,
    /* 0x30 */ NA, NA, NA, NA, MD, MD, WR, NA, NA, NA, NA, NA, NA, NA, NA, NA,
    /* 0x40 */ NA, NA, NA, NA, NA, NA, RD, NA, NA, NA, NA, NA, NA, NA, RD, NA,
    /* 0x50 */ NA, NA, NA, NA, NA, NA, RD, NA, NA, NA, NA, NA, NA, NA, RD, NA,
    /* 0x60 */ NA, NA, NA, NA, NA, NA, RD, NA, NA, NA, NA, NA, NA, NA, RD, NA,
    /* 0x70 */ WR, WR, WR, WR, WR, WR, NA, WR, NA, NA, NA, NA, NA, NA, RD, NA,
    /* 0x80 */ NA, NA, NA, NA, NA, NA, RD, NA, NA, NA, NA, NA, NA, NA, RD, NA,
    /* 0x90 */ NA, NA, NA, NA, NA, NA, RD, NA, NA, NA, NA, NA, NA, NA, RD, NA,
    /* 0xA0 */ NA, NA, NA, NA, NA, NA, RD, NA, NA, NA, NA, NA, NA, NA, RD, NA,
    /* 0xB0 */ NA, NA, NA, NA, NA, NA, RD, NA, NA, NA, NA, NA, NA, NA, RD, NA,
    /* 0xC0 */ NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA,
    /* 0xD0 */ NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA,
    /* 0xE0 */ NA, NA, NA, MD, NA, NA, NA, NA, NA, JP, NA, NA, NA, NA, NA, NA,
    /* 0xF0 */ NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA,
};
static_assert(std::size(xy_texts) == 256 && std::size(xy_kinds) == 256);

// ---------------------------------------------------------------------------
// DD CB d xx and FD CB d xx: outside column 6 the result also goes to the
// register named before "=" (bit changes no register but is listed alike).

constexpr const char* xycb_texts[] = {
    /* 0x00 */ "rlc b=Y", "rlc c=Y", "rlc d=Y", "rlc e=Y", "rlc h=Y", "rlc l=Y", "rlc Y", "rlc a=Y", "rrc b=Y", "rrc c=Y", "rrc d=Y", "rrc e=Y", "rrc h=Y", "rrc l=Y", "rrc Y", "rrc a=Y",
    /* 0x10 */ "rl b=Y", "rl c=Y", "rl d=Y", "rl e=Y", "rl h=Y", "rl l=Y", "rl Y", "rl a=Y", "rr b=Y", "rr c=Y", "rr d=Y", "rr e=Y", "rr h=Y", "rr l=Y", "rr Y", "rr a=Y",
    /* 0x20 */ "sla b=Y", "sla c=Y", "sla d=Y", "sla e=Y", "sla h=Y", "sla l=Y", "sla Y", "sla a=Y", "sra b=Y", "sra c=Y", "sra d=Y", "sra e=Y", "sra h=Y", "sra l=Y", "sra Y", "sra a=Y",
    /* 0x30 */ "sll b=Y", "sll c=Y", "sll d=Y", "sll e=Y", "sll h=Y", "sll l=Y", "sll Y", "sll a=Y", "srl b=Y", "srl c=Y", "srl d=Y", "srl e=Y", "srl h=Y", "srl l=Y", "srl Y", "srl a=Y",
    /* 0x40 */ "bit b=0,Y", "bit c=0,Y", "bit d=0,Y", "bit e=0,Y", "bit h=0,Y", "bit l=0,Y", "bit 0,Y", "bit a=0,Y", "bit b=1,Y", "bit c=1,Y", "bit d=1,Y", "bit e=1,Y", "bit h=1,Y", "bit l=1,Y", "bit 1,Y", "bit a=1,Y",
    /* 0x50 */ "bit b=2,Y", "bit c=2,Y", "bit d=2,Y", "bit e=2,Y", "bit h=2,Y", "bit l=2,Y", "bit 2,Y", "bit a=2,Y", "bit b=3,Y", "bit c=3,Y", "bit d=3,Y", "bit e=3,Y", "bit h=3,Y", "bit l=3,Y", "bit 3,Y", "bit a=3,Y",
    /* 0x60 */ "bit b=4,Y", "bit c=4,Y", "bit d=4,Y", "bit e=4,Y", "bit h=4,Y", "bit l=4,Y", "bit 4,Y", "bit a=4,Y", "bit b=5,Y", "bit c=5,Y", "bit d=5,Y", "bit e=5,Y", "bit h=5,Y", "bit l=5,Y", "bit 5,Y", "bit a=5,Y",
    /* 0x70 */ "bit b=6,Y", "bit c=6,Y", "bit d=6,Y", "bit e=6,Y", "bit h=6,Y", "bit l=6,Y", "bit 6,Y", "bit a=6,Y", "bit b=7,Y", "bit c=7,Y", "bit d=7,Y", "bit e=7,Y", "bit h=7,Y", "bit l=7,Y", "bit 7,Y", "bit a=7,Y",
    /* 0x80 */ "res b=0,Y", "res c=0,Y", "res d=0,Y", "res e=0,Y", "res h=0,Y", "res l=0,Y", "res 0,Y", "res a=0,Y", "res b=1,Y", "res c=1,Y", "res d=1,Y", "res e=1,Y", "res h=1,Y", "res l=1,Y", "res 1,Y", "res a=1,Y",
    /* 0x90 */ "res b=2,Y", "res c=2,Y", "res d=2,Y", "res e=2,Y", "res h=2,Y", "res l=2,Y", "res 2,Y", "res a=2,Y", "res b=3,Y", "res c=3,Y", "res d=3,Y", "res e=3,Y", "res h=3,Y", "res l=3,Y", "res 3,Y", "res a=3,Y",
    /* 0xA0 */ "res b=4,Y", "res c=4,Y", "res d=4,Y", "res e=4,Y", "res h=4,Y", "res l=4,Y", "res 4,Y", "res a=4,Y", "res b=5,Y", "res c=5,Y", "res d=5,Y", "res e=5,Y", "res h=5,Y", "res l=5,Y", "res 5,Y", "res a=5,Y",
    /* 0xB0 */ "res b=6,Y", "res c=6,Y", "res d=6,Y", "res e=6,Y", "res h=6,Y", "res l=6,Y", "res 6,Y", "res a=6,Y", "res b=7,Y", "res c=7,Y", "res d=7,Y", "res e=7,Y", "res h=7,Y", "res l=7,Y", "res 7,Y", "res a=7,Y",
    /* 0xC0 */ "set b=0,Y", "set c=0,Y", "set d=0,Y", "set e=0,Y", "set h=0,Y", "set l=0,Y", "set 0,Y", "set a=0,Y", "set b=1,Y", "set c=1,Y", "set d=1,Y", "set e=1,Y", "set h=1,Y", "set l=1,Y", "set 1,Y", "set a=1,Y",
    /* 0xD0 */ "set b=2,Y", "set c=2,Y", "set d=2,Y", "set e=2,Y", "set h=2,Y", "set l=2,Y", "set 2,Y", "set a=2,Y", "set b=3,Y", "set c=3,Y", "set d=3,Y", "set e=3,Y", "set h=3,Y", "set l=3,Y", "set 3,Y", "set a=3,Y",
    /* 0xE0 */ "set b=4,Y", "set c=4,Y", "set d=4,Y", "set e=4,Y", "set h=4,Y", "set l=4,Y", "set 4,Y", "set a=4,Y", "set b=5,Y", "set c=5,Y", "set d=5,Y", "set e=5,Y", "set h=5,Y", "set l=5,Y", "set 5,Y", "set a=5,Y",
    /* 0xF0 */ "set b=6,Y", "set c=6,Y", "set d=6,Y", "set e=6,Y", "set h=6,Y", "set l=6,Y", "set 6,Y", "set a=6,Y", "set b=7,Y", "set c=7,Y", "set d=7,Y", "set e=7,Y", "set h=7,Y", "set l=7,Y", "set 7,Y", "set a=7,Y",
};
constexpr uint8_t xycb_kinds[] = {
    /* 0x00 */ MD, MD, MD, MD, MD, MD, MD, MD, MD, MD, MD, MD, MD, MD, MD, MD,
    /* 0x10 */ MD, MD, MD, MD, MD, MD, MD, MD, MD, MD, MD, MD, MD, MD, MD, MD,
    /* 0x20 */ MD, MD, MD, MD, MD, MD, MD, MD, MD, MD, MD, MD, MD, MD, MD, MD,
    /* 0x30 */ MD, MD, MD, MD, MD, MD, MD, MD, MD, MD, MD, MD, MD, MD, MD, MD,
    /* 0x40 */ RD, RD, RD, RD, RD, RD, RD, RD, RD, RD, RD, RD, RD, RD, RD, RD,
    /* 0x50 */ RD, RD, RD, RD, RD, RD, RD, RD, RD, RD, RD, RD, RD, RD, RD, RD,
    /* 0x60 */ RD, RD, RD, RD, RD, RD, RD, RD, RD, RD, RD, RD, RD, RD, RD, RD,
    /* 0x70 */ RD, RD, RD, RD, RD, RD, RD, RD, RD, RD, RD, RD, RD, RD, RD, RD,
    /* 0x80 */ WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR,
    /* 0x90 */ WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR,
    /* 0xA0 */ WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR,
    /* 0xB0 */ WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR,
    /* 0xC0 */ WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR,
    /* 0xD0 */ WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR,
    /* 0xE0 */ WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR,
    /* 0xF0 */ WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR, WR,
};
static_assert(std::size(xycb_texts) == 256 && std::size(xycb_kinds) == 256);

enum DasmTableIndex { BASE_TABLE, CB_TABLE, ED_TABLE, XY_TABLE, XYCB_TABLE };

constexpr DasmTable z80_dasm_tables[] = {
    make_table(base_texts, base_kinds), make_table(cb_texts, cb_kinds), make_table(ed_texts, ed_kinds),
    make_table(xy_texts, xy_kinds),     make_table(xycb_texts, xycb_kinds),
};
static_assert(std::size(z80_dasm_tables) == 5);
static_assert(z80_dasm_tables[BASE_TABLE][0x3A].access == ACCESS_MEM_READ &&
              same_text("a,(W)", z80_dasm_tables[BASE_TABLE][0x3A].operands, 5));
static_assert(z80_dasm_tables[ED_TABLE][0x44].operands == nullptr &&
              same_text("*", z80_dasm_tables[ED_TABLE][0x4C].operands, 1));

// ---------------------------------------------------------------------------
// The instruction's bytes, at pc + offset: the CPU's PC wraps at 16 bits, and
// the memory mask keeps every read inside the active CPU's space. No bases
// (no memory set up) read as 0.

uint8_t opcode_at(unsigned pc, unsigned offset) {
  return active_mem.opcode_base ? active_mem.opcode_base[((pc + offset) & 0xFFFF) & active_mem.mem_addr_mask] : 0;
}
uint8_t argument_at(unsigned pc, unsigned offset) {
  return active_mem.argument_base ? active_mem.argument_base[((pc + offset) & 0xFFFF) & active_mem.mem_addr_mask] : 0;
}
uint16_t argument_word_at(unsigned pc, unsigned offset) {
  return static_cast<uint16_t>(argument_at(pc, offset) | argument_at(pc, offset + 1) << 8);
}

// The text being built, cut short rather than overrun.
struct Line {
  char text[CPU_LISTING_SIZE] = {};
  unsigned length = 0;

  void add(const char* s) {
    while (*s && length + 1 < sizeof text) text[length++] = *s++;
    text[length] = 0;
  }
  void add(char c) {
    const char s[2] = {c, 0};
    add(s);
  }
  [[gnu::format(printf, 2, 3)]] void format(const char* f, ...) {
    char part[CPU_LISTING_SIZE];
    va_list args;
    va_start(args, f);
    std::vsnprintf(part, sizeof part, f, args);
    va_end(args);
    add(part);
  }
};

unsigned reg(Z80Register r) { return z80_register_peek(r); }

bool starts_with(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

}  // namespace

unsigned z80_listing_line(char* buffer, unsigned pc) {
  unsigned a = 0;  // bytes read so far
  uint8_t first = opcode_at(pc, a++);
  uint8_t second = 0;
  const char* index_name = "oops!!";  // shown only by a table fault
  unsigned index = 0;
  int d = 0;
  uint32_t ea = 0;
  const Z80DasmEntry* entry;
  switch (first) {
    case 0xCB:  // the CB opcode also stands for the first byte
      second = first = opcode_at(pc, a++);
      entry = &z80_dasm_tables[CB_TABLE][second];
      break;
    case 0xED:
      second = opcode_at(pc, a++);
      entry = &z80_dasm_tables[ED_TABLE][second];
      break;
    case 0xDD:
    case 0xFD:
      index_name = first == 0xDD ? "ix" : "iy";
      index = reg(first == 0xDD ? Z80_IX : Z80_IY);
      second = opcode_at(pc, a++);
      if (second == 0xCB) {
        d = static_cast<int8_t>(argument_at(pc, a));
        second = argument_at(pc, a + 1);
        a += 2;
        ea = (index + d) & 0xFFFF;
        entry = &z80_dasm_tables[XYCB_TABLE][second];
      } else {
        entry = &z80_dasm_tables[XY_TABLE][second];
      }
      break;
    default:
      entry = &z80_dasm_tables[BASE_TABLE][first];
      break;
  }

  Line line;
  const char* mnemonic = z80_dasm_mnemonics[entry->mnemonic];
  if (!entry->operands) {
    line.add(mnemonic);
  } else {
    line.format("%-4s ", mnemonic);
    const int kind = entry->access;
    for (const char* t = entry->operands; *t; ++t) {
      switch (*t) {
        case '(':
          line.add('(');
          if (starts_with(t, "(bc)"))
            set_ea_info(0, reg(Z80_BC), 2, kind);
          else if (starts_with(t, "(de)"))
            set_ea_info(0, reg(Z80_DE), 2, kind);
          else if (starts_with(t, "(hl)"))
            set_ea_info(0, reg(Z80_HL), kind == ACCESS_JUMP ? 0 : 2, kind);
          else if (starts_with(t, "(sp)"))
            set_ea_info(0, reg(Z80_SP), 4, kind);
          else if (starts_with(t, "(P)"))  // the port's high byte is A
            set_ea_info(0, (reg(Z80_AF) & 0xFF00) | argument_at(pc, a), 4, kind);
          else if (starts_with(t, "(c)"))
            set_ea_info(0, reg(Z80_BC), 4, kind);
          else if (starts_with(t, "(I)"))
            set_ea_info(0, index, 0, kind);
          break;
        case 'N':
          line.add(set_ea_info(1, argument_word_at(pc, a), 4, ACCESS_VALUE));
          a += 2;
          break;
        case 'B':
          line.add(set_ea_info(1, argument_at(pc, a++), 2, ACCESS_VALUE));
          break;
        case 'A':
        case 'W':
          line.add(set_ea_info(0, argument_word_at(pc, a), 4, kind));
          a += 2;
          break;
        case 'O':  // the distance counts from the instruction's start
          line.add(set_ea_info(0, pc, static_cast<int8_t>(argument_at(pc, a++)) + 2, kind));
          break;
        case 'P':
          line.format("$%02X", argument_at(pc, a++));
          break;
        case 'V':
          line.add(set_ea_info(0, first & 0x38, 2, kind));
          break;
        case 'I':
          line.add(index_name);
          break;
        case 'X':
          d = static_cast<int8_t>(argument_at(pc, a++));
          ea = (index + d) & 0xFFFF;
          [[fallthrough]];
        case 'Y':
          set_ea_info(0, ea, 2, kind);
          line.format("(%s%c$%02x)", index_name, d < 0 ? '-' : '+', d < 0 ? -d : d);
          break;
        case '?':
          line.format("$%02x,$%02x", first, second);
          break;
        default:
          line.add(*t);
          break;
      }
    }
  }
  std::memcpy(buffer, line.text, line.length + 1);
  return a;
}

// The disassembler over every opcode of every prefix: the texts, lengths and
// operand kinds the instruction tables give, and a cross-check of the same
// bytes against Debian's z80dasm, which differs only where listed below.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "src/cpu/ea_info.h"
#include "src/cpu/z80/z80_dasm.h"
#include "tests/cpu/z80/z80_machine.h"

namespace z80test {
namespace {

// The instruction sets, by the bytes in front of the opcode.
enum Set { BASE, CB, ED, DD, FD, DDCB, FDCB };
// Both tests walk the sets in this order, so it also fixes the order of the slots in the image
// handed to z80dasm.
constexpr Set all_sets[] = {BASE, CB, ED, DD, FD, DDCB, FDCB};
// Indexed by the value of Set, so the names must stay in the order of the enumerators.
const char* const set_names[] = {"base", "CB", "ED", "DD", "FD", "DD CB", "FD CB"};

bool is_prefix(uint8_t op) { return op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD; }

// The bytes of one opcode of a set, with its operand bytes: words read
// $1234, bytes and displacements $34 (DD 36 d n: d $34, n $12).
std::vector<uint8_t> instruction_bytes(Set set, uint8_t op) {
  // Every set yields four bytes, whatever the instruction's own length, so the disassembler finds
  // known operand bytes wherever it looks for them. Bytes beyond the instruction are left over: CB
  // 00 is two bytes long, and the $34 $12 behind it belongs to nothing.
  switch (set) {
    case BASE: return {op, 0x34, 0x12, 0x00};
    case CB: return {0xCB, op, 0x34, 0x12};
    case ED: return {0xED, op, 0x34, 0x12};
    case DD: return {0xDD, op, 0x34, 0x12};
    case FD: return {0xFD, op, 0x34, 0x12};
    // In the DD CB and FD CB forms the displacement stands in front of the opcode, so op comes
    // last here, not second.
    case DDCB: return {0xDD, 0xCB, 0x34, op};
    case FDCB: return {0xFD, 0xCB, 0x34, op};
  }
  // Reached only by a value outside the enumerators; each of the seven sets returns above.
  return {};
}

// The opcodes a set lists: the base set's prefixes and DD CB / FD CB belong
// to the other sets.
bool listed(Set set, uint8_t op) {
  // Leaves out CB, DD, ED and FD, so the base set lists 252 opcodes.
  if (set == BASE)
    return !is_prefix(op);
  // Only CB is left out after DD or FD, which gives 255 opcodes each. A second prefix such as DD
  // DD or DD ED stays in and is held by the catch-all db row of the table.
  if (set == DD || set == FD)
    return op != 0xCB;
  return true;
}

// ---------------------------------------------------------------------------
// The expected listing, one row per line of the instruction tables. Texts
// are the listing as printed, with these stand-ins for the opcode's fields:
//   %y register by bits 5-3 (b c d e h l (hl) a), %z by bits 2-0,
//   %p pair by bits 5-4 (bc de hl sp), %q the same for push and pop (af),
//   %c condition by bits 5-3, %n bit number by bits 5-3, %v the restart address,
//   %o the opcode as "$xx", %x ix or iy, %f the prefix as "$dd" or "$fd",
//   %w the index form of bits 2-0 (4 ixh, 5 ixl, 6 (ix+$34)),
//   %t "r=" of the register by bits 2-0 outside column 6.
// kind is the operand kind reported as destination; paren_kind, when set,
// replaces it for the forms with a parenthesis. The first row that holds
// an opcode is its row.

struct Ops {
  std::vector<int> list;
};
// Both ends are included: from(0x01, 0x31, 16) gives 01, 11, 21 and 31, one opcode for each
// register pair.
Ops from(int first, int last, int step = 1) {
  Ops ops;
  for (int op = first; op <= last; op += step) ops.list.push_back(op);
  return ops;
}
Ops just(std::initializer_list<int> list) { return Ops{list}; }
// Holds the whole opcode range, so a row using it must be the last of its table; any row of the
// same table behind it would never be reached.
Ops any() { return from(0, 255); }

// Five tables serve the seven sets, since DD and FD share one, as do DD CB and FD CB; table_of
// makes the choice.
enum TableSet { T_BASE, T_CB, T_ED, T_XY, T_XYCB };

// The two kinds default to ACCESS_NONE, so a row that names neither demands that no destination
// operand is reported.
struct ListingRow {
  TableSet table;
  Ops ops;
  const char* text;
  // Counts the whole instruction, prefixes and operand bytes included: ld (ix+$34),$12 is DD 36 34
  // 12, so 4.
  unsigned length;
  uint8_t kind = ACCESS_NONE;
  uint8_t paren_kind = ACCESS_NONE;
};

// Two-letter names for the access kinds, to keep each table row on one line.
constexpr uint8_t NA = ACCESS_NONE, JP = ACCESS_JUMP, BR = ACCESS_BRANCH, RD = ACCESS_MEM_READ,
                  WR = ACCESS_MEM_WRITE, MD = ACCESS_MEM_MODIFY, PR = ACCESS_PORT_READ, PW = ACCESS_PORT_WRITE;

// Order matters where rows overlap. Opcode 0x76 must meet the halt row before the ld (hl),%z row,
// and 0x46 must meet ld %y,(hl) with its read kind before the general ld %y,%z row, which has no
// kind. The any() rows close the ED and index tables and take what is left over. The vector is
// built on the first call and shared afterwards.
const std::vector<ListingRow>& listing_rows() {
  static const std::vector<ListingRow> rows = {
      // unprefixed, code at 0x4000
      {T_BASE, just({0x00}), "nop", 1},
      {T_BASE, just({0x07}), "rlca", 1},
      {T_BASE, just({0x0F}), "rrca", 1},
      {T_BASE, just({0x17}), "rla", 1},
      {T_BASE, just({0x1F}), "rra", 1},
      {T_BASE, just({0x27}), "daa", 1},
      {T_BASE, just({0x2F}), "cpl", 1},
      {T_BASE, just({0x37}), "scf", 1},
      {T_BASE, just({0x3F}), "ccf", 1},
      {T_BASE, just({0x76}), "halt", 1},
      {T_BASE, just({0xC9}), "ret", 1},
      {T_BASE, just({0xD9}), "exx", 1},
      {T_BASE, just({0xF3}), "di", 1},
      {T_BASE, just({0xFB}), "ei", 1},
      {T_BASE, from(0x01, 0x31, 16), "ld   %p,$1234", 3},
      {T_BASE, just({0x02}), "ld   (bc),a", 1, WR},
      {T_BASE, just({0x12}), "ld   (de),a", 1, WR},
      {T_BASE, just({0x0A}), "ld   a,(bc)", 1, RD},
      {T_BASE, just({0x1A}), "ld   a,(de)", 1, RD},
      {T_BASE, from(0x03, 0x33, 16), "inc  %p", 1},
      {T_BASE, from(0x0B, 0x3B, 16), "dec  %p", 1},
      {T_BASE, from(0x04, 0x3C, 8), "inc  %y", 1, NA, MD},
      {T_BASE, from(0x05, 0x3D, 8), "dec  %y", 1, NA, MD},
      {T_BASE, from(0x06, 0x3E, 8), "ld   %y,$34", 2, NA, WR},
      {T_BASE, just({0x08}), "ex   af,af'", 1},
      {T_BASE, from(0x09, 0x39, 16), "add  hl,%p", 1},
      {T_BASE, just({0x10}), "djnz $4036", 2, BR},
      {T_BASE, just({0x18}), "jr   $4036", 2, BR},
      {T_BASE, just({0x20}), "jr   nz,$4036", 2, BR},
      {T_BASE, just({0x28}), "jr   z,$4036", 2, BR},
      {T_BASE, just({0x30}), "jr   nc,$4036", 2, BR},
      {T_BASE, just({0x38}), "jr   c,$4036", 2, BR},
      {T_BASE, just({0x22}), "ld   ($1234),hl", 3, WR},
      {T_BASE, just({0x32}), "ld   ($1234),a", 3, WR},
      {T_BASE, just({0x2A}), "ld   hl,($1234)", 3, RD},
      {T_BASE, just({0x3A}), "ld   a,($1234)", 3, RD},
      {T_BASE, from(0x70, 0x77), "ld   (hl),%z", 1, WR},
      {T_BASE, from(0x46, 0x7E, 8), "ld   %y,(hl)", 1, RD},
      {T_BASE, from(0x40, 0x7F), "ld   %y,%z", 1},
      {T_BASE, from(0x80, 0x87), "add  a,%z", 1, NA, RD},
      {T_BASE, from(0x88, 0x8F), "adc  a,%z", 1, NA, RD},
      {T_BASE, from(0x90, 0x97), "sub  %z", 1, NA, RD},
      {T_BASE, from(0x98, 0x9F), "sbc  a,%z", 1, NA, RD},
      {T_BASE, from(0xA0, 0xA7), "and  %z", 1, NA, RD},
      {T_BASE, from(0xA8, 0xAF), "xor  %z", 1, NA, RD},
      {T_BASE, from(0xB0, 0xB7), "or   %z", 1, NA, RD},
      {T_BASE, from(0xB8, 0xBF), "cp   %z", 1, NA, RD},
      {T_BASE, from(0xC0, 0xF8, 8), "ret  %c", 1},
      {T_BASE, from(0xC1, 0xF1, 16), "pop  %q", 1},
      {T_BASE, from(0xC5, 0xF5, 16), "push %q", 1},
      {T_BASE, from(0xC2, 0xFA, 8), "jp   %c,$1234", 3, JP},
      {T_BASE, just({0xC3}), "jp   $1234", 3, JP},
      {T_BASE, from(0xC4, 0xFC, 8), "call %c,$1234", 3, JP},
      {T_BASE, just({0xCD}), "call $1234", 3, JP},
      {T_BASE, just({0xC6}), "add  a,$34", 2},
      {T_BASE, just({0xCE}), "adc  a,$34", 2},
      {T_BASE, just({0xD6}), "sub  $34", 2},
      {T_BASE, just({0xDE}), "sbc  a,$34", 2},
      {T_BASE, just({0xE6}), "and  $34", 2},
      {T_BASE, just({0xEE}), "xor  $34", 2},
      {T_BASE, just({0xF6}), "or   $34", 2},
      {T_BASE, just({0xFE}), "cp   $34", 2},
      {T_BASE, from(0xC7, 0xFF, 8), "rst  %v", 1, JP},
      {T_BASE, just({0xD3}), "out  ($34),a", 2, PW},
      {T_BASE, just({0xDB}), "in   a,($34)", 2, PR},
      {T_BASE, just({0xE3}), "ex   (sp),hl", 1, MD},
      {T_BASE, just({0xE9}), "jp   (hl)", 1, JP},
      {T_BASE, just({0xEB}), "ex   de,hl", 1},
      {T_BASE, just({0xF9}), "ld   sp,hl", 1},

      // CB
      {T_CB, from(0x00, 0x07), "rlc  %z", 2, NA, MD},
      {T_CB, from(0x08, 0x0F), "rrc  %z", 2, NA, MD},
      {T_CB, from(0x10, 0x17), "rl   %z", 2, NA, MD},
      {T_CB, from(0x18, 0x1F), "rr   %z", 2, NA, MD},
      {T_CB, from(0x20, 0x27), "sla  %z", 2, NA, MD},
      {T_CB, from(0x28, 0x2F), "sra  %z", 2, NA, MD},
      {T_CB, from(0x30, 0x37), "sll  %z", 2, NA, MD},
      {T_CB, from(0x38, 0x3F), "srl  %z", 2, NA, MD},
      {T_CB, from(0x40, 0x7F), "bit  %n,%z", 2, NA, RD},
      {T_CB, from(0x80, 0xBF), "res  %n,%z", 2, NA, WR},
      {T_CB, from(0xC0, 0xFF), "set  %n,%z", 2, NA, WR},

      // ED
      {T_ED, just({0x70}), "in   0,(c)", 2, PR},
      {T_ED, just({0x40, 0x48, 0x50, 0x58, 0x60, 0x68, 0x78}), "in   %y,(c)", 2, PR},
      {T_ED, just({0x71}), "out  (c),0", 2, PW},
      {T_ED, just({0x41, 0x49, 0x51, 0x59, 0x61, 0x69, 0x79}), "out  (c),%y", 2, PW},
      {T_ED, from(0x42, 0x72, 16), "sbc  hl,%p", 2},
      {T_ED, from(0x4A, 0x7A, 16), "adc  hl,%p", 2},
      {T_ED, from(0x43, 0x73, 16), "ld   ($1234),%p", 4, WR},
      {T_ED, from(0x4B, 0x7B, 16), "ld   %p,($1234)", 4, RD},
      {T_ED, just({0x44}), "neg", 2},
      {T_ED, from(0x4C, 0x7C, 8), "neg  *", 2},
      {T_ED, just({0x45, 0x55, 0x65, 0x75}), "retn", 2},
      {T_ED, just({0x4D, 0x5D, 0x6D, 0x7D}), "reti", 2},
      {T_ED, just({0x46, 0x4E, 0x66, 0x6E}), "im   0", 2},
      {T_ED, just({0x56, 0x76}), "im   1", 2},
      {T_ED, just({0x5E, 0x7E}), "im   2", 2},
      {T_ED, just({0x47}), "ld   i,a", 2},
      {T_ED, just({0x4F}), "ld   r,a", 2},
      {T_ED, just({0x57}), "ld   a,i", 2},
      {T_ED, just({0x5F}), "ld   a,r", 2},
      {T_ED, just({0x67}), "rrd  (hl)", 2, MD},
      {T_ED, just({0x6F}), "rld  (hl)", 2, MD},
      {T_ED, just({0xA0}), "ldi", 2},
      {T_ED, just({0xA8}), "ldd", 2},
      {T_ED, just({0xB0}), "ldir", 2},
      {T_ED, just({0xB8}), "lddr", 2},
      {T_ED, just({0xA1}), "cpi", 2},
      {T_ED, just({0xA9}), "cpd", 2},
      {T_ED, just({0xB1}), "cpir", 2},
      {T_ED, just({0xB9}), "cpdr", 2},
      {T_ED, just({0xA2}), "ini", 2},
      {T_ED, just({0xAA}), "ind", 2},
      {T_ED, just({0xB2}), "inir", 2},
      {T_ED, just({0xBA}), "indr", 2},
      {T_ED, just({0xA3}), "outi", 2},
      {T_ED, just({0xAB}), "outd", 2},
      {T_ED, just({0xB3}), "otir", 2},
      {T_ED, just({0xBB}), "otdr", 2},
      {T_ED, any(), "db   $ed,%o", 2},

      // DD and FD, IX = 0x2000, IY = 0x3000
      {T_XY, just({0x09}), "add  %x,bc", 2},
      {T_XY, just({0x19}), "add  %x,de", 2},
      {T_XY, just({0x29}), "add  %x,%x", 2},
      {T_XY, just({0x39}), "add  %x,sp", 2},
      {T_XY, just({0x21}), "ld   %x,$1234", 4},
      {T_XY, just({0x22}), "ld   ($1234),%x", 4, WR},
      {T_XY, just({0x2A}), "ld   %x,($1234)", 4, RD},
      {T_XY, just({0x23}), "inc  %x", 2},
      {T_XY, just({0x2B}), "dec  %x", 2},
      {T_XY, just({0x24}), "inc  %xh", 2},
      {T_XY, just({0x25}), "dec  %xh", 2},
      {T_XY, just({0x26}), "ld   %xh,$34", 3},
      {T_XY, just({0x2C}), "inc  %xl", 2},
      {T_XY, just({0x2D}), "dec  %xl", 2},
      {T_XY, just({0x2E}), "ld   %xl,$34", 3},
      {T_XY, just({0x34}), "inc  (%x+$34)", 3, MD},
      {T_XY, just({0x35}), "dec  (%x+$34)", 3, MD},
      {T_XY, just({0x36}), "ld   (%x+$34),$12", 4, WR},
      {T_XY, just({0x44, 0x4C, 0x54, 0x5C, 0x7C}), "ld   %y,%xh", 2},
      {T_XY, just({0x45, 0x4D, 0x55, 0x5D, 0x7D}), "ld   %y,%xl", 2},
      {T_XY, just({0x46, 0x4E, 0x56, 0x5E, 0x66, 0x6E, 0x7E}), "ld   %y,(%x+$34)", 3, RD},
      {T_XY, just({0x60, 0x61, 0x62, 0x63, 0x67}), "ld   %xh,%z", 2},
      {T_XY, just({0x68, 0x69, 0x6A, 0x6B, 0x6F}), "ld   %xl,%z", 2},
      {T_XY, just({0x64}), "ld   %xh,%xh", 2},
      {T_XY, just({0x65}), "ld   %xh,%xl", 2},
      {T_XY, just({0x6C}), "ld   %xl,%xh", 2},
      {T_XY, just({0x6D}), "ld   %xl,%xl", 2},
      {T_XY, just({0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x77}), "ld   (%x+$34),%z", 3, WR},
      {T_XY, just({0x84, 0x85}), "add  a,%w", 2},
      {T_XY, just({0x8C, 0x8D}), "adc  a,%w", 2},
      {T_XY, just({0x94, 0x95}), "sub  %w", 2},
      {T_XY, just({0x9C, 0x9D}), "sbc  a,%w", 2},
      {T_XY, just({0xA4, 0xA5}), "and  %w", 2},
      {T_XY, just({0xAC, 0xAD}), "xor  %w", 2},
      {T_XY, just({0xB4, 0xB5}), "or   %w", 2},
      {T_XY, just({0xBC, 0xBD}), "cp   %w", 2},
      {T_XY, just({0x86}), "add  a,%w", 3, RD},
      {T_XY, just({0x8E}), "adc  a,%w", 3, RD},
      {T_XY, just({0x96}), "sub  %w", 3, RD},
      {T_XY, just({0x9E}), "sbc  a,%w", 3, RD},
      {T_XY, just({0xA6}), "and  %w", 3, RD},
      {T_XY, just({0xAE}), "xor  %w", 3, RD},
      {T_XY, just({0xB6}), "or   %w", 3, RD},
      {T_XY, just({0xBE}), "cp   %w", 3, RD},
      {T_XY, just({0xE1}), "pop  %x", 2},
      {T_XY, just({0xE3}), "ex   (sp),%x", 2, MD},
      {T_XY, just({0xE5}), "push %x", 2},
      {T_XY, just({0xE9}), "jp   (%x)", 2, JP},
      {T_XY, just({0xF9}), "ld   sp,%x", 2},
      {T_XY, any(), "db   %f,%o", 2},

      // DD CB and FD CB, displacement $34
      {T_XYCB, from(0x00, 0x07), "rlc  %t(%x+$34)", 4, MD},
      {T_XYCB, from(0x08, 0x0F), "rrc  %t(%x+$34)", 4, MD},
      {T_XYCB, from(0x10, 0x17), "rl   %t(%x+$34)", 4, MD},
      {T_XYCB, from(0x18, 0x1F), "rr   %t(%x+$34)", 4, MD},
      {T_XYCB, from(0x20, 0x27), "sla  %t(%x+$34)", 4, MD},
      {T_XYCB, from(0x28, 0x2F), "sra  %t(%x+$34)", 4, MD},
      {T_XYCB, from(0x30, 0x37), "sll  %t(%x+$34)", 4, MD},
      {T_XYCB, from(0x38, 0x3F), "srl  %t(%x+$34)", 4, MD},
      {T_XYCB, from(0x40, 0x7F), "bit  %t%n,(%x+$34)", 4, RD},
      {T_XYCB, from(0x80, 0xBF), "res  %t%n,(%x+$34)", 4, WR},
      {T_XYCB, from(0xC0, 0xFF), "set  %t%n,(%x+$34)", 4, WR},
  };
  return rows;
}

// The index register is not part of the choice: expand puts in ix or iy, so one row covers both
// prefixes.
TableSet table_of(Set set) {
  switch (set) {
    case BASE: return T_BASE;
    case CB: return T_CB;
    case ED: return T_ED;
    case DD: case FD: return T_XY;
    default: return T_XYCB;
  }
}

// Builds the expected text by copying the pattern and replacing each % letter with a field of the
// opcode. For "ld   %y,%z" and 0x41, bits 5-3 are 0 and bits 2-0 are 1, which gives "ld   b,c".
// The runs of spaces are copied as they stand, since the listing test compares texts exactly.
std::string expand(const char* pattern, Set set, unsigned op) {
  static const char* const r[] = {"b", "c", "d", "e", "h", "l", "(hl)", "a"};
  // Differs from qq below only in the last entry: value 3 of bits 5-4 means sp in 16-bit loads and
  // arithmetic but af in push and pop.
  static const char* const rr[] = {"bc", "de", "hl", "sp"};
  static const char* const qq[] = {"bc", "de", "hl", "af"};
  static const char* const cc[] = {"nz", "z", "nc", "c", "po", "pe", "p", "m"};
  // Computed for every set, though only the patterns of the index tables use it.
  const std::string ix = set == FD || set == FDCB ? "iy" : "ix";
  char hex2[8];
  std::string out;
  for (const char* p = pattern; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    switch (*++p) {
      case 'y': out += r[(op >> 3) & 7]; break;
      case 'z': out += r[op & 7]; break;
      case 'p': out += rr[(op >> 4) & 3]; break;
      case 'q': out += qq[(op >> 4) & 3]; break;
      case 'c': out += cc[(op >> 3) & 7]; break;
      case 'n': out += std::to_string((op >> 3) & 7); break;
      // Masking with 0x38 leaves the restart address itself: 0xFF gives $38 and 0xC7 gives $00.
      // None of the eight values contains a hex letter, so upper or lower case makes no difference
      // here, unlike for %o.
      case 'v': std::snprintf(hex2, sizeof hex2, "$%02X", op & 0x38); out += hex2; break;
      case 'o': std::snprintf(hex2, sizeof hex2, "$%02x", op); out += hex2; break;
      case 'x': out += ix; break;
      case 'f': out += ix == "ix" ? "$dd" : "$fd"; break;
      // Opcode 0x84 gives ixh, 0x85 gives ixl and 0x86 gives (ix+$34). The rows using %w hold only
      // opcodes whose low three bits are 4, 5 or 6, so the last branch stands for 6 alone.
      case 'w': out += (op & 7) == 4 ? ix + "h" : (op & 7) == 5 ? ix + "l" : "(" + ix + "+$34)"; break;
      // DD CB $34 00 has register b in its low bits and lists as "rlc  b=(ix+$34)"; with opcode 06
      // nothing is added and the text is "rlc  (ix+$34)".
      case 't': if ((op & 7) != 6) out += std::string(r[op & 7]) + "="; break;
      // A letter the switch does not know fails the running test instead of quietly dropping out
      // of the expected text.
      default: ADD_FAILURE() << "pattern " << pattern; break;
    }
  }
  return out;
}

// Fixture of both tests. It lists instructions through the core's CPU row with index registers of
// known value, and list_at is the one way the tests reach the disassembler.
class Z80Dasm : public Z80Machine {
 protected:
  // The relative branch rows depend on this address: djnz at 0x4000 with displacement $34 goes to
  // 0x4000 + 2 + 0x34 = 0x4036, the target written in the table. Moving CODE means changing those
  // rows.
  static constexpr uint16_t CODE = 0x4000;

  void SetUp() override {
    Z80Machine::SetUp();
    globals.keep(ea_info);
    ea_info.ea_branches_relative = false;
    set(Z80_IX, 0x2000);
    set(Z80_IY, 0x3000);
  }

  // Lists bytes placed at address; -> text, length in bytes.
  std::pair<std::string, unsigned> list_at(uint16_t address, const std::vector<uint8_t>& bytes) {
    // The bytes stay in ram after the call, and the cross-check reads them back from there. The
    // caller must choose an address with room for all of them.
    std::memcpy(ram + address, bytes.data(), bytes.size());
    char text[CPU_LISTING_SIZE];
    // With the buffer full of '#', a listing that fails to end its text right after the last
    // character shows the filler and does not compare equal.
    std::memset(text, '#', sizeof text);
    // Must come before the listing call, so that the operands a test reads from ea_info afterwards
    // belong to this instruction and not to the one listed before.
    ea_info_clear();
    unsigned length = row().listing_slot(text, address);
    // The text is copied into the pair's string here, as the buffer goes away on return.
    return {text, length};
  }
};

// For each listed opcode, finds its table row, expands the row's text and compares text, length
// and destination operand with what the disassembler reports. The rows are checked in turn at the
// end, so both an opcode without a row and a row without an opcode fail.
TEST_F(Z80Dasm, EveryOpcodeOfEverySetListsAsTheTablesSay) {
  const std::vector<ListingRow>& rows = listing_rows();
  // Counts, row by row, the opcodes that settled on it; the last loop of the test reads the
  // counts.
  std::vector<int> uses(rows.size(), 0);
  for (Set set : all_sets) {
    // The counter is wider than a byte on purpose: a uint8_t would wrap from 255 to 0 and the loop
    // would never end.
    for (unsigned op = 0; op < 256; ++op) {
      if (!listed(set, static_cast<uint8_t>(op)))
        continue;
      const std::vector<uint8_t> bytes = instruction_bytes(set, static_cast<uint8_t>(op));
      SCOPED_TRACE(std::string(set_names[set]) + " opcode " + hex(op, 2));
      size_t i = 0;
      // Tests a single row; the loop below stops at the first one that holds the opcode, which is
      // what gives the table its order of precedence.
      auto holds = [&](const ListingRow& r) {
        return r.table == table_of(set) && std::find(r.ops.list.begin(), r.ops.list.end(), int(op)) != r.ops.list.end();
      };
      while (i < rows.size() && !holds(rows[i])) ++i;
      // Reports the opcode and goes on, so one gap in the tables does not hide the results of the
      // remaining opcodes.
      if (i == rows.size()) {
        ADD_FAILURE() << "no row holds it";
        continue;
      }
      ++uses[i];
      const ListingRow& want = rows[i];
      const std::string text = expand(want.text, set, op);
      auto [got, length] = list_at(CODE, bytes);
      EXPECT_EQ(got, text);
      EXPECT_EQ(length, want.length);
      // Strictly less, because the terminating zero needs a place in the buffer too.
      EXPECT_LT(got.size(), CPU_LISTING_SIZE);
      // The parenthesis is looked for in the expected text, not in the listed one. Opcode 0x34
      // expands to "inc  (hl)" and takes the row's modify kind; 0x04 expands to "inc  b" and keeps
      // ACCESS_NONE.
      uint8_t kind = want.paren_kind && text.find('(') != std::string::npos ? want.paren_kind : want.kind;
      // Operand 0 of the first record is the one checked, also for instructions that only read
      // memory: for ld a,(bc) it must carry the read kind.
      const EaOperand& destination = ea_info.ea_records[0].operand[0];
      if (kind == ACCESS_NONE) {
        EXPECT_FALSE(destination.reported) << "kind " << int(destination.kind);
      } else if (std::strchr(want.text, ' ')) {  // instructions without operands report nothing
        EXPECT_TRUE(destination.reported);
        // Compared as int so that a failure prints numbers; gtest would show a uint8_t as a
        // character.
        EXPECT_EQ(int(destination.kind), int(kind));
      }
    }
  }
  // A row left at zero is shadowed by an earlier row of its table or lists wrong opcodes, and its
  // text would otherwise go untested.
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_GT(uses[i], 0) << "row \"" << rows[i].text << "\" holds no opcode";
}

// ---------------------------------------------------------------------------
// The cross-check. Each instruction sits in a 4-byte slot, padded with NOPs,
// so that an instruction z80dasm reads differently cannot shift the next.

// Both listings in one form: lower case, each run of spaces and tabs as one
// space, every hex number as "$" and its digits without leading
// zeros (z80dasm's "0feh" too), z80dasm's "$+n" / "$-n" (decimal, from the
// instruction's address) as the address it names.
std::string normalise(std::string text, unsigned address) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char may hold.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string out;
  bool seen_space = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ' ' || c == '\t') {
      // The check for an empty result also drops spaces at the start of the line, not just
      // repeated ones.
      if (!seen_space && !out.empty())
        out += ' ';
      seen_space = true;
      continue;
    }
    out += c;
    seen_space = false;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  std::smatch m;
  static const std::regex relative(R"(\$([+-][0-9]+))");
  // Rewrites one relative target per pass. At address 0x4000 "$+54" becomes "$4036"; the result
  // has no sign after the dollar, so it cannot match again and the loop ends.
  while (std::regex_search(out, m, relative)) {
    char target[16];
    // The mask wraps a target that runs past either end of the 64 KB address space.
    std::snprintf(target, sizeof target, "$%x", (address + std::stoi(m[1].str())) & 0xFFFF);
    // The match points into out, so the new string is put together in full before the assignment
    // replaces it.
    out = m.prefix().str() + target + m.suffix().str();
  }
  // The first form is a dollar and digits, the second a number ending in h. The second must begin
  // with a decimal digit, which is why 0feh counts as a number while the register name h does not.
  static const std::regex number(R"(\$([0-9a-f]+)|\b([0-9][0-9a-f]*)h\b)");
  std::string done;
  // The text is consumed from rest and moved to done, because a finished number such as $34
  // matches the pattern too; replacing in place would find it forever.
  std::string rest = out;
  while (std::regex_search(rest, m, number)) {
    // Going through the value drops leading zeros in both notations: $0034 and 34h both end as
    // $34.
    unsigned long value = std::stoul(m[1].matched ? m[1].str() : m[2].str(), nullptr, 16);
    char canonical[16];
    std::snprintf(canonical, sizeof canonical, "$%lx", value);
    done += m.prefix().str() + canonical;
    rest = m.suffix().str();
  }
  done += rest;
  // z80dasm writes the restart addresses below 10 as bare digits
  static const std::regex restart(R"(^rst ([0-9])$)");
  // In the replacement $$ is a literal dollar and $1 the digit, so z80dasm's "rst 8" becomes "rst
  // $8", the same as our "rst  $08" after the steps above.
  return std::regex_replace(done, restart, "rst $$$1");
}

// Where the two listings are meant to differ. A row holds an instruction
// whose bytes match its bytes pattern and whose text, as normalised and as
// changed by the rows before, matches its text pattern; z80dasm then shows
// that text with the pattern replaced by `theirs`, taking `their_length`
// bytes (0: as many as we do). Every row must hold some instruction.
struct Difference {
  // Matched against the instruction's own bytes only, lower case with single spaces and without
  // the padding, so ^ and $ can tie a row to an exact length.
  const char* bytes;
  const char* ours;
  // A regex replacement, in which $1 is a group of the text pattern and $$ a plain dollar.
  const char* theirs;
  unsigned their_length;
  const char* reason;
};

// Several rows may apply to one instruction, in this order. DD CB 34 30 is "sll b=(ix+$34)" here;
// the first row makes it "sli b=(ix+$34)" and the second "sli (ix+$34) & ld b,(ix+$34)". In the
// byte patterns, a class that leaves out 6 and e as last digit skips column 6, which has no
// register copy.
const Difference differences[] = {
    {"^(cb |(dd|fd) cb .. )3[0-7]$", "^sll ", "sli ", 0,
     "CB 30-37 (shift left, bit 0 set) is named sll here, sli by z80dasm"},
    {"^(dd|fd) cb .. [0-3][0-57-9a-df]$", "^(\\w+) ([bcdehla])=(\\(.*\\))$", "$1 $3 & ld $2,$3", 0,
     "DD/FD-CB rotates and shifts outside column 6 are written r=(ix+d) here, op (ix+d) & ld r,(ix+d) by z80dasm"},
    {"^(dd|fd) cb .. [4-9a-f][0-57-9a-df]$", "^(\\w+) ([bcdehla])=([0-7]),(\\(.*\\))$", "$1 $3,$4 & ld $2,$4", 0,
     "DD/FD-CB bit, res and set outside column 6 are written r=n,(ix+d) here, op n,(ix+d) & ld r,(ix+d) by z80dasm"},
    {"^ed 70$", "^in 0,", "in f,", 0, "ED 70 keeps only the flags: in 0,(c) here, in f,(c) by z80dasm"},
    {"^ed (67|6f)$", " \\(hl\\)$", "", 0, "rrd and rld name their operand (hl) here; z80dasm leaves it out"},
    {"^ed (4c|54|5c|64|6c|74|7c)$", "^neg \\*$", "defb $$ed ;next byte illegal after ed", 1,
     "the undocumented mirrors of neg are listed as neg * here; z80dasm takes the ED alone"},
    {"^ed (55|65|75|5d|6d|7d|4e|66|6e|76|7e)$", "^(retn|reti|im [012])$", "defb $$ed ;next byte illegal after ed", 1,
     "the undocumented mirrors of retn, reti and im are listed by their names here; z80dasm takes the ED alone"},
    {"^ed (63|6b) ", "^ld .*$", "defb $$ed ;next byte illegal after ed", 1,
     "ED 63 and ED 6B, the long forms of ld (nn),hl and ld hl,(nn), are listed here; z80dasm takes the ED alone"},
    {"^ed ..$", "^db \\$ed,\\$[0-9a-f]+$", "defb $$ed ;next byte illegal after ed", 1,
     "undefined ED opcodes are two bytes of db here; z80dasm takes the ED alone"},
    {"^(dd|fd) ..$", "^db \\$(dd|fd),\\$([0-9a-f]+)$", "defb $$$1,$$$2,$$0 ;illegal sequence", 3,
     "DD or FD before an opcode without an index form is two bytes of db here; z80dasm makes it three"},
};

struct TheirLine {
  std::string text;  // with z80dasm's own comment, if any, after " ;"
  // Number of bytes z80dasm took, counted from its byte column.
  unsigned length;
};

// Runs z80dasm on image (origin `origin`); -> its lines by address, empty
// when z80dasm is missing.
std::map<unsigned, TheirLine> run_z80dasm(const std::vector<uint8_t>& image, unsigned origin) {
  std::map<unsigned, TheirLine> lines;
  // The process id keeps test processes running at the same time from writing each other's files.
  const std::string base = testing::TempDir() + "plen_dasm_" + std::to_string(getpid());
  const std::string bin = base + ".bin", out = base + ".lst";
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before z80dasm opens it.
  std::ofstream(bin, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
  char origin_text[16];
  std::snprintf(origin_text, sizeof origin_text, "0x%04x", origin);
  const std::string command =
      "z80dasm -u -a -t -g " + std::string(origin_text) + " -o '" + out + "' '" + bin + "' >/dev/null 2>&1";
  // Any status but 0 keeps the loop below from running, so a failed run returns an empty map, as a
  // missing program does.
  int status = std::system(command.c_str());
  std::ifstream listing(out);
  std::string line;
  // "\t<text>[\t;<comment>]\t\t;<address>\t<bytes> \t<ascii>"
  static const std::regex pattern(R"(^\t(.*?)\t+;([0-9a-f]{4})\t((?:[0-9a-f]{2} )+))");
  while (status == 0 && std::getline(listing, line)) {
    std::smatch m;
    // Lines without an address and byte column, such as headers, are passed over.
    if (!std::regex_search(line, m, pattern))
      continue;
    std::string text = m[1].str();
    // The comment is joined on with " ;" whatever white space stood before it; normalise then
    // folds that into a single space, the form the difference table writes.
    size_t comment = text.find(';');
    if (comment != std::string::npos)
      text = text.substr(0, comment) + " ;" + text.substr(comment + 1);
    // The address column is bare hex, so the base has to be given.
    unsigned address = static_cast<unsigned>(std::stoul(m[2].str(), nullptr, 16));
    // Each byte in the column is two digits and a space: "3e 34 " has 6 characters and so stands
    // for 2 bytes.
    lines[address] = {normalise(text, address), static_cast<unsigned>(m[3].length() / 3)};
  }
  std::filesystem::remove(bin);
  std::filesystem::remove(out);
  return lines;
}

// The shell's command -v exits with 0 only when it finds the name.
bool z80dasm_present() { return std::system("command -v z80dasm >/dev/null 2>&1") == 0; }

// Lists each instruction with our disassembler at the address it will have in the image, runs
// z80dasm once over that image, then turns our text into what z80dasm should show by way of the
// difference table and compares the two.
TEST_F(Z80Dasm, AgreesWithZ80dasmButWhereTheTablesDiffer) {
  if (!z80dasm_present())
    GTEST_SKIP() << "z80dasm is not installed (Debian package z80dasm): no cross-check";
  struct Slot {
    std::string bytes_text;
    std::string ours;
    unsigned length;
  };
  // Grows by exactly four bytes for each instruction, so slot i starts at CODE + 4 * i; the
  // comparison loop below finds its lines by that rule.
  std::vector<uint8_t> image;
  std::vector<Slot> slots;
  for (Set set : all_sets) {
    for (unsigned op = 0; op < 256; ++op) {
      if (!listed(set, static_cast<uint8_t>(op)))
        continue;
      // Taken before the slot is added, so that relative branches in our listing name the same
      // targets z80dasm works out from the image.
      const uint16_t address = static_cast<uint16_t>(CODE + image.size());
      auto [text, length] = list_at(address, instruction_bytes(set, static_cast<uint8_t>(op)));
      // Takes only as many bytes as our disassembler claims. The unused operand bytes stay out:
      // the slot of nop is 00 00 00 00, not 00 34 12 00.
      std::vector<uint8_t> slot(ram + address, ram + address + length);
      // The zeros also serve the DD and FD rows of the difference table: z80dasm takes three bytes
      // there, and the third, shown as $0, is the first byte of this padding.
      slot.resize(4, 0x00);
      std::string bytes_text;
      for (unsigned i = 0; i < length; ++i) {
        if (i)
          bytes_text += ' ';
        // The substr cuts off the "0x" that hex puts in front.
        bytes_text += hex(ram[address + i], 2).substr(2);
      }
      // The byte patterns of the difference table are written in lower case.
      for (char& c : bytes_text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      image.insert(image.end(), slot.begin(), slot.end());
      slots.push_back({bytes_text, normalise(text, address), length});
    }
  }
  const std::map<unsigned, TheirLine> theirs = run_z80dasm(image, CODE);
  // z80dasm is known to be installed by now, so an empty listing is a failure and not a reason to
  // skip.
  ASSERT_FALSE(theirs.empty()) << "z80dasm gave no listing";

  std::vector<std::pair<std::regex, std::regex>> patterns;  // bytes, ours
  // Compiled once up front, as each pair is tried against every slot.
  for (const Difference& row : differences) patterns.emplace_back(std::regex(row.bytes), std::regex(row.ours));
  std::vector<int> uses(std::size(differences), 0);
  for (size_t i = 0; i < slots.size(); ++i) {
    const Slot& s = slots[i];
    const unsigned address = CODE + static_cast<unsigned>(4 * i);
    SCOPED_TRACE(s.bytes_text + ": " + s.ours);
    auto it = theirs.find(address);
    // Happens when z80dasm reads an instruction across a slot boundary, so that no line of its
    // listing starts at this address.
    if (it == theirs.end()) {
      ADD_FAILURE() << "z80dasm has no line at " << hex(address);
      continue;
    }
    const TheirLine& their = it->second;
    std::string want = s.ours;
    unsigned want_length = s.length;
    for (size_t d = 0; d < std::size(differences); ++d) {
      const Difference& row = differences[d];
      // The text pattern is tried on want, which earlier rows may already have changed, so moving
      // a row can change the result.
      if (!std::regex_search(s.bytes_text, patterns[d].first) || !std::regex_search(want, patterns[d].second))
        continue;
      want = std::regex_replace(want, patterns[d].second, row.theirs);
      if (row.their_length)
        want_length = row.their_length;
      // Counted when the row applies, whether or not the comparison below then succeeds.
      ++uses[d];
    }
    EXPECT_EQ(their.text, want);
    EXPECT_EQ(their.length, want_length);
  }
  // A row that never applied no longer describes a real difference, for example after a listing
  // text has changed, and fails with its reason.
  for (size_t d = 0; d < std::size(differences); ++d)
    EXPECT_GT(uses[d], 0) << "difference not seen: " << differences[d].reason;
}

}  // namespace
}  // namespace z80test

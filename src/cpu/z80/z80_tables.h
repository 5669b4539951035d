// The Z80 core's constant tables: the flag tables indexed by an 8-bit result,
// the DAA results and the six cycle tables (base, CB, ED, DD/FD, DD/FD-CB and
// the extra cycles of taken branches, repeats and interrupt entries). Private
// to src/cpu/z80.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace z80 {

// Flag bits of F.
constexpr uint8_t SF = 0x80, ZF = 0x40, YF = 0x20, HF = 0x10, XF = 0x08, PF = 0x04, VF = PF, NF = 0x02,
                  CF = 0x01;

using ByteTable = std::array<uint8_t, 256>;

constexpr bool even_parity(unsigned v) {
  bool even = true;
  for (; v; v &= v - 1) even = !even;
  return even;
}

constexpr ByteTable make_sz(uint8_t zero) {
  ByteTable t{};
  for (unsigned v = 0; v < 256; ++v) t[v] = static_cast<uint8_t>((v == 0 ? zero : (v & SF)) | (v & (YF | XF)));
  return t;
}

constexpr ByteTable make_szp() {
  ByteTable t = make_sz(ZF);
  for (unsigned v = 0; v < 256; ++v)
    if (even_parity(v))
      t[v] |= PF;
  return t;
}

// Indexed by the result of the increment.
constexpr ByteTable make_inc() {
  ByteTable t = make_sz(ZF);
  for (unsigned v = 0; v < 256; ++v) {
    if (v == 0x80) t[v] |= VF;
    if ((v & 0x0F) == 0) t[v] |= HF;
  }
  return t;
}

// Indexed by the result of the decrement.
constexpr ByteTable make_dec() {
  ByteTable t = make_sz(ZF);
  for (unsigned v = 0; v < 256; ++v) {
    t[v] |= NF;
    if (v == 0x7F) t[v] |= VF;
    if ((v & 0x0F) == 0x0F) t[v] |= HF;
  }
  return t;
}

inline constexpr ByteTable flag_sz = make_sz(ZF);
inline constexpr ByteTable flag_sz_bit = make_sz(ZF | PF);  // BIT: a clear bit also sets P/V
inline constexpr ByteTable flag_szp = make_szp();
inline constexpr ByteTable flag_inc = make_inc();
inline constexpr ByteTable flag_dec = make_dec();

static_assert(flag_sz[0] == ZF && flag_sz[0x80] == SF && flag_sz[0x28] == (YF | XF));
static_assert(flag_sz_bit[0] == (ZF | PF) && flag_sz_bit[0x20] == YF);
static_assert(flag_szp[0] == (ZF | PF) && flag_szp[0x01] == 0 && flag_szp[0x81] == (SF | PF));
static_assert(flag_inc[0x80] == (SF | HF | VF) && flag_inc[0] == (ZF | HF));
static_assert(flag_dec[0x7F] == (YF | HF | XF | VF | NF) && flag_dec[0xFF] == (SF | YF | HF | XF | NF));

// Block input and output, P/V: bit 0 of T [(C & 3) << 2 | (data & 3)] ^
// block_io_b_flags [B] ^ (C >> 2) ^ (data >> 2), B after its decrement. T is
// the even parity of the low three bits of C + 1 + data (INI, OUTI and their
// repeats) or of C - 1 + data (IND, OUTD and theirs) as far as the low two
// bits of C and data carry them; the B table is the odd parity of B - 1.
using NibbleTable = std::array<uint8_t, 16>;

constexpr NibbleTable make_block_io_flags(int step) {
  NibbleTable t{};
  for (int i = 0; i < 16; ++i)
    t[i] = even_parity(static_cast<unsigned>((i >> 2) + step + (i & 3) + 8) & 7) ? 1 : 0;
  return t;
}
constexpr ByteTable make_block_io_b_flags() {
  ByteTable t{};
  for (unsigned b = 0; b < 256; ++b) t[b] = even_parity((b - 1) & 0xFF) ? 0 : 1;
  return t;
}
inline constexpr NibbleTable block_io_inc_flags = make_block_io_flags(1);
inline constexpr NibbleTable block_io_dec_flags = make_block_io_flags(-1);
inline constexpr ByteTable block_io_b_flags = make_block_io_b_flags();

// Sixteen entries as a row of bits, the first entry the highest bit.
template <size_t N>
constexpr unsigned bit_row(const std::array<uint8_t, N>& t, size_t first) {
  unsigned bits = 0;
  for (size_t i = first; i < first + 16; ++i) bits = bits << 1 | t[i];
  return bits;
}
static_assert(bit_row(block_io_inc_flags, 0) == 0b0010'0101'1011'0110);
static_assert(bit_row(block_io_dec_flags, 0) == 0b0100'1001'0010'0101);
constexpr bool block_io_b_rows_hold() {
  constexpr unsigned rows[16] = {
      /*  0 */ 0b0011'0100'1100'1011, /*  1 */ 0b0100'1011'0011'0100,
      /*  2 */ 0b1100'1011'0011'0100, /*  3 */ 0b1011'0100'1100'1011,
      /*  4 */ 0b0100'1011'0011'0100, /*  5 */ 0b1011'0100'1100'1011,
      /*  6 */ 0b0011'0100'1100'1011, /*  7 */ 0b0100'1011'0011'0100,
      /*  8 */ 0b1100'1011'0011'0100, /*  9 */ 0b1011'0100'1100'1011,
      /* 10 */ 0b0011'0100'1100'1011, /* 11 */ 0b0100'1011'0011'0100,
      /* 12 */ 0b1011'0100'1100'1011, /* 13 */ 0b0100'1011'0011'0100,
      /* 14 */ 0b1100'1011'0011'0100, /* 15 */ 0b1011'0100'1100'1011,
  };
  for (size_t k = 0; k < 16; ++k)
    if (bit_row(block_io_b_flags, 16 * k) != rows[k])
      return false;
  return true;
}
static_assert(block_io_b_rows_hold());

// New AF after DAA, indexed by A | C << 8 | H << 9 | N << 10.
constexpr std::array<uint16_t, 2048> make_daa() {
  std::array<uint16_t, 2048> t{};
  for (unsigned i = 0; i < 2048; ++i) {
    unsigned a = i & 0xFF, c = (i >> 8) & 1, h = (i >> 9) & 1, n = (i >> 10) & 1;
    unsigned diff = 0;
    if (c || a > 0x99) diff |= 0x60;
    if (h || (a & 0x0F) > 9) diff |= 0x06;
    unsigned r = (n ? a - diff : a + diff) & 0xFF;
    unsigned new_c = (c || a > 0x99) ? 1 : 0;
    unsigned new_h = n ? (h && (a & 0x0F) < 6) : ((a & 0x0F) > 9);
    unsigned f = flag_szp[r] | new_h << 4 | n << 1 | new_c;
    t[i] = static_cast<uint16_t>(r << 8 | f);
  }
  return t;
}
inline constexpr std::array<uint16_t, 2048> daa_results = make_daa();
static_assert(daa_results[0x9A] == (0x00 << 8 | ZF | HF | PF | CF));
static_assert(daa_results[0x12 | 1 << 9] == (0x18 << 8 | PF | XF));

// Documented T-states of the unprefixed instructions; conditional ones at
// their not-taken cost; the prefixes 0 (their second step charges all).
inline constexpr ByteTable cycles_base = {
    /* 0x00 */ 4, 10, 7, 6, 4, 4, 7, 4, 4, 11, 7, 6, 4, 4, 7, 4,
    /* 0x10 */ 8, 10, 7, 6, 4, 4, 7, 4, 12, 11, 7, 6, 4, 4, 7, 4,
    /* 0x20 */ 7, 10, 16, 6, 4, 4, 7, 4, 7, 11, 16, 6, 4, 4, 7, 4,
    /* 0x30 */ 7, 10, 13, 6, 11, 11, 10, 4, 7, 11, 13, 6, 4, 4, 7, 4,
    /* 0x40 */ 4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,
    /* 0x50 */ 4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,
    /* 0x60 */ 4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,
    /* 0x70 */ 7, 7, 7, 7, 7, 7, 4, 7, 4, 4, 4, 4, 4, 4, 7, 4,
    /* 0x80 */ 4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,
    /* 0x90 */ 4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,
    /* 0xA0 */ 4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,
    /* 0xB0 */ 4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,
    /* 0xC0 */ 5, 10, 10, 10, 10, 11, 7, 11, 5, 10, 10, 0, 10, 17, 7, 11,
    /* 0xD0 */ 5, 10, 10, 11, 10, 11, 7, 11, 5, 4, 10, 11, 10, 0, 7, 11,
    /* 0xE0 */ 5, 10, 10, 19, 10, 11, 7, 11, 5, 4, 10, 4, 10, 0, 7, 11,
    /* 0xF0 */ 5, 10, 10, 4, 10, 11, 7, 11, 5, 6, 10, 4, 10, 0, 7, 11,
};

// CB: 8 for a register, 15 for a rotate, shift, RES or SET of (HL), 12 for
// BIT n,(HL); the prefix included.
constexpr ByteTable make_cycles_cb() {
  ByteTable t{};
  for (unsigned op = 0; op < 256; ++op)
    t[op] = (op & 7) != 6 ? 8 : (op >= 0x40 && op < 0x80) ? 12 : 15;
  return t;
}
inline constexpr ByteTable cycles_cb = make_cycles_cb();

// ED: 8 unless 0x40-0x7F (by the low three bits) or a block instruction.
// RETN and RETI cost 8.
constexpr ByteTable make_cycles_ed() {
  ByteTable t{};
  for (unsigned op = 0; op < 256; ++op) {
    t[op] = 8;
    if (op >= 0x40 && op < 0x80) {
      switch (op & 7) {
        case 0: case 1: t[op] = 12; break;
        case 2: t[op] = 15; break;
        case 3: t[op] = 20; break;
        case 7: t[op] = op < 0x60 ? 9 : op < 0x70 ? 18 : 8; break;
        default: break;
      }
    }
    if ((op & 0xE4) == 0xA0)  // A0-A3, A8-AB, B0-B3, B8-BB
      t[op] = 16;
  }
  return t;
}
inline constexpr ByteTable cycles_ed = make_cycles_ed();

// DD and FD, the prefix included; 4 for every undefined opcode, 0 for CB
// (the DD/FD-CB table charges those).
inline constexpr ByteTable cycles_xy = {
    /* 0x00 */ 4, 4, 4, 4, 4, 4, 4, 4, 4, 15, 4, 4, 4, 4, 4, 4,
    /* 0x10 */ 4, 4, 4, 4, 4, 4, 4, 4, 4, 15, 4, 4, 4, 4, 4, 4,
    /* 0x20 */ 4, 14, 20, 10, 9, 9, 9, 4, 4, 15, 20, 10, 9, 9, 9, 4,
    /* 0x30 */ 4, 4, 4, 4, 23, 23, 19, 4, 4, 15, 4, 4, 4, 4, 4, 4,
    /* 0x40 */ 4, 4, 4, 4, 9, 9, 19, 4, 4, 4, 4, 4, 9, 9, 19, 4,
    /* 0x50 */ 4, 4, 4, 4, 9, 9, 19, 4, 4, 4, 4, 4, 9, 9, 19, 4,
    /* 0x60 */ 9, 9, 9, 9, 9, 9, 19, 9, 9, 9, 9, 9, 9, 9, 19, 9,
    /* 0x70 */ 19, 19, 19, 19, 19, 19, 4, 19, 4, 4, 4, 4, 9, 9, 19, 4,
    /* 0x80 */ 4, 4, 4, 4, 9, 9, 19, 4, 4, 4, 4, 4, 9, 9, 19, 4,
    /* 0x90 */ 4, 4, 4, 4, 9, 9, 19, 4, 4, 4, 4, 4, 9, 9, 19, 4,
    /* 0xA0 */ 4, 4, 4, 4, 9, 9, 19, 4, 4, 4, 4, 4, 9, 9, 19, 4,
    /* 0xB0 */ 4, 4, 4, 4, 9, 9, 19, 4, 4, 4, 4, 4, 9, 9, 19, 4,
    /* 0xC0 */ 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 0, 4, 4, 4, 4,
    /* 0xD0 */ 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    /* 0xE0 */ 4, 14, 4, 23, 4, 15, 4, 4, 4, 8, 4, 4, 4, 4, 4, 4,
    /* 0xF0 */ 4, 4, 4, 4, 4, 4, 4, 4, 4, 10, 4, 4, 4, 4, 4, 4,
};

// DD/FD-CB, the whole four-byte instruction: BIT 20, everything else 23.
constexpr ByteTable make_cycles_xycb() {
  ByteTable t{};
  for (unsigned op = 0; op < 256; ++op) t[op] = (op >= 0x40 && op < 0x80) ? 20 : 23;
  return t;
}
inline constexpr ByteTable cycles_xycb = make_cycles_xycb();

// Charged on top of the table entry: a taken DJNZ, JR cc, RET cc or CALL cc,
// each repetition of a repeating ED block instruction (by ED opcode), and
// the RST opcodes of the interrupt entries.
inline constexpr ByteTable cycles_extra = {
    /* 0x00 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 0x10 */ 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 0x20 */ 5, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0,
    /* 0x30 */ 5, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0,
    /* 0x40 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 0x50 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 0x60 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 0x70 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 0x80 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 0x90 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 0xA0 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 0xB0 */ 5, 5, 5, 5, 0, 0, 0, 0, 5, 5, 5, 5, 0, 0, 0, 0,
    /* 0xC0 */ 6, 0, 0, 0, 7, 0, 0, 2, 6, 0, 0, 0, 7, 0, 0, 2,
    /* 0xD0 */ 6, 0, 0, 0, 7, 0, 0, 2, 6, 0, 0, 0, 7, 0, 0, 2,
    /* 0xE0 */ 6, 0, 0, 0, 7, 0, 0, 2, 6, 0, 0, 0, 7, 0, 0, 2,
    /* 0xF0 */ 6, 0, 0, 0, 7, 0, 0, 2, 6, 0, 0, 0, 7, 0, 0, 2,
};

static_assert(cycles_base[0x76] == 4 && cycles_base[0x36] == 10 && cycles_base[0x34] == 11 &&
              cycles_base[0xE3] == 19 && cycles_base[0xFF] == 11 && cycles_base[0xCD] == 17 &&
              cycles_base[0xE9] == 4 && cycles_base[0xF9] == 6);
static_assert(cycles_cb[0x00] == 8 && cycles_cb[0x06] == 15 && cycles_cb[0x46] == 12 && cycles_cb[0x86] == 15);
static_assert(cycles_ed[0x40] == 12 && cycles_ed[0x4A] == 15 && cycles_ed[0x43] == 20 && cycles_ed[0x47] == 9 &&
              cycles_ed[0x5F] == 9 && cycles_ed[0x67] == 18 && cycles_ed[0x77] == 8 && cycles_ed[0x45] == 8 &&
              cycles_ed[0xB0] == 16 && cycles_ed[0xBB] == 16 && cycles_ed[0xA4] == 8 && cycles_ed[0x00] == 8);
static_assert(cycles_xycb[0x46] == 20 && cycles_xycb[0x06] == 23 && cycles_xycb[0xC6] == 23);

}  // namespace z80

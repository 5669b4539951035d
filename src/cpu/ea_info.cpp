/*
 * Turns an operand reported by a disassembler into listing text and keeps the raw operand in the
 * active CPU's record. set_ea_info first moves the text ring on, then stores the record, then
 * picks a formatter by kind; what a formatter writes goes into the one ring slot chosen at the
 * start of that call. The stored value stays unmasked; only the printed address is cut to the
 * CPU's address width.
 */
#include "src/cpu/ea_info.h"

#include <cstdio>

#include "src/cpu/cpuintrf.h"

EaInfoState ea_info;

void ea_info_reset() { ea_info = EaInfoState{}; }

namespace {

// The text of this call; set_ea_info moves the ring on once per call.
char* this_text() { return ea_info.ea_texts[ea_info.ea_text_last]; }

// The digit count is a minimum, not a limit: 0x1F with 4 digits gives "$001F", but a wider value
// would print in full, so callers mask first.
const char* hex_text(const char* sign, uint32_t value, int digits) {
  char* text = this_text();
  std::snprintf(text, sizeof ea_info.ea_texts[0], "%s$%0*X", sign, digits, static_cast<unsigned>(value));
  return text;
}

// Rounds up to whole hex digits: 16 bits give 19 / 4 = 4, 17 bits give 5.
int address_digits() { return (slice_cpu_addr_bits() + 3) / 4; }

// A signed size prints a negative value as "-" and its magnitude.
const char* signed_text(int32_t value, int digits) {
  // Negating as unsigned keeps the lowest value defined: 0x80000000 prints as "-$80000000".
  if (value < 0)
    return hex_text("-", 0u - static_cast<uint32_t>(value), digits);
  return hex_text("", static_cast<uint32_t>(value), digits);
}

const char* value_text(uint32_t value, int size) {
  switch (size) {
    // The cast drops the upper bits and extends the sign: 0xFE is "-$02" here and "$FE" under size
    // 2.
    case 1: return signed_text(static_cast<int8_t>(value), 2);
    case 2: return hex_text("", value & 0xFF, 2);
    case 3: return signed_text(static_cast<int16_t>(value), 4);
    case 4: return hex_text("", value & 0xFFFF, 4);
    case 5: return signed_text(static_cast<int32_t>(value), 8);
    case 6: return hex_text("", value, 8);
    default: return "set_ea_info: invalid <size>!";
  }
}

int jump_digits(int size) {
  switch (size) {
    case 1: case 2: return 2;
    case 3: case 4: return 4;
    case 5: case 6: return 8;
    default: return address_digits();
  }
}

const char* relative_text(int distance) {
  if (distance == 0)
    return "$";
  char* text = this_text();
  // Widened before the sign change, because the negated lowest int does not fit an int.
  long long magnitude = distance < 0 ? -static_cast<long long>(distance) : distance;
  std::snprintf(text, sizeof ea_info.ea_texts[0], "$%c%lld", distance < 0 ? '-' : '+', magnitude);
  return text;
}

}  // namespace

const char* set_ea_info(int which, uint32_t value, int size, int kind) {
  // every call takes its turn, even one that answers a fixed text
  ea_info.ea_text_last = (ea_info.ea_text_last + 1) & 7;
  // Leaves before the store, so operand[] is never indexed outside its two entries.
  if (which != 0 && which != 1)
    return "set_ea_info: invalid <what>!";
  uint32_t mask = slice_cpu_addr_mask();
  // Must precede the store, which keeps the sum. Unsigned wrap handles backward branches: 0x1000
  // with distance -2 gives 0xFFE.
  if (kind == ACCESS_BRANCH)
    value += static_cast<uint32_t>(size);  // the target
  ea_info.ea_records[slice_cpu_index()].operand[which] = {value, size, static_cast<uint8_t>(kind), true};
  switch (kind) {
    case ACCESS_VALUE: return value_text(value, size);
    case ACCESS_JUMP: return hex_text("", value & mask, jump_digits(size));
    case ACCESS_BRANCH:
      return ea_info.ea_branches_relative ? relative_text(size) : hex_text("", value & mask, address_digits());
    case 4: case 5: case 6: return hex_text("", value & 0xFF, 2);
    default: return hex_text("", value & mask, address_digits());
  }
}

void ea_info_clear() { ea_info.ea_records[slice_cpu_index()] = EaRecord{}; }

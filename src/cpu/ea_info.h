// Operand reports of the disassemblers: while a core lists an instruction it
// hands each operand address, port, jump target and immediate value to
// set_ea_info, which keeps it in the active CPU's record for the debugger and
// answers it as text for the listing. The debugger (above this layer) reads
// the records and chooses how branch targets print.
#pragma once

#include <cstdint>

#include "src/machine/machine.h"

// What an operand is; kinds 4-6 are unused by the cores of this build.
enum AccessKind : uint8_t {
  ACCESS_NONE = 0,
  ACCESS_VALUE = 1,       // an immediate
  ACCESS_JUMP = 2,        // an absolute code address
  ACCESS_BRANCH = 3,      // a relative code address
  ACCESS_MEM_READ = 7,
  ACCESS_MEM_WRITE = 8,
  ACCESS_MEM_MODIFY = 9,  // read, then written
  ACCESS_PORT_READ = 10,
  ACCESS_PORT_WRITE = 11,
};

// The last operand reported in one role. A branch keeps its target.
struct EaOperand {
  uint32_t value;
  int32_t size;  // ACCESS_VALUE: 1/2 signed/unsigned byte, 3/4 word, 5/6 long; a branch: its distance
  uint8_t kind;  // an AccessKind
  bool reported; // set since the last ea_info_clear
};

// Per CPU: [0] the listed instruction's destination operand, [1] its source.
struct EaRecord {
  EaOperand operand[2];
};

struct EaInfoState {
  EaRecord ea_records[MAX_CPU] = {};
  // The debugger's choice: branch targets as "$+n" / "$-n" (distance in
  // decimal) instead of addresses.
  bool ea_branches_relative = false;
  // A listing line holds several operands, so the texts rotate.
  char ea_texts[8][64] = {};
  int ea_text_last = 0;
};
extern EaInfoState ea_info;
void ea_info_reset();  // nothing recorded, branches as addresses, as at program start

// Records the operand for the active CPU (which 0 destination, 1 source) and
// answers it as "$" and upper-case hex digits; the text lives for 7 further calls.
const char* set_ea_info(int which, uint32_t value, int size, int kind);
// Forgets both operands of the active CPU, before a listing.
void ea_info_clear();

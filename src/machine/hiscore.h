// High scores: a game's score table kept across runs without the game's help.
// "hiscore.dat" names, per system, ranges of CPU memory that hold the table
// and the first and last byte of each once the game has set it up. A reset
// writes the complement of those bytes; once every range shows them again the
// game has built its table, and the saved scores are loaded over it. The end
// of the run (or a reset) writes the ranges to the system's ".hi" file.
//
// hiscore.dat: text, read in pieces of at most 47 characters. A block starts
// at a line "<system>:"; each range line after it holds five hexadecimal
// fields "cpu:address:length:first:last" (missing fields read 0); the first
// line after a range that is not a range line ends the block.
// Score file: the bytes of every range in list order, nothing else.
//
// Every byte goes through the CPU's own accessors (cpu_peek_byte,
// cpu_poke_byte), so banks and handlers answer as they do for the CPU; the
// cheat engine uses the same two. No state-save module.
#pragma once

#include <cstdint>
#include <vector>

// One range of a score table, in the order hiscore.dat lists them.
struct HiscoreRange {
  int cpu_number;
  uint32_t address;
  int length;  // bytes, 1 up to the CPU's address space
  int first;   // the byte at address once the game has set up its table
  int last;    // the byte at address + length - 1
};

// A range of a CPU the machine lacks, or longer than its CPU's address space,
// is left out; a block whose ranges hold more bytes than this is refused whole.
constexpr int hiscore_max_bytes = 1 << 20;

void hiscore_read_definitions(const char* system_name);  // the system's block of hiscore.dat; none: no ranges
void hiscore_mark_memory();  // complements every range's first and last byte; scores not loaded
int hiscore_memory_ready();  // 1 when every range shows its first and last byte (1 for none)
void hiscore_restore();      // the score file into memory; scores count as loaded even without a file
void hiscore_store();        // memory into the score file
void hiscore_poll();         // loads the scores the first time the memory is ready
void hiscore_finish();       // saves the scores once they were loaded, then forgets the ranges

const std::vector<HiscoreRange>& hiscore_ranges();  // the ranges read last
int hiscore_scores_loaded();  // 1 once the scores went into memory (or the attempt was made)

// One byte of CPU cpu's memory through its row's accessors, with its memory
// context switched in for the access; a CPU the machine lacks reads 0 and
// takes no write.
int cpu_peek_byte(int cpu, uint32_t address);
void cpu_poke_byte(int cpu, uint32_t address, int value);  // value & 0xff

// Makes a CPU's memory context the active one; filled in from above
// (src/run/wiring.h) with the memory system's switch. Null: the context in
// place serves.
extern void (*cpu_memory_switch_hook)(int cpu);

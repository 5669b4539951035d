// A serial EEPROM driven bit by bit: the driver latches a data bit, pulses
// the clock line and drops the reset (chip select) line to talk to it, and
// reads the data-out bit. The command set is the driver's, given as strings
// of '0' and '1'; a command is followed by the address (most significant
// bit first) and, for a write, the data. Reads shift the word out a bit a
// clock; with sequential reads enabled the next words follow. An unlock
// command defined means the chip starts locked. After a reset the chip
// answers busy (0) for five reads, then ready (1).
// Contents: at most 1024 bytes, 16-bit words high byte first, kept across
// runs through the driver's non-volatile memory callback.
// Diagnostics go to the error log.
// State save: module "eeprom", instance 0.
#pragma once

#include <cstdint>

struct FakeFileHandle;

constexpr int EEPROM_MAX_BYTES = 1024;
constexpr int EEPROM_SERIAL_BITS = 39;

struct EepromInterface {
  int address_bits;
  int data_bits;  // 8 or 16
  const char* cmd_read;  // any may be null: no such command
  const char* cmd_write;
  const char* cmd_erase;
  const char* cmd_lock;
  const char* cmd_unlock;
  int enable_multi_read;  // sequential reads
};

// The module's only mutable state.
struct EepromState {
  EepromInterface intf;
  char serial_buffer[EEPROM_SERIAL_BITS + 1];  // received bits as '0'/'1', terminated
  int serial_count;
  uint8_t data[EEPROM_MAX_BYTES];
  int latch;       // data-in
  int reset_line;
  int clock_line;
  int sending;     // 1 while a read shifts out
  int clock_count;
  int data_out;    // shift value; its bit data_bits is the output
  int address;
  int locked;
  int reset_delay;  // busy reads left after a reset
  int size;         // bytes in use
  int started_data_bits;  // the width the chip was started with
};
extern EepromState eeprom_state;
void eeprom_state_reset();  // no chip started, as at program start

// Contents 0xFF, lines high, locked when an unlock command exists; registers
// the state items. A chip above 1024 bytes ends the program.
void eeprom_start(const EepromInterface* intf);
void eeprom_data_in(int bit);     // the data-in latch
void eeprom_clock(int state);     // a rising edge (or 3, a pulse) takes a bit while selected
void eeprom_select(int state);    // the reset line; non-zero ends any command
int eeprom_data_out();            // while reading the bit shifted out, else the busy/ready bit
void eeprom_restore_from(FakeFileHandle* file);  // the contents from the memory file
void eeprom_store_to(FakeFileHandle* file);      // the contents to it
void eeprom_preload(const uint8_t* bytes, int length);  // initial contents, cut at the size

/*
 * Emulates a serial EEPROM bit by bit. The data input is only latched; a clock edge with the reset
 * line at 0 appends it to a text buffer of '0' and '1', and once that buffer is a complete
 * command, the command runs and the buffer empties. A read switches to sending, where edges shift
 * the word out for the data output to sample, until select gets a nonzero state. Start has to come
 * before the rest, and before contents are restored or preloaded, because it sizes the memory and
 * fills it with 0xFF.
 */
#include "src/chips/eeprom.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "src/machine/state.h"
#include "src/osd.h"

EepromState eeprom_state{};

void eeprom_state_reset() { eeprom_state = EepromState{}; }

namespace {

EepromState& ee = eeprom_state;

constexpr int RESET_DELAY_READS = 5;

// A 16-bit word lies high byte first: address 3 is bytes 6 and 7. With 8 bits it is byte 3.
int word_at(int address) {
  if (ee.intf.data_bits == 16)
    return ee.data[2 * address] << 8 | ee.data[2 * address + 1];
  return ee.data[address];
}

void word_set(int address, int value) {
  if (ee.intf.data_bits == 16) {
    ee.data[2 * address] = static_cast<uint8_t>(value >> 8);
    ee.data[2 * address + 1] = static_cast<uint8_t>(value);
  } else {
    ee.data[address] = static_cast<uint8_t>(value);
  }
}

// The bits at from, most significant first.
int bits_value(int from, int count) {
  // The characters "101" give 5; the caller makes sure that the range lies within the received
  // bits.
  int value = 0;
  for (int i = 0; i < count; ++i)
    value = value << 1 | (ee.serial_buffer[from + i] == '1' ? 1 : 0);
  return value;
}

// The buffer holds cmd and then exactly extra bits.
bool holds(const char* cmd, int extra, int* cmd_length) {
  // A null command never matches, so an interface can leave one out. The length is written only on
  // a match.
  if (!cmd)
    return false;
  const int length = static_cast<int>(std::strlen(cmd));
  if (ee.serial_count != length + extra || std::strncmp(ee.serial_buffer, cmd, length) != 0)
    return false;
  *cmd_length = length;
  return true;
}

void buffer_clear() {
  ee.serial_count = 0;
  ee.serial_buffer[0] = '\0';
}

void receive_bit(int bit) {
  // Once full, further bits are dropped until select empties the buffer.
  if (ee.serial_count >= EEPROM_SERIAL_BITS) {
    log_to_error_file("error: EEPROM serial buffer overflow\n");
    return;
  }
  ee.serial_buffer[ee.serial_count++] = bit ? '1' : '0';
  ee.serial_buffer[ee.serial_count] = '\0';
  const int address_bits = ee.intf.address_bits;
  const int data_bits = ee.intf.data_bits;
  int length = 0;
  // Tested after each bit, so a command runs on its last bit: a 4-bit command with 6 address bits
  // matches at exactly 10. If two commands fit the same buffer, the earlier branch wins.
  if (holds(ee.intf.cmd_read, address_bits, &length)) {
    ee.address = bits_value(length, address_bits);
    ee.data_out = word_at(ee.address);
    ee.clock_count = 0;
    ee.sending = 1;
    buffer_clear();
    log_to_error_file("EEPROM read %04x from address %02x\n", ee.data_out, ee.address);
  } else if (holds(ee.intf.cmd_erase, address_bits, &length)) {
    const int address = bits_value(length, address_bits);
    log_to_error_file("EEPROM erase address %02x\n", address);
    if (!ee.locked)
      word_set(address, 0);
    else
      log_to_error_file("Error: EEPROM is locked\n");
    buffer_clear();
  } else if (holds(ee.intf.cmd_write, address_bits + data_bits, &length)) {
    const int address = bits_value(length, address_bits);
    const int value = bits_value(length + address_bits, data_bits);
    log_to_error_file("EEPROM write %04x to address %02x\n", value, address);
    if (!ee.locked)
      word_set(address, value);
    else
      log_to_error_file("Error: EEPROM is locked\n");
    // Emptied even when locked, so a refused write does not run into the next command.
    buffer_clear();
  } else if (holds(ee.intf.cmd_lock, 0, &length)) {
    log_to_error_file("EEPROM lock\n");
    ee.locked = 1;
    buffer_clear();
  } else if (holds(ee.intf.cmd_unlock, 0, &length)) {
    log_to_error_file("EEPROM unlock\n");
    ee.locked = 0;
    buffer_clear();
  }
}

// A state file is outside input: whatever it held, the counts and the width
// index only the chip's own buffers afterwards.
void after_load() {
  if (ee.serial_count < 0 || ee.serial_count > EEPROM_SERIAL_BITS)
    ee.serial_count = 0;
  // The terminator matters because select prints the buffer as a string.
  ee.serial_buffer[ee.serial_count] = '\0';
  // The width decides how addresses become byte offsets; 16 in place of 8 would double them beyond
  // the size set at start.
  if (ee.intf.data_bits != ee.started_data_bits)
    ee.intf.data_bits = ee.started_data_bits;
  ee.address &= (1 << ee.intf.address_bits) - 1;
}

void register_state() {
  state_item_u8("eeprom", 0, "data", ee.data, EEPROM_MAX_BYTES);
  state_item_u8("eeprom", 0, "serial buffer", reinterpret_cast<uint8_t*>(ee.serial_buffer), EEPROM_SERIAL_BITS + 1);
  state_item_int("eeprom", 0, "clock line", &ee.clock_line);
  state_item_int("eeprom", 0, "reset line", &ee.reset_line);
  state_item_int("eeprom", 0, "locked", &ee.locked);
  state_item_int("eeprom", 0, "serial count", &ee.serial_count);
  state_item_int("eeprom", 0, "latch", &ee.latch);
  state_item_int("eeprom", 0, "reset delay", &ee.reset_delay);
  state_item_int("eeprom", 0, "clock count", &ee.clock_count);
  state_item_int("eeprom", 0, "data bits", &ee.intf.data_bits);
  state_item_int("eeprom", 0, "address", &ee.address);
  state_hook_after_load(after_load);
}

}  // namespace

void eeprom_start(const EepromInterface* intf) {
  ee = EepromState{};
  ee.intf = *intf;
  // the shift is bounded first so that a large address width cannot overflow it
  const long long bits = intf->address_bits >= 0 && intf->address_bits <= 16
                             ? static_cast<long long>(intf->data_bits) << intf->address_bits
                             : (EEPROM_MAX_BYTES + 1) * 8LL;
  // 16 data bits with 6 address bits make 1024 bits, or 128 bytes. An address width outside 0 to
  // 16 was given a size one byte over the limit, so it fails here too.
  if (bits / 8 > EEPROM_MAX_BYTES || bits < 0 || (intf->data_bits != 8 && intf->data_bits != 16)) {
    // a fault of the board's record, not of anything the user gave: said
    // on standard output, as every fatal table fault is, log or no log
    std::printf("fatal: EEPROM larger than %d bytes or of an unknown width\n", EEPROM_MAX_BYTES);
    log_to_error_file("EEPROM larger than %d bytes or of an unknown width\n", EEPROM_MAX_BYTES);
    std::exit(1);
  }
  ee.size = static_cast<int>(bits / 8);
  ee.started_data_bits = intf->data_bits;
  std::memset(ee.data, 0xFF, static_cast<size_t>(ee.size));
  ee.reset_line = 1;
  ee.clock_line = 1;
  // Without an unlock command nothing could open the chip, so it then starts unlocked.
  ee.locked = intf->cmd_unlock ? 1 : 0;
  register_state();
}

void eeprom_data_in(int bit) { ee.latch = bit; }

void eeprom_clock(int state) {
  // State 3 counts as an edge whatever came before; otherwise the line must go from 0 to nonzero.
  // It starts at 1, so a first call with 1 is no edge.
  const bool edge = state == 3 || (ee.clock_line == 0 && state != 0);
  if (edge && ee.reset_line == 0) {
    if (ee.sending) {
      // The last bit of the word has been out for one clock. The next word is loaded before the
      // shift below, so its top bit follows directly; with 6 address bits, 63 wraps to 0.
      if (ee.clock_count == ee.intf.data_bits && ee.intf.enable_multi_read) {
        ee.address = (ee.address + 1) & ((1 << ee.intf.address_bits) - 1);
        ee.data_out = word_at(ee.address);
        ee.clock_count = 0;
        log_to_error_file("EEPROM read %04x from address %02x\n", ee.data_out, ee.address);
      }
      // bits above the output bit are of no use: kept off, a long read cannot overflow
      ee.data_out = static_cast<int>(((static_cast<unsigned>(ee.data_out) << 1) | 1u) & ((2u << ee.intf.data_bits) - 1));
      // past the word only ones follow, whatever the count: it stops there,
      // so a long read or a count from a state file cannot overflow it
      if (ee.clock_count <= ee.intf.data_bits)
        ++ee.clock_count;
    } else {
      receive_bit(ee.latch);
    }
  }
  // Recorded even while the reset line blocks the edge, so a later edge is judged against the true
  // last state.
  ee.clock_line = state;
}

void eeprom_select(int state) {
  // A nonzero state drops a half-received command and ends a read; 0 only lets clock edges through
  // again.
  ee.reset_line = state;
  if (state) {
    if (ee.serial_count)
      log_to_error_file("EEPROM reset, buffer = %s\n", ee.serial_buffer);
    buffer_clear();
    ee.sending = 0;
    ee.reset_delay = RESET_DELAY_READS;
  }
}

int eeprom_data_out() {
  // The sampled bit is one above the word, so a read gives 0 before its first clock. With 8 bits,
  // 0x80 has bit 8 clear; one shift makes 0x101, and the top bit appears.
  if (ee.sending)
    return (ee.data_out >> ee.intf.data_bits) & 1;
  // After a nonzero select the next five calls outside a read answer 0, then 1 follows. Each such
  // call counts down, so asking changes the state.
  if (ee.reset_delay > 0) {
    --ee.reset_delay;
    return 0;
  }
  return 1;
}

// With a null file the memory keeps what start or a preload put there.
void eeprom_restore_from(FakeFileHandle* file) {
  if (file)
    osd_handle_read(file, ee.data, ee.size);
}

void eeprom_store_to(FakeFileHandle* file) {
  if (file)
    osd_handle_write(file, ee.data, ee.size);
}

// Bytes beyond the chip's size are dropped, and a shorter block leaves the rest unchanged. The
// lock is not consulted.
void eeprom_preload(const uint8_t* bytes, int length) {
  if (length > ee.size)
    length = ee.size;
  if (bytes && length > 0)
    std::memcpy(ee.data, bytes, static_cast<size_t>(length));
}

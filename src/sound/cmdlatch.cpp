/*
 * Keeps one templated body per kind of access and wraps it in a plain function per latch, because
 * neither a handler nor a timer callback has an argument for the latch number. A write goes
 * through schedule_store, the timer and store_cb to cmd_latch_store, which sets the value and
 * marks it unread. Reads and clears act at once, so a write still waiting on its timer lands after
 * a clear made in between.
 */
#include "src/sound/cmdlatch.h"

#include "src/machine/timer.h"
#include "src/osd.h"

CmdLatchState cmd_latch_state{};

void cmd_latch_state_reset() { cmd_latch_state = CmdLatchState{}; }

namespace {

CmdLatchState& cl = cmd_latch_state;

constexpr const char* overwrite_warnings[CMD_LATCHES] = {
    "Warning: sound latch written before being read. Previous: %02x, new: %02x\n",
    "Warning: sound latch 2 written before being read. Previous: %02x, new: %02x\n",
    "Warning: sound latch 3 written before being read. Previous: %02x, new: %02x\n",
    "Warning: sound latch 4 written before being read. Previous: %02x, new: %02x\n",
};

template <int N>
void store_cb(int value) {
  cmd_latch_store(N, static_cast<uint32_t>(value));
}
// Indexed by latch number; needs one entry for each of the CMD_LATCHES.
constexpr void (*store_callbacks[CMD_LATCHES])(int) = {store_cb<0>, store_cb<1>, store_cb<2>, store_cb<3>};

// With the timer pool used up the command is stored at once rather than lost.
void schedule_store(int latch, int value) {
  if (!sched_oneshot_new(0, value, store_callbacks[latch]))
    cmd_latch_store(latch, static_cast<uint32_t>(value));
}

template <int N>
int read8() {
  // The value stays in the latch, so a second read returns it again.
  cl.latches[N].read = 1;
  return static_cast<int>(cl.latches[N].value & 0xFF);
}

template <int N>
uint32_t read16() {
  cl.latches[N].read = 1;
  return cl.latches[N].value & 0xFFFF;
}

template <int N>
void write8(int data) {
  schedule_store(N, data & 0xFF);
}

// mask: a 1 in every bit that is not written
template <int N>
void write16(uint32_t data, uint32_t mask) {
  CmdLatch& l = cl.latches[N];
  // The shadow changes at once, while the value waits for the timer. Two half-word writes in one
  // slice therefore add up instead of the second undoing the first. With shadow 0x1234, mask
  // 0xFF00 and data 0x0056 the word stored is 0x1256.
  l.shadow = static_cast<uint16_t>((l.shadow & mask) | (data & ~mask));
  schedule_store(N, l.shadow);
}

template <int N>
void clear() {
  // The read flag and the shadow stay as they are, so a later masked write merges with the last
  // written word, not with the cleared value.
  cl.latches[N].value = cl.cleared_value;
}

}  // namespace

void cmd_latch_clear_value_set(uint32_t value) { cl.cleared_value = value; }

void cmd_latch_store(int latch, uint32_t value) {
  if (latch < 0 || latch >= CMD_LATCHES)
    return;
  CmdLatch& l = cl.latches[latch];
  // Storing the value that is already there logs nothing, even when it is unread.
  if (l.read == 0 && value != l.value)
    log_to_error_file(overwrite_warnings[latch], l.value, value);
  l.value = value;
  l.read = 0;
}

int cmd_latch_read(uint32_t) { return read8<0>(); }
int cmd_latch2_read(uint32_t) { return read8<1>(); }
int cmd_latch3_read(uint32_t) { return read8<2>(); }
int cmd_latch4_read(uint32_t) { return read8<3>(); }
uint32_t cmd_latch_read16(uint32_t, uint32_t) { return read16<0>(); }
uint32_t cmd_latch2_read16(uint32_t, uint32_t) { return read16<1>(); }
uint32_t cmd_latch3_read16(uint32_t, uint32_t) { return read16<2>(); }
uint32_t cmd_latch4_read16(uint32_t, uint32_t) { return read16<3>(); }
void cmd_latch_write(uint32_t, int data) { write8<0>(data); }
void cmd_latch2_write(uint32_t, int data) { write8<1>(data); }
void cmd_latch3_write(uint32_t, int data) { write8<2>(data); }
void cmd_latch4_write(uint32_t, int data) { write8<3>(data); }
void cmd_latch_write16(uint32_t, uint32_t data, uint32_t mask) { write16<0>(data, mask); }
void cmd_latch2_write16(uint32_t, uint32_t data, uint32_t mask) { write16<1>(data, mask); }
void cmd_latch3_write16(uint32_t, uint32_t data, uint32_t mask) { write16<2>(data, mask); }
void cmd_latch4_write16(uint32_t, uint32_t data, uint32_t mask) { write16<3>(data, mask); }
void cmd_latch_clear(uint32_t, int) { clear<0>(); }
void cmd_latch2_clear(uint32_t, int) { clear<1>(); }
void cmd_latch3_clear(uint32_t, int) { clear<2>(); }
void cmd_latch4_clear(uint32_t, int) { clear<3>(); }

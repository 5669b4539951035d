// The console: "is a key waiting?" queries while no window is on screen, and
// the keyboard lights (bit 0 Num Lock, bit 1 Caps Lock, bit 2 Scroll Lock).
//
// SDL backend (POSIX console):
// - key_waiting_consume never blocks. With stdin a terminal in the
//   foreground, each query consumes what is waiting as one key press (an
//   arrow key's several bytes are one press), typed or not with a line end;
//   the terminal is in non-canonical, no-echo input only during the query,
//   so no way of ending the run leaves it changed. A terminal held by
//   another process group is never touched. With stdin not a terminal, each
//   byte read answers one key press; at end of file (or closed, or
//   unreadable) the first query answers one key press, every later query
//   none, so a prompt waiting for a key ends once without seeing keys held
//   forever.
// - leds_read answers the modifier state of the event subsystem, only once
//   the video subsystem is initialised (0 before). Lights cannot be set
//   through SDL: leds_set changes nothing.
//
// Headless backend: a scripted byte queue and an end-of-file flag answer the
// key queries (bytes first, then key presses of the input script while no
// frame has been presented, then the single end-of-file press); leds_set
// calls are recorded and leds_read answers a set value.
//
// Every function calls through the backend that plat::backend() chose.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace plat::console {

constexpr uint32_t led_num = 1u << 0;
constexpr uint32_t led_caps = 1u << 1;
constexpr uint32_t led_scroll = 1u << 2;

bool key_waiting_consume();     // a key was waiting (and is now consumed); never blocks
uint32_t leds_read();           // current light bits, 0 when unknown
void leds_set(uint32_t bits);   // wanted light bits (headless: recorded; SDL: nothing)

namespace headless {

void push_bytes(std::string_view bytes);     // queued console bytes, one per key query
void set_eof(bool at_eof);                   // stdin at end of file: one key press, once
void set_leds_read(uint32_t bits);           // what leds_read answers
const std::vector<uint32_t>& leds_history(); // every leds_set argument since reset
uint32_t leds_last();                        // the last leds_set argument (0 if none)
void reset();                                // empty queue, no eof, lights 0, history cleared

}  // namespace headless

}  // namespace plat::console

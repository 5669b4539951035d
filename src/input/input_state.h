// Private to the input port modules (inputports.cpp, input_analog.cpp): the
// port state of the running machine.
#pragma once

#include <cstdint>

#include "src/input/inputports.h"

struct PortState {
  uint16_t value[MAX_INPUT_PORTS];
  uint16_t vblank_bits[MAX_INPUT_PORTS];   // bits inverted until the vertical blank ends
  const InputPort* analog_row[MAX_INPUT_PORTS];  // null: the port has none
  int analog_current[MAX_INPUT_PORTS];     // in 1/sensitivity of a port step
  int analog_previous[MAX_INPUT_PORTS];
  bool analog_init[MAX_INPUT_PORTS];
  uint8_t was_held[MAX_INPUT_ROWS];        // by row, over all rows of all ports
  int impulse_left[MAX_INPUT_ROWS];
  int stamps[4][3][4];                     // [player][stick][up, down, left, right]; 0 = not held
  int stamp_counter;
  int mouse_dx[4], mouse_dy[4];
  int axis_x[4], axis_y[4], axis_previous_x[4], axis_previous_y[4];
};

extern PortState port_state;

inline uint32_t port_type_of(const InputPort* row) { return row->type & IPT_TYPE_MASK; }
inline bool is_analog_type(uint32_t type) { return type >= IPT_PADDLE && type <= IPT_PEDAL; }
inline int port_player_of(const InputPort* row) { return static_cast<int>((row->type >> 16) & 3); }

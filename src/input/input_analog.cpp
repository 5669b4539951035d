// Analog controls: paddles, dials, trackballs, analog sticks and pedals,
// moved once per frame at the end of the vertical blank from keys, mouse and
// analog joystick, and interpolated across the frame when read.
#include <cmath>
#include <cstdlib>

#include "src/input/input_state.h"
#include "src/input/inputports.h"
#include "src/machine/machine.h"
#include "src/machine/run_options.h"
#include "src/osd.h"
#include "src/machine/profiler.h"

namespace {


enum class Axis { x, y };

// An absolute control can take its position straight from a stick's axis; the others only add up
// movement. A clamped one stops at the port's limits, while an unclamped one runs on and is
// wrapped by the port's mask when read.
struct AnalogKind {
  Axis axis;
  bool absolute;
  bool clamped;
};

// The pedal moves in steps like a dial yet is held to its limits. An unexpected type is logged and
// then handled as a free-running x control.
AnalogKind kind_of(uint32_t type) {
  switch (type) {
    case IPT_PADDLE:
    case IPT_AD_STICK_X: return {Axis::x, true, true};
    case IPT_PADDLE_V:
    case IPT_AD_STICK_Y: return {Axis::y, true, true};
    case IPT_DIAL:
    case IPT_TRACK_X: return {Axis::x, false, false};
    case IPT_DIAL_V:
    case IPT_TRACK_Y: return {Axis::y, false, false};
    case IPT_PEDAL: return {Axis::y, false, true};
    default:
      log_to_error_file("Oops, polling non analog device in update_analog_port()????\n");
      return {Axis::x, false, false};
  }
}

// Bits 8 to 15 of the type in the row after the control. At 100 a position unit equals a port
// unit.
int sensitivity_of(const InputPort* params) {
  int s = static_cast<int>((params->type >> 8) & 0xff);
  return s == 0 ? 100 : s;  // 0 would divide by zero: take the port's own steps
}

// position x s / 100, rounded half away from zero
int to_port_units(int position, int s) {
  // Negative positions are negated first because integer division truncates towards zero: at s =
  // 25, 10 gives 300 / 100 = 3 and -10 gives -3.
  return position >= 0 ? (position * s + 50) / 100 : -((-position * s + 50) / 100);
}

// a port value back to position units, rounded half away from zero
int to_position(int v, int s) { return v >= 0 ? (v * 100 + s / 2) / s : -((-v * 100 + s / 2) / s); }

}  // namespace

void port_analog_init_request() {
  for (bool& init : port_state.analog_init)
    init = true;
}

// Moves one port's control by one frame. Row r is the control and the row after it must hold its
// parameters: sensitivity and step in the type, the upper limit in default_value, the lower one in
// mask.
void update_analog_port(int port) {
  if (port < 0 || port >= MAX_INPUT_PORTS || !port_state.analog_row[port])
    return;
  const InputPort* r = port_state.analog_row[port];
  const InputPort* q = r + 1;
  if ((r->type & IPF_NEEDS_CHEATS) && !run_options.cheat)
    return;
  uint32_t type = port_type_of(r);
  AnalogKind kind = kind_of(type);
  int player = port_player_of(r);

  int s = sensitivity_of(q);
  int delta = static_cast<int>((q->type >> 16) & 0xff);
  int max = q->default_value;
  int min = q->mask;
  // The lower limit is stored unsigned, so a negative one looks too large: 0x80 with a maximum of
  // 0x7f becomes 128 - 256 = -128.
  if (min > max)
    min -= r->mask <= 0xff ? 256 : 65536;
  int centre = r->default_value * 100 / s;

  int& current = port_state.analog_current[port];
  // Saved before any change, as input_analog_read interpolates from here to the new position.
  port_state.analog_previous[port] = current;
  if ((r->type & IPF_SPRING_BACK) && !kind.absolute)
    current = centre;

  int d = kind.axis == Axis::x ? port_state.mouse_dx[player] : port_state.mouse_dy[player];
  if (combo_held(port_row_active_combo(r)))
    d -= delta;
  // A pedal's own sequence presses it: with a step of 10, held gives -10, negated to +10; released
  // with auto release gives 10, negated to -10.
  if (type == IPT_PEDAL) {
    // the "Auto Release" setting: Y lets the pedal fall back without a press
    if (d == 0 && port_row_active_combo(q)->codes[0] == IC_KEY_Y)
      d = delta;
    d = -d;
  } else if (combo_held(port_row_active_combo(q))) {
    d += delta;
  }
  if (r->type & IPF_INVERT_AXIS)
    d = -d;

  if (kind.absolute) {
    // Runs after the inversion, so the way back to the centre is not reversed, and only when
    // nothing else moved the control.
    if (d == 0 && (r->type & IPF_SPRING_BACK)) {
      if (current > centre)
        d = -(100 / s);
      else if (current < centre)
        d = 100 / s;
    }
    int axis = kind.axis == Axis::x ? port_state.axis_x[player] : port_state.axis_y[player];
    int axis_before = kind.axis == Axis::x ? port_state.axis_previous_x[player] : port_state.axis_previous_y[player];
    // The previous axis counts too, so the frame in which the stick returns to 0 still sets the
    // position to the default; after that keys and mouse take over again.
    if (axis != 0 || axis_before != 0) {
      d = 0;
      int j = (r->type & IPF_INVERT_AXIS) ? -axis : axis;
      int def = r->default_value;
      int limit = j > 0 ? max : min;
      double k = r->mask <= 0xff ? 1.0 / 128 : 1.0 / 32768;
      // Sensitivity bends the curve: half deflection gives 0.5 at s = 100 but 0.25 at s = 50. With
      // default 128, minimum 0 and axis -64, the latter aims at port value 96, stored as position
      // 192.
      double f = std::pow(std::abs(j) * k, 100.0 / s);
      current = static_cast<int>((f * (limit - def) + def) * 100 / s);
    }
  }

  current += d;

  // The limits are in port units, so the test converts first; a position within them keeps its
  // finer fraction.
  if (kind.clamped) {
    int v = to_port_units(current, s);
    if (v < min)
      current = to_position(min, s);
    else if (v > max)
      current = to_position(max, s);
  }
}

void input_analog_read(int port) {
  if (port < 0 || port >= MAX_INPUT_PORTS || !port_state.analog_row[port])
    return;
  profiler_category_switch(PROFILER_INPUT);
  const InputPort* r = port_state.analog_row[port];
  int s = sensitivity_of(r + 1);
  int previous = port_state.analog_previous[port];
  // Without the hook the read gives the position from before the last update.
  int (*fraction)(int) = input_loop_hooks.frame_fraction;
  int position = previous + (fraction ? fraction(port_state.analog_current[port] - previous) : 0);
  uint16_t bits = static_cast<uint16_t>(to_port_units(position, s) & r->mask);
  // Only the control's own bits are replaced; other inputs sharing the port keep theirs.
  port_state.value[port] = static_cast<uint16_t>((port_state.value[port] & ~r->mask) | bits);
  profiler_category_switch(PROFILER_END);
}

void port_values_after_vblank() {
  for (int port = 0; port < MAX_INPUT_PORTS; ++port) {
    if (port_state.vblank_bits[port]) {
      port_state.value[port] ^= port_state.vblank_bits[port];
      // Cleared so that the next call does not flip the same bits back.
      port_state.vblank_bits[port] = 0;
    }
  }
  // Only analog controls read the sticks' axes and the mice: a machine
  // without any asks the host for none.
  bool any_analog = false;
  for (const InputPort* row : port_state.analog_row)
    any_analog |= row != nullptr;
  if (!any_analog)
    return;
  for (int player = 0; player < 4; ++player) {
    // The old axes must be kept before the host overwrites them, and all players sampled before
    // the ports are updated below.
    port_state.axis_previous_x[player] = port_state.axis_x[player];
    port_state.axis_previous_y[player] = port_state.axis_y[player];
    osd_stick_axes(player, &port_state.axis_x[player], &port_state.axis_y[player]);
    osd_mouse_delta(player, &port_state.mouse_dx[player], &port_state.mouse_dy[player]);
  }
  for (int port = 0; port < MAX_INPUT_PORTS; ++port)
    if (port_state.analog_row[port])
      update_analog_port(port);
}

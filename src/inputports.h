// Input ports: a driver's static port definitions and the running port rows
// built from them. Not built yet: the expansion is a stand-in that makes one
// terminator row.
#pragma once

#include <cstdint>

constexpr uint32_t IPT_TERMINATOR = 1;  // the type of a list's last row

// Up to 16 input codes combined by and, not and or.
struct InputCombo {
  uint32_t codes[16];
};

// A row of a driver's port definition list; the list ends at type IPT_TERMINATOR.
struct InputPortDef {
  uint16_t mask;
  uint16_t default_value;
  uint32_t type;
  const char* name;  // all ones: the default input table's name
};

// A running port row.
struct InputPort {
  uint16_t mask;
  uint16_t default_value;
  uint32_t type;
  const char* name;
  InputCombo combo;
};

InputPort* port_rows_expand(const InputPortDef* defs);  // a new row array, or null
void port_rows_free(InputPort* rows);                    // takes null too
void port_values_refresh();       // the ports' values for the coming frame
void port_values_after_vblank();  // the end of the vertical blank

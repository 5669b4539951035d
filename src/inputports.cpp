#include "src/inputports.h"

#include <cstdlib>

#include "src/standin.h"

// Answer non-zero: out of memory.
InputPort* port_rows_expand(const InputPortDef*) {
  if (standin_call("port_rows_expand") != 0)
    return nullptr;
  // Zeroed memory leaves the name null; port_rows_free must release it with std::free.
  auto* rows = static_cast<InputPort*>(std::calloc(1, sizeof(InputPort)));
  if (rows)
    rows->type = IPT_TERMINATOR;
  return rows;
}

void port_rows_free(InputPort* rows) {
  if (!rows)
    return;
  standin_call("port_rows_free");
  std::free(rows);
}

void port_values_refresh() { standin_call("port_values_refresh"); }

void port_values_after_vblank() { standin_call("port_values_after_vblank"); }

// Walks the rows of an option table for tests that look at or reset every row.
#pragma once

#include "src/host/rc.h"

namespace testsupport {

// Calls fn on every row of table and of its linked tables, in lookup order.
template <typename Fn>
void walk_rows(OptionRow* table, Fn&& fn) {
  for (OptionRow* row = table; row->type != OPT_END; ++row) {
    if (row->type == OPT_LINK)
      walk_rows(static_cast<OptionRow*>(row->dest), fn);
    else
      fn(row);
  }
}

}  // namespace testsupport

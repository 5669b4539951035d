// Driver table validity checks over the whole system list. Not built yet: a
// stand-in that finds no fault.
#pragma once

int check_driver_tables();  // non-zero after printing one line per fault

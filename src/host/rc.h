// The option parser: static tables of option rows filled from three sources
// with a priority each (0 the rows' defaults, 1 configuration files, 2 the
// command line; a value only replaces one of the same or a lower priority),
// and the settings, usage and man-page listings. The parser knows nothing of
// the options it holds: everything option-specific goes through a row's
// destination and its handler.
#pragma once

#include <cstdint>
#include <cstdio>

enum OptionKind : int {
  OPT_DELETED = -1,     // a removed row, skipped by every walk
  OPT_END = 0,          // end of a table
  OPT_BOOL = 1,         // int; "no" before the name on the command line gives 0
  OPT_STRING = 2,       // char*: a newly allocated copy of the text
  OPT_INT = 3,          // int
  OPT_FLOAT = 4,        // float
  OPT_SET_INT = 5,      // int: (int)min, no argument
  OPT_SEPARATOR = 6,    // group title row
  OPT_FILE = 7,         // FILE*: opened for reading when min is 0, else for writing
  OPT_HANDLER_ARG = 8,  // nothing stored; the handler does the work
  OPT_HANDLER = 9,      // nothing stored, no argument
  OPT_LINK = 10,        // dest is a further table, walked in place of this row
};

struct OptionRow;

// Called after the row's own value is stored; 0 accepts, -1 refuses. On
// acceptance the handler records the priority in the row itself.
using OptionHandler = int (*)(OptionRow* row, const char* arg, int priority);

struct OptionRow {
  const char* name;           // long name, or the group title of a separator
  const char* shortname;      // or null
  int type;                   // OptionKind
  void* dest;                 // int*, float*, char**, FILE** by kind; OptionRow* for OPT_LINK
  const char* default_value;  // applied at registration, or null
  float min;                  // lower bound; the value of OPT_SET_INT; OPT_FILE open mode
  float max;                  // upper bound; a range applies only when max != min
  OptionHandler handler;      // or null
  const char* help;           // usage help, or null
  int priority;               // priority of the value now stored
};

// Parser state: one OPT_LINK row per registered table, then zeroed rows; the
// command-line words without a leading dash.
struct rc_struct {
  OptionRow* rows;
  int row_capacity;
  char** bare;
  int bare_capacity;
  int bare_count;
};

using BareWordCallback = int (*)(char* word);

rc_struct* rc_new();                                           // zeroed state, or null
int rc_register_option(rc_struct* rc, OptionRow* table);      // defaults applied, table linked
int rc_parse_commadline(rc_struct* rc, int argc, char** argv, int priority,
                        BareWordCallback callback);            // 0, or -1 at the first error
int rc_parse_stream(rc_struct* rc, FILE* stream, const char* name, int priority,
                    int continue_flag);                        // 0, or -1 (continue flag 0)
int rc_file_emit(rc_struct* rc, const char* name, int append); // settings into a file
int rc_stream_emit(rc_struct* rc, FILE* stream, const char* title);  // settings on a stream
void rc_print_usage(rc_struct* rc, FILE* stream);              // the usage listing
OptionRow* rc_lookup(OptionRow* table, const char* name);      // by long or short name
int rc_apply_value(OptionRow* row, const char* text, int priority);
// A string option back to unset; frees the text when the parser made it.
void rc_free_text(OptionRow* row);
int rc_default_texts_apply(OptionRow* table);
void wrap_in_two_columns(FILE* stream, const char* left, const char* right);

// Thin layers over the above, kept for tools and tests.
void rc_delete(rc_struct* rc);                                 // frees the arrays and the record
void rc_walk_links(OptionRow* table);                          // visits linked tables, no change
// The last link to the table becomes an OPT_DELETED row; 0, or -1 when none.
int rc_table_detach(rc_struct* rc, OptionRow* table);
int rc_file_parse(rc_struct* rc, const char* name, int priority,
                  int continue_flag);                          // 0 also when it cannot be opened
int rc_get_bare_arguments(rc_struct* rc, int* count,
                          char*** bare);                       // 0
void rc_manpage_listing(rc_struct* rc, FILE* stream);          // option list in man-page form
// A handler: accepts only a stored value that is a power of two, 1 to 2^31.
int rc_single_bit_check(OptionRow* row, const char* arg, int priority);
int rc_table_needs_value(OptionRow* table, const char* name);  // 1 or 0; -1 for an unknown name
int rc_table_value_rank(OptionRow* table, const char* name);   // its priority; -1 unknown
int rc_table_assign(OptionRow* table, const char* name, const char* text,
                    int priority);                             // rc_apply_value; -1 unknown
int rc_needs_value(rc_struct* rc, const char* name);           // the same on the registered tables
int rc_value_rank(rc_struct* rc, const char* name);
int rc_assign(rc_struct* rc, const char* name, const char* text, int priority);
OptionRow* rc_find(rc_struct* rc, const char* name);           // rc_lookup on the registered tables
int rc_row_needs_value(const OptionRow* row);                  // 1 when the kind takes an argument
int rc_row_value_rank(const OptionRow* row);                   // the row's priority
uint32_t read_first_word(const void* record);                  // the record's first 32-bit word
long clock_ticks_x1000();                                      // the process clock times 1000
void wrap_in_two_columns_stdout(const char* left, const char* right);

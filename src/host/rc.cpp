#include "src/host/rc.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unordered_set>

#include "src/host/fileio.h"
#include "src/host/safefile.h"
#include "src/machine/term_text.h"

namespace {

constexpr int kGrowStep = 512;  // rows and bare words are added this many at a time
constexpr int kLineSize = 512;  // configuration lines hold at most 511 characters
constexpr const char* kSeparators = " \t\r\n";

// Whether each kind takes an argument, indexed by kind 0-10.
constexpr int kNeedsValue[11] = {0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0};
constexpr const char* kUsagePlaceholder[11] = {
    "", "", " <string>", " <int>", " <float>", "", "", " <filename>", " <arg>", "", ""};
constexpr const char* kManPlaceholder[11] = {
    "", "", " Ar string", " Ar int", " Ar float", "", "", " Ar filename", " Ar arg", "", ""};

bool known_kind(int type) { return type >= 0 && type <= OPT_LINK; }

int needs_value(int type) { return known_kind(type) ? kNeedsValue[type] : 0; }

// Calls visit on every row of the table, linked tables in place, deleted rows
// skipped; a non-zero result of visit ends the walk and is returned.
template <class Visit>
int walk_rows(OptionRow* table, Visit&& visit) {
  if (!table)
    return 0;
  for (OptionRow* row = table; row->type != OPT_END; ++row) {
    if (row->type == OPT_DELETED)
      continue;
    int result = row->type == OPT_LINK ? walk_rows(static_cast<OptionRow*>(row->dest), visit)
                                       : visit(row);
    if (result)
      return result;
  }
  return 0;
}

// Whole-text integer with base detection; a text without digits, with
// characters left over, or outside int is refused.
bool text_to_int(const char* text, int* out) {
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, 0);
  if (end == text || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX)
    return false;
  *out = static_cast<int>(value);
  return true;
}

// Whole-text float; infinities, NaN and values beyond the float range are
// refused, so a range check always sees an ordinary number.
bool text_to_float(const char* text, float* out) {
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(value) || std::fabs(value) > FLT_MAX)
    return false;
  *out = static_cast<float>(value);
  return true;
}

bool outside_range(const OptionRow* row, float value) {
  return row->max != row->min && (value < row->min || value > row->max);
}

int invalid_value(const OptionRow* row, const char* text) {
  term_printf(stderr, "error invalid value for %s: %s\n", row->name, text);
  return -1;
}

// The next token of a configuration line, or null; the text after it
// continues at *rest.
char* next_token(char* text, char** rest) {
  text += std::strspn(text, kSeparators);
  if (*text == '\0') {
    *rest = text;
    return nullptr;
  }
  char* end = text + std::strcspn(text, kSeparators);
  if (*end != '\0')
    *end++ = '\0';
  *rest = end;
  return text;
}

// The six pieces of an option's usage or man-page column: "[no]", the name,
// the joint before the short name, "[no]" again, the short name, the placeholder.
struct OptionColumn {
  const char* piece[6];
};

OptionColumn option_column(const OptionRow* row, const char* short_joint,
                           const char* const* placeholders) {
  const bool is_bool = row->type == OPT_BOOL;
  const bool has_short = row->shortname != nullptr;
  return {{is_bool ? "[no]" : "", row->name ? row->name : "", has_short ? short_joint : "",
           has_short && is_bool ? "[no]" : "", has_short ? row->shortname : "",
           known_kind(row->type) ? placeholders[row->type] : ""}};
}

int screen_columns() {
  const char* env = std::getenv("COLUMNS");
  long columns = 80;
  if (env) {
    columns = std::strtol(env, nullptr, 10);
    if (columns > INT_MAX)
      columns = INT_MAX;
  }
  return columns <= 5 ? 6 : static_cast<int>(columns);
}

bool is_break(char c) { return c == ' ' || c == '\n'; }

// Writes one line's piece of a column and returns the text that is left.
const char* write_column_piece(FILE* stream, const char* text, int width) {
  if (*text == '\0') {
    std::fprintf(stream, "%*s", width, "");
    return text;
  }
  // at least one character a line, so even a one-wide column makes progress
  const std::size_t room = width > 1 ? static_cast<std::size_t>(width - 1) : 1;
  const std::size_t length = std::strlen(text);
  std::size_t n = length < room ? length : room;
  const void* feed = std::memchr(text, '\n', n);
  if (feed) {
    // a line feed always ends the piece, even one at the very start
    n = static_cast<std::size_t>(static_cast<const char*>(feed) - text);
  } else if (length > n) {
    std::size_t k = n;
    while (k >= 1 && !is_break(text[k]))
      --k;
    n = k >= 1 ? k : room;  // no break in reach: the word is cut
  }
  std::fprintf(stream, "%-*.*s", width, static_cast<int>(n), text);
  text += n;
  while (is_break(*text))
    ++text;
  return text;
}

int missing_option(const char* name) {
  std::fprintf(stderr, "error: unknown option %s\n", name);
  return -1;
}

// Reads one line, its line feed included, into line (size bytes, so at most
// size - 1 characters); a longer line is still read to its end, with
// *too_long set. False at the end of the stream with nothing read. Counting
// the characters itself, it is not fooled by a NUL byte inside a line.
bool read_line(FILE* stream, char* line, int size, bool* too_long) {
  int length = 0;
  int dropped = 0;
  int c = EOF;
  while ((c = std::fgetc(stream)) != EOF) {
    bool feed = c == '\n';
    if (length < size - 1)
      line[length++] = static_cast<char>(c);
    else if (!feed)  // a line feed alone past the buffer leaves the line whole
      ++dropped;
    if (feed)
      break;
  }
  line[length] = '\0';
  *too_long = dropped > 0;
  return length > 0;
}

}  // namespace

rc_struct* rc_new() {
  auto* rc = static_cast<rc_struct*>(std::calloc(1, sizeof(rc_struct)));
  if (!rc)
    std::fputs("error: malloc failed for: struct rc_struct\n", stderr);
  return rc;
}

void rc_walk_links(OptionRow* table) {
  if (!table)
    return;
  for (OptionRow* row = table; row->type != OPT_END; ++row)
    if (row->type == OPT_LINK)
      rc_walk_links(static_cast<OptionRow*>(row->dest));
}

void rc_delete(rc_struct* rc) {
  if (!rc)
    return;
  rc_walk_links(rc->rows);
  std::free(rc->rows);
  std::free(rc->bare);
  std::free(rc);
}

int rc_register_option(rc_struct* rc, OptionRow* table) {
  int index = 0;
  while (index < rc->row_capacity && rc->rows[index].type > 0)
    ++index;
  // keep a zeroed row after the one stored, so the array ends with OPT_END
  if (index >= rc->row_capacity - 1) {
    void* grown = nullptr;
    if (rc->row_capacity <= INT_MAX - kGrowStep)
      grown = std::realloc(rc->rows, (static_cast<std::size_t>(rc->row_capacity) + kGrowStep) *
                                         sizeof(OptionRow));
    if (!grown) {
      std::fputs("error: malloc failed in rc_register_option\n", stderr);
      return -1;
    }
    rc->rows = static_cast<OptionRow*>(grown);
    std::memset(rc->rows + rc->row_capacity, 0, kGrowStep * sizeof(OptionRow));
    rc->row_capacity += kGrowStep;
  }
  if (rc_default_texts_apply(table) != 0)
    return -1;
  rc->rows[index] = OptionRow{};
  rc->rows[index].type = OPT_LINK;
  rc->rows[index].dest = table;
  return 0;
}

int rc_table_detach(rc_struct* rc, OptionRow* table) {
  if (!table)
    return -1;
  for (int i = rc->row_capacity - 1; i >= 0; --i) {
    if (rc->rows[i].dest == table) {
      rc->rows[i] = OptionRow{};
      rc->rows[i].type = OPT_DELETED;
      return 0;
    }
  }
  return -1;
}

int rc_default_texts_apply(OptionRow* table) {
  if (!table)
    return 0;
  for (OptionRow* row = table; row->type != OPT_END; ++row) {
    if (row->type == OPT_DELETED)
      continue;
    if (row->type == OPT_LINK) {
      if (rc_default_texts_apply(static_cast<OptionRow*>(row->dest)) != 0)
        return -1;
    } else if (row->default_value) {
      if (rc_apply_value(row, row->default_value, row->priority) != 0)
        return -1;
    }
  }
  return 0;
}

namespace {

// The texts the parser copied into string options. A replaced one is freed;
// anything else a row may point at (a program's own literal) is left alone.
// Readers take the option's current pointer each time, so nobody holds an
// old copy.
std::unordered_set<char*>& parser_texts() {
  static std::unordered_set<char*>& texts = *new std::unordered_set<char*>;
  return texts;
}

void release_text(char* text) {
  if (text && parser_texts().erase(text))
    std::free(text);
}

}  // namespace

void rc_free_text(OptionRow* row) {
  if (row->type != OPT_STRING || !row->dest)
    return;
  char** dest = static_cast<char**>(row->dest);
  release_text(*dest);
  *dest = nullptr;
}

int rc_apply_value(OptionRow* row, const char* text, int priority) {
  if (priority < row->priority)
    return 0;  // an earlier source of higher rank keeps its value
  if (!text && needs_value(row->type)) {
    std::fprintf(stderr, "error: %s requires an argument\n", row->name);
    return -1;
  }
  switch (row->type) {
    case OPT_BOOL:
    case OPT_INT: {
      int value = 0;
      if (!text_to_int(text, &value) || outside_range(row, static_cast<float>(value)))
        return invalid_value(row, text);
      if (row->dest)
        *static_cast<int*>(row->dest) = value;
      break;
    }
    case OPT_STRING: {
      char* copy = strdup(text);
      if (!copy) {
        std::fprintf(stderr, "error: malloc failed for %s\n", row->name);
        return -1;
      }
      if (row->dest) {
        char** dest = static_cast<char**>(row->dest);
        release_text(*dest);
        *dest = copy;
        parser_texts().insert(copy);
      } else {
        std::free(copy);
      }
      break;
    }
    case OPT_FLOAT: {
      float value = 0.0f;
      if (!text_to_float(text, &value) || outside_range(row, value))
        return invalid_value(row, text);
      if (row->dest)
        *static_cast<float*>(row->dest) = value;
      break;
    }
    case OPT_SET_INT:
      if (row->dest)
        *static_cast<int*>(row->dest) = static_cast<int>(row->min);
      break;
    case OPT_FILE: {
      // a file read goes through the one open path; one written is a stream the run keeps writing
      FILE* stream = row->min == 0.0f ? file_open_regular(text, "r", nullptr) : std::fopen(text, "w");
      if (!stream) {
        term_printf(stderr, "error: couldn't open file: %s\n", text);
        return -1;
      }
      if (row->dest) {
        FILE** slot = static_cast<FILE**>(row->dest);
        if (*slot)
          std::fclose(*slot);
        *slot = stream;
      } else {
        std::fclose(stream);
      }
      break;
    }
    case OPT_HANDLER_ARG:
    case OPT_HANDLER:
      break;
    default:
      std::fprintf(stderr, "error: unknown option type: %d, this should not happen!\n", row->type);
      return -1;
  }
  if (row->handler)
    return row->handler(row, text, priority);  // the handler records the priority itself
  row->priority = priority;
  return 0;
}

OptionRow* rc_lookup(OptionRow* table, const char* name) {
  if (!table || !name)
    return nullptr;
  for (OptionRow* row = table; row->type != OPT_END; ++row) {
    switch (row->type) {
      case OPT_LINK:
        if (OptionRow* found = rc_lookup(static_cast<OptionRow*>(row->dest), name))
          return found;
        break;
      case OPT_SEPARATOR:
      case OPT_DELETED:
        break;
      default:
        if ((row->name && std::strcmp(row->name, name) == 0) ||
            (row->shortname && std::strcmp(row->shortname, name) == 0))
          return row;
    }
  }
  return nullptr;
}

int rc_parse_commadline(rc_struct* rc, int argc, char** argv, int priority,
                        BareWordCallback callback) {
  for (int i = 1; i < argc; ++i) {
    char* word = argv[i];
    if (word[0] == '-') {
      const char* rest = word + (word[1] == '-' ? 2 : 1);
      OptionRow* row = rc_lookup(rc->rows, rest);
      const char* value = nullptr;
      if (row && row->type == OPT_BOOL) {
        value = "1";
      } else if (row && needs_value(row->type)) {
        if (i + 1 >= argc) {
          std::fprintf(stderr, "error: %s requires an argument\n", word);
          return -1;
        }
        value = argv[++i];  // taken whatever it looks like, a leading dash too
      } else if (!row) {
        if (std::strncmp(rest, "no", 2) == 0)
          row = rc_lookup(rc->rows, rest + 2);
        if (!row || row->type != OPT_BOOL)
          return missing_option(word);
        value = "0";
      }
      if (rc_apply_value(row, value, priority) != 0)
        return -1;
      continue;
    }
    if (rc->bare_count >= rc->bare_capacity) {
      void* grown = nullptr;
      if (rc->bare_capacity <= INT_MAX - kGrowStep)
        grown = std::realloc(rc->bare, (static_cast<std::size_t>(rc->bare_capacity) + kGrowStep) *
                                           sizeof(char*));
      if (!grown) {
        std::fputs("error: malloc failed in rc_parse_commadline\n", stderr);
        return -1;
      }
      rc->bare = static_cast<char**>(grown);
      std::memset(rc->bare + rc->bare_capacity, 0, kGrowStep * sizeof(char*));
      rc->bare_capacity += kGrowStep;
    }
    rc->bare[rc->bare_count++] = word;
    if (callback && callback(word) != 0)
      return -1;
  }
  return 0;
}

int rc_get_bare_arguments(rc_struct* rc, int* count, char*** bare) {
  *count = rc->bare_count;
  *bare = rc->bare;
  return 0;
}

// One option a line, "#" starts a comment. A line longer than the buffer is
// skipped whole with a warning: read in pieces, its tail could pass for an
// option of its own (the end of a long comment, say).
int rc_parse_stream(rc_struct* rc, FILE* stream, const char* name, int priority,
                    int continue_flag) {
  if (!name)
    name = "";
  char line[kLineSize];
  int line_number = 0;
  bool too_long = false;
  while (read_line(stream, line, kLineSize, &too_long)) {
    ++line_number;
    if (too_long) {
      term_printf(stderr, "warning: line longer than %d characters, ignoring line %d of file: %s\n",
                   kLineSize - 1, line_number, name);
      continue;
    }
    char* rest = nullptr;
    char* option = next_token(line, &rest);
    if (!option || option[0] == '#')
      continue;
    bool failed = true;
    OptionRow* row = rc_lookup(rc->rows, option);
    if (!row) {
      term_printf(stderr, "error: unknown option %s, on line %d of file: %s\n", option,
                   line_number, name);
    } else {
      char* value = nullptr;
      bool missing = false;
      if (needs_value(row->type)) {
        value = next_token(rest, &rest);
        missing = value == nullptr;
      }
      char* extra = missing ? nullptr : next_token(rest, &rest);
      if (missing) {
        term_printf(stderr, "error: %s requires an argument, on line %d of file: %s\n", option,
                     line_number, name);
      } else if (extra && extra[0] != '#') {
        term_printf(stderr, "error: trailing garbage: \"%s\" on line: %d of file: %s\n", extra,
                     line_number, name);
      } else {
        failed = rc_apply_value(row, value, priority) != 0;
      }
    }
    if (failed) {
      if (!continue_flag)
        return -1;
      std::fputs("   ignoring line\n", stderr);
    }
  }
  return 0;
}

int rc_file_parse(rc_struct* rc, const char* name, int priority, int continue_flag) {
  term_printf(stderr, "info: trying to parse: %s\n", name);
  const char* why = nullptr;
  FILE* stream = file_open_regular(name, "r", &why);
  if (!stream) {
    file_report_unreadable(name, why);
    return 0;
  }
  int result = rc_parse_stream(rc, stream, name, priority, continue_flag);
  std::fclose(stream);
  return result;
}

// Settings in configuration-file form, so that the output reads back as a file.
int rc_stream_emit(rc_struct* rc, FILE* stream, const char* title) {
  if (title)
    std::fprintf(stream, "### %s ###\n", title);
  walk_rows(rc->rows, [stream](OptionRow* row) {
    switch (row->type) {
      case OPT_BOOL:
      case OPT_INT:
        std::fprintf(stream, "%-21s   %d\n", row->name,
                     row->dest ? *static_cast<int*>(row->dest) : 0);
        break;
      case OPT_FLOAT:
        std::fprintf(stream, "%-21s   %f\n", row->name,
                     row->dest ? *static_cast<float*>(row->dest) : 0.0);
        break;
      case OPT_STRING: {
        const char* text = row->dest ? *static_cast<char**>(row->dest) : nullptr;
        if (text)
          std::fprintf(stream, "%-21s   %s\n", row->name, text);
        else
          std::fprintf(stream, "# %-19s   <NULL> (not set)\n", row->name);
        break;
      }
      case OPT_SEPARATOR:
        std::fprintf(stream, "\n### %s ###\n", row->name);
        break;
      default:
        break;
    }
    return 0;
  });
  if (title)
    std::fputs("\n", stream);
  return 0;
}

int rc_file_emit(rc_struct* rc, const char* name, int append) {
  if (append) {
    FILE* stream = file_open_regular(name, "a", nullptr);
    if (!stream)
      return -1;
    rc_stream_emit(rc, stream, name);
    // a short write (a full disk) must not pass for a saved file
    bool failed = std::ferror(stream) != 0;
    if (std::fclose(stream) != 0)
      failed = true;
    return failed ? -1 : 0;
  }
  // written whole or not at all: the caller names the fault (file_write_fault)
  FakeFileHandle* file = file_write_open(name, FILE_WRITE_TEXT | FILE_WRITE_QUIET);
  if (!file)
    return -1;
  rc_stream_emit(rc, file->file, name);
  const int result = file_write_close(file);
  std::free(file);
  return result;
}

void rc_print_usage(rc_struct* rc, FILE* stream) {
  walk_rows(rc->rows, [stream](OptionRow* row) {
    if (row->type == OPT_SEPARATOR) {
      std::fprintf(stream, "\n*** %s ***\n", row->name);
    } else {
      const OptionColumn c = option_column(row, " / -", kUsagePlaceholder);
      char column[512];
      std::snprintf(column, sizeof column, "-%s%s%s%s%s%s", c.piece[0], c.piece[1], c.piece[2],
                    c.piece[3], c.piece[4], c.piece[5]);
      wrap_in_two_columns(stream, column, row->help ? row->help : "no help available");
    }
    return 0;
  });
}

void rc_manpage_listing(rc_struct* rc, FILE* stream) {
  walk_rows(rc->rows, [stream](OptionRow* row) {
    if (row->type == OPT_SEPARATOR) {
      std::fprintf(stream, ".It \\fB*** %s ***\\fR\n", row->name);
    } else {
      const OptionColumn c = option_column(row, " , ", kManPlaceholder);
      std::fprintf(stream, ".It Fl %s%s%s%s%s%s\n%s\n", c.piece[0], c.piece[1], c.piece[2],
                   c.piece[3], c.piece[4], c.piece[5], row->help ? row->help : "no help available");
    }
    return 0;
  });
}

// Left column 40% of the line, the right one the rest; words move to the next
// line whole unless longer than their column.
void wrap_in_two_columns(FILE* stream, const char* left, const char* right) {
  const int width = screen_columns() - 1;
  const int left_width = static_cast<int>(static_cast<long long>(width) * 40 / 100);
  const int right_width = width - left_width;
  if (!left)
    left = "";
  if (!right)
    right = "";
  while (*left || *right) {
    left = write_column_piece(stream, left, left_width);
    right = write_column_piece(stream, right, right_width);
    std::fputc('\n', stream);
  }
}

void wrap_in_two_columns_stdout(const char* left, const char* right) {
  wrap_in_two_columns(stdout, left, right);
}

int rc_single_bit_check(OptionRow* row, const char* arg, int priority) {
  const uint32_t value = row->dest ? read_first_word(row->dest) : 0;
  if (value == 0 || (value & (value - 1)) != 0)
    return invalid_value(row, arg ? arg : "");
  row->priority = priority;
  return 0;
}

int rc_row_needs_value(const OptionRow* row) { return needs_value(row->type); }

int rc_row_value_rank(const OptionRow* row) { return row->priority; }

int rc_table_needs_value(OptionRow* table, const char* name) {
  const OptionRow* row = rc_lookup(table, name);
  return row ? rc_row_needs_value(row) : missing_option(name);
}

int rc_table_value_rank(OptionRow* table, const char* name) {
  const OptionRow* row = rc_lookup(table, name);
  return row ? rc_row_value_rank(row) : missing_option(name);
}

int rc_table_assign(OptionRow* table, const char* name, const char* text, int priority) {
  OptionRow* row = rc_lookup(table, name);
  return row ? rc_apply_value(row, text, priority) : missing_option(name);
}

int rc_needs_value(rc_struct* rc, const char* name) { return rc_table_needs_value(rc->rows, name); }

int rc_value_rank(rc_struct* rc, const char* name) { return rc_table_value_rank(rc->rows, name); }

int rc_assign(rc_struct* rc, const char* name, const char* text, int priority) {
  return rc_table_assign(rc->rows, name, text, priority);
}

OptionRow* rc_find(rc_struct* rc, const char* name) { return rc_lookup(rc->rows, name); }

uint32_t read_first_word(const void* record) {
  uint32_t word = 0;
  std::memcpy(&word, record, sizeof word);
  return word;
}

long clock_ticks_x1000() { return static_cast<long>(std::clock()) * 1000; }

// The option parser on small tables of its own: command lines, configuration
// texts, priorities, handlers, registration, and the three listings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "src/host/rc.h"
#include "support/process.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Feeds small option tables to the parser and compares the result, the stored values, the row
// priorities and the exact error texts. Rows point at plain variables: registering a table stores
// its defaults there, and later parses overwrite them if their priority is not lower, with 1
// standing for files and 2 for the command line. Most parsing tests build a new Parser, start
// capturing the error stream, parse, and then read the value back as text. Other tests work on a
// single row without a parser, or look into the parser's own row array. Listings are written to a
// temporary stream and compared whole, with COLUMNS fixed where the layout depends on it.
struct Values {
  int window = 0;
  int frameskip = 0;
  int refresh = 0;
  int code = 0;
  float gamma = 0.0f;
  float scale = 0.0f;
  char* biospath = nullptr;
  char* samplepath = nullptr;
};

// A registered two-table parser: the second table is reached through a link.
struct Parser {
  Values v;
  // A row reads: name, short name, kind, destination, default text, minimum, maximum, handler,
  // help, priority. A null default leaves the destination as it is, and the empty row ends the
  // table.
  OptionRow paths[4] = {
      {"Paths", nullptr, OPT_SEPARATOR, nullptr, nullptr, 0, 0, nullptr, nullptr, 0},
      {"biospath", "rp", OPT_STRING, &v.biospath, "bios", 0, 0, nullptr, "path to BIOS files", 0},
      {"samplepath", nullptr, OPT_STRING, &v.samplepath, nullptr, 0, 0, nullptr, nullptr, 0},
      {},
  };
  // frameskip and gamma have real ranges, while scale and refresh have equal bounds, which means
  // no range. For help the minimum's place holds the value to store, 1. The link row's destination
  // is the other table.
  OptionRow rows[9] = {
      {"Video", nullptr, OPT_SEPARATOR, nullptr, nullptr, 0, 0, nullptr, nullptr, 0},
      {"window", "w", OPT_BOOL, &v.window, "0", 0, 0, nullptr, "run in a window", 0},
      {"frameskip", "fs", OPT_INT, &v.frameskip, "0", 0, 12, nullptr, "set frameskip", 0},
      {"gamma", nullptr, OPT_FLOAT, &v.gamma, "1.0", 0.5f, 2.0f, nullptr, "gamma correction", 0},
      {"scale", nullptr, OPT_FLOAT, &v.scale, "0", 0, 0, nullptr, nullptr, 0},
      {"refresh", nullptr, OPT_INT, &v.refresh, "0", 0, 0, nullptr, nullptr, 0},
      {"help", "h", OPT_SET_INT, &v.code, nullptr, 1, 0, nullptr, "show help message", 0},
      {"", nullptr, OPT_LINK, paths, nullptr, 0, 0, nullptr, nullptr, 0},
      {},
  };
  rc_struct* rc = rc_new();

  // Registration stores the defaults, so biospath is already "bios" and gamma 1 before a case
  // parses anything. An ASSERT cannot be used in a constructor because it returns from the
  // function, hence EXPECT.
  Parser() { EXPECT_EQ(rc_register_option(rc, rows), 0); }
  ~Parser() { rc_delete(rc); }
  // The rows hold addresses inside this object, so a copy's rows would write into the original's
  // values, and both destructors would delete the same rc.
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // Turns a destination into text so that one table of cases can cover int, float and string
  // options. A name without a branch here, samplepath among them, gives a marker that no case
  // expects, so a mistyped case fails instead of passing.
  std::string stored(const std::string& name) const {
    char text[64];
    if (name == "window") return std::to_string(v.window);
    if (name == "frameskip") return std::to_string(v.frameskip);
    if (name == "refresh") return std::to_string(v.refresh);
    if (name == "help") return std::to_string(v.code);
    if (name == "gamma" || name == "scale") {
      // %g prints six significant digits and drops trailing zeros: 1.0 becomes "1", and the float
      // nearest to 1e38 still reads "1e+38".
      std::snprintf(text, sizeof text, "%g", name == "gamma" ? v.gamma : v.scale);
      return text;
    }
    if (name == "biospath") return v.biospath ? v.biospath : "<null>";
    return "<no such probe>";
  }

  // Puts a program name in front, as main's argv has one, so the words under test start at index
  // 1. The default priority of 2 outranks the 1 that parse_text uses.
  int parse(const std::vector<const char*>& words, BareWordCallback callback = nullptr,
            int priority = 2) {
    std::vector<char*> argv{const_cast<char*>("plen")};
    for (const char* w : words) argv.push_back(const_cast<char*>(w));
    return rc_parse_commadline(rc, static_cast<int>(argv.size()), argv.data(), priority, callback);
  }

  // The parser reads a stream, so the text goes through a temporary file. Writing by size rather
  // than as a C string keeps a NUL byte inside the text. The name "test.ini" is what error
  // messages quote. With continue_flag 1 a bad line is reported and skipped; with 0 it ends the
  // parse with -1.
  int parse_text(const std::string& text, int priority = 1, int continue_flag = 1) {
    FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    int result = rc_parse_stream(rc, f, "test.ini", priority, continue_flag);
    std::fclose(f);
    return result;
  }

  std::vector<std::string> bare() {
    int count = 0;
    char** words = nullptr;
    rc_get_bare_arguments(rc, &count, &words);
    // The pointers serve as a range, so each word is copied into a string that compares by
    // content. With a count of 0 the range is empty.
    return {words, words + count};
  }
};

// Sets COLUMNS (or unsets it, for null) for one scope.
struct ColumnsGuard {
  std::string saved;
  bool had;
  explicit ColumnsGuard(const char* value) {
    // The old value is copied at once because setenv may invalidate the pointer that getenv
    // returned. The flag is kept separately so that an unset variable is not restored as an empty
    // one.
    const char* old = std::getenv("COLUMNS");
    had = old != nullptr;
    if (had) saved = old;
    if (value)
      setenv("COLUMNS", value, 1);
    else
      unsetenv("COLUMNS");
  }
  ~ColumnsGuard() {
    if (had)
      setenv("COLUMNS", saved.c_str(), 1);
    else
      unsetenv("COLUMNS");
  }
};

// The words leave out the program name. Errors and bare words are compared in every case, so a
// case that expects none also proves that nothing was printed or left over.
struct CommandLineCase {
  const char* name;
  std::vector<const char*> words;
  int result;
  const char* option;  // the value looked at after the parse
  const char* stored;
  const char* errors;
  std::vector<std::string> bare;
};

TEST(RcCommandLine, WordsGiveTheirResultValueAndTexts) {
  // Where a case expects a value to be cleared, -w sets it to 1 first, since 0 is the default and
  // would prove nothing. Refused values expect the default to survive: "0", "bios" or gamma's "1".
  // The number cases sit on edges: 012 is octal for 10, 08 has no octal meaning, 2147483648 is one
  // more than an int holds, and 1e39 is beyond a float's largest value of about 3.4e38.
  const CommandLineCase cases[] = {
      {"two dashes", {"--window"}, 0, "window", "1", "", {}},
      {"one dash", {"-window"}, 0, "window", "1", "", {}},
      {"short name", {"-w"}, 0, "window", "1", "", {}},
      {"no before the name", {"-w", "-nowindow"}, 0, "window", "0", "", {}},
      {"no after two dashes", {"-w", "--nowindow"}, 0, "window", "0", "", {}},
      {"no before the short name", {"-w", "-now"}, 0, "window", "0", "", {}},
      {"a dash after no names nothing", {"-no-window"}, -1, "window", "0",
       "error: unknown option -no-window\n", {}},
      {"a bool takes no argument", {"-window", "0"}, 0, "window", "1", "", {"0"}},
      {"no only combines with bools", {"-nobiospath"}, -1, "biospath", "bios",
       "error: unknown option -nobiospath\n", {}},
      {"missing argument", {"-biospath"}, -1, "biospath", "bios",
       "error: -biospath requires an argument\n", {}},
      {"missing argument named as typed", {"--rp"}, -1, "biospath", "bios",
       "error: --rp requires an argument\n", {}},
      {"value beginning with a dash", {"-biospath", "-window"}, 0, "biospath", "-window", "", {}},
      {"a value is not parsed as an option", {"-biospath", "-window"}, 0, "window", "0", "", {}},
      {"linked table searched", {"-rp", "roms"}, 0, "biospath", "roms", "", {}},
      {"above the range", {"-frameskip", "13"}, -1, "frameskip", "0",
       "error invalid value for frameskip: 13\n", {}},
      {"below the range", {"-fs", "-1"}, -1, "frameskip", "0",
       "error invalid value for frameskip: -1\n", {}},
      {"range bound included", {"-fs", "12"}, 0, "frameskip", "12", "", {}},
      {"hexadecimal", {"-frameskip", "0x0a"}, 0, "frameskip", "10", "", {}},
      {"octal", {"-frameskip", "012"}, 0, "frameskip", "10", "", {}},
      {"not an octal digit", {"-refresh", "08"}, -1, "refresh", "0",
       "error invalid value for refresh: 08\n", {}},
      {"characters left over", {"-refresh", "60hz"}, -1, "refresh", "0",
       "error invalid value for refresh: 60hz\n", {}},
      {"no digits", {"-refresh", ""}, -1, "refresh", "0",
       "error invalid value for refresh: \n", {}},
      {"beyond int", {"-refresh", "2147483648"}, -1, "refresh", "0",
       "error invalid value for refresh: 2147483648\n", {}},
      {"beyond long", {"-refresh", "99999999999999999999"}, -1, "refresh", "0",
       "error invalid value for refresh: 99999999999999999999\n", {}},
      {"int minimum", {"-refresh", "-2147483648"}, 0, "refresh", "-2147483648", "", {}},
      {"no range when min equals max", {"-refresh", "-5"}, 0, "refresh", "-5", "", {}},
      {"float", {"-gamma", "1.25"}, 0, "gamma", "1.25", "", {}},
      {"float exponent", {"-gamma", "15e-1"}, 0, "gamma", "1.5", "", {}},
      {"float range bound included", {"-gamma", "0.5"}, 0, "gamma", "0.5", "", {}},
      {"float above the range", {"-gamma", "2.5"}, -1, "gamma", "1",
       "error invalid value for gamma: 2.5\n", {}},
      {"float left over", {"-gamma", "1.0x"}, -1, "gamma", "1",
       "error invalid value for gamma: 1.0x\n", {}},
      {"float not a number", {"-gamma", "nan"}, -1, "gamma", "1",
       "error invalid value for gamma: nan\n", {}},
      {"float beyond the float range", {"-scale", "1e39"}, -1, "scale", "0",
       "error invalid value for scale: 1e39\n", {}},
      {"float near its largest", {"-scale", "1e38"}, 0, "scale", "1e+38", "", {}},
      {"lone dash", {"-"}, -1, "window", "0", "error: unknown option -\n", {}},
      {"lone two dashes", {"--"}, -1, "window", "0", "error: unknown option --\n", {}},
      {"three dashes", {"---window"}, -1, "window", "0", "error: unknown option ---window\n", {}},
      {"later value wins", {"-fs", "3", "-frameskip", "5"}, 0, "frameskip", "5", "", {}},
      {"first error ends the parse", {"-fs", "13", "-w"}, -1, "window", "0",
       "error invalid value for frameskip: 13\n", {}},
      {"set int takes no argument", {"-h", "coleco"}, 0, "help", "1", "", {"coleco"}},
      {"bare words kept in order", {"coleco", "-w", "extra"}, 0, "window", "1", "",
       {"coleco", "extra"}},
  };
  for (const CommandLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new parser for each case keeps values, priorities and bare words from carrying over. It is
    // built before the capture starts, so the captured text belongs to the parse alone.
    Parser p;
    CaptureStderr();
    int result = p.parse(c.words);
    EXPECT_EQ(GetCapturedStderr(), c.errors);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(p.stored(c.option), c.stored);
    EXPECT_EQ(p.bare(), c.bare);
  }
}

// Kept outside the test because the callback receives the word and no context pointer. It has to
// be cleared before a parse that uses it, since the refusal depends on its length.
std::vector<std::string> callback_words;
int refuse_second_word(char* word) {
  callback_words.emplace_back(word);
  return callback_words.size() == 2 ? -1 : 0;
}

TEST(RcCommandLine, BareWordCallbackSeesEachWordAndItsRefusalEndsTheParse) {
  Parser p;
  callback_words.clear();
  // "coleco" is accepted, -w takes effect, and "game.rom" is the second bare word, so the parse
  // ends there. What was applied before the refusal stays applied: window remains 1.
  EXPECT_EQ(p.parse({"coleco", "-w", "game.rom", "-fs", "3"}, refuse_second_word), -1);
  EXPECT_EQ(callback_words, (std::vector<std::string>{"coleco", "game.rom"}));
  EXPECT_EQ(p.v.window, 1);
  EXPECT_EQ(p.v.frameskip, 0);  // never reached
}

TEST(RcCommandLine, BareWordsGrowPastOneBlock) {
  Parser p;
  std::vector<std::string> words;
  // 600 words do not fit the parser's first block, so the array has to grow while keeping the
  // words already stored and their order.
  for (int i = 0; i < 600; ++i) words.push_back(std::to_string(i) + "w");
  std::vector<const char*> argv;
  // The pointers are taken after the list is complete; growing it later could move the short
  // strings and leave the pointers dangling.
  for (const std::string& w : words) argv.push_back(w.c_str());
  EXPECT_EQ(p.parse(argv), 0);
  EXPECT_EQ(p.bare(), words);
  EXPECT_EQ(p.rc->bare_capacity, 1024);
}

// The text is a std::string because one case has a NUL byte in it, and the errors are one because
// several are put together from a shared warning.
struct IniCase {
  const char* name;
  std::string text;
  int continue_flag;
  int result;
  const char* option;
  const char* stored;
  std::string errors;
};

TEST(RcConfigurationText, LinesGiveTheirResultValueAndTexts) {
  const std::string long_comment = "#" + std::string(599, 'x') + "\n";  // 511 + 89 + line feed
  // A comment whose 512th character starts an option: read in pieces, the
  // option would take effect.
  const std::string hiding_comment = "#" + std::string(510, 'x') + "frameskip 9\n";
  const std::string longest = "frameskip 5" + std::string(500, ' ') + "\n";  // 511 and the line feed
  const std::string too_long_1 = "warning: line longer than 511 characters, ignoring line 1 of file: test.ini\n";
  // A # starts a comment where a name or the end of the line is expected, but not where a value is
  // due. So "window # on" takes "#" as the value and finds "on" left over, and the line is dropped
  // before the value is looked at. A carriage return counts as a blank, which is why "window\r\n"
  // is a missing argument. Messages lose their "ignoring line" part when the parse stops instead
  // of going on.
  const IniCase cases[] = {
      {"comments and empty lines", "# a comment\n\n   \nwindow 1\n", 1, 0, "window", "1", ""},
      {"tabs and blanks separate", "\tframeskip\t 7 \n", 1, 0, "frameskip", "7", ""},
      {"a comment ends the line", "window 1 # on\n", 1, 0, "window", "1", ""},
      {"a comment right after the value", "window 1 #on\n", 1, 0, "window", "1", ""},
      {"value beginning with #", "biospath #dir\n", 1, 0, "biospath", "#dir", ""},
      {"short names", "fs 4\n", 1, 0, "frameskip", "4", ""},
      {"no argument kind", "help\n", 1, 0, "help", "1", ""},
      {"trailing garbage", "window 1 on\n", 1, 0, "window", "0",
       "error: trailing garbage: \"on\" on line: 1 of file: test.ini\n   ignoring line\n"},
      {"trailing garbage after a no-argument kind", "help now\n", 1, 0, "help", "0",
       "error: trailing garbage: \"now\" on line: 1 of file: test.ini\n   ignoring line\n"},
      {"missing argument", "window\n", 1, 0, "window", "0",
       "error: window requires an argument, on line 1 of file: test.ini\n   ignoring line\n"},
      {"a value may begin with #", "window # on\n", 1, 0, "window", "0",
       "error: trailing garbage: \"on\" on line: 1 of file: test.ini\n   ignoring line\n"},
      {"unknown option, later lines still read", "bogus 1\nframeskip 3\n", 1, 0, "frameskip", "3",
       "error: unknown option bogus, on line 1 of file: test.ini\n   ignoring line\n"},
      {"dashes are not part of file names", "\n-window 1\n", 1, 0, "window", "0",
       "error: unknown option -window, on line 2 of file: test.ini\n   ignoring line\n"},
      {"refused value", "frameskip 13\n", 1, 0, "frameskip", "0",
       "error invalid value for frameskip: 13\n   ignoring line\n"},
      {"a long line is skipped whole, counted as one", long_comment + "frameskip 4\nbogus\n", 1, 0, "frameskip",
       "4", too_long_1 + "error: unknown option bogus, on line 3 of file: test.ini\n   ignoring line\n"},
      {"no option hides at the end of a long comment", hiding_comment + "window 1\n", 1, 0, "frameskip", "0",
       too_long_1},
      {"a long last line without a line feed", "window 1\n" + std::string(600, 'w'), 1, 0, "window", "1",
       "warning: line longer than 511 characters, ignoring line 2 of file: test.ini\n"},
      {"a NUL byte does not hide the rest of a long line", "#" + std::string(1, '\0') + hiding_comment, 1, 0,
       "frameskip", "0", too_long_1},
      {"511 characters and the line feed fit", longest + "bogus\n", 1, 0, "frameskip", "5",
       "error: unknown option bogus, on line 2 of file: test.ini\n   ignoring line\n"},
      {"511 characters at the end of the file fit", "window 1\n" + longest.substr(0, 511), 1, 0, "frameskip", "5",
       ""},
      {"a long line is no error, even without continue", long_comment + "frameskip 4\n", 0, 0, "frameskip", "4",
       too_long_1},
      {"carriage return line feed endings", "frameskip 6\r\nwindow 1\r\n", 1, 0, "frameskip", "6",
       ""},
      {"carriage return before a missing argument", "window\r\n", 1, 0, "window", "0",
       "error: window requires an argument, on line 1 of file: test.ini\n   ignoring line\n"},
      {"last line without a line feed", "frameskip 8", 1, 0, "frameskip", "8", ""},
      {"without continue the first error stops", "bogus\nframeskip 2\n", 0, -1, "frameskip", "0",
       "error: unknown option bogus, on line 1 of file: test.ini\n"},
      {"without continue a refused value stops", "frameskip 2\nframeskip 99\nframeskip 3\n", 0, -1,
       "frameskip", "2", "error invalid value for frameskip: 99\n"},
      {"later line wins", "frameskip 2\nframeskip 3\n", 0, 0, "frameskip", "3", ""},
  };
  for (const IniCase& c : cases) {
    SCOPED_TRACE(c.name);
    Parser p;
    CaptureStderr();
    // With continue_flag 1 the result is 0 even after reported errors, so the captured text is
    // what tells a clean parse from one with skipped lines.
    int result = p.parse_text(c.text, 1, c.continue_flag);
    EXPECT_EQ(GetCapturedStderr(), c.errors);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(p.stored(c.option), c.stored);
  }
}

TEST(RcPriority, LowerPriorityIsDroppedSilentlySameOrHigherReplaces) {
  Parser p;
  // The higher priority is parsed first and the file after it, the reverse of layering, so the
  // values that survive do so by priority and not by coming last.
  ASSERT_EQ(p.parse({"-fs", "5", "-rp", "cmdline"}), 0);
  CaptureStderr();
  EXPECT_EQ(p.parse_text("frameskip 7\nbiospath file\nwindow 1\n"), 0);
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(p.v.frameskip, 5);
  EXPECT_STREQ(p.v.biospath, "cmdline");
  EXPECT_EQ(p.v.window, 1);  // only given in the file
  // The lookup returns the table's own row, not a copy, so the same pointer shows the priority
  // going from 1 to 2 after the next parse.
  OptionRow* window = rc_find(p.rc, "window");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->priority, 1);
  EXPECT_EQ(p.parse({"-nowindow"}), 0);
  EXPECT_EQ(p.v.window, 0);
  EXPECT_EQ(window->priority, 2);
  // a dropped value is no error, even one that would be refused
  EXPECT_EQ(rc_apply_value(rc_find(p.rc, "frameskip"), "99", 1), 0);
  EXPECT_EQ(p.v.frameskip, 5);
}

// The parser frees the copy it replaces (the sanitizer pass's leak check sees
// one that stays), and a text it did not make is never freed.
TEST(RcStringOption, ReplacedCopiesAreFreedAndUnsetLeavesOthersAlone) {
  // Static storage must not be passed to free, so a parser that took this text for one of its
  // copies would fail visibly here.
  static char program_text[] = "program";
  char* text = program_text;
  OptionRow row = {"biospath", nullptr, OPT_STRING, &text, nullptr, 0, 0, nullptr, nullptr, 0};
  // The first round replaces the program's text and must leave its memory alone; the second and
  // third replace the parser's own copies and must free them.
  for (const char* value : {"first", "second", "third"}) {
    ASSERT_EQ(rc_apply_value(&row, value, 1), 0);
    EXPECT_STREQ(text, value);
  }
  EXPECT_STREQ(program_text, "program");
  // Frees the copy of "third" and sets the pointer to null, so no dangling text stays behind.
  rc_free_text(&row);
  EXPECT_EQ(text, nullptr);
  // The pointer is changed behind the parser's back, so it no longer refers to a copy the parser
  // made, although this row held one before.
  text = program_text;
  rc_free_text(&row);  // not the parser's: only unset
  EXPECT_EQ(text, nullptr);
  EXPECT_STREQ(program_text, "program");
}

// Handler used by the handler tests: sees what was stored before it runs.
struct HandlerProbe {
  // What the handler will return; a test sets it before the call. The other members record what
  // the handler saw.
  int result = 0;
  int calls = 0;
  int seen_value = 0;
  std::string seen_text;
} probe;

// Reads the destination as an int, so rows using it must point at one, even a row of a kind that
// stores nothing. A null argument is recorded as "<null>" to keep it apart from an empty text.
int probe_handler(OptionRow* row, const char* arg, int priority) {
  ++probe.calls;
  probe.seen_value = *static_cast<int*>(row->dest);
  probe.seen_text = arg ? arg : "<null>";
  // The handler marks the row itself when it accepts. After a refusal it leaves the priority
  // alone, so a value other than 0 would have to come from the parser.
  if (probe.result == 0) row->priority = priority;
  return probe.result;
}

TEST(RcHandler, CalledAfterTheStoreItsResultReturnedRefusalKeepsPriority) {
  struct Case {
    const char* name;
    int handler_result;
    int expected_priority;
  };
  // The result 5 must come back as 5, not folded into -1, and counts as a refusal as far as the
  // priority goes.
  const Case cases[] = {{"accepts", 0, 1}, {"refuses", -1, 0}, {"odd result passed on", 5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int value = 0;
    OptionRow row{"bpp", nullptr, OPT_INT, &value, nullptr, 0, 0, probe_handler, nullptr, 0};
    // The reset comes before the result is set; the other way round it would wipe the result back
    // to 0.
    probe = {};
    probe.result = c.handler_result;
    EXPECT_EQ(rc_apply_value(&row, "16", 1), c.handler_result);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.seen_value, 16);
    EXPECT_EQ(probe.seen_text, "16");
    EXPECT_EQ(row.priority, c.expected_priority);
  }
}

TEST(RcHandler, RunsForDefaultsAndForKindsThatStoreNothing) {
  int value = 0;
  // bpp has a default, so registering the table calls its handler once with 8 already stored.
  // reset has none and is not called until the option is given; its destination is there for the
  // probe to read.
  OptionRow table[] = {
      {"bpp", nullptr, OPT_INT, &value, "8", 0, 0, probe_handler, nullptr, 0},
      {"reset", nullptr, OPT_HANDLER, &value, nullptr, 0, 0, probe_handler, nullptr, 0},
      {},
  };
  probe = {};
  rc_struct* rc = rc_new();
  ASSERT_EQ(rc_register_option(rc, table), 0);
  EXPECT_EQ(probe.calls, 1);
  EXPECT_EQ(probe.seen_value, 8);
  // A value that no row would store, so finding 42 after -reset shows that this kind leaves the
  // destination untouched.
  value = 42;
  char* argv[] = {const_cast<char*>("plen"), const_cast<char*>("-reset")};
  EXPECT_EQ(rc_parse_commadline(rc, 2, argv, 2, nullptr), 0);
  EXPECT_EQ(probe.calls, 2);
  EXPECT_EQ(probe.seen_text, "<null>");
  EXPECT_EQ(value, 42);
  rc_delete(rc);
}

TEST(RcSingleBitCheck, AcceptsOnlyPowersOfTwo) {
  // 0x40000000 is bit 30 alone and -2147483648 is the sign bit alone, so both pass. 0 has no bit
  // set, 3 and 6 have two, and -1 has all 32, so they fail.
  const std::pair<const char*, int> cases[] = {
      {"1", 0}, {"2", 0}, {"0x40000000", 0}, {"-2147483648", 0},
      {"0", -1}, {"3", -1}, {"6", -1}, {"-1", -1},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    int value = 0;
    OptionRow row{"bits", nullptr, OPT_INT, &value, nullptr, 0, 0, rc_single_bit_check, nullptr, 0};
    CaptureStderr();
    EXPECT_EQ(rc_apply_value(&row, text, 1), expected);
    EXPECT_EQ(GetCapturedStderr(),
              expected ? "error invalid value for bits: " + std::string(text) + "\n" : "");
    EXPECT_EQ(row.priority, expected ? 0 : 1);
  }
}

// Counts this process's open descriptors from the Linux /proc listing. The directory being read
// has a descriptor of its own, which is counted too, so compare two results rather than trusting
// one as absolute.
int open_descriptors() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

TEST(RcFileOption, OpensByModeClosesTheStreamItReplacesAndReportsFailures) {
  testsupport::TempDir dir;
  const std::string first = (dir.path / "first.log").string();
  const std::string second = (dir.path / "second.log").string();
  FILE* stream = nullptr;
  // For a file option the minimum's place holds the mode: 1 opens for writing, and the 0 in the
  // playback row below opens for reading.
  OptionRow out{"logfile", nullptr, OPT_FILE, &stream, nullptr, 1, 0, nullptr, nullptr, 0};
  const int before = open_descriptors();
  ASSERT_EQ(rc_apply_value(&out, first.c_str(), 2), 0);
  ASSERT_EQ(rc_apply_value(&out, second.c_str(), 2), 0);
  // Two files were opened one after the other but just one descriptor was added, so the first
  // stream was closed when the second replaced it.
  EXPECT_EQ(open_descriptors(), before + 1);
  EXPECT_TRUE(std::filesystem::exists(first));  // opened for writing
  std::fputs("text", stream);
  // The row belongs to no parser here, so the test closes the stream itself; closing also flushes
  // the text before the file is read back.
  std::fclose(stream);
  EXPECT_EQ(testsupport::read_file(second), "text");

  FILE* in = nullptr;
  OptionRow read{"playback", nullptr, OPT_FILE, &in, nullptr, 0, 0, nullptr, nullptr, 0};
  const std::string missing = (dir.path / "missing.inp").string();
  CaptureStderr();
  // A failed open leaves the stream null and the priority at 0, so a later value of low priority
  // can still be applied.
  EXPECT_EQ(rc_apply_value(&read, missing.c_str(), 2), -1);
  EXPECT_EQ(GetCapturedStderr(), "error: couldn't open file: " + missing + "\n");
  EXPECT_EQ(in, nullptr);
  EXPECT_EQ(read.priority, 0);
}

TEST(RcRegistration, ReusesDeletedRowsAndGrowsPastOneBlock) {
  // One table more than this is prepared; the extra one, at index 600, is kept back to be
  // registered into the slot freed later.
  constexpr int kTables = 600;
  // All three vectors get their full size first, because the rows keep addresses of the names and
  // values and the parser keeps addresses of the tables; growth would move them.
  std::vector<std::string> names(kTables + 1);
  std::vector<int> values(kTables + 1);
  std::vector<std::vector<OptionRow>> tables(kTables + 1);
  for (int i = 0; i <= kTables; ++i) {
    names[i] = std::to_string(i) + "opt";
    tables[i] = {{names[i].c_str(), nullptr, OPT_INT, &values[i], "7", 0, 0, nullptr, nullptr, 0},
                 {}};
  }
  rc_struct* rc = rc_new();
  for (int i = 0; i < kTables; ++i) ASSERT_EQ(rc_register_option(rc, tables[i].data()), 0);
  // Each table takes one row in the parser's array, so 600 tables need a second block and the end
  // marker sits at index 600.
  EXPECT_EQ(rc->row_capacity, 1024);
  EXPECT_EQ(rc->rows[kTables].type, OPT_END);
  EXPECT_EQ(values[599], 7);  // defaults applied
  EXPECT_EQ(rc_find(rc, "599opt"), &tables[599][0]);

  // Detaching marks the row as deleted instead of closing the gap, so the rows behind it keep
  // their index. Detaching the same table again finds nothing and gives -1.
  EXPECT_EQ(rc_table_detach(rc, tables[3].data()), 0);
  EXPECT_EQ(rc->rows[3].type, OPT_DELETED);
  EXPECT_EQ(rc_find(rc, "3opt"), nullptr);
  EXPECT_EQ(rc_find(rc, "4opt"), &tables[4][0]);  // walks go on past the deleted row
  EXPECT_EQ(rc_table_detach(rc, tables[3].data()), -1);

  // The new table goes into the deleted slot 3 rather than at the end, so the end marker stays at
  // index 600.
  ASSERT_EQ(rc_register_option(rc, tables[kTables].data()), 0);
  EXPECT_EQ(rc->rows[3].type, OPT_LINK);
  EXPECT_EQ(rc->rows[3].dest, tables[kTables].data());
  EXPECT_EQ(rc->rows[kTables].type, OPT_END);
  rc_delete(rc);
}

TEST(RcRegistration, ARefusedDefaultAddsNoRow) {
  int value = 0;
  // The default of 99 is outside 0 to 12, so registration fails while storing defaults. The end
  // marker still at index 0 shows that the table was not linked in.
  OptionRow table[] = {{"frameskip", nullptr, OPT_INT, &value, "99", 0, 12, nullptr, nullptr, 0},
                       {}};
  rc_struct* rc = rc_new();
  CaptureStderr();
  EXPECT_EQ(rc_register_option(rc, table), -1);
  EXPECT_EQ(GetCapturedStderr(), "error invalid value for frameskip: 99\n");
  EXPECT_EQ(rc->rows[0].type, OPT_END);
  EXPECT_EQ(rc_find(rc, "frameskip"), nullptr);
  rc_delete(rc);
}

TEST(RcLookupLayers, NeedsValueRankAndAssignByName) {
  Parser p;
  ASSERT_EQ(p.parse({"-fs", "3"}), 0);
  EXPECT_EQ(rc_needs_value(p.rc, "window"), 1);  // in files a bool takes its value
  EXPECT_EQ(rc_needs_value(p.rc, "help"), 0);
  // The rank is the priority of the value now stored: 2 for fs, given on the command line, and 0
  // for rp, which has its default alone. Short names work here as well.
  EXPECT_EQ(rc_value_rank(p.rc, "fs"), 2);
  EXPECT_EQ(rc_value_rank(p.rc, "rp"), 0);
  // The priority equals the one already held, 2, so the 9 replaces the 3.
  EXPECT_EQ(rc_assign(p.rc, "frameskip", "9", 2), 0);
  EXPECT_EQ(p.v.frameskip, 9);
  CaptureStderr();
  // This call takes the table directly and the next two go through the parser; the three report an
  // unknown name with the same message and -1.
  EXPECT_EQ(rc_table_needs_value(p.rows, "bogus"), -1);
  EXPECT_EQ(rc_value_rank(p.rc, "bogus"), -1);
  EXPECT_EQ(rc_assign(p.rc, "bogus", "1", 2), -1);
  EXPECT_EQ(GetCapturedStderr(), "error: unknown option bogus\n"
                                 "error: unknown option bogus\n"
                                 "error: unknown option bogus\n");
  EXPECT_EQ(rc_find(p.rc, "Video"), nullptr);  // separators never match
}

TEST(RcStreamEmit, EveryKindInFileFormWithTitle) {
  // The rows below have null defaults, so registration leaves these values alone and the listing
  // shows them as set here.
  int window = 1, frameskip = 3, code = 5;
  float gamma = 1.5f;
  char bios[] = "bios";
  char* biospath = bios;
  char* samplepath = nullptr;
  OptionRow paths[] = {
      {"Paths", nullptr, OPT_SEPARATOR, nullptr, nullptr, 0, 0, nullptr, nullptr, 0},
      {"biospath", "rp", OPT_STRING, &biospath, nullptr, 0, 0, nullptr, nullptr, 0},
      {"samplepath", nullptr, OPT_STRING, &samplepath, nullptr, 0, 0, nullptr, nullptr, 0},
      {},
  };
  OptionRow rows[] = {
      {"Video", nullptr, OPT_SEPARATOR, nullptr, nullptr, 0, 0, nullptr, nullptr, 0},
      {"window", "w", OPT_BOOL, &window, nullptr, 0, 0, nullptr, nullptr, 0},
      {"frameskip", "fs", OPT_INT, &frameskip, nullptr, 0, 12, nullptr, nullptr, 0},
      {"gamma", nullptr, OPT_FLOAT, &gamma, nullptr, 0, 0, nullptr, nullptr, 0},
      {"help", nullptr, OPT_SET_INT, &code, nullptr, 1, 0, nullptr, nullptr, 0},
      {"reset", nullptr, OPT_HANDLER, nullptr, nullptr, 0, 0, nullptr, nullptr, 0},
      {"gone", nullptr, OPT_DELETED, &window, nullptr, 0, 0, nullptr, nullptr, 0},
      {"", nullptr, OPT_LINK, paths, nullptr, 0, 0, nullptr, nullptr, 0},
      {},
  };
  rc_struct* rc = rc_new();
  ASSERT_EQ(rc_register_option(rc, rows), 0);
  // help, reset and the deleted row hold no setting and leave no line. A float is written with six
  // decimals. The unset string is written as a comment, so reading the file back does not set
  // samplepath to the text "<NULL>".
  const std::string body =
      "\n### Video ###\n"
      "window                  1\n"
      "frameskip               3\n"
      "gamma                   1.500000\n"
      "\n### Paths ###\n"
      "biospath                bios\n"
      "# samplepath            <NULL> (not set)\n";
  // The title adds a heading line in front and an empty line at the end; with a null title the
  // body stands alone.
  for (const char* title : {"t.ini", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(title ? title : "no title");
    FILE* f = std::tmpfile();
    EXPECT_EQ(rc_stream_emit(rc, f, title), 0);
    std::string text(4096, '\0');
    // The stream still stands at the end of what was written, so its position is the length; it
    // has to be read before the rewind.
    text.resize(std::ftell(f));
    std::rewind(f);
    ASSERT_EQ(std::fread(text.data(), 1, text.size(), f), text.size());
    std::fclose(f);
    EXPECT_EQ(text, title ? "### t.ini ###\n" + body + "\n" : body);
  }
  rc_delete(rc);
}

TEST(RcFileEmit, WritesOrAppendsAndReadsBack) {
  testsupport::TempDir dir;
  const std::string path = (dir.path / "plen.ini").string();
  Parser p;
  // Each of the four values differs from its default, so the second parser can match them only by
  // reading them from the file.
  ASSERT_EQ(p.parse({"-w", "-fs", "7", "-gamma", "1.5", "-rp", "roms"}), 0);
  // The last argument chooses between replacing the file, 0, and appending to it, 1.
  ASSERT_EQ(rc_file_emit(p.rc, path.c_str(), 0), 0);
  const std::string text = testsupport::read_file(path);
  EXPECT_EQ(text.rfind("### " + path + " ###\n\n### Video ###\nwindow ", 0), 0u) << text;

  Parser q;
  CaptureStderr();
  // Without continue, a single line the parser could not read back would make this -1, so the 0
  // covers the whole written file, title and comments included.
  EXPECT_EQ(rc_file_parse(q.rc, path.c_str(), 1, 0), 0);
  EXPECT_EQ(GetCapturedStderr(), "info: trying to parse: " + path + "\n");
  for (const char* option : {"window", "frameskip", "gamma", "biospath"})
    EXPECT_EQ(q.stored(option), p.stored(option)) << option;

  ASSERT_EQ(rc_file_emit(p.rc, path.c_str(), 1), 0);
  // Appending writes the complete listing again, heading included, so the file holds the same text
  // twice.
  EXPECT_EQ(testsupport::read_file(path), text + text);
  ASSERT_EQ(rc_file_emit(p.rc, path.c_str(), 0), 0);
  EXPECT_EQ(testsupport::read_file(path), text);

  // Writing into a folder that does not exist fails with -1, whereas reading an absent file below
  // gives 0: a configuration file is optional. The messages of both are left unchecked.
  EXPECT_EQ(rc_file_emit(p.rc, (dir.path / "no" / "such.ini").c_str(), 0), -1);
  CaptureStderr();
  EXPECT_EQ(rc_file_parse(q.rc, (dir.path / "absent.ini").c_str(), 1, 0), 0);
  GetCapturedStderr();
}

// Taking the larger of the two sizes keeps a text that is longer than the width whole instead of
// cutting it.
std::string padded(std::string text, std::size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

// Takes a plain function pointer and a context pointer, so a lambda passed here must capture
// nothing and get its data through the context. The length comes from the stream's position after
// writing, and the text is shortened to what was really read.
std::string captured_output(void (*write)(FILE*, void*), void* context) {
  FILE* f = std::tmpfile();
  write(f, context);
  std::string text(static_cast<std::size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  std::size_t got = std::fread(text.data(), 1, text.size(), f);
  std::fclose(f);
  text.resize(got);
  return text;
}

// One row for each kind a listing shows, plus a deleted row and one without help. Several rows
// share a destination, which is harmless because the usage and man page listings print names and
// help, not values.
struct ListingTables {
  int i = 0;
  float f = 0;
  char* s = nullptr;
  FILE* file = nullptr;
  OptionRow rows[13] = {
      {"Video", nullptr, OPT_SEPARATOR, nullptr, nullptr, 0, 0, nullptr, nullptr, 0},
      {"window", "w", OPT_BOOL, &i, nullptr, 0, 0, nullptr, "run in a window", 0},
      {"biospath", "rp", OPT_STRING, &s, nullptr, 0, 0, nullptr, "path to BIOS files", 0},
      {"frameskip", "fs", OPT_INT, &i, nullptr, 0, 0, nullptr, "set frameskip", 0},
      {"help", "h", OPT_SET_INT, &i, nullptr, 1, 0, nullptr, "show help message", 0},
      {"clones", nullptr, OPT_BOOL, &i, nullptr, 0, 0, nullptr, nullptr, 0},
      {"gone", nullptr, OPT_DELETED, &i, nullptr, 0, 0, nullptr, "deleted", 0},
      {"Misc", nullptr, OPT_SEPARATOR, nullptr, nullptr, 0, 0, nullptr, nullptr, 0},
      {"gamma", nullptr, OPT_FLOAT, &f, nullptr, 0, 0, nullptr, "gamma correction", 0},
      {"record", "rec", OPT_FILE, &file, nullptr, 1, 0, nullptr, "record input", 0},
      {"load", nullptr, OPT_HANDLER_ARG, nullptr, nullptr, 0, 0, nullptr, "load a state", 0},
      {"reset", nullptr, OPT_HANDLER, nullptr, nullptr, 0, 0, nullptr, "reset", 0},
      {},
  };
  rc_struct* rc = rc_new();
  ListingTables() { EXPECT_EQ(rc_register_option(rc, rows), 0); }
  ~ListingTables() { rc_delete(rc); }
};

TEST(RcPrintUsage, OptionColumnFormsAndGroupTitles) {
  ColumnsGuard columns("200");  // 199: columns of 79 and 120, nothing wraps
  ListingTables t;
  // Both columns are padded to their full width, the right one too, so the expected lines end in
  // blanks before the line feed.
  auto line = [](const char* left, const char* right) {
    return padded(left, 79) + padded(right, 120) + "\n";
  };
  // The word in angle brackets follows from the option's kind, and kinds that take no argument on
  // the command line have none. A bool shows [no] before both of its names. The deleted row is
  // absent, and missing help is replaced by a fixed text.
  const std::string expected = "\n*** Video ***\n" +
                               line("-[no]window / -[no]w", "run in a window") +
                               line("-biospath / -rp <string>", "path to BIOS files") +
                               line("-frameskip / -fs <int>", "set frameskip") +
                               line("-help / -h", "show help message") +
                               line("-[no]clones", "no help available") + "\n*** Misc ***\n" +
                               line("-gamma <float>", "gamma correction") +
                               line("-record / -rec <filename>", "record input") +
                               line("-load <arg>", "load a state") + line("-reset", "reset");
  EXPECT_EQ(captured_output([](FILE* f, void* c) {
              rc_print_usage(static_cast<ListingTables*>(c)->rc, f);
            }, &t),
            expected);
}

TEST(RcPrintUsage, OptionColumnHoldsAtMost511Characters) {
  ColumnsGuard columns("2000");  // a left column of 799
  // With its dash the name makes 601 characters. The limit of 511 leaves the dash and 510 letters,
  // and the " <int>" that would follow is lost as well. The left column of 799 is wide enough that
  // the cut cannot come from wrapping.
  const std::string name(600, 'n');
  int value = 0;
  OptionRow rows[] = {{name.c_str(), nullptr, OPT_INT, &value, nullptr, 0, 0, nullptr, "x", 0}, {}};
  rc_struct* rc = rc_new();
  ASSERT_EQ(rc_register_option(rc, rows), 0);
  const std::string text = captured_output(
      [](FILE* f, void* c) { rc_print_usage(static_cast<rc_struct*>(c), f); }, rc);
  EXPECT_EQ(text, padded("-" + std::string(510, 'n'), 799) + padded("x", 1200) + "\n");
  rc_delete(rc);
}

TEST(RcManpageListing, SameSixPiecesInManPageForm) {
  ListingTables t;
  // The lines are neither padded nor wrapped, so no width has to be fixed for this test. The
  // doubled backslash in the source is a single one in the output.
  const std::string expected =
      ".It \\fB*** Video ***\\fR\n"
      ".It Fl [no]window , [no]w\nrun in a window\n"
      ".It Fl biospath , rp Ar string\npath to BIOS files\n"
      ".It Fl frameskip , fs Ar int\nset frameskip\n"
      ".It Fl help , h\nshow help message\n"
      ".It Fl [no]clones\nno help available\n"
      ".It \\fB*** Misc ***\\fR\n"
      ".It Fl gamma Ar float\ngamma correction\n"
      ".It Fl record , rec Ar filename\nrecord input\n"
      ".It Fl load Ar arg\nload a state\n"
      ".It Fl reset\nreset\n";
  EXPECT_EQ(captured_output([](FILE* f, void* c) {
              rc_manpage_listing(static_cast<ListingTables*>(c)->rc, f);
            }, &t),
            expected);
}

// The lines hold the pieces without padding; the two widths say how far the test pads them. They
// are written out rather than computed from COLUMNS, so the split is checked too.
struct WrapCase {
  const char* name;
  const char* columns;  // COLUMNS, or null for unset
  const char* left;
  const char* right;
  std::size_t left_width;
  std::size_t right_width;
  std::vector<std::pair<const char*, const char*>> lines;
};

TEST(RcWrapInTwoColumns, WidthsWordsAndLineFeeds) {
  // One column of the setting is left unused and the left side gets two fifths of the rest,
  // rounded down: 80 gives 79, then 31 and 48; 20 gives 19, then 7 and 12. A piece is at most one
  // shorter than its column, which keeps a gap between the two. So at 7 "-biospath" is cut after
  // "-biosp", and at widths 2 and 3 "-h" and "show help" come out one and two letters at a time.
  const WrapCase cases[] = {
      {"unset gives 80", nullptr, "-[no]window / -[no]w", "run in a window/run on full screen", 31,
       48, {{"-[no]window / -[no]w", "run in a window/run on full screen"}}},
      {"unset, a long help wraps at word ends", nullptr, "-list / -ls",
       "List supported games matching gamename, or all, gamename may contain * and ? wildcards",
       31, 48,
       {{"-list / -ls", "List supported games matching gamename, or all,"},
        {"", "gamename may contain * and ? wildcards"}}},
      {"20 gives 7 and 12", "20", "-fs <int>", "set frameskip explicitly", 7, 12,
       {{"-fs", "set"}, {"<int>", "frameskip"}, {"", "explicitly"}}},
      {"a word longer than its column is cut", "20", "-biospath", "abcdefghijklmnop", 7, 12,
       {{"-biosp", "abcdefghijk"}, {"ath", "lmnop"}}},
      {"a blank just past the column ends the piece", "20", "x", "abcdefghijk lmn", 7, 12,
       {{"x", "abcdefghijk"}, {"", "lmn"}}},
      {"a line feed ends the piece", "20", "x", "a\nb", 7, 12, {{"x", "a"}, {"", "b"}}},
      {"blanks and line feeds after a piece are skipped", "20", "x", "one\n\n  two", 7, 12,
       {{"x", "one"}, {"", "two"}}},
      {"a leading line feed gives an empty piece", "20", "x", "\nabc", 7, 12,
       {{"x", ""}, {"", "abc"}}},
      {"3 counts as 6, so 2 and 3", "3", "-h", "show help", 2, 3,
       {{"-", "sh"}, {"h", "ow"}, {"", "he"}, {"", "lp"}}},
      {"5 counts as 6", "5", "ab", "c", 2, 3, {{"a", "c"}, {"b", ""}}},
      {"not a number counts as 6", "wide", "ab", "c", 2, 3, {{"a", "c"}, {"b", ""}}},
      {"nothing to write", "20", "", "", 7, 12, {}},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    ColumnsGuard columns(c.columns);
    // Output goes on until both texts are used up, and the one that ends first is padded with
    // blanks, as the empty strings in the cases show. With two empty texts there are no lines and
    // nothing is expected.
    std::string expected;
    for (const auto& [left, right] : c.lines)
      expected += padded(left, c.left_width) + padded(right, c.right_width) + "\n";
    // The two texts travel as one pair because the writing function has a single context pointer.
    // The const is cast away to fit that pointer and put back inside the lambda.
    const std::pair<const char*, const char*> texts{c.left, c.right};
    EXPECT_EQ(captured_output(
                  [](FILE* f, void* p) {
                    auto* t = static_cast<const std::pair<const char*, const char*>*>(p);
                    wrap_in_two_columns(f, t->first, t->second);
                  },
                  const_cast<std::pair<const char*, const char*>*>(&texts)),
              expected);
  }
}

}  // namespace

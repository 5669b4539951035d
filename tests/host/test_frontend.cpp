// The front end's pieces over a small made-up driver list: the name pattern,
// the title rule, the clone filter, the listings and tables that the
// one-system build cannot show (clones, moved titles, long titles, status
// flags, several devices), the sort and the choice of the command.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "src/devices/device.h"
#include "src/host/docs.h"
#include "src/host/frontend.h"
#include "src/host/listings.h"
#include "src/host/options.h"
#include "src/machine/machine.h"
#include "src/machine/run_options.h"
#include "src/osd.h"
#include "src/run/wiring.h"
#include "support/globals_guard.h"
#include "src/systems/coleco.h"

namespace {

// Calls the pattern match, the title rule, the listings and the command choice directly in this
// process, over drivers made up by record(), and checks results and captured standard output.
// MadeUpList holds five systems whose parents, flags and devices are picked so that the tables
// show their special cells; its null-terminated pointer array is what the listings walk. The
// Frontend fixture clears the command options before each of its tests, because
// run_frontend_command() takes its choice from the global host_options and not from arguments.
SystemDriver record(const char* name, const SystemDriver* parent, const char* description, uint32_t flags = 0,
                    const DeviceEntry* devices = nullptr) {
  SystemDriver d{};
  d.source_path = "systems/made_up";
  d.parent = parent;
  d.name = name;
  d.description = description;
  d.year = "1990";
  d.maker = "Maker";
  d.device_list = devices;
  d.flags = flags;
  return d;
}

const SystemDriver placeholder = record("root", nullptr, nullptr, SYSFLAG_PLACEHOLDER);

// file_extensions is a run of zero-terminated strings closed by an empty one; the literal's own
// final zero serves as that empty one, so "bin\0rom\0" holds two extensions. The all-zero entry
// ends the table.
const DeviceEntry three_devices[] = {
    {.type = 1, .count = 1, .file_extensions = "bin\0rom\0"},
    {.type = 5, .count = 1, .file_extensions = nullptr},  // takes no extension
    {.type = 20, .count = 1, .file_extensions = "x\0"},   // a type beyond the table
    {},
};
const DeviceEntry no_devices[] = {{}};

// Main sets name the placeholder as parent; clones a real system.
struct MadeUpList {
  // The parent pointers and the address list point at members of this same object. A copy would
  // still point into the one it was copied from, so tests that need a fresh list build a new one.
  SystemDriver foo = record("foo", &placeholder, "The Foo (Bar)", SYSFLAG_NOT_WORKING, three_devices);
  SystemDriver fooj = record("fooj", &foo, "The Foo (Bar, Japan)");  // works: foo reads No(1)
  // Its null parent is the other way to be a main set. The protection flag reads as not working in
  // the status table but is ignored by the manual's table.
  SystemDriver zed = record("zed", nullptr, "Zed(Prototype)", SYSFLAG_PROTECTION, no_devices);
  // The two long titles cover the graded cells: rough colours read Close and rough sound Partial,
  // while the clone below, with bad colours, no sound and no cocktail flip, reads No in each. As
  // neither works, lng gets a plain No, not No(1).
  SystemDriver lng = record("lng", &placeholder, "A Title Much Longer Than Any Of The Table Cells",
                            SYSFLAG_NOT_WORKING | SYSFLAG_ROUGH_COLOURS | SYSFLAG_ROUGH_SOUND);
  SystemDriver lngb = record("lngb", &lng, "A Title Much Longer Than Any (bootleg)",
                             SYSFLAG_NOT_WORKING | SYSFLAG_BAD_COLOURS | SYSFLAG_SILENT | SYSFLAG_NO_COCKTAIL_FLIP);
  std::vector<const SystemDriver*> list = {&foo, &fooj, &zed, &lng, &lngb, nullptr};
};

std::string captured(const std::function<void()>& print) {
  // Only one capture of standard output can be open at a time, so print must not call captured()
  // itself.
  testing::internal::CaptureStdout();
  print();
  return testing::internal::GetCapturedStdout();
}

// The lines of a text that begin with prefix.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos)
      end = text.size();
    // compare() stops at the end of the text, so a last line shorter than the prefix does not
    // match and nothing is read past the end.
    if (text.compare(at, prefix.size(), prefix) == 0)
      found.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return found;
}

class Frontend : public testing::Test {
 protected:
  testsupport::GlobalsGuard globals;
  MadeUpList m;
  void SetUp() override {
    globals.keep(host_options, run_options);
    // No command is chosen at first: a test sets the codes it needs, and what was set before
    // cannot switch one on. keep() above has to come before these changes.
    host_options.frontend_show_help = host_options.frontend_list_code = host_options.frontend_verify_code =
        host_options.frontend_ident_code = host_options.frontend_sort_code = 0;
    host_options.frontend_show_clones = 1;
    run_options.quiet_host = 0;
    wiring_install();  // the CPU and sound chip names
  }
};

TEST(PatternMatch, NamesMatchByTheirFirstEightCharactersWithWildcardsOnEitherSide) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // A "?" stands for one character or for the end of the name, and after that end the rest of the
  // pattern is no longer compared: "c?x" fits "c" and "cox" but not "coy". A "*" accepts whatever
  // follows, nothing included, yet the letters before it must be there, so "co*" does not fit "c".
  // "colecovision" and "colecovixx" agree in their first eight, "colecovi". Null and empty
  // patterns act like "*".
  const Case cases[] = {
      {"", "coleco", true},           {nullptr, "coleco", true},       {"*", "coleco", true},
      {"????????", "coleco", true},   {"????????", "c", true},         {"co*", "coleco", true},
      {"co*", "COLECOA", true},       {"co*", "co", true},             {"co*", "c", false},
      {"co*", "cx", false},           {"COLECO", "coleco", true},      {"coleco", "colecoa", false},
      {"c?", "c", true},              {"c?", "co", true},              {"c?", "col", false},
      {"c?x", "c", true},             {"c?x", "cox", true},            {"c?x", "coy", false},
      {"colecovi", "colecovision", true}, {"colecovision", "colecovixx", true}, {"*", "", true},
      {"a*b", "axyz", true},  // everything from the "*" on is wildcard
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern ? c.pattern : "(null)") + " / " + c.name);
    EXPECT_EQ(pattern8_match(c.pattern, c.name) == 0, c.matches);
    // With the arguments swapped the null and the wildcards come second, so either side has to
    // accept them.
    EXPECT_EQ(pattern8_match(c.name, c.pattern) == 0, c.matches);  // symmetric
  }
  // the sign of a mismatch is that of the comparison, ignoring case
  EXPECT_LT(pattern8_match("abc", "ABD"), 0);
  EXPECT_GT(pattern8_match("b*", "a"), 0);
}

TEST(TitleRule, TheDescriptionIsCutAtABlankAndParenthesisAndALeadingTheMovesBehind) {
  struct Case {
    const char* description;
    const char* text;
    bool moved;
    const char* variant;  // null: none
  };
  // The title ends at the first blank followed by a parenthesis, while the variant begins at the
  // first parenthesis, blank or not; so "Zed(Prototype)" keeps its whole text and has a variant
  // too. "The" moves only with a blank behind it, which leaves "Theater" and a bare "The" alone.
  const Case cases[] = {
      {"The Foo (Bar)", "Foo", true, "(Bar)"},
      {"The Foo", "Foo", true, nullptr},
      {"Foo (Bar) (Baz)", "Foo", false, "(Bar) (Baz)"},
      {"Zed(Prototype)", "Zed(Prototype)", false, "(Prototype)"},  // no blank: not cut
      {"Theater (US)", "Theater", false, "(US)"},
      {"the foo", "the foo", false, nullptr},  // only a capital T
      {"The", "The", false, nullptr},
      {"", "", false, nullptr},
      {nullptr, "", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description ? c.description : "(null)");
    SystemTitle t = system_title(c.description);
    EXPECT_EQ(t.text, c.text);
    EXPECT_EQ(t.moved, c.moved);
    // EXPECT_STREQ takes null on both sides as equal, so a title without a variant needs no check
    // of its own.
    EXPECT_STREQ(t.variant, c.variant);
  }
}

TEST_F(Frontend, AClonesParentIsARealSystemAndTheFilterHidesClonesOnlyWhenAsked) {
  struct Case {
    const SystemDriver* system;
    bool clone;
  };
  const Case cases[] = {{&m.foo, false}, {&m.fooj, true}, {&m.zed, false}, {&m.lngb, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system->name);
    EXPECT_EQ(system_is_clone(*c.system), c.clone);
    EXPECT_TRUE(shown_by_clone_filter(*c.system, 1));
    EXPECT_EQ(shown_by_clone_filter(*c.system, 0), !c.clone);
  }
}

TEST_F(Frontend, TheCatalogueListingsFollowThePatternAndTheCloneFilter) {
  struct Case {
    const char* name;
    std::function<int()> listing;
    std::string out;
  };
  const auto* list = m.list.data();
  // Texts are compared whole, blanks at the line ends too: the short list pads names to eight and
  // adds two blanks. The listings that take a pattern compare it with the short name, except
  // listgames, where "The Foo*" is matched against the description before its "The" is moved. zed
  // prints its variant twice because its title was not cut.
  const Case cases[] = {
      {"list, clones shown", [&] { return list_names(list, "*", 1); },
       "\nPLEN currently supports the following systems:\n\n"
       "foo       fooj      zed       lng       lngb      \n\nTotal Systems supported:    5\n"},
      {"list, clones hidden: the total still counts them", [&] { return list_names(list, "*", 0); },
       "\nPLEN currently supports the following systems:\n\n"
       "foo       zed       lng       \n\nTotal ROM sets displayed:    3 - Total Systems supported:    5\n"},
      {"listfull, clones shown: the variant follows the title", [&] { return list_full(list, "*", 1); },
       "Name:     Description:\n"
       "foo       \"Foo, The (Bar)\"\n"
       "fooj      \"Foo, The (Bar, Japan)\"\n"
       "zed       \"Zed(Prototype) (Prototype)\"\n"
       "lng       \"A Title Much Longer Than Any Of The Table Cells\"\n"
       "lngb      \"A Title Much Longer Than Any (bootleg)\"\n"},
      {"listfull, clones hidden: no variant", [&] { return list_full(list, "*", 0); },
       "Name:     Description:\n"
       "foo       \"Foo, The\"\n"
       "zed       \"Zed(Prototype)\"\n"
       "lng       \"A Title Much Longer Than Any Of The Table Cells\"\n"},
      {"listfull, a pattern", [&] { return list_full(list, "l*", 1); },
       "Name:     Description:\n"
       "lng       \"A Title Much Longer Than Any Of The Table Cells\"\n"
       "lngb      \"A Title Much Longer Than Any (bootleg)\"\n"},
      {"listgames: the pattern against the description", [&] { return list_games(list, "The Foo*", 1); },
       "1990 Maker                                Foo, The (Bar)\n"
       "1990 Maker                                Foo, The (Bar, Japan)\n"},
      {"listgames: the name is not matched", [&] { return list_games(list, "foo", 1); }, ""},
      {"listclones: a clone whose parent's name matches", [&] { return list_clones(list, "foo"); },
       "Name:    Clone of:\nfooj     foo     \n"},
      {"listclones: every clone, the filter does not apply", [&] { return list_clones(list, "*"); },
       "Name:    Clone of:\nfooj     foo     \nlngb     lng     \n"},
      {"listsourcefile", [&] { return list_source_files(list, "z*"); }, "zed      systems/made_up\n"},
      {"listroms: an exact name", [&] { return list_roms_of(list, "FOO"); }, ""},  // no ROM list
      {"listroms: the ROM list under the name as typed",
       [&] {
         // The made-up systems have no ROM list, so the real coleco serves here in a list of its
         // own; the capitals show that case is ignored in the search but kept in the heading.
         const SystemDriver* colecos[] = {&coleco, nullptr};
         return list_roms_of(colecos, "COLECO");
       },
       "This is the list of the ROMs required for driver \"COLECO\".\nName              Size       Checksum\n"
       "coleco.rom       8192 bytes  3aa93ef3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int result = -1;
    EXPECT_EQ(captured([&] { result = c.listing(); }), c.out);
    EXPECT_EQ(result, 0);
  }
  int result = 0;
  // list_roms_of() wants an exact name: the "*" is no wildcard here, and the miss gives status 1.
  EXPECT_EQ(captured([&] { result = list_roms_of(list, "fo*"); }), "Game \"fo*\" not supported!\n");
  EXPECT_EQ(result, 1);
}

TEST_F(Frontend, TheShortListEndsALineAfterEveryEighthName) {
  const char* names[] = {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9"};
  const std::string head = "\nPLEN currently supports the following systems:\n\n";
  const std::string eight = "a1        a2        a3        a4        a5        a6        a7        a8      \n";
  struct Case {
    int systems;
    std::string out;
  };
  // The eighth name closes its own line, so with eight a single line end gives the blank line
  // before the total; with nine the open second line has to be closed first, which takes two.
  const Case cases[] = {
      {8, head + eight + "\nTotal Systems supported:    8\n"},  // no line end of its own after the eighth
      {9, head + eight + "a9        \n\nTotal Systems supported:    9\n"},
      {0, head + "\nTotal Systems supported:    0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.systems) + " systems");
    std::vector<SystemDriver> systems;
    for (int i = 0; i < c.systems; ++i) systems.push_back(record(names[i], &placeholder, "A"));
    std::vector<const SystemDriver*> list;
    // Addresses are taken in a second loop because push_back() may move the elements while systems
    // is still growing.
    for (const SystemDriver& s : systems) list.push_back(&s);
    list.push_back(nullptr);
    EXPECT_EQ(captured([&] { list_names(list.data(), "*", 1); }), c.out);
  }
}

TEST_F(Frontend, TheStatusTableCutsTitlesAndMarksFamiliesWithAWorkingMember) {
  const auto* list = m.list.data();
  struct Case {
    int show_clones;
    std::vector<std::string> rows;
  };
  // foo reads No(1) since its clone fooj works, and keeps it with clones hidden, so the search for
  // a working relative covers systems that are not shown. Title cells hold 33 characters, which
  // cuts the long title after "Of T".
  const Case cases[] = {
      {1,
       {"| Foo, The (Bar)                   | No(1) |  Yes  |  Yes  |  Yes  | foo      |",
        "| Foo, The (Bar, Japan)            |  Yes  |  Yes  |  Yes  |  Yes  | fooj     |",
        "| Zed(Prototype) (Prototype)       |   No  |  Yes  |  Yes  |  Yes  | zed      |",
        "| A Title Much Longer Than Any Of T|   No  | Close |Partial|  Yes  | lng      |",
        "| A Title Much Longer Than Any (boo|   No  |   No  |   No  |   No  | lngb     |"}},
      {0,
       {"| Foo, The                         | No(1) |  Yes  |  Yes  |  Yes  | foo      |",
        "| Zed(Prototype)                   |   No  |  Yes  |  Yes  |  Yes  | zed      |",
        "| A Title Much Longer Than Any Of T|   No  | Close |Partial|  Yes  | lng      |"}},
  };
  const std::string variants_note = "Variants of the same game are not included";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.show_clones ? "clones shown" : "clones hidden");
    std::string out = captured([&] { list_status_table(list, "*", c.show_clones); });
    std::vector<std::string> rows = lines_starting(out, "| ");
    ASSERT_GE(rows.size(), 2u);
    rows.erase(rows.begin(), rows.begin() + 2);  // the two head lines
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(out.find(variants_note) != std::string::npos, !c.show_clones);
  }
}

TEST_F(Frontend, TheManualsTableCutsAtFortyAndIgnoresTheProtectionFlag) {
  const auto* list = m.list.data();
  struct Case {
    int show_clones;
    const char* pattern;
    std::vector<std::string> rows;
  };
  // Forty characters cut the long title after "Of The Tabl", while "A Title Much Longer Than Any
  // (bootleg)", 38 long, now fits whole.
  const Case cases[] = {
      {1, "*",
       {"| Foo, The (Bar)                          | No(1) |  Yes  |  Yes  | foo      |",
        "| Foo, The (Bar, Japan)                   |  Yes  |  Yes  |  Yes  | fooj     |",
        "| Zed(Prototype) (Prototype)              |  Yes  |  Yes  |  Yes  | zed      |",
        "| A Title Much Longer Than Any Of The Tabl|   No  | Close |Partial| lng      |",
        "| A Title Much Longer Than Any (bootleg)  |   No  |   No  |   No  | lngb     |"}},
      {0, "*",
       {"| Foo, The                                | No(1) |  Yes  |  Yes  | foo      |",
        "| Zed(Prototype)                          |  Yes  |  Yes  |  Yes  | zed      |",
        "| A Title Much Longer Than Any Of The Tabl|   No  | Close |Partial| lng      |"}},
      {1, "nothing", {}},  // the whole manual with an empty table
  };
  const std::string variants_note = "Variants of the same system are not included";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.show_clones ? "clones shown, " : "clones hidden, ") + c.pattern);
    // The capitals show that the option is recognised in any case.
    std::string out = captured([&] { write_documentation(list, c.pattern, "-LISTTEXT", c.show_clones); });
    std::vector<std::string> rows = lines_starting(out, "| ");
    ASSERT_GE(rows.size(), 2u);
    rows.erase(rows.begin(), rows.begin() + 2);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(out.find(variants_note) != std::string::npos, !c.show_clones);
    EXPECT_NE(out.find("KEYS: see readme.txt\n"), std::string::npos);  // to its end
  }
}

TEST_F(Frontend, TheDeviceTableListsEveryRowUnderTheFirstAndUnknownForNone) {
  const auto* list = m.list.data();
  const std::string head =
      " SYSTEM      DEVICE NAME (brief)   IMAGE FILE EXTENSIONS SUPPORTED    \n"
      "----------  --------------------  ------------------------------------\n";
  struct Case {
    const char* pattern;
    std::string out;
  };
  // The system name stands on the first row of its devices only; the rows below are indented by as
  // much. A null table and an empty one both give a single UNKNOWN row.
  const Case cases[] = {
      {"*", head +
                "foo          cartridge   (cart)   .bin  .rom  \n"
                "             cassette    (cass)   \n"
                "             UNKNOWN     (UNKNOWN)   .x    \n"
                "fooj         UNKNOWN     \n"  // no device list
                "zed          UNKNOWN     \n"  // an empty one; clones are not filtered
                "lng          UNKNOWN     \n"
                "lngb         UNKNOWN     \n"},
      {"z*", head + "zed          UNKNOWN     \n"},
      {"nothing", head},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(captured([&] { write_documentation(list, c.pattern, "-listdevices", 0); }), c.out);
  }
  // An option the writer does not know prints nothing, not even a head.
  EXPECT_EQ(captured([&] { write_documentation(list, "*", "-listsomething", 1); }), "");
}

TEST_F(Frontend, TheDetailedListNamesEveryCpuAndSoundEntry) {
  // A copy, so that the flag added below does not touch the setup of the real coleco driver.
  MachineSetup setup = *coleco.config;
  setup.cpus[0].type_word |= CPU_FLAG_MUTE_HALTS;  // marked as a sound CPU
  SystemDriver system = record("det", &placeholder, "Detailed");
  system.config = &setup;
  SystemDriver bare = record("bare", &placeholder, "No setup");  // as if every entry were empty
  const SystemDriver* list[] = {&system, &bare, nullptr};
  std::string dummies;
  // The line has eight CPU cells of nine characters and five sound cells of twelve. det fills the
  // first of each, which leaves seven Dummy cells and 48 blanks; bare, with a null config, has
  // eight Dummy cells and 60 blanks.
  for (int i = 0; i < 7; ++i) dummies += "Dummy    ";
  const std::string blanks(5 * 12, ' ');
  std::string out = captured([&] { list_details(list, "*", 1); });
  EXPECT_EQ(lines_starting(out, "det "),
            std::vector<std::string>{"det      made_up    [Z80   ] " + dummies + "1xSN76496   " + blanks.substr(12) +
                                     "Detailed"});
  EXPECT_EQ(lines_starting(out, "bare "),
            std::vector<std::string>{"bare     made_up    Dummy    " + dummies + blanks + "No setup"});
}

TEST_F(Frontend, TheCommandIsChosenInItsOrderAndHelpWinsOverEveryCommand) {
  struct Case {
    const char* name;
    const char* game;
    int help, list, verify, ident;
    int result;
    const char* out_starts;  // null: nothing on standard output
  };
  // The order of choice is help, listing, set check, identification; with none of them a name,
  // even an empty one, gives the run code and a null name gives help. Commands take a missing name
  // as "*", which listroms then looks up literally and fails.
  const Case cases[] = {
      {"no name, no command: help", nullptr, 0, 0, 0, 0, 0, "P.L.E.N. v0.37 BETA 15 (Dec 12 2001)\n"},
      {"a name, no command: the system runs", "foo", 0, 0, 0, 0, RUN_GAME_CODE, nullptr},
      {"an empty name, no command", "", 0, 0, 0, 0, RUN_GAME_CODE, nullptr},
      {"help with a listing and a name", "foo", 1, FRONTEND_LIST, 0, 0, 0, "P.L.E.N. v"},
      {"a listing without a name lists all", nullptr, 0, FRONTEND_LIST_FULL, 0, 0, 0, "Name:     Description:\nfoo "},
      {"a listing wins over a check", "foo", 0, FRONTEND_LIST_CLONES, 1, 1, 0, "Name:    Clone of:\n"},
      // foo has no ROM files: a good set wherever the ROM path points
      {"a code past the listings goes on to the check", "foo", 0, 23, 1, 0, 0, "1 romsets found, 1 were OK.\n"},
      {"a check wins over an identification", "foo", 0, 0, 5, 1, 0, "romset foo is good\n1 romsets found, 1 were OK.\n"},
      {"the identification", "foo.rom", 0, 0, 0, 2, 0, "foo.rom: No such file or directory\nERROR     foo.rom\n"},
      {"listroms without a name", nullptr, 0, FRONTEND_LIST_ROMS, 0, 0, 1, "Game \"*\" not supported!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MadeUpList fresh;
    host_options.frontend_show_help = c.help;
    host_options.frontend_list_code = c.list;
    host_options.frontend_verify_code = c.verify;
    host_options.frontend_ident_code = c.ident;
    int result = -1;
    testing::internal::CaptureStderr();
    std::string out = captured([&] { result = run_frontend_command(fresh.list.data(), c.game); });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, c.result);
    if (c.out_starts)
      EXPECT_EQ(out.substr(0, std::string(c.out_starts).size()), c.out_starts) << out;
    else
      EXPECT_EQ(out, "");
  }
}

TEST_F(Frontend, TheSortReordersTheListThatTheSystemChoiceSeesLater) {
  struct Case {
    const char* name;
    int sort;
    std::vector<std::string> order;
  };
  // After the common "A Title Much Longer Than Any " the clone has "(" (0x28) and lng has "O"
  // (0x4F). foo comes before fooj for the same reason, ")" being 0x29 and "," 0x2C.
  const Case cases[] = {
      {"none", 0, {"foo", "fooj", "zed", "lng", "lngb"}},
      {"by description, byte-wise", 1, {"lngb", "lng", "foo", "fooj", "zed"}},  // "(" before "O"
      {"by short name", 2, {"foo", "fooj", "lng", "lngb", "zed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The sort changes the pointer array in place, so each case starts from a new list in its
    // first order.
    MadeUpList fresh;
    host_options.frontend_sort_code = c.sort;
    EXPECT_EQ(run_frontend_command(fresh.list.data(), "foo"), RUN_GAME_CODE);
    std::vector<std::string> order;
    for (const SystemDriver* const* d = fresh.list.data(); *d; ++d) order.push_back((*d)->name);
    EXPECT_EQ(order, c.order);
  }
}

TEST(Comparators, CompareBytesWiseAndCaseSensitive) {
  SystemDriver a = record("abc", nullptr, "Zebra"), b = record("ABD", nullptr, "apple");
  // The comparators take pointers to the elements, which are pointers themselves, in the manner of
  // qsort().
  const SystemDriver *pa = &a, *pb = &b;
  EXPECT_LT(compare_by_description(&pa, &pb), 0);  // "Z" before "a"
  EXPECT_GT(compare_by_name(&pa, &pb), 0);         // "a" after "A"
  EXPECT_EQ(compare_by_name(&pa, &pa), 0);
}

TEST(PickFile, TheHostOffersNoFileChoiceOfItsOwn) {
  // Filled beforehand to show that the call leaves the caller's buffer alone when it returns 0.
  char name[16] = "untouched";
  for (int row = 0; row < 4; ++row) EXPECT_EQ(osd_pick_file_native(row, name), 0);
  EXPECT_STREQ(name, "untouched");
}

}  // namespace

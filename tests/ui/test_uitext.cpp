// The UI text table and the language file: the built-in texts, the lookup's
// fallback, translations and the language record read from a file, damaged
// files, and translations dropped by a new start and by the free.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "src/host/fileio.h"
#include "src/ui/uitext.h"

namespace {

// A language file as the host hands it over: a plain stream, read from the start.
struct LanguageFile {
  // Value-initialised, so its kind stays 0, a stream; the last test sets 1 for bytes held in
  // memory.
  FakeFileHandle handle{};
  explicit LanguageFile(const std::string& text) {
    // tmpfile() opens in binary mode, so carriage returns and NUL bytes reach the reader
    // unchanged, and the file vanishes when closed. It may return null, which read_language()
    // reports.
    handle.file = std::tmpfile();
    if (handle.file && !text.empty())
      std::fwrite(text.data(), 1, text.size(), handle.file);
    // Writing leaves the position at the end, where the reader would find nothing.
    if (handle.file)
      std::rewind(handle.file);
  }
  ~LanguageFile() {
    if (handle.file)
      std::fclose(handle.file);
  }
  // A copy would close the same stream a second time.
  LanguageFile(const LanguageFile&) = delete;
  LanguageFile& operator=(const LanguageFile&) = delete;
};

// The stream is closed on return, so lookups made afterwards rest on what uisting_init() has kept
// for itself. The null check does not stop the call.
int read_language(const std::string& text) {
  LanguageFile file(text);
  EXPECT_NE(file.handle.file, nullptr);
  return uisting_init(&file.handle);
}

using Translations = std::vector<std::pair<int, std::string>>;

// A text with its NUL bytes kept.
template <size_t N>
std::string with_nuls(const char (&text)[N]) {
  // N counts the literal's closing NUL, which is dropped. The explicit length is what keeps the
  // inner ones; building from the pointer alone would stop at the first.
  return std::string(text, N - 1);
}

// Every number shows its translation when listed, else its built-in text.
void expect_texts(const Translations& translated) {
  // Walks the whole table, so a translation landing on a wrong number fails just as a missing one
  // does.
  for (int n = 0; n < UI_TEXT_COUNT; ++n) {
    std::string want = ui_text_table[n];
    for (const auto& [number, text] : translated)
      if (number == n)
        want = text;
    EXPECT_EQ(ui_text_lookup(n), want) << "text " << n;
  }
}

// Starts every test without translations and frees whatever it loaded, since the texts are global.
class UiText : public testing::Test {
 protected:
  void SetUp() override { uisting_init(nullptr); }
  void TearDown() override { ui_text_free(); }
};

TEST_F(UiText, TheTableHolds123DistinctTextsThenItsNullEnd) {
  EXPECT_EQ(ui_text_table[UI_TEXT_COUNT], nullptr);
  std::set<std::string> seen;
  for (int n = 0; n < UI_TEXT_COUNT; ++n) {
    // Fatal, because the next line reads through the pointer.
    ASSERT_NE(ui_text_table[n], nullptr) << n;
    EXPECT_NE(ui_text_table[n][0], '\0') << n;
    // a file names a text by its wording, so two equal texts could not both be translated
    EXPECT_TRUE(seen.insert(ui_text_table[n]).second) << "text " << n << " repeats an earlier one";
  }
  struct Entry {
    int number;
    const char* text;
  };
  // Pins wording to number: a text inserted or moved would still be distinct but would shift the
  // numbers the other tests use. Entry 122 is the last of the 123.
  const Entry entries[] = {
      {0, "PLEN"},
      {2, "IF YOU ARE NOT LEGALLY ENTITLED TO PLAY \"%s\" ON THIS EMULATOR, PRESS ESC."},
      {31, "System Info not available"},
      {32, "\x11"},
      {33, "\x10"},
      {34, "\x18"},
      {35, "\x19"},
      {36, "\x1A"},
      {37, "\x1B"},
      {38, "There are known problems with this system"},
      {49, "The emulated system is a computer: "},
      {58, "Machine Usage & History"},
      {81, "(It already exists ?)"},
      {122, "One match found - added to list"},
  };
  for (const Entry& e : entries)
    EXPECT_STREQ(ui_text_table[e.number], e.text) << "text " << e.number;
}

TEST_F(UiText, WithoutAFileTheBuiltInTextsShowAndOtherNumbersGiveAnEmptyText) {
  EXPECT_STREQ(ui_text_lookup(4), "Return to Main Menu");
  expect_texts({});
  // The first two lie just outside either end of the table, and UI_TEXT_COUNT is the slot of the
  // null end, which must come back as an empty text rather than as null.
  for (int outside : {-1, UI_TEXT_COUNT, 1000, INT_MIN, INT_MAX}) {
    ASSERT_NE(ui_text_lookup(outside), nullptr) << outside;
    EXPECT_STREQ(ui_text_lookup(outside), "") << outside;
  }
  EXPECT_EQ(ui_language_info().version, 0);
  EXPECT_STREQ(ui_language_info().language, "");
}

// Inside [Strings] a line equal to a built-in text makes the next line its translation, whatever
// that line holds; other lines are dropped. In "On, Off, Aus" the line "Off" is used up as the
// translation of "On", and "Aus" then matches nothing.
TEST_F(UiText, AStringsSectionReplacesTheTextsItNames) {
  // Read as 254 characters and then 46; the second piece matches no text and is dropped.
  const std::string over_long(300, 'x');
  struct Case {
    const char* name;
    std::string file;
    Translations want;
  };
  const Case cases[] = {
      {"two pairs", "[Strings]\nReturn to Main Menu\nZum Hauptmenue\nPress Any Key\nTaste druecken\n",
       {{4, "Zum Hauptmenue"}, {6, "Taste druecken"}}},
      {"the program's name and an arrow glyph", "[Strings]\nPLEN\nPLEN-DE\n\x18\n^\n", {{0, "PLEN-DE"}, {34, "^"}}},
      {"the second pair for a text wins", "[Strings]\nOn\nAn\nOn\nEin\n", {{7, "Ein"}}},
      {"a translation line is never a candidate itself", "[Strings]\nOn\nOff\nAus\n", {{7, "Off"}}},
      {"a leading blank matches nothing; the next line is a candidate of its own",
       "[Strings]\n Return to Main Menu\nOff\nAus\n", {{8, "Aus"}}},
      {"comparisons are case-sensitive", "[Strings]\nreturn to main menu\nx\nOK\nJa\n", {{10, "Ja"}}},
      {"a carriage return before the line end matches nothing", "[Strings]\nOK\r\nJa\r\nOff\r\n", {}},
      {"a translation is taken as it stands", "[Strings]\nOn\n;An\nOff\n[Aus]\nNA\n  \\n\\t\\x41 \n",
       {{7, ";An"}, {8, "[Aus]"}, {9, "  \\n\\t\\x41 "}}},
      {"an empty translation line holds its line end", "[Strings]\nOK\n\nNA\nn/a\n", {{10, "\n"}, {9, "n/a"}}},
      {"empty and comment lines are skipped between pairs", "[Strings]\n\n;note\nOn\nAn\n", {{7, "An"}}},
      {"the last line has no translation after it", "[Strings]\nOn\nAn\nOff", {{7, "An"}}},
      {"a last translation without its line end", "[Strings]\nOff\nAus", {{8, "Aus"}}},
      {"lines before any section and in other sections", "On\nAn\n[Other]\nOff\nAus\n[strings]\nNA\nx\n", {}},
      {"a later section ends the strings", "[Strings]\nOn\nAn\n[LangInfo]\nOff\nAus\n", {{7, "An"}}},
      {"the header's name ends at its first ']'", "[Strings]junk]\nOn\nAn\n[]]Strings]\nOff\nAus\n",
       {{7, "An"}, {8, "Aus"}}},
      {"a header without its ']' names no known section", "[Strings\nOn\nAn\n", {}},
      // the reader takes 254 characters at a time: the rest of a longer line is a line of its own
      {"an over-long translation keeps its first 254 characters", "[Strings]\nOn\n" + over_long + "\nOff\nAus\n",
       {{7, std::string(254, 'x')}, {8, "Aus"}}},
      {"the piece after 254 characters is a candidate", "[Strings]\n" + std::string(254, 'y') + "Off\nAus\n",
       {{8, "Aus"}}},
  };
  // No free is needed between cases, as each read replaces the translations of the one before. The
  // result is 0 even when nothing in the file matched.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_language(c.file), 0);
    expect_texts(c.want);
  }
}

// One file naming every built-in text, the glyph texts and the last among
// them: each number shows its own translation.
TEST_F(UiText, EveryBuiltInTextCanBeTranslated) {
  std::string file = "[Strings]\n";
  Translations want;
  for (int n = 0; n < UI_TEXT_COUNT; ++n) {
    want.emplace_back(n, "text " + std::to_string(n));
    // The wording comes from the table itself and the translation from the expected list, so file
    // and expectation cannot drift apart.
    file += std::string(ui_text_table[n]) + "\n" + want.back().second + "\n";
  }
  EXPECT_EQ(read_language(file), 0);
  expect_texts(want);
}

TEST_F(UiText, TheLangInfoSectionFillsTheLanguageRecord) {
  struct Case {
    const char* name;
    std::string file;
    int32_t version;
    const char* language;
    const char* font;
    // Null stands for the longest value, 247 letters, which the loop builds itself.
    const char* author;
  };
  // The key ends at the first '=' after any leading ones and is compared exactly. "==Language=a=b"
  // gives the key "Language" and the value "a=b", while "Version = 3" has the key "Version " with
  // a blank and is ignored.
  const Case cases[] = {
      {"every key", "[LangInfo]\nVersion=3\nLanguage=Deutsch\nFont=latin1\nAuthor=A. Autor\n", 3, "Deutsch", "latin1",
       "A. Autor"},
      {"blanks around '=' make other keys", "[LangInfo]\nVersion = 3\nLanguage =Deutsch\nFont= latin1\n", 0, "", " latin1",
       ""},
      {"leading '=' are passed over; the value keeps later ones", "[LangInfo]\n==Language=a=b\n", 0, "a=b", "", ""},
      {"an empty value leaves the earlier one", "[LangInfo]\nLanguage=Dansk\nLanguage=\nAuthor\n", 0, "Dansk", "", ""},
      {"the version is the number the text starts with", "[LangInfo]\nVersion=-12abc\n", -12, "", "", ""},
      {"a version past 32 bits stops at the limit", "[LangInfo]\nVersion=99999999999999999999\n", INT32_MAX, "", "", ""},
      {"keys are case-sensitive and unknown keys ignored", "[LangInfo]\nlanguage=x\nColour=blue\nFont=f\n", 0, "", "f", ""},
      {"keys outside the section", "Language=x\n[Strings]\nAuthor=y\n[langinfo]\nFont=z\n", 0, "", "", ""},
      {"a carriage return stays in the value", "[LangInfo]\nAuthor=me\r\n", 0, "", "", "me\r"},
      {"the longest value a read can hold", "[LangInfo]\nAuthor=" + std::string(300, 'a') + "\n", 0, "", "",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_language(c.file), 0);
    const LangInfo& info = ui_language_info();
    EXPECT_EQ(info.version, c.version);
    EXPECT_STREQ(info.language, c.language);
    EXPECT_STREQ(info.font, c.font);
    // "Author=" takes 7 of the 254 characters of one read
    EXPECT_EQ(info.author, c.author ? std::string(c.author) : std::string(254 - 7, 'a'));
    // Neither section leaks into the other: record keys never produce a translation.
    expect_texts({});
  }
}

TEST_F(UiText, DamagedFilesChangeOnlyWhatTheyNameCorrectly) {
  // Byte 10 is a line feed, so this makes two lines: one starting with a NUL, and one of bytes 11
  // to 255 that fits a single read. The '[' falls inside the second line and so opens no section,
  // which keeps the pair after it valid.
  std::string binary;
  for (int b = 0; b < 256; ++b)
    binary += static_cast<char>(b);
  struct Case {
    const char* name;
    std::string file;
    Translations want;
  };
  // In the over-long case the 254 'z' fill one read, so "[Other]" starts the next and counts as a
  // header. That ends the strings section, and "On" stays untranslated.
  const Case cases[] = {
      {"empty file", "", {}},
      {"only a line feed", "\n", {}},
      {"a lone '['", "[", {}},
      {"a section header of ']' only", "[]]]\nOn\nAn\n", {}},
      {"every byte value, then a good pair", "[Strings]\n" + binary + "\nOn\nAn\n", {{7, "An"}}},
      {"a NUL hides the rest of its line only", with_nuls("[Strings]\nOn\nA\0n\nOf\0f\nNA\nn/a\n"),
       {{7, "A"}, {9, "n/a"}}},
      {"a NUL at a line's start", with_nuls("[Strings]\n\0On\nOff\nAus\n"), {{8, "Aus"}}},
      {"'=' lines and escapes in the strings", "[Strings]\n=On\n\\On\nOn=\nOff\n\\x41\\", {{8, "\\x41\\"}}},
      {"a header that is a piece of an over-long line",
       "[Strings]\n" + std::string(254, 'z') + "[Other]\nOn\nAn\n", {}},
      {"a LangInfo line of 254 '='", "[LangInfo]\n" + std::string(254, '=') + "\n[Strings]\nOK\nJa\n", {{10, "Ja"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_language(c.file), 0);
    expect_texts(c.want);
  }
}

// A file cut after any byte gives only translations the whole file gives,
// each the start of its whole translation, and never anything else.
TEST_F(UiText, AFileCutAtAnyByteGivesThePartsItStillHolds) {
  // Mixes a comment, a record with an empty value, an empty translation and a glyph text, so that
  // the cuts fall inside each kind of line.
  const std::string whole =
      "; a language\n[LangInfo]\nVersion=2\nLanguage=Francais\nFont=\n"
      "[Strings]\nReturn to Main Menu\nRetour au menu\nOn\n\nCheats\nTriches\n\x1b\n<-\n";
  const Translations full = {{4, "Retour au menu"}, {7, "\n"}, {93, "Triches"}, {37, "<-"}};
  // Fatal: the whole file is the yardstick for every cut below.
  ASSERT_EQ(read_language(whole), 0);
  expect_texts(full);
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
    EXPECT_EQ(read_language(whole.substr(0, cut)), 0);
    for (int n = 0; n < UI_TEXT_COUNT; ++n) {
      std::string shown = ui_text_lookup(n);
      // Still built in, which is fine for any cut; only a changed text has to be justified by the
      // whole file.
      if (shown == ui_text_table[n])
        continue;
      std::string want;
      for (const auto& [number, text] : full)
        if (number == n)
          want = text;
      // Empty means that the whole file does not translate this number, so the cut has invented a
      // translation.
      EXPECT_FALSE(want.empty()) << "text " << n << " translated as \"" << shown << "\"";
      // A cut may shorten a translation but not alter it: "Ret" passes for "Retour au menu".
      EXPECT_EQ(want.compare(0, shown.size(), shown), 0) << "text " << n << ": \"" << shown << "\"";
    }
    // A starts-with test; an empty language passes as well, as when the cut comes before its line.
    EXPECT_EQ(std::string("Francais").rfind(ui_language_info().language, 0), 0u);
  }
}

TEST_F(UiText, AHugeFileOfJunkStillGivesItsGoodPairs) {
  std::string file = "[Strings]\n";
  // A fixed seed repeats the same junk on every run, so a failure can be reproduced.
  uint32_t seed = 12345;
  file.reserve(4u << 20);
  while (file.size() < (4u << 20)) {
    seed = seed * 1103515245u + 12345u;
    // Takes the top byte, because the low bits of such a generator repeat after short periods.
    file += static_cast<char>(seed >> 24);
  }
  // The line feed ends the last junk line, and the header is given again because junk could have
  // opened another section.
  file += "\n[Strings]\nDisabled\nAus\n";
  EXPECT_EQ(read_language(file), 0);
  EXPECT_STREQ(ui_text_lookup(92), "Aus");
}

TEST_F(UiText, ANewStartReplacesEveryTranslationAndTheFreeDropsThemAll) {
  read_language("[LangInfo]\nAuthor=first\n[Strings]\nPLEN\nerste\nOn\nAn\n");
  expect_texts({{0, "erste"}, {7, "An"}});
  // Names neither "PLEN" nor "On", so both have to fall back to their built-in texts.
  read_language("[Strings]\nOff\nAus\n");
  expect_texts({{8, "Aus"}});
  EXPECT_STREQ(ui_language_info().author, "") << "the record is cleared by the new start";
  ui_text_free();
  expect_texts({});
  ui_text_free();  // a second free finds nothing left
  // Loading has to work again after the free.
  read_language("[Strings]\nOK\nJa\n");
  expect_texts({{10, "Ja"}});
  // A null handle succeeds and still drops the earlier translations.
  EXPECT_EQ(uisting_init(nullptr), 0);
  expect_texts({});
}

TEST_F(UiText, AHandleThatIsNoStreamReadsAsAnEmptyFile) {
  // Valid contents on purpose: if they were read, "On" would show "An" and the check below would
  // fail.
  uint8_t bytes[] = "[Strings]\nOn\nAn\n";
  FakeFileHandle in_memory{};
  in_memory.kind = 1;
  in_memory.data = bytes;
  // Leaves out the literal's closing NUL.
  in_memory.length = sizeof bytes - 1;
  EXPECT_EQ(uisting_init(&in_memory), 0);
  expect_texts({});
}

}  // namespace

// The history and information data files read from real files: entries found
// by their first listed name in any case, sections copied with their words,
// commas and paragraph breaks, both line-end styles, the parent's text for a
// clone, missing files, and texts cut to the buffer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "src/machine/machine.h"
#include "src/run/wiring.h"
#include "src/ui/datafile.h"
#include "src/systems/coleco.h"
#include "tests/support/globals_guard.h"

namespace {

class Datafile : public testing::Test {
 protected:
  void SetUp() override {
    wiring_install();  // the system list
    globals.keep(datafile_state);
    // one pair of files per process: ctest runs these cases side by side
    const std::string stem = testing::TempDir() + "datafile_" + std::to_string(getpid());
    history_path = stem + "_history.dat";
    info_path = stem + "_info.dat";
    std::remove(history_path.c_str());
    std::remove(info_path.c_str());
    datafile_state.history_filename = history_path.c_str();
    datafile_state.tobuinfo_filename = info_path.c_str();
    datafile_indexes_free();
  }
  void TearDown() override { datafile_indexes_free(); }

  static void write(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  // The text for the system with fresh indexes, and the result.
  std::pair<int, std::string> text_for(const SystemDriver* system, int size = 4096) {
    datafile_indexes_free();
    std::vector<char> buffer(static_cast<size_t>(size), '#');
    const int result = driver_history_text(system, buffer.data(), size);
    return {result, std::string(buffer.data())};
  }

  testsupport::GlobalsGuard globals;
  std::string history_path, info_path;
};

TEST_F(Datafile, SectionsComeOutAsWordsCommasAndParagraphBreaks) {
  struct Case {
    const char* name;
    std::string history;
    int result;
    std::string text;
  };
  const std::string paragraph = "$bio\n\nalpha beta\n, gamma\n\n$end\n";
  const Case cases[] = {
      {"a paragraph with a lone comma", "$info=coleco\n" + paragraph, 0, "\nalpha beta, gamma \n"},
      {"carriage-return line ends", "$info=coleco\r\n$bio\r\n\r\nalpha beta\r\n, gamma\r\n\r\n$end\r\n", 0,
       "\nalpha beta, gamma \n"},
      {"the entry word in capitals", "$INFO=coleco\n" + paragraph, 0, "\nalpha beta, gamma \n"},
      {"a longer entry word", "$information = coleco\n" + paragraph, 0, "\nalpha beta, gamma \n"},
      {"an unknown name before the known one", "$info=nosuch,COLECO\n" + paragraph, 0, "\nalpha beta, gamma \n"},
      {"only unknown names", "$info=nosuch,other\n" + paragraph, 1, ""},
      {"no equals sign", "$info coleco\n" + paragraph, 1, ""},
      {"the entry without the section", "$info=coleco\n$tobu\n\nother\n\n$end\n", 1, ""},
      {"the next entry ends the search", "$info=coleco\n$end\n$info=nosuch\n" + paragraph, 1, ""},
      {"equals and words after a break", "$info=coleco\n$bio\na = b\n\n\n\nc\n$end\n", 0, "a = b \n\n\nc $end "},
      {"a dollar word inside a paragraph", "$info=coleco\n$bio\none $two three\n\n$end", 0, "one $two three \n"},
      {"the file ends inside the section", "$info=coleco\n$bio\nlast word", 0, "last word "},
      // passed over between words, kept inside one
      {"control bytes", std::string("$info=coleco\n$bio\nx \x01y\x02 z\n\n$end"), 0, "x y\x02 z \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write(history_path, c.history);
    const auto [result, text] = text_for(&coleco);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(text, c.text);
  }
}

// The history, then the information; a clone takes what its parent has; a
// missing file is simply not found.
TEST_F(Datafile, HistoryAndInformationFromTheSystemOrItsParents) {
  const SystemDriver clone = [] {
    SystemDriver d = coleco;
    d.name = "colclone";
    d.parent = &coleco;
    return d;
  }();
  struct Case {
    const char* name;
    const char* history;  // null: no file
    const char* info;
    const SystemDriver* system;
    int result;
    std::string text;
  };
  const Case cases[] = {
      {"no files", nullptr, nullptr, &coleco, 1, ""},
      {"history only", "$info=coleco\n$bio\nH\n\n$end\n", nullptr, &coleco, 0, "H \n"},
      {"information only", nullptr, "$info=coleco\n$tobu\nI\n\n$end\n", &coleco, 0, "I \n"},
      {"both, history first", "$info=coleco\n$bio\nH\n\n$end\n", "$info=coleco\n$tobu\nI\n\n$end\n", &coleco, 0,
       "H \nI \n"},
      {"a clone shows its parent's", "$info=coleco\n$bio\nH\n\n$end\n", nullptr, &clone, 0, "H \n"},
      {"a file with no entry for it", "$info=nosuch\n$bio\nH\n\n$end\n", nullptr, &coleco, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(history_path.c_str());
    std::remove(info_path.c_str());
    if (c.history)
      write(history_path, c.history);
    if (c.info)
      write(info_path, c.info);
    const auto [result, text] = text_for(c.system);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(text, c.text);
  }
}

// A text is cut before the first token that does not fit, the terminator
// always kept; what is left for the information may be nothing, and its
// section still counts.
TEST_F(Datafile, ATextLongerThanTheBufferIsCutBeforeTheTokenThatDoesNotFit) {
  write(history_path, "$info=coleco\n$bio\nabc defg hi\n\n$end\n");
  struct Case {
    int size;
    std::string text;
  };
  const Case cases[] = {{1, ""}, {4, ""}, {5, "abc "}, {9, "abc "}, {10, "abc defg "}, {13, "abc defg hi "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const auto [result, text] = text_for(&coleco, c.size);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(text, c.text);
  }
  std::remove(history_path.c_str());
  write(info_path, "$info=coleco\n$tobu\nlong information\n\n$end\n");
  EXPECT_EQ(text_for(&coleco, 1), (std::pair<int, std::string>{0, ""}));
}

// The index is built on the first call and kept: a file changed afterwards
// is read at the old offsets.
TEST_F(Datafile, TheIndexIsKeptForTheRun) {
  write(history_path, "$info=coleco\n$bio\nfirst\n\n$end\n");
  std::vector<char> buffer(256);
  ASSERT_EQ(driver_history_text(&coleco, buffer.data(), 256), 0);
  EXPECT_STREQ(buffer.data(), "first \n");
  write(history_path, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n$info=coleco\n$bio\nsecond\n\n$end\n");
  EXPECT_EQ(driver_history_text(&coleco, buffer.data(), 256), 1) << "the kept row points into the old layout";
  datafile_indexes_free();
  EXPECT_EQ(driver_history_text(&coleco, buffer.data(), 256), 0);
  EXPECT_STREQ(buffer.data(), "second \n");
}

}  // namespace

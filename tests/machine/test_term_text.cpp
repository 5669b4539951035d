// Text for the terminal: control characters from outside text come out as
// \xNN, the program's own line layout and every printable byte (UTF-8
// included) as they are, and a formatted text longer than the first buffer
// whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "src/machine/term_text.h"

namespace {

std::string printed(const char* format, const std::string& argument) {
  FILE* f = std::tmpfile();
  const int written = term_printf(f, format, argument.c_str());
  std::string text;
  std::rewind(f);
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  std::fclose(f);
  EXPECT_EQ(written, static_cast<int>(text.size()));
  return text;
}

TEST(TermText, ControlCharactersAreEscapedAndTheRestPasses) {
  struct Case {
    const char* name;
    std::string text;
    std::string out;
  };
  const Case cases[] = {
      {"screen clear", "\x1b[2J.rom", "\\x1b[2J.rom"},
      {"bell, backspace, form feed, vertical tab", "a\a\b\f\vb", "a\\x07\\x08\\x0c\\x0bb"},
      {"first and last C0 bytes, and DEL", std::string("\x01\x1f\x7f", 3), "\\x01\\x1f\\x7f"},
      {"line feed, carriage return and tab pass", "one\ttwo\r\nthree", "one\ttwo\r\nthree"},
      {"printable ASCII passes", " !\"#\\~", " !\"#\\~"},
      {"UTF-8 passes", "caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
      {"UTF-8 C1 controls are escaped", "a\xc2\x9b" "2Jb\xc2\x80", "a\\xc2\\x9b2Jb\\xc2\\x80"},
      {"the letters after C1 pass", "\xc2\xa0\xc2\xbf", "\xc2\xa0\xc2\xbf"},
      {"a lone lead byte at the end passes", "x\xc2", "x\xc2"},
      {"raw bytes 0x80-0xff pass", "\x80\x9b\xff", "\x80\x9b\xff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(term_escaped(c.text), c.out);
    EXPECT_EQ(printed("[%s]\n", c.text), "[" + c.out + "]\n");
  }
}

TEST(TermText, ALongTextIsWrittenWhole) {
  const std::string name = std::string(3000, 'n') + "\x1b" + std::string(3000, 'm');
  EXPECT_EQ(printed("name %s!\n", name), "name " + std::string(3000, 'n') + "\\x1b" + std::string(3000, 'm') + "!\n");
}

}  // namespace

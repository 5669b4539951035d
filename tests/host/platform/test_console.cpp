#include "src/host/platform/console.h"

#include "src/host/platform/backend.h"
#include "src/host/platform/input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

namespace hcon = plat::console::headless;

class HeadlessConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::set_backend(plat::Backend::headless);
    unsetenv("PLEN_INPUT_SCRIPT");
    hcon::reset();
    plat::input::headless::reset();
    plat::reset_frames_presented();
  }
  void TearDown() override { plat::reset_frames_presented(); }

  // The answers of n queries as "1" (key) and "0" (none).
  static std::string answers(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += plat::console::key_waiting_consume() ? '1' : '0';
    return out;
  }
};

TEST_F(HeadlessConsole, ScriptedBytesAndEndOfFile) {
  struct Case {
    const char* name;
    const char* bytes;
    bool eof;
    const char* expected;  // answers of five queries
  };
  const Case cases[] = {
      {"nothing waiting", "", false, "00000"},
      {"each byte answers one query", "ab", false, "11000"},
      {"end of file answers once, then never", "", true, "10000"},
      {"bytes come before the end of file", "xyz", true, "11110"},
  };
  for (const Case& c : cases) {
    hcon::reset();
    hcon::push_bytes(c.bytes);
    hcon::set_eof(c.eof);
    EXPECT_EQ(answers(5), c.expected) << c.name;
  }
}

TEST_F(HeadlessConsole, EndOfFileAnswerIsNotRearmedBySettingItAgain) {
  hcon::set_eof(true);
  EXPECT_EQ(answers(2), "10");
  hcon::set_eof(true);
  EXPECT_EQ(answers(2), "00");
  hcon::reset();
  hcon::set_eof(true);
  EXPECT_EQ(answers(2), "10");
}

// The program run headless with no input script: nobody can answer a
// prompt, so the console behaves as one at its end. With a script, the
// script's frame-0 presses are the only answers.
TEST_F(HeadlessConsole, AnUnscriptedProgramRunAnswersOnce) {
  setenv("PLEN_PLATFORM", "headless", 1);
  plat::backend_choose_again();
  EXPECT_EQ(answers(3), "100");
  hcon::reset();
  setenv("PLEN_INPUT_SCRIPT", "/nonexistent/script", 1);
  EXPECT_EQ(answers(3), "000");
  unsetenv("PLEN_INPUT_SCRIPT");
  unsetenv("PLEN_PLATFORM");
  plat::set_backend(plat::Backend::headless);
  hcon::reset();
  EXPECT_EQ(answers(3), "000") << "a test's own headless console is not the program's";
}

TEST_F(HeadlessConsole, LightsAreRecordedAndReadBack) {
  EXPECT_EQ(plat::console::leds_read(), 0u);
  EXPECT_EQ(hcon::leds_last(), 0u);
  plat::console::leds_set(plat::console::led_num | plat::console::led_scroll);
  plat::console::leds_set(0);
  plat::console::leds_set(plat::console::led_caps);
  EXPECT_EQ(hcon::leds_history(), (std::vector<uint32_t>{5, 0, 2}));
  EXPECT_EQ(hcon::leds_last(), 2u);
  hcon::set_leds_read(7);
  EXPECT_EQ(plat::console::leds_read(), 7u);  // what is read is the keyboard's, not what was set
  hcon::reset();
  EXPECT_TRUE(hcon::leds_history().empty());
  EXPECT_EQ(plat::console::leds_read(), 0u);
}

class ScriptedConsole : public HeadlessConsole {
 protected:
  std::string path = (std::filesystem::temp_directory_path() /
                      ("plen_console_script_" + std::to_string(getpid()) + ".txt")).string();
  void TearDown() override {
    std::remove(path.c_str());
    HeadlessConsole::TearDown();
  }
  void load(const std::string& text) {
    std::ofstream(path) << text;
    ASSERT_EQ(plat::input::load_script(path.c_str()), plat::ok);
  }
};

TEST_F(ScriptedConsole, EachFrameZeroPressAnswersOnePrompt) {
  load("0 Return down\n0 Return up\n0 space down\n3 Escape down\n");
  EXPECT_EQ(answers(4), "1100");  // two presses at frame 0; releases and later frames answer nothing
}

TEST_F(ScriptedConsole, PressesAreNotAnsweredOnceAFrameWasPresented) {
  load("0 Return down\n0 Space down\n");
  EXPECT_EQ(answers(1), "1");
  plat::note_frame_presented();
  EXPECT_EQ(answers(2), "00");
}

TEST_F(ScriptedConsole, BytesComeFirstThenScriptThenEndOfFile) {
  load("0 A down\n");
  hcon::push_bytes("q");
  hcon::set_eof(true);
  EXPECT_EQ(answers(4), "1110");
}

TEST_F(ScriptedConsole, LoadsLazilyFromTheEnvironment) {
  std::ofstream(path) << "0 Escape down\n";
  setenv("PLEN_INPUT_SCRIPT", path.c_str(), 1);
  plat::input::headless::reset();
  EXPECT_EQ(answers(2), "10");
  unsetenv("PLEN_INPUT_SCRIPT");
}

// The real console runs in a child process with stdin replaced: its state
// (terminal checked, end of file answered) lasts for the process.
enum class Stdin { dev_null, empty_file, file_with_data, open_empty_pipe, open_pipe_with_data, closed_pipe, closed_pipe_with_data, closed };

// Exit code: bit i set when query i answered a key; bit 3 when a byte was
// still readable afterwards (every byte read is one key, none is left).
[[noreturn]] void run_console_child(Stdin kind, const std::string& file) {
  plat::set_backend(plat::Backend::sdl);
  int pipe_fds[2] = {-1, -1};
  switch (kind) {
    case Stdin::dev_null: dup2(open("/dev/null", O_RDONLY), 0); break;
    case Stdin::empty_file:
      std::ofstream(file).flush();
      dup2(open(file.c_str(), O_RDONLY), 0);
      break;
    case Stdin::file_with_data:
      std::ofstream(file) << "k";
      dup2(open(file.c_str(), O_RDONLY), 0);
      break;
    case Stdin::open_empty_pipe:
    case Stdin::open_pipe_with_data:
    case Stdin::closed_pipe:
    case Stdin::closed_pipe_with_data:
      if (pipe(pipe_fds) != 0) _exit(100);
      if ((kind == Stdin::open_pipe_with_data || kind == Stdin::closed_pipe_with_data) &&
          write(pipe_fds[1], "ab", 2) != 2)
        _exit(101);
      if (kind == Stdin::closed_pipe || kind == Stdin::closed_pipe_with_data) close(pipe_fds[1]);
      dup2(pipe_fds[0], 0);
      break;
    case Stdin::closed: close(0); break;
  }
  int code = 0;
  for (int i = 0; i < 3; ++i)
    if (plat::console::key_waiting_consume()) code |= 1 << i;
  pollfd in{0, POLLIN, 0};
  char byte;
  if (kind != Stdin::closed && poll(&in, 1, 0) == 1 && read(0, &byte, 1) == 1) code |= 8;
  _exit(code);
}

TEST(PosixConsole, NeverBlocksAndAnswersEachByteAndTheEndOnce) {
  struct Case {
    const char* name;
    Stdin kind;
    int expected;
  };
  const Case cases[] = {
      {"/dev/null: one press, then none", Stdin::dev_null, 0b001},
      {"empty file: one press, then none", Stdin::empty_file, 0b001},
      {"file with a byte: the byte, then the end", Stdin::file_with_data, 0b011},
      {"open empty pipe: no key, no wait", Stdin::open_empty_pipe, 0},
      {"open pipe with two bytes: two presses, then no wait", Stdin::open_pipe_with_data, 0b011},
      {"closed empty pipe: one press", Stdin::closed_pipe, 0b001},
      {"closed pipe with two bytes: both, then the end", Stdin::closed_pipe_with_data, 0b111},
      {"closed stdin: one press", Stdin::closed, 0b001},
  };
  std::string file = (std::filesystem::temp_directory_path() /
                      ("plen_console_stdin_" + std::to_string(getpid()) + ".txt")).string();
  for (const Case& c : cases) {
    EXPECT_EXIT(run_console_child(c.kind, file), ::testing::ExitedWithCode(c.expected), "") << c.name;
  }
  std::remove(file.c_str());
}

// A foreground terminal (a pseudo-terminal the child controls). Exit code:
// bit 0 a query before typing answered, bit 1 the first query after typing
// (no line end) answered, bit 2 a second one did, bit 3 the terminal's
// mode differed after the queries; 100 and up: set-up failed.
[[noreturn]] void run_terminal_child(const std::string& typed) {
  plat::set_backend(plat::Backend::sdl);
  if (setsid() < 0) _exit(100);
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) _exit(101);
  int slave = open(ptsname(master), O_RDWR);  // a session leader's first terminal: now its own
  if (slave < 0 || dup2(slave, 0) < 0) _exit(102);
  termios before{};
  if (tcgetattr(0, &before) != 0 || !(before.c_lflag & ICANON) || !(before.c_lflag & ECHO)) _exit(103);
  int code = 0;
  if (plat::console::key_waiting_consume()) code |= 1;
  if (write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) _exit(104);
  // The echo of the last byte shows the terminal has taken them all in.
  std::string echo;
  while (echo.find(typed.back()) == std::string::npos) {
    pollfd wait{master, POLLIN, 0};
    char chunk[16];
    ssize_t n = poll(&wait, 1, 10000) == 1 ? read(master, chunk, sizeof chunk) : -1;
    if (n <= 0) _exit(105);
    echo.append(chunk, static_cast<size_t>(n));
  }
  if (plat::console::key_waiting_consume()) code |= 2;
  if (plat::console::key_waiting_consume()) code |= 4;
  termios after{};
  if (tcgetattr(0, &after) != 0) _exit(106);
  if (after.c_lflag != before.c_lflag || after.c_cc[VMIN] != before.c_cc[VMIN]) code |= 8;
  _exit(code);
}

// One key is one press, however many bytes it sends; the mode is put back.
TEST(PosixConsole, TerminalKeyIsOnePressAndTheModeIsLeftAsItWas) {
  for (const char* typed : {"k", "\x1b[A"}) {
    EXPECT_EXIT(run_terminal_child(typed), ::testing::ExitedWithCode(0b010), "") << typed + 1;
  }
}

TEST(PosixConsole, LightsReadZeroBeforeVideoStart) {
  plat::set_backend(plat::Backend::sdl);
  EXPECT_EQ(plat::console::leds_read(), 0u);
  plat::console::leds_set(7);  // nothing can set them: still nothing to read
  EXPECT_EQ(plat::console::leds_read(), 0u);
  plat::set_backend(plat::Backend::headless);
}

}  // namespace

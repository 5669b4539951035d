// A private X server for tests of real windows: Xvfb on a display number it
// picks itself (-displayfd, so tests running side by side never collide),
// ended with the object or with the test process. The X tools the tests use
// (xdotool, xwd) are found on PATH and run against it; xwd's window dumps are
// parsed here.
//
// XWD file: a header of 25 big-endian 32-bit fields (header size, version 7,
// pixmap format, depth, width, height, x offset, byte order, bitmap unit,
// bit order, bitmap pad, bits per pixel, bytes per line, visual class, red,
// green and blue masks, bits per RGB, colour map entries, colour count,
// window width, height, x, y, border width), the window name up to the
// header size, the colour count x 12 bytes of colours, then the rows.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/process.h"

namespace testsupport {

// The leak check's settings for a program started on a test X server (an
// entry of spawn_program's environment): off. At the exit of such a run the
// leak checker's own thread now and then faults while it scans the memory of
// the libraries the window loads, and the run then fails for no fault of
// ours; the window code's leaks are checked in-process by the X11 tests.
inline std::string x11_leak_check_env() { return "LSAN_OPTIONS=detect_leaks=0"; }

// The full path of a program on PATH, or empty.
inline std::string find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / name;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return "";
}

class XServer {
 public:
  static constexpr int screen_width = 1280;
  static constexpr int screen_height = 1024;

  XServer() { start(screen_width, screen_height); }
  XServer(int width, int height) { start(width, height); }  // a screen of another size
  ~XServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool running() const { return !display_.empty(); }
  const std::string& display() const { return display_; }  // ":N"
  const std::string& problem() const { return problem_; }  // why none runs

  // A tool (xdotool, xwd) run against this server; its output in out.
  RunResult tool(const std::string& name, const std::vector<std::string>& args) const {
    std::string exe = find_on_path(name);
    if (exe.empty()) return RunResult{-1, "", name + " is not installed"};
    return run_program(exe, args, std::filesystem::current_path(), {"DISPLAY=" + display_});
  }

 private:
  void start(int width, int height) {
    std::string exe = find_on_path("Xvfb");
    if (exe.empty()) {
      problem_ = "Xvfb is not installed";
      return;
    }
    int fds[2];
    if (pipe(fds) != 0) {
      problem_ = "no pipe for Xvfb";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test
      close(fds[0]);
      int null_fd = open("/dev/null", O_RDWR);
      dup2(null_fd, 0);
      dup2(null_fd, 1);
      dup2(null_fd, 2);
      std::string fd = std::to_string(fds[1]);
      std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
      execl(exe.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
            "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The server writes its display number once it accepts clients.
    std::string number;
    for (;;) {
      pollfd p = {fds[0], POLLIN, 0};
      if (poll(&p, 1, 20000) <= 0) break;
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
      problem_ = "Xvfb did not start";
      return;
    }
    display_ = ":" + number;
  }

  pid_t pid_ = -1;
  std::string display_;
  std::string problem_;
};

struct Rgb8 {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb8&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb8& c) {
  return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

struct Capture {
  std::string error;  // empty when the dump was read
  std::string file;   // the dump itself, to keep when a test fails
  int width = 0, height = 0;
  std::vector<Rgb8> pixels;  // rows of width
  Rgb8 at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Reads a ZPixmap dump of a true-colour window of 24 or 32 bits a pixel.
inline Capture parse_xwd(const std::string& file) {
  Capture c;
  auto field = [&](size_t i) {
    const auto* p = reinterpret_cast<const uint8_t*>(file.data()) + i * 4;
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
  };
  if (file.size() < 100) {
    c.error = "shorter than an XWD header";
    return c;
  }
  uint32_t header_size = field(0), version = field(1), format = field(2), width = field(4), height = field(5);
  uint32_t byte_order = field(7), bpp = field(11), line = field(12);
  uint32_t masks[3] = {field(14), field(15), field(16)};
  uint32_t colours = field(19);
  if (version != 7 || format != 2 || (bpp != 24 && bpp != 32)) {
    c.error = "not a 24- or 32-bit ZPixmap dump";
    return c;
  }
  if (width == 0 || height == 0 || width > 16384 || height > 16384 || uint64_t{line} < uint64_t{width} * bpp / 8) {
    c.error = "bad sizes";
    return c;
  }
  for (uint32_t m : masks)
    if (std::popcount(m) != 8 || (m >> std::countr_zero(m)) != 0xff) {
      c.error = "not 8 bits a channel";
      return c;
    }
  uint64_t data = uint64_t{header_size} + uint64_t{colours} * 12;
  if (header_size < 100 || data + uint64_t{line} * height > file.size()) {
    c.error = "file ends before its rows";
    return c;
  }
  c.width = static_cast<int>(width);
  c.height = static_cast<int>(height);
  c.pixels.resize(size_t{width} * height);
  uint32_t bytes = bpp / 8;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const auto* p = reinterpret_cast<const uint8_t*>(file.data()) + data + uint64_t{y} * line + x * bytes;
      uint32_t v = 0;
      for (uint32_t i = 0; i < bytes; ++i) v |= uint32_t{p[byte_order == 0 ? i : bytes - 1 - i]} << (8 * i);
      auto channel = [&](uint32_t m) { return static_cast<uint8_t>((v & m) >> std::countr_zero(m)); };
      c.pixels[size_t{y} * width + x] = {channel(masks[0]), channel(masks[1]), channel(masks[2])};
    }
  return c;
}

// The contents of a window (X id), through xwd.
inline Capture capture_window(const XServer& x, const std::string& window_id) {
  testsupport::TempDir dir;
  std::filesystem::path out = dir.path / "window.xwd";
  RunResult r = x.tool("xwd", {"-silent", "-id", window_id, "-out", out.string()});
  Capture failed;
  failed.error = "xwd failed: " + r.err;
  if (r.status != 0) return failed;
  std::string file = read_file(out);
  Capture c = parse_xwd(file);
  c.file = std::move(file);
  return c;
}

// The X ids of the windows whose title matches the pattern (xdotool search).
inline std::vector<std::string> find_windows(const XServer& x, const std::string& pattern) {
  RunResult r = x.tool("xdotool", {"search", "--name", pattern});
  std::vector<std::string> ids;
  size_t start = 0;
  while (start < r.out.size()) {
    size_t end = r.out.find('\n', start);
    if (end == std::string::npos) end = r.out.size();
    if (end > start) ids.push_back(r.out.substr(start, end - start));
    start = end + 1;
  }
  return ids;
}

// Why runs in a real window cannot be tested here, "" when they can: no X
// server, or no xdotool or xwd to type into it and read it back.
inline std::string real_window_runs_unavailable(const XServer& x) {
  if (!x.running()) return "no X server (" + x.problem() + ")";
  for (const char* tool : {"xdotool", "xwd"})
    if (find_on_path(tool).empty()) return std::string(tool) + " is not installed";
  return "";
}

}  // namespace testsupport

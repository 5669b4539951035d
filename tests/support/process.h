// Runs the real plen executable for end-to-end tests: in a given working
// folder, with extra environment variables, capturing both output streams and
// the exit status.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct RunResult {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A file of size bytes that starts with head and stores nothing past it, so a
// file of gigabytes costs no disk: false when the file system refuses it.
inline bool write_sparse_file(const std::filesystem::path& path, const std::string& head, std::uintmax_t size) {
  write_file(path, head);
  std::error_code ec;
  std::filesystem::resize_file(path, size, ec);
  return !ec;
}

// A fresh folder under the system's temporary folder, removed with the object.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::random_device rd;
    path = std::filesystem::temp_directory_path() /
           ("plen-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

// A program left running while the test talks to it: stdin from /dev/null,
// from a pipe the test holds open (or writes to and closes), or from a
// pseudo-terminal that is the child's own controlling terminal.
enum class StdinKind { dev_null, pipe, terminal };

struct Spawned {
  pid_t pid = -1;
  int input = -1;  // the pipe's write end or the terminal's master; -1 for /dev/null
  std::string out_path, err_path;
  bool ended = false;  // reaped; its wait status in wstatus
  int wstatus = 0;
};

// Whether the program has ended, reaping it (once) when it has.
inline bool has_ended(Spawned& s) {
  if (!s.ended && waitpid(s.pid, &s.wstatus, WNOHANG) == s.pid)
    s.ended = true;
  return s.ended;
}

// A fixture's tear-down: a program a failed test left running is killed.
inline void end_if_running(Spawned& s) {
  if (s.pid > 0 && !has_ended(s)) {
    kill(s.pid, SIGKILL);
    waitpid(s.pid, nullptr, 0);
  }
}

inline Spawned spawn_program(const std::string& exe, const std::vector<std::string>& args,
                             const std::filesystem::path& cwd, const std::vector<std::string>& env,
                             StdinKind stdin_kind) {
  Spawned s;  // pid -1 when the program could not be started
  int pipe_fds[2] = {-1, -1};
  int master = -1;
  if (stdin_kind == StdinKind::pipe && pipe(pipe_fds) != 0)
    return s;
  if (stdin_kind == StdinKind::terminal) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
      return s;
  }
  char out_name[] = "/tmp/plen-out-XXXXXX";
  char err_name[] = "/tmp/plen-err-XXXXXX";
  int out_fd = mkstemp(out_name);
  int err_fd = mkstemp(err_name);
  s.out_path = out_name;
  s.err_path = err_name;
  s.pid = fork();
  if (s.pid == 0) {
    if (chdir(cwd.c_str()) != 0)
      _exit(127);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    switch (stdin_kind) {
      case StdinKind::dev_null: dup2(open("/dev/null", O_RDONLY), 0); break;
      case StdinKind::pipe:
        dup2(pipe_fds[0], 0);
        close(pipe_fds[1]);
        break;
      case StdinKind::terminal: {
        setsid();  // the terminal opened next becomes the child's own
        int slave = open(ptsname(master), O_RDWR);
        if (slave < 0)
          _exit(126);
        dup2(slave, 0);
        close(master);
        break;
      }
    }
    for (const auto& e : env) {
      auto eq = e.find('=');
      if (eq == std::string::npos)
        unsetenv(e.c_str());
      else
        setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const auto& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  close(out_fd);
  close(err_fd);
  if (stdin_kind == StdinKind::pipe) {
    close(pipe_fds[0]);
    s.input = pipe_fds[1];
  }
  if (stdin_kind == StdinKind::terminal)
    s.input = master;
  return s;
}

// Waits until the program's standard output holds text; false when it ends
// first or the time runs out.
inline bool wait_for_output(Spawned& s, const std::string& text, int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; waited += 5) {
    if (read_file(s.out_path).find(text) != std::string::npos)
      return true;
    if (has_ended(s))
      return read_file(s.out_path).find(text) != std::string::npos;
    usleep(5000);
  }
  return false;
}

// Waits until the program has written a file; false when it ends first or
// the time runs out.
inline bool wait_for_file(Spawned& s, const std::filesystem::path& file, int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; waited += 5) {
    std::error_code ec;
    if (std::filesystem::file_size(file, ec) > 0 && !ec)
      return true;
    if (has_ended(s))
      return false;
    usleep(5000);
  }
  return false;
}

// The output of a program that has ended, its files removed.
inline RunResult collect_program(Spawned& s, int status) {
  RunResult result;
  result.status = status;
  if (s.input >= 0)
    close(s.input);
  s.input = -1;
  result.out = read_file(s.out_path);
  result.err = read_file(s.err_path);
  unlink(s.out_path.c_str());
  unlink(s.err_path.c_str());
  return result;
}

// Waits for the end (killing the program when it takes longer than
// timeout_ms, which then reads as status -1) and collects its output;
// *seconds is the time the wait took.
inline RunResult finish_program(Spawned& s, int timeout_ms, double* seconds = nullptr) {
  auto start = std::chrono::steady_clock::now();
  bool ended = has_ended(s);
  for (int waited = 0; waited <= timeout_ms && !ended; waited += 2) {
    usleep(2000);
    ended = has_ended(s);
  }
  if (!ended) {
    kill(s.pid, SIGKILL);
    waitpid(s.pid, &s.wstatus, 0);
  }
  if (seconds)
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return collect_program(s, ended && WIFEXITED(s.wstatus) ? WEXITSTATUS(s.wstatus) : -1);
}

// env: "NAME=value" to set, "NAME" alone to unset. Stdin is /dev/null.
inline RunResult run_program(const std::string& exe, const std::vector<std::string>& args,
                             const std::filesystem::path& cwd,
                             const std::vector<std::string>& env = {}) {
  Spawned s = spawn_program(exe, args, cwd, env, StdinKind::dev_null);
  int wstatus = 0;
  waitpid(s.pid, &wstatus, 0);
  return collect_program(s, WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1);
}

// plen in the headless backend, with COLUMNS unset unless given.
inline RunResult run_plen(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                          std::vector<std::string> env = {}) {
  env.insert(env.begin(), {"PLEN_PLATFORM=headless", "COLUMNS"});
  return run_program(PLEN_EXE, args, cwd, env);
}

}  // namespace testsupport

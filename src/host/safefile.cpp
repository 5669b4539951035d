#include "src/host/safefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "src/host/fileio.h"
#include "src/osd.h"

namespace {

struct SafeFileState {
  std::set<std::string> reported;  // paths already named in a line this run
  std::string fault;               // the last write failure's reason
};

SafeFileState safe;

constexpr const char* folder_reason = "a folder, not a file";
constexpr const char* special_reason = "not a regular file";

// Reports once per path: a file refused at its read is not named again when
// the run's end would write it.
bool first_report(const char* path) { return safe.reported.insert(path).second; }

void report_write(const FakeFileHandle* h, const char* path) {
  if (!(h->write_flags & FILE_WRITE_QUIET))
    file_report_unwritable(path, safe.fault.c_str());
}

int open_flags(const char* mode) {
  const bool plus = std::strchr(mode, '+') != nullptr;
  switch (mode[0]) {
    case 'r': return plus ? O_RDWR : O_RDONLY;
    case 'w': return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a': return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default: return -1;
  }
}

std::string temp_suffix() {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%ld.tmp", static_cast<long>(getpid()));
  return suffix;
}

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a chain of symbolic links leads to (path itself when it is none),
// which may not exist yet. Writing there keeps the links. Empty for links
// that loop: nothing can be written through them.
std::string link_target(const char* path) {
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
      return at;
    std::string to(static_cast<size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
    const ssize_t n = readlink(at.c_str(), to.data(), to.size());
    if (n <= 0 || static_cast<size_t>(n) >= to.size())
      return at;
    to.resize(static_cast<size_t>(n));
    at = to[0] == '/' ? to : folder_of(at) + "/" + to;
  }
  return {};
}

// Removes "<name>.<pid>.tmp" beside target for every pid that is no longer a
// running process: what runs killed while writing target left behind.
void remove_stale_temporaries(const std::string& target) {
  const std::string folder = folder_of(target);
  const size_t slash = target.rfind('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  DIR* dir = opendir(folder.c_str());
  if (!dir)
    return;
  const pid_t self = getpid();
  while (const dirent* e = readdir(dir)) {
    // "<name>.<digits>.tmp"
    const char* entry = e->d_name;
    const size_t length = std::strlen(entry);
    if (length <= name.size() + 5 || std::strncmp(entry, name.c_str(), name.size()) != 0 ||
        entry[name.size()] != '.' || std::strcmp(entry + length - 4, ".tmp") != 0)
      continue;
    const char* digits = entry + name.size() + 1;
    const size_t count = length - name.size() - 5;
    if (count > 9 || std::strspn(digits, "0123456789") != count)
      continue;
    const pid_t pid = static_cast<pid_t>(std::strtol(digits, nullptr, 10));
    if (pid <= 0 || pid == self || kill(pid, 0) == 0 || errno != ESRCH)
      continue;
    std::string stale = folder;
    stale += '/';
    stale += entry;
    unlink(stale.c_str());
  }
  closedir(dir);
}

// Makes the rename itself last: the folder's entry is on disk too.
void sync_folder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  fsync(fd);
  close(fd);
}

bool fail(int error) {
  safe.fault = std::strerror(error);
  return false;
}

// Flushes, syncs and closes the temporary's stream: true when every byte is
// on disk.
bool finish_stream(FakeFileHandle* h) {
  bool ok = true;
  if (h->write_error != 0)
    ok = fail(h->write_error);
  if (std::fflush(h->file) != 0 && ok)
    ok = fail(errno);
  if (std::ferror(h->file) && ok)
    ok = fail(EIO);
  if (ok && fsync(fileno(h->file)) != 0)
    ok = fail(errno);
  if (std::fclose(h->file) != 0 && ok)
    ok = fail(errno);
  h->file = nullptr;
  return ok;
}

}  // namespace

FILE* file_open_regular(const char* path, const char* mode, const char** why) {
  const char* unused;
  if (!why)
    why = &unused;
  *why = nullptr;
  const int flags = path && mode ? open_flags(mode) : -1;
  if (flags < 0) {
    errno = EINVAL;
    *why = std::strerror(EINVAL);
    return nullptr;
  }
  // O_NONBLOCK: opening a pipe neither waits for a writer nor, for writing,
  // for a reader; the status of what was opened then decides.
  const int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    if (error == EISDIR)
      *why = folder_reason;
    else if (error == ENXIO)
      *why = special_reason;  // a pipe without a reader
    else if (error != ENOENT && error != ENOTDIR)
      *why = std::strerror(error);
    errno = error;
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool folder = S_ISDIR(st.st_mode);
    close(fd);
    *why = folder ? folder_reason : special_reason;
    errno = folder ? EISDIR : EINVAL;
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* f = fdopen(fd, mode);
  if (!f) {
    const int error = errno;
    close(fd);
    *why = std::strerror(error);
    errno = error;
  }
  return f;
}

FILE* osd_open_regular(const char* path, const char* mode) { return file_open_regular(path, mode, nullptr); }

void file_report_unreadable(const char* path, const char* why) {
  if (path && why && first_report(path))
    std::fprintf(stderr, "warning: couldn't read file: %s (%s)\n", path, why);
}

int file_write_start(FakeFileHandle* h, const char* path, int flags) {
  safe.fault.clear();
  h->write_flags = flags;
  if (!path || !*path) {
    safe.fault = "no file name";
    return -1;
  }
  const std::string target = link_target(path);
  if (target.empty()) {
    fail(ELOOP);
    report_write(h, path);
    return -1;
  }
  struct stat st;
  const bool exists = stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    safe.fault = S_ISDIR(st.st_mode) ? folder_reason : special_reason;
    report_write(h, path);
    return -1;
  }
  remove_stale_temporaries(target);
  const std::string temp = target + temp_suffix();
  // O_NOFOLLOW: a link planted under the temporary's name is not written through
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    fail(errno);
    report_write(h, path);
    return -1;
  }
  if (exists)
    fchmod(fd, st.st_mode & 07777);  // the new file keeps the old one's permissions
  h->replaces = strdup(target.c_str());
  h->named = strdup(path);  // the name the line uses: the one the run was given
  h->file = h->replaces && h->named ? fdopen(fd, "wb") : nullptr;
  if (!h->file) {
    fail(errno ? errno : ENOMEM);
    close(fd);
    unlink(temp.c_str());
    report_write(h, path);
    std::free(h->replaces);
    std::free(h->named);
    h->replaces = h->named = nullptr;
    return -1;
  }
  h->kind = 0;
  return 0;
}

void file_report_unwritable(const char* path, const char* why) {
  if (path && *path && why && first_report(path))
    std::fprintf(stderr, "warning: couldn't write file: %s (%s)\n", path, why);
}

FakeFileHandle* file_write_open(const char* path, int flags) {
  auto* h = static_cast<FakeFileHandle*>(std::calloc(1, sizeof(FakeFileHandle)));
  if (!h) {
    safe.fault = std::strerror(ENOMEM);
    return nullptr;
  }
  if (file_write_start(h, path, flags) != 0) {
    std::free(h);
    return nullptr;
  }
  return h;
}

int file_write_close(FakeFileHandle* h) {
  if (!h || !h->file || !h->replaces)
    return -1;
  const std::string target = h->replaces;
  const std::string temp = target + temp_suffix();
  bool ok = finish_stream(h);
  if (ok && std::rename(temp.c_str(), target.c_str()) != 0)
    ok = fail(errno);
  if (ok)
    sync_folder(folder_of(target));
  else {
    unlink(temp.c_str());
    report_write(h, h->named ? h->named : target.c_str());
  }
  std::free(h->replaces);
  h->replaces = nullptr;
  std::free(h->named);
  h->named = nullptr;
  return ok ? 0 : -1;
}

void file_write_discard(FakeFileHandle* h) {
  if (!h || !h->file || !h->replaces)
    return;
  const std::string temp = std::string(h->replaces) + temp_suffix();
  std::fclose(h->file);
  h->file = nullptr;
  unlink(temp.c_str());
  std::free(h->replaces);
  std::free(h->named);
  h->replaces = h->named = nullptr;
}

const char* file_write_fault() { return safe.fault.c_str(); }

void safe_file_reset() { safe = SafeFileState{}; }

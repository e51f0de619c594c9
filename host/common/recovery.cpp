#include "host/common/recovery.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <system_error>

#include "host/common/complain.hpp"
#include "machine/sjis.hpp"
#include "machine/utf8.hpp"

namespace host {

namespace fs = std::filesystem;

namespace {

constexpr const char* toldMark = ".told";
constexpr const char* partMark = ".tavri-";  // .tavri-XXXXXXXX.part: a copy being written
// A leftover of a run that died while writing is taken away once it is
// this old (a write takes milliseconds; another run may be writing now).
constexpr auto leftoverAge = std::chrono::minutes(10);

std::string timeNow() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
  return text;
}

// A kept song's name: "YYYY-MM-DD_HH-MM-SS_" and a name ending ".SDT".
bool ofKeptForm(const std::string& name) {
  static const char pattern[] = "dddd-dd-dd_dd-dd-dd_";
  const size_t n = sizeof pattern - 1;
  if (name.size() < n + 5 || name.compare(name.size() - 4, 4, ".SDT") != 0) return false;
  for (size_t i = 0; i < n; ++i) {
    const char c = name[i];
    if (pattern[i] == 'd' ? (c < '0' || c > '9') : c != pattern[i]) return false;
  }
  return true;
}

bool ofPartForm(const std::string& name) {
  const size_t mark = std::strlen(partMark);
  return name.size() == mark + 8 + 5 && name.compare(0, mark, partMark) == 0 &&
         name.compare(name.size() - 5, 5, ".part") == 0;
}

// The kept songs' folder, opened as a folder without following a link
// there (nor at its parent, the program's own state folder): what is kept
// or taken away is never reached through a link. With `make`, the two are
// made when missing (their parents as any folder). -1 with a message.
int openKeptFolder(const fs::path& folder, bool make, std::string& error) {
  if (folder.empty()) {
    error = "no state folder (neither XDG_STATE_HOME nor HOME is set)";
    return -1;
  }
  // The folder and its parent, each opened without following a link, below
  // the rest (a folder at the root has no parent of its own here).
  std::vector<fs::path> parts;
  fs::path base = folder;
  if (!base.has_filename()) base = base.parent_path();  // "x/" is x
  for (int k = 0; k < 2 && base.has_filename() && base != base.root_path(); ++k) {
    parts.insert(parts.begin(), base.filename());
    base = base.parent_path();
  }
  std::error_code ec;
  if (make && !base.empty()) fs::create_directories(base, ec);
  if (ec) {
    error = "cannot make " + folder.string() + ": " + ec.message();
    return -1;
  }
  int at = ::open(base.empty() ? "." : base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (at < 0) {
    error =
        (make ? "cannot make " : "cannot open ") + folder.string() + ": " + std::strerror(errno);
    return -1;
  }
  fs::path reached = base;
  for (const fs::path& part : parts) {
    reached /= part;
    if (make && ::mkdirat(at, part.c_str(), 0777) != 0 && errno != EEXIST) {
      error = "cannot make " + folder.string() + ": " + std::strerror(errno);
      ::close(at);
      return -1;
    }
    const int next = ::openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int why = errno;
    struct stat st;
    const bool link = next < 0 && ::fstatat(at, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISLNK(st.st_mode);
    ::close(at);
    if (next < 0) {
      error = link ? reached.string() + " is a link: nothing is kept or taken away through it"
                   : (make ? "cannot make " : "cannot open ") + folder.string() + ": " +
                         std::strerror(why);
      return -1;
    }
    at = next;
  }
  return at;
}

// A folder descriptor closed when it goes.
struct KeptFolder {
  std::string error;  // before fd: the opening writes it
  int fd = -1;
  KeptFolder(const fs::path& folder, bool make) : fd(openKeptFolder(folder, make, error)) {}
  ~KeptFolder() {
    if (fd >= 0) ::close(fd);
  }
  KeptFolder(const KeptFolder&) = delete;
  KeptFolder& operator=(const KeptFolder&) = delete;
};

struct Found {
  std::string name;
  struct timespec written;
  off_t size;
};

bool newer(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// The folder's kept songs (regular files of their name form, a link
// never), newest first (by the time written, then name); leftovers of
// runs that died while writing, old enough, taken away on the way.
std::vector<Found> keptSongs(int folder) {
  std::vector<Found> found;
  const int listing = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (!dir) {
    if (listing >= 0) ::close(listing);
    return found;
  }
  const auto now = std::chrono::system_clock::now();
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    const bool kept = ofKeptForm(name), part = ofPartForm(name);
    struct stat st;
    if ((!kept && !part) || ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode)) {
      continue;
    }
    const auto written = std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec);
    if (part || st.st_size == 0) {  // a copy never finished, an empty placeholder
      if (now - written > leftoverAge) ::unlinkat(folder, name.c_str(), 0);
      continue;
    }
    found.push_back({name, st.st_mtim, st.st_size});
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.written.tv_sec != b.written.tv_sec || a.written.tv_nsec != b.written.tv_nsec) {
      return newer(a.written, b.written);
    }
    return a.name > b.name;
  });
  return found;
}

void keepNewest(int folder, size_t kept) {
  const std::vector<Found> found = keptSongs(folder);
  for (size_t i = kept; i < found.size(); ++i) ::unlinkat(folder, found[i].name.c_str(), 0);
}

bool writeAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Writes the bytes whole under a name of the part form; "" with a message.
std::string writePart(int folder, const std::string& bytes, std::string& error) {
  static std::mt19937 names(std::random_device{}() ^ uint32_t(::getpid()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%08X.part", partMark, unsigned(names()));
    const int fd =
        ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      error = std::string("cannot write the copy: ") + std::strerror(errno);
      return "";
    }
    const bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int why = errno;
    if (::close(fd) != 0 || !ok) {
      error = std::string("cannot write the copy: ") + std::strerror(ok ? errno : why);
      ::unlinkat(folder, name, 0);
      return "";
    }
    return name;
  }
  error = "cannot write the copy: no free name";
  return "";
}

// Gives the written part the name `to` only when no file has it: 1 done,
// 0 the name is taken, -1 failed.
int nameWithoutReplacing(int folder, const std::string& part, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(folder, part.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return 1;
  if (errno == EEXIST) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
  // A file system without that rename: a second link, then the part's name goes.
  if (::linkat(folder, part.c_str(), folder, to.c_str(), 0) == 0) {
    ::unlinkat(folder, part.c_str(), 0);
    return 1;
  }
  if (errno == EEXIST) return 0;
  // Nor links (the web page's storage): the name looked at, then taken.
  struct stat st;
  if (::fstatat(folder, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return 0;
  return ::renameat(folder, part.c_str(), folder, to.c_str()) == 0 ? 1 : -1;
}

}  // namespace

fs::path recoveryFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is passed over in favour of HOME.
  if (state && state[0] == '/') return fs::path(state) / "tavri" / "recovered";
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return fs::path(home) / ".local" / "state" / "tavri" / "recovered";
  return {};
}

std::string recoveredFileName(const std::string& when, const std::string& sjisName) {
  const std::string utf8 = pc98::sjisToUtf8(sjisName).value_or("");
  // Characters a file name cannot hold, or a terminal that shows it must
  // not take for commands, as '_'.
  std::string name;
  for (size_t i = 0; i < utf8.size();) {
    const size_t from = i;
    const int64_t c = pc98::nextUtf8(utf8, i);
    if (c < 0) i = from + 1;
    if (c < 0x20 || c == '/' || c == '\\' || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
      name += '_';
    } else {
      name.append(utf8, from, i - from);
    }
  }
  if (name.empty() || name == "." || name == "..") name = "untitled";
  return when + "_" + name + ".SDT";
}

void keepNewestRecovered(const fs::path& folder, size_t kept) {
  KeptFolder f(folder, false);
  if (f.fd >= 0) keepNewest(f.fd, kept);
}

void SongRecovery::songCopied(const pc98::SongCopy& copy) {
  copy_ = copy;
  // A saved copy also cancels a write still waiting.
  pending_ = copy.unsaved;
}

void SongRecovery::poll(pc98::Time now) {
  if (!copy_.unsaved) {
    if (!file_.empty()) takeAway();
    return;
  }
  // With the 30-second interval, a change at 5 s is written at the first poll from 30 s on; if
  // that is at 31 s, the next write comes at 61 s at the earliest.
  if (pending_ && now - lastWrite_ >= recoveryInterval) {
    write();
    lastWrite_ = now;
  }
}

void SongRecovery::runEnded() {
  if (copy_.unsaved) {
    // The interval does not count here, as no later poll will come.
    if (pending_) write();
  } else if (!file_.empty()) {
    takeAway();
  }
}

int SongRecovery::runEndedWith(int status) {
  runEnded();
  if (error_.empty()) return status;
  complain("the unsaved song was not kept: " + error_);
  return status == 0 ? exitSongNotKept : status;
}

void SongRecovery::write() {
  pending_ = false;
  error_.clear();
  KeptFolder folder(folder_, true);
  if (folder.fd < 0) {
    error_ = folder.error;
    return;
  }
  if (firstWritten_.empty()) firstWritten_ = timeNow();
  const std::string wanted = recoveredFileName(firstWritten_, copy_.name);
  // The copy is whole before its name appears: written under a part name,
  // then named.
  const std::string part = writePart(folder.fd, copy_.bytes, error_);
  if (part.empty()) return;
  std::string name;
  if (fs::path(wanted) == fileWanted_.filename() && !file_.empty()) {
    name = file_.filename().string();  // this run's file again
    if (::renameat(folder.fd, part.c_str(), folder.fd, name.c_str()) != 0) name.clear();
  } else {
    // A name of its own: another run's copy of that name (two editors
    // ended in the same second) is never replaced; NAME-2.SDT, ... then.
    const std::string stem = wanted.substr(0, wanted.size() - 4);  // less ".SDT"
    for (int n = 1; n < 100 && name.empty(); ++n) {
      const std::string candidate = n == 1 ? wanted : stem + "-" + std::to_string(n) + ".SDT";
      const int named = nameWithoutReplacing(folder.fd, part, candidate);
      if (named < 0) break;
      if (named > 0) name = candidate;
    }
  }
  if (name.empty()) {
    error_ =
        std::string("cannot name the copy in ") + folder_.string() + ": " + std::strerror(errno);
    ::unlinkat(folder.fd, part.c_str(), 0);
    return;
  }
  ::fsync(folder.fd);
  // The song's name changed (a load, a save under another name): the copy
  // of the old name goes.
  if (!file_.empty() && file_.filename() != name) {
    ::unlinkat(folder.fd, file_.filename().c_str(), 0);
  }
  file_ = folder_ / name;
  fileWanted_ = folder_ / wanted;
  keepNewest(folder.fd, recoveredSongsKept);
}

void SongRecovery::takeAway() {
  KeptFolder folder(folder_, false);
  struct stat st;
  if (folder.fd >= 0 &&
      ::fstatat(folder.fd, file_.filename().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(st.st_mode)) {
    ::unlinkat(folder.fd, file_.filename().c_str(), 0);
  }
  file_.clear();
  fileWanted_.clear();
}

std::vector<fs::path> recoveredSinceLastTold(const fs::path& folder) {
  std::vector<fs::path> recovered;
  if (folder.empty()) return recovered;
  KeptFolder f(folder, false);
  if (f.fd < 0) return recovered;
  struct stat mark;
  const bool toldBefore = ::fstatat(f.fd, toldMark, &mark, AT_SYMLINK_NOFOLLOW) == 0;
  for (const Found& song : keptSongs(f.fd)) {
    if (!toldBefore || newer(song.written, mark.st_mtim)) recovered.push_back(folder / song.name);
  }
  if (!recovered.empty()) {
    const int fd =
        ::openat(f.fd, toldMark, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::futimens(fd, nullptr);
      ::close(fd);
    }
  }
  return recovered;
}

RecoveryNotice recoveryNotice(const std::vector<fs::path>& recovered) {
  RecoveryNotice notice;
  if (recovered.empty()) return notice;
  const std::string newest = pc98::utf8Printable(recovered.front().string());
  notice.line = "tavri: a song was kept when the editor ended unsaved: " + newest;
  if (recovered.size() > 1) {
    notice.line += " (and " + std::to_string(recovered.size() - 1) + " more in " +
                   pc98::utf8Printable(recovered.front().parent_path().string()) + ")";
  }
  notice.line += "\n";
  notice.title = "TAVRI - recovered song: " + newest;
  return notice;
}

}  // namespace host

/*
 * Keeps an unsaved song on disk during a run and finds such songs again at a later start.
 * songCopied only stores the latest copy; poll and runEnded decide from its unsaved flag and
 * pending_ whether to write it or to take the run's file away. write claims a free name, reuses it
 * while the wanted name stays the same, and thins out the folder after each success.
 * recoveredSinceLastTold compares file times with the mark's, and recoveryNotice words the result.
 */
#include "host/common/recovery.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <system_error>

#include "host/common/output_file.hpp"
#include "machine/sjis.hpp"

namespace host {

namespace fs = std::filesystem;

namespace {

// Without the .SDT ending, the mark is never listed as a song nor removed by keepNewestRecovered.
constexpr const char* toldMark = ".told";

std::string timeNow() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
  return text;
}

// `fileName` in the folder, or, when another run's copy has that name
// already (two editors ended in the same second), the first of NAME-2.SDT,
// NAME-3.SDT, ... that is free, made empty at once so that no other run
// takes it too. `made`: whether this made it (and so may take it away).
fs::path claimFreeName(const fs::path& folder, const std::string& fileName, bool& made) {
  // Needs a name of at least four characters; recoveredFileName always ends in ".SDT".
  const std::string stem = fileName.substr(0, fileName.size() - 4);  // less ".SDT"
  made = false;
  for (int n = 1; n < 100; ++n) {
    const fs::path candidate = folder / (n == 1 ? fileName : stem + "-" + std::to_string(n) + ".SDT");
    // O_EXCL tests for the name and takes it in one step, so two runs cannot both get it.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      made = true;
      return candidate;
    }
    if (errno != EEXIST) return candidate;  // the write tells what is wrong
  }
  return folder / fileName;
}

// The ending also keeps out the .part files that OutputFile writes beside a song.
bool isSongFile(const fs::directory_entry& e) {
  std::error_code ec;
  if (!e.is_regular_file(ec)) return false;
  const std::string name = e.path().filename().string();
  return name.size() > 4 && name[0] != '.' && name.compare(name.size() - 4, 4, ".SDT") == 0;
}

struct Found {
  fs::path path;
  fs::file_time_type written;
};

// The folder's song files, newest first (by the time written, then name).
std::vector<Found> songFiles(const fs::path& folder) {
  std::vector<Found> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!isSongFile(*it)) continue;
    std::error_code timeError;
    const auto written = it->last_write_time(timeError);
    // A file whose time cannot be read, such as one removed meanwhile, is left out.
    if (!timeError) found.push_back({it->path(), written});
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.written != b.written) return a.written > b.written;
    return a.path.filename() > b.path.filename();
  });
  return found;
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
  std::string name = pc98::sjisToUtf8(sjisName).value_or("");
  for (char& c : name) {
    // The cast matters: where char is signed, the bytes of a non-ASCII UTF-8 character are
    // negative and would all become '_'.
    if (uint8_t(c) < 0x20 || c == '/' || c == '\\' || c == 0x7F) c = '_';
  }
  if (name.empty() || name == "." || name == "..") name = "untitled";
  return when + "_" + name + ".SDT";
}

void keepNewestRecovered(const fs::path& folder, size_t kept) {
  const std::vector<Found> found = songFiles(folder);
  // The list is newest first: with 23 files and 20 kept, entries 20 to 22 go; with fewer than 20,
  // none.
  for (size_t i = kept; i < found.size(); ++i) {
    std::error_code ec;
    fs::remove(found[i].path, ec);
  }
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

void SongRecovery::write() {
  pending_ = false;
  error_.clear();
  if (folder_.empty()) {
    error_ = "no state folder (neither XDG_STATE_HOME nor HOME is set)";
    return;
  }
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) {
    error_ = "cannot make " + folder_.string() + ": " + ec.message();
    return;
  }
  // Set once, so the file keeps the moment of the first write even when the song's name changes.
  if (firstWritten_.empty()) firstWritten_ = timeNow();
  const fs::path wanted = folder_ / recoveredFileName(firstWritten_, copy_.name);
  bool made = false;
  // Compared with the wanted name, not with file_: if the run holds NAME-2.SDT because NAME.SDT
  // was taken, comparing file_ would claim another name at every write.
  const fs::path path =
      wanted == fileWanted_ ? file_ : claimFreeName(folder_, wanted.filename().string(), made);
  if (!writeOutputFile(path.string(), std::vector<uint8_t>(copy_.bytes.begin(), copy_.bytes.end()),
                       error_)) {
    // Takes away the empty file just claimed, which would otherwise count as a recovered song. An
    // earlier copy of this run is left alone.
    if (made) fs::remove(path, ec);
    return;
  }
  // The song's name changed (a load, a save under another name): the copy
  // of the old name goes.
  if (!file_.empty() && file_ != path) fs::remove(file_, ec);
  // Recorded only after a successful write, so after a failure file_ still names the older copy.
  file_ = path;
  fileWanted_ = wanted;
  keepNewestRecovered(folder_, recoveredSongsKept);
}

void SongRecovery::takeAway() {
  std::error_code ec;
  fs::remove(file_, ec);
  file_.clear();
  // Forgotten too, so that the next unsaved copy claims a name afresh.
  fileWanted_.clear();
}

std::vector<fs::path> recoveredSinceLastTold(const fs::path& folder) {
  std::vector<fs::path> recovered;
  if (folder.empty()) return recovered;
  std::error_code ec;
  const fs::path mark = folder / toldMark;
  const auto told = fs::last_write_time(mark, ec);
  // Without a readable mark, every song in the folder counts as new.
  const bool toldBefore = !ec;
  for (const Found& f : songFiles(folder)) {
    if (!toldBefore || f.written > told) recovered.push_back(f.path);
  }
  if (!recovered.empty()) {
    std::ofstream(mark, std::ios::trunc) << "";
    // The mark's time is the record, its content stays empty; songs written later than this are
    // told next time.
    fs::last_write_time(mark, fs::file_time_type::clock::now(), ec);
  }
  return recovered;
}

RecoveryNotice recoveryNotice(const std::vector<fs::path>& recovered) {
  RecoveryNotice notice;
  if (recovered.empty()) return notice;
  const std::string newest = recovered.front().string();
  notice.line = "tavri: a song was kept when the editor ended unsaved: " + newest;
  if (recovered.size() > 1) {
    // Three songs give the newest by name "(and 2 more in FOLDER)".
    notice.line += " (and " + std::to_string(recovered.size() - 1) + " more in " +
                   recovered.front().parent_path().string() + ")";
  }
  notice.line += "\n";
  notice.title = "TAVRI - recovered song: " + newest;
  return notice;
}

}  // namespace host

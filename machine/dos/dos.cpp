#include "machine/dos/dos.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

#include "machine/dos/dos_names.hpp"
#include "machine/sjis.hpp"

namespace pc98 {

namespace {

constexpr int firstHandle = 5;  // 0..4 are the standard handles
constexpr uint8_t attributeReadOnly = 0x01;
constexpr uint8_t attributeDirectory = 0x10;
constexpr uint8_t attributeArchive = 0x20;

}  // namespace

Dos::Dos(DosConfig config) : config_(std::move(config)) {}

// Only host descriptors need closing by hand; served files are owned by their slots and go with
// the table.
Dos::~Dos() {
  for (auto& f : handles_) {
    if (f.fd >= 0) ::close(f.fd);
  }
}

void Dos::injectFault(DosFault fault, int nthCall) {
  fault_ = fault;
  faultCountdown_ = nthCall;
}

void Dos::clearFaults() {
  fault_ = DosFaultNone;
  faultCountdown_ = 0;
  writeLimit_ = -1;
}

// Counts down to 1 and stays there, so the fault persists until it is cleared or replaced. With
// nthCall 3 two calls pass (3 to 2, 2 to 1), and the third and later ones fail. Calls that return
// before asking here, such as those with a bad name, are not counted.
bool Dos::faultHits(DosFault fault) {
  if (fault_ != fault) return false;
  if (faultCountdown_ > 1) {
    --faultCountdown_;
    return false;
  }
  return true;
}

// Reads the folder anew on each call, so changes made by other programs are seen. A folder that
// cannot be opened counts as empty.
std::vector<Dos::Entry> Dos::folderEntries() const {
  std::vector<Entry> entries;
  DIR* dir = opendir(config_.folder.c_str());
  if (!dir) return entries;
  std::vector<std::string> hostNames;
  while (dirent* e = readdir(dir)) {
    std::string entry = e->d_name;
    if (entry != "." && entry != "..") hostNames.push_back(entry);
  }
  closedir(dir);
  // The names are converted as one list because an alias depends on the others: its number is
  // raised until no other entry has it.
  const std::vector<std::string> dosNames = hostDosNames(hostNames);
  for (size_t i = 0; i < hostNames.size(); ++i) {
    if (!dosNames[i].empty()) entries.push_back({hostNames[i], dosNames[i]});
  }
  return entries;
}

std::string Dos::existingPath(const std::string& dosName) const {
  const auto name = dosParseName(dosName);
  if (!name) return "";
  const std::vector<Entry> entries = folderEntries();
  const Entry* match = nullptr;
  for (const Entry& e : entries) {
    if (e.dosName == *name) {  // the exact spelling wins over another case
      match = &e;
      break;
    }
    // Keeps the first match that differs only in case, but goes on looking, since an exact
    // spelling may still follow.
    if (!match && dosNamesEqual(e.dosName, *name)) match = &e;
  }
  return match ? config_.folder + "/" + match->hostName : "";
}

// Builds the path from the parsed name, already cut to eight and three bytes: "LONGFILENAME.TEXT"
// becomes "LONGFILE.TEX". The result is empty for a name DOS refuses or one without a UTF-8 form.
std::string Dos::newPath(const std::string& dosName) const {
  const auto name = dosParseName(dosName);
  if (!name) return "";
  auto utf8 = sjisToUtf8(*name);
  return utf8 ? config_.folder + "/" + *utf8 : "";
}

std::string hostFolderDosName(const std::string& folder, const std::string& hostName) {
  Dos dos(DosConfig{folder, {}, {}});
  for (const auto& e : dos.folderEntries()) {
    if (e.hostName == hostName) return e.dosName;
  }
  return "";
}

std::string hostFolderPath(const std::string& folder, const std::string& dosName) {
  return Dos(DosConfig{folder, {}, {}}).existingPath(dosName);
}

// Reuses the lowest free slot before growing the table, so the first handle given is 5. Both
// fields must be tested, as a served file's slot also has an fd of -1.
int Dos::addHandle(int fd, bool writable) {
  for (size_t i = 0; i < handles_.size(); ++i) {
    if (handles_[i].fd < 0 && !handles_[i].file) {
      handles_[i] = {fd, writable, nullptr};
      return int(i) + firstHandle;
    }
  }
  handles_.push_back({fd, writable, nullptr});
  return int(handles_.size()) - 1 + firstHandle;
}

// Takes ownership of the file. A null one gives -1, so callers can pass on the result of a served
// open or create unchecked.
int Dos::addServedFile(std::unique_ptr<DosFile> file) {
  if (!file) return -1;
  for (size_t i = 0; i < handles_.size(); ++i) {
    if (handles_[i].fd < 0 && !handles_[i].file) {
      handles_[i].file = std::move(file);
      return int(i) + firstHandle;
    }
  }
  handles_.push_back({-1, false, std::move(file)});
  return int(handles_.size()) - 1 + firstHandle;
}

// Null means a host file's handle as well as a closed or unknown one; callers then go on to their
// host branch, which checks the range again.
DosFile* Dos::servedFile(int handle) {
  const int i = handle - firstHandle;
  if (i < 0 || i >= int(handles_.size())) return nullptr;
  return handles_[i].file.get();
}

namespace {

// DOS refuses to write over a file of the read-only attribute: on the host,
// one its owner may not write.
bool readOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

constexpr mode_t newFileMode = 0644;

}  // namespace

int Dos::create(const char* name) {
  if (!dosParseName(name) || faultHits(DosFaultCreate)) return -1;
  if (served_) return addServedFile(served_->create(name));
  std::string path = existingPath(name);
  if (!path.empty()) {
    // Only a file is made empty again, never what a link names elsewhere
    // as a device, a FIFO or a folder, nor a read-only file.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || readOnly(st)) return -1;
  } else {
    path = newPath(name);
  }
  if (path.empty()) return -1;
  // O_TRUNC empties an existing file at once. O_NONBLOCK keeps the call from hanging if the path
  // has become a FIFO since the check above.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, newFileMode);
  return fd < 0 ? -1 : addHandle(fd, true);
}

std::string Dos::dataFilePath(const std::string& name) const {
  const std::string upper = dosNameKey(name);
  if (std::find(config_.dataFileNames.begin(), config_.dataFileNames.end(), upper) !=
      config_.dataFileNames.end()) {
    for (const auto& folder : config_.dataFolders) {
      std::string candidate = folder + "/" + name;
      struct stat st;
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return candidate;
    }
  }
  return "";
}

int Dos::createUnique(char* name) {
  name[0] = '\0';
  if (faultHits(DosFaultCreate)) return -1;
  // Names of eight hex digits, drawn until one is free: created
  // exclusively, so that no other writer's file, nor a link, a FIFO or a
  // folder of that name, is ever opened.
  // Seeded at the first name: most runs create none, and a Dos is also
  // made only to list a folder.
  if (!uniqueNamesSeeded_) {
    seedUniqueNames(std::random_device{}() ^ uint32_t(getpid()) ^ uint32_t(time(nullptr)));
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    char candidate[13];
    std::snprintf(candidate, sizeof candidate, "%08X", unsigned(uniqueNames_()));
    if (served_) {
      // A served folder keeps its temporary files to itself until they are
      // renamed: a name it does not list is free.
      if (servedHolds(candidate)) continue;
      const int handle = addServedFile(served_->createTemporary(candidate));
      if (handle >= 0) std::memcpy(name, candidate, sizeof candidate);
      return handle;
    }
    if (!existingPath(candidate).empty()) continue;
    const std::string path = newPath(candidate);
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, newFileMode);
    if (fd >= 0) {
      std::memcpy(name, candidate, sizeof candidate);
      return addHandle(fd, true);
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

int Dos::open(const char* name, int mode) {
  const auto parsed = dosParseName(name);
  // A name a disk holds though DOS would not make it (a control character,
  // a crafted entry) is still read by its very bytes, as the search shows it.
  if ((!parsed && !(served_ && servedListsExactly(name))) || faultHits(DosFaultOpen)) return -1;
  std::string path;
  if (served_) {
    if (auto file = served_->open(name, mode)) return addServedFile(std::move(file));
  } else {
    path = existingPath(name);
  }
  struct stat st;
  // A data file the folder holds as something other than a file (a folder,
  // a FIFO, a link to a device) is passed over for the data folders' copy.
  const bool regular = !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (!regular && mode == 0 && parsed) {
    const std::string data = dataFilePath(*parsed);
    if (!data.empty()) path = data;
  }
  if (path.empty()) return -1;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  if (mode != 0 && readOnly(st)) return -1;
  const int flags = mode == 0 ? O_RDONLY : mode == 1 ? O_WRONLY : O_RDWR;
  int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  return fd < 0 ? -1 : addHandle(fd, mode != 0);
}

int Dos::close(int handle) {
  if (DosFile* file = servedFile(handle)) {
    const bool failed = faultHits(DosFaultClose);
    const int result = file->close();
    // The slot is freed whatever the result, so a failed close is not to be repeated on the same
    // handle.
    handles_[handle - firstHandle] = {};
    return failed ? -1 : result;
  }
  const int i = handle - firstHandle;
  if (i < 0 || i >= int(handles_.size()) || handles_[i].fd < 0) return -1;
  int fd = handles_[i].fd;
  handles_[i] = {};
  // An injected failure still closes the descriptor; only the answer is changed.
  if (faultHits(DosFaultClose)) {
    ::close(fd);
    return -1;
  }
  return ::close(fd) == 0 ? 0 : -1;
}

int Dos::read(int handle, void* buffer, int count) {
  if (DosFile* file = servedFile(handle)) return count < 0 ? -1 : file->read(buffer, count);
  const int i = handle - firstHandle;
  if (i < 0 || i >= int(handles_.size()) || handles_[i].fd < 0 || count < 0) return -1;
  ssize_t n = ::read(handles_[i].fd, buffer, size_t(count));
  return n < 0 ? -1 : int(n);
}

int Dos::write(int handle, const void* buffer, int count) {
  if (DosFile* file = servedFile(handle)) {
    if (count < 0 || faultHits(DosFaultWrite)) return -1;
    int allowed = count;
    // With a limit of 100, two writes of 60 return 60 and then 40, and later ones return 0. A
    // short count, not -1, is how a full disk shows itself.
    if (writeLimit_ >= 0 && allowed > writeLimit_) allowed = int(writeLimit_);
    const int n = allowed > 0 ? file->write(buffer, allowed) : 0;
    if (n > 0 && writeLimit_ >= 0) writeLimit_ -= n;
    return n;
  }
  const int i = handle - firstHandle;
  if (i < 0 || i >= int(handles_.size()) || handles_[i].fd < 0 || !handles_[i].writable ||
      count < 0) {
    return -1;
  }
  if (faultHits(DosFaultWrite)) return -1;
  int allowed = count;
  if (writeLimit_ >= 0 && allowed > writeLimit_) allowed = int(writeLimit_);
  ssize_t n = allowed > 0 ? ::write(handles_[i].fd, buffer, size_t(allowed)) : 0;
  if (n < 0) return -1;
  // n is at most allowed, so the limit stops at 0 and cannot slip to a negative value, which would
  // mean no limit.
  if (writeLimit_ >= 0) writeLimit_ -= n;
  return int(n);  // fewer bytes than asked: the disk is full
}

int Dos::commit(int handle) {
  if (DosFile* file = servedFile(handle)) return faultHits(DosFaultCommit) ? -1 : file->commit();
  const int i = handle - firstHandle;
  if (i < 0 || i >= int(handles_.size()) || handles_[i].fd < 0) return -1;
  if (faultHits(DosFaultCommit)) return -1;
  return ::fsync(handles_[i].fd) == 0 ? 0 : -1;
}

int Dos::remove(const char* name) {
  if (!dosParseName(name)) return -1;
  if (served_) return served_->remove(name);
  std::string path = existingPath(name);
  if (path.empty()) return -1;
  return ::unlink(path.c_str()) == 0 ? 0 : -1;
}

int Dos::rename(const char* from, const char* to) {
  if (!dosParseName(from) || !dosParseName(to) || faultHits(DosFaultRename)) return -1;
  if (served_) return served_->rename(from, to);
  std::string source = existingPath(from);
  if (source.empty()) return -1;
  // An existing target keeps its host spelling: renaming to "SAVE.DAT" where the folder has
  // "save.dat" replaces "save.dat".
  std::string target = existingPath(to);
  if (!target.empty()) {
    // A read-only file is not replaced; a file replaced keeps its mode
    // (and its owner, where the host lets it be given).
    struct stat st;
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      if (readOnly(st)) return -1;
      // The mode is set before the rename, so the replacement has it from the moment it appears,
      // and a failure here leaves the old target in place.
      if (::chmod(source.c_str(), st.st_mode & 07777) != 0) return -1;
      if (::chown(source.c_str(), st.st_uid, st.st_gid) != 0) {
        // Only the owner's files may be given away: the new file stays ours.
      }
    }
  } else {
    target = newPath(to);
  }
  if (target.empty()) return -1;
  if (::rename(source.c_str(), target.c_str()) != 0) return -1;
  // The folder is flushed too, so that the new name lasts as the data did.
  const int folder = ::open(config_.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The rename is already done by now, so a folder that cannot be opened or flushed does not turn
  // it into a failure.
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return 0;
}

// DOS finds hidden, system and directory entries only when the mask asks
// for them, and the volume label only when the mask is the label's alone.
bool Dos::findServed(const char* pattern, uint8_t attributes) {
  constexpr uint8_t attributeHidden = 0x02, attributeSystem = 0x04, attributeLabel = 0x08;
  for (DosEntry& e : served_->list()) {
    if ((e.attributes & attributeLabel) && attributes != attributeLabel) continue;
    // Skips an entry having one of these bits that the mask lacks. A hidden directory (0x12) under
    // mask 0x10 leaves 0x02 and is passed over; read-only and archive bits hide nothing.
    if (e.attributes & (attributeHidden | attributeSystem | attributeDirectory) & ~attributes) {
      continue;
    }
    if (!dosNameMatches(pattern, e.sjisName)) continue;
    found_.push_back({e.sjisName, e.attributes, e.size, e.time, e.date});
  }
  return findNext();
}

bool Dos::servedListsExactly(const std::string& name) {
  for (const DosEntry& e : served_->list()) {
    if (e.sjisName == name) return true;
  }
  return false;
}

bool Dos::servedHolds(const std::string& dosName) {
  for (const DosEntry& e : served_->list()) {
    if (dosNamesEqual(e.sjisName, dosName)) return true;
  }
  return false;
}

// Replaces any earlier search. The matches are gathered here in full, so files made or removed
// between findNext calls do not disturb the sequence.
bool Dos::findFirst(const char* pattern, uint8_t attributes) {
  found_.clear();
  foundNext_ = 0;
  if (served_) return findServed(pattern, attributes);
  for (const Entry& e : folderEntries()) {
    if (!dosNameMatches(pattern, e.dosName)) continue;
    struct stat st;
    // stat follows links, so a link is listed as what it points to, and a dangling one is left
    // out.
    if (::stat((config_.folder + "/" + e.hostName).c_str(), &st) != 0) continue;
    Found f;
    f.sjisName = e.dosName;
    if (S_ISDIR(st.st_mode)) {
      if (!(attributes & attributeDirectory)) continue;
      f.attributes = attributeDirectory;
    } else if (S_ISREG(st.st_mode)) {
      f.attributes = attributeArchive | (readOnly(st) ? attributeReadOnly : 0);
      // The size field has 32 bits; a larger file shows the greatest value instead of a wrapped
      // one.
      f.size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFF : uint32_t(st.st_size);
    } else {
      continue;
    }
    struct tm tmv;
    time_t mt = st.st_mtime;
    localtime_r(&mt, &tmv);
    // Hours start at bit 11, minutes at bit 5, and seconds are kept in twos: 13:45:30 gives 13<<11
    // | 45<<5 | 15 = 0x6DAF.
    f.time = uint16_t(tmv.tm_hour << 11 | tmv.tm_min << 5 | tmv.tm_sec / 2);
    // Years count from 1980, and earlier ones are held at 0. A tm_year of 100 with tm_mon 2 and
    // day 5 gives 20<<9 | 3<<5 | 5 = 0x2865.
    f.date = uint16_t(std::max(0, tmv.tm_year - 80) << 9 | (tmv.tm_mon + 1) << 5 | tmv.tm_mday);
    found_.push_back(f);
  }
  // A stable order: by the bytes of the name.
  std::sort(found_.begin(), found_.end(),
            [](const Found& a, const Found& b) { return a.sjisName < b.sjisName; });
  return findNext();
}

bool Dos::findNext() {
  if (foundNext_ >= found_.size()) return false;
  writeFindData(found_[foundNext_++]);
  return true;
}

// Fills the 43-byte record that DOS searches leave in the transfer area, so the area must be at
// least that long. Without an area the search still advances and reports its matches.
void Dos::writeFindData(const Found& f) {
  if (!transferArea_) return;
  uint8_t* d = transferArea_;
  std::memset(d, 0, 43);
  d[21] = f.attributes;
  d[22] = uint8_t(f.time);
  d[23] = uint8_t(f.time >> 8);
  d[24] = uint8_t(f.date);
  d[25] = uint8_t(f.date >> 8);
  // Low byte first, as are time and date: a size of 1000 (0x3E8) is stored as E8 03 00 00.
  for (int i = 0; i < 4; ++i) d[26 + i] = uint8_t(f.size >> (8 * i));
  // At most 12 bytes are copied, so byte 42 stays zero and ends the name.
  std::memcpy(d + 30, f.sjisName.data(), std::min<size_t>(f.sjisName.size(), 12));
}

// The heap keeps each block's size in front of it.
void* Heap::allocate(size_t bytes) {
  // Fails a single allocation and then disarms itself, unlike the file faults: a count of 3 lets
  // two through, fails the third and leaves 0.
  if (failCountdown_ > 0 && --failCountdown_ == 0) return nullptr;
  // The first test must come first: a huge request could wrap the sum below the capacity.
  if (bytes > capacity_ || used_ + bytes > capacity_) return nullptr;
  // Two words are reserved though only the first is used, so the caller's pointer keeps calloc's
  // alignment where that is two words. The header is not counted against the capacity.
  auto* block = static_cast<size_t*>(std::calloc(1, bytes + sizeof(size_t) * 2));
  if (!block) return nullptr;
  block[0] = bytes;
  used_ += bytes;
  ++blocks_;
  live_.insert(block + 2);
  return block + 2;
}

void Heap::release(void* p) {
  // The set is consulted before the header is read, because two words before a foreign pointer
  // there is no size to find.
  if (!p || !live_.erase(p)) return;  // not a block of this heap, or released already
  size_t* block = static_cast<size_t*>(p) - 2;
  used_ -= block[0];
  --blocks_;
  std::free(block);
}

Heap::~Heap() {
  // The set holds the callers' pointers, so each is moved back over its header to the address
  // calloc returned.
  for (void* p : live_) std::free(static_cast<size_t*>(p) - 2);
}

}  // namespace pc98

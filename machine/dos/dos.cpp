#include "machine/dos/dos.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "machine/sjis.hpp"

namespace pc98 {

namespace {

constexpr int firstHandle = 5;  // 0..4 are the standard handles
constexpr uint8_t attributeDirectory = 0x10;
constexpr uint8_t attributeArchive = 0x20;

std::string upperAscii(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return s;
}

// A DOS name the model serves: no path, no drive, not empty.
bool plainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (isSjisLeadByte(c)) {
      ++i;  // a trail byte may be any value, '\' included
      continue;
    }
    if (c == '/' || c == '\\' || c == ':' || c < 0x20) return false;
  }
  return true;
}

bool matchPart(const char* p, const char* pe, const char* n, const char* ne) {
  while (p < pe) {
    if (*p == '*') {
      for (const char* k = ne; k >= n; --k) {
        if (matchPart(p + 1, pe, k, ne)) return true;
      }
      return false;
    }
    if (n == ne) return *p == '?' && matchPart(p + 1, pe, n, ne);  // '?' also matches nothing at the end
    if (*p != '?' && *p != *n) return false;
    ++p;
    ++n;
  }
  return n == ne;
}

void splitAtLastDot(const std::string& s, std::string& base, std::string& ext) {
  size_t dot = s.rfind('.');
  if (dot == std::string::npos) {
    base = s;
    ext.clear();
  } else {
    base = s.substr(0, dot);
    ext = s.substr(dot + 1);
  }
}

}  // namespace

bool dosNameMatches(const std::string& pattern, const std::string& name) {
  std::string pb, pe, nb, ne;
  splitAtLastDot(upperAscii(pattern), pb, pe);
  splitAtLastDot(upperAscii(name), nb, ne);
  return matchPart(pb.data(), pb.data() + pb.size(), nb.data(), nb.data() + nb.size()) &&
         matchPart(pe.data(), pe.data() + pe.size(), ne.data(), ne.data() + ne.size());
}

Dos::Dos(DosConfig config) : config_(std::move(config)) {}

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

bool Dos::faultHits(DosFault fault) {
  if (fault_ != fault) return false;
  if (faultCountdown_ > 1) {
    --faultCountdown_;
    return false;
  }
  return true;
}

std::string Dos::existingPath(const std::string& sjisName) const {
  auto utf8 = sjisToUtf8(sjisName);
  if (!utf8) return "";
  const std::string wanted = upperAscii(*utf8);
  DIR* dir = opendir(config_.folder.c_str());
  if (!dir) return "";
  std::string match;
  while (dirent* e = readdir(dir)) {
    std::string entry = e->d_name;
    if (entry == *utf8) {  // the exact spelling wins over another case
      match = entry;
      break;
    }
    if (match.empty() && upperAscii(entry) == wanted) match = entry;
  }
  closedir(dir);
  return match.empty() ? "" : config_.folder + "/" + match;
}

std::string Dos::newPath(const std::string& sjisName) const {
  auto utf8 = sjisToUtf8(sjisName);
  return utf8 ? config_.folder + "/" + *utf8 : "";
}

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

DosFile* Dos::servedFile(int handle) {
  const int i = handle - firstHandle;
  if (i < 0 || i >= int(handles_.size())) return nullptr;
  return handles_[i].file.get();
}

int Dos::create(const char* name) {
  if (!plainName(name) || faultHits(DosFaultCreate)) return -1;
  if (served_) return addServedFile(served_->create(name));
  std::string path = existingPath(name);
  if (path.empty()) path = newPath(name);
  if (path.empty()) return -1;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  return fd < 0 ? -1 : addHandle(fd, true);
}

std::string Dos::dataFilePath(const std::string& name) const {
  const std::string upper = upperAscii(name);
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

int Dos::open(const char* name, int mode) {
  if (!plainName(name) || faultHits(DosFaultOpen)) return -1;
  std::string path;
  if (served_) {
    if (auto file = served_->open(name, mode)) return addServedFile(std::move(file));
  } else {
    path = existingPath(name);
  }
  if (path.empty() && mode == 0) path = dataFilePath(name);
  if (path.empty()) return -1;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  const int flags = mode == 0 ? O_RDONLY : mode == 1 ? O_WRONLY : O_RDWR;
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  return fd < 0 ? -1 : addHandle(fd, mode != 0);
}

int Dos::close(int handle) {
  if (DosFile* file = servedFile(handle)) {
    const bool failed = faultHits(DosFaultClose);
    const int result = file->close();
    handles_[handle - firstHandle] = {};
    return failed ? -1 : result;
  }
  const int i = handle - firstHandle;
  if (i < 0 || i >= int(handles_.size()) || handles_[i].fd < 0) return -1;
  int fd = handles_[i].fd;
  handles_[i] = {};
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
  if (!plainName(name)) return -1;
  if (served_) return served_->remove(name);
  std::string path = existingPath(name);
  if (path.empty()) return -1;
  return ::unlink(path.c_str()) == 0 ? 0 : -1;
}

int Dos::rename(const char* from, const char* to) {
  if (!plainName(from) || !plainName(to) || faultHits(DosFaultRename)) return -1;
  if (served_) return served_->rename(from, to);
  std::string source = existingPath(from);
  if (source.empty()) return -1;
  std::string target = existingPath(to);
  if (target.empty()) target = newPath(to);
  if (target.empty()) return -1;
  return ::rename(source.c_str(), target.c_str()) == 0 ? 0 : -1;
}

// DOS finds hidden, system and directory entries only when the mask asks
// for them, and the volume label only when the mask is the label's alone.
bool Dos::findServed(const char* pattern, uint8_t attributes) {
  constexpr uint8_t attributeHidden = 0x02, attributeSystem = 0x04, attributeLabel = 0x08;
  for (DosEntry& e : served_->list()) {
    if ((e.attributes & attributeLabel) && attributes != attributeLabel) continue;
    if (e.attributes & (attributeHidden | attributeSystem | attributeDirectory) & ~attributes) {
      continue;
    }
    if (!dosNameMatches(pattern, e.sjisName)) continue;
    found_.push_back({e.sjisName, e.attributes, e.size, e.time, e.date});
  }
  return findNext();
}

bool Dos::findFirst(const char* pattern, uint8_t attributes) {
  found_.clear();
  foundNext_ = 0;
  if (served_) return findServed(pattern, attributes);
  DIR* dir = opendir(config_.folder.c_str());
  if (!dir) return false;
  while (dirent* e = readdir(dir)) {
    std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    auto sjis = utf8ToSjis(entry);
    // Names without a Shift-JIS form, or too long for the find-data
    // block, are not shown.
    if (!sjis || sjis->size() > 12 || !dosNameMatches(pattern, *sjis)) continue;
    struct stat st;
    if (::stat((config_.folder + "/" + entry).c_str(), &st) != 0) continue;
    Found f;
    f.sjisName = *sjis;
    if (S_ISDIR(st.st_mode)) {
      if (!(attributes & attributeDirectory)) continue;
      f.attributes = attributeDirectory;
    } else if (S_ISREG(st.st_mode)) {
      f.attributes = attributeArchive;
      f.size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFF : uint32_t(st.st_size);
    } else {
      continue;
    }
    struct tm tmv;
    time_t mt = st.st_mtime;
    localtime_r(&mt, &tmv);
    f.time = uint16_t(tmv.tm_hour << 11 | tmv.tm_min << 5 | tmv.tm_sec / 2);
    f.date = uint16_t(std::max(0, tmv.tm_year - 80) << 9 | (tmv.tm_mon + 1) << 5 | tmv.tm_mday);
    found_.push_back(f);
  }
  closedir(dir);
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

void Dos::writeFindData(const Found& f) {
  if (!transferArea_) return;
  uint8_t* d = transferArea_;
  std::memset(d, 0, 43);
  d[21] = f.attributes;
  d[22] = uint8_t(f.time);
  d[23] = uint8_t(f.time >> 8);
  d[24] = uint8_t(f.date);
  d[25] = uint8_t(f.date >> 8);
  for (int i = 0; i < 4; ++i) d[26 + i] = uint8_t(f.size >> (8 * i));
  std::memcpy(d + 30, f.sjisName.data(), std::min<size_t>(f.sjisName.size(), 12));
}

// The heap keeps each block's size in front of it.
void* Heap::allocate(size_t bytes) {
  if (failCountdown_ > 0 && --failCountdown_ == 0) return nullptr;
  if (bytes > capacity_ || used_ + bytes > capacity_) return nullptr;
  auto* block = static_cast<size_t*>(std::calloc(1, bytes + sizeof(size_t) * 2));
  if (!block) return nullptr;
  block[0] = bytes;
  used_ += bytes;
  ++blocks_;
  live_.insert(block + 2);
  return block + 2;
}

void Heap::release(void* p) {
  if (!p || !live_.erase(p)) return;  // not a block of this heap, or released already
  size_t* block = static_cast<size_t*>(p) - 2;
  used_ -= block[0];
  --blocks_;
  std::free(block);
}

Heap::~Heap() {
  for (void* p : live_) std::free(static_cast<size_t*>(p) - 2);
}

}  // namespace pc98

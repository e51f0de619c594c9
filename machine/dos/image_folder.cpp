/*
 * Presents one folder of a FAT disk image as a DOS folder, with files held whole in memory while
 * they are open. Opening works from the outside in: container layout, volume, file system, folder,
 * then a consistency check. A change is first made in the in-memory image through the file system
 * object, and settle undoes it if it fails. flush then checks the result, writes the image out and
 * marks it as the new state to fall back to. Open written files call back into the folder to store
 * their bytes.
 */
#include "machine/dos/image_folder.hpp"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "machine/sjis.hpp"

namespace pc98 {

namespace {

class ReadFile : public DosFile {
 public:
  explicit ReadFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  int read(void* buffer, int count) override {
    // at_ never passes the end, so the subtraction cannot wrap; at the end n is 0, which tells the
    // caller the file is finished.
    const size_t n = std::min(bytes_.size() - at_, size_t(count));
    if (n) std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return int(n);
  }
  int write(const void*, int) override { return -1; }
  int commit() override { return 0; }
  int close() override { return 0; }

 private:
  std::vector<uint8_t> bytes_;
  size_t at_ = 0;
};

// A created file: its bytes are kept until it is committed or closed, and
// then stored into the file system as a whole.
class WriteFile : public DosFile {
 public:
  WriteFile(ImageFolder& folder, std::string shortName)
      : folder_(folder), shortName_(std::move(shortName)) {}
  int read(void*, int) override { return -1; }
  int write(const void* buffer, int count) override {
    const auto* b = static_cast<const uint8_t*>(buffer);
    // A directory entry holds the size in 32 bits, so a write that would pass that limit is
    // refused before anything is appended.
    if (bytes_.size() + size_t(count) > 0xFFFFFFFFu) return -1;
    bytes_.insert(bytes_.end(), b, b + count);
    dirty_ = dirty_ || count > 0;
    return count;
  }
  int commit() override {
    // The buffer is kept after a commit, so 100 bytes, a commit, 50 more bytes and a close store
    // all 150 the second time. With nothing new written, flush still carries the empty entry made
    // by create to the image file.
    const bool ok = dirty_ ? folder_.store(shortName_, bytes_) : folder_.flush();
    dirty_ = false;
    return ok ? 0 : -1;
  }
  int close() override { return commit(); }

 private:
  // A plain reference: the folder must outlive each file it has created.
  ImageFolder& folder_;
  std::string shortName_;
  std::vector<uint8_t> bytes_;
  bool dirty_ = false;
};

void nowInDos(uint16_t& time, uint16_t& date) {
  const std::time_t t = std::time(nullptr);
  struct tm tmv;
  localtime_r(&t, &tmv);
  // 14:35:50 packs to 14 << 11 | 35 << 5 | 25 = 29817; seconds are halved to fit five bits.
  time = uint16_t(tmv.tm_hour << 11 | tmv.tm_min << 5 | tmv.tm_sec / 2);
  // tm_year counts from 1900 and DOS from 1980, so 95 becomes 15. Earlier years are held at 0,
  // since a negative number would spoil the packed fields.
  date = uint16_t(std::max(0, tmv.tm_year - 80) << 9 | (tmv.tm_mon + 1) << 5 | tmv.tm_mday);
}

bool folderPath(const std::string& utf8, std::vector<std::string>& path, std::string& error) {
  path.clear();
  std::string part;
  // The loop runs one step past the end so that the last name is closed like the others. "/A//B"
  // gives A and B, and an empty string gives an empty path, the root.
  for (size_t i = 0; i <= utf8.size(); ++i) {
    // The split is done on UTF-8, where these bytes never occur inside a longer character. In
    // Shift-JIS a second byte may equal the backslash.
    if (i < utf8.size() && utf8[i] != '/' && utf8[i] != '\\') {
      part += utf8[i];
      continue;
    }
    if (part.empty()) continue;
    auto sjis = utf8ToSjis(part);
    if (!sjis) {
      error = "the folder name " + part + " has no Shift-JIS form";
      return false;
    }
    path.push_back(*sjis);
    part.clear();
  }
  return true;
}

}  // namespace

std::shared_ptr<ImageFolder> ImageFolder::open(const DiskSpec& spec, std::string& error) {
  auto source = std::make_unique<FileImageSource>();
  if (!source->open(spec.image, error)) return nullptr;
  const unsigned mode = source->mode();
  std::shared_ptr<ImageFolder> folder(new ImageFolder(std::move(source)));
  // The image is replaced where it really lies, a link to it kept.
  char real[PATH_MAX];
  folder->path_ = ::realpath(spec.image.c_str(), real) ? real : spec.image;
  folder->mode_ = mode;
  if (!folder->start(spec, error)) return nullptr;
  return folder;
}

std::shared_ptr<ImageFolder> ImageFolder::openBytes(std::vector<uint8_t> bytes,
                                                    const DiskSpec& spec, std::string& error) {
  std::shared_ptr<ImageFolder> folder(
      new ImageFolder(std::make_unique<MemoryImageSource>(std::move(bytes))));
  // path_ stays empty here, which is what makes flush skip the write-out.
  if (!folder->start(spec, error)) return nullptr;
  return folder;
}

bool ImageFolder::start(const DiskSpec& spec, std::string& error) {
  const std::string name = spec.image.empty() ? "the image" : spec.image;
  auto fail = [&](const std::string& why) {
    error = name + ": " + why;
    return false;
  };
  std::string why;
  std::vector<std::string> path;
  if (!readDiskLayout(bytes_.source(), layout_, why) ||
      !findVolume(bytes_, layout_, spec.partition, place_, why)) {
    return fail(why);
  }
  volume_ = std::make_unique<DiskVolume>(bytes_, layout_, place_.firstSector, place_.sectors);
  if (!fs_.mount(*volume_, why) || !folderPath(spec.folder, path, why) ||
      !fs_.findFolder(path, folder_, why)) {
    return fail(why);
  }
  // The FAT copies are left out of this check, so a disk whose copies differ can still be read.
  // Only a writable opening demands that they agree, as flush does before each write-out.
  if (!fs_.check(folder_, false, why)) return fail("the file system is damaged: " + why);
  if (spec.writable && !fs_.fatCopiesAgree(why)) {
    return fail(why + "; the disk can be read, but is not written (open it without --disk-write)");
  }
  // Set last, so no change is accepted until every check has passed.
  writable_ = spec.writable;
  return true;
}

std::string ImageFolder::description() const {
  return std::string(imageKindName(layout_.kind)) + ", " + place_.description + ", " +
         (fs_.fat16() ? "FAT16" : "FAT12");
}

std::vector<uint8_t> ImageFolder::bytes() const {
  std::vector<uint8_t> all(size_t(bytes_.size()));
  // A failed read gives an empty vector, never a partly filled image.
  if (!bytes_.read(0, all.data(), all.size())) all.clear();
  return all;
}

std::vector<DosEntry> ImageFolder::list() {
  std::vector<FatEntry> entries;
  std::vector<DosEntry> out;
  if (!fs_.listFolder(folder_, entries, lastError_)) return out;
  for (const FatEntry& e : entries) {
    out.push_back({e.name(), e.attributes(), e.isFolder() ? 0 : e.size(), e.time(), e.date()});
  }
  return out;
}

std::unique_ptr<DosFile> ImageFolder::open(const std::string& name, int mode) {
  std::string shortName;
  FatEntry e;
  std::vector<uint8_t> bytes;
  lastError_.clear();
  if (mode != 0) {
    lastError_ = "files on a disk image are opened for reading only";
    return nullptr;
  }
  // The tests run in order, each needing the result of the one before; a folder is turned away
  // before its clusters are read as a file.
  if (!fatShortName(name, shortName) || !fs_.findEntry(folder_, shortName, e, lastError_) ||
      e.isFolder() || !fs_.readFile(e, bytes, lastError_)) {
    return nullptr;
  }
  return std::make_unique<ReadFile>(std::move(bytes));
}

std::unique_ptr<DosFile> ImageFolder::create(const std::string& name) {
  std::string shortName;
  lastError_.clear();
  if (!writable_) {
    lastError_ = "the disk is write-protected";
    return nullptr;
  }
  if (!fatShortName(name, shortName)) {
    lastError_ = "no DOS name";
    return nullptr;
  }
  uint16_t time, date;
  nowInDos(time, date);
  // The entry is there, empty, from now on, as DOS makes it; the image
  // file gets it with the file's bytes.
  if (!settle(fs_.writeFile(folder_, shortName, {}, time, date, lastError_))) return nullptr;
  return std::make_unique<WriteFile>(*this, shortName);
}

bool ImageFolder::store(const std::string& shortName, const std::vector<uint8_t>& bytes) {
  uint16_t time, date;
  nowInDos(time, date);
  lastError_.clear();
  // flush runs only if the step succeeded; otherwise settle has already undone it.
  return settle(fs_.writeFile(folder_, shortName, bytes, time, date, lastError_)) && flush();
}

int ImageFolder::remove(const std::string& name) {
  std::string shortName;
  lastError_.clear();
  if (!writable_ || !fatShortName(name, shortName)) {
    lastError_ = writable_ ? "no DOS name" : "the disk is write-protected";
    return -1;
  }
  const bool ok = settle(fs_.remove(folder_, shortName, lastError_)) && flush();
  return ok ? 0 : -1;
}

int ImageFolder::rename(const std::string& from, const std::string& to) {
  std::string fromShort, toShort;
  lastError_.clear();
  if (!writable_ || !fatShortName(from, fromShort) || !fatShortName(to, toShort)) {
    lastError_ = writable_ ? "no DOS name" : "the disk is write-protected";
    return -1;
  }
  const bool ok = settle(fs_.rename(folder_, fromShort, toShort, lastError_)) && flush();
  return ok ? 0 : -1;
}

bool ImageFolder::settle(bool ok) {
  if (!ok) {
    // The bytes go back before the mount, because mounting reads the FAT from them again. The
    // return is to the last keep(), not just to before this step, so an entry from create that has
    // not been flushed is dropped too. The mount's message is discarded to preserve the reason in
    // lastError_.
    bytes_.restore();
    std::string ignored;
    fs_.mount(*volume_, ignored);  // the FAT as it was
  }
  return ok;
}

bool ImageFolder::flush() {
  // Blocks are compared, not file contents, so a block written for the first time counts as
  // changed even if its bytes are the same.
  if (!bytes_.changed()) return true;
  std::string why;
  bool ok = fs_.check(folder_, true, why);
  if (!ok) lastError_ = "the file system would not be whole: " + why;
  if (ok && !path_.empty()) {
    const long long stop = stopAfter_;
    // Cleared before the write, so the stop applies to one write-out only.
    stopAfter_ = -1;
    ok = writeImageBeside(path_, bytes_, mode_, why, stop);
    if (!ok) lastError_ = why;
  }
  // Reached for an image in memory as well: the checked state becomes the one a later failure
  // returns to.
  if (ok) bytes_.keep();
  return settle(ok);
}

}  // namespace pc98

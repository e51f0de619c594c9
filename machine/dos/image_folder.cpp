/*
 * Serves one folder of a FAT volume inside a disk image as DOS files to list, read, create, remove
 * and rename. Opening reads the image through layout, volume, file system and folder into a
 * Served, which refresh swaps for a new one once the image file has changed. Reading copies a file
 * whole into memory, and created files gather their bytes there until commit or close. Changes to
 * the image go through change(): lock, read again, alter blocks in memory, check, write a new
 * image file, undo on failure. Temporary files stay in a map until renamed or removed.
 */
#include "machine/dos/image_folder.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "machine/sjis.hpp"

namespace pc98 {

namespace {

// Holds its own copy of a file's bytes, so a reader already open is untouched by a later change of
// the image or of a temporary file.
class ReadFile : public DosFile {
 public:
  explicit ReadFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  int read(void* buffer, int count) override {
    // at_ never passes the size, so the subtraction cannot wrap. Reading a 10-byte file 8 bytes at
    // a time gives 8, then 2, then 0 at the end.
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
// then stored into the file system as a whole (an empty file too, when
// nothing was written), or kept as a temporary file's.
class WriteFile : public DosFile {
 public:
  WriteFile(ImageFolder& folder, std::string shortName, bool temporary)
      : folder_(folder), shortName_(std::move(shortName)), temporary_(temporary) {}
  int read(void*, int) override { return -1; }
  int write(const void* buffer, int count) override {
    const auto* b = static_cast<const uint8_t*>(buffer);
    // A FAT entry holds the size in 32 bits; a write that would pass that is refused whole, with
    // nothing appended.
    if (bytes_.size() + size_t(count) > 0xFFFFFFFFu) return -1;
    bytes_.insert(bytes_.end(), b, b + count);
    dirty_ = dirty_ || count > 0;
    return count;
  }
  int commit() override {
    if (!dirty_) return 0;
    // Cleared before storing, so that close() after a commit() does not store the same bytes
    // again. A later write sets it anew, and the next commit stores the whole file, since bytes_
    // is kept.
    dirty_ = false;
    if (temporary_) {
      folder_.keepTemporary(shortName_, bytes_);
      return 0;
    }
    return folder_.store(shortName_, bytes_) ? 0 : -1;
  }
  int close() override { return commit(); }

 private:
  // A plain reference: the folder must outlive the files created in it, because close() still
  // stores through it.
  ImageFolder& folder_;
  std::string shortName_;
  bool temporary_;
  std::vector<uint8_t> bytes_;
  bool dirty_ = true;  // an empty file is made even when nothing is written
};

// Packs the local time into the two 16-bit words of a directory entry. Seconds are halved to fit 5
// bits: 13:45:30 gives 13 << 11 | 45 << 5 | 15 = 0x6DAF. Years count from 1980 while tm_year
// counts from 1900, so 124 becomes 44; earlier years are held at 0.
void nowInDos(uint16_t& time, uint16_t& date) {
  const std::time_t t = std::time(nullptr);
  struct tm tmv;
  localtime_r(&t, &tmv);
  time = uint16_t(tmv.tm_hour << 11 | tmv.tm_min << 5 | tmv.tm_sec / 2);
  date = uint16_t(std::max(0, tmv.tm_year - 80) << 9 | (tmv.tm_mon + 1) << 5 | tmv.tm_mday);
}

// Splits at either slash before converting, because the second byte of a Shift-JIS character may
// equal a backslash. Empty parts are dropped: "/A//B/" gives A and B, and an empty name gives an
// empty path.
bool folderPath(const std::string& utf8, std::vector<std::string>& path, std::string& error) {
  path.clear();
  std::string part;
  // Runs one step past the last character, so that the end of the string closes the last part as a
  // slash would.
  for (size_t i = 0; i <= utf8.size(); ++i) {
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

// Whether the path still names the file as it was read: no writer
// replaced it or changed it in place since.
bool stillTheFile(const std::string& path, const ImageFileState& file) {
  ImageFileState now;
  return pathFileState(path, now) && now.sameFileAs(file);
}

// The name an 11-byte directory form stands for ("BASE.EXT").
std::string nameOfShort(const std::string& shortName) {
  FatEntry e;
  // Copies 11 bytes whatever the string's length, so the name must be in the full directory form
  // that fatShortName gives.
  std::memcpy(e.raw, shortName.data(), 11);
  return e.name();
}

}  // namespace

// One reading of the image with all that was derived from it. It is replaced as a whole, so
// layout, volume and file system always belong to the same bytes.
struct ImageFolder::Served {
  explicit Served(std::unique_ptr<ImageSource> source) : bytes(std::move(source)) {}
  // Back to what the image file holds.
  void undo() {
    // The blocks go back first, since the mount then reads the FAT through them. The mount's
    // message is dropped so that callers still report their own.
    bytes.restore();
    std::string ignored;
    fs.mount(*volume, ignored);  // the FAT as it was
  }
  ImageBytes bytes;
  DiskLayout layout;
  VolumePlace place;
  std::unique_ptr<DiskVolume> volume;
  FatFileSystem fs;
  uint32_t folder = FatFileSystem::rootFolder;
};

ImageFolder::ImageFolder() = default;
ImageFolder::~ImageFolder() = default;

std::shared_ptr<ImageFolder> ImageFolder::open(const DiskLocation& where, std::string& error) {
  // Read under a shared lock, so that no writer is changing it meanwhile.
  ImageLock lock;
  if (!lock.take(where.image, false, error)) return nullptr;
  auto source = std::make_unique<FileImageSource>();
  // Duplicates the lock's descriptor instead of opening the path again: the bytes then come from
  // the very file that is locked, and the source can close its copy on its own.
  if (!source->adopt(::fcntl(lock.fd(), F_DUPFD_CLOEXEC, 0), where.image, error)) return nullptr;
  std::shared_ptr<ImageFolder> folder(new ImageFolder());
  // The state that refresh compares with later, to tell whether the image must be read again.
  folder->file_ = source->state();
  // The image is replaced where it really lies, a link to it kept.
  char real[PATH_MAX];
  folder->path_ = ::realpath(where.image.c_str(), real) ? real : where.image;
  folder->where_ = where;
  folder->writable_ = where.writable;
  folder->shownName_ = where.image;
  folder->served_ = serve(std::move(source), where, error);
  if (!folder->served_) return nullptr;
  return folder;
}

// Leaves path_ empty, which marks an image in memory: refresh has nothing to look at, and change
// takes no lock and writes no file. Changes live in the blocks alone and are seen through bytes().
std::shared_ptr<ImageFolder> ImageFolder::openBytes(std::vector<uint8_t> bytes,
                                                    const DiskLocation& where, std::string& error) {
  std::shared_ptr<ImageFolder> folder(new ImageFolder());
  folder->where_ = where;
  folder->writable_ = where.writable;
  folder->shownName_ = where.image.empty() ? "the image" : where.image;
  folder->served_ = serve(std::make_unique<MemoryImageSource>(std::move(bytes)), where, error);
  if (!folder->served_) return nullptr;
  return folder;
}

// Builds a complete Served or returns null with a message led by the image's name. The order is
// fixed: the layout finds the volume, the volume carries the file system, and the folder is looked
// up in the mounted file system.
std::unique_ptr<ImageFolder::Served> ImageFolder::serve(std::unique_ptr<ImageSource> source,
                                                        const DiskLocation& where,
                                                        std::string& error) {
  auto s = std::make_unique<Served>(std::move(source));
  const std::string name = where.image.empty() ? "the image" : where.image;
  auto fail = [&](const std::string& why) {
    error = name + ": " + why;
    return std::unique_ptr<Served>();
  };
  std::string why;
  std::vector<std::string> path;
  if (!readDiskLayout(s->bytes.source(), s->layout, why) ||
      !findVolume(s->bytes, s->layout, where.partition, s->place, why)) {
    return fail(why);
  }
  s->volume =
      std::make_unique<DiskVolume>(s->bytes, s->layout, s->place.firstSector, s->place.sectors);
  if (!s->fs.mount(*s->volume, why) || !folderPath(where.folder, path, why) ||
      !s->fs.findFolder(path, s->folder, why)) {
    return fail(why);
  }
  if (!s->fs.check(s->folder, false, why)) return fail("the file system is damaged: " + why);
  if (where.writable && !s->fs.fatCopiesAgree(why)) {
    return fail(why + "; the disk can be read, but is not written (open it without --disk-write)");
  }
  return s;
}

// Brings served_ up to date with the file path_ names. A caller that has the lock passes it as
// held, so no second one is taken; otherwise the states are compared without a lock first, and a
// shared lock is taken only when they differ.
bool ImageFolder::refresh(const ImageLock* held, std::string& error) {
  if (path_.empty()) return true;
  ImageLock own;
  const ImageLock* lock = held;
  if (!lock) {
    if (stillTheFile(path_, file_)) return true;
    if (!own.take(path_, false, error)) return false;
    lock = &own;
  }
  if (lock->state().sameFileAs(file_)) return true;
  auto source = std::make_unique<FileImageSource>();
  if (!source->adopt(::fcntl(lock->fd(), F_DUPFD_CLOEXEC, 0), path_, error)) return false;
  // Built beside the old one, so that when the new image cannot be served, served_ and file_ stay
  // as they were and callers may go on with them.
  auto served = serve(std::move(source), where_, error);
  if (!served) return false;
  // Destroys the earlier Served; references into it end here, so callers must take theirs after
  // refresh.
  served_ = std::move(served);
  file_ = lock->state();
  return true;
}

// Gives the reason nothing may be written, or an empty string when writing is allowed. A null file
// leaves out the permission test, for an image in memory or before the lock is held.
std::string ImageFolder::refusal(const ImageFileState* file) const {
  if (!writable_) return "the disk is write-protected";
  if (served_->layout.writeProtected) {
    return "the d88 image is write-protected (the write-protect flag of its header is set): "
           "nothing is saved into it; clear the flag to save into it";
  }
  // Has to be asked for: renaming a new file over the old one needs write permission on the
  // folder, not on the file, so the system itself would not refuse.
  if (file && !file->ownerMayWrite()) {
    return "the image file is read-only: nothing is saved into it; give its owner write "
           "permission (chmod u+w) to save into it";
  }
  return "";
}

// Keeps the message for the caller and tells it with the image's name in front. Always returns
// false, so that a caller can report and return in one statement.
bool ImageFolder::failed(const std::string& why) {
  lastError_ = why;
  if (tell_) tell_(shownName_ + ": " + why);
  return false;
}

// Runs step on the file system in memory and makes its result lasting, or leaves everything as it
// was. Returns false after reporting through failed().
bool ImageFolder::change(const std::function<bool(FatFileSystem&, uint32_t, std::string&)>& step) {
  lastError_.clear();
  std::string why = refusal(nullptr);
  if (!why.empty()) return failed(why);
  ImageLock lock;
  if (!path_.empty()) {
    // The lock comes before the new reading: step must work on the latest bytes, or writing the
    // whole image out would wipe what another writer stored in between.
    if (!lock.take(path_, true, why) || !refresh(&lock, why)) return failed(why);
    // Asked a second time because refresh may have brought in another header flag, and only now is
    // the state of the locked file known.
    why = refusal(&lock.state());
    if (!why.empty()) return failed(why);
    removeLeftoversBeside(path_);
  }
  // Taken after refresh, which may have replaced served_.
  Served& s = *served_;
  bool ok = step(s.fs, s.folder, why);
  // A step that succeeded without altering a block needs no new image file. A failed one goes on
  // to the undo below, as it may have altered some.
  if (ok && !s.bytes.changed()) return true;
  if (ok && !s.fs.check(s.folder, true, why)) {
    why = "the file system would not be whole: " + why;
    ok = false;
  }
  if (ok && !path_.empty()) {
    const long long stop = stopAfter_;
    // Reset before the write, so the stop applies to one change only.
    stopAfter_ = -1;
    std::unique_ptr<FileImageSource> written;
    ok = writeImageBeside(path_, s.bytes, lock.state(), why, stop, &written);
    if (ok && written) {
      // Taking over the new file and its state spares the next refresh a new reading of what was
      // just written. The state is copied before the source is moved away.
      file_ = written->state();
      s.bytes.replaceSource(std::move(written));
    } else if (ok) {
      file_ = {};  // read again at the next look
    }
  }
  if (!ok) {
    // Reached from a failed step, check or write alike: the blocks and the mounted FAT return to
    // the last kept state.
    s.undo();
    return failed(why);
  }
  // Makes this the state a later undo returns to; for an image in memory, the blocks laid over the
  // source are the change itself.
  s.bytes.keep();
  return true;
}

std::string ImageFolder::description() const {
  return std::string(imageKindName(served_->layout.kind)) + ", " + served_->place.description +
         ", " + (served_->fs.fat16() ? "FAT16" : "FAT12");
}

// The whole image with the changes laid over it; empty when it cannot be read.
std::vector<uint8_t> ImageFolder::bytes() const {
  std::vector<uint8_t> all(size_t(served_->bytes.size()));
  if (!served_->bytes.read(0, all.data(), all.size())) all.clear();
  return all;
}

// Looks a name up by its directory form, so spellings with the same form find the same file. Null
// means no such form or no such temporary file. The pointer leads into the map and ends with the
// entry's removal.
const ImageFolder::Temporary* ImageFolder::temporary(const std::string& name,
                                                     std::string* shortName) const {
  std::string key;
  if (!fatShortName(name, key)) return nullptr;
  if (shortName) *shortName = key;
  const auto it = temporaries_.find(key);
  return it == temporaries_.end() ? nullptr : &it->second;
}

std::vector<DosEntry> ImageFolder::list() {
  std::vector<FatEntry> entries;
  std::vector<DosEntry> out;
  std::string why;
  // A failed refresh is reported but does not stop the listing, since served_ still holds the
  // earlier reading.
  if (!refresh(nullptr, why)) failed(why);  // the image as it was last read
  if (!served_->fs.listFolder(served_->folder, entries, lastError_)) return out;
  for (const FatEntry& e : entries) {
    out.push_back({e.name(), e.attributes(), e.isFolder() ? 0 : e.size(), e.time(), e.date()});
  }
  constexpr uint8_t attributeArchive = 0x20;
  for (const auto& [shortName, t] : temporaries_) {
    out.push_back({t.sjisName, attributeArchive, uint32_t(t.bytes.size()), t.time, t.date});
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
  // Temporary files come first and need no look at the image, as they are not in it.
  if (const Temporary* t = temporary(name)) return std::make_unique<ReadFile>(t->bytes);
  std::string why;
  if (!refresh(nullptr, why)) failed(why);
  const Served& s = *served_;
  if (fatShortName(name, shortName)) {
    if (!s.fs.findEntry(s.folder, shortName, e, lastError_)) return nullptr;
  } else {
    // A name no directory form gives (a crafted entry's control byte, say)
    // is reached by the very bytes the list shows.
    std::vector<FatEntry> entries;
    bool found = false;
    if (!s.fs.listFolder(s.folder, entries, lastError_)) return nullptr;
    for (const FatEntry& candidate : entries) {
      // The first entry of that name wins, and a volume label is passed over because it is no
      // file.
      if (!found && !candidate.isLabel() && candidate.name() == name) {
        e = candidate;
        found = true;
      }
    }
    if (!found) return nullptr;
  }
  if (e.isFolder() || !s.fs.readFile(e, bytes, lastError_)) return nullptr;
  return std::make_unique<ReadFile>(std::move(bytes));
}

std::unique_ptr<DosFile> ImageFolder::create(const std::string& name) {
  std::string shortName, why;
  lastError_.clear();
  if (!refresh(nullptr, why)) {
    failed(why);
    return nullptr;
  }
  // No lock is held here, so the state from the last reading is used; change() asks again under
  // its lock when the bytes are stored.
  why = refusal(path_.empty() ? nullptr : &file_);
  if (!why.empty()) {
    failed(why);
    return nullptr;
  }
  if (!fatShortName(name, shortName)) {
    lastError_ = "no DOS name";
    return nullptr;
  }
  // Whether the file can be made at all (a read-only file, a folder of that
  // name, a full root directory): tried on the image as it is, then undone.
  // The image file gets it with the file's bytes.
  uint16_t time, date;
  nowInDos(time, date);
  const bool possible = served_->fs.writeFile(served_->folder, shortName, {}, time, date, why);
  // Undone on success and on failure, since the trial must leave no trace in the blocks. why still
  // holds the trial's message afterwards.
  served_->undo();
  if (!possible) {
    failed(why);
    return nullptr;
  }
  return std::make_unique<WriteFile>(*this, shortName, false);
}

std::unique_ptr<DosFile> ImageFolder::createTemporary(const std::string& name) {
  std::string shortName, why;
  FatEntry e;
  lastError_.clear();
  why = refusal(path_.empty() ? nullptr : &file_);
  if (!why.empty()) {
    failed(why);
    return nullptr;
  }
  // The name must be free among the temporary files and in the folder, so that a temporary file
  // never hides one on the disk.
  if (!fatShortName(name, shortName) || temporaries_.count(shortName) ||
      served_->fs.findEntry(served_->folder, shortName, e, why)) {
    lastError_ = "no new DOS name";
    return nullptr;
  }
  // The entry is made at once, with no bytes: it takes the name and shows in the list before
  // anything is written.
  Temporary& t = temporaries_[shortName];
  t.sjisName = nameOfShort(shortName);
  nowInDos(t.time, t.date);
  return std::make_unique<WriteFile>(*this, shortName, true);
}

void ImageFolder::keepTemporary(const std::string& shortName, const std::vector<uint8_t>& bytes) {
  Temporary& t = temporaries_[shortName];
  // The entry is missing when the file was removed or renamed while still open; it is then made
  // anew and needs its name.
  if (t.sjisName.empty()) t.sjisName = nameOfShort(shortName);
  t.bytes = bytes;
  nowInDos(t.time, t.date);
}

// Called when a created file is committed. The time is taken before change() starts, so waiting
// for the lock does not move it.
bool ImageFolder::store(const std::string& shortName, const std::vector<uint8_t>& bytes) {
  uint16_t time, date;
  nowInDos(time, date);
  return change([&](FatFileSystem& fs, uint32_t folder, std::string& why) {
    return fs.writeFile(folder, shortName, bytes, time, date, why);
  });
}

int ImageFolder::remove(const std::string& name) {
  std::string shortName;
  lastError_.clear();
  // A temporary file goes from the map alone, without a lock or a new image file.
  if (temporary(name, &shortName)) {
    temporaries_.erase(shortName);
    return 0;
  }
  if (!fatShortName(name, shortName)) {
    // On a write-protected disk that is the reason given, even when the name is unusable too.
    lastError_ = writable_ ? "no DOS name" : "the disk is write-protected";
    return -1;
  }
  return change([&](FatFileSystem& fs, uint32_t folder, std::string& why) {
    return fs.remove(folder, shortName, why);
  })
             ? 0
             : -1;
}

int ImageFolder::rename(const std::string& from, const std::string& to) {
  std::string fromShort, toShort;
  lastError_.clear();
  if (!fatShortName(from, fromShort) || !fatShortName(to, toShort)) {
    lastError_ = writable_ ? "no DOS name" : "the disk is write-protected";
    return -1;
  }
  const auto kept = temporaries_.find(fromShort);
  if (kept != temporaries_.end()) {
    // The temporary file becomes the file of the new name (replacing the
    // old one) in the one change that reaches the image.
    const Temporary t = kept->second;
    const bool ok = change([&](FatFileSystem& fs, uint32_t folder, std::string& why) {
      return fs.writeFile(folder, toShort, t.bytes, t.time, t.date, why);
    });
    // Dropped only once the image holds the file; after a failure the temporary file remains and
    // the rename can be tried again.
    if (ok) temporaries_.erase(fromShort);
    return ok ? 0 : -1;
  }
  return change([&](FatFileSystem& fs, uint32_t folder, std::string& why) {
    return fs.rename(folder, fromShort, toShort, why);
  })
             ? 0
             : -1;
}

}  // namespace pc98

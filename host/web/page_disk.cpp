/*
 * Serves a disk image handed over by the page as the program's DOS folder and carries its changed
 * bytes back to the page. ask() only stores a request; poll() acts on it, and serve() builds the
 * image from the file at diskImagePath and gives the machine a wrapper around its folder. The
 * wrapper and the files opened through it share one flag with PageDisk: writes, commits,
 * creations, removals and renames raise it, and a later poll() lowers it and rewrites the file.
 */
#include "host/web/page_disk.hpp"

#include <fstream>
#include <iterator>
#include <vector>

#include "machine/dos/image_folder.hpp"
#include "machine/machine.hpp"

namespace host::web {

namespace {

// The image's folder as the program sees it, noting every change that may
// have reached the image (a file written, a rename, a removal).
class WatchedFile : public pc98::DosFile {
 public:
  WatchedFile(std::unique_ptr<pc98::DosFile> file, std::shared_ptr<bool> changed)
      : file_(std::move(file)), changed_(std::move(changed)) {}
  int read(void* buffer, int count) override { return file_->read(buffer, count); }
  int write(const void* buffer, int count) override {
    *changed_ = true;
    // The flag goes up whatever this call returns, so a failed or partial write counts as a change
    // too; at worst the same bytes are put back once more.
    return file_->write(buffer, count);
  }
  int commit() override {
    *changed_ = true;
    return file_->commit();
  }
  int close() override { return file_->close(); }

 private:
  std::unique_ptr<pc98::DosFile> file_;
  std::shared_ptr<bool> changed_;
};

class WatchedFolder : public pc98::DosFolder {
 public:
  WatchedFolder(std::shared_ptr<pc98::ImageFolder> image, std::shared_ptr<bool> changed)
      : image_(std::move(image)), changed_(std::move(changed)) {}
  std::vector<pc98::DosEntry> list() override { return image_->list(); }
  std::unique_ptr<pc98::DosFile> open(const std::string& name, int mode) override {
    return watched(image_->open(name, mode));
  }
  std::unique_ptr<pc98::DosFile> create(const std::string& name) override {
    *changed_ = true;
    return watched(image_->create(name));
  }
  int remove(const std::string& name) override {
    *changed_ = true;
    return image_->remove(name);
  }
  int rename(const std::string& from, const std::string& to) override {
    *changed_ = true;
    return image_->rename(from, to);
  }

 private:
  std::unique_ptr<pc98::DosFile> watched(std::unique_ptr<pc98::DosFile> file) {
    // A failed open stays null for the caller instead of becoming a wrapper around nothing.
    if (!file) return nullptr;
    return std::make_unique<WatchedFile>(std::move(file), changed_);
  }

  std::shared_ptr<pc98::ImageFolder> image_;  // kept while one of its files is open
  std::shared_ptr<bool> changed_;
};

bool readWhole(const char* path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool writeWhole(const char* path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Closing flushes the bytes still buffered, and a failure there shows in the stream's state, so
  // the result is taken only afterwards.
  out.close();
  return bool(out);
}

}  // namespace

void PageDisk::ask(const PageEvent& request) { request_ = request; }

void PageDisk::poll(pc98::Machine& machine) {
  if (request_) {
    const PageEvent request = *request_;
    // Cleared before the work, so a request is tried once even if serve() fails, and pending()
    // turns false.
    request_.reset();
    if (request.a) {
      serve(machine, request);
    } else {
      machine.dos().serve(nullptr);
      image_.reset();
      // Also keeps the block below from reaching through image_, which is null now.
      writable_ = false;
      pageDiskServed(true, "");
    }
  }
  // The flag alone is not enough: the wrapper raises it before the image answers, so attempts on a
  // read-only image raise it as well.
  if (writable_ && *changed_) {
    *changed_ = false;
    if (!writeWhole(diskImagePath, image_->bytes())) {
      pageDiskServed(false, "the changed image could not be kept for downloading");
      return;
    }
    pageDiskChanged();
  }
}

void PageDisk::serve(pc98::Machine& machine, const PageEvent& request) {
  std::vector<uint8_t> bytes;
  if (!readWhole(diskImagePath, bytes)) {
    pageDiskServed(false, "the image could not be read");
    return;
  }
  std::string error;
  const pc98::DiskLocation disk{
      .image = request.text, .folder = request.detail, .writable = request.b != 0};
  std::shared_ptr<pc98::ImageFolder> image =
      pc98::ImageFolder::openBytes(std::move(bytes), disk, error);
  if (!image) {
    pageDiskServed(false, error);  // the songs served before stay served
    return;
  }
  image_ = image;
  writable_ = disk.writable;
  // A fresh flag for each image: a file still open from the one before goes on raising the old
  // flag, which poll() no longer looks at.
  changed_ = std::make_shared<bool>(false);
  machine.dos().serve(std::make_shared<WatchedFolder>(image_, changed_));
  pageDiskServed(true, image_->description());
}

}  // namespace host::web

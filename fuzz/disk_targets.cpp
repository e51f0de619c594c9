// The disk image readers: the containers, the FAT walk over a volume, and
// the whole way from an image to a served folder, saves included.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fuzz/targets.hpp"
#include "machine/dos/fat.hpp"
#include "machine/dos/image_folder.hpp"
#include "machine/dos/image_layout.hpp"

namespace fuzzing {

namespace {

void require(bool rule) {
  if (!rule) std::abort();
}

// Every sector a layout names lies whole within the image.
void checkLayout(const pc98::DiskLayout& l, uint64_t imageBytes) {
  require(l.sectorBytes >= 128 && l.sectorBytes <= 2048);
  if (l.sectorOffsets.empty()) {
    require(l.dataOffset + l.sectorCount * l.sectorBytes <= imageBytes);
    return;
  }
  require(l.sectorOffsets.size() == l.sectorCount);
  for (uint64_t at : l.sectorOffsets) {
    require(at == pc98::noSector || (at <= imageBytes && imageBytes - at >= l.sectorBytes));
  }
}

// Walks every folder reachable from the root (to a bounded depth and
// count) and reads every file; a file read whole has its entry's size.
void walk(const pc98::FatFileSystem& fs, uint32_t folder, int depth, int& budget) {
  std::vector<pc98::FatEntry> entries;
  std::string error;
  if (depth > 4 || !fs.listFolder(folder, entries, error)) return;
  for (const pc98::FatEntry& e : entries) {
    if (--budget < 0) return;
    if (e.isLabel()) continue;
    if (e.isFolder()) {
      if (e.firstCluster() != folder) walk(fs, e.firstCluster(), depth + 1, budget);
      continue;
    }
    std::vector<uint8_t> bytes;
    if (fs.readFile(e, bytes, error)) require(bytes.size() == e.size());
  }
}

// The 11-byte form of a listed name, when the name is one a program can
// give to reach that very entry: its form turned back into a name gives
// the name again (a stored name may hold a '.' or bytes no name may).
bool reachable(const std::string& name, std::string& shortName) {
  if (!pc98::fatShortName(name, shortName)) return false;
  std::string base = shortName.substr(0, 8), ext = shortName.substr(8);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  while (!ext.empty() && ext.back() == ' ') ext.pop_back();
  if (static_cast<unsigned char>(base[0]) == 0x05) base[0] = char(0xE5);
  const std::string back = ext.empty() ? base : base + "." + ext;
  if (back.size() != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char a = name[i], b = back[i];
    if (a != b && !(a >= 'a' && a <= 'z' && a - 'a' + 'A' == b)) return false;
  }
  return true;
}

std::string readAll(pc98::DosFile& f) {
  std::string s;
  char buffer[512];
  for (int n; (n = f.read(buffer, sizeof buffer)) > 0;) s.append(buffer, size_t(n));
  return s;
}

}  // namespace

void diskContainerTarget(const uint8_t* data, size_t size) {
  pc98::MemoryImageSource image(std::vector<uint8_t>(data, data + size));
  pc98::DiskLayout layout;
  std::string error;
  if (pc98::readDiskLayout(image, layout, error)) {
    checkLayout(layout, size);
  } else {
    require(!error.empty());
  }
}

void d88Target(const uint8_t* data, size_t size) {
  pc98::MemoryImageSource image(std::vector<uint8_t>(data, data + size));
  pc98::DiskLayout layout;
  std::string error;
  if (pc98::readD88Layout(image, layout, error)) checkLayout(layout, size);
}

void fatWalkTarget(const uint8_t* data, size_t size) {
  // The input is a volume of 512-byte sectors, the part past the last
  // whole sector left out.
  pc98::ImageBytes bytes(std::make_unique<pc98::MemoryImageSource>(
      std::vector<uint8_t>(data, data + size / 512 * 512)));
  pc98::DiskLayout layout;
  layout.sectorBytes = 512;
  layout.sectorCount = size / 512;
  pc98::DiskVolume volume(bytes, layout, 0, layout.sectorCount);
  pc98::FatFileSystem fs;
  std::string error;
  if (!fs.mount(volume, error)) return;
  int budget = 2000;
  walk(fs, pc98::FatFileSystem::rootFolder, 0, budget);
  fs.check(pc98::FatFileSystem::rootFolder, true, error);
}

void diskImageTarget(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> image(data, data + size);
  std::string error;
  pc98::DiskLocation where;
  where.writable = true;
  auto folder = pc98::ImageFolder::openBytes(image, where, error);
  if (!folder) return;
  // A name opens the first entry of that name (a damaged folder may hold
  // two): what is read has that entry's size.
  std::map<std::string, uint32_t> firstSize;
  for (const pc98::DosEntry& e : folder->list()) {
    std::string shortName;
    if (!(e.attributes & 0x08) && reachable(e.sjisName, shortName)) {
      firstSize.emplace(shortName, e.size);
    }
  }
  for (const pc98::DosEntry& e : folder->list()) {
    std::string shortName;
    if ((e.attributes & 0x08) || !reachable(e.sjisName, shortName)) continue;
    if (auto f = folder->open(e.sjisName, 0)) require(readAll(*f).size() == firstSize[shortName]);
  }
  // The editor's save: a file written and renamed over a song. It stands
  // whole, or the image is as it was.
  const std::vector<uint8_t> before = folder->bytes();
  const std::string song = " 120   0   0\r\n";
  bool saved = false;
  if (auto f = folder->create("TAVRI.$$$")) {
    saved = f->write(song.data(), int(song.size())) == int(song.size()) && f->commit() == 0 &&
            f->close() == 0 && folder->rename("TAVRI.$$$", "SONG.SDT") == 0;
  }
  if (!saved) {
    folder->remove("TAVRI.$$$");
    return;
  }
  // Read back from the written bytes. A folder that held more than one
  // SONG.SDT still does, and a name opens the first of them.
  auto again = pc98::ImageFolder::openBytes(folder->bytes(), pc98::DiskLocation{}, error);
  require(again != nullptr);
  bool listed = false;
  for (const pc98::DosEntry& e : again->list()) {
    listed = listed || (e.sjisName == "SONG.SDT" && e.size == song.size());
  }
  require(listed);
  if (!firstSize.count("SONG    SDT")) {
    auto f = again->open("SONG.SDT", 0);
    require(f && readAll(*f) == song);
  }
  require(before.size() == folder->bytes().size());
}

}  // namespace fuzzing

/*
 * Builds test disk images by running mkfs.fat and the mtools commands through the shell in a
 * temporary folder, then wrapping the resulting volume in memory. makeDiskImage() takes the volume
 * from makeFatVolume() and passes it on as it is, through d88Of(), or through withFdiHeader() or
 * withNhdHeader(), with hardDisk() first adding the boot sector and partition table for the two
 * hard disk formats. The hd constants tie together the volume size, the table entry, the headers
 * and volumeOffset(), so a change of geometry has to go through them.
 */
#include "machine/dos/testing/disk_images.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "machine/testing/recording_machine.hpp"

namespace pc98::testing {

// The rows stand in the order of the DiskFormat enumerators.
const DiskFormatInfo DiskFormats[8] = {
    {Raw2hd, "raw 2HD", ".hdm"},    {Raw144, "raw 1.44 MB", ".img"}, {Raw720, "raw 720 KB", ".img"},
    {Raw640, "raw 640 KB", ".dup"}, {D88Of2hd, "d88 2HD", ".d88"},   {FdiOf2hd, "fdi 2HD", ".fdi"},
    {Hdi, "hdi hard disk", ".hdi"}, {Nhd, "nhd hard disk", ".nhd"},
};

namespace {

// The hard disk of the tests: 62 cylinders of 8 heads x 17 sectors of 512
// bytes, its one partition from cylinder 1 to the end.
constexpr uint32_t hdHeads = 8, hdSectors = 17, hdCylinders = 62, hdSectorBytes = 512;
// 8 x 17 x 512 = 69,632 bytes, or 68 KB, so a whole number of cylinders is also a whole number of
// the KB that mkfs.fat counts in.
constexpr uint32_t hdCylinderBytes = hdHeads * hdSectors * hdSectorBytes;

void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  put16(b, at, v);
  put16(b, at + 2, v >> 16);
}

// The number after -C is the volume's size in KB. 1232 KB is 77 x 2 x 8 x 1,024 = 1,261,568 bytes,
// the size d88Of() reads; the hard disk's volume gets the 61 cylinders after the first, 61 x 68 =
// 4,148 KB. The {} is filled in by replaced().
std::string mkfsArguments(DiskFormat f) {
  switch (f) {
    case Raw2hd:
    case D88Of2hd:
    case FdiOf2hd:
      return "-C {} 1232 -S 1024 -s 1 -f 2 -r 192 -F 12 -M 0xFE";
    case Raw144:
      return "-C {} 1440 -F 12";
    case Raw720:
      return "-C {} 720 -F 12";
    case Raw640:
      return "-C {} 640 -F 12 -s 2 -r 112";
    case Hdi:
    case Nhd:
      return "-C {} " + std::to_string((hdCylinders - 1) * hdCylinderBytes / 1024) +
             " -S 512 -s 1 -F 16";
  }
  return "";
}

// The text must contain {}, or replace() throws; the path must hold no single quote, which would
// end the shell's quoting.
std::string replaced(std::string text, const std::string& path) {
  text.replace(text.find("{}"), 2, "'" + path + "'");
  return text;
}

std::string standIn(size_t i) {
  char name[32];
  std::snprintf(name, sizeof name, "SJ%06zu.SDT", i % 1000000);
  return name;
}

// The 11-byte directory form of an 8.3 name (no checks: the tests' names).
std::string directoryForm(const std::string& name) {
  // Searching by byte is sound for Shift-JIS, whose trail bytes start at 0x40, above the dot's
  // 0x2E.
  const size_t dot = name.find('.');
  std::string base = name.substr(0, dot),
              ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  // A base over 8 bytes or an extension over 3 would wrap the unsigned subtraction. A.B becomes A,
  // seven spaces, B and two spaces.
  return base + std::string(8 - base.size(), ' ') + ext + std::string(3 - ext.size(), ' ');
}

// The volume is copied to the start of cylinder 1 and must fit in the 61 cylinders from there, as
// the disk's size is fixed.
std::vector<uint8_t> hardDisk(const std::vector<uint8_t>& volume) {
  std::vector<uint8_t> disk(size_t(hdCylinders) * hdCylinderBytes);
  // The parameter block after the jump stays zero, so looksLikeBootSector() rejects this sector
  // and findVolume() goes on to the table.
  disk[0] = 0xEB;  // the boot loader's jump, and its signature
  disk[1] = 0x1E;
  disk[510] = 0x55;
  disk[511] = 0xAA;
  const size_t e = 512;  // the first entry of the table
  disk[e + 0] = 0xA0;    // bootable, MS-DOS
  disk[e + 1] = 0xA1;    // active, FAT16
  disk[e + 8] = 0;       // first sector, head, cylinder
  disk[e + 9] = 0;
  // Cylinder 1, head 0, sector 0 is sector (1 x 8 + 0) x 17 + 0 = 136, at byte 69,632, where the
  // volume is copied below.
  put16(disk, e + 10, 1);
  disk[e + 12] = hdSectors - 1;  // last sector, head, cylinder
  disk[e + 13] = hdHeads - 1;
  put16(disk, e + 14, hdCylinders - 1);
  std::memcpy(&disk[e + 16], "MS-DOS 5.00     ", 16);
  std::copy(volume.begin(), volume.end(), disk.begin() + hdCylinderBytes);
  return disk;
}

std::vector<uint8_t> d88Of(const std::vector<uint8_t>& raw) {
  constexpr uint32_t tracks = 154, sectors = 8, bytes = 1024;
  // A track takes 8 x (16 + 1,024) = 8,320 bytes, so track 1 starts at 688 + 8,320 = 9,008. Header
  // offsets past track 153 stay zero.
  const size_t header = 0x2B0, track = sectors * (16 + bytes);
  std::vector<uint8_t> d(header + tracks * track);
  std::memcpy(d.data(), "TAVRI TEST", 10);
  d[0x1B] = 0x20;  // 2HD
  put32(d, 0x1C, uint32_t(d.size()));
  for (uint32_t t = 0; t < tracks; ++t) {
    put32(d, 0x20 + 4 * t, uint32_t(header + t * track));
    for (uint32_t i = 0; i < sectors; ++i) {
      // The header's R, not the position, tells which sector this is, so a reader that ignores R
      // gets the data in the wrong order. On track 0 the first one stored is R = 8, taken from raw
      // byte 7 x 1,024 = 7,168.
      const uint32_t r = sectors - i;  // stored in reverse order
      const size_t at = header + t * track + i * (16 + bytes);
      d[at] = uint8_t(t / 2);
      d[at + 1] = uint8_t(t % 2);
      d[at + 2] = uint8_t(r);
      d[at + 3] = 3;  // 128 << 3 = 1,024 bytes
      put16(d, at + 4, sectors);
      put16(d, at + 0x0E, bytes);
      const size_t from = (size_t(t) * sectors + r - 1) * bytes;
      std::copy(raw.begin() + long(from), raw.begin() + long(from + bytes),
                d.begin() + long(at + 16));
    }
  }
  return d;
}

std::vector<uint8_t> withFdiHeader(const std::vector<uint8_t>& data, uint32_t type,
                                   uint32_t sectorBytes, uint32_t sectors, uint32_t heads,
                                   uint32_t cylinders) {
  std::vector<uint8_t> d(4096);
  put32(d, 4, type);
  put32(d, 8, 4096);
  put32(d, 12, uint32_t(data.size()));
  put32(d, 16, sectorBytes);
  put32(d, 20, sectors);
  put32(d, 24, heads);
  put32(d, 28, cylinders);
  d.insert(d.end(), data.begin(), data.end());
  return d;
}

std::vector<uint8_t> withNhdHeader(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> d(512);
  // 15 bytes take in the terminating zero after the 14 characters.
  std::memcpy(d.data(), "T98HDDIMAGE.R0", 15);
  std::memcpy(&d[0x10], "made by a test", 14);
  put32(d, 0x110, 512);
  put32(d, 0x114, hdCylinders);
  put16(d, 0x118, hdHeads);
  put16(d, 0x11A, hdSectors);
  put16(d, 0x11C, hdSectorBytes);
  d.insert(d.end(), data.begin(), data.end());
  return d;
}

}  // namespace

int shell(const std::string& command) {
  const int status = std::system(command.c_str());
  // A command ended by a signal, or one that could not be started at all, gives -1, which callers
  // see as a failure like any nonzero status.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, not an error.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> makeFatVolume(DiskFormat format, const std::vector<DiskFile>& files) {
  TemporaryFolder work;
  const std::string image = work.file("volume");
  if (shell("mkfs.fat " + replaced(mkfsArguments(format), image) + " >/dev/null") != 0) {
    ADD_FAILURE() << "mkfs.fat failed";
    return {};
  }
  std::vector<std::pair<std::string, std::string>> renames;  // stand-in, Shift-JIS
  for (size_t i = 0; i < files.size(); ++i) {
    const DiskFile& f = files[i];
    // mcopy copies plain names; any other (Shift-JIS, a control byte) goes
    // in under a stand-in.
    bool plain = true;
    for (unsigned char c : f.name) plain = plain && (std::isalnum(c) || std::strchr(".$_-~", c));
    const std::string name = plain ? f.name : standIn(i);
    if (!plain) renames.push_back({name, f.name});
    work.write("file", f.bytes);
    std::string target = "::" + name;
    if (!f.folder.empty()) {
      // The status is ignored because an earlier file may have made the folder already; if it is
      // really missing, the mcopy below fails.
      shell("MTOOLS_SKIP_CHECK=1 mmd -D s -i '" + image + "' ::" + f.folder + " 2>/dev/null");
      target = "::" + f.folder + "/" + name;
    }
    if (shell("MTOOLS_SKIP_CHECK=1 mcopy -D o -i '" + image + "' '" + work.file("file") + "' '" +
              target + "'") != 0) {
      ADD_FAILURE() << "mcopy failed for " << name;
      return {};
    }
  }
  std::vector<uint8_t> bytes = readBytes(image);
  for (const auto& [from, to] : renames) {
    const std::string pattern = directoryForm(from), wanted = directoryForm(to);
    // The rename happens in the bytes, after mcopy is done. Both forms are 11 bytes long, so the
    // rest of the entry, with its cluster and size, stays as mcopy wrote it.
    auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    if (at == bytes.end()) {
      ADD_FAILURE() << "no directory entry " << from;
      return {};
    }
    std::copy(wanted.begin(), wanted.end(), at);
    // A first byte of 0xE5 marks a deleted entry, so FAT stores a name that really begins with it
    // as 0x05.
    if (*at == 0xE5) *at = 0x05;
  }
  return bytes;
}

std::vector<uint8_t> makeDiskImage(DiskFormat format, const std::vector<DiskFile>& files) {
  std::vector<uint8_t> volume = makeFatVolume(format, files);
  if (volume.empty()) return {};
  switch (format) {
    case Raw2hd:
    case Raw144:
    case Raw720:
    case Raw640:
      return volume;
    case D88Of2hd:
      return d88Of(volume);
    case FdiOf2hd:
      return withFdiHeader(volume, 0x90, 1024, 8, 2, 77);
    case Hdi:
      return withFdiHeader(hardDisk(volume), 0, hdSectorBytes, hdSectors, hdHeads, hdCylinders);
    case Nhd:
      return withNhdHeader(hardDisk(volume));
  }
  return {};
}

// The container's header plus, on a hard disk, the cylinder before the partition: hdi gives 4,096
// + 69,632 = 73,728.
uint64_t volumeOffset(DiskFormat format) {
  switch (format) {
    case FdiOf2hd:
      return 4096;
    case Hdi:
      return 4096 + hdCylinderBytes;
    case Nhd:
      return 512 + hdCylinderBytes;
    default:
      return 0;
  }
}

std::string mcopyRead(const std::string& imagePath, uint64_t offset, const std::string& dosName) {
  TemporaryFolder work;
  const std::string target = work.file("out");
  const std::string at = offset ? "@@" + std::to_string(offset) : "";
  // A failure is no test failure here, unlike in makeFatVolume(); the caller sees the same "" as
  // for an empty file.
  if (shell("MTOOLS_SKIP_CHECK=1 mcopy -n -i '" + imagePath + at + "' '::" + dosName + "' '" +
            target + "' 2>/dev/null") != 0) {
    return "";
  }
  const std::vector<uint8_t> b = readBytes(target);
  return std::string(b.begin(), b.end());
}

}  // namespace pc98::testing

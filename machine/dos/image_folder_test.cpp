/*
 * Builds small disk images with known songs, opens them as an ImageFolder and compares what a
 * program gets through the Dos services with what the folder, the image bytes and outside tools
 * report. Images opened with openBytes stay in memory; tests that look at the image file write it
 * to a temporary folder and open it by path. Saves go through two helpers that write a temporary
 * file and rename it over the song. The damage tests alter bytes of an image before opening it and
 * look for part of the expected message.
 */
#include "machine/dos/image_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "machine/dos/dos.hpp"
#include "machine/dos/testing/disk_images.hpp"
#include "machine/testing/recording_machine.hpp"

namespace {

using namespace pc98;
using namespace pc98::testing;

const std::string kyokuichi = "\x8b\xc8\x88\xea.SDT";  // 曲一.SDT
const std::string hyouso = "\x95\x5c\x83\x5c.SDT";     // 表ソ.SDT: both trail bytes are '\'
// A first byte of 0xE5 marks a deleted directory entry, so this name is stored with 0x05 there and
// has to come back as 0xE5 in a listing.
const std::string jin = "\xe5\x40.SDT";                // 蕁.SDT: stored with 0x05 first

// The order matters: tests take songs[0] as the old song and erase index 2 to leave out hyouso.
// jin covers a file without data.
const std::vector<DiskFile> songs = {
    {"SONG.SDT", " 150   0   0\r\n"},
    {kyokuichi, " 120   1   2\r\n"},
    {hyouso, std::string(3000, 'x')},  // three clusters and more
    {jin, ""},
    {"FM.TDT", "voices of the disk"},
};

// Stops when a read returns 0 or less, so a failed read shows as a text that is too short. 700 is
// no multiple of a sector size, so later reads start inside sectors: with full reads, 3000 bytes
// come as four times 700 and then 200.
std::string readAll(DosFile& f) {
  std::string s;
  char buffer[700];
  for (int n; (n = f.read(buffer, sizeof buffer)) > 0;) s.append(buffer, size_t(n));
  return s;
}

// EXPECT reports a refused image without ending the test, so the caller can get nullptr and must
// check it before using the folder.
std::shared_ptr<ImageFolder> openImage(const std::vector<uint8_t>& bytes, DiskLocation where = {}) {
  std::string error;
  auto folder = ImageFolder::openBytes(bytes, where, error);
  EXPECT_TRUE(folder) << error;
  return folder;
}

// The save of the editor: a temporary file written, committed, closed and
// renamed over the song.
bool saveSong(Dos& dos, const char* name, const std::string& bytes) {
  const int h = dos.create("TAVRI.$$$");
  if (h < 0) return false;
  // A short write counts as a failure, as on a full disk; the steps after it are then skipped
  // except for the close.
  bool ok = dos.write(h, bytes.data(), int(bytes.size())) == int(bytes.size());
  ok = ok && dos.commit(h) == 0;
  // The close stands left of && so that the handle is given back even after a failed write or
  // commit; a failing close still makes the save fail.
  ok = dos.close(h) == 0 && ok;
  ok = ok && dos.rename("TAVRI.$$$", name) == 0;
  // After a failure the temporary file may still be there; it is removed so that the folder lists
  // as it did before the save.
  if (!ok) dos.remove("TAVRI.$$$");
  return ok;
}

std::vector<std::string> foundNames(Dos& dos, const char* pattern) {
  // A find puts the name at offset 30 of the transfer area. An 8.3 name with its NUL takes 13
  // bytes and ends before offset 43, so 44 bytes are enough.
  uint8_t area[44] = {};
  dos.setTransferArea(area);
  std::vector<std::string> names;
  for (bool more = dos.findFirst(pattern, 0xFF); more; more = dos.findNext()) {
    names.push_back(reinterpret_cast<const char*>(area + 30));
  }
  return names;
}

// The names are expected in the order of `songs`, unsorted, and the lower-case pattern must match
// the upper-case extension while leaving out FM.TDT.
TEST(DiskImages, EveryFormatListsAndReadsItsSongsUnderTheirStoredNames) {
  for (const DiskFormatInfo& format : DiskFormats) {
    SCOPED_TRACE(format.name);
    auto folder = openImage(makeDiskImage(format.format, songs));
    // openImage has already reported the failure; going on lets the remaining formats be tested.
    if (!folder) continue;
    TemporaryFolder host;
    Dos dos(DosConfig{host.path(), {}, {}});
    dos.serve(folder);
    EXPECT_EQ(foundNames(dos, "*.sdt"),
              (std::vector<std::string>{"SONG.SDT", kyokuichi, hyouso, jin}));
    for (const DiskFile& song : songs) {
      auto file = folder->open(song.name, DosOpenRead);
      ASSERT_TRUE(file) << song.name;
      EXPECT_EQ(readAll(*file), song.bytes) << song.name;
    }
    // Through the DOS services, ASCII letters in either case.
    const int h = dos.open("song.Sdt", DosOpenRead);
    ASSERT_GE(h, 0);
    char buffer[32] = {};
    // The song is three fields of four characters and CR LF, 14 bytes, so a request for 32 returns
    // the shorter count.
    EXPECT_EQ(dos.read(h, buffer, sizeof buffer), 14);
    EXPECT_EQ(dos.close(h), 0);
    EXPECT_EQ(dos.open("NOSUCH.SDT", DosOpenRead), -1);
  }
}

// The folder is asked for in lower case but stored as SONGS. ROOT.SDT must stay out of the list,
// and the two formats cover a FAT12 floppy and a FAT16 partition.
TEST(DiskImages, AFolderInsideTheImageIsServedByItsName) {
  const std::vector<DiskFile> files = {
      {"ROOT.SDT", "root"}, {"INNER.SDT", "inner", "SONGS"}, {kyokuichi, "deep", "SONGS"}};
  for (DiskFormat format : {Raw2hd, Hdi}) {
    DiskLocation where;
    where.folder = "songs";
    auto folder = openImage(makeDiskImage(format, files), where);
    ASSERT_TRUE(folder);
    std::vector<std::string> names;
    for (const DosEntry& e : folder->list()) names.push_back(e.sjisName);
    EXPECT_EQ(names, (std::vector<std::string>{"INNER.SDT", kyokuichi}));
    auto file = folder->open(kyokuichi, 0);
    ASSERT_TRUE(file);
    EXPECT_EQ(readAll(*file), "deep");
  }
}

// FM.TDT is in both places and the disk's copy must win; TAVRI.GDT is only in the data folder, so
// opening it has to fall back.
TEST(DiskImages, DataFilesComeFromTheImageWhenItHoldsThemElseFromTheDataFolder) {
  TemporaryFolder host, data;
  data.write("TAVRI.GDT", "sheet of the data folder");
  data.write("FM.TDT", "voices of the data folder");
  Dos dos(DosConfig{host.path(), {data.path()}, {"TAVRI.GDT", "FM.TDT"}});
  dos.serve(openImage(makeDiskImage(Raw2hd, songs)));
  for (auto [name, expected] :
       {std::pair{"FM.TDT", "voices of the disk"}, {"TAVRI.GDT", "sheet of the data folder"}}) {
    const int h = dos.open(name, DosOpenRead);
    ASSERT_GE(h, 0) << name;
    char buffer[64] = {};
    // Asking for one byte less than the buffer keeps its last zero, which EXPECT_STREQ needs to
    // find the end of the text.
    dos.read(h, buffer, sizeof buffer - 1);
    dos.close(h);
    EXPECT_STREQ(buffer, expected);
  }
}

TEST(DiskImages, AFloppyWithoutParameterBlockIsKnownByItsMediaByte) {
  std::vector<uint8_t> image = makeDiskImage(Raw2hd, songs);
  // Clears offsets 11 to 35, the parameter block with its own media byte at 21, so the format can
  // only be told from the media byte that starts the FAT.
  std::fill(image.begin() + 11, image.begin() + 36, 0);
  auto folder = openImage(image);
  ASSERT_TRUE(folder);
  auto file = folder->open("SONG.SDT", 0);
  ASSERT_TRUE(file);
  EXPECT_EQ(readAll(*file), songs[0].bytes);
}

// The result is read back by a second ImageFolder, by mcopy and by fsck.fat, because a mistake
// made alike in this program's reading and writing would go unnoticed without the outside tools.
TEST(DiskImages, SavesGoIntoTheImageWhereMcopyReadsThem) {
  const std::string tune = std::string(" 208  15 127\r\n") + std::string(2500, '5');
  // fsck.fat takes the '\' trail bytes of 表ソ for a bad name: that song stays out here.
  std::vector<DiskFile> files = songs;
  files.erase(files.begin() + 2);
  for (const DiskFormatInfo& format : DiskFormats) {
    SCOPED_TRACE(format.name);
    TemporaryFolder work;
    const std::string path = work.file(std::string("disk") + format.extension);
    writeBytes(path, makeDiskImage(format.format, files));
    std::string error;
    DiskLocation where{path, "", 0, true};
    auto folder = ImageFolder::open(where, error);
    ASSERT_TRUE(folder) << error;
    Dos dos(DosConfig{work.path(), {}, {}});
    dos.serve(folder);
    ASSERT_TRUE(saveSong(dos, "SONG.SDT", tune)) << folder->lastError();  // replaces
    ASSERT_TRUE(saveSong(dos, "new.sdt", "new")) << folder->lastError();  // made as NEW.SDT
    ASSERT_TRUE(saveSong(dos, kyokuichi.c_str(), "sjis")) << folder->lastError();
    std::vector<std::string> names = foundNames(dos, "*.*");
    // The order of directory entries after a save is not part of this check. std::string compares
    // bytes as unsigned, so the names that begin with 0x8B and 0xE5 sort behind the ASCII ones.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"FM.TDT", "NEW.SDT", "SONG.SDT", kyokuichi, jin}));

    // What the image file now holds, read by another reader.
    auto reopened = ImageFolder::open(DiskLocation{path, "", 0, false}, error);
    ASSERT_TRUE(reopened) << error;
    auto file = reopened->open(kyokuichi, 0);
    ASSERT_TRUE(file);
    EXPECT_EQ(readAll(*file), "sjis");
    if (format.format == D88Of2hd) continue;  // no linear volume for mtools
    EXPECT_EQ(mcopyRead(path, volumeOffset(format.format), "SONG.SDT"), tune);
    EXPECT_EQ(mcopyRead(path, volumeOffset(format.format), "NEW.SDT"), "new");
    EXPECT_EQ(mcopyRead(path, volumeOffset(format.format), "TAVRI.$$$"), "");
    std::vector<uint8_t> bytes = readBytes(path);
    // fsck.fat expects the volume at the start of its file, so everything before the volume's
    // offset is cut off first.
    writeBytes(
        work.file("volume"),
        std::vector<uint8_t>(bytes.begin() + long(volumeOffset(format.format)), bytes.end()));
    // With -n nothing is repaired, and an exit status of 0 means that no errors were found.
    EXPECT_EQ(shell("fsck.fat -n '" + work.file("volume") + "' >" + work.file("fsck") + " 2>&1"), 0)
        << work.read("fsck");
  }
}

// The image in memory is compared as well as the file, since a refused change left in memory would
// still be shown to the program.
TEST(DiskImages, AReadOnlyImageRefusesEveryChangeAndKeepsItsBytes) {
  TemporaryFolder work;
  const std::string path = work.file("disk.hdi");
  writeBytes(path, makeDiskImage(Hdi, songs));
  const std::vector<uint8_t> before = readBytes(path);
  std::string error;
  auto folder = ImageFolder::open(DiskLocation{path, "", 0, false}, error);
  ASSERT_TRUE(folder) << error;
  Dos dos(DosConfig{work.path(), {}, {}});
  dos.serve(folder);
  EXPECT_FALSE(saveSong(dos, "SONG.SDT", "changed"));
  EXPECT_EQ(folder->lastError(), "the disk is write-protected");
  EXPECT_EQ(dos.rename("SONG.SDT", "OTHER.SDT"), -1);
  EXPECT_EQ(dos.remove("SONG.SDT"), -1);
  EXPECT_EQ(dos.open("SONG.SDT", DosOpenReadWrite), -1);
  EXPECT_EQ(readBytes(path), before);
  EXPECT_EQ(folder->bytes(), before);
}

TEST(DiskImages, AWriteOutCutShortAtAnyPointLeavesTheOldImageByteForByte) {
  TemporaryFolder work;
  const std::string path = work.file("disk.hdm");
  writeBytes(path, makeDiskImage(Raw2hd, songs));
  const std::vector<uint8_t> before = readBytes(path);
  std::string error;
  auto folder = ImageFolder::open(DiskLocation{path, "", 0, true}, error);
  ASSERT_TRUE(folder) << error;
  Dos dos(DosConfig{work.path(), {}, {}});
  dos.serve(folder);
  // The stops run from nothing written to all but the last byte, 1261567 of 1261568, so even a
  // nearly complete new file must not replace the old one.
  for (long long stop : {0LL, 1LL, 4096LL, 600000LL, (long long)before.size() - 1}) {
    // The stop holds for one write-out, so each round sets it again; the save after the loop has
    // none and must succeed.
    folder->stopNextWriteOutAfter(stop);
    EXPECT_FALSE(saveSong(dos, "SONG.SDT", "cut")) << stop;
    EXPECT_EQ(readBytes(path), before) << stop;
    EXPECT_EQ(folder->bytes(), before) << "the change is undone in memory too, " << stop;
  }
  // The disk goes on working: the next save stands.
  EXPECT_TRUE(saveSong(dos, "SONG.SDT", "whole"));
  EXPECT_EQ(mcopyRead(path, 0, "SONG.SDT"), "whole");
}

// The editor's save, as the program makes it: a file of a unique name
// written, committed, closed and renamed over the song.
bool saveAsTheEditorDoes(Dos& dos, const char* name, const std::string& bytes,
                         const std::function<void()>& beforeRename = {}) {
  // Eight characters, the dot, three characters and the NUL make 13.
  char temporary[13];
  const int h = dos.createUnique(temporary);
  if (h < 0) return false;
  bool ok = dos.write(h, bytes.data(), int(bytes.size())) == int(bytes.size());
  ok = ok && dos.commit(h) == 0;
  ok = dos.close(h) == 0 && ok;
  // Runs when the temporary file is closed but the song is still the old one, and also when an
  // earlier step failed.
  if (beforeRename) beforeRename();
  ok = ok && dos.rename(temporary, name) == 0;
  if (!ok) dos.remove(temporary);
  return ok;
}

TEST(DiskImages, ASaveReachesTheImageFileInOneChangeAtItsRename) {
  TemporaryFolder work;
  const std::string path = work.file("disk.hdm");
  writeBytes(path, makeDiskImage(Raw2hd, songs));
  const std::vector<uint8_t> before = readBytes(path);
  std::string error;
  auto folder = ImageFolder::open(DiskLocation{path, "", 0, true}, error);
  ASSERT_TRUE(folder) << error;
  Dos dos(DosConfig{work.path(), {}, {}});
  dos.serve(folder);
  size_t listed = 0;
  ASSERT_TRUE(saveAsTheEditorDoes(dos, "SONG.SDT", "new", [&] {
    EXPECT_EQ(readBytes(path), before) << "the temporary file is no change of the image";
    listed = foundNames(dos, "*.*").size();
  }));
  // Five songs and the temporary file make six, although the image file still holds only the five.
  EXPECT_EQ(listed, 6u) << "the program sees its temporary file";
  EXPECT_EQ(mcopyRead(path, 0, "SONG.SDT"), "new");
  std::vector<std::string> names = foundNames(dos, "*.*");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"FM.TDT", "SONG.SDT", kyokuichi, hyouso, jin}));
  // A temporary file given up never reached the image.
  char temporary[13];
  const int h = dos.createUnique(temporary);
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos.close(h), 0);
  // Taken while the temporary file still exists, so equal bytes afterwards show that its removal
  // left the image file unchanged.
  const std::vector<uint8_t> saved = readBytes(path);
  EXPECT_EQ(dos.remove(temporary), 0);
  EXPECT_EQ(readBytes(path), saved);
}

TEST(DiskImages, TwoWritersOfOneImageEachChangeTheImageAsItIsNow) {
  TemporaryFolder work;
  const std::string path = work.file("disk.d88");
  writeBytes(path, makeDiskImage(D88Of2hd, songs));
  std::string error;
  auto first = ImageFolder::open(DiskLocation{path, "", 0, true}, error);
  auto second = ImageFolder::open(DiskLocation{path, "", 0, true}, error);
  ASSERT_TRUE(first && second) << error;
  // Each Dos serves a folder object of its own, so one writer can learn of the other's songs only
  // from the image file.
  Dos one(DosConfig{work.path(), {}, {}}), two(DosConfig{work.path(), {}, {}});
  one.serve(first);
  two.serve(second);
  ASSERT_TRUE(saveAsTheEditorDoes(one, "ONE.SDT", "one"));
  // The second sees the first's song at once, and its own save keeps it.
  EXPECT_EQ(foundNames(two, "ONE.SDT"), std::vector<std::string>{"ONE.SDT"});
  ASSERT_TRUE(saveAsTheEditorDoes(two, "TWO.SDT", "two"));
  // `one` last used the image before TWO.SDT was added. Writing that older state back would lose
  // the song, so this save has to start from the image read again.
  ASSERT_TRUE(saveAsTheEditorDoes(one, "SONG.SDT", "changed"));
  auto reader = ImageFolder::open(DiskLocation{path, "", 0, false}, error);
  ASSERT_TRUE(reader) << error;
  for (auto [name, bytes] :
       {std::pair{"ONE.SDT", "one"}, {"TWO.SDT", "two"}, {"SONG.SDT", "changed"}}) {
    auto f = reader->open(name, 0);
    ASSERT_TRUE(f) << name;
    EXPECT_EQ(readAll(*f), bytes) << name;
  }
}

TEST(DiskImages, ASaveThatFailsAtAnyStepOfTheDosServicesKeepsTheOldSong) {
  for (DosFault fault :
       {DosFaultCreate, DosFaultWrite, DosFaultCommit, DosFaultClose, DosFaultRename}) {
    // A new image for each fault keeps one round from affecting the next; without a path the
    // changes stay in memory.
    auto folder = openImage(makeDiskImage(Raw2hd, songs), DiskLocation{"", "", 0, true});
    ASSERT_TRUE(folder);
    TemporaryFolder work;
    Dos dos(DosConfig{work.path(), {}, {}});
    dos.serve(folder);
    dos.injectFault(fault);
    EXPECT_FALSE(saveSong(dos, "SONG.SDT", "new song")) << fault;
    // Any clean-up in saveSong has run with the fault still set; it is cleared here so that the
    // checks below do not meet it.
    dos.clearFaults();
    auto file = folder->open("SONG.SDT", 0);
    ASSERT_TRUE(file);
    EXPECT_EQ(readAll(*file), songs[0].bytes) << fault;
    EXPECT_EQ(foundNames(dos, "TAVRI.*"), std::vector<std::string>{}) << fault;
  }
}

TEST(DiskImages, AFullDiskRefusesTheSaveAndChangesNothing) {
  auto folder = openImage(makeDiskImage(Raw640, {}), DiskLocation{"", "", 0, true});
  ASSERT_TRUE(folder);
  TemporaryFolder work;
  Dos dos(DosConfig{work.path(), {}, {}});
  dos.serve(folder);
  const std::string block(60000, 'f');
  int saved = 0;
  char name[16];
  for (;; ++saved) {
    std::snprintf(name, sizeof name, "F%d.SDT", saved);
    // Taken again in each round because every successful save changes the image; the refused one
    // must leave exactly these bytes.
    const std::vector<uint8_t> before = folder->bytes();
    if (!saveSong(dos, name, block)) {
      EXPECT_EQ(folder->bytes(), before);
      break;
    }
    // Ends the loop if saves on a full disk were accepted without end.
    ASSERT_LT(saved, 20);
  }
  // A file of 60000 bytes takes 59 clusters of 1024 bytes, 60416 bytes. Ten take 604160 of the
  // disk's 655360; an eleventh would need 664576.
  EXPECT_EQ(saved, 10);  // 640 KB of 2-sector clusters hold ten such files
  EXPECT_EQ(foundNames(dos, "TAVRI.*"), std::vector<std::string>{});
}

TEST(DiskImages, TheFirstMsDosPartitionIsServedUnlessAnotherIsNamed) {
  // The table of the test hard disk with another system's partition put
  // first, in cylinder 0 behind the table, the MS-DOS one second.
  std::vector<uint8_t> image = makeDiskImage(Hdi, songs);
  // The table is in the second 512-byte sector of the disk, behind the 4096-byte hdi header, and
  // each entry takes 32 bytes.
  uint8_t* table = &image[4096 + 512];
  // The copy comes before the clearing, so the MS-DOS partition keeps its place on the disk and
  // only its number changes from 1 to 2.
  std::copy(table, table + 32, table + 32);
  std::fill(table, table + 32, 0);
  table[0] = 0x14;  // no MS-DOS partition
  table[1] = 0x44;
  table[8] = 4;    // from sector 4 of cylinder 0, head 0
  table[12] = 16;  // to its last sector
  // Partition 0 passes over the foreign first entry and finds partition 2. Partition 1 is taken as
  // named and fails on its contents, and 3 is an empty entry.
  struct Case {
    int partition;
    const char* told;  // nullptr: served
  } cases[] = {{0, nullptr}, {2, nullptr}, {1, "no FAT file system"}, {3, "no partition 3"}};
  for (const Case& c : cases) {
    std::string error;
    auto folder = ImageFolder::openBytes(image, DiskLocation{"", "", c.partition, false}, error);
    EXPECT_EQ(folder != nullptr, c.told == nullptr) << c.partition << ": " << error;
    if (folder) {
      EXPECT_EQ(folder->description(), "hdi hard-disk image, partition 2 (MS-DOS 5.00), FAT16");
    } else {
      EXPECT_NE(error.find(c.told), std::string::npos) << error;
    }
  }
}

// Sets one 12-bit entry in the FAT copy that starts at byte `fat`. Two entries share three bytes:
// cluster 4 lies in the low 12 bits of the pair at offset 6, cluster 3 in the high 12 bits of the
// pair at offset 4, and the mask keeps the neighbour's four bits. `value` must fit in 12 bits, or
// on an even cluster it spills into the neighbour.
void setFat12(std::vector<uint8_t>& image, uint64_t fat, uint32_t cluster, uint32_t value) {
  uint8_t* p = &image[fat + cluster + cluster / 2];
  uint16_t v = uint16_t(p[0] | p[1] << 8);
  v = cluster & 1 ? uint16_t((v & 0x000F) | value << 4) : uint16_t((v & 0xF000) | value);
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// The directory entry of `name11` in a raw image.
uint8_t* entryOf(std::vector<uint8_t>& image, const std::string& name11) {
  // Finds the first place where the 11 bytes occur, which is the start of the entry because the
  // name comes first in it. The pointer goes stale once the vector is resized.
  auto at = std::search(image.begin(), image.end(), name11.begin(), name11.end());
  return at == image.end() ? nullptr : &*at;
}

TEST(DiskImages, DamagedAndUnknownImagesAreToldWithAMessage) {
  // On the 2HD image SONG.SDT takes clusters 2, 3 and 4, which the FAT cases rely on: setting
  // entry 4 to 2 closes a circle, setting entry 3 to 0 leads into a free cluster.
  const std::vector<DiskFile> files = {{"SONG.SDT", std::string(2500, 's')},
                                       {"INNER.SDT", "x", "SONGS"}};
  // Byte 27 of an entry is the high byte of its first cluster, so 0x0F there gives at least 3840
  // on a disk of 1232 sectors. Bytes 14 and 15 of the boot sector count the reserved sectors;
  // 0x04FF is 1279, again past the end. The cases that alter only the first FAT are opened
  // read-only and expect the chain's message, while the last one is opened writable and expects
  // the differing copies to be told.
  struct Case {
    const char* what;
    DiskFormat format;
    std::function<void(std::vector<uint8_t>&)> damage;
    DiskLocation where;
    const char* told;
  } cases[] = {
      {"d88 cut short", D88Of2hd, [](auto& b) { b.resize(b.size() / 2); }, {}, "cut short"},
      {"fdi cut short", FdiOf2hd, [](auto& b) { b.resize(b.size() - 1); }, {}, "cut short"},
      {"hdi cut short", Hdi, [](auto& b) { b.resize(b.size() - 512); }, {}, "cut short"},
      {"nhd cut short", Nhd, [](auto& b) { b.resize(1000); }, {}, "cut short"},
      {"raw dump cut short",
       Raw2hd,
       [](auto& b) { b.resize(b.size() - 1024); },
       {},
       "not a disk image"},
      {"no image at all", Raw2hd, [](auto& b) { b.assign(5000, 'x'); }, {}, "not a disk image"},
      {"empty file", Raw2hd, [](auto& b) { b.clear(); }, {}, "not a disk image"},
      {"no file system",
       Raw2hd,
       [](auto& b) { std::fill(b.begin(), b.end(), 0); },
       {},
       "no FAT file system"},
      {"FAT cycle", Raw2hd, [](auto& b) { setFat12(b, 1024, 4, 2); }, {}, "run in a circle"},
      {"chain into a free cluster",
       Raw2hd,
       [](auto& b) { setFat12(b, 1024, 3, 0); },
       {},
       "free or bad cluster"},
      {"file past the disk",
       Raw2hd,
       [](auto& b) { entryOf(b, "SONG    SDT")[27] = 0x0F; },
       {},
       "past the disk"},
      {"folder past the disk",
       Raw2hd,
       [](auto& b) { entryOf(b, "SONGS      ")[27] = 0x0F; },
       {},
       "past the disk"},
      {"served folder past the disk",
       Raw2hd,
       [](auto& b) { entryOf(b, "SONGS      ")[27] = 0x0F; },
       {"", "SONGS", 0, false},
       "past the disk"},
      {"root directory past the disk",
       Raw2hd,
       [](auto& b) { b[14] = 0xFF, b[15] = 0x04; },
       {},
       "past the end"},
      {"no such folder", Raw2hd, [](auto&) {}, {"", "NOPE", 0, false}, "has no folder NOPE"},
      {"no MS-DOS partition",
       Hdi,
       [](auto& b) { b[4096 + 512] = 0x10; },
       {},
       "no MS-DOS partition"},
      {"no partition 3", Nhd, [](auto&) {}, {"", "", 3, false}, "no partition 3"},
      {"partition past the disk",
       Nhd,
       [](auto& b) { b[512 + 512 + 11] = 0x40; },
       {},
       "outside the disk"},
      {"partition whose start lies past its end",
       Nhd,
       [](auto& b) { b[512 + 512 + 14] = 0; },
       {},
       "first sector lies past its last"},
      {"partition that runs into the next",
       Hdi,
       [](auto& b) {
         // The second table entry, empty until now; the first partition has to reach past cylinder
         // 60 for the two to overlap.
         uint8_t* next = &b[4096 + 512 + 32];  // cylinders 60 and 61, inside the first
         next[0] = 0x14, next[1] = 0x44, next[10] = 60, next[12] = 16, next[13] = 7, next[14] = 61;
       },
       {},
       "runs into partition 2"},
      {"FAT copies differ, to be written",
       Raw2hd,
       [](auto& b) { setFat12(b, 1024 + 2048, 9, 1); },
       {"", "", 0, true},
       "copies of the FAT differ"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = makeDiskImage(c.format, files);
    // The damage functions write at fixed offsets, so an empty image has to end the test here.
    ASSERT_FALSE(image.empty());
    c.damage(image);
    std::string error;
    EXPECT_FALSE(ImageFolder::openBytes(image, c.where, error)) << c.what;
    EXPECT_NE(error.find(c.told), std::string::npos) << c.what << ": " << error;
  }
}

TEST(DiskImages, DamageInAnotherFolderIsFoundWhenThatFolderIsServed) {
  // A cycle in a folder that is not served is met only when a file of it
  // is read: the read fails, nothing loops.
  std::vector<uint8_t> image = makeDiskImage(Raw2hd, {{"A.SDT", std::string(5000, 'a'), "SONGS"}});
  auto folder = openImage(image);
  ASSERT_TRUE(folder);
  uint8_t* e = entryOf(image, "A       SDT");
  ASSERT_TRUE(e);
  // Bytes 26 and 27 of the entry hold the first cluster, low byte first.
  const uint32_t first = uint32_t(e[26] | e[27] << 8);
  // 5000 bytes take five clusters of 1024, laid out one after another; the fourth now points back
  // to the first, so the chain never reaches its end.
  setFat12(image, 1024, first + 3, first);
  std::string error;
  EXPECT_FALSE(ImageFolder::openBytes(image, DiskLocation{"", "SONGS", 0, false}, error));
  EXPECT_NE(error.find("circle"), std::string::npos) << error;
}

TEST(FatNames, NamesAreMadeAsDosMakesThem) {
  // Names are held as fixed 11 bytes, 8 and 3 padded with spaces and without the dot. In the mixed
  // name, seven letters leave one byte free, too little for a two-byte character, so a space fills
  // it.
  struct Case {
    std::string name;
    const char* shortName;  // nullptr: refused
  } cases[] = {
      {"song.sdt", "SONG    SDT"},
      {"TAVRI.$$$", "TAVRI   $$$"},
      {"ABCDEFGHIJ.SDTX", "ABCDEFGHSDT"},  // cut to 8 and 3
      {"README", "README     "},
      {kyokuichi, "\x8b\xc8\x88\xea    SDT"},
      {hyouso, "\x95\x5c\x83\x5c    SDT"},
      {jin, "\x05\x40      SDT"},
      {"ABCDEFG\x8b\xc8.SDT", "ABCDEFG SDT"},  // the character that does not fit goes whole
      {"\x8c\xdc\x95\xb6\x8e\x9a\x82\xcc\x8b\xc8", "\x8c\xdc\x95\xb6\x8e\x9a\x82\xcc   "},
      {"", nullptr},
      {".SDT", nullptr},
      {"A.B.C", nullptr},
      {"A*.SDT", nullptr},
      {"TWO WORDS", nullptr},
      {"A\x8b", nullptr},  // a lead byte without its trail
  };
  for (const Case& c : cases) {
    std::string shortName;
    const bool made = fatShortName(c.name, shortName);
    EXPECT_EQ(made, c.shortName != nullptr) << c.name;
    // A refused name has a null shortName, which must not reach the comparison with a std::string.
    if (made && c.shortName) {
      EXPECT_EQ(shortName, c.shortName) << c.name;
    }
  }
}

}  // namespace

/*
 * Reads and changes a FAT12 or FAT16 file system through byte offsets into one DiskVolume.
 * Mounting turns the boot sector's layout into those offsets and loads the first FAT into fat_, so
 * it must succeed before anything else is called. Lookups go from a folder's raw entries to a
 * matching entry, and from its first cluster along the links in fat_ to the data. Changes go to
 * the volume at once, with fat_ and the FAT copies on disk updated together, so later walks see
 * them. Failures return false, in most cases with a message.
 */
#include "machine/dos/fat.hpp"

#include <algorithm>
#include <cstring>

#include "machine/dos/little_endian.hpp"
#include "machine/sjis.hpp"

namespace pc98 {

namespace {

constexpr uint32_t entryBytes = 32;
constexpr uint8_t deletedMark = 0xE5;
constexpr uint8_t attributeReadOnly = 0x01;
constexpr uint8_t attributeArchive = 0x20;
constexpr uint32_t fat12Limit = 4085;                // clusters: FAT12 below, FAT16 from here
constexpr uint32_t fat16Limit = 65525;               // and FAT32 from here, which is no PC-98 DOS's
constexpr const char* noSuchEntry = "no such file";  // findEntry's answer for a name not there

// The layout a boot sector's parameter block gives, or, for floppies
// formatted without one, the layout known by the media byte of their FAT
// and the size of their sectors.
struct ParameterBlock {
  // Matched only for KnownFormats; a parameter block read from the boot sector is accepted
  // whatever its media byte.
  uint8_t media;
  uint32_t sectorBytes, sectorsPerCluster, reserved, fats, rootEntries, sectors, sectorsPerFat;
};
constexpr ParameterBlock KnownFormats[] = {
    {0xFE, 1024, 1, 1, 2, 192, 1232, 2},  // 2HD, 1.25 MB
};

// v & (v - 1) clears the lowest set bit: 8 & 7 is 0, but 12 & 11 leaves 8. Zero is refused apart,
// which also keeps a zero cluster size from ever being a divisor.
bool powerOfTwo(uint32_t v) { return v && !(v & (v - 1)); }

// Strips only the padding at the end; spaces inside the name stay.
std::string trimmed(const uint8_t* p, size_t n) {
  std::string s(reinterpret_cast<const char*>(p), n);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Fills p from the boot sector and accepts it only if the values are plausible, else tries
// KnownFormats. When it returns false, p still holds the rejected values.
bool parameterBlock(const DiskVolume& volume, const uint8_t* b, ParameterBlock& p) {
  p = {b[21],
       le16(b + 11),
       b[13],
       le16(b + 14),
       b[16],
       le16(b + 17),
       le16(b + 19) ? le16(b + 19) : le32(b + 32),
       le16(b + 22)};
  // Boot code without a parameter block leaves arbitrary bytes here. These bounds also protect the
  // arithmetic in mount, which divides by the sector and cluster sizes.
  if (p.sectorBytes >= 128 && p.sectorBytes <= 4096 && powerOfTwo(p.sectorBytes) &&
      powerOfTwo(p.sectorsPerCluster) && p.reserved >= 1 && p.fats >= 1 && p.fats <= 4 &&
      p.rootEntries > 0 && p.sectors > 0 && p.sectorsPerFat > 0) {
    return true;
  }
  // A known format must fit in the volume and show its mark at the place its own layout puts the
  // FAT: for the 2HD entry, FE FF FF at byte 1 * 1024 of a volume of at least 1232 * 1024 =
  // 1,261,568 bytes.
  for (const ParameterBlock& f : KnownFormats) {
    uint8_t media[3];
    if (uint64_t(f.sectors) * f.sectorBytes <= volume.size() &&
        volume.read(uint64_t(f.reserved) * f.sectorBytes, media, 3) && media[0] == f.media &&
        media[1] == 0xFF && media[2] == 0xFF) {
      p = f;
      return true;
    }
  }
  return false;
}

}  // namespace

// Joins the two padded fields: "README  TXT" gives "README.TXT", and a blank extension gives no
// dot. The first byte is swapped back because 0xE5 as stored would read as a deleted entry.
std::string FatEntry::name() const {
  std::string base = trimmed(raw, 8), ext = trimmed(raw + 8, 3);
  if (!base.empty() && static_cast<unsigned char>(base[0]) == 0x05) base[0] = char(deletedMark);
  return ext.empty() ? base : base + "." + ext;
}

uint32_t FatEntry::size() const { return le32(raw + 28); }

bool FatFileSystem::mount(DiskVolume& volume, std::string& error) {
  // Only the pointer is kept, so the volume must outlive this object.
  volume_ = &volume;
  uint8_t b[512];
  if (volume.size() < sizeof b || !volume.read(0, b, sizeof b)) {
    error = "the volume's boot sector cannot be read";
    return false;
  }
  ParameterBlock p;
  if (!parameterBlock(volume, b, p)) {
    error = "the volume holds no FAT file system (its boot sector has no parameter block)";
    return false;
  }
  const uint32_t bytes = p.sectorBytes, perCluster = p.sectorsPerCluster, fats = p.fats;
  const uint32_t reserved = p.reserved, rootEntries = p.rootEntries, sectors = p.sectors;
  const uint32_t perFat = p.sectorsPerFat;
  sectorBytes_ = bytes;
  clusterBytes_ = bytes * perCluster;
  fatCount_ = fats;
  fatOffset_ = uint64_t(reserved) * bytes;
  fatBytes_ = uint64_t(perFat) * bytes;
  rootOffset_ = fatOffset_ + fats * fatBytes_;
  rootEntries_ = rootEntries;
  // The root directory takes whole sectors, so its size is rounded up: 100 entries are 3,200
  // bytes, which fill 4,096 with 1,024-byte sectors. For the 2HD format the FAT begins at 1,024,
  // the root at 5,120 and cluster 2 at 5,120 + 6,144 = 11,264.
  const uint64_t rootBytes = (uint64_t(rootEntries) * entryBytes + bytes - 1) / bytes * bytes;
  dataOffset_ = rootOffset_ + rootBytes;
  const uint64_t total = uint64_t(sectors) * bytes;
  if (dataOffset_ >= total || dataOffset_ > volume.size()) {
    error = "the file system's FAT and root directory lie past the end of its disk";
    return false;
  }
  // The width of the FAT's entries follows from the count the layout claims, so it is settled
  // before the count is cut down below. A truncated FAT16 image would otherwise be read as FAT12.
  // The 2HD format gives (1,261,568 - 11,264) / 1,024 = 1,221 clusters, hence FAT12.
  uint64_t clusters = (total - dataOffset_) / clusterBytes_;
  if (clusters >= fat16Limit) {
    error = "the volume is FAT32, which no PC-98 DOS writes";
    return false;
  }
  fat16_ = clusters >= fat12Limit;
  // Clusters the FAT has no entry for, or that lie past the disk, are none.
  const uint64_t entries = fat16_ ? fatBytes_ / 2 : fatBytes_ * 2 / 3;
  // Entries 0 and 1 of the FAT stand for no cluster, so they are taken off the number it can
  // describe.
  clusters = std::min<uint64_t>(clusters, entries > 2 ? entries - 2 : 0);
  clusters = std::min<uint64_t>(clusters, (volume.size() - dataOffset_) / clusterBytes_);
  clusterCount_ = uint32_t(clusters);

  // The FAT lies before dataOffset_, which was checked against the volume's size, so this buffer
  // cannot be larger than the volume.
  std::vector<uint8_t> table(static_cast<size_t>(fatBytes_));
  if (!volume.read(fatOffset_, table.data(), table.size())) {
    error = "the FAT cannot be read";
    return false;
  }
  // The two extra places keep the index equal to the cluster number, and make fat_.size() the
  // first number past the last cluster.
  fat_.assign(clusterCount_ + 2, 0);
  for (uint32_t n = 0; n < clusterCount_ + 2; ++n) {
    if (fat16_) {
      fat_[n] = le16(&table[2 * n]);
    } else {
      // Two 12-bit entries share three bytes. With 03 40 00 at bytes 3 to 5, cluster 2 reads
      // 0x4003 at byte 3 and keeps the low 12 bits, 0x003; cluster 3 reads 0x0040 at byte 4 and
      // keeps the high 12 bits, 0x004.
      const uint16_t v = le16(&table[n + n / 2]);
      fat_[n] = n & 1 ? v >> 4 : v & 0xFFF;
    }
  }
  return true;
}

// Compares the bytes on the volume, not fat_. A copy that cannot be read counts as differing, and
// a disk with a single FAT agrees with itself.
bool FatFileSystem::fatCopiesAgree(std::string& error) const {
  std::vector<uint8_t> first(static_cast<size_t>(fatBytes_)), copy(first.size());
  if (!volume_->read(fatOffset_, first.data(), first.size())) {
    error = "the FAT cannot be read";
    return false;
  }
  for (uint32_t k = 1; k < fatCount_; ++k) {
    if (!volume_->read(fatOffset_ + k * fatBytes_, copy.data(), copy.size()) || copy != first) {
      error = "the copies of the FAT differ";
      return false;
    }
  }
  return true;
}

// The cluster must be 2 or more, since the unsigned subtraction would wrap below that. With data
// at 11,264 and 1,024-byte clusters, cluster 5 lies at 11,264 + 3 * 1,024 = 14,336.
uint64_t FatFileSystem::clusterOffset(uint32_t cluster) const {
  return dataOffset_ + uint64_t(cluster - 2) * clusterBytes_;
}

// Collects a chain's clusters in order by following fat_. A first cluster of 0 is an empty file
// and gives an empty list. The messages lack a subject on purpose: callers put the entry's name or
// "a folder" before them.
bool FatFileSystem::chain(uint32_t first, std::vector<uint32_t>& clusters,
                          std::string& error) const {
  clusters.clear();
  if (first == 0) return true;
  std::vector<bool> seen(fat_.size());
  for (uint32_t c = first;;) {
    // Checked before fat_ is indexed, for the first cluster and for every link, so a link of 1 is
    // refused here as well.
    if (c < 2 || c >= fat_.size()) {
      error = "points to cluster " + std::to_string(c) + ", past the disk's " +
              std::to_string(clusterCount_) + " clusters";
      return false;
    }
    // No cluster can be visited twice, which ends the walk after at most fat_.size() steps.
    if (seen[c]) {
      error = "has clusters that run in a circle (at cluster " + std::to_string(c) + ")";
      return false;
    }
    seen[c] = true;
    clusters.push_back(c);
    const uint32_t v = next(c);
    if (isEnd(v)) return true;
    if (v == 0 || v == (fat16_ ? 0xFFF7u : 0xFF7u)) {
      error =
          "has a chain that meets a free or bad cluster (after cluster " + std::to_string(c) + ")";
      return false;
    }
    c = v;
  }
}

// Gathers either the entries in use or, with withFree, only the free ones, each with its offset in
// the volume so that it can be rewritten in place. The root is one fixed area; another folder is a
// chain of clusters, read one at a time.
bool FatFileSystem::folderEntries(uint32_t folder, std::vector<FatEntry>& entries, bool withFree,
                                  std::string& error) const {
  entries.clear();
  std::vector<std::pair<uint64_t, uint64_t>> spans;  // offset, bytes
  if (folder == rootFolder) {
    spans.push_back({rootOffset_, uint64_t(rootEntries_) * entryBytes});
  } else {
    std::vector<uint32_t> clusters;
    if (!chain(folder, clusters, error)) {
      error = "a folder " + error;
      return false;
    }
    for (uint32_t c : clusters) spans.push_back({clusterOffset(c), clusterBytes_});
  }
  std::vector<uint8_t> bytes;
  for (const auto& [offset, count] : spans) {
    bytes.resize(size_t(count));
    if (!volume_->read(offset, bytes.data(), bytes.size())) {
      error = "a directory cannot be read: it lies past the end of the disk";
      return false;
    }
    for (uint64_t at = 0; at + entryBytes <= count; at += entryBytes) {
      FatEntry e;
      std::memcpy(e.raw, &bytes[size_t(at)], entryBytes);
      e.offset = offset + at;
      if (e.raw[0] == 0x00 && !withFree) return true;  // the end of the directory
      // Keeps the entries whose free state equals withFree. A search for free entries does not
      // stop at 0x00, because the end mark and what follows are the very places wanted.
      if ((e.raw[0] == 0x00 || e.raw[0] == deletedMark) != withFree) continue;
      entries.push_back(e);
    }
  }
  return true;
}

// Leaves out long name parts and the dot entries, which point to the folder itself and its parent
// and not to contents. Volume labels stay in, so callers that want files must skip them.
bool FatFileSystem::listFolder(uint32_t folder, std::vector<FatEntry>& entries,
                               std::string& error) const {
  if (!folderEntries(folder, entries, false, error)) return false;
  entries.erase(
      std::remove_if(entries.begin(), entries.end(),
                     [](const FatEntry& e) { return e.isLongNamePart() || e.raw[0] == '.'; }),
      entries.end());
  return true;
}

bool FatFileSystem::findEntry(uint32_t folder, const std::string& shortName, FatEntry& entry,
                              std::string& error) const {
  std::vector<FatEntry> entries;
  if (!listFolder(folder, entries, error)) return false;
  // Both names go through shortNameKey, so they are compared by key and not byte for byte.
  const std::string wanted = shortNameKey(reinterpret_cast<const uint8_t*>(shortName.data()));
  for (const FatEntry& e : entries) {
    if (!e.isLabel() && shortNameKey(e.raw) == wanted) {
      entry = e;
      return true;
    }
  }
  // writeFile, rename and findFolder compare the message with this text to tell an absent name
  // from a folder that cannot be read; the text must stay the same in both places.
  error = noSuchEntry;
  return false;
}

// Descends one name at a time from the root. On failure, folder holds the last folder reached, not
// a result.
bool FatFileSystem::findFolder(const std::vector<std::string>& path, uint32_t& folder,
                               std::string& error) const {
  folder = rootFolder;
  for (const std::string& name : path) {
    std::string shortName, why;
    FatEntry e;
    if (!fatShortName(name, shortName) || !findEntry(folder, shortName, e, why) || !e.isFolder()) {
      error =
          why.empty() || why == noSuchEntry ? "the disk has no folder " + dosNameShown(name) : why;
      return false;
    }
    folder = e.firstCluster();
    if (folder == rootFolder) return true;  // ".." of a first-level folder: the root
  }
  return true;
}

// The chain may be longer than the size needs, but not shorter. An empty file needs no cluster and
// gives no bytes.
bool FatFileSystem::readFile(const FatEntry& entry, std::vector<uint8_t>& bytes,
                             std::string& error) const {
  std::vector<uint32_t> clusters;
  if (!chain(entry.firstCluster(), clusters, error)) return false;
  const uint64_t size = entry.size();
  if (uint64_t(clusters.size()) * clusterBytes_ < size) {
    error = "holds fewer clusters than its size";
    return false;
  }
  bytes.resize(size_t(size));
  for (size_t i = 0; i * clusterBytes_ < size; ++i) {
    // The last cluster is read only as far as the size: 2,500 bytes in 1,024-byte clusters are
    // read as 1,024, 1,024 and 452.
    const size_t n = size_t(std::min<uint64_t>(clusterBytes_, size - i * clusterBytes_));
    if (!volume_->read(clusterOffset(clusters[i]), &bytes[i * clusterBytes_], n)) {
      error = "has a cluster that cannot be read";
      return false;
    }
  }
  return true;
}

// Changes one link in fat_ and in each FAT copy on the volume, so that walks in memory and
// fatCopiesAgree both stay right. The cluster must be a valid index of fat_.
bool FatFileSystem::setNext(uint32_t cluster, uint32_t value) {
  fat_[cluster] = value;
  for (uint32_t k = 0; k < fatCount_; ++k) {
    const uint64_t base = fatOffset_ + k * fatBytes_;
    uint8_t p[2];
    if (fat16_) {
      put16(p, value);
      if (!volume_->write(base + 2 * cluster, p, 2)) return false;
    } else {
      // A FAT12 entry shares a byte with its neighbour, so the pair of bytes is read first and the
      // neighbour's four bits are kept. For cluster 3, at byte 4, the value goes in the high 12
      // bits and the low four belong to cluster 2.
      const uint64_t at = base + cluster + cluster / 2;
      if (!volume_->read(at, p, 2)) return false;
      uint16_t v = le16(p);
      v = cluster & 1 ? uint16_t((v & 0x000F) | value << 4)
                      : uint16_t((v & 0xF000) | (value & 0xFFF));
      put16(p, v);
      if (!volume_->write(at, p, 2)) return false;
    }
  }
  return true;
}

bool FatFileSystem::freeChain(uint32_t first) {
  std::vector<uint32_t> clusters;
  std::string ignored;
  // The whole chain is listed before the first link is cleared, since clearing a link loses the
  // way to the next cluster.
  if (!chain(first, clusters, ignored)) return false;
  for (uint32_t c : clusters) {
    if (!setNext(c, 0)) return false;
  }
  return true;
}

// Picks the lowest free clusters but does not reserve them: they stay free in fat_ until
// writeChain links them, and a second call before that would pick the same ones.
bool FatFileSystem::allocate(size_t count, std::vector<uint32_t>& clusters) const {
  clusters.clear();
  for (uint32_t c = 2; c < fat_.size() && clusters.size() < count; ++c) {
    if (fat_[c] == 0) clusters.push_back(c);
  }
  return clusters.size() == count;
}

// Stores bytes over the given clusters and links them in order. There must be clusters enough for
// all the bytes, as what lies beyond the last one is not written.
bool FatFileSystem::writeChain(const std::vector<uint32_t>& clusters,
                               const std::vector<uint8_t>& bytes) {
  const uint32_t end = fat16_ ? 0xFFFF : 0xFFF;
  std::vector<uint8_t> cluster(clusterBytes_);
  for (size_t i = 0; i < clusters.size(); ++i) {
    // Clears what the previous cluster left in the buffer, so the tail of the last one is zeros.
    // With no bytes at all the cluster is all zeros, which freeSlot uses as a block of empty
    // directory entries.
    std::fill(cluster.begin(), cluster.end(), 0);
    const size_t from = i * clusterBytes_;
    if (from < bytes.size()) {
      std::copy(bytes.begin() + long(from),
                bytes.begin() + long(std::min(bytes.size(), from + clusterBytes_)),
                cluster.begin());
    }
    if (!volume_->write(clusterOffset(clusters[i]), cluster.data(), cluster.size()) ||
        !setNext(clusters[i], i + 1 < clusters.size() ? clusters[i + 1] : end)) {
      return false;
    }
  }
  return true;
}

bool FatFileSystem::freeSlot(uint32_t folder, uint64_t& offset, std::string& error) {
  std::vector<FatEntry> free;
  if (!folderEntries(folder, free, true, error)) return false;
  if (!free.empty()) {
    // The first free entry is taken because a listing stops at the first 0x00: an entry placed
    // beyond that mark would not be found.
    offset = free.front().offset;
    return true;
  }
  if (folder == rootFolder) {
    error = "the root directory is full";
    return false;
  }
  // A full folder grows by a cluster of empty entries.
  std::vector<uint32_t> clusters, grown;
  if (!chain(folder, clusters, error) || !allocate(1, grown)) {
    error = "the disk is full";
    return false;
  }
  // The new cluster is cleared and ended before the folder's last cluster points to it, so the
  // folder never leads into old data. A folder other than the root has at least one cluster, so
  // back() is valid.
  if (!writeChain(grown, {}) || !setNext(clusters.back(), grown[0])) {
    error = "the disk cannot be written";
    return false;
  }
  offset = clusterOffset(grown[0]);
  return true;
}

// Writes the new contents to fresh clusters, then the entry, and frees the old chain last. Until
// the entry is written, the old one still leads to its unchanged data. The price is that a
// replacement needs room for both versions at once. shortName must hold the 11 bytes of the padded
// form.
bool FatFileSystem::writeFile(uint32_t folder, const std::string& shortName,
                              const std::vector<uint8_t>& bytes, uint16_t time, uint16_t date,
                              std::string& error) {
  FatEntry old;
  std::string missing;
  const bool exists = findEntry(folder, shortName, old, missing);
  if (!exists && missing != noSuchEntry) {
    error = missing;
    return false;
  }
  std::vector<uint32_t> oldClusters;
  if (exists) {
    if (old.isFolder() || (old.attributes() & attributeReadOnly)) {
      error = "the file is read-only or a folder";
      return false;
    }
    if (!chain(old.firstCluster(), oldClusters, error)) return false;
  }
  uint64_t slot = old.offset;
  // The slot comes before the file's clusters: a full folder may take a cluster to grow, and
  // allocate must already see it as used.
  if (!exists && !freeSlot(folder, slot, error)) return false;
  std::vector<uint32_t> clusters;
  // Rounds up, so 2,500 bytes take 3 clusters of 1,024 and an empty file takes none and gets first
  // cluster 0.
  if (!allocate((bytes.size() + clusterBytes_ - 1) / clusterBytes_, clusters)) {
    error = "the disk is full";
    return false;
  }
  FatEntry e = exists ? old : FatEntry{};
  std::memcpy(e.raw, shortName.data(), 11);
  e.raw[11] = uint8_t(attributeArchive | (e.raw[11] & 0x06));  // hidden and system kept
  put16(e.raw + 22, time);
  put16(e.raw + 24, date);
  put16(e.raw + 26, clusters.empty() ? 0 : clusters[0]);
  // The 32-bit size is stored in two halves, low first: 70,000 is 0x11170, so 0x1170 goes to byte
  // 28 and 1 to byte 30.
  put16(e.raw + 28, uint32_t(bytes.size()));
  put16(e.raw + 30, uint32_t(bytes.size()) >> 16);
  if (!writeChain(clusters, bytes) || !volume_->write(slot, e.raw, entryBytes)) {
    error = "the disk cannot be written";
    return false;
  }
  for (uint32_t c : oldClusters) {
    if (!setNext(c, 0)) {
      error = "the disk cannot be written";
      return false;
    }
  }
  return true;
}

bool FatFileSystem::remove(uint32_t folder, const std::string& shortName, std::string& error) {
  FatEntry e;
  if (!findEntry(folder, shortName, e, error)) return false;
  std::vector<uint32_t> clusters;
  if (e.isFolder() || (e.attributes() & attributeReadOnly)) {
    error = "the file is read-only or a folder";
    return false;
  }
  // Walks the chain before anything is written, so a damaged one is reported and left alone. A
  // failure of freeChain below can then only come from the volume.
  if (!chain(e.firstCluster(), clusters, error)) return false;
  const uint8_t mark = deletedMark;
  if (!freeChain(e.firstCluster()) || !volume_->write(e.offset, &mark, 1)) {
    error = "the disk cannot be written";
    return false;
  }
  return true;
}

// Overwrites just the 11 name bytes, so attributes, times, clusters and size stay with the entry.
bool FatFileSystem::rename(uint32_t folder, const std::string& from, const std::string& to,
                           std::string& error) {
  FatEntry source, target;
  if (!findEntry(folder, from, source, error)) return false;
  if (source.isFolder()) {
    error = "a folder is not renamed here";
    return false;
  }
  std::string missing;
  // When both names lead to the same entry, the equal offsets keep the file from being removed by
  // its own rename. A target that is read-only or a folder makes remove fail, and the source keeps
  // its name.
  if (findEntry(folder, to, target, missing) && target.offset != source.offset &&
      !remove(folder, to, error)) {
    return false;
  }
  if (!missing.empty() && missing != noSuchEntry) {
    error = missing;
    return false;
  }
  if (!volume_->write(source.offset, reinterpret_cast<const uint8_t*>(to.data()), 11)) {
    error = "the disk cannot be written";
    return false;
  }
  return true;
}

// Covers the entries of this one folder; folders inside it have their own chain checked, but not
// their contents.
bool FatFileSystem::check(uint32_t folder, bool copies, std::string& error) const {
  if (copies && !fatCopiesAgree(error)) return false;
  std::vector<FatEntry> entries;
  if (!listFolder(folder, entries, error)) return false;
  std::vector<bool> used(fat_.size());
  std::vector<uint32_t> clusters;
  for (const FatEntry& e : entries) {
    if (e.isLabel()) continue;
    std::string why;
    if (!chain(e.firstCluster(), clusters, why)) {
      error = dosNameShown(e.name()) + " " + why;
      return false;
    }
    if (!e.isFolder() && uint64_t(clusters.size()) * clusterBytes_ < e.size()) {
      error = dosNameShown(e.name()) + " holds fewer clusters than its size";
      return false;
    }
    for (uint32_t c : clusters) {
      // used spans all entries of the loop, so a cluster found twice belongs to two of them; chain
      // has already ruled out a repeat within one.
      if (used[c]) {
        error =
            dosNameShown(e.name()) + " shares cluster " + std::to_string(c) + " with another entry";
        return false;
      }
      used[c] = true;
    }
  }
  return true;
}

}  // namespace pc98

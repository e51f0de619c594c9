// MS-DOS file services over a folder of the host: handles, the directory
// search of functions 4Eh/4Fh, and the heap of the C runtime.
//
// Names are Shift-JIS bytes on the DOS side, read as DOS reads them
// (dos_names.hpp), and UTF-8 on the host, matched without regard to the
// case of ASCII letters; a created file keeps the case it was given. An
// existing host file is always reached through the DOS name the directory
// search shows for it (an alias for a host name DOS could not hold), never
// by turning the DOS name back into a host name. Only names in the current
// folder are served. Files
// opened for reading that the folder lacks are also looked for in the data
// folders, for the names listed there (the glyph sheet and the voice file).
// A DosFolder handed to serve() (a disk image's file system) is served in
// place of the host folder.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "machine/dos/dos_names.hpp"
#include "machine/dos/folder.hpp"

namespace pc98 {

// Operations at which a test can make the file services fail.
enum DosFault : int {
  DosFaultNone = 0,
  DosFaultCreate,
  DosFaultOpen,
  DosFaultWrite,
  DosFaultCommit,
  DosFaultClose,
  DosFaultRename,
};

struct DosConfig {
  std::string folder = ".";                // the current directory
  std::vector<std::string> dataFolders;    // looked in after the current one
  std::vector<std::string> dataFileNames;  // names (upper case) served from there
};

class Dos {
 public:
  explicit Dos(DosConfig config);
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  int create(const char* name);
  // A new file of a name no entry of the folder has (eight hex digits),
  // as DOS's function 5Ah makes one; name (13 bytes) receives the name.
  int createUnique(char* name);
  int open(const char* name, int mode);
  int close(int handle);
  int read(int handle, void* buffer, int count);
  int write(int handle, const void* buffer, int count);
  int remove(const char* name);
  int rename(const char* from, const char* to);
  int commit(int handle);

  void setTransferArea(uint8_t* area) { transferArea_ = area; }
  bool findFirst(const char* pattern, uint8_t attributes);
  bool findNext();

  // Fault injection: the given operation fails from its n-th call on
  // (1 = the next call); writes may also be limited to a number of bytes,
  // as on a full disk.
  void injectFault(DosFault fault, int nthCall = 1);
  void limitWrittenBytes(long bytes) { writeLimit_ = bytes; }
  void clearFaults();
  // The names createUnique tries, in an order a test can know.
  void seedUniqueNames(uint32_t seed) {
    uniqueNames_.seed(seed);
    uniqueNamesSeeded_ = true;
  }

  const std::string& folder() const { return config_.folder; }
  // Serves `folder` as the current directory in place of the host folder.
  void serve(std::shared_ptr<DosFolder> folder) { served_ = std::move(folder); }

 private:
  friend std::string hostFolderDosName(const std::string&, const std::string&);
  friend std::string hostFolderPath(const std::string&, const std::string&);
  struct OpenFile {
    int fd = -1;
    bool writable = false;
    std::unique_ptr<DosFile> file;  // a file of the served folder (fd is -1)
  };
  struct Found {
    std::string sjisName;
    uint8_t attributes = 0;
    uint32_t size = 0;
    uint16_t time = 0;
    uint16_t date = 0;
  };

  // An entry of the current folder: its host name and the DOS name it is
  // shown and reached under.
  struct Entry {
    std::string hostName;
    std::string dosName;
  };
  std::vector<Entry> folderEntries() const;
  bool faultHits(DosFault fault);
  // Host path of an existing entry of the current folder whose name matches
  // the DOS name, or "" when none does.
  std::string existingPath(const std::string& sjisName) const;
  std::string newPath(const std::string& sjisName) const;
  int addHandle(int fd, bool writable);
  int addServedFile(std::unique_ptr<DosFile> file);
  DosFile* servedFile(int handle);
  std::string dataFilePath(const std::string& name) const;
  bool findServed(const char* pattern, uint8_t attributes);
  bool servedHolds(const std::string& dosName);      // whether the served folder lists the name
  bool servedListsExactly(const std::string& name);  // the very bytes, as the search shows them
  void writeFindData(const Found& f);

  DosConfig config_;
  std::shared_ptr<DosFolder> served_;  // in place of config_.folder when set
  std::vector<OpenFile> handles_;      // index + firstHandle is the DOS handle
  uint8_t* transferArea_ = nullptr;
  std::vector<Found> found_;
  size_t foundNext_ = 0;
  DosFault fault_ = DosFaultNone;
  int faultCountdown_ = 0;
  long writeLimit_ = -1;  // bytes that may still be written; -1 = no limit
  std::mt19937 uniqueNames_;
  bool uniqueNamesSeeded_ = false;
};

// The DOS name the directory search of folder shows for its entry hostName
// (the entry's own name in Shift-JIS, or its alias); "" when the folder has
// no such entry or DOS cannot reach it.
std::string hostFolderDosName(const std::string& folder, const std::string& hostName);
// The host path of the entry of folder that a DOS name opens; "" when none.
std::string hostFolderPath(const std::string& folder, const std::string& dosName);

// The C runtime heap: zero-filled blocks within a fixed amount of memory.
// Blocks still held when the heap goes (a run that ended early) are
// released with it.
class Heap {
 public:
  explicit Heap(size_t capacity = 480 * 1024) : capacity_(capacity) {}
  ~Heap();
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;
  void* allocate(size_t bytes);
  void release(void* block);
  size_t used() const { return used_; }
  size_t blocks() const { return blocks_; }
  void setCapacity(size_t capacity) { capacity_ = capacity; }
  // Makes the n-th allocation from now fail (1 = the next one).
  void failAllocation(int nth) { failCountdown_ = nth; }

 private:
  size_t capacity_;
  size_t used_ = 0;
  size_t blocks_ = 0;
  std::unordered_set<void*> live_;  // blocks handed out and not yet released
  int failCountdown_ = 0;
};

}  // namespace pc98

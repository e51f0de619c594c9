// A folder the DOS services serve as the current directory in place of a
// folder of the host: the few operations the services perform on it.
//
// Names are the Shift-JIS bytes the program gives, already checked to be
// plain names (no drive, no path). Each folder matches them by its own
// rules; the DOS services keep the handles, the transfer area and the
// fault injection for every folder alike.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pc98 {

// One entry as the directory search reports it.
struct DosEntry {
  std::string sjisName;    // "BASE.EXT" as stored, at most 12 bytes
  uint8_t attributes = 0;  // DOS attribute bits
  uint32_t size = 0;       // bytes
  uint16_t time = 0;       // DOS packed time: hour << 11 | minute << 5 | second / 2
  uint16_t date = 0;       // DOS packed date: (year - 1980) << 9 | month << 5 | day
};

// An open file of a served folder.
class DosFile {
 public:
  virtual ~DosFile() = default;
  virtual int read(void* buffer, int count) = 0;         // bytes read, 0 at the end, -1
  virtual int write(const void* buffer, int count) = 0;  // bytes written, -1
  virtual int commit() = 0;                              // 0, or -1
  virtual int close() = 0;                               // 0, or -1 (the file is closed either way)
};

class DosFolder {
 public:
  virtual ~DosFolder() = default;
  // Every entry, in the folder's own order (the order DOS finds them in).
  virtual std::vector<DosEntry> list() = 0;
  // nullptr when the file is missing or cannot be opened in that mode.
  virtual std::unique_ptr<DosFile> open(const std::string& name, int mode) = 0;
  // A new empty file, or an existing one emptied; nullptr on failure.
  virtual std::unique_ptr<DosFile> create(const std::string& name) = 0;
  // A new file of a name the folder does not list, that the caller renames
  // over another file or removes when it is written (DOS's function 5Ah, a
  // save's file beside the song): a folder may keep it to itself until it
  // is renamed, so that the file and its rename reach the folder as one
  // change.
  virtual std::unique_ptr<DosFile> createTemporary(const std::string& name) { return create(name); }
  virtual int remove(const std::string& name) = 0;  // 0, or -1
  // A file of the new name is replaced in one step.
  virtual int rename(const std::string& from, const std::string& to) = 0;  // 0, or -1
};

}  // namespace pc98

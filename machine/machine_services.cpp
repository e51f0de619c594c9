// The machine's services: the drawing planes and memory, INT 18h and
// INT 33h, MS-DOS's files, search and console, the heap and the song copy.
#include "machine/machine.hpp"

#include <algorithm>

namespace pc98 {

namespace {

constexpr uint8_t keyboardBiosSense = 0x01;  // AH: the key in the buffer, left there
constexpr uint8_t crtBiosSetMode = 0x42;

}  // namespace

// ---- memory, BIOS, mouse ----

// Called where the program draws: no more than it must (with the virtual
// clock the hold takes nothing at all).
uint8_t* Machine::plane(int index) {
  Hold hold(*this);
  noteShownChange();  // the program draws through the pointer
  return graphics_.drawingPlane(index);
}

uint8_t Machine::readMemory(uint16_t segment, uint16_t offset) {
  const uint32_t address = uint32_t(segment) * 16 + offset;
  if (address == biosClockByteOffset) return systemPort_.biosByte();
  return 0;
}

// The keyboard BIOS's sense is no poll: it looks at the bytes the host's
// polls have queued, takes none and lets no time pass.
void Machine::int18h(Registers& r) {
  Hold hold(*this);
  if (r.ax >> 8 == keyboardBiosSense) {
    const bool waiting = keyboard_.pending();
    r.bx = uint16_t((r.bx & 0x00FF) | (waiting ? 0x0100 : 0));
    r.ax = waiting ? keyboard_.queue.front() : 0;
    return;
  }
  noteShownChange();
  if (r.ax >> 8 == crtBiosSetMode) {
    graphics_.setScreenMode(uint8_t(r.cx >> 8));
    return;
  }
  reportUnclaimed("INT 18h function", 0x1800u | (r.ax >> 8));
}

void Machine::int33h(Registers& r) {
  Hold hold(*this);
  if (r.ax != MouseFunctionRead) {
    noteShownChange();
    mouse_.call(r);
    return;
  }
  pollHost();
  mouse_.call(r);
  const MouseReading reading{r.ax, r.bx, r.cx, r.dx};
  // A read that finds the mouse moved moves the pointer shown.
  if (reading != lastMouseReading_) noteShownChange();
  if (reading == lastMouseReading_) idleUntil(accessTime() + inputPollStep());
  lastMouseReading_ = reading;
}

// ---- MS-DOS ----

int Machine::dosCreate(const char* name) {
  Hold hold(*this);
  return dos_.create(name);
}
int Machine::dosCreateUnique(char* name) {
  Hold hold(*this);
  return dos_.createUnique(name);
}
int Machine::dosOpen(const char* name, DosOpenMode mode) {
  Hold hold(*this);
  return dos_.open(name, mode);
}
int Machine::dosClose(int handle) {
  Hold hold(*this);
  return dos_.close(handle);
}
int Machine::dosRead(int handle, void* buffer, int count) {
  Hold hold(*this);
  return dos_.read(handle, buffer, count);
}
int Machine::dosWrite(int handle, const void* buffer, int count) {
  Hold hold(*this);
  noteShownChange();  // the console's handles write on the screen
  return dos_.write(handle, buffer, count);
}
int Machine::dosDelete(const char* name) {
  Hold hold(*this);
  return dos_.remove(name);
}
int Machine::dosRename(const char* from, const char* to) {
  Hold hold(*this);
  return dos_.rename(from, to);
}
int Machine::dosCommit(int handle) {
  Hold hold(*this);
  return dos_.commit(handle);
}
void Machine::dosSetTransferArea(uint8_t* area) {
  Hold hold(*this);
  dos_.setTransferArea(area);
}
bool Machine::dosFindFirst(const char* pattern, uint8_t attributes) {
  Hold hold(*this);
  return dos_.findFirst(pattern, attributes);
}
bool Machine::dosFindNext() {
  Hold hold(*this);
  return dos_.findNext();
}

void Machine::dosWriteConsole(const char* bytes, size_t count) {
  Hold hold(*this);
  noteShownChange();
  // While the graphics are off the console is what the user looks at: the
  // terminal gets the text too.
  std::string echo;
  console_.write(reinterpret_cast<const uint8_t*>(bytes), count,
                 graphics_.displayOn ? nullptr : &echo);
  if (!echo.empty() && host_) host_->terminalText(echo);
}

int Machine::dosDirectConsoleInput() {
  Hold hold(*this);
  pollHost();
  const int b = keyboard_.take();
  if (b < 0) idleUntil(accessTime() + inputPollStep());
  return b;
}

bool Machine::dosKeyPending() {
  Hold hold(*this);
  pollHost();
  // A key that waits untaken is nothing new to a second test.
  const bool pending = keyboard_.pending();
  if (!pending || keyboard_.changes == keyPendingSeen_) idleUntil(accessTime() + inputPollStep());
  keyPendingSeen_ = keyboard_.changes;
  return pending;
}

// One line from the keyboard, echoed on the console as it is typed; end is
// echoed after Return.
std::string Machine::readKeyboardLine(size_t room, const char* end) {
  LineEditor editor(room);
  for (;;) {
    pollHost();
    bool done = false;
    std::string echo;
    while (!done) {
      const int b = keyboard_.take();
      if (b < 0) break;
      done = editor.key(uint8_t(b), echo);
    }
    if (done) echo += end;
    if (!echo.empty()) dosWriteConsole(echo.data(), echo.size());
    if (done) return editor.line();
    idleUntil(accessTime() + inputPollStep());
  }
}

int Machine::dosReadStandardInput() {
  Hold hold(*this);
  if (standardInput_.empty()) standardInput_ = readKeyboardLine(SIZE_MAX, "\r\n") + "\n";
  const int b = uint8_t(standardInput_.front());
  standardInput_.erase(0, 1);
  return b;
}

int Machine::dosReadLine(char* buffer, int size) {
  Hold hold(*this);
  if (size <= 0) return 0;
  const std::string line = readKeyboardLine(size_t(size - 1), "\r");
  std::copy(line.begin(), line.end(), buffer);
  buffer[line.size()] = '\0';
  return int(line.size());
}

void* Machine::heapAllocate(size_t bytes) {
  Hold hold(*this);
  return heap_.allocate(bytes);
}

void Machine::heapRelease(void* block) {
  Hold hold(*this);
  heap_.release(block);
}

// The copy is the program's alone until it is whole: no device reads it,
// so it needs no lock.
void Machine::songCopyBegin() { songCopy_ = {}; }

void Machine::songCopyWrite(const char* bytes, int count) {
  if (count > 0) songCopy_.bytes.append(bytes, size_t(count));
}

void Machine::songCopyEnd(const char* name, bool unsaved) {
  songCopy_.name = name;
  songCopy_.unsaved = unsaved;
  if (songKeeper_) songKeeper_(songCopy_);
  songCopy_ = {};
}

}  // namespace pc98

/*
 * Stands in for the PC-98 when the program runs under test: calls to ports, interrupts and the
 * console are logged as text, while the answers come from callbacks and queues the test fills.
 * Port writes also set the drawing page, which decides the memory plane() hands out. File calls go
 * to a Dos over the given folder and are not logged; without a folder they fail. Typed lines sit
 * in one queue that both standard input and line input consume, so the order of those reads
 * matters.
 */
#include "machine/testing/recording_machine.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pc98 {

namespace {
// digits is a minimum width, padded with zeros: 1 in two digits gives "01", while a port such as
// 0x188 still prints in full as "188".
std::string hex(unsigned v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*x", digits, v);
  return buf;
}
}  // namespace

RecordingMachine::RecordingMachine(std::string folder) {
  // The planes get their full size here, so plane() can return a usable pointer before anything
  // has been drawn.
  for (auto& page : planes) {
    for (auto& p : page) p.assign(planeBytes, 0);
  }
  if (!folder.empty()) dos = std::make_unique<Dos>(DosConfig{folder, {}, {}});
}

std::vector<std::string> RecordingMachine::writeCalls() const {
  std::vector<std::string> out;
  for (const std::string& c : calls) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test; a console entry containing "out " is not taken.
    if (c.rfind("out ", 0) == 0) out.push_back(c);
  }
  return out;
}

uint8_t RecordingMachine::in(uint16_t port) {
  // Turning recordPortReads off drops only the log entry; onIn still runs and answers.
  if (recordPortReads) calls.push_back("in " + hex(port, 2));
  return onIn(port);
}

void RecordingMachine::out(uint16_t port, uint8_t value) {
  calls.push_back("out " + hex(port, 2) + " " + hex(value, 2));
  portWrites.push_back({port, value});
  // Bit 0 of the value picks the page for later plane() calls. A pointer fetched earlier keeps
  // pointing into the old page.
  if (port == 0xA6) drawingPage = value & 1;
}

uint8_t* RecordingMachine::plane(int index) { return planes[drawingPage][index & 3].data(); }

uint8_t RecordingMachine::readMemory(uint16_t segment, uint16_t offset) {
  return onReadMemory(segment, offset);
}

void RecordingMachine::int18h(Registers& r) {
  calls.push_back("int18 ax=" + hex(r.ax, 4) + " cx=" + hex(r.cx, 4));
}

void RecordingMachine::int33h(Registers& r) {
  // Logged before onInt33 runs, so the entry shows the registers as the program passed them, not
  // the answer written into them.
  calls.push_back("int33 ax=" + hex(r.ax, 4) + " bx=" + hex(r.bx, 4) + " cx=" + hex(r.cx, 4) +
                  " dx=" + hex(r.dx, 4));
  onInt33(r);
}

InterruptHandler RecordingMachine::getVector(uint8_t number) { return vectors[number]; }

void RecordingMachine::setVector(uint8_t number, InterruptHandler handler) {
  calls.push_back("vector " + hex(number, 2));
  vectors[number] = handler;
}

void RecordingMachine::disableInterrupts() {
  calls.push_back("cli");
  interruptsEnabled = false;
}

void RecordingMachine::enableInterrupts() {
  calls.push_back("sti");
  interruptsEnabled = true;
}

int RecordingMachine::dosCreate(const char* name) { return dos ? dos->create(name) : -1; }
int RecordingMachine::dosCreateUnique(char* name) {
  if (dos) return dos->createUnique(name);
  // Without file services the caller's buffer becomes an empty string, so no stale name is left
  // beside the -1.
  name[0] = '\0';
  return -1;
}
int RecordingMachine::dosOpen(const char* name, DosOpenMode mode) {
  return dos ? dos->open(name, mode) : -1;
}
int RecordingMachine::dosClose(int handle) { return dos ? dos->close(handle) : -1; }
int RecordingMachine::dosRead(int handle, void* buffer, int count) {
  return dos ? dos->read(handle, buffer, count) : -1;
}
int RecordingMachine::dosWrite(int handle, const void* buffer, int count) {
  return dos ? dos->write(handle, buffer, count) : -1;
}
int RecordingMachine::dosDelete(const char* name) { return dos ? dos->remove(name) : -1; }
int RecordingMachine::dosRename(const char* from, const char* to) {
  return dos ? dos->rename(from, to) : -1;
}
int RecordingMachine::dosCommit(int handle) { return dos ? dos->commit(handle) : -1; }
void RecordingMachine::dosSetTransferArea(uint8_t* area) {
  if (dos) dos->setTransferArea(area);
}
bool RecordingMachine::dosFindFirst(const char* pattern, uint8_t attributes) {
  return dos && dos->findFirst(pattern, attributes);
}
bool RecordingMachine::dosFindNext() { return dos && dos->findNext(); }

void RecordingMachine::dosWriteConsole(const char* bytes, size_t count) {
  calls.push_back("console " + std::string(bytes, count));
  consoleOutput.append(bytes, count);
}

int RecordingMachine::dosDirectConsoleInput() {
  if (keys.empty()) return -1;
  int b = keys.front();
  keys.pop_front();
  return b;
}

bool RecordingMachine::dosKeyPending() { return !keys.empty(); }

// Hands out one typed line a byte at a time, with a newline at its end: "ab" gives 'a', 'b', '\n',
// and the next call takes another line or returns -1 when none is left.
int RecordingMachine::dosReadStandardInput() {
  if (!stdinHasLine_) {
    if (typedLines.empty()) return -1;
    // The added newline also keeps an empty typed line at one byte, so the index below is in
    // range.
    stdinLine_ = typedLines.front() + "\n";
    typedLines.pop_front();
    stdinPos_ = 0;
    stdinHasLine_ = true;
  }
  // The cast keeps bytes of 0x80 and above positive, apart from the -1 that means no input.
  int c = static_cast<unsigned char>(stdinLine_[stdinPos_++]);
  if (stdinPos_ >= stdinLine_.size()) stdinHasLine_ = false;
  return c;
}

// An empty queue reads as an empty line. A long line is cut to leave room for the terminator and
// its rest is lost: "abcdef" with size 4 stores "abc" and returns 3.
int RecordingMachine::dosReadLine(char* buffer, int size) {
  std::string line;
  if (!typedLines.empty()) {
    line = typedLines.front();
    typedLines.pop_front();
  }
  if (size <= 0) return 0;
  if (int(line.size()) > size - 1) line.resize(size_t(size - 1));
  std::copy(line.begin(), line.end(), buffer);
  buffer[line.size()] = '\0';
  return int(line.size());
}

void* RecordingMachine::heapAllocate(size_t bytes) { return heap.allocate(bytes); }
void RecordingMachine::heapRelease(void* block) { heap.release(block); }

TemporaryFolder::TemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tavri-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer.
  char* made = mkdtemp(pattern.data());
  path_ = made ? made : pattern;
}

TemporaryFolder::~TemporaryFolder() {
  // With an error code remove_all reports a failed removal there instead of throwing out of the
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TemporaryFolder::write(const std::string& name, const std::string& bytes) const {
  std::ofstream(file(name), std::ios::binary) << bytes;
}

std::string TemporaryFolder::read(const std::string& name) const {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(file(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace pc98

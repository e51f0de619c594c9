// A machine for tests of the program: it records every call the program
// makes, answers port reads and interrupts as a test scripts them, keeps
// the graphics planes in memory and serves files from a folder.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/dos/dos.hpp"
#include "machine/interface.hpp"

namespace pc98 {

class RecordingMachine : public MachineInterface {
 public:
  // Files are served from folder ("" = no file services: every open fails).
  explicit RecordingMachine(std::string folder = "");

  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;
  uint8_t* plane(int index) override;
  uint8_t readMemory(uint16_t segment, uint16_t offset) override;
  void int18h(Registers& r) override;
  void int33h(Registers& r) override;
  InterruptHandler getVector(uint8_t number) override;
  void setVector(uint8_t number, InterruptHandler handler) override;
  void disableInterrupts() override;
  void enableInterrupts() override;
  int dosCreate(const char* name) override;
  int dosCreateUnique(char* name) override;
  int dosOpen(const char* name, DosOpenMode mode) override;
  int dosClose(int handle) override;
  int dosRead(int handle, void* buffer, int count) override;
  int dosWrite(int handle, const void* buffer, int count) override;
  int dosDelete(const char* name) override;
  int dosRename(const char* from, const char* to) override;
  int dosCommit(int handle) override;
  void dosSetTransferArea(uint8_t* area) override;
  bool dosFindFirst(const char* pattern, uint8_t attributes) override;
  bool dosFindNext() override;
  void dosWriteConsole(const char* bytes, size_t count) override;
  int dosDirectConsoleInput() override;
  bool dosKeyPending() override;
  int dosReadStandardInput() override;
  int dosReadLine(char* buffer, int size) override;
  void* heapAllocate(size_t bytes) override;
  void heapRelease(void* block) override;

  // What the program did, one entry a call, e.g. "out 6a 01", "in 60",
  // "int18 ax=4200 cx=c000", "int33 ax=0009 bx=0001 cx=0001",
  // "console \x1b[2J", "cli", "sti", "vector 08".
  std::vector<std::string> calls;
  bool recordPortReads = true;
  // The port writes among the calls, typed, in order.
  struct PortWrite {
    uint16_t port;
    uint8_t value;
    bool operator==(const PortWrite&) const = default;
  };
  std::vector<PortWrite> portWrites;
  // Forgets what was recorded so far (the calls and the port writes).
  void clearCalls() {
    calls.clear();
    portWrites.clear();
  }
  // The "out" entries of calls, in order.
  std::vector<std::string> writeCalls() const;
  std::string consoleOutput;  // every console byte, in order

  // Answers of port reads and of the mouse driver.
  std::function<uint8_t(uint16_t port)> onIn = [](uint16_t) -> uint8_t { return 0xFF; };
  std::function<void(Registers&)> onInt33 = [](Registers&) {};
  std::function<uint8_t(uint16_t segment, uint16_t offset)> onReadMemory =
      [](uint16_t, uint16_t) -> uint8_t { return 0; };

  std::deque<int> keys;                // bytes of direct console input
  std::deque<std::string> typedLines;  // lines for line input and standard input

  // Graphics memory: pages 0 and 1, four planes each; the drawing page
  // follows writes to port 0xA6.
  std::vector<uint8_t> planes[2][4];
  int drawingPage = 0;

  InterruptHandler vectors[256] = {};
  bool interruptsEnabled = true;

  std::unique_ptr<Dos> dos;
  Heap heap;

 private:
  std::string stdinLine_;
  size_t stdinPos_ = 0;
  bool stdinHasLine_ = false;
};

// A temporary folder that is removed with everything in it.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace pc98

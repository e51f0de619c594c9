// The machine of the command-line tools: the program's file services and
// heap over a host folder, console text to standard output, and nothing
// else (no screen, no devices).
#pragma once

#include <string>

#include "machine/dos/dos.hpp"
#include "machine/interface.hpp"

namespace host {

// Gives the program's code a machine with only files and memory behind it. File calls go on to
// dos_ and allocations to heap_, while ports, interrupts and the keyboard answer at once with
// fixed values, so nothing waits for a device or a user.
class ToolMachine : public pc98::MachineInterface {
 public:
  explicit ToolMachine(const std::string& folder);

  // Reads have all bits set whatever was written, so a loop waiting for a port bit to clear would
  // not end here.
  uint8_t in(uint16_t) override { return 0xFF; }
  void out(uint16_t, uint8_t) override {}
  // The planes are real memory that can be drawn into; the mask keeps the index in range, so 5
  // gives plane 1.
  uint8_t* plane(int index) override { return planes_[index & 3]; }
  uint8_t readMemory(uint16_t, uint16_t) override { return 0; }
  void int18h(pc98::Registers&) override {}
  // AX = 0 is what a mouse reset returns when no driver is installed.
  void int33h(pc98::Registers& r) override { r.ax = 0; }
  // Handlers that are set are not kept, so this is null even after setVector.
  pc98::InterruptHandler getVector(uint8_t) override { return nullptr; }
  void setVector(uint8_t, pc98::InterruptHandler) override {}
  void disableInterrupts() override {}
  void enableInterrupts() override {}
  int dosCreate(const char* name) override { return dos_.create(name); }
  int dosCreateUnique(char* name) override { return dos_.createUnique(name); }
  int dosOpen(const char* name, pc98::DosOpenMode mode) override { return dos_.open(name, mode); }
  int dosClose(int handle) override { return dos_.close(handle); }
  int dosRead(int handle, void* buffer, int count) override { return dos_.read(handle, buffer, count); }
  int dosWrite(int handle, const void* buffer, int count) override {
    return dos_.write(handle, buffer, count);
  }
  int dosDelete(const char* name) override { return dos_.remove(name); }
  int dosRename(const char* from, const char* to) override { return dos_.rename(from, to); }
  int dosCommit(int handle) override { return dos_.commit(handle); }
  void dosSetTransferArea(uint8_t* area) override { dos_.setTransferArea(area); }
  bool dosFindFirst(const char* pattern, uint8_t attributes) override {
    return dos_.findFirst(pattern, attributes);
  }
  bool dosFindNext() override { return dos_.findNext(); }
  void dosWriteConsole(const char*, size_t) override {}
  int dosDirectConsoleInput() override { return -1; }
  bool dosKeyPending() override { return false; }
  // A prompt that waits for Enter gets it at once.
  int dosReadStandardInput() override { return '\n'; }
  int dosReadLine(char* buffer, int size) override {
    // The line read is empty, with length 0; a buffer of size 0 is left untouched.
    if (size > 0) buffer[0] = '\0';
    return 0;
  }
  void* heapAllocate(size_t bytes) override { return heap_.allocate(bytes); }
  void heapRelease(void* block) override { heap_.release(block); }
  pc98::Dos& dos() { return dos_; }

 private:
  pc98::Dos dos_;
  pc98::Heap heap_{16u << 20};
  uint8_t planes_[4][pc98::planeBytes] = {};
};

}  // namespace host

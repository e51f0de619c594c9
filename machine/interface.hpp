// The seam between the editor and the machine it runs on.
//
// The program reaches the PC-9801, its BIOS, the mouse driver and MS-DOS
// through this one interface and nothing else: port in/out, the graphics
// planes of the drawing page, bytes of the BIOS work area, the CRT BIOS
// (INT 18h), the mouse driver (INT 33h), the interrupt vectors and the
// interrupt flag, the MS-DOS services it calls and the C runtime heap.
// The software PC-9801 of machine/ implements it; tests attach recording or
// scripted implementations.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc98 {

// Registers of a software interrupt call. Only the registers a service
// reads or writes are carried.
struct Registers {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
  const uint8_t* esdx = nullptr;  // far pointer ES:DX (INT 33h function 9: pointer shape)
};

// An interrupt service routine as the vector table holds it.
using InterruptHandler = void (*)();

// The four graphics planes of the drawing page, by the segment at which the
// CPU sees them. Each plane is 400 lines of 80 bytes.
enum GraphicsPlane : int {
  PlaneBlue = 0,    // segment A800h
  PlaneRed = 1,     // segment B000h
  PlaneGreen = 2,   // segment B800h
  PlaneFourth = 3,  // segment E000h
};
constexpr int planeBytes = 32000;

// The find-data block that functions 4Eh and 4Fh write into the transfer
// area: 43 bytes, the file name (at most 12 characters, NUL-terminated)
// at offset 30.
constexpr int findDataBytes = 43;
constexpr int findDataNameOffset = 30;

enum DosOpenMode : int { DosOpenRead = 0, DosOpenWrite = 1, DosOpenReadWrite = 2 };

class MachineInterface {
 public:
  virtual ~MachineInterface() = default;

  // I/O ports (IN and OUT of one byte).
  virtual uint8_t in(uint16_t port) = 0;
  virtual void out(uint16_t port, uint8_t value) = 0;

  // The 32,000 bytes of one plane of the drawing page (port 0xA6 chooses
  // the page). The pointer stays valid until the drawing page changes.
  virtual uint8_t* plane(int index) = 0;
  // One byte of conventional memory, such as the BIOS work area 0000:0501.
  virtual uint8_t readMemory(uint16_t segment, uint16_t offset) = 0;

  // Software interrupts.
  // Keyboard and CRT BIOS: AH 01h senses the keyboard buffer (BH 1 and AL
  // the next byte when a key waits, BH 0 when none; the key stays), AH 42h
  // sets the graphics screen mode (CH).
  virtual void int18h(Registers& r) = 0;
  virtual void int33h(Registers& r) = 0;  // mouse driver

  // Interrupt vectors and the processor's interrupt flag (CLI, STI).
  virtual InterruptHandler getVector(uint8_t number) = 0;
  virtual void setVector(uint8_t number, InterruptHandler handler) = 0;
  virtual void disableInterrupts() = 0;
  virtual void enableInterrupts() = 0;

  // MS-DOS file handles. Names are Shift-JIS bytes, matched without regard
  // to case. Results: a handle or a count on success, -1 on failure.
  virtual int dosCreate(const char* name) = 0;  // 3Ch
  // 5Ah in the current directory: a new file of a name no file there has,
  // never one of another writer; name (13 bytes) receives it.
  virtual int dosCreateUnique(char* name) = 0;
  virtual int dosOpen(const char* name, DosOpenMode mode) = 0;          // 3Dh
  virtual int dosClose(int handle) = 0;                                 // 3Eh
  virtual int dosRead(int handle, void* buffer, int count) = 0;         // 3Fh, 0 at the end
  virtual int dosWrite(int handle, const void* buffer, int count) = 0;  // 40h
  virtual int dosDelete(const char* name) = 0;                          // 41h
  // 56h; a file of the new name is replaced in one step.
  virtual int dosRename(const char* from, const char* to) = 0;
  virtual int dosCommit(int handle) = 0;  // 68h: flush the file to disk

  // MS-DOS directory search. false stands for the carry flag set.
  virtual void dosSetTransferArea(uint8_t* area) = 0;                      // 1Ah
  virtual bool dosFindFirst(const char* pattern, uint8_t attributes) = 0;  // 4Eh
  virtual bool dosFindNext() = 0;                                          // 4Fh

  // MS-DOS console. Output goes through the console's escape-sequence
  // interpreter onto the text layer.
  virtual void dosWriteConsole(const char* bytes, size_t count) = 0;
  virtual int dosDirectConsoleInput() = 0;  // 06h, DL = FFh: the next byte, or -1 when none waits
  virtual bool dosKeyPending() = 0;         // 0Bh
  // One byte of standard input in cooked mode, as getchar() reads it: a
  // whole line is typed (echoed, ended by Return) before the first byte of
  // it comes back; the line end comes back as '\n'.
  virtual int dosReadStandardInput() = 0;
  // Buffered line input (0Ah): echoed, ended by Return, without the line
  // end; at most size - 1 bytes are kept and the result is NUL-terminated.
  // Returns the length.
  virtual int dosReadLine(char* buffer, int size) = 0;

  // The C runtime heap. Blocks come zero-filled; nullptr when memory is
  // short.
  virtual void* heapAllocate(size_t bytes) = 0;
  virtual void heapRelease(void* block) = 0;

  // No service of the PC-9801: the editor leaves a copy of its song with
  // whatever runs the machine each time the song changed, so that a run
  // that ends unsaved (closed, killed) loses none of it. A copy is the
  // file a save would write, handed over in order in pieces between its
  // begin and its end; name is the song's name (Shift-JIS, "" for a new
  // song), unsaved whether the song differs from the one last loaded or
  // saved. A machine that keeps nothing takes the calls and drops them.
  virtual void songCopyBegin() {}
  virtual void songCopyWrite(const char* bytes, int count) {
    (void)bytes;
    (void)count;
  }
  virtual void songCopyEnd(const char* name, bool unsaved) {
    (void)name;
    (void)unsaved;
  }
};

}  // namespace pc98

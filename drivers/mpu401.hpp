// The MPU-401 MIDI interface, used in UART mode only: after a reset the
// board is switched to UART mode once, and from then on every MIDI byte is
// written to its data port as it stands.
//
//   port    read                   write
//   0xE0D0  data (received byte)   data (byte to send)
//   0xE0D2  status                 command
//
//   status bit 6 (0x40)  1 while the board cannot take a byte
//   status bit 7 (0x80)  1 while no received byte waits
//   a status of 0xFF     no board installed
//
// Waits on the status are bounded by a count of readings, not by time.
//
// The same driver serves a second board at ports of its own, the MIDI
// keyboard's input (MpuInputBoard): the program only reads from it.
#pragma once

#include <cstdint>

#include "base/ports.hpp"

constexpr uint8_t mpuStatusNotWritable = 0x40;
constexpr uint8_t mpuStatusNotReadable = 0x80;
constexpr uint8_t mpuStatusAbsent = 0xFF;

constexpr uint8_t mpuCommandReset = 0xFF;
constexpr uint8_t mpuCommandUartMode = 0x3F;
constexpr uint8_t mpuAcknowledge = 0xFE;

constexpr int deviceWaitReadings = 255;  // status readings before a wait gives up
constexpr int byteSendAttempts = 256;    // attempts on one byte before a send gives up

// A board's two ports.
struct MpuBoard {
  uint16_t data;    // data port
  uint16_t status;  // status (read) and command (write) port
};
constexpr MpuBoard MpuOutputBoard = {.data = PortMpuData, .status = PortMpuStatus};
constexpr MpuBoard MpuInputBoard = {.data = PortMidiInData, .status = PortMidiInStatus};

// 0 when the board can take a byte (or has one waiting), -1 after 255
// readings that say otherwise.
int16_t mpuWaitWritable();
int16_t mpuWaitReadable();
// Writes one data byte once the board can take it: 0 when written, -1 when
// the board never became writable (nothing written).
int16_t mpuWriteData(uint8_t byte);
// Writes a command and waits for the acknowledge: the command, or -1 when
// 255 data bytes came without it.
int16_t mpuCommand(uint8_t command);
// Sends count bytes in order, each tried up to 256 times: 0 when all went
// out, -1 at the first byte that did not (the rest is not sent).
int16_t mpuSendBytes(const uint8_t* bytes, int count);
// 0 when a board answers (it is then reset and in UART mode), -1 when the
// status reads 0xFF.
int16_t mpuDetect();

// The same for the board at `board`'s ports.
int16_t mpuDetectBoard(MpuBoard board);
// The byte a board has received, when one waits (one status reading):
// the byte, or -1 when none waits.
int16_t mpuReceiveByte(MpuBoard board);

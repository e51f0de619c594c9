// An MPU-401 compatible MIDI interface board, as far as UART mode goes.
//
//   port    read                          write
//   0xE0D0  data: the next reply byte     data: a MIDI byte (UART mode)
//   0xE0D2  status                        command
//
//   status bit 6 (0x40)  DRR: 1 while the board cannot take a byte
//   status bit 7 (0x80)  DSR: 1 while no reply byte waits
//
//   command 0xFF  reset: leaves UART mode, replies 0xFE (in either mode)
//   command 0x3F  UART mode: replies 0xFE
//   other commands are acknowledged with 0xFE outside UART mode and
//   ignored in it
//
// MIDI bytes written in UART mode go to the MidiOut at the moment they are
// written. They queue in a transmit FIFO that drains at the MIDI rate
// (10 bits at 31,250 bits/s, 320 us a byte); while it is full the board
// takes no byte. A board that is absent is not on the bus at all (its
// ports read 0xFF there).
//
// The receive side: MIDI bytes that come in on the board's input wait on
// the data port behind any reply, status bit 7 clear while one waits.
// Only a board in UART mode passes them on; before that they are lost, as
// they are when the receive queue is full. A second board at a port base
// of its own (base) serves as the MIDI keyboard's input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "machine/bus.hpp"
#include "machine/midi.hpp"

namespace pc98 {

constexpr uint16_t PortMpuData = 0xE0D0;
constexpr uint16_t PortMpuStatus = 0xE0D2;
// The input board: its data port, the status two above.
constexpr uint16_t PortMidiInData = 0xE4D0;
constexpr uint16_t PortMidiInStatus = 0xE4D2;

constexpr uint8_t mpuNotWritable = 0x40;
constexpr uint8_t mpuNoReply = 0x80;
constexpr uint8_t mpuReset = 0xFF;
constexpr uint8_t mpuUartMode = 0x3F;
constexpr uint8_t mpuAck = 0xFE;

constexpr Time midiByteTime = 320'000;    // ns: 10 bits at 31,250 bits/s
constexpr int mpuFifoBytes = 32;          // a whole play group fits
constexpr size_t mpuReceiveBytes = 4096;  // received bytes the board keeps for the program

struct Mpu401 : PortDevice {
  MidiOut* out = nullptr;       // where the MIDI bytes go; none: they are dropped
  bool stalled = false;         // for tests: the board never becomes writable
  uint16_t base = PortMpuData;  // the data port; the status and command port is base + 2

  bool uartMode = false;
  std::deque<uint8_t> replies;  // bytes waiting on the data port: replies, received MIDI
  Time fifoEmptyAt = 0;         // ns: when the transmit FIFO will have drained

  uint8_t read(uint16_t port, Time now) override;
  void write(uint16_t port, uint8_t value, Time now) override;
  bool waiting(uint16_t port, Time now) const override;

  // A MIDI byte come in on the board's input (UART mode only).
  void receive(uint8_t byte);

  // Bytes still in the transmit FIFO at `now`.
  int fifoLevel(Time now) const;
  bool writable(Time now) const { return !stalled && fifoLevel(now) < mpuFifoBytes; }
};

}  // namespace pc98

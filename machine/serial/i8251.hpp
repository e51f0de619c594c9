// The i8251 serial controller of the RS-232C port, transmit side, with a
// MIDI interface on the line or none.
//
//   port  read      write
//   0x30  data      data: a byte to send
//   0x32  status    mode, sync characters or command, by the write sequence
//
//   status bit 0  TxRDY: the transmit buffer is empty, the transmitter
//                 enabled and CTS active, so a byte may be written
//   status bit 2  TxEMPTY: neither the buffer nor the shift register holds
//                 a byte
//
// Write sequence of port 0x32: after power-on or an internal reset the
// first byte is the mode; a mode with baud bits 00 is synchronous and is
// followed by two sync characters (one when mode bit 7 is set); every byte
// after that is a command. Command bit 0 enables the transmitter, bit 6
// resets the controller (the next byte is a mode again).
//
// Mode byte: bits 1-0 baud factor (01 x1, 10 x16, 11 x64), bits 3-2 data
// bits - 5, bit 4 parity enable, bits 7-6 stop bits (01 one, 10 one and a
// half, 11 two). The bit clock is counter 2 of the i8253: one bit lasts
// factor x divisor / input clock.
//
// The MIDI interface holds CTS active; with none connected CTS stays
// inactive, the transmitter takes no byte and TxEMPTY stays set. A byte is
// handed to the MidiOut when it is written, with that moment.
#pragma once

#include <cstdint>
#include <functional>

#include "machine/bus.hpp"
#include "machine/midi.hpp"

namespace pc98 {

constexpr uint16_t PortSerialData = 0x30;
constexpr uint16_t PortSerialControl = 0x32;

constexpr uint8_t serialStatusTxReady = 0x01;
constexpr uint8_t serialStatusTxEmpty = 0x04;
constexpr uint8_t serialCommandTxEnable = 0x01;

// Counter 2 of the i8253: its count (0 = 65,536) and the timer input clock.
struct SerialBitClock {
  std::function<uint32_t()> divisor = [] { return 0u; };
  std::function<double()> inputClockHz = [] { return 2'457'600.0; };
};

struct I8251 : PortDevice {
  MidiOut* out = nullptr;  // where sent bytes go; none: they are dropped
  bool ctsActive = false;  // a MIDI interface is connected
  SerialBitClock clock;

  enum class Expect { Mode, Sync1, Sync2, Command };
  Expect expect = Expect::Mode;  // what the next write to port 0x32 is
  uint8_t mode = 0;              // the mode byte
  uint8_t command = 0;           // the last command byte

  // Transmitter: one buffered byte and the shift register.
  bool bufferFull = false;
  uint8_t buffer = 0;
  Time bufferSince = 0;  // ns: when the buffered byte was written
  Time shiftEndsAt = 0;  // ns: when the shift register is empty again

  uint8_t read(uint16_t port, Time now) override;
  void write(uint16_t port, uint8_t value, Time now) override;
  bool waiting(uint16_t port, Time now) const override;
  uint8_t readAndWait(uint16_t port, Time now, bool& wait) override;

  uint8_t status(Time now) const;
  // Length of one character on the line at the current mode and clock.
  Time frameTime() const;

 private:
  bool transmitting() const { return ctsActive && (command & serialCommandTxEnable); }
  // Moves the buffered byte into the shift register once it is free.
  void settle(Time now);
  void writeControl(uint8_t value);
};

}  // namespace pc98

/*
 * Models the transmitter as a function of time: no timer runs, and settle() brings the state up to
 * the given moment on reads and writes. A written byte waits in the buffer until the shift
 * register is free, and shiftEndsAt carries the line's timing from one byte to the next. Control
 * writes step through mode, sync characters and commands as expect directs.
 */
#include "machine/serial/i8251.hpp"

#include <algorithm>
#include <cmath>

namespace pc98 {

namespace {
constexpr uint8_t commandInternalReset = 0x40;
}  // namespace

// Mode 0x4E gives factor 16 and 1 + 8 + 0 + 1 = 10 bits; with divisor 5 at 2,457,600 Hz that is
// 325,521 ns.
Time I8251::frameTime() const {
  static constexpr int factors[4] = {1, 1, 16, 64};  // sync mode: the clock itself
  const int factor = factors[mode & 3];
  const int dataBits = 5 + ((mode >> 2) & 3);
  const int parity = (mode >> 4) & 1;
  const double stop = ((mode >> 6) & 3) == 2 ? 1.5 : ((mode >> 6) & 3) == 3 ? 2.0 : 1.0;
  const double bits = 1 + dataBits + parity + stop;
  uint32_t divisor = clock.divisor();
  if (divisor == 0) divisor = 65536;
  const double seconds = bits * factor * double(divisor) / clock.inputClockHz();
  return Time(std::llround(seconds * double(nanosecondsPerSecond)));
}

void I8251::settle(Time now) {
  if (!bufferFull || !transmitting()) return;
  // The start is the later of the two moments, not now, so a late poll does not stretch the line
  // time.
  const Time start = std::max(shiftEndsAt, bufferSince);
  if (start > now) return;
  bufferFull = false;
  shiftEndsAt = start + frameTime();
}

uint8_t I8251::status(Time now) const {
  // The state settle(now) would leave, without changing anything.
  bool full = bufferFull;
  Time shiftEnds = shiftEndsAt;
  if (full && transmitting()) {
    const Time start = std::max(shiftEndsAt, bufferSince);
    if (start <= now) {
      full = false;
      shiftEnds = start + frameTime();
    }
  }
  uint8_t s = 0;
  if (!full && transmitting()) s |= serialStatusTxReady;
  if (!full && shiftEnds <= now) s |= serialStatusTxEmpty;
  return s;
}

uint8_t I8251::read(uint16_t port, Time now) {
  settle(now);
  if (port == PortSerialControl) return status(now);
  return 0x00;  // nothing is received
}

void I8251::writeControl(uint8_t value) {
  switch (expect) {
    case Expect::Mode:
      mode = value;
      if ((value & 3) != 0) {
        expect = Expect::Command;
      } else {
        expect = (value & 0x80) ? Expect::Sync2 : Expect::Sync1;
      }
      break;
    case Expect::Sync1:
      expect = Expect::Sync2;
      break;
    case Expect::Sync2:
      expect = Expect::Command;
      break;
    case Expect::Command:
      // The reset also drops transmit enable, so no byte moves until a later command sets it
      // again.
      if (value & commandInternalReset) {
        expect = Expect::Mode;
        command = 0;
      } else {
        command = value;
      }
      break;
  }
}

void I8251::write(uint16_t port, uint8_t value, Time now) {
  // Must come before the change: a byte already due moves under the old mode and command.
  settle(now);
  if (port == PortSerialControl) {
    writeControl(value);
    settle(now);
    return;
  }
  // A byte written over a waiting one replaces it, as on the chip; the
  // drivers write only on TxRDY.
  bufferFull = true;
  buffer = value;
  bufferSince = now;
  if (out) out->midiByte(now, value);
  settle(now);
}

bool I8251::waiting(uint16_t port, Time now) const {
  return port == PortSerialControl && !(status(now) & serialStatusTxReady);
}

uint8_t I8251::readAndWait(uint16_t port, Time now, bool& wait) {
  const uint8_t value = read(port, now);
  // Derived from the value just read, so the answer and the wait flag cannot disagree.
  wait = port == PortSerialControl && !(value & serialStatusTxReady);
  return value;
}

}  // namespace pc98

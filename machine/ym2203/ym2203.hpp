// The YM2203 on the sound board, as the CPU sees it on the I/O bus:
//
//   0x188 read   status: bit 7 busy (bits 0-1, the timer flags, read 0:
//                the timers are not modelled)
//   0x188 write  register address
//   0x18A read   the addressed SSG register (00-0F), 0xFF otherwise
//   0x18A write  register data
//
// The chip is busy for a while after each write, as its data sheet gives
// it in master clocks (3.9936 MHz): 17 after an address, 83 after data for
// 21-9E, 47 after data for A0-B6; SSG registers keep it busy only for the
// address. A status read in that time shows bit 7, and the bus lets time
// pass for it (waiting), so the driver's busy waits take machine time and
// consecutive writes land at distinct moments, as on the board. Every data
// write, and every address write of the prescaler select 2D-2F (which acts
// without data), goes to the sound model with its moment, and to the
// register log if one is attached.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "machine/bus.hpp"
#include "machine/time.hpp"
#include "machine/ym2203/sound.hpp"

namespace pc98 {

constexpr uint16_t PortFmStatus = 0x188;  // read: status; write: address
constexpr uint16_t PortFmData = 0x18A;    // write: data

// Master clocks of busy time, from the data sheet.
constexpr int fmAddressBusyClocks = 17;
constexpr int fmDataBusyClocks = 83;       // registers 21-9E
constexpr int fmFrequencyBusyClocks = 47;  // registers A0-B6

constexpr Time fmClocksToTime(int clocks) {
  return (int64_t(clocks) * nanosecondsPerSecond + fmMasterClock - 1) / fmMasterClock;
}

// The busy time after a data write to reg.
Time fmDataBusyTime(uint8_t reg);

// One line of the FM register log: "TIME REG VALUE", TIME in integer
// microseconds, REG and VALUE two hex digits; "TIME 2d -" for an address
// written alone.
std::string fmLogLine(Time when, uint8_t reg, int value);

class Ym2203 : public PortDevice {
 public:
  // The writes go to sink (the sound model); nullptr: nowhere.
  explicit Ym2203(FmWriteSink* sink = nullptr) : sink_(sink) {}

  uint8_t read(uint16_t port, Time now) override;
  void write(uint16_t port, uint8_t value, Time now) override;
  bool waiting(uint16_t port, Time now) const override;
  uint8_t readAndWait(uint16_t port, Time now, bool& wait) override;

  // Called with every write the chip takes (value < 0: address alone).
  using WriteHook = std::function<void(Time when, uint8_t reg, int value)>;
  void setWriteHook(WriteHook hook) { hook_ = std::move(hook); }
  // Where the writes go (the sound model); nullptr for a run that computes
  // no sound and so keeps none of them.
  FmWriteSink* sink() const { return sink_; }
  void setSink(FmWriteSink* sink) { sink_ = sink; }

  bool busy(Time now) const { return now < busyUntil_; }
  uint8_t address() const { return address_; }

 private:
  void deliver(Time when, uint8_t reg, int value);

  FmWriteSink* sink_;
  WriteHook hook_;
  uint8_t address_ = 0;            // last register address written
  Time busyUntil_ = 0;             // end of the busy time of the last write
  uint8_t ssgRegisters_[16] = {};  // for reading back
};

}  // namespace pc98

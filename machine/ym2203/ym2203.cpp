/*
 * Keeps the addressed register and the moment the chip becomes free, and derives bus reads and
 * waits from them. An address write selects the register that later data writes go to. Both kinds
 * of write can push the busy time later but not shorten it, and deliver hands the same event to
 * the sink and then to the hook.
 */
#include "machine/ym2203/ym2203.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace pc98 {

Time fmDataBusyTime(uint8_t reg) {
  // Key on, 0x28, falls in this range; registers outside both ranges add no data wait.
  if (reg >= 0x21 && reg <= 0x9E) return fmClocksToTime(fmDataBusyClocks);
  if (reg >= 0xA0 && reg <= 0xB6) return fmClocksToTime(fmFrequencyBusyClocks);
  return 0;
}

std::string fmLogLine(Time when, uint8_t reg, int value) {
  char line[48];
  if (value < 0) {
    std::snprintf(line, sizeof line, "%" PRId64 " %02x -\n", toMicroseconds(when), reg);
  } else {
    std::snprintf(line, sizeof line, "%" PRId64 " %02x %02x\n", toMicroseconds(when), reg,
                  value & 0xFF);
  }
  return line;
}

uint8_t Ym2203::read(uint16_t port, Time now) {
  if (port == PortFmStatus) return busy(now) ? 0x80 : 0x00;
  if (port == PortFmData && address_ < 0x10) return ssgRegisters_[address_];
  return 0xFF;
}

void Ym2203::write(uint16_t port, uint8_t value, Time now) {
  if (port == PortFmStatus) {
    address_ = value;
    busyUntil_ = std::max(busyUntil_, now + fmClocksToTime(fmAddressBusyClocks));
    if (value >= 0x2D && value <= 0x2F) deliver(now, value, -1);
  } else if (port == PortFmData) {
    if (address_ < 0x10) ssgRegisters_[address_] = value;
    busyUntil_ = std::max(busyUntil_, now + fmDataBusyTime(address_));
    // SSG data is passed on as well, besides being stored for reading back.
    deliver(now, address_, value);
  }
}

bool Ym2203::waiting(uint16_t port, Time now) const { return port == PortFmStatus && busy(now); }

uint8_t Ym2203::readAndWait(uint16_t port, Time now, bool& wait) {
  // One busy test sets both the flag and the status byte, so the two agree.
  wait = port == PortFmStatus && busy(now);
  if (port == PortFmStatus) return wait ? 0x80 : 0x00;
  return read(port, now);
}

void Ym2203::deliver(Time when, uint8_t reg, int value) {
  if (sink_) sink_->fmWrite(when, reg, value);
  if (hook_) hook_(when, reg, value);
}

}  // namespace pc98

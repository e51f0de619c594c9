#include "machine/mpu401/mpu401.hpp"

#include <algorithm>

namespace pc98 {

int Mpu401::fifoLevel(Time now) const {
  if (fifoEmptyAt <= now) return 0;
  return int((fifoEmptyAt - now + midiByteTime - 1) / midiByteTime);
}

uint8_t Mpu401::read(uint16_t port, Time now) {
  if (port == base + 2) {
    uint8_t status = 0x3F;  // the low bits are not defined and read high
    if (!writable(now)) status |= mpuNotWritable;
    if (replies.empty()) status |= mpuNoReply;
    return status;
  }
  if (replies.empty()) return 0xFF;
  const uint8_t b = replies.front();
  replies.pop_front();
  return b;
}

void Mpu401::write(uint16_t port, uint8_t value, Time now) {
  if (port == base + 2) {
    if (value == mpuReset) {
      uartMode = false;
      replies.clear();
      replies.push_back(mpuAck);
    } else if (!uartMode) {
      if (value == mpuUartMode) uartMode = true;
      replies.push_back(mpuAck);
    }
    return;
  }
  // Outside UART mode data bytes would be the intelligent mode's messages,
  // which nothing here uses.
  if (!uartMode || !writable(now)) return;
  fifoEmptyAt = std::max(fifoEmptyAt, now) + midiByteTime;
  if (out) out->midiByte(now, value);
}

bool Mpu401::waiting(uint16_t port, Time now) const { return port == base + 2 && !writable(now); }

void Mpu401::receive(uint8_t byte) {
  if (uartMode && replies.size() < mpuReceiveBytes) replies.push_back(byte);
}

}  // namespace pc98

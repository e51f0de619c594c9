#include "drivers/mpu401.hpp"

#include "base/hardware.hpp"

namespace {

int16_t waitStatusClear(uint8_t bit) {
  for (int i = 0; i < deviceWaitReadings; ++i) {
    if (!(inp(PortMpuStatus) & bit)) return 0;
  }
  return -1;
}

}  // namespace

int16_t mpuWaitWritable() { return waitStatusClear(mpuStatusNotWritable); }

int16_t mpuWaitReadable() { return waitStatusClear(mpuStatusNotReadable); }

int16_t mpuWriteData(uint8_t byte) {
  if (mpuWaitWritable() != 0) return -1;
  outp(PortMpuData, byte);
  return 0;
}

int16_t mpuCommand(uint8_t command) {
  mpuWaitWritable();  // the command goes out whether or not the board is ready
  outp(PortMpuStatus, command);
  for (int i = 0; i < deviceWaitReadings; ++i) {
    mpuWaitReadable();
    if (inp(PortMpuData) == mpuAcknowledge) return command;
  }
  return -1;
}

int16_t mpuSendBytes(const uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) {
    int attempt = 0;
    while (mpuWriteData(bytes[i]) != 0) {
      if (++attempt == byteSendAttempts) return -1;
    }
  }
  return 0;
}

int16_t mpuDetect() {
  if (inp(PortMpuStatus) == mpuStatusAbsent) return -1;
  // Presence is decided by the status alone; a board that does not
  // acknowledge is still used.
  mpuCommand(mpuCommandReset);
  mpuCommand(mpuCommandUartMode);
  return 0;
}

#include "drivers/rs232c.hpp"

#include "base/hardware.hpp"
#include "drivers/mpu401.hpp"

int16_t serialBaseDivisor() {
  return (machine->readMemory(biosWorkSegment, biosTimerClockOffset) & biosSlowTimerClock) ? 416
                                                                                           : 512;
}

void serialSetBaudRate() {
  const uint16_t divisor = uint16_t(serialBaseDivisor() / 100);
  outp(PortTimerControl, timerControlCounter2);
  outp(PortTimerCounter2, uint8_t(divisor & 0xFF));
  outp(PortTimerCounter2, uint8_t(divisor >> 8));
}

void serialInit() {
  // Three dummy writes bring the controller to a known state whatever it
  // was expecting (mode, sync characters or a command).
  for (int i = 0; i < 3; ++i) outp(PortSerialControl, 0x00);
  outp(PortSerialControl, serialCommandReset);
  outp(PortSerialControl, serialModeMidi);
  outp(PortSerialControl, serialCommandMidi);
  serialSetBaudRate();
}

int16_t serialWriteByte(uint8_t byte) {
  for (int i = 0; i < deviceWaitReadings; ++i) {
    if (inp(PortSerialControl) & serialTxReady) {
      outp(PortSerialData, byte);
      return 0;
    }
  }
  return -1;
}

int16_t serialSendBytes(const uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) {
    int attempt = 0;
    while (serialWriteByte(bytes[i]) != 0) {
      if (++attempt == byteSendAttempts) return -1;
    }
  }
  return 0;
}

int16_t serialDetect() {
  serialInit();
  serialSendBytes(GsResetMessage, sizeof GsResetMessage);
  // With an interface connected the transmitter is still shifting out the
  // message; with none, CTS stays inactive and nothing is taken.
  return (inp(PortSerialControl) & serialTxEmpty) ? -1 : 0;
}

// Stands in for the YM2203 driver until it is built. Detection reads the
// status port as the driver does; the rest does nothing.
#include "app/hardware.hpp"
#include "drivers/ym2203.hpp"

int16_t fmDetect() {
  for (int i = 0; i < 255; ++i) {
    if (inp(0x188) != 0xFF) return 0;
  }
  return -1;
}
void fmWriteRegister(uint8_t, uint8_t) {}
int16_t fmLoadVoice() { return -1; }
void fmSetNotes(const uint16_t*, const uint16_t*) {}
void fmAllNotesOff() {}

/*
 * Tracks each interrupt line as one bit that moves through two registers. An unmasked request is
 * kept in requests, acknowledge moves it to inService, and an end of interrupt clears it there,
 * which lets ready accept that line again.
 */
#include "machine/timer/i8259.hpp"

namespace pc98 {

void I8259::write(uint16_t port, uint8_t value) {
  if (port == PortPicMask) {
    mask = value;
    return;
  }
  if (value & 0x10) return;  // ICW1: initialisation is not modelled
  if (value & 0x08) {        // OCW3
    if (value & 0x02) readInService = value & 0x01;
    return;
  }
  // OCW2
  if (value == picEndOfInterrupt) {
    endOfInterrupt();
  } else if ((value & 0xF8) == 0x60) {
    inService &= uint8_t(~(1u << (value & 7)));
  }
}

uint8_t I8259::read(uint16_t port) const {
  if (port == PortPicMask) return mask;
  return readInService ? inService : requests;
}

bool I8259::request(int line) {
  const uint8_t bit = uint8_t(1u << line);
  if (mask & bit) return false;
  requests |= bit;
  return true;
}

bool I8259::ready(int line) const {
  const uint8_t bit = uint8_t(1u << line);
  const uint8_t sameOrHigher = uint8_t((bit << 1) - 1);  // line 0 has the highest priority
  return (requests & bit) && !(mask & bit) && !(inService & sameOrHigher);
}

void I8259::acknowledge(int line) {
  const uint8_t bit = uint8_t(1u << line);
  requests &= uint8_t(~bit);
  inService |= bit;
}

void I8259::endOfInterrupt() {
  // The highest-priority request in service ends.
  for (int line = 0; line < 8; ++line) {
    if (inService & (1u << line)) {
      inService &= uint8_t(~(1u << line));
      return;
    }
  }
}

}  // namespace pc98

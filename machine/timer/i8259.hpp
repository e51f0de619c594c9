// The master i8259 interrupt controller, as far as the timer (request 0)
// uses it.
//
// Ports:
//   0x00  write: OCW2 (0x20 non-specific end of interrupt, 0x60 + n the
//         specific one), OCW3 (bits 4-3 = 01: bit 0 picks IRR or ISR for
//         reads), ICW1 (bit 4 set: ignored, the model is always set up)
//         read: IRR or ISR, as OCW3 chose
//   0x02  the interrupt mask register (bit n masks request n), read/write
//
// A request that comes while its mask bit is set is not kept. One request
// can wait (IRR) while interrupts are off or the request is in service;
// further ones meanwhile are lost. A request is served only while no
// request of the same or a higher priority is in service (ISR), so a
// handler that sends no end of interrupt stops further interrupts.
#pragma once

#include <cstdint>

namespace pc98 {

constexpr uint16_t PortPicCommand = 0x00;
constexpr uint16_t PortPicMask = 0x02;
constexpr uint8_t picEndOfInterrupt = 0x20;

struct I8259 {
  // Under MS-DOS the timer interrupt is masked until a program unmasks it.
  // The other bits stand for sources the model does not have.
  uint8_t mask = 0x01;         // IMR
  uint8_t requests = 0;        // IRR
  uint8_t inService = 0;       // ISR
  bool readInService = false;  // OCW3: port 0x00 reads ISR instead of IRR

  void write(uint16_t port, uint8_t value);
  uint8_t read(uint16_t port) const;

  // A request rises; false when it is masked and so not kept.
  bool request(int line);
  // The request may be served now: it waits, is unmasked, and nothing of
  // its priority or higher is in service.
  bool ready(int line) const;
  // The processor takes the request: it moves from IRR to ISR.
  void acknowledge(int line);
  void endOfInterrupt();
};

}  // namespace pc98

// The YM2203 register writes among the port writes a RecordingMachine
// recorded: "RR=VV" for an address and its data, and with loneAddresses
// "RR" for an address written without data (the prescaler select).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "base/ports.hpp"
#include "machine/testing/recording_machine.hpp"

namespace drivertest {

inline std::vector<std::string> fmRegisterWrites(const pc98::RecordingMachine& machine,
                                                 bool loneAddresses) {
  std::vector<std::string> out;
  int address = -1;
  char text[16];
  for (const pc98::RecordingMachine::PortWrite& w : machine.portWrites) {
    if (w.port == PortFmStatus) {
      if (address >= 0 && loneAddresses) {
        std::snprintf(text, sizeof text, "%02x", address);
        out.push_back(text);
      }
      address = w.value;
    } else if (w.port == PortFmData) {
      if (address >= 0) {
        std::snprintf(text, sizeof text, "%02x=%02x", address, w.value);
      } else {
        std::snprintf(text, sizeof text, "?\?=%02x", w.value);
      }
      out.push_back(text);
      address = -1;
    }
  }
  if (address >= 0 && loneAddresses) {
    std::snprintf(text, sizeof text, "%02x", address);
    out.push_back(text);
  }
  return out;
}

}  // namespace drivertest

/*
 * Feeds short byte streams to a fresh MidiParser and compares the completed messages, in order of
 * completion, with their hex text.
 */
#include "host/midi/midi_parser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

// The messages a byte stream gives, written as "90 3c 4f" (sysex whole).
std::vector<std::string> parse(std::initializer_list<int> bytes) {
  MidiParser p;
  std::vector<std::string> out;
  for (int b : bytes) {
    // The message has to be turned into text before the next feed(), which may overwrite it.
    if (!p.feed(uint8_t(b))) continue;
    const MidiMessage& m = p.message();
    char text[16];
    std::string s;
    if (m.status == 0xF0) {
      for (uint8_t x : m.sysex) {
        std::snprintf(text, sizeof text, "%02x ", x);
        s += text;
      }
      // Drops the space after the last byte.
      s.pop_back();
    } else {
      std::snprintf(text, sizeof text, "%02x %02x %02x", m.status, m.data1, m.data2);
      s = text;
    }
    out.push_back(s);
  }
  return out;
}

TEST(MidiParser, MessagesOfTheStream) {
  struct Case {
    const char* what;
    std::initializer_list<int> bytes;
    std::vector<std::string> messages;
  };
  // Data bytes a message does not have read as 00, hence "c9 05 00" for a program change. The
  // clock byte F8 comes out ahead of the note it interrupts, because the note completes later. A
  // sysex cut short leaves no message, and the status that cut it starts its own.
  const Case cases[] = {
      {"running status", {0x90, 60, 79, 64, 79, 67, 0}, {"90 3c 4f", "90 40 4f", "90 43 00"}},
      {"one data byte", {0xC9, 5, 0x99, 36, 79}, {"c9 05 00", "99 24 4f"}},
      {"gs reset",
       {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7, 0x90, 1, 2},
       {"f0 41 10 42 12 40 00 7f 00 41 f7", "90 01 02"}},
      {"real-time inside a message", {0x90, 60, 0xF8, 79}, {"f8 00 00", "90 3c 4f"}},
      {"data with no status", {60, 79, 0x80, 60, 0}, {"80 3c 00"}},
      {"sysex ends running status", {0x90, 1, 2, 0xF0, 1, 0xF7, 3, 4}, {"90 01 02", "f0 01 f7"}},
      {"sysex cut short", {0xF0, 1, 2, 0x90, 60, 79}, {"90 3c 4f"}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.bytes), c.messages) << c.what;
}

}  // namespace
}  // namespace host

#include "host/midi/alsa_sink.hpp"

#include <gtest/gtest.h>

namespace host {
namespace {

// Whether a sequencer is there depends on the machine the test runs on:
// either the port is made, or the reason is given.
TEST(AlsaSink, StartsOrSaysWhyNot) {
  AlsaSink sink;
  std::string error;
  if (sink.start("MPU-401", "", error)) {
    EXPECT_GE(sink.client(), 0);
    EXPECT_GE(sink.port(), 0);
    for (int b : {0x90, 60, 79, 60, 0}) sink.midiByte(0, uint8_t(b));
    AlsaSink connected;
    EXPECT_FALSE(connected.start("RS-232C", "no-such-client:9", error));
    EXPECT_EQ(error, "alsa: no sequencer port no-such-client:9");
  } else {
    EXPECT_EQ(error.rfind("alsa: ", 0), 0u) << error;
    sink.midiByte(0, 0x90);  // a sink that did not start takes bytes harmlessly
  }
}

}  // namespace
}  // namespace host

// The fixture of the playback tests: the program on the playback rig,
// from a freshly loaded program's records and an empty Score; whatever a
// test compiled is released after it.
#pragma once

#include <gtest/gtest.h>

#include "app/main.hpp"
#include "playback/compile.hpp"
#include "playback/testing/playback_rig.hpp"
#include "score/song.hpp"

namespace playtest {

class OnPlaybackRig : public ::testing::Test {
 protected:
  void SetUp() override {
    attachMachine(&machine_);
    resetRunState();
    ASSERT_TRUE(scoreCreate());
  }
  void TearDown() override {
    playReleaseBuffers();
    stepTablesRelease();
    scoreRelease();
  }

  PlaybackMachine machine_;
};

}  // namespace playtest

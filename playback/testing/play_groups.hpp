// The groups Play makes of the Score from a step, kept for a test or a
// benchmark to compare with what a device put out.
#pragma once

#include <vector>

#include "playback/compile.hpp"

namespace playtest {

// Empty when the song does not compile.
inline std::vector<PlayGroup> playGroupsFrom(int start = 0) {
  std::vector<PlayGroup> groups;
  if (compileSongFrom(start) > 0)
    groups.assign(playBuffers.playbuf + 1, playBuffers.playbuf + 1 + playBuffers.groupCount);
  playReleaseBuffers();
  stepTablesRelease();
  return groups;
}

}  // namespace playtest

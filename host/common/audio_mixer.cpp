/*
 * Clears the buffer, has each source add its samples, then advances the position.
 */
#include "host/common/audio_mixer.hpp"

#include <algorithm>

namespace host {

void AudioMixer::mix(int frames, float* out) {
  std::fill(out, out + 2 * frames, 0.0f);
  for (pc98::AudioSource* s : sources_) s->mix(position_, frames, out);
  position_ += frames;
}

}  // namespace host

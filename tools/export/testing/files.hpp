// Files of the export tests: song files built from steps, and the outputs
// of headless runs read back (WAV samples, the MIDI and FM logs).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace exporttest {

struct Slot {
  uint16_t code = 0;
  uint8_t place = 0;
};
using Step = std::vector<Slot>;  // up to eight slots

// A song file as the save command writes it.
std::string songText(int tempo, int channel, int voice, const std::vector<Step>& steps);

std::vector<uint8_t> readBytes(const std::string& path);
void writeText(const std::string& path, const std::string& text);

struct Wav {
  int rate = 0;
  int channels = 0;
  std::vector<int16_t> samples;  // interleaved
  size_t frames() const { return channels ? samples.size() / size_t(channels) : 0; }
};
bool readWav(const std::string& path, Wav& wav);

// One line of the MIDI log: the bytes a device put out at one moment.
struct MidiLogLine {
  int64_t microseconds = 0;
  std::string device;
  std::vector<uint8_t> bytes;
};
std::vector<MidiLogLine> readMidiLog(const std::string& path);

// One line of the FM log.
struct FmLogLine {
  int64_t microseconds = 0;
  uint8_t reg = 0;
  int value = 0;  // -1: the address alone ("-")
};
std::vector<FmLogLine> readFmLog(const std::string& path);

}  // namespace exporttest

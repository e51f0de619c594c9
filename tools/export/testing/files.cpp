/*
 * Builds song files for the export tests and takes apart what a run left behind. The WAV reader
 * loads the whole file through readBytes and picks its integers out with le, while the log readers
 * go through their text line by line and make one record of each line.
 */
#include "tools/export/testing/files.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace exporttest {

std::string songText(int tempo, int channel, int voice, const std::vector<Step>& steps) {
  char line[80];
  std::snprintf(line, sizeof line, "%4d%4d%4d\r\n", tempo, channel, voice);
  std::string text = line;
  for (const Step& step : steps) {
    for (size_t i = 0; i < 8; ++i) {
      // A short step is filled up with zero slots and slots past the eighth are dropped, so a
      // step's line is 64 characters before its line end.
      const Slot s = i < step.size() ? step[i] : Slot{};
      std::snprintf(line, sizeof line, "%5x%3x", s.code, s.place);
      text += line;
    }
    text += "\r\n";
  }
  return text;
}

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

namespace {

uint32_t le(const std::vector<uint8_t>& b, size_t at, int n) {
  uint32_t v = 0;
  // Goes from the highest byte down, so the bytes 44 AC give 0xAC44 = 44100. The caller sees to it
  // that at + n stays within b.
  for (int i = n - 1; i >= 0; --i) v = v << 8 | b[at + size_t(i)];
  return v;
}

}  // namespace

bool readWav(const std::string& path, Wav& wav) {
  const std::vector<uint8_t> b = readBytes(path);
  // The size is tested first, as the fixed offsets after it need all 44 header bytes.
  if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
      std::string(b.begin() + 8, b.begin() + 16) != "WAVEfmt " || le(b, 20, 2) != 1 ||
      le(b, 34, 2) != 16 || std::string(b.begin() + 36, b.begin() + 40) != "data")
    return false;
  wav.channels = int(le(b, 22, 2));
  wav.rate = int(le(b, 24, 4));
  const size_t bytes = le(b, 40, 4);
  // The RIFF size leaves out its own first 8 bytes: 400 data bytes make a file of 444 and a RIFF
  // size of 436.
  if (44 + bytes != b.size() || le(b, 4, 4) != 36 + bytes) return false;
  wav.samples.resize(bytes / 2);
  for (size_t i = 0; i < wav.samples.size(); ++i) wav.samples[i] = int16_t(le(b, 44 + 2 * i, 2));
  return true;
}

std::vector<MidiLogLine> readMidiLog(const std::string& path) {
  std::vector<MidiLogLine> lines;
  std::ifstream in(path);
  std::string text;
  while (std::getline(in, text)) {
    std::istringstream fields(text);
    MidiLogLine line;
    fields >> line.microseconds >> line.device;
    std::string hex;
    while (fields >> hex) line.bytes.push_back(uint8_t(std::stoul(hex, nullptr, 16)));
    lines.push_back(line);
  }
  return lines;
}

std::vector<FmLogLine> readFmLog(const std::string& path) {
  std::vector<FmLogLine> lines;
  std::ifstream in(path);
  std::string text;
  while (std::getline(in, text)) {
    std::istringstream fields(text);
    FmLogLine line;
    std::string reg, value;
    fields >> line.microseconds >> reg >> value;
    line.reg = uint8_t(std::stoul(reg, nullptr, 16));
    // -1 keeps an address without a value apart from a written 0.
    line.value = value == "-" ? -1 : int(std::stoul(value, nullptr, 16));
    lines.push_back(line);
  }
  return lines;
}

}  // namespace exporttest

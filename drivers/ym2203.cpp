#include "drivers/ym2203.hpp"

#include <cstring>

#include "base/hardware.hpp"
#include "base/textfile.hpp"

FmDriverState fmDriver;

void fmDriverReset() { fmDriver = {}; }

namespace {

constexpr uint8_t RegisterKeyOnOff = 0x28;
constexpr uint8_t RegisterPrescaler = 0x2D;
constexpr uint8_t RegisterFnumLow = 0xA0;
constexpr uint8_t RegisterBlockFnumHigh = 0xA4;
constexpr uint8_t keyOnAllSlots = 0xF0;

// The registers of a voice's values, channel 1's of each group (channels
// 2 and 3 are one and two above): per line, operators 1 to 4.
constexpr uint8_t VoiceRegisters[fmVoiceValues] = {
    0x30, 0x38, 0x34, 0x3C,  // detune / multiple
    0x40, 0x48, 0x44, 0x4C,  // total level
    0x50, 0x58, 0x54, 0x5C,  // key scale / attack rate
    0x60, 0x68, 0x64, 0x6C,  // decay rate
    0x70, 0x78, 0x74, 0x7C,  // sustain rate
    0x80, 0x88, 0x84, 0x8C,  // sustain level / release rate
    0xB0,                    // feedback / algorithm
};
constexpr int ScanOffsets[4] = {0, 3, 6, 9};

void waitNotBusy() {
  while (inp(PortFmStatus) & fmStatusBusy) {
  }
}

// The value at `offset` of a line; 0 when the line ends before it.
uint8_t scanField(const char* line, int offset) {
  if (int(std::strlen(line)) < offset) return 0;
  return uint8_t(scanHex(line + offset));
}

// Reads record `voice` into fmVoice: false when the file holds not even
// its first line. Lines of the record that are missing leave 0.
bool readRecord(TextFile& file, int voice) {
  fmDriver.fmVoice = FmVoice{};
  char line[fmLineSize];
  for (long skip = 0; skip < long(voice) * fmVoiceLines; ++skip) {
    if (!textReadLine(file, line, fmLineSize)) return false;
  }
  if (!textReadLine(file, fmDriver.fmVoice.name, fmLineSize)) return false;
  for (int row = 0; row < 6; ++row) {
    if (!textReadLine(file, line, fmLineSize)) return true;
    for (int op = 0; op < 4; ++op)
      fmDriver.fmVoice.values[4 * row + op] = scanField(line, ScanOffsets[op]);
  }
  if (textReadLine(file, line, fmLineSize)) fmDriver.fmVoice.values[24] = scanField(line, 0);
  return true;
}

}  // namespace

int16_t fmDetect() {
  for (int i = 0; i < 255; ++i) {
    if (inp(PortFmStatus) != 0xFF) return 0;
  }
  return -1;
}

void fmWriteRegister(uint8_t reg, uint8_t value) {
  waitNotBusy();
  outp(PortFmStatus, reg);
  for (int i = 0; i < fmAddressDelayWrites; ++i) outp(PortDelay, 0);
  waitNotBusy();
  outp(PortFmData, value);
}

int16_t fmLoadVoice(int16_t& voice) {
  // A record beyond the end of the file falls back to record 0; a file
  // without even record 0's first line counts as missing, so the load
  // always ends.
  for (;;) {
    TextFile file;
    if (!textOpen(file, VoiceFileName)) return -1;
    const bool found = readRecord(file, voice);
    textClose(file);
    if (found) break;
    if (voice == 0) return -1;
    voice = 0;
  }
  waitNotBusy();
  outp(PortFmStatus, RegisterPrescaler);  // the prescaler select takes no data
  for (int i = 0; i < fmVoiceValues; ++i) {
    for (int ch = 0; ch < 3; ++ch)
      fmWriteRegister(uint8_t(VoiceRegisters[i] + ch), fmDriver.fmVoice.values[i]);
  }
  return 0;
}

void fmSetNotes(const uint16_t* blocks, const uint16_t* fnums) {
  for (int c = 0; c < 3; ++c) {
    const uint8_t high = uint8_t((blocks[c] & 0xFF) + fnums[c] / 256);
    const uint8_t low = uint8_t(fnums[c] & 0xFF);
    if (high == 0) {
      fmWriteRegister(RegisterKeyOnOff, uint8_t(c));
      continue;
    }
    // A new attack needs the re-key flag or both bytes changed: a change of
    // one byte alone glides to the new pitch.
    if ((high & 0x80) || (high != fmDriver.fmLastHigh[c] && low != fmDriver.fmLastLow[c])) {
      fmWriteRegister(RegisterKeyOnOff, uint8_t(c));
    }
    fmDriver.fmLastHigh[c] = high;
    fmDriver.fmLastLow[c] = low;
    // The chip takes the high byte with the low-byte write that follows.
    fmWriteRegister(uint8_t(RegisterBlockFnumHigh + c), high);
    fmWriteRegister(uint8_t(RegisterFnumLow + c), low);
    fmWriteRegister(RegisterKeyOnOff, uint8_t(keyOnAllSlots + c));
  }
}

void fmAllNotesOff() {
  for (int c = 0; c < 3; ++c) fmWriteRegister(RegisterKeyOnOff, uint8_t(c));
}

// tavri-fm-voice DIR OUTDIR [RECORD...]
//
// Renders voices of DIR/FM.TDT through the program's own YM2203 driver and
// the chip model to 48 kHz WAV files (OUTDIR/voice_NNN.wav): a low C, an
// arpeggio C4 E4 G4 C5 and a C major chord, each note released for a while.
// Prints each voice's name, peak and RMS level, and of the chord: the
// attack (time to 90 % of its peak), the level at the end of its hold
// against the peak, the time its release takes to fall 40 dB, and its
// brightness (the frequency of a sine with the same slope-to-level ratio). Without RECORDs, renders
// every record of the file.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/session.hpp"
#include "machine/machine.hpp"

namespace {

// The software PC-9801 with the sound board over DIR: time moves as the
// bus's accesses take it, and between the notes as the tool lets it.
pc98::MachineConfig voiceMachine(const std::string& folder) {
  pc98::MachineConfig config;
  config.dos = pc98::DosConfig{folder, {}, {}};
  config.fmBoard = true;
  return config;
}

void letTimePass(pc98::Machine& m, int ms) { m.runUntil(m.now() + pc98::milliseconds(ms)); }

struct ChordFigures {
  double attackMs, holdDb, releaseMs, brightnessHz;
};

// The chord is frames [from, from + held + released) of the mono signal.
ChordFigures analyse(const std::vector<float>& mono, int from, int held, int released) {
  const int window = 240;  // 5 ms
  std::vector<double> env;
  for (int i = from; i + window <= from + held + released; i += window) {
    double p = 0;
    for (int k = 0; k < window; ++k) p = std::fmax(p, std::fabs(mono[size_t(i + k)]));
    env.push_back(p);
  }
  const int heldWindows = held / window;
  double peak = 0;
  for (int i = 0; i < heldWindows; ++i) peak = std::fmax(peak, env[size_t(i)]);
  ChordFigures f{};
  for (int i = 0; i < heldWindows; ++i) {
    if (env[size_t(i)] >= 0.9 * peak) {
      f.attackMs = i * 5.0;
      break;
    }
  }
  const double end = env[size_t(heldWindows - 1)];
  f.holdDb = 20 * std::log10((end + 1e-9) / (peak + 1e-9));
  f.releaseMs = released / 48.0;
  for (size_t i = size_t(heldWindows); i < env.size(); ++i) {
    if (env[i] < end * 0.01) {
      f.releaseMs = (double(i) - heldWindows) * 5.0;
      break;
    }
  }
  double e = 0, d = 0;
  for (int i = from + 1; i < from + held; ++i) {
    e += double(mono[size_t(i)]) * mono[size_t(i)];
    const double diff = mono[size_t(i)] - mono[size_t(i - 1)];
    d += diff * diff;
  }
  f.brightnessHz = 48000.0 / (2 * 3.14159265) * std::sqrt(d / (e + 1e-12));
  return f;
}

void playNotes(pc98::Machine& m, std::vector<int> notes, int heldMs, int releasedMs) {
  sessionFmNotes(notes.data(), int(notes.size()));
  letTimePass(m, heldMs);
  sessionFmNotesOff();
  letTimePass(m, releasedMs);
}

bool writeWav(const std::string& path, const std::vector<float>& stereo) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
  auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
  const uint32_t bytes = uint32_t(stereo.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + bytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);
  u16(2);
  u32(pc98::audioRate);
  u32(pc98::audioRate * 4);
  u16(4);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(bytes);
  for (float v : stereo) {
    const long s = std::lround(std::fmax(-1.0f, std::fmin(1.0f, v)) * 32767.0f);
    u16(uint16_t(int16_t(s)));
  }
  return std::fclose(f) == 0;
}

int recordCount(const std::string& dir) {
  FILE* f = std::fopen((dir + "/FM.TDT").c_str(), "rb");
  if (!f) return 0;
  int lines = 0, c;
  while ((c = std::fgetc(f)) != EOF) lines += c == '\n';
  std::fclose(f);
  return lines / fmVoiceLines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tavri-fm-voice DIR OUTDIR [RECORD...]\n");
    return 2;
  }
  const std::string dir = argv[1], outDir = argv[2];
  std::vector<int> records;
  for (int i = 3; i < argc; ++i) records.push_back(std::atoi(argv[i]));
  if (records.empty()) {
    for (int k = 0; k < recordCount(dir); ++k) records.push_back(k);
  }
  for (int k : records) {
    pc98::Machine m(voiceMachine(dir));
    attachMachine(&m);
    resetRunState();  // the driver's last frequency bytes as for a fresh chip
    int16_t voice = int16_t(k);
    if (sessionLoadVoice(voice) != 0) {
      std::fprintf(stderr, "%s/FM.TDT: cannot be read\n", dir.c_str());
      return 1;
    }
    letTimePass(m, 20);
    playNotes(m, {36}, 700, 500);
    for (int note : {60, 64, 67, 72}) playNotes(m, {note}, 350, 150);
    const int chordFrom = int(m.now() * pc98::audioRate / pc98::nanosecondsPerSecond);
    playNotes(m, {60, 64, 67}, 1200, 1000);
    const int frames = int(m.now() * pc98::audioRate / pc98::nanosecondsPerSecond);
    std::vector<float> stereo(size_t(2 * frames), 0.0f);
    m.fmSound()->mix(0, frames, stereo.data());
    double peak = 0, sum = 0;
    for (float v : stereo) {
      peak = std::fmax(peak, std::fabs(v));
      sum += double(v) * v;
    }
    const double rms = std::sqrt(sum / double(stereo.size()));
    std::vector<float> mono(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) mono[size_t(i)] = stereo[size_t(2 * i)];
    const ChordFigures chord = analyse(mono, chordFrom, 48 * 1200, 48 * 1000 - 480);
    char name[32];
    std::snprintf(name, sizeof name, "/voice_%03d.wav", k);
    if (!writeWav(outDir + name, stereo)) {
      std::fprintf(stderr, "%s%s: cannot be written\n", outDir.c_str(), name);
      return 1;
    }
    std::string voiceName = sessionFmVoice().name;
    while (!voiceName.empty() && (voiceName.back() == '\n' || voiceName.back() == '\r'))
      voiceName.pop_back();
    std::printf(
        "%3d  peak %5.1f  rms %5.1f  attack %4.0f ms  hold %5.1f dB  release %4.0f ms  bright %5.0f Hz  %s\n",
        k, 20 * std::log10(peak + 1e-12), 20 * std::log10(rms + 1e-12), chord.attackMs,
        chord.holdDb, chord.releaseMs, chord.brightnessHz, voiceName.c_str());
  }
  return 0;
}

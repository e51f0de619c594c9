// tavri-export audio (and its first name, wav): the sound of a Play of the
// song, from its first group until it has died away, through the YM2203
// model (the song's voice from FM.TDT, as Play loads it) or through the
// built-in synthesizer on the MPU-401; at the exact moments the timer
// interrupt sends the groups. The output's extension chooses the format:
// WAV, or FLAC, Ogg Vorbis, Ogg Opus or MP3 through libsndfile (wav with
// any other extension writes WAV, as it always has).
#include <cstdint>
#include <cstdio>

#include "tools/common/tool_output.hpp"
#include "host/common/wav_writer.hpp"
#include "host/midi/sink.hpp"
#include "machine/audio.hpp"
#include "tools/export/exports.hpp"
#include "tools/export/play_recording.hpp"
#include "tools/export/rate_converter.hpp"
#include "tools/export/song_session.hpp"
#include "tools/export/sound_files.hpp"

namespace songtools {

namespace {

// A WAV file counts its bytes in 32 bits: at 48 kHz about six hours.
constexpr int64_t wavDataLimit = int64_t(UINT32_MAX) - 44;
constexpr int64_t wavFrameBytes = 4;

// The machine of the run: as `tavri --headless` builds it for an FM Play
// (the sound board, the serial port without a MIDI interface), or with the
// built-in synthesizer on the MPU-401 board and no sound board.
host::HostOptions playOptions(const ExportRequest& request) {
  host::HostOptions options;
  options.dataDir = request.dataDir;
  if (request.synth) {
    options.mpu = {host::MidiSinkChoice::Synth, request.soundFont};
    options.fm = false;
  }
  return options;
}

}  // namespace

int exportWav(const ExportRequest& request) {
  std::string error;
  SoundFormat format = SoundFormat::Wav;
  if (!soundFormatOf(request.output, format) && request.command == ExportRequest::Audio) {
    complain("audio writes OUT.wav, OUT.flac, OUT.ogg, OUT.opus or OUT.mp3, not " + request.output);
    return exportBadUsage;
  }
  if (format != SoundFormat::Wav) {
    if (!soundFilesReady(error)) {
      complain(error);
      return exportFailed;
    }
    const std::string refusal = soundFormatRefusal(format, request.rate);
    if (!refusal.empty()) {
      complain(refusal);
      return exportBadUsage;
    }
  }
  if (request.synth) {
    const std::string font =
        request.soundFont.empty() ? host::defaultSoundFont() : request.soundFont;
    if (FILE* f = std::fopen(font.c_str(), "rb")) {
      std::fclose(f);
    } else {
      complain("--synth: cannot read the sound font " + font);
      return exportFailed;
    }
  }
  songtools::ToolOutput output(request.output, true);
  SongSession session;
  std::vector<const char*> needs;
  if (!request.synth) needs.push_back("FM.TDT");
  PlayPlan plan;
  if (!session.openToPlay(request.song, playOptions(request), needs, request.fromStep, plan,
                          error)) {
    complain(error);
    return exportFailed;
  }
  // The playing time and the longest tail after it.
  const int64_t seconds = (plan.interrupts * plan.period) / pc98::nanosecondsPerSecond + 12;
  if (format == SoundFormat::Wav && seconds * request.rate * wavFrameBytes > wavDataLimit) {
    complain(request.song + " plays too long for a WAV file (over 4 GB)");
    return exportFailed;
  }
  if (!output.create(error)) {
    complain(error);
    return exportFailed;
  }
  host::WavWriter wav;
  std::unique_ptr<SoundFile> compressed;
  if (format != SoundFormat::Wav)
    compressed = openSoundFile(output.temporary(), format, request.rate, error);
  const bool opened = format == SoundFormat::Wav ? wav.open(output.temporary(), error, request.rate)
                                                 : compressed != nullptr;
  if (!opened) {
    complain("cannot write " + request.output);
    return exportFailed;
  }
  if (format != SoundFormat::Wav) compressed->tag(session.songNameUtf8(), "tavri-export");
  auto put = [&](const float* frames, int count) {
    return format == SoundFormat::Wav ? wav.write(frames, count) : compressed->write(frames, count);
  };

  RateConverter converter(request.rate);
  std::vector<float> converted;
  const bool convert = request.rate != pc98::audioRate;
  bool written = true;
  const PlayRecorder::FrameSink sink = [&](const float* frames, int count) {
    if (convert) {
      converted.clear();
      converter.push(frames, count, converted);
      frames = converted.data();
      count = int(converted.size() / 2);
    }
    written = put(frames, count) && written;
    return written;
  };
  Progress progress((request.command == ExportRequest::Audio ? "audio " : "wav ") + request.song);
  PlayRecorder recorder(session, plan, progress);
  const bool played = recorder.run(sink, error);
  progress.finish();
  if (played && convert) {
    converted.clear();
    converter.finish(converted);
    written = put(converted.data(), int(converted.size() / 2)) && written;
  }
  std::string closeError;
  written = (format == SoundFormat::Wav ? wav.close(closeError) : compressed->close(closeError)) &&
            written;
  if (!played || !written) {
    complain(written ? error : "cannot write " + request.output);
    return exportFailed;
  }
  if (!output.commit(error)) {
    complain(error);
    return exportFailed;
  }
  return 0;
}

}  // namespace songtools

// tavri-export vgm and s98: the register writes of an FM Play of the song
// as a VGM file or an S98 sound log, the same writes at the same moments. The writes before the start click (the voice, the key-offs) open
// the file at sample 0; from the first group on every write keeps its
// distance from the first group, and the file lasts until the sound has
// died away, as the WAV of the same song does. No sound is computed: the
// end of the sound comes from the writes and the envelopes they make
// (FmRelease), set on the same grid as the WAV's end; only a song whose
// voice uses SSG-EG envelopes is played with its sound to find it.
#include "tools/export/exports.hpp"
#include "host/common/audio_mixer.hpp"
#include "tools/common/tool_output.hpp"
#include "machine/ym2203/resampler.hpp"
#include "tools/export/fm_release.hpp"
#include "tools/export/play_recording.hpp"
#include "tools/export/song_session.hpp"
#include "tools/export/s98_writer.hpp"
#include "tools/export/vgm_writer.hpp"

namespace songtools {

namespace {

// The last 48 kHz frame that still carries the sound when the chip is
// silent from `silentFrom` on: the frame whose filter is centred on the
// last native sample that may sound.
int64_t lastSoundingFrame(pc98::Time silentFrom) {
  const int64_t lastSample = pc98::ticksAt(silentFrom) - 360;
  return (lastSample + 180 + pc98::ResamplingFilter::reachTicks) / pc98::ticksPerFrame;
}

// The frames of the WAV of the same Play: from the first group's frame on,
// up to the first look after the playback at which the sound has been
// silent for exportSilenceFrames.
int64_t soundFrames(const PlayRecorder& recorder, int64_t lastSounding, pc98::Time& lookedAt) {
  const int64_t first = recorder.firstFrame();
  const int64_t quietFrom = std::max(lastSounding + 1, first);
  const pc98::Time end = recorder.playbackEnd();
  for (pc98::Time t = end + exportTailStep;; t += exportTailStep) {
    const int64_t frames = host::AudioMixer::framesBefore(t);
    if (frames - quietFrom >= exportSilenceFrames || t >= end + exportTailLimit) {
      lookedAt = t;
      return frames - first;
    }
  }
}

// Plays the song and fills vgm; false with a message when it cannot. With
// `sound` the sound is computed and looked at; without, the envelopes tell
// its end, and `exact` says whether they could.
bool playForVgm(const ExportRequest& request, bool sound, VgmSong& vgm, bool& exact,
                std::string& error) {
  host::HostOptions options;
  options.dataDir = request.dataDir;
  SongSession session;
  PlayPlan plan;
  if (!session.openToPlay(request.song, options, {"FM.TDT"}, request.fromStep, plan, error))
    return false;
  Progress progress("vgm " + request.song);
  PlayRecorder recorder(session, plan, progress, sound);
  const bool played = recorder.run(nullptr, error);
  progress.finish();
  if (!played) return false;
  int64_t frames = recorder.framesDelivered();
  exact = true;
  if (!sound) {
    // The machine runs on to the look that ends the sound; the writes it
    // makes meanwhile count too (none, as a rule).
    size_t seen = 0;
    do {
      seen = recorder.fmWrites().size();
      FmRelease release;
      release.reserve(recorder.fmWrites().size());
      for (const FmRegisterWrite& w : recorder.fmWrites()) release.write(w.when, w.reg, w.value);
      const pc98::Time silentFrom =
          release.silentFrom(recorder.playbackEnd() + exportTailLimit + exportTailStep);
      exact = release.exact();
      pc98::Time lookedAt = 0;
      frames = soundFrames(recorder, lastSoundingFrame(silentFrom), lookedAt);
      recorder.runUntil(lookedAt);
    } while (exact && recorder.fmWrites().size() != seen);
    if (!exact) return true;
  }
  vgm.title = session.songNameUtf8();
  const pc98::Time start = recorder.firstGroup();
  vgm.writes.reserve(recorder.fmWrites().size());
  for (const FmRegisterWrite& w : recorder.fmWrites()) {
    vgm.writes.push_back(
        {w.when > start ? w.when - start : 0, w.reg, uint8_t(w.value < 0 ? 0 : w.value)});
  }
  vgm.length = frames * pc98::nanosecondsPerSecond / pc98::audioRate;
  return true;
}

}  // namespace

static bool recordRegisterLog(const ExportRequest& request, VgmSong& log, std::string& error) {
  bool exact = true;
  bool played = playForVgm(request, false, log, exact, error);
  // SSG-EG envelopes: the end comes from the sound itself.
  if (played && !exact) {
    log = {};
    played = playForVgm(request, true, log, exact, error);
  }
  return played;
}

// The log written as one of its file formats.
static int exportRegisterLog(const ExportRequest& request,
                             std::vector<uint8_t> (*format)(const VgmSong&)) {
  std::string error;
  VgmSong log;
  if (!recordRegisterLog(request, log, error)) {
    complain(error);
    return exportFailed;
  }
  songtools::ToolOutput output(request.output, true);
  if (!output.create(error) || !output.write(format(log), error) || !output.commit(error)) {
    complain(error);
    return exportFailed;
  }
  return 0;
}

int exportVgm(const ExportRequest& request) { return exportRegisterLog(request, vgmFile); }

int exportS98(const ExportRequest& request) { return exportRegisterLog(request, s98File); }

}  // namespace songtools

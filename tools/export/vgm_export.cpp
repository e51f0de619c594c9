// tavri-export vgm: the register writes of an FM Play of the song as a VGM
// file. The writes before the start click (the voice, the key-offs) open
// the file at sample 0; from the first group on every write keeps its
// distance from the first group, and the file lasts until the sound has
// died away, as the WAV of the same song does.
#include "tools/export/exports.hpp"
#include "host/common/output_file.hpp"
#include "tools/export/play_recording.hpp"
#include "tools/export/song_session.hpp"
#include "tools/export/vgm_writer.hpp"

namespace host {

int exportVgm(const ExportRequest& request) {
  std::string error;
  HostOptions options;
  options.dataDir = request.dataDir;
  SongSession session;
  PlayPlan plan;
  if (!session.openToPlay(request.song, options, {"FM.TDT"}, request.fromStep, plan,
                          error)) {
    complain(error);
    return exportFailed;
  }
  OutputFile output(request.output, true);
  if (!output.create(error)) {
    complain(error);
    return exportFailed;
  }
  Progress progress("vgm " + request.song);
  PlayRecorder recorder(session, plan, progress);
  const bool played = recorder.run(nullptr, error);
  progress.finish();
  if (!played) {
    complain(error);
    return exportFailed;
  }

  VgmSong vgm;
  vgm.title = session.songNameUtf8();
  const pc98::Time start = recorder.firstGroup();
  for (const FmRegisterWrite& w : recorder.fmWrites()) {
    vgm.writes.push_back({w.when > start ? w.when - start : 0, w.reg,
                          uint8_t(w.value < 0 ? 0 : w.value)});
  }
  vgm.length = recorder.framesDelivered() * pc98::nanosecondsPerSecond / pc98::audioRate;
  if (!output.write(vgmFile(vgm), error) || !output.commit(error)) {
    complain(error);
    return exportFailed;
  }
  return 0;
}

}  // namespace host

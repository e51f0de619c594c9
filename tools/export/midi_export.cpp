// tavri-export midi: the compilation Play makes, as a Standard MIDI File.
#include "app/resources.hpp"
#include "playback/compile.hpp"
#include "tools/export/exports.hpp"
#include "host/common/output_file.hpp"
#include "tools/export/smf_writer.hpp"
#include "tools/export/song_session.hpp"

namespace host {

int exportMidi(const ExportRequest& request) {
  HostOptions options;
  options.dataDir = request.dataDir;
  std::string error;
  SongSession session;
  PlayPlan plan;
  if (!session.openToPlay(request.song, options, {}, request.fromStep, plan,
                          error)) {
    complain(error);
    return exportFailed;
  }
  SmfSong smf;
  smf.events = plan.compiled.events;
  smf.eventCount = plan.compiled.eventCount;
  smf.channel = uint8_t(playSettings.channel);
  smf.voice = uint8_t(playSettings.voice);
  smf.microsecondsPerQuarter = microsecondsPerQuarter(playSettings.tempo);
  smf.name = songName;
  if (!writeOutputFile(request.output, standardMidiFile(smf), error, true)) {
    complain(error);
    return exportFailed;
  }
  return 0;
}

}  // namespace host

// tavri-export musicxml: the song as staff notation for score editors.
#include <algorithm>

#include "app/session.hpp"
#include "tools/common/tool_output.hpp"
#include "tools/export/exports.hpp"
#include "tools/export/musicxml_writer.hpp"
#include "tools/export/song_session.hpp"

namespace songtools {

// Gathers the timeline, title and play settings of a song opened without drawing into one
// MusicXmlSong, then writes the score text made from it; each failure goes through complain and
// returns exportFailed.
int exportMusicXml(const ExportRequest& request) {
  host::HostOptions options;
  options.dataDir = request.dataDir;
  std::string error;
  SongSession session;
  MusicXmlSong song;
  if (!session.open(request.song, options, 0, {}, SongSession::Drawing::Off, error) ||
      !session.timeline(song.timeline, error)) {
    complain(error);
    return exportFailed;
  }
  // An end of 0 would still give one measure in the writer, zero ticks long and signed 0/4.
  if (song.timeline.end == 0) {
    complain(request.song + " holds no notes");
    return exportFailed;
  }
  const PlaySettings settings = sessionTakePlaySettings();
  song.title = session.songNameUtf8();
  song.tempo = std::clamp(int(settings.tempo), tempoMinimum, tempoMaximum);
  // Channel and voice stay zero-based here; the writer adds 1 to both, so channel 0 is written as
  // 1.
  song.channel = settings.channel;
  song.voice = settings.voice;
  const std::string text = musicXmlScore(song);
  if (!songtools::writeToolOutput(request.output, std::vector<uint8_t>(text.begin(), text.end()),
                                  error)) {
    complain(error);
    return exportFailed;
  }
  return 0;
}

}  // namespace songtools

// tavri-export midi: the compilation Play makes, as a Standard MIDI File.
#include <algorithm>

#include "app/session.hpp"
#include "tools/common/tool_output.hpp"
#include "tools/export/exports.hpp"
#include "tools/export/smf_writer.hpp"
#include "tools/export/song_session.hpp"

namespace songtools {

namespace {

SmfMeta keyMeta(uint32_t tick, int key) {
  return {tick, 0x59, {uint8_t(int8_t(keyFifths(key))), 0}};  // major
}

// The key Play is in from its first step, with each change the played
// range makes (none when playing from a later step: every note is then in
// the key the editor shows), and a marker "bar N" where measure N begins,
// N counted from the start of the song.
std::vector<SmfMeta> notationMetas(const ScoreTimeline& timeline, const PlayPlan& plan) {
  const int from = sessionEditorState().playStartStep;
  std::vector<SmfMeta> metas;
  int key = from == 0 ? 0 : keyInRange(sessionEditorState().keySignature);
  metas.push_back(keyMeta(0, key));
  if (from == 0) {
    for (const TimelineKey& k : timeline.keys) {
      if (k.key == key) continue;
      key = k.key;
      if (k.time == metas.back().tick && metas.back().type == 0x59) metas.pop_back();
      metas.push_back(keyMeta(k.time, key));
    }
  }
  for (size_t b = 0; b < timeline.bars.size(); ++b) {
    const TimelineBar& bar = timeline.bars[b];
    if (bar.step < from || bar.time >= timeline.end) continue;
    const std::string text = "bar " + std::to_string(b + 2);
    metas.push_back({plan.stepTimes[size_t(bar.step)], 0x06, {text.begin(), text.end()}});
  }
  std::stable_sort(metas.begin(), metas.end(),
                   [](const SmfMeta& a, const SmfMeta& b) { return a.tick < b.tick; });
  return metas;
}

}  // namespace

int exportMidi(const ExportRequest& request) {
  host::HostOptions options;
  options.dataDir = request.dataDir;
  std::string error;
  SongSession session;
  PlayPlan plan;
  if (!session.openToPlay(request.song, options, {}, request.fromStep, plan,
                          error)) {
    complain(error);
    return exportFailed;
  }
  ScoreTimeline timeline;
  if (!session.timeline(timeline, error)) {
    complain(error);
    return exportFailed;
  }
  SmfSong smf;
  smf.metas = notationMetas(timeline, plan);
  for (const TimelineNote& n : timeline.notes) {
    if (n.step >= sessionEditorState().playStartStep)
      smf.endTick = std::max(smf.endTick, plan.stepTimes[size_t(n.step)] + uint32_t(n.length));
  }
  smf.events = plan.compiled.events;
  smf.eventCount = plan.compiled.eventCount;
  smf.channel = uint8_t(plan.settings.channel);
  smf.voice = uint8_t(plan.settings.voice);
  smf.microsecondsPerQuarter = microsecondsPerQuarter(plan.settings.tempo);
  smf.name = sessionSongName();
  if (!songtools::writeToolOutput(request.output, standardMidiFile(smf), error, true)) {
    complain(error);
    return exportFailed;
  }
  return 0;
}

}  // namespace songtools

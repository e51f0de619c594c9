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

// The time signature a measure of `length` ticks shows, as the MusicXML
// export writes it: in quarters where they make it, else in eighths,
// sixteenths, 32nds or 64ths; false for a length no such fraction gives
// (the signature before it stays).
bool meterOf(uint32_t length, uint8_t& beats, int& beatType) {
  for (int type : {4, 8, 16, 32, 64}) {
    if (length * uint32_t(type) % 192 != 0 || length * uint32_t(type) / 192 > 255) continue;
    beats = uint8_t(length * uint32_t(type) / 192);
    beatType = type;
    return beats > 0;
  }
  return false;
}

// Time signatures (FF 58) where a measure's length changes: the measures
// between the bar lines of the played range, the first from the play's
// start, the last to `end`. The first measure shows 4/4 where its length
// makes no signature; a last measure that no bar line closes keeps the
// signature before it (so that the import tells the song's closing bar
// line by its signature).
std::vector<SmfMeta> meterMetas(const ScoreTimeline& timeline, const PlayPlan& plan, uint32_t end) {
  const int from = sessionEditorState().playStartStep;
  std::vector<uint32_t> starts{0};
  for (const TimelineBar& bar : timeline.bars) {
    if (bar.step < from || bar.time >= timeline.end) continue;
    const uint32_t t = plan.stepTimes[size_t(bar.step)];
    if (t > starts.back() && t < end) starts.push_back(t);
  }
  const bool closed =
      std::any_of(timeline.bars.begin(), timeline.bars.end(),
                  [&](const TimelineBar& b) { return b.step >= from && b.time == timeline.end; });
  std::vector<SmfMeta> metas;
  uint32_t shown = 0;  // the length the signature in force gives
  for (size_t m = 0; m < starts.size(); ++m) {
    const uint32_t length =
        (m + 1 < starts.size() ? starts[m + 1] : std::max(end, starts[m])) - starts[m];
    uint8_t beats = 4;
    int type = 4;
    const bool open = m > 0 && m + 1 == starts.size() && !closed;
    if (length == shown || open || (!meterOf(length, beats, type) && m > 0)) continue;
    uint8_t power = 0;
    while ((1 << power) < type) ++power;
    // MIDI clocks a beat (24 a quarter) and 32nds a quarter.
    metas.push_back({starts[m], 0x58, {beats, power, uint8_t(std::max(1, 96 / type)), 8}});
    shown = length;
  }
  return metas;
}

}  // namespace

int exportMidi(const ExportRequest& request) {
  host::HostOptions options;
  options.dataDir = request.dataDir;
  std::string error;
  SongSession session;
  PlayPlan plan;
  if (!session.openToPlay(request.song, options, {}, request.fromStep, plan, error)) {
    complain(error);
    return exportFailed;
  }
  ScoreTimeline timeline;
  if (!session.timeline(plan, timeline, error)) {
    complain(error);
    return exportFailed;
  }
  SmfSong smf;
  smf.metas = notationMetas(timeline, plan);
  for (const TimelineNote& n : timeline.notes) {
    if (n.step >= sessionEditorState().playStartStep)
      smf.endTick = std::max(smf.endTick, plan.stepTimes[size_t(n.step)] + uint32_t(n.length));
  }
  for (const SmfMeta& m : meterMetas(timeline, plan, smf.endTick)) smf.metas.push_back(m);
  std::stable_sort(smf.metas.begin(), smf.metas.end(),
                   [](const SmfMeta& a, const SmfMeta& b) { return a.tick < b.tick; });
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

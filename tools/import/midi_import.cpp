#include "tools/import/midi_import.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace songtools {

namespace {

struct FileNote {
  uint32_t on = 0, off = 0;  // file ticks
  int key = 0;
  int channel = 0;
};

// The value nearest to `ticks`; on equal distance a plain one, or a
// triplet one where the note starts off the straight grid.
Value nearestValue(int ticks, bool preferTriplet) {
  Value best;
  int bestDistance = INT32_MAX;
  for (const Value& v : Values) {
    const int d = std::abs(v.ticks - ticks);
    const bool better = d < bestDistance || (d == bestDistance && v.triplet == preferTriplet &&
                                             best.triplet != preferTriplet);
    if (better) {
      best = v;
      bestDistance = d;
    }
  }
  return best;
}

// One written note to place: a new note or the tied continuation of one.
struct Pending {
  int id = 0;  // the file note it comes from
  int midi = 0;
  Value value;
  bool continuation = false;
};

bool isNoteOn(const SmfEvent& e) {
  return (e.status & 0xF0) == 0x90 && e.data.size() == 2 && e.data[1] != 0;
}

bool hasNotes(const std::vector<SmfEvent>& track) {
  return std::any_of(track.begin(), track.end(), isNoteOn);
}

// The track whose notes are taken (index into smf.events): the one asked
// for, else the first that holds notes; -1 with a message when there is
// none to take.
int chooseTrack(const Smf& smf, const ImportOptions& options, std::string& error) {
  if (smf.format == 2) {
    error = "the file is of format 2 (independent sequences); formats 0 and 1 can be imported";
    return -1;
  }
  if (smf.division <= 0) {
    error = "the file has no time division in ticks a quarter note";
    return -1;
  }
  const int chosen = options.track - 1;
  if (options.track != 0) {
    if (options.track < 1 || options.track > int(smf.events.size())) {
      error = "the file has " + std::to_string(smf.events.size()) + " track" +
              (smf.events.size() == 1 ? "" : "s") + "; there is no track " +
              std::to_string(options.track);
      return -1;
    }
    if (!hasNotes(smf.events[size_t(chosen)])) {
      error = "track " + std::to_string(options.track) + " holds no notes";
      return -1;
    }
    return chosen;
  }
  for (size_t t = 0; t < smf.events.size(); ++t) {
    if (hasNotes(smf.events[t])) return int(t);
  }
  error = "the file holds no notes";
  return -1;
}

// The notes of the file that are taken, by onset, with the events they
// come from.
struct FileNotes {
  int channel = -1;                    // of the first note taken: the song's
  std::vector<const SmfEvent*> track;  // the events taken, by tick
  std::vector<FileNote> notes;         // by onset
};

// The events of the track asked for, else of every track (a score editor
// writes each staff or part as a track or channel of its own); the song's
// channel is that of the first note taken.
void takeTrack(const Smf& smf, const ImportOptions& options, int chosen, FileNotes& in) {
  for (size_t t = 0; t < smf.events.size(); ++t) {
    if (options.track != 0 && int(t) != chosen) continue;
    for (const SmfEvent& e : smf.events[t]) in.track.push_back(&e);
  }
  std::stable_sort(in.track.begin(), in.track.end(),
                   [](const SmfEvent* a, const SmfEvent* b) { return a->tick < b->tick; });
  for (const SmfEvent* e : in.track) {
    if (isNoteOn(*e) && (options.channel == 0 || (e->status & 0x0F) == options.channel - 1)) {
      in.channel = e->status & 0x0F;
      break;
    }
  }
}

// The notes of the channel asked for, else of every channel, each to its
// note-off. A note-off ends the earliest note of its key and channel
// still sounding (a key struck again while it sounds keeps both notes;
// placeNotes ends the first where the second begins); a note without one
// lasts to the end of the track. The same key struck at once on two
// channels or tracks (a unison of two voices) is one note, as long as the
// longer.
void takeNotes(const ImportOptions& options, FileNotes& in) {
  std::map<std::pair<int, int>, std::vector<size_t>> open;  // (channel, key) -> notes, oldest first
  const uint32_t trackEnd = in.track.empty() ? 0 : in.track.back()->tick;
  for (const SmfEvent* event : in.track) {
    const SmfEvent& e = *event;
    const int kind = e.status & 0xF0;
    if ((kind != 0x90 && kind != 0x80) || e.data.size() != 2) continue;
    const int channel = e.status & 0x0F;
    if (options.channel != 0 && channel != options.channel - 1) continue;
    std::vector<size_t>& sounding = open[{channel, e.data[0]}];
    if (isNoteOn(e)) {
      sounding.push_back(in.notes.size());
      in.notes.push_back({e.tick, trackEnd, e.data[0], channel});
    } else if (!sounding.empty()) {
      in.notes[sounding.front()].off = e.tick;
      sounding.erase(sounding.begin());
    }
  }
  std::stable_sort(in.notes.begin(), in.notes.end(), [](const FileNote& a, const FileNote& b) {
    return a.on != b.on ? a.on < b.on : a.key != b.key ? a.key < b.key : a.off > b.off;
  });
  // Of notes of one key and onset the first, the longest, stays.
  in.notes.erase(std::unique(in.notes.begin(), in.notes.end(),
                             [](const FileNote& a, const FileNote& b) {
                               return a.on == b.on && a.key == b.key;
                             }),
                 in.notes.end());
}

// The file's ticks on the score's grid.
struct Grid {
  double scale = 1;                                          // score ticks a file tick
  std::map<uint64_t, std::pair<double, double>> beatErrors;  // beat -> (straight, triplet)

  // Ticks on the score's grid, no further than a song can reach.
  uint32_t toGrid(uint32_t fileTick) const {
    return uint32_t(std::min<double>(std::round(fileTick * scale), reachableTicks + 1.0));
  }
  bool tripletBeat(uint32_t fileTick) const {
    const auto e = beatErrors.find(uint64_t(fileTick * scale / quarter));
    return e != beatErrors.end() && e->second.second < e->second.first;
  }
  uint32_t snapOnset(uint32_t fileTick) const {
    const double t = fileTick * scale;
    const int step = tripletBeat(fileTick) ? 8 : 6;
    return uint32_t(std::min<double>(step * std::round(t / step), reachableTicks + 1.0));
  }
};

// Onsets to the grid: per beat the straight grid (6 ticks) or the triplet
// one (8), whichever moves the beat's onsets less.
Grid gridOf(const Smf& smf, const std::vector<FileNote>& notes) {
  Grid grid;
  grid.scale = double(quarter) / smf.division;
  for (const FileNote& n : notes) {
    const double t = n.on * grid.scale;
    auto& e = grid.beatErrors[uint64_t(t / quarter)];
    e.first += std::abs(t - 6 * std::round(t / 6));
    e.second += std::abs(t - 8 * std::round(t / 8));
  }
  return grid;
}

// Program, tempo, key signatures, bar markers and time signatures.
struct FileMetas {
  int program = 0;
  int tempo = 120;
  std::vector<std::pair<uint32_t, int>> tempoChanges, keyChanges;  // grid tick, value
  std::vector<uint32_t> markers;                                   // grid ticks of "bar N"
  std::vector<std::pair<uint32_t, int>> meters;  // grid tick, measure length in grid ticks
};

FileMetas metasOf(const Smf& smf, const FileNotes& in, const Grid& grid) {
  FileMetas m;
  for (const SmfEvent* e : in.track) {
    if (e->tick > in.notes.front().on) break;
    if (e->status == 0xC0 + in.channel && !e->data.empty()) m.program = e->data[0] & 0x7F;
  }
  struct Meta {
    uint32_t tick;
    const SmfEvent* event;
  };
  std::vector<Meta> metas;
  for (const auto& t : smf.events) {
    for (const SmfEvent& e : t) {
      if (e.status == 0xFF) metas.push_back({e.tick, &e});
    }
  }
  std::stable_sort(metas.begin(), metas.end(),
                   [](const Meta& a, const Meta& b) { return a.tick < b.tick; });
  bool tempoFound = false;
  for (const Meta& meta : metas) {
    const SmfEvent& e = *meta.event;
    if (e.metaType == 0x51 && e.data.size() == 3) {
      const uint32_t us = uint32_t(e.data[0] << 16 | e.data[1] << 8 | e.data[2]);
      const int t = us == 0 ? tempoMaximum : int(std::lround(57'600'000.0 / us));
      if (!tempoFound) {
        m.tempo = t;
        tempoFound = true;
      } else if (t != m.tempo) {
        m.tempoChanges.push_back({grid.toGrid(meta.tick), t});
      }
    } else if (e.metaType == 0x59 && e.data.size() == 2) {
      m.keyChanges.push_back({grid.toGrid(meta.tick), keyOfFifths(int8_t(e.data[0]))});
    } else if (e.metaType == 0x06 && e.data.size() > 4 &&
               std::string(e.data.begin(), e.data.begin() + 4) == "bar ") {
      m.markers.push_back(grid.toGrid(meta.tick));
    } else if (e.metaType == 0x58 && e.data.size() >= 2 && e.data[0] > 0 && e.data[1] <= 6) {
      m.meters.push_back({grid.toGrid(meta.tick), wholeTicks * e.data[0] >> e.data[1]});
    }
  }
  return m;
}

// A note on the grid: its onset and the written values it is held for.
struct Placed {
  uint32_t on;
  int midi;
  std::vector<Value> segments;
};

struct Placement {
  std::vector<Placed> placed;
  std::vector<std::pair<uint32_t, std::string>> report;  // grid tick, what
  uint32_t songEnd = 0;                                  // where the last note ends
};

// A note's length on the grid: held to about the next onset (legato) it
// lasts until it; never past the next onset of the same key; 4 ticks at
// least.
int lengthOnGrid(double held, uint32_t on, const std::vector<uint32_t>& sortedOnsets,
                 const std::vector<uint32_t>& sameKey) {
  int length = int(std::min<double>(held, longestNote + 2));
  const auto next = std::upper_bound(sortedOnsets.begin(), sortedOnsets.end(), on);
  if (next != sortedOnsets.end()) {
    const int gap = int(*next - on);
    if (std::abs(length - gap) <= std::max(2, gap / 8)) length = gap;
  }
  const auto again = std::upper_bound(sameKey.begin(), sameKey.end(), on);
  if (again != sameKey.end()) length = std::min(length, int(*again - on));
  return std::max(length, 4);
}

// The notes to the grid, each with the values that write its length
// (notes longer than a whole note tied), what moved far reported.
Placement placeNotes(const std::vector<FileNote>& notes, const Grid& grid) {
  Placement out;
  // The onsets on the grid, all of them and by key, for the next onset
  // after a note.
  std::vector<uint32_t> onsets;
  std::map<int, std::vector<uint32_t>> onsetsOfKey;
  for (const FileNote& n : notes) {
    onsets.push_back(grid.snapOnset(n.on));
    onsetsOfKey[n.key].push_back(onsets.back());
  }
  std::vector<uint32_t> sortedOnsets = onsets;
  std::sort(sortedOnsets.begin(), sortedOnsets.end());
  for (auto& [key, list] : onsetsOfKey) std::sort(list.begin(), list.end());
  bool beyondReported = false;
  for (size_t i = 0; i < notes.size(); ++i) {
    const FileNote& n = notes[i];
    Placed p{onsets[i], n.key, {}};
    if (p.on > reachableTicks) {
      // No song of 1,920 steps reaches this far.
      if (!beyondReported) out.report.push_back({reachableTicks, beyondReachReport});
      beyondReported = true;
      continue;
    }
    const double exact = n.on * grid.scale;
    if (std::abs(exact - p.on) > 2)
      out.report.push_back({p.on, movedOntoGridReport(noteName(n.key), p.on - exact)});
    const double held = std::round((n.off - n.on) * grid.scale) + 2;
    const int length = lengthOnGrid(held, p.on, sortedOnsets, onsetsOfKey[n.key]);
    int left = length;
    while (left >= wholeTicks + quarter / 2) {
      p.segments.push_back({Whole, false, wholeTicks});
      left -= wholeTicks;
    }
    p.segments.push_back(nearestValue(left, grid.tripletBeat(n.on)));
    int written = 0;
    for (const Value& v : p.segments) written += v.ticks;
    if (held > longestNote + 2 || std::abs(written - length) > std::max(4, length / 8))
      out.report.push_back({p.on, noteName(n.key) + " of " + std::to_string(int64_t(held) - 2) +
                                      " ticks cannot be written; it is " + std::to_string(written) +
                                      " ticks long"});
    out.songEnd = std::max(out.songEnd, p.on + uint32_t(written));
    out.placed.push_back(p);
  }
  return out;
}

// Where the measures begin: at the markers "bar N", else at every measure
// of the time signatures (4/4 without one); the song's end too when a
// measure ends there.
std::vector<uint32_t> barStartsOf(const std::vector<uint32_t>& markers,
                                  std::vector<std::pair<uint32_t, int>> meters, uint32_t songEnd) {
  std::vector<uint32_t> barStarts{0};
  if (!markers.empty()) {
    for (uint32_t m : markers) {
      if (m > barStarts.back() && m <= songEnd) barStarts.push_back(m);
    }
    // The last measure closes at the song's end where the time signature
    // in force there is as long (the export writes the last measure's
    // own only when a bar line closes it).
    int length = 0;
    for (const auto& [t, l] : meters)
      if (t <= barStarts.back()) length = l;
    if (length > 0 && songEnd == barStarts.back() + uint32_t(length)) barStarts.push_back(songEnd);
    return barStarts;
  }
  if (meters.empty() || meters.front().first != 0) meters.insert(meters.begin(), {0, wholeTicks});
  for (size_t k = 0; k < meters.size(); ++k) {
    const uint32_t until = k + 1 < meters.size() ? meters[k + 1].first : songEnd;
    // More bar lines than steps cannot be written.
    for (uint32_t t = meters[k].first;
         t < until && meters[k].second > 0 && barStarts.size() <= size_t(scoreCapacity);
         t += uint32_t(meters[k].second)) {
      if (t > barStarts.back()) barStarts.push_back(t);
    }
  }
  if (songEnd > barStarts.back() && !meters.empty() && meters.back().second > 0 &&
      (songEnd - meters.back().first) % uint32_t(meters.back().second) == 0)
    barStarts.push_back(songEnd);
  return barStarts;
}

// A note that runs past a bar line is split there and tied, each part
// written in the values that make it (where a part can be written).
void splitAtBars(std::vector<Placed>& placed, const std::vector<uint32_t>& barStarts) {
  for (Placed& p : placed) {
    uint32_t end = p.on;
    for (const Value& v : p.segments) end += uint32_t(v.ticks);
    std::vector<Value> segments;
    uint32_t from = p.on;
    for (auto b = std::upper_bound(barStarts.begin(), barStarts.end(), p.on);
         b != barStarts.end() && *b < end; ++b) {
      const std::vector<Value> part = valuesMaking(int(*b - from));
      if (part.empty() || valuesMaking(int(end - *b)).empty()) continue;
      segments.insert(segments.end(), part.begin(), part.end());
      from = *b;
    }
    if (from == p.on) continue;
    const std::vector<Value> last = valuesMaking(int(end - from));
    segments.insert(segments.end(), last.begin(), last.end());
    p.segments = segments;
  }
}

// The key: the file's first, else the one that leaves the fewest
// accidentals.
int songKey(const std::vector<std::pair<uint32_t, int>>& keyChanges,
            const std::vector<Placed>& placed) {
  if (!keyChanges.empty() && keyChanges.front().first <= placed.front().on)
    return keyChanges.front().second;
  if (!keyChanges.empty()) return 0;
  int key = 0;
  int fewest = INT32_MAX;
  for (int k = 0; k < keyCount; ++k) {
    int accidentals = 0;
    for (const Placed& p : placed) {
      Spelling s;
      if (spellOnStaff(36 + (p.midi % 12), k, s) && s.accidental != 0) ++accidentals;
    }
    if (accidentals < fewest) {
      fewest = accidentals;
      key = k;
    }
  }
  return key;
}

// The header, and what of the file's tempo it leaves out.
void writeHeader(const FileMetas& metas, const Placement& placement, ImportedSong& out,
                 StepWriter& writer) {
  if (metas.tempo != out.header.tempo)
    writer.report(0, tempoOutsideReport(metas.tempo, out.header.tempo));
  for (const auto& [t, value] : metas.tempoChanges)
    writer.report(t, tempoChangeReport(value, out.header.tempo));
  for (const auto& [t, what] : placement.report) writer.report(t, what);
}

// Everything that happens at a tick, in order of ticks.
struct Point {
  uint32_t t = 0;
  bool bar = false;
  int key = -1;
  std::vector<Pending> notes;
};

// The points of the song. Two ticks closer than 4 become one: no rest is
// that short.
std::vector<Point> pointsOf(const std::vector<Placed>& placed,
                            const std::vector<std::pair<uint32_t, int>>& keyChanges, int key,
                            const std::vector<uint32_t>& barStarts) {
  std::map<uint32_t, Point> byTick;
  for (size_t i = 0; i < placed.size(); ++i) {
    uint32_t t = placed[i].on;
    for (size_t k = 0; k < placed[i].segments.size(); ++k) {
      byTick[t].notes.push_back({int(i), placed[i].midi, placed[i].segments[k], k > 0});
      t += uint32_t(placed[i].segments[k].ticks);
    }
  }
  for (const auto& [t, k] : keyChanges) {
    if (t > placed.front().on || k != key) byTick[t].key = k;
  }
  if (key != 0 && byTick[0].key < 0) byTick[0].key = key;
  for (size_t b = 1; b < barStarts.size(); ++b) byTick[barStarts[b]].bar = true;
  std::vector<Point> points;
  for (auto& [t, point] : byTick) {
    if (!points.empty() && t - points.back().t < 4) {
      Point& last = points.back();
      last.bar = last.bar || point.bar;
      if (point.key >= 0) last.key = point.key;
      last.notes.insert(last.notes.end(), point.notes.begin(), point.notes.end());
      continue;
    }
    point.t = t;
    points.push_back(point);
  }
  return points;
}

// Writes the song's points as steps, in order; false once the song is
// full.
class PointWriter {
 public:
  PointWriter(StepWriter& writer, size_t notes) : writer_(writer), dropped_(notes, false) {}

  bool write(const std::vector<Point>& points) {
    for (size_t pi = 0; pi < points.size(); ++pi) {
      const uint32_t next = pi + 1 < points.size() ? points[pi + 1].t : UINT32_MAX;
      if (!writePoint(points[pi], next)) return false;
    }
    return true;
  }

 private:
  // The point's bar line, key signature and notes, `next` the tick of the
  // point after it (UINT32_MAX: none).
  bool writePoint(const Point& point, uint32_t next) {
    uint32_t t = point.t;
    if (t > writer_.now() && !writer_.restUntil(t)) return false;
    if (t > writer_.now()) t = writer_.now();  // 2 ticks early
    if (t < writer_.now()) {
      writer_.report(t, "more than eight notes sound at once; what starts here comes late");
      t = writer_.now();
    }
    if (point.bar && !writer_.zeroTimeStep({{BarLine1, BarLine1}})) return false;
    if (point.key >= 0) {
      keyInForce_ = point.key;
      if (!writer_.zeroTimeStep({{KeySignature, uint8_t(keyInForce_)}})) return false;
    }
    std::vector<Pending> list = point.notes;
    // Continuations first, then the notes from the highest down.
    std::stable_sort(list.begin(), list.end(), [](const Pending& a, const Pending& b) {
      return a.continuation != b.continuation ? a.continuation : a.midi > b.midi;
    });
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Pending& p) { return dropped_[size_t(p.id)]; }),
               list.end());
    if (list.empty()) return true;
    std::vector<int> wanted;
    for (const Pending& p : list) wanted.push_back(p.value.ticks);
    int room = slotsPerStep - writer_.running();
    if (needsRest(wanted, t, next)) --room;
    room = std::max(room, 0);
    if (int(list.size()) > room) {
      const int left = int(list.size()) - room;
      writer_.report(t, leftOutReport(left));
      for (size_t k = size_t(room); k < list.size(); ++k) dropped_[size_t(list[k].id)] = true;
      list.resize(size_t(room));
    }
    return writeNotes(list, t, next);
  }

  // A rest is needed where every timer runs past the next point.
  bool needsRest(const std::vector<int>& lengths, uint32_t t, uint32_t next) const {
    if (next == UINT32_MAX || next - t < 4) return false;
    int shortest = writer_.shortestRunning();
    for (int l : lengths) shortest = std::min(shortest, l);
    return uint32_t(shortest) > next - t;
  }

  // On the staff, else with an octave shift, else moved by octaves.
  Spelling spell(const Pending& p, uint32_t t) {
    int octaves = 0;
    const Spelling s = spellMoved(p.midi, keyInForce_, octaves);
    if (octaves != 0 && !p.continuation) writer_.report(t, octavesMovedReport(p.midi, octaves));
    return s;
  }

  // The notes of a point in one step (the ties before it), with a rest
  // where the step must end before its notes do; two notes on one
  // position keep the first.
  bool writeNotes(const std::vector<Pending>& list, uint32_t t, uint32_t next) {
    std::vector<ScoreSlot> slots, ties;
    std::vector<int> lengths;
    bool used[pitchPositions] = {};
    for (const Pending& p : list) {
      const Spelling s = spell(p, t);
      if (used[s.position]) {
        dropped_[size_t(p.id)] = true;
        if (!p.continuation) writer_.report(t, sharesPlaceReport(p.midi));
        continue;
      }
      used[s.position] = true;
      const bool stemDown = stemDownAt(s.position);
      slots.push_back({makeSymbolCode(p.value.kind, s.accidental, s.shift, p.value.triplet ? 1 : 0),
                       uint8_t(s.position | (stemDown ? 0x80 : 0))});
      lengths.push_back(p.value.ticks);
      if (p.continuation) ties.push_back({Tie, uint8_t(s.position)});
    }
    const Value v = restValue(int(std::min<uint32_t>(next - t, reachableTicks)));
    if (needsRest(lengths, t, next) && v.ticks > 0 && int(slots.size()) < slotsPerStep &&
        writer_.running() + int(slots.size()) < slotsPerStep) {
      const int free = freeRestPosition(used);
      const int position = free >= 0 ? free : trebleRest;
      slots.push_back(
          {makeSymbolCode(Rest + v.kind - 1, 0, 0, v.triplet ? 1 : 0), uint8_t(position)});
      lengths.push_back(v.ticks);
    }
    if (!ties.empty() && !writer_.zeroTimeStep(ties)) return false;
    if (!slots.empty() && !writer_.timedStep(slots, lengths)) return false;
    return true;
  }

  StepWriter& writer_;
  std::vector<bool> dropped_;  // by placed note: left out
  int keyInForce_ = 0;
};

}  // namespace

bool importSmf(const Smf& smf, const ImportOptions& options, ImportedSong& out,
               std::string& error) {
  out = {};
  const int chosen = chooseTrack(smf, options, error);
  if (chosen < 0) return false;
  FileNotes in;
  takeTrack(smf, options, chosen, in);
  if (in.channel < 0) {
    error = "channel " + std::to_string(options.channel) + " holds no notes" +
            (options.track ? " in track " + std::to_string(options.track) : std::string());
    return false;
  }
  takeNotes(options, in);
  const Grid grid = gridOf(smf, in.notes);
  const FileMetas metas = metasOf(smf, in, grid);
  Placement placement = placeNotes(in.notes, grid);
  if (placement.placed.empty()) {
    error = "the file's notes all begin later than a song of 1,920 steps reaches";
    return false;
  }
  const std::vector<uint32_t> barStarts =
      barStartsOf(metas.markers, metas.meters, placement.songEnd);
  splitAtBars(placement.placed, barStarts);
  const int key = songKey(metas.keyChanges, placement.placed);

  out.header.tempo = int16_t(std::clamp(metas.tempo, tempoMinimum, tempoMaximum));
  out.header.channel = int16_t(in.channel);
  out.header.voice = int16_t(metas.program);
  StepWriter writer(out, barStarts, RestFill::Exact);
  writeHeader(metas, placement, out, writer);
  PointWriter(writer, placement.placed.size())
      .write(pointsOf(placement.placed, metas.keyChanges, key, barStarts));
  return true;
}

}  // namespace songtools

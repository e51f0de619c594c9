/*
 * Holds what an importer needs to write a song as a row of steps: splitting lengths into note
 * values, spelling pitches on the staff, wording the reports, and the song file's text. StepWriter
 * appends the steps and keeps a clock and a list of running timers, one for each length still
 * sounding. Steps go in through zeroTimeStep(), which asks room() first; timedStep() adds the
 * timers and moves the clock, and restUntil() builds on timedStep() to fill silence.
 */
#include "tools/import/score_writer.hpp"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <numeric>

namespace songtools {

namespace {

std::vector<Value> allValues() {
  std::vector<Value> v;
  for (int k = Whole; k <= ThirtySecond; ++k) {
    v.push_back({k, false, DurationTable[k - 1]});
    v.push_back({k, true, DurationTable[k - 1] * 2 / 3});
  }
  return v;
}

}  // namespace

std::string songFileText(const ImportedSong& song) {
  // One buffer serves the header and then each step in turn. A slot is written in hexadecimal, its
  // code padded to five characters and its place to three, and `n` carries the offset of the next
  // slot.
  char line[96];
  std::snprintf(line, sizeof line, "%4d%4d%4d\r\n", song.header.tempo, song.header.channel,
                song.header.voice);
  std::string text = line;
  for (const auto& step : song.steps) {
    int n = 0;
    for (const ScoreSlot& s : step)
      n += std::snprintf(line + n, sizeof line - size_t(n), "%5x%3x", s.code, s.place);
    text += line;
    text += "\r\n";
  }
  return text;
}

int freeRestPosition(const bool (&used)[pitchPositions]) {
  for (int candidate : restPositionsInOrder)
    if (!used[candidate]) return candidate;
  return -1;
}

const std::vector<Value> Values = allValues();

Value restValue(int ticks) {
  Value best;
  for (const Value& v : Values) {
    // A value may stand if it fills the ticks exactly or leaves at least 4, so that the remainder
    // is not too short to fill. Of 10 ticks, a value of 8 would leave 2 and is passed over, while
    // one of 6 leaves 4. If nothing fits, the default Value comes back.
    const int left = ticks - v.ticks;
    if (left < 0 || (left != 0 && left < 4)) continue;
    if (v.ticks > best.ticks || (v.ticks == best.ticks && !v.triplet)) best = v;
  }
  return best;
}

std::vector<Value> valuesMaking(int ticks) {
  std::vector<Value> values;
  while (ticks >= 4) {
    const Value v = restValue(ticks);
    if (v.ticks == 0) break;
    values.push_back(v);
    ticks -= v.ticks;
  }
  // All or nothing: a remainder that no value can fill empties the list, so an empty result means
  // the length cannot be written exactly.
  if (ticks != 0) values.clear();
  return values;
}

int keyOfFifths(int fifths) {
  fifths = std::clamp(fifths, -7, 7);
  // Sharp keys take the odd numbers and flat keys the even ones, with 0 for none: 2 sharps give 3,
  // 2 flats give 4.
  return fifths > 0 ? 2 * fifths - 1 : -2 * fifths;
}

bool spellOnStaff(int note, int key, Spelling& out) {
  // Candidates by degree and alteration; the key's own note first, then a
  // natural, then the sharp or flat the key leans to.
  const bool flatKey = key != 0 && key % 2 == 0;
  int bestRank = INT_MAX;
  for (int d = 0; d < 7; ++d) {
    for (int a = -1; a <= 1; ++a) {
      const int rest = note - 36 - ScaleTable[d] - a;
      if (rest < 0 || rest % 12 != 0) continue;
      // Positions count down the staff from 0 at the top to 28 at the bottom, seven to an octave,
      // so a C one octave above the lowest lies at 21.
      const int position = 28 - (7 * (rest / 12) + d);
      if (position < 0 || position > 28) continue;
      const int inKey = KeySignatureTable[key][d];
      int accidental, rank;
      if (a == inKey) {
        accidental = 0, rank = 0;
      } else if (a == 0) {
        accidental = 3, rank = 1;
      } else if (a == 1) {
        accidental = 2, rank = flatKey ? 3 : 2;
      } else {
        accidental = 1, rank = flatKey ? 2 : 3;
      }
      // Strictly less, so the first of two equal candidates stays. `out` is left untouched when no
      // candidate lies on the staff.
      if (rank < bestRank) {
        bestRank = rank;
        out = {position, accidental, 0};
      }
    }
  }
  return bestRank != INT_MAX;
}

Spelling spellMoved(int note, int key, int& octaves) {
  // Every note of C2..C6 lies on the staff, so the octaves are counted
  // towards it and never past middle C.
  octaves = 0;
  Spelling s;
  // Each round tries the note as it is, then written an octave lower (shift 1), then an octave
  // higher (shift 2), before moving it a real octave towards middle C. Note 108 fails at 108, 96
  // and 120; at octaves -1 it is 96, which fits as 84 with shift 1.
  for (;; octaves += note > 60 ? -1 : 1) {
    const int m = note + 12 * octaves;
    if (spellOnStaff(m, key, s)) break;
    if (spellOnStaff(m - 12, key, s)) {
      s.shift = 1;
      break;
    }
    if (spellOnStaff(m + 12, key, s)) {
      s.shift = 2;
      break;
    }
  }
  return s;
}

std::string noteName(int midi) {
  static constexpr const char* Names[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                            "F#", "G",  "G#", "A",  "A#", "B"};
  return std::string(Names[((midi % 12) + 12) % 12]) + std::to_string(midi / 12 - 1);
}

std::string whereIn(const std::vector<uint32_t>& barStarts, uint32_t t) {
  const auto after = std::upper_bound(barStarts.begin(), barStarts.end(), t);
  // upper_bound finds the first bar that starts after `t`, so the bar before it holds `t`, and a
  // time right on a bar's start belongs to that bar. With 48 ticks to a quarter and bars at 0 and
  // 192, tick 216 reads "bar 2 beat 1 1/2".
  const size_t bar = after == barStarts.begin() ? 0 : size_t(after - barStarts.begin()) - 1;
  const uint32_t from = barStarts.empty() ? 0 : barStarts[bar];
  const uint32_t into = t - from;
  // Beats are quarter notes; a tick between them as a fraction of one.
  char text[80];
  const uint32_t part = into % quarter;
  const uint32_t common = std::gcd(part, uint32_t(quarter));
  if (part == 0)
    std::snprintf(text, sizeof text, "bar %zu beat %u", bar + 1, into / quarter + 1);
  else
    std::snprintf(text, sizeof text, "bar %zu beat %u %u/%u", bar + 1, into / quarter + 1,
                  part / common, quarter / common);
  return text;
}

const char* const beyondReachReport =
    "the song goes on past what 1,920 steps can hold; it is cut there";

std::string tempoOutsideReport(int tempo, int kept) {
  return "tempo " + std::to_string(tempo) + " lies outside 16..208; it is " + std::to_string(kept);
}

std::string tempoChangeReport(int tempo, int kept) {
  return "the tempo changes to " + std::to_string(tempo) + "; the song keeps one tempo, " +
         std::to_string(kept);
}

std::string movedOntoGridReport(const std::string& what, double ticks) {
  return what + " moved by " + std::to_string(std::lround(ticks)) + " ticks onto the grid";
}

std::string octavesMovedReport(int midi, int octaves) {
  return noteName(midi) + " lies beyond the staff and its octave shifts; it is moved " +
         std::to_string(std::abs(octaves)) + " octave" + (std::abs(octaves) == 1 ? "" : "s") +
         (octaves > 0 ? " up" : " down");
}

std::string sharesPlaceReport(int midi) {
  return noteName(midi) + " would share its place on the staff with another note; it is left out";
}

std::string leftOutReport(int notes) {
  return "more than eight notes at once: " + std::to_string(notes) + (notes == 1 ? " is" : " are") +
         " left out";
}

int StepWriter::shortestRunning() const {
  return timers_.empty() ? INT_MAX : *std::min_element(timers_.begin(), timers_.end());
}

void StepWriter::report(uint32_t t, const std::string& what) {
  song_.report.push_back(whereIn(barStarts_, t) + ": " + what);
}

bool StepWriter::zeroTimeStep(const std::vector<ScoreSlot>& slots) {
  if (!room()) return false;
  std::array<ScoreSlot, slotsPerStep> step{};
  std::copy_n(slots.begin(), std::min<size_t>(slots.size(), slotsPerStep), step.begin());
  song_.steps.push_back(step);
  return true;
}

bool StepWriter::timedStep(const std::vector<ScoreSlot>& slots, const std::vector<int>& lengths) {
  // A full song returns before timers or clock are touched.
  if (!zeroTimeStep(slots)) return false;
  timers_.insert(timers_.end(), lengths.begin(), lengths.end());
  if (timers_.empty()) return true;
  // Time moves to the end of the shortest timer. With 48 and 96 running, the clock gains 48, the
  // first timer is removed and the second has 48 left. With no timers the step takes no time.
  const int step = shortestRunning();
  time_ += uint32_t(step);
  for (int& t : timers_) t -= step;
  timers_.erase(std::remove(timers_.begin(), timers_.end(), 0), timers_.end());
  return true;
}

bool StepWriter::restUntil(uint32_t t) {
  // A gap under 4 ticks is left as it is. The result is false when the song is full; a silence
  // that cannot be filled further still gives true, with the clock short of `t`.
  while (time_ + 4 <= t) {
    const uint32_t silence = t - time_;
    const Value v =
        restValue(fill_ == RestFill::Exact ? int(silence)
                                           : int(std::min<uint32_t>(silence, wholeTicks)) & ~1);
    // Every timed step ends a timer, so one is always free here.
    if (v.ticks == 0 || running() >= slotsPerStep) break;
    if (!timedStep({{makeSymbolCode(Rest + v.kind - 1, 0, 0, v.triplet ? 1 : 0), trebleRest}},
                   {v.ticks}))
      return false;
  }
  return true;
}

bool StepWriter::room() {
  if (int(song_.steps.size()) < scoreCapacity) return true;
  // Later calls still return false but add no second report.
  if (!cutReported_) report(time_, "the song goes on past 1,920 steps; it is cut there");
  cutReported_ = true;
  return false;
}

}  // namespace songtools

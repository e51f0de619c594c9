#include "tools/import/musicxml_import.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace songtools {

namespace {

// The plain length of each kind's type and its dots (index kind - 1).
constexpr int KindType[10][2] = {{192, 0}, {96, 1}, {96, 0}, {48, 1}, {48, 0},
                                 {24, 1},  {24, 0}, {12, 1}, {12, 0}, {6, 0}};

// The one value that lasts `ticks`: the written value where the editor
// has it, else one of the same triplet kind, else any.
bool valueOf(int ticks, const XmlNote& n, Value& out) {
  const Value* sameKind = nullptr;
  const Value* any = nullptr;
  for (const Value& v : Values) {
    if (v.ticks != ticks) continue;
    if (KindType[v.kind - 1][0] == n.typeTicks && KindType[v.kind - 1][1] == n.dots &&
        v.triplet == n.triplet) {
      out = v;
      return true;
    }
    if (!sameKind && v.triplet == n.triplet) sameKind = &v;
    if (!any) any = &v;
  }
  if (sameKind || any) out = sameKind ? *sameKind : *any;
  return sameKind || any;
}

// The position of a letter in an octave; outside 0..28 beyond the staff.
int positionOf(int degree, int octave) { return 28 - (7 * (octave - 2) + degree); }

int midiOf(int degree, int alter, int octave) {
  return 12 * (octave + 1) + ScaleTable[degree] + alter;
}

// A symbol to write: a note or rest of one value at its tick.
struct Symbol {
  uint32_t start = 0;
  Value value;
  bool rest = false;
  Spelling spelling;
  bool stemDown = false;
  bool tieIn = false, tieOut = false;  // tied from the note before, on to the next
  int order = 0;                       // the file's order, for the slots of a step
  int midi = 0;
  int part = 0;
};

// Where the measures begin, on the score's ticks.
std::vector<uint32_t> barStartsOf(const std::vector<double>& starts) {
  std::vector<uint32_t> ticks;
  for (double s : starts)
    ticks.push_back(uint32_t(std::isfinite(s) ? std::clamp(std::round(s), 0.0, 4e9) : 4e9));
  return ticks;
}

// The drawing forms of the notes of a step: a chord of flagged values
// sharing a stem shows the flag on the note at the stem's end and the
// stem-only form (variant 1) on the others; of two notes a second apart,
// the upper one (stem up) or the lower one (stem down) is set aside
// (variant 2) unless its neighbour already is.
void chordForms(std::vector<ScoreSlot>& slots) {
  std::map<std::tuple<bool, bool, int, int>, std::vector<ScoreSlot*>> chords;
  for (ScoreSlot& s : slots) {
    const int kind = codeKind(s.code);
    if (!isNoteKind(kind)) continue;
    const int position = placePosition(s.place);
    chords[{position <= 14, placeStemDown(s.place) != 0, kind, codeTriplet(s.code)}].push_back(&s);
  }
  for (auto& [key, notes] : chords) {
    if (notes.size() < 2) continue;
    const bool down = std::get<1>(key);
    const int kind = std::get<2>(key);
    std::sort(notes.begin(), notes.end(), [](const ScoreSlot* a, const ScoreSlot* b) {
      return placePosition(a->place) < placePosition(b->place);
    });
    // From the note the stem starts at towards its end.
    if (!down) std::reverse(notes.begin(), notes.end());
    std::vector<int> variant(notes.size(), 0);
    if (kind >= DottedEighth)
      for (size_t i = 0; i + 1 < notes.size(); ++i) variant[i] = 1;
    bool aside = false;
    for (size_t i = 1; i < notes.size(); ++i) {
      const int gap = std::abs(placePosition(notes[i]->place) - placePosition(notes[i - 1]->place));
      aside = gap == 1 && !aside;
      if (aside) variant[i] = 2;
    }
    for (size_t i = 0; i < notes.size(); ++i)
      notes[i]->place = uint8_t((notes[i]->place & ~0x60) | (variant[i] << 5));
  }
}

class Importer {
 public:
  Importer(const XmlScore& source, const MusicXmlImportOptions& options, ImportedSong& out)
      : score_(source), options_(options), out_(out) {}

  bool run(std::string& error) {
    out_ = {};
    if (!chooseParts(error)) return false;
    header();
    keysInForce();
    symbols();
    if (symbols_.empty()) {
      error = "the score's notes all begin later than a song of 1,920 steps reaches";
      return false;
    }
    write();
    return true;
  }

 private:
  bool taken(int part) const { return options_.part == 0 || part == options_.part - 1; }

  bool chooseParts(std::string& error) {
    if (options_.part != 0 && (options_.part < 1 || options_.part > int(score_.parts.size()))) {
      error = "the score has " + std::to_string(score_.parts.size()) + " part" +
              (score_.parts.size() == 1 ? "" : "s") + "; there is no part " +
              std::to_string(options_.part);
      return false;
    }
    for (const XmlNote& n : score_.notes) {
      if (n.rest || !taken(n.part)) continue;
      firstPart_ = firstPart_ < 0 ? n.part : std::min(firstPart_, n.part);
    }
    if (firstPart_ < 0) {
      error = options_.part ? "part " + std::to_string(options_.part) + " holds no notes"
                            : std::string("the score holds no notes");
      return false;
    }
    return true;
  }

  void header() {
    const XmlPart& part = score_.parts[size_t(firstPart_)];
    out_.header.channel = int16_t(std::max(part.channel, 0));
    out_.header.voice = int16_t(std::max(part.program, 0));
    // Play's quarter lasts 57,600,000 / tempo µs: tempo = quarters a
    // minute × 24/25. A score without a mark plays at 120 a minute.
    auto tempoOf = [](double qpm) { return int(std::lround(std::clamp(qpm, 1.0, 1e6) * 24 / 25)); };
    const int tempo =
        score_.tempos.empty() ? tempoOf(120) : tempoOf(score_.tempos.front().quartersPerMinute);
    out_.header.tempo = int16_t(std::clamp(tempo, tempoMinimum, tempoMaximum));
    if (tempo != out_.header.tempo)
      later_.push_back({0, tempoOutsideReport(tempo, out_.header.tempo)});
    int last = tempo;
    for (size_t i = 1; i < score_.tempos.size(); ++i) {
      const int t = tempoOf(score_.tempos[i].quartersPerMinute);
      if (t == last) continue;
      last = t;
      later_.push_back({grid(score_.tempos[i].time), tempoChangeReport(t, out_.header.tempo)});
    }
    for (const std::string& s : score_.skipped) later_.push_back({0, s});
  }

  // The keys of the first part taken, as the editor numbers them.
  void keysInForce() {
    int inForce = 0;
    for (const XmlKey& k : score_.keys) {
      if (k.part != firstPart_) continue;
      const uint32_t t = grid(k.time);
      const int key = keyOfFifths(k.fifths);
      if (!keys_.empty() && keys_.back().first == t) {
        keys_.pop_back();
        inForce = keys_.empty() ? 0 : keys_.back().second;
      }
      if (key != inForce) keys_.push_back({t, key});
      inForce = key;
    }
  }
  int keyAt(uint32_t t) const {
    int key = 0;
    for (const auto& [at, k] : keys_)
      if (at <= t) key = k;
    return key;
  }

  // A moment of the score on the grid: exact where it lies on an even
  // tick, else the nearest point of the straight or the triplet grid.
  static uint32_t grid(double t) {
    if (!std::isfinite(t) || t > reachableTicks) return reachableTicks + 2;
    const double r = std::round(t);
    if (std::abs(t - r) < 1e-6 && int64_t(r) % 2 == 0)
      return uint32_t(std::clamp(r, 0.0, reachableTicks + 2.0));
    const double straight = 6 * std::round(t / 6), triplet = 8 * std::round(t / 8);
    const double g = std::abs(t - straight) <= std::abs(t - triplet) ? straight : triplet;
    return uint32_t(std::clamp(g, 0.0, reachableTicks + 2.0));
  }

  // Where a note is written: its own letter and octave, with the octave
  // shift or moved by octaves beyond the staff; the accidental the key
  // leaves, or the written one.
  Spelling spell(const XmlNote& n, int key, int& octavesMoved) const {
    Spelling s;
    octavesMoved = 0;
    if (n.alter < -1 || n.alter > 1)
      return spellMoved(midiOf(n.degree, n.alter, n.octave), key, octavesMoved);
    int octave = n.octave;
    int position = positionOf(n.degree, octave);
    for (; position < -7 || position > 35; position = positionOf(n.degree, octave)) {
      const int by = position < 0 ? -1 : 1;
      octave += by;
      octavesMoved += by;
    }
    s.position = position;
    if (position < 0) s.position += 7, s.shift = 1;
    if (position > 28) s.position -= 7, s.shift = 2;
    const int inKey = KeySignatureTable[key][n.degree];
    static constexpr int Shown[] = {0, -1, 1, 0};  // the alteration each written accidental makes
    if (n.accidental >= 1 && n.accidental <= 3 && Shown[n.accidental] == n.alter)
      s.accidental = n.accidental;
    else if (n.alter != inKey)
      s.accidental = n.alter == 0 ? 3 : n.alter > 0 ? 2 : 1;
    return s;
  }

  // Where the rests of a staff go when the score does not say: the middle
  // of the staff its notes mostly lie on.
  std::map<std::pair<int, int>, int> restPlaces() const {
    std::map<std::pair<int, int>, std::pair<long, long>> sums;  // (part, staff) -> (sum, count)
    for (const XmlNote& n : score_.notes) {
      if (n.rest || !taken(n.part)) continue;
      auto& s = sums[{n.part, n.staff}];
      s.first += positionOf(n.degree, n.octave);
      ++s.second;
    }
    std::map<std::pair<int, int>, int> places;
    for (const XmlNote& n : score_.notes) {
      if (!n.rest || places.count({n.part, n.staff})) continue;
      const auto s = sums.find({n.part, n.staff});
      places[{n.part, n.staff}] =
          s != sums.end() ? (s->second.first <= 14 * s->second.second ? trebleRest : bassRest)
                          : (n.clef == 1 ? bassRest : trebleRest);
    }
    return places;
  }

  // Each note tied on to the next note of its pitch that begins where it
  // ends, in its part.
  std::vector<int> tiesOnward() const {
    const std::vector<XmlNote>& notes = score_.notes;
    std::vector<int> next(notes.size(), -1);
    std::map<std::pair<int, int>, std::vector<size_t>> stops;  // (part, midi) -> notes
    for (size_t j = 0; j < notes.size(); ++j)
      if (!notes[j].rest && notes[j].tieStop)
        stops[{notes[j].part, midiOf(notes[j].degree, notes[j].alter, notes[j].octave)}].push_back(
            j);
    for (size_t i = 0; i < notes.size(); ++i) {
      const XmlNote& a = notes[i];
      if (a.rest || !a.tieStart) continue;
      const auto s = stops.find({a.part, midiOf(a.degree, a.alter, a.octave)});
      if (s == stops.end()) continue;
      int best = -1;
      for (size_t j : s->second) {
        if (std::abs(notes[j].start - (a.start + a.length)) > 1) continue;
        if (best < 0 || (notes[j].voice == a.voice && notes[size_t(best)].voice != a.voice))
          best = int(j);
      }
      next[i] = best;
    }
    return next;
  }

  void symbols() {
    const std::vector<int> next = tiesOnward();
    std::vector<bool> tiedFrom(score_.notes.size(), false);
    for (int j : next)
      if (j >= 0) tiedFrom[size_t(j)] = true;
    const auto rests = restPlaces();
    std::set<std::pair<uint32_t, uint32_t>> restsHeld;  // (start, end) of rests of earlier parts
    std::set<std::pair<uint32_t, uint32_t>> restsOfPart;
    int restPart = -1;
    bool beyondReported = false;
    for (size_t i = 0; i < score_.notes.size(); ++i) {
      const XmlNote& n = score_.notes[i];
      if (!taken(n.part) || n.measureRest) continue;
      const uint32_t start = grid(n.start), end = grid(n.start + n.length);
      if (start >= reachableTicks) {
        if (!beyondReported) later_.push_back({reachableTicks, beyondReachReport});
        beyondReported = true;
        continue;
      }
      if (std::abs(n.start - start) > 2)
        later_.push_back(
            {start, movedOntoGridReport(n.rest ? std::string("a rest")
                                               : noteName(midiOf(n.degree, n.alter, n.octave)),
                                        start - n.start)});
      int ticks = std::max(int(end) - int(start), 4);
      if (ticks > longestNote) {
        if (!n.rest)
          later_.push_back({start, noteName(midiOf(n.degree, n.alter, n.octave)) + " of " +
                                       std::to_string(ticks) + " ticks is held for " +
                                       std::to_string(longestNote) + ", eight whole notes"});
        ticks = longestNote;
      }
      if (n.rest) {
        if (n.part != restPart) {
          restsHeld.insert(restsOfPart.begin(), restsOfPart.end());
          restsOfPart.clear();
          restPart = n.part;
        }
        // Another part's rest says this silence already.
        if (restsHeld.count({start, start + uint32_t(ticks)})) continue;
        restsOfPart.insert({start, start + uint32_t(ticks)});
      }
      Value one;
      std::vector<Value> values;
      if (valueOf(ticks, n, one))
        values.push_back(one);
      else
        values = valuesMaking(ticks);
      Symbol s;
      s.rest = n.rest;
      s.order = n.order;
      s.part = n.part;
      const int key = keyAt(start);
      if (n.rest) {
        const int placed = n.restPlaced ? positionOf(n.restDegree, n.restOctave) : -1;
        s.spelling.position = placed >= 0 && placed <= 28 ? placed : rests.at({n.part, n.staff});
      } else {
        int moved = 0;
        s.spelling = spell(n, key, moved);
        s.midi = midiOf(n.degree, n.alter, n.octave);
        if (moved != 0) later_.push_back({start, octavesMovedReport(s.midi, moved)});
        const int p = s.spelling.position;
        s.stemDown = n.stem == 2 || (n.stem == 0 && n.typeTicks != wholeTicks &&
                                     ticks < wholeTicks && stemDownAt(p));
      }
      uint32_t at = start;
      for (size_t k = 0; k < values.size(); ++k) {
        Symbol piece = s;
        piece.start = at;
        piece.value = values[k];
        piece.tieIn = !n.rest && (k > 0 || tiedFrom[i]);
        piece.tieOut = !n.rest && (k + 1 < values.size() || next[i] >= 0);
        symbols_.push_back(piece);
        at += uint32_t(values[k].ticks);
      }
    }
    std::stable_sort(symbols_.begin(), symbols_.end(), [](const Symbol& a, const Symbol& b) {
      return a.start != b.start ? a.start < b.start : a.order < b.order;
    });
  }

  void write() {
    StepWriter steps(out_, barStartsOf(score_.measureStarts), RestFill::WholeAtMost);
    for (const auto& [t, what] : later_) steps.report(t, what);
    uint32_t end = 0;
    for (const Symbol& s : symbols_) end = std::max(end, s.start + uint32_t(s.value.ticks));
    // The moments: bar lines, keys, symbols.
    struct Point {
      int bar = 0;  // 0, BarLine1 or BarLine2
      int key = -1;
      std::vector<const Symbol*> symbols;
    };
    std::map<uint32_t, Point> points;
    for (const XmlBarLine& b : score_.bars) {
      const uint32_t t = grid(b.time);
      if (t == 0 || t > end || (t == end && !b.given) || t > reachableTicks) continue;
      points[t].bar = b.heavy ? BarLine2 : BarLine1;
    }
    for (const auto& [t, key] : keys_)
      if (t <= end) points[t].key = key;
    for (const Symbol& s : symbols_) points[s.start].symbols.push_back(&s);

    for (auto p = points.begin(); p != points.end(); ++p) {
      const uint32_t t = p->first;
      const Point& point = p->second;
      if (t > steps.now() && !steps.restUntil(t)) return;
      if (t < steps.now() && !point.symbols.empty())
        steps.report(t,
                     "more than eight notes and rests sound at once; what starts here comes late");
      if (point.bar && !steps.zeroTimeStep({{uint16_t(point.bar), uint8_t(point.bar)}})) return;
      if (point.key >= 0 && !steps.zeroTimeStep({{KeySignature, uint8_t(point.key)}})) return;
      if (point.symbols.empty()) continue;
      const auto following = std::next(p);
      const uint32_t next = following == points.end() ? UINT32_MAX : following->first;
      if (!timedStep(steps, point.symbols, std::max(t, steps.now()), next)) return;
    }
  }

  // A symbol placed in a step: where it stands and what it is written as.
  struct Entry {
    const Symbol* symbol = nullptr;
    int position = -1;  // -1: left out
    Value value;
  };

  // The places of the symbols starting at one moment: the notes first (a
  // unison of two voices sounds once, held as long as the longer), then
  // the rests, which give way to the notes and to each other.
  std::vector<Entry> placeSymbols(StepWriter& steps, uint32_t t,
                                  const std::vector<const Symbol*>& here,
                                  bool (&used)[pitchPositions]) {
    std::vector<Entry> entries;
    for (const Symbol* s : here) entries.push_back({s, -1, s->value});
    for (Entry& e : entries) {
      if (e.symbol->rest) continue;
      const int position = e.symbol->spelling.position;
      if (!used[position]) {
        used[position] = true;
        e.position = position;
        continue;
      }
      auto same = std::find_if(entries.begin(), entries.end(), [&](const Entry& o) {
        return !o.symbol->rest && o.position == position && o.symbol->midi == e.symbol->midi;
      });
      if (same == entries.end()) {
        steps.report(t, sharesPlaceReport(e.symbol->midi));
      } else if (e.value.ticks > same->value.ticks) {
        same->value = e.value;
      }
    }
    for (Entry& e : entries) {
      if (!e.symbol->rest) continue;
      e.position =
          used[e.symbol->spelling.position] ? freeRestPosition(used) : e.symbol->spelling.position;
      if (e.position >= 0) used[e.position] = true;
    }
    return entries;
  }

  // One step of the symbols starting at `t`, a rest added where every
  // timer would run past the next moment, then the ties that start here.
  bool timedStep(StepWriter& steps, const std::vector<const Symbol*>& here, uint32_t t,
                 uint32_t next) {
    bool used[pitchPositions] = {};
    const std::vector<Entry> entries = placeSymbols(steps, t, here, used);
    std::vector<ScoreSlot> slots, ties;
    std::vector<int> lengths;
    int room = slotsPerStep - steps.running();
    int droppedNotes = 0;
    for (const Entry& e : entries) {
      if (e.position < 0) continue;
      const Symbol& s = *e.symbol;
      if (room <= 0) {
        if (!s.rest) ++droppedNotes;
        continue;
      }
      --room;
      const int kind = s.rest ? Rest + e.value.kind - 1 : e.value.kind;
      const uint8_t place = uint8_t(e.position | (s.stemDown ? 0x80 : 0));
      slots.push_back({makeSymbolCode(kind, s.rest ? 0 : s.spelling.accidental,
                                      s.rest ? 0 : s.spelling.shift, e.value.triplet ? 1 : 0),
                       place});
      lengths.push_back(e.value.ticks);
      if (s.tieOut) ties.push_back({Tie, place});
    }
    if (droppedNotes > 0) steps.report(t, leftOutReport(droppedNotes));
    // A rest where every timer runs past the next moment.
    int shortest = steps.shortestRunning();
    for (int l : lengths) shortest = std::min(shortest, l);
    if (next != UINT32_MAX && next - t >= 4 && uint32_t(shortest) > next - t && room > 0) {
      const Value v = restValue(int(std::min<uint32_t>(next - t, wholeTicks)) & ~1);
      const int position = freeRestPosition(used);
      if (v.ticks > 0 && position >= 0) {
        slots.push_back(
            {makeSymbolCode(Rest + v.kind - 1, 0, 0, v.triplet ? 1 : 0), uint8_t(position)});
        lengths.push_back(v.ticks);
      }
    }
    if (slots.empty()) return true;
    chordForms(slots);
    if (!steps.timedStep(slots, lengths)) return false;
    return ties.empty() || steps.zeroTimeStep(ties);
  }

  const XmlScore& score_;
  const MusicXmlImportOptions& options_;
  ImportedSong& out_;
  int firstPart_ = -1;
  std::vector<std::pair<uint32_t, int>> keys_;  // tick, key 0..14
  std::vector<Symbol> symbols_;
  std::vector<std::pair<uint32_t, std::string>> later_;  // reports before the steps
};

}  // namespace

bool importMusicXml(const XmlScore& score, const MusicXmlImportOptions& options, ImportedSong& out,
                    std::string& error) {
  return Importer(score, options, out).run(error);
}

}  // namespace songtools

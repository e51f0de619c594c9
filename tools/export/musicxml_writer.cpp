#include "tools/export/musicxml_writer.hpp"

#include <algorithm>
#include <cstdio>

namespace songtools {

namespace {

// Durations are written in ticks as they stand, so this must agree with the quarter of 48 ticks in
// both tables below.
constexpr int divisionsPerQuarter = 48;  // the tick

// The written value of each note kind 1..10 (index kind - 1).
constexpr WrittenValue KindValues[10] = {
    {192, "whole", false, false}, {144, "half", true, false},    {96, "half", false, false},
    {72, "quarter", true, false}, {48, "quarter", false, false}, {36, "eighth", true, false},
    {24, "eighth", false, false}, {18, "16th", true, false},     {12, "16th", false, false},
    {6, "32nd", false, false},
};

// What a duration is made of, longest first; the triplet values come in
// only where the plain ones leave a remainder they cannot make.
constexpr WrittenValue PieceValues[] = {
    {192, "whole", false, false},  {144, "half", true, false},   {128, "half", false, true},
    {96, "half", false, false},    {72, "quarter", true, false}, {64, "quarter", false, true},
    {48, "quarter", false, false}, {36, "eighth", true, false},  {32, "eighth", false, true},
    {24, "eighth", false, false},  {18, "16th", true, false},    {16, "16th", false, true},
    {12, "16th", false, false},    {9, "32nd", true, false},     {8, "32nd", false, true},
    {6, "32nd", false, false},     {4, "64th", false, true},     {3, "64th", false, false},
    {2, "128th", false, true},
};

// Indexed by a note's degree, which must lie in 0 (C) to 6 (B).
constexpr const char* StepLetters = "CDEFGAB";

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // Control characters have no place in XML 1.0.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

// One written note or rest of a voice: a chord of notes, a rest, or the
// part of either that falls into one measure (or one of the values that
// part is made of).
struct Piece {
  uint32_t start = 0;
  WrittenValue value;
  bool rest = false;
  int position = 0;                        // a rest's pitch position
  std::vector<const TimelineNote*> notes;  // chord members, lowest slot first
  std::vector<bool> tieStart, tieStop;     // per member
  bool firstOfNote = true;                 // shows the written accidental
  bool stemDown = false;
  bool tupletStart = false, tupletStop = false;
  std::vector<const char*> beams;  // per beam level from 1: begin, continue, ...
  uint32_t end() const { return start + uint32_t(value.ticks); }
};

// The notes and rests of one staff, chords joined.
struct Item {
  uint32_t start = 0;
  int length = 0;
  bool rest = false;
  int position = 0;  // a rest's pitch position
  WrittenValue value;
  // These point into the song's timeline, which must stay in place while items and pieces are in
  // use.
  std::vector<const TimelineNote*> notes;
  uint32_t end() const { return start + uint32_t(length); }
};

std::vector<Item> itemsOfStaff(const ScoreTimeline& t, int staff) {
  std::vector<Item> items;
  for (const TimelineNote& n : t.notes) {
    if (n.staff != staff) continue;
    WrittenValue v = KindValues[n.value - 1];
    v.ticks = n.length;
    v.triplet = n.triplet;
    if (!n.rest) {
      auto same = std::find_if(items.begin(), items.end(), [&](const Item& i) {
        return !i.rest && i.start == n.start && i.length == n.length &&
               i.value.triplet == n.triplet && i.value.type == v.type && i.value.dot == v.dot;
      });
      if (same != items.end()) {
        same->notes.push_back(&n);
        continue;
      }
    }
    Item item;
    item.start = n.start;
    item.length = n.length;
    item.rest = n.rest;
    item.position = n.position;
    item.value = v;
    if (!n.rest) item.notes.push_back(&n);
    items.push_back(item);
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return a.start < b.start; });
  return items;
}

// A part of an item inside one measure, with the voice it goes to.
struct Segment {
  // Points into the staff's item list, which score() keeps unchanged until the last measure is
  // written.
  const Item* item = nullptr;
  uint32_t start = 0, end = 0;
  int voice = 0;
};

// The pieces a segment is written as: the item's own value when it is
// whole, else the values its duration is made of, tied.
std::vector<Piece> piecesOf(const Segment& s) {
  const Item& item = *s.item;
  std::vector<WrittenValue> values;
  if (s.start == item.start && s.end == item.end())
    values.push_back(item.value);
  else
    values = writtenValues(int(s.end - s.start));
  std::vector<Piece> pieces;
  uint32_t at = s.start;
  for (size_t k = 0; k < values.size(); ++k) {
    Piece p;
    p.start = at;
    p.value = values[k];
    p.rest = item.rest;
    p.position = item.position;
    p.notes = item.notes;
    p.firstOfNote = at == item.start;
    if (!item.notes.empty()) p.stemDown = item.notes.front()->stemDown;
    const bool first = at == item.start;
    at += uint32_t(values[k].ticks);
    const bool last = at == item.end();
    for (const TimelineNote* n : item.notes) {
      p.tieStop.push_back(first ? n->tieStop : true);
      p.tieStart.push_back(last ? n->tieStart : true);
    }
    pieces.push_back(p);
  }
  return pieces;
}

// Tuplet brackets over the runs of triplet pieces of a voice: a bracket
// closes when its pieces fill the time of two of its first piece's value,
// or where the run ends.
void markTuplets(std::vector<Piece>& pieces) {
  int filled = 0, target = 0;
  bool open = false;
  for (size_t i = 0; i < pieces.size(); ++i) {
    Piece& p = pieces[i];
    if (!p.value.triplet) continue;
    if (!open) {
      p.tupletStart = true;
      open = true;
      filled = 0;
      target = 3 * p.value.ticks;
    }
    filled += p.value.ticks;
    const bool nextJoins =
        i + 1 < pieces.size() && pieces[i + 1].value.triplet && pieces[i + 1].start == p.end();
    if (filled >= target || !nextJoins) {
      p.tupletStop = true;
      open = false;
    }
  }
}

// The beams a value takes: one for an eighth, two for a 16th, ...
int beamCount(const WrittenValue& v) {
  static constexpr struct {
    const char* type;
    int beams;
  } Counts[] = {{"eighth", 1}, {"16th", 2}, {"32nd", 3}, {"64th", 4}, {"128th", 5}};
  for (const auto& c : Counts)
    if (std::string(v.type) == c.type) return c.beams;
  return 0;
}

// Beams over the notes of a voice grouped by beat: the notes of eighths
// and shorter that follow one another without a rest or a gap inside one
// quarter-note beat of the measure (which starts at `measureStart`) are
// beamed together; a shorter note alone at its level takes a hook.
void markBeams(std::vector<Piece>& pieces, uint32_t measureStart) {
  auto beatOf = [&](uint32_t t) { return (t - measureStart) / divisionsPerQuarter; };
  for (size_t first = 0; first < pieces.size();) {
    size_t last = first;
    auto beamable = [&](const Piece& p) { return !p.rest && beamCount(p.value) > 0; };
    if (beamable(pieces[first])) {
      const uint32_t beat = beatOf(pieces[first].start);
      while (last + 1 < pieces.size() && beamable(pieces[last + 1]) &&
             pieces[last + 1].start == pieces[last].end() &&
             beatOf(pieces[last + 1].start) == beat && beatOf(pieces[last + 1].end() - 1) == beat)
        ++last;
      if (beatOf(pieces[first].end() - 1) != beat) last = first;
    }
    if (last > first) {
      const size_t n = last - first + 1;
      for (int level = 1; level <= 5; ++level) {
        auto has = [&](size_t i) { return beamCount(pieces[first + i].value) >= level; };
        for (size_t i = 0; i < n; ++i) {
          if (!has(i)) continue;
          const bool before = i > 0 && has(i - 1), after = i + 1 < n && has(i + 1);
          pieces[first + i].beams.push_back(before && after ? "continue"
                                            : after         ? "begin"
                                            : before        ? "end"
                                            : i == 0        ? "forward hook"
                                                            : "backward hook");
        }
      }
    }
    first = last + 1;
  }
}

class Writer {
 public:
  explicit Writer(const MusicXmlSong& song) : song_(song) {}

  std::string score() {
    header();
    const ScoreTimeline& t = song_.timeline;
    std::vector<uint32_t> starts{0};
    for (const TimelineBar& b : t.bars) {
      if (b.time < t.end) starts.push_back(b.time);
    }
    const std::vector<Item> staves[2] = {itemsOfStaff(t, 1), itemsOfStaff(t, 2)};
    size_t key = 0;  // next entry of t.keys
    int lastLength = -1;
    for (size_t m = 0; m < starts.size(); ++m) {
      const uint32_t a = starts[m];
      const uint32_t b = m + 1 < starts.size() ? starts[m + 1] : t.end;
      const TimelineBar* closing = nullptr;
      for (const TimelineBar& bar : t.bars) {
        if (bar.time == b) closing = &bar;
      }
      out_ += "    <measure number=\"" + std::to_string(m + 1) + "\">\n";
      // Keys from before the measure's start.
      int keyHere = -1;
      for (; key < t.keys.size() && t.keys[key].time <= a; ++key) keyHere = t.keys[key].key;
      attributes(m == 0, keyHere, int(b - a), lastLength);
      lastLength = int(b - a);
      if (m == 0) metronome();
      // Keys inside the measure go into its first voice.
      std::vector<TimelineKey> inside;
      for (; key < t.keys.size() && t.keys[key].time < b; ++key) inside.push_back(t.keys[key]);
      bool first = true;
      for (int staff = 1; staff <= 2; ++staff)
        writeStaff(staff, staves[staff - 1], a, b, first, inside);
      // The second bar-line glyph is drawn thin and thick; a single bar
      // line that closes the song is written, so that the song's end
      // shows it.
      if (closing && closing->doubleBar)
        out_ += "      <barline location=\"right\"><bar-style>light-heavy</bar-style></barline>\n";
      else if (closing && b == t.end)
        out_ += "      <barline location=\"right\"><bar-style>regular</bar-style></barline>\n";
      out_ += "    </measure>\n";
    }
    out_ += "  </part>\n</score-partwise>\n";
    return out_;
  }

 private:
  void header() {
    out_ +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
        "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
        "\"http://www.musicxml.org/dtds/partwise.dtd\">\n"
        "<score-partwise version=\"4.0\">\n";
    // An empty title leaves the work element out altogether.
    if (!song_.title.empty())
      out_ += "  <work><work-title>" + escaped(song_.title) + "</work-title></work>\n";
    // MusicXML counts MIDI channels and programs from 1, the song from 0.
    out_ +=
        "  <identification><encoding><software>TAVRI</software></encoding></identification>\n"
        "  <part-list>\n"
        "    <score-part id=\"P1\">\n"
        "      <part-name print-object=\"no\"></part-name>\n"
        "      <score-instrument id=\"P1-I1\"><instrument-name>Program " +
        std::to_string(song_.voice + 1) +
        "</instrument-name></score-instrument>\n"
        "      <midi-instrument id=\"P1-I1\"><midi-channel>" +
        std::to_string(song_.channel + 1) + "</midi-channel><midi-program>" +
        std::to_string(song_.voice + 1) +
        "</midi-program></midi-instrument>\n"
        "    </score-part>\n"
        "  </part-list>\n"
        "  <part id=\"P1\">\n";
  }

  // MusicXML fixes the order of these elements: divisions, key, time, staves, clefs. The key is
  // written in the first measure even when none is set, then as key 0, and later only when it
  // changes.
  void attributes(bool first, int key, int length, int lastLength) {
    std::string a;
    if (first) a += "        <divisions>" + std::to_string(divisionsPerQuarter) + "</divisions>\n";
    if (first || key >= 0)
      a += "        <key><fifths>" + std::to_string(keyFifths(std::max(key, 0))) +
           "</fifths></key>\n";
    if (length != lastLength) {
      for (int beatType : {4, 8, 16, 32, 64}) {
        // Takes the coarsest beat that divides the measure evenly: 144 ticks make 3/4, while 72
        // ticks fail with quarters and become 3/8. A length that is not a multiple of 3 fits none
        // of them, and no time signature is written.
        if (length * beatType % 192 != 0) continue;
        a += "        <time><beats>" + std::to_string(length * beatType / 192) +
             "</beats><beat-type>" + std::to_string(beatType) + "</beat-type></time>\n";
        break;
      }
      // The first measure still needs a time signature, so 4/4 stands in when no beat type fits.
      if (first && a.find("<time>") == std::string::npos)
        a += "        <time><beats>4</beats><beat-type>4</beat-type></time>\n";
    }
    if (first)
      a += "        <staves>2</staves>\n"
           "        <clef number=\"1\"><sign>G</sign><line>2</line></clef>\n"
           "        <clef number=\"2\"><sign>F</sign><line>4</line></clef>\n";
    if (!a.empty()) out_ += "      <attributes>\n" + a + "      </attributes>\n";
  }

  // Play's quarter note lasts 57,600,000 / tempo microseconds: the tempo
  // number times 25/24 quarter notes a minute.
  void metronome() {
    char mark[16], sound[24];
    std::snprintf(mark, sizeof mark, "%d", (song_.tempo * 25 + 12) / 24);
    std::snprintf(sound, sizeof sound, "%.4f", song_.tempo * 25.0 / 24.0);
    out_ += std::string("      <direction placement=\"above\">\n") +
            "        <direction-type><metronome><beat-unit>quarter</beat-unit><per-minute>" + mark +
            "</per-minute></metronome></direction-type>\n" + "        <staff>1</staff>\n" +
            "        <sound tempo=\"" + sound + "\"/>\n      </direction>\n";
  }

  // Voice numbers must differ across the two staves. The first four voices take 1 to 4 on staff 1
  // and 5 to 8 on staff 2; the fifth is 13 or 21. This holds up to 12 voices a staff, as a
  // thirteenth on staff 1 would also be 21.
  static int voiceNumber(int staff, int voice) {  // voice from 1
    return voice <= 4 ? (staff - 1) * 4 + voice : 8 + (staff - 1) * 8 + voice;
  }

  void writeStaff(int staff, const std::vector<Item>& items, uint32_t a, uint32_t b, bool& first,
                  std::vector<TimelineKey>& keys) {
    std::vector<Segment> segments;
    std::vector<uint32_t> voiceEnds;
    for (const Item& item : items) {
      if (item.end() <= a || item.start >= b) continue;
      Segment s{&item, std::max(item.start, a), std::min(item.end(), b), 0};
      size_t v = 0;
      while (v < voiceEnds.size() && voiceEnds[v] > s.start) ++v;
      if (v == voiceEnds.size()) voiceEnds.push_back(0);
      voiceEnds[v] = s.end;
      s.voice = int(v) + 1;
      segments.push_back(s);
    }
    if (segments.empty()) {
      if (!first)
        out_ += "      <backup><duration>" + std::to_string(b - a) + "</duration></backup>\n";
      out_ += "      <note><rest measure=\"yes\"/><duration>" + std::to_string(b - a) +
              "</duration><voice>" + std::to_string(voiceNumber(staff, 1)) + "</voice><staff>" +
              std::to_string(staff) + "</staff></note>\n";
      first = false;
      return;
    }
    for (int voice = 1; voice <= int(voiceEnds.size()); ++voice) {
      std::vector<Piece> pieces;
      for (const Segment& s : segments) {
        if (s.voice != voice) continue;
        const std::vector<Piece> more = piecesOf(s);
        pieces.insert(pieces.end(), more.begin(), more.end());
      }
      markTuplets(pieces);
      markBeams(pieces, a);
      if (!first)
        out_ += "      <backup><duration>" + std::to_string(b - a) + "</duration></backup>\n";
      uint32_t at = a;
      const int number = voiceNumber(staff, voice);
      auto forwardTo = [&](uint32_t to) {
        if (to <= at) return;
        out_ += "      <forward><duration>" + std::to_string(to - at) + "</duration><voice>" +
                std::to_string(number) + "</voice><staff>" + std::to_string(staff) +
                "</staff></forward>\n";
        at = to;
      };
      const bool keysHere = first;
      for (const Piece& p : pieces) {
        if (keysHere) keysBefore(keys, p.start, at, forwardTo);
        forwardTo(p.start);
        note(p, staff, number);
        at = p.end();
      }
      if (keysHere) keysBefore(keys, b, at, forwardTo);
      // Each voice fills its measure, so that the measure is as long in
      // every voice.
      forwardTo(b);
      first = false;
    }
  }

  template <class Forward>
  void keysBefore(std::vector<TimelineKey>& keys, uint32_t until, uint32_t at,
                  const Forward& forwardTo) {
    // A key in a gap is reached by a forward. One that falls inside a sounding note cannot split
    // it and is written after it: with a note from 0 to 96, a key at 48 lands at 96. The position
    // passed in goes stale after a forward, which does no harm because forwardTo checks the
    // current one itself.
    while (!keys.empty() && keys.front().time <= until) {
      if (keys.front().time > at) forwardTo(keys.front().time);
      out_ += "      <attributes><key><fifths>" + std::to_string(keyFifths(keys.front().key)) +
              "</fifths></key></attributes>\n";
      // Removed once written, so that the next call goes on with the keys that remain.
      keys.erase(keys.begin());
    }
  }

  void note(const Piece& p, int staff, int voice) {
    const size_t members = p.rest ? 1 : p.notes.size();
    for (size_t k = 0; k < members; ++k) {
      out_ += "      <note>\n";
      if (k > 0) out_ += "        <chord/>\n";
      if (p.rest) {
        // Where the editor draws it, as a pitch of the staff's clef.
        const int steps = 28 - p.position;
        out_ += std::string("        <rest><display-step>") + StepLetters[steps % 7] +
                "</display-step><display-octave>" + std::to_string(steps / 7 + 2) +
                "</display-octave></rest>\n";
      } else {
        const TimelineNote& n = *p.notes[k];
        out_ += "        <pitch><step>";
        out_ += StepLetters[n.degree];
        out_ += "</step>";
        if (n.alter != 0) out_ += "<alter>" + std::to_string(n.alter) + "</alter>";
        out_ += "<octave>" + std::to_string(n.octave) + "</octave></pitch>\n";
      }
      out_ += "        <duration>" + std::to_string(p.value.ticks) + "</duration>\n";
      const bool tieStop = !p.rest && p.tieStop[k], tieStart = !p.rest && p.tieStart[k];
      if (tieStop) out_ += "        <tie type=\"stop\"/>\n";
      if (tieStart) out_ += "        <tie type=\"start\"/>\n";
      out_ += "        <voice>" + std::to_string(voice) + "</voice>\n";
      out_ += std::string("        <type>") + p.value.type + "</type>\n";
      if (p.value.dot) out_ += "        <dot/>\n";
      if (!p.rest && p.firstOfNote) {
        static constexpr const char* Accidentals[4] = {nullptr, "flat", "sharp", "natural"};
        if (const char* a = Accidentals[p.notes[k]->accidental])
          out_ += std::string("        <accidental>") + a + "</accidental>\n";
      }
      if (p.value.triplet)
        out_ +=
            "        <time-modification><actual-notes>3</actual-notes>"
            "<normal-notes>2</normal-notes></time-modification>\n";
      if (!p.rest && std::string(p.value.type) != "whole")
        out_ += std::string("        <stem>") + (p.stemDown ? "down" : "up") + "</stem>\n";
      out_ += "        <staff>" + std::to_string(staff) + "</staff>\n";
      for (size_t level = 0; k == 0 && level < p.beams.size(); ++level)
        out_ += "        <beam number=\"" + std::to_string(level + 1) + "\">" + p.beams[level] +
                "</beam>\n";
      std::string notations;
      if (tieStop) notations += "<tied type=\"stop\"/>";
      if (tieStart) notations += "<tied type=\"start\"/>";
      if (k == 0 && p.tupletStart) notations += "<tuplet type=\"start\" bracket=\"yes\"/>";
      if (k == 0 && p.tupletStop) notations += "<tuplet type=\"stop\"/>";
      if (!notations.empty()) out_ += "        <notations>" + notations + "</notations>\n";
      out_ += "      </note>\n";
    }
  }

  const MusicXmlSong& song_;
  std::string out_;
};

}  // namespace

// Greedy, longest value first: 60 ticks become 48 and 12, and anything over 192 starts with whole
// notes. Zero or less gives an empty list.
std::vector<WrittenValue> writtenValues(int ticks) {
  std::vector<WrittenValue> out;
  // A duration of whole 64ths takes plain values alone.
  const bool plain = ticks % 3 == 0;
  while (ticks > 0) {
    const WrittenValue* pick = nullptr;
    for (const WrittenValue& v : PieceValues) {
      if (plain && v.triplet) continue;
      // A remainder of 1 could not be written, so a value that leaves it is passed over: for 10
      // ticks, 9 is refused and 8 and 2 are taken.
      const int rest = ticks - v.ticks;
      if (rest == 0 || rest >= 2) {
        pick = &v;
        break;
      }
    }
    if (!pick) break;  // 1 tick: nothing writes it (no song has an odd tick)
    out.push_back(*pick);
    ticks -= pick->ticks;
  }
  return out;
}

// Each call gets a fresh Writer, so no text is carried from one score to the next.
std::string musicXmlScore(const MusicXmlSong& song) { return Writer(song).score(); }

}  // namespace songtools

/*
 * Turns the bytes of a MusicXML score into an XmlScore in two passes. readMusicXml() unpacks an
 * archive if there is one, parses the XML and hands the tree to Reader, which walks it part by
 * part and measure by measure. Notes, keys, tempos and bar lines are first kept relative to their
 * measure, because a later part may still lengthen an earlier measure. place() therefore runs
 * last, when the longest length of each measure is known, and makes the times absolute. What stops
 * the reading comes back as false with a reason; notes left out and repeat signs are counted and
 * listed in `skipped`.
 */
#include "tools/import/musicxml_reader.hpp"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

namespace songtools {

namespace {

constexpr int quarter = 48;  // the score's ticks a quarter note
// No score is this large; a larger file inside an archive is refused
// before it is unpacked.
constexpr zip_uint64_t largestScore = 64u << 20;

// --- The archive --------------------------------------------------------

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};

// Fills `out` with one entry, unpacked whole to the size the archive states for it. That size is
// checked against the limit before memory is taken, and a read that comes back shorter counts as
// damage.
bool unpackEntry(zip_t* zip, zip_int64_t index, std::vector<uint8_t>& out, std::string& error) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(zip, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
    error = "the archive's entry cannot be read";
    return false;
  }
  if (st.size > largestScore) {
    error = std::string("the archive's ") + st.name + " is larger than a score can be";
    return false;
  }
  zip_file_t* file = zip_fopen_index(zip, zip_uint64_t(index), 0);
  if (!file) {
    error = std::string("the archive's ") + st.name + " cannot be unpacked";
    return false;
  }
  out.assign(size_t(st.size), 0);
  const zip_int64_t got = out.empty() ? 0 : zip_fread(file, out.data(), out.size());
  zip_fclose(file);
  if (got != zip_int64_t(out.size())) {
    error = std::string("the archive's ") + st.name + " is damaged";
    return false;
  }
  return true;
}

std::string attribute(xmlNode* node, const char* name) {
  xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!v) return "";
  std::string s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

bool named(xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Accepts a null node, so calls can be chained: child(child(root, "rootfiles"), "rootfile") is
// null if either step is missing. It looks at direct children and gives the first match.
xmlNode* child(xmlNode* node, const char* name) {
  for (xmlNode* c = node ? node->children : nullptr; c; c = c->next)
    if (named(c, name)) return c;
  return nullptr;
}

std::string text(xmlNode* node) {
  if (!node) return "";
  xmlChar* v = xmlNodeGetContent(node);
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  const size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The whole trimmed text must be one finite number: "12" gives 12, while "12a", "inf" and an empty
// or missing element give `otherwise`.
double number(xmlNode* node, double otherwise) {
  const std::string s = text(node);
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  return s.empty() || *end != '\0' || !std::isfinite(v) ? otherwise : v;
}

// A whole number of an element, kept in lowest..highest; `otherwise`
// when the element holds none.
int integer(xmlNode* node, int otherwise, int lowest, int highest) {
  // Clamping comes before rounding so that a huge number cannot overflow the int; `otherwise`
  // passes through the same clamp. Halves round away from zero: an <alter> of 0.5 becomes 1.
  const double v = number(node, otherwise);
  return int(std::lround(std::clamp(v, double(lowest), double(highest))));
}

struct XmlDocCloser {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using XmlDoc = std::unique_ptr<xmlDoc, XmlDocCloser>;

XmlDoc parse(const std::vector<uint8_t>& bytes, std::string& error) {
  // No network, no DTD, no entities substituted: the file alone.
  XmlDoc doc(xmlReadMemory(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()), nullptr,
                           nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) {
    // libxml2 keeps its last error even with the printing turned off. Its messages end in a line
    // break, trimmed below so that the reason stays on one line.
    const xmlError* e = xmlGetLastError();
    error = "not well-formed XML";
    if (e && e->message) {
      std::string m = e->message;
      while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
      error += " (line " + std::to_string(e->line) + ": " + m + ")";
    }
  }
  return doc;
}

// The score inside an .mxl archive.
bool scoreOfArchive(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& score,
                    std::string& error) {
  zip_error_t ze;
  zip_error_init(&ze);
  // The 0 leaves `bytes` with the caller: libzip reads them in place, so they must outlive `zip`.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &ze);
  std::unique_ptr<zip_t, ZipCloser> zip(source ? zip_open_from_source(source, ZIP_RDONLY, &ze)
                                               : nullptr);
  if (!zip) {
    // A failed open leaves the source to be freed here; after a successful one the zip_t owns it
    // and frees it when discarded.
    if (source) zip_source_free(source);
    error = std::string("not a readable compressed score: ") + zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return false;
  }
  zip_error_fini(&ze);
  std::string path;
  const zip_int64_t container = zip_name_locate(zip.get(), "META-INF/container.xml", 0);
  if (container >= 0) {
    std::vector<uint8_t> xml;
    if (!unpackEntry(zip.get(), container, xml, error)) return false;
    std::string ignored;
    // A container that does not parse is no error: `root` stays null, `path` stays empty and the
    // search by file name takes over.
    XmlDoc doc = parse(xml, ignored);
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    for (xmlNode* r = child(child(root, "rootfiles"), "rootfile"); r && path.empty(); r = r->next) {
      if (!named(r, "rootfile")) continue;
      const std::string type = attribute(r, "media-type");
      if (type.empty() || type.find("musicxml") != std::string::npos)
        path = attribute(r, "full-path");
    }
  }
  zip_int64_t index = path.empty() ? -1 : zip_name_locate(zip.get(), path.c_str(), 0);
  // Runs when the container gave no path or named an entry the archive lacks, and stops at the
  // first name that fits.
  for (zip_int64_t i = 0; index < 0 && i < zip_get_num_entries(zip.get(), 0); ++i) {
    const std::string name = zip_get_name(zip.get(), zip_uint64_t(i), 0);
    const auto endsWith = [&](const char* e) {
      return name.size() > std::strlen(e) &&
             name.compare(name.size() - std::strlen(e), std::string::npos, e) == 0;
    };
    if (name.rfind("META-INF/", 0) != 0 && (endsWith(".musicxml") || endsWith(".xml"))) index = i;
  }
  if (index < 0) {
    error = "the compressed score holds no MusicXML file";
    return false;
  }
  return unpackEntry(zip.get(), index, score, error);
}

// --- The score ----------------------------------------------------------

int degreeOf(const std::string& step) {
  static const std::string Letters = "CDEFGAB";
  const size_t d = step.size() == 1 ? Letters.find(step[0]) : std::string::npos;
  return d == std::string::npos ? -1 : int(d);
}

struct Transposition {
  int diatonic = 0, chromatic = 0, octaves = 0;
};

// A written pitch as it sounds.
void transpose(const Transposition& t, int& degree, int& alter, int& octave) {
  static constexpr int Scale[7] = {0, 2, 4, 5, 7, 9, 11};
  if (t.diatonic == 0 && t.chromatic == 0 && t.octaves == 0) return;
  // `midi` fixes how the note sounds and `steps` fixes its letter, counted in staff steps from the
  // C of octave 0; the alteration is what is left between the two. Written C4 with diatonic -1 and
  // chromatic -2 gives midi 58 and steps 27, so octave 3, degree 6 and alter 58 - 59 = -1: B flat
  // 3.
  const int midi = 12 * (octave + 1) + Scale[degree] + alter + t.chromatic + 12 * t.octaves;
  int steps = 7 * octave + degree + t.diatonic + 7 * t.octaves;
  // Integer division rounds towards zero, so negative steps are rounded down by hand to keep the
  // degree in 0..6: -1 gives octave -1 and degree 6.
  octave = steps >= 0 ? steps / 7 : -((6 - steps) / 7);
  degree = steps - 7 * octave;
  alter = midi - (12 * (octave + 1) + Scale[degree]);
}

int transposedFifths(const Transposition& t, int fifths) {
  // A semitone up is seven fifths up, counted round a circle of twelve. The remainder keeps its
  // sign, so the next two lines bring it to the shorter way round, -6..6. Chromatic -2 gives -14,
  // then -2, and C major becomes two flats.
  int shift = (t.chromatic * 7) % 12;
  if (shift > 6) shift -= 12;
  if (shift < -6) shift += 12;
  int f = fifths + shift;
  // Past seven sharps or flats the key becomes the one that sounds the same: 8 sharps turn into 4
  // flats.
  if (f > 7) f -= 12;
  if (f < -7) f += 12;
  return f;
}

bool heavyStyle(const std::string& style) {
  return style == "light-light" || style == "light-heavy" || style == "heavy-light" ||
         style == "heavy-heavy" || style == "heavy";
}

// Good for one score: the lengths, pending lists and counters are not reset after a read, and
// `score_` must outlive the Reader.
class Reader {
 public:
  explicit Reader(XmlScore& score) : score_(score) {}

  bool read(xmlNode* root, std::string& error) {
    if (named(root, "score-timewise")) {
      error = "the score is timewise; only partwise MusicXML is read";
      return false;
    }
    if (!named(root, "score-partwise")) {
      error = "no MusicXML score (the file's root is not <score-partwise>)";
      return false;
    }
    // Comes first so that a part's index follows the part-list, whatever order the <part> elements
    // stand in.
    readPartList(child(root, "part-list"));
    int index = 0;
    for (xmlNode* p = root->children; p; p = p->next) {
      if (!named(p, "part")) continue;
      const std::string id = attribute(p, "id");
      auto known = std::find_if(score_.parts.begin(), score_.parts.end(),
                                [&](const XmlPart& part) { return part.id == id; });
      int partIndex = int(known - score_.parts.begin());
      if (known == score_.parts.end()) {
        score_.parts.push_back({id, -1, -1});
        partIndex = int(score_.parts.size()) - 1;
      }
      readPart(p, partIndex);
      ++index;
    }
    if (index == 0) {
      error = "the score has no parts";
      return false;
    }
    place();
    return true;
  }

 private:
  void readPartList(xmlNode* list) {
    for (xmlNode* p = list ? list->children : nullptr; p; p = p->next) {
      if (!named(p, "score-part")) continue;
      XmlPart part;
      part.id = attribute(p, "id");
      if (xmlNode* m = child(p, "midi-instrument")) {
        const double channel = number(child(m, "midi-channel"), 0);
        const double program = number(child(m, "midi-program"), 0);
        // The file counts from 1 and the fields from 0: channel 10 is kept as 9. A number out of
        // range leaves the field at -1.
        if (channel >= 1 && channel <= 16) part.channel = int(channel) - 1;
        if (program >= 1 && program <= 128) part.program = int(program) - 1;
      }
      score_.parts.push_back(part);
    }
  }

  // Where the reading of a part stands.
  struct PartState {
    int part = 0;
    double divisions = 1;  // of a quarter note
    Transposition transposition;
    std::map<int, int> clefs;  // staff -> 0 G, 1 F, 2 C
    int measure = 0;
    double position = 0, longest = 0, chordStart = 0;  // ticks from the measure's start
    // With divisions 24, a duration of 12 is 12 * 48 / 24 = 24 ticks. A missing duration counts as
    // 0.
    double ticks(xmlNode* duration) const { return number(duration, 0) * quarter / divisions; }
    void advance(double by) {
      position = std::max(0.0, position + by);
      longest = std::max(longest, position);
    }
  };

  // The part's notes, timed from the starts of their measures; the
  // measures' lengths kept for place().
  void readPart(xmlNode* part, int partIndex) {
    // The state is new for each part but lives across its measures, so divisions, clefs and
    // transposition hold until they are changed, while the times start again at 0 with each
    // measure.
    PartState st;
    st.part = partIndex;
    for (xmlNode* m = part->children; m; m = m->next) {
      if (!named(m, "measure")) continue;
      st.position = st.longest = st.chordStart = 0;
      for (xmlNode* e = m->children; e; e = e->next) {
        if (named(e, "attributes")) {
          attributes(e, st);
        } else if (named(e, "backup")) {
          // Sets the position directly, never before the measure's start; `longest` keeps the
          // furthest point reached, so going back does not shorten the measure.
          st.position = std::max(0.0, st.position - st.ticks(child(e, "duration")));
        } else if (named(e, "forward")) {
          st.advance(st.ticks(child(e, "duration")));
        } else if (named(e, "note")) {
          note(e, st);
        } else if (named(e, "barline")) {
          barline(e, st.measure);
        } else if (named(e, "direction") || named(e, "sound")) {
          const double qpm = tempoOf(e);
          if (qpm > 0) pendingTempos_.push_back({st.measure, st.position, qpm});
        }
      }
      // Measures are matched between parts by counting them, not by their number attribute.
      // Growing the list here, even for an empty measure, also gives place() an entry for each
      // measure index in the pending lists.
      if (size_t(st.measure) >= lengths_.size()) lengths_.resize(size_t(st.measure) + 1, 0);
      lengths_[size_t(st.measure)] = std::max(lengths_[size_t(st.measure)], st.longest);
      ++st.measure;
    }
  }

  void attributes(xmlNode* e, PartState& st) {
    // A missing, zero or negative value leaves the former divisions in force, since ticks()
    // divides by them.
    if (xmlNode* d = child(e, "divisions"); d && number(d, 0) > 0) st.divisions = number(d, 1);
    // Read before the key below, which needs it to become the sounding key. A new <transpose>
    // replaces the former one whole, a missing child counting as 0.
    if (xmlNode* tr = child(e, "transpose")) {
      st.transposition.diatonic = integer(child(tr, "diatonic"), 0, -28, 28);
      st.transposition.chromatic = integer(child(tr, "chromatic"), 0, -48, 48);
      st.transposition.octaves = integer(child(tr, "octave-change"), 0, -4, 4);
    }
    for (xmlNode* c = e->children; c; c = c->next) {
      if (!named(c, "clef")) continue;
      const std::string staff = attribute(c, "number");
      const std::string sign = text(child(c, "sign"));
      st.clefs[staff.empty() ? 1 : std::atoi(staff.c_str())] = sign == "F"   ? 1
                                                               : sign == "C" ? 2
                                                                             : 0;
    }
    if (xmlNode* k = child(e, "key"); k && child(k, "fifths"))
      pendingKeys_.push_back(
          {st.measure, st.position, st.part,
           transposedFifths(st.transposition, integer(child(k, "fifths"), 0, -7, 7))});
  }

  void note(xmlNode* e, PartState& st) {
    const bool chord = child(e, "chord") != nullptr;
    // Grace notes leave before any time is counted, so they move neither the position nor a
    // chord's start.
    if (child(e, "grace")) {
      ++graceNotes_;
      return;
    }
    const double length = st.ticks(child(e, "duration"));
    // A chord note does not advance the time. After a quarter note at 0 the position is 48 but
    // chordStart is still 0, and a <chord> note that follows starts at 0 too.
    const double start = chord ? st.chordStart : st.position;
    if (!chord) {
      st.chordStart = st.position;
      st.advance(length);
    }
    // Tested after the position has moved: the cue note is left out, but the notes behind it must
    // keep their moments. The same goes for unpitched notes below.
    if (child(e, "cue")) {
      ++cueNotes_;
      return;
    }
    XmlNote n;
    n.start = start;
    n.length = length;
    n.part = st.part;
    n.measure = st.measure;
    n.order = int(score_.notes.size());
    if (xmlNode* v = child(e, "voice")) n.voice = integer(v, 1, 0, 1000000);
    if (xmlNode* s = child(e, "staff")) n.staff = integer(s, 1, 1, 1000000);
    n.clef = st.clefs.count(n.staff) ? st.clefs[n.staff] : 0;
    if (xmlNode* r = child(e, "rest")) {
      n.rest = true;
      n.measureRest = attribute(r, "measure") == "yes";
      // A rest is placed when both step and octave are given. No transposition is applied, since
      // this is a place on the staff and not a sound.
      const int d = degreeOf(text(child(r, "display-step")));
      if (d >= 0 && child(r, "display-octave")) {
        n.restPlaced = true;
        n.restDegree = d;
        n.restOctave = integer(child(r, "display-octave"), 4, -1, 10);
      }
    } else if (xmlNode* p = child(e, "pitch"); p && degreeOf(text(child(p, "step"))) >= 0) {
      n.degree = degreeOf(text(child(p, "step")));
      n.alter = integer(child(p, "alter"), 0, -2, 2);
      n.octave = integer(child(p, "octave"), 4, -1, 10);
      transpose(st.transposition, n.degree, n.alter, n.octave);
    } else {
      ++unpitched_;
      return;
    }
    notation(e, n);
    score_.notes.push_back(n);
  }

  // The note's ties, written value, stem and accidental.
  static void notation(xmlNode* e, XmlNote& n) {
    for (xmlNode* c = e->children; c; c = c->next) {
      if (named(c, "tie")) {
        (attribute(c, "type") == "start" ? n.tieStart : n.tieStop) = true;
      } else if (named(c, "notations")) {
        // A tie may stand as <tie>, as <tied> or as both. Either sets a flag and neither clears
        // one, so a note in the middle of a tied chain ends with both flags.
        for (xmlNode* d = c->children; d; d = d->next) {
          if (!named(d, "tied")) continue;
          const std::string type = attribute(d, "type");
          if (type == "start") n.tieStart = true;
          if (type == "stop") n.tieStop = true;
        }
      } else if (named(c, "dot")) {
        ++n.dots;
      }
    }
    // Dots and triplets are not in these lengths: a dotted quarter gives 48 with `dots` at 1. A
    // type outside the table leaves typeTicks at 0.
    static const std::map<std::string, int> TypeTicks = {
        {"breve", 384}, {"whole", 192}, {"half", 96}, {"quarter", 48},
        {"eighth", 24}, {"16th", 12},   {"32nd", 6},  {"64th", 3}};
    if (auto type = TypeTicks.find(text(child(e, "type"))); type != TypeTicks.end())
      n.typeTicks = type->second;
    if (xmlNode* tm = child(e, "time-modification"))
      n.triplet =
          number(child(tm, "actual-notes"), 0) == 3 && number(child(tm, "normal-notes"), 0) == 2;
    const std::string stem = text(child(e, "stem"));
    n.stem = stem == "up" ? 1 : stem == "down" ? 2 : 0;
    const std::string a = text(child(e, "accidental"));
    n.accidental = a.empty() ? 0 : a == "flat" ? 1 : a == "sharp" ? 2 : a == "natural" ? 3 : 4;
  }

  void barline(xmlNode* e, int measure) {
    const std::string location = attribute(e, "location");
    const std::string style = text(child(e, "bar-style"));
    if (child(e, "repeat")) ++repeats_;
    // A bar line without a location is the right one. The style "none" is stored as not given,
    // while a missing style counts as given.
    if (location.empty() || location == "right") {
      pendingBars_.push_back({measure, style != "none", heavyStyle(style)});
    } else if (location == "left" && measure > 0 && heavyStyle(style)) {
      // Bar lines are kept by the measure they close, so a heavy line at the left of a measure
      // goes to the one before it. The first measure has none before it, hence the test for
      // measure > 0.
      pendingBars_.push_back({measure - 1, true, true});
    }
  }

  // The quarter notes a minute a <direction> or <sound> sets; 0 for none.
  static double tempoOf(xmlNode* e) {
    xmlNode* sound = named(e, "sound") ? e : child(e, "sound");
    // A sound's tempo goes first. Without one, strtod reads an empty string as 0 and the loop
    // below tries the metronome marks until one gives a tempo.
    double qpm = sound ? std::strtod(attribute(sound, "tempo").c_str(), nullptr) : 0;
    for (xmlNode* dt = named(e, "direction") ? e->children : nullptr; dt && qpm <= 0;
         dt = dt->next) {
      if (!named(dt, "direction-type")) continue;
      if (xmlNode* mm = child(dt, "metronome")) qpm = metronome(mm);
    }
    return std::isfinite(qpm) && qpm > 0 ? qpm : 0;
  }

  // Quarter notes a minute of a metronome mark.
  static double metronome(xmlNode* mark) {
    const double perMinute = number(child(mark, "per-minute"), 0);
    const std::string unit = text(child(mark, "beat-unit"));
    static const std::map<std::string, double> Quarters = {
        {"breve", 8},    {"whole", 4},   {"half", 2},    {"quarter", 1},
        {"eighth", 0.5}, {"16th", 0.25}, {"32nd", 0.125}};
    const auto q = Quarters.find(unit);
    if (perMinute <= 0 || q == Quarters.end()) return 0;
    double quarters = q->second;
    if (child(mark, "beat-unit-dot")) quarters *= 1.5;
    // A dotted quarter at 80 gives 80 * 1.5 = 120 quarter notes a minute.
    return perMinute * quarters;
  }

  // Measure starts from the longest part's measures; every time made
  // absolute.
  void place() {
    // One more start than there are measures, the last being the end of the score: lengths 192 and
    // 144 give 0, 192 and 336.
    score_.measureStarts.assign(lengths_.size() + 1, 0);
    for (size_t m = 0; m < lengths_.size(); ++m)
      score_.measureStarts[m + 1] = score_.measureStarts[m] + lengths_[m];
    // Adds to the starts in place, so place() may run once for a score; a second run would shift
    // the notes again.
    for (XmlNote& n : score_.notes) n.start += score_.measureStarts[size_t(n.measure)];
    score_.bars.clear();
    for (size_t m = 0; m < lengths_.size(); ++m)
      score_.bars.push_back({score_.measureStarts[m + 1], false, false});
    // The flags are joined over the parts: a bar line written in one part is enough to mark it for
    // the whole score.
    for (const PendingBar& b : pendingBars_) {
      XmlBarLine& bar = score_.bars[size_t(b.measure)];
      bar.given = bar.given || b.given;
      bar.heavy = bar.heavy || b.heavy;
    }
    for (const PendingKey& k : pendingKeys_)
      score_.keys.push_back(
          {score_.measureStarts[size_t(k.measure)] + k.position, k.part, k.fifths});
    // Stable, so that keys at the same moment stay in the order they were read, part after part.
    std::stable_sort(score_.keys.begin(), score_.keys.end(),
                     [](const XmlKey& a, const XmlKey& b) { return a.time < b.time; });
    for (const PendingTempo& t : pendingTempos_)
      score_.tempos.push_back({score_.measureStarts[size_t(t.measure)] + t.position, t.qpm});
    std::stable_sort(score_.tempos.begin(), score_.tempos.end(),
                     [](const XmlTempo& a, const XmlTempo& b) { return a.time < b.time; });
    auto count = [&](int n, const char* one, const char* many) {
      if (n > 0) score_.skipped.push_back(std::to_string(n) + " " + (n == 1 ? one : many));
    };
    count(graceNotes_, "grace note is left out", "grace notes are left out");
    count(cueNotes_, "cue note is left out", "cue notes are left out");
    count(unpitched_, "unpitched note is left out", "unpitched notes are left out");
    count(repeats_, "repeat sign is not played (its bar line is kept)",
          "repeat signs are not played (their bar lines are kept)");
  }

  struct PendingBar {
    int measure;
    bool given, heavy;
  };
  struct PendingKey {
    int measure;
    double position;
    int part, fifths;
  };
  struct PendingTempo {
    int measure;
    double position, qpm;
  };

  XmlScore& score_;
  std::vector<double> lengths_;  // per measure, the longest part's
  std::vector<PendingBar> pendingBars_;
  std::vector<PendingKey> pendingKeys_;
  std::vector<PendingTempo> pendingTempos_;
  int graceNotes_ = 0, cueNotes_ = 0, unpitched_ = 0, repeats_ = 0;
};

}  // namespace

bool readMusicXml(const std::vector<uint8_t>& bytes, XmlScore& score, std::string& error) {
  score = {};
  std::vector<uint8_t> unpacked;
  const bool archive = bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == 'K';
  if (archive && !scoreOfArchive(bytes, unpacked, error)) return false;
  XmlDoc doc = parse(archive ? unpacked : bytes, error);
  if (!doc) return false;
  // The nodes belong to `doc`, which must stay alive through the read; the strings and numbers put
  // into the score are copies.
  return Reader(score).read(xmlDocGetRootElement(doc.get()), error);
}

}  // namespace songtools

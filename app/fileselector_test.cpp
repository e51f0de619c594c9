#include "app/fileselector.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/testing/session.hpp"
#include "base/hardware.hpp"
#include "base/options.hpp"
#include "machine/testing/recording_machine.hpp"

namespace {

using apptest::Session;
using pc98::MouseRight;

// The file commands' view: row 12 from column 13, one row of four.
const FileSelectorView commandView{};
constexpr int viewY = 16 * 11 + 8;  // text row 12
// Pointer x of the middle of a place, and the x of a text column by the
// selector's reckoning: column = (x + 1) / 8 + 1.
constexpr int placeX(int place) { return 8 * (17 + 14 * place); }
constexpr int columnX(int column) { return 8 * (column - 1); }

// Text as the text layer's dump shows it (UTF-8); the literals of this
// file are the program's Shift-JIS.
std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

std::string entries(std::vector<std::string> names) {
  std::string s;
  for (const std::string& n : names) {
    char e[32];
    std::snprintf(e, sizeof e, " %12s ", n.c_str());
    s += e;
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return std::string(12, ' ') + s;
}

// What the view shows at one moment: row 12 and the highlighted place.
struct Seen {
  std::string row;
  int place = -1;
};

class Selector : public ::testing::Test {
 protected:
  void SetUp() override { programOptions.displayScheme = 0; }
  void files(std::initializer_list<const char*> names) {
    for (const char* n : names) s_.folder.write(n, " 120   0   0\r\n");
  }
  // Looks at the view now and keeps what it shows.
  Session& look() {
    return s_.at([this](pc98::Machine&) {
      seen_.push_back({s_.textRow(12), s_.highlightedPlace(12, 13)});
    });
  }
  // Runs the selector over the script; the name chosen, or "-" for none.
  std::string run(const char* alwaysListed = nullptr) {
    char chosen[fileNameBytes] = "?";
    bool got = false;
    EXPECT_NO_THROW(got = selectFile("*.sdt", commandView, chosen, alwaysListed));
    return got ? std::string(chosen) : "-";
  }

  Session s_;
  std::vector<Seen> seen_;
};

TEST_F(Selector, SixFilesScrollForwardOnceThenNoFurther) {
  files({"A.SDT", "B.SDT", "C.SDT", "D.SDT", "E.SDT", "F.SDT", "NOTES.TXT"});
  s_.wait(20);
  look();
  s_.click(placeX(1), 300).wait(300);  // below the view
  look();
  s_.click(placeX(1), 300).wait(300);
  look();
  s_.type("\x0a").wait(20);  // down, on the only row: scrolls forward too
  look();
  s_.type("\x0d");
  EXPECT_EQ(run(), "E.SDT");
  ASSERT_EQ(seen_.size(), 4u);
  EXPECT_EQ(seen_[0].row, entries({"A.SDT", "B.SDT", "C.SDT", "D.SDT"}));
  EXPECT_EQ(seen_[0].place, 0);
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(seen_[i].row, entries({"E.SDT", "F.SDT"})) << i;
    EXPECT_EQ(seen_[i].place, 0) << i;
  }
}

TEST_F(Selector, FourFilesNeverScroll) {
  files({"A.SDT", "B.SDT", "C.SDT", "D.SDT"});
  s_.wait(20).click(placeX(2), 390).wait(300).type("\x0a").wait(20);
  s_.type("\x0c\x0c\x0c").wait(20).type("\x0c").wait(20);  // right to the last place, and once more
  look();
  s_.type("\x0d");
  EXPECT_EQ(run(), "D.SDT");
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].row, entries({"A.SDT", "B.SDT", "C.SDT", "D.SDT"}));
  EXPECT_EQ(seen_[0].place, 3);
}

TEST_F(Selector, KeysMoveTheHighlightAndTheViewAtItsEnds) {
  struct Case {
    const char* what;
    std::string keys;  // one key a pass
    std::vector<std::string> row;
    int place;
    std::string chosen;
  };
  const Case cases[] = {
      // Right on the last place with files behind: the view moves on and the
      // highlight stays on the last place, here a blank entry.
      {"right past the last place", "\x0c\x0c\x0c\x0c", {"E.SDT", "F.SDT"}, 3, "-"},
      // Left on place 0 of a scrolled view: back one row, highlight on place 0.
      {"left past place 0", "\x0a\x08", {"A.SDT", "B.SDT", "C.SDT", "D.SDT"}, 0, "A.SDT"},
      {"left then right", "\x0c\x0c\x08", {"A.SDT", "B.SDT", "C.SDT", "D.SDT"}, 1, "B.SDT"},
      {"up on the only row scrolls back",
       "\x0a\x0b",
       {"A.SDT", "B.SDT", "C.SDT", "D.SDT"},
       0,
       "A.SDT"},
      {"left on place 0 of the first view",
       "\x08",
       {"A.SDT", "B.SDT", "C.SDT", "D.SDT"},
       0,
       "A.SDT"},
      {"other bytes are dropped", "xq\x7f", {"A.SDT", "B.SDT", "C.SDT", "D.SDT"}, 0, "A.SDT"},
  };
  for (const Case& c : cases) {
    Session s;
    for (const char* n : {"A.SDT", "B.SDT", "C.SDT", "D.SDT", "E.SDT", "F.SDT"}) {
      s.folder.write(n, "");
    }
    Seen seen;
    s.wait(20);
    for (char k : c.keys) s.type(std::string(1, k)).wait(20);
    s.at([&](pc98::Machine&) { seen = {s.textRow(12), s.highlightedPlace(12, 13)}; });
    s.type("\r");
    char chosen[fileNameBytes];
    const bool got = selectFile("*.SDT", commandView, chosen);
    EXPECT_EQ(seen.row, entries(c.row)) << c.what;
    EXPECT_EQ(seen.place, c.place) << c.what;
    EXPECT_EQ(got ? std::string(chosen) : "-", c.chosen) << c.what;
  }
}

TEST_F(Selector, ClicksAroundTheViewScrollAndClicksInItChoose) {
  struct Case {
    const char* what;
    int x, y;
    bool fromScrolled;  // the view scrolled forward once before the click
    std::string after;  // first entry shown after the click, or the chosen name
  };
  const Case cases[] = {
      {"row 1", placeX(2), 0, true, "A.SDT"},
      {"row 11", 600, 16 * 10 + 15, true, "A.SDT"},
      {"row 12 column 12", columnX(12) + 6, viewY, true, "A.SDT"},
      {"row 12 column 1", 0, viewY, true, "A.SDT"},
      {"row 13", 8, 16 * 12, false, "E.SDT"},
      {"row 25", placeX(1), 399, false, "E.SDT"},
      {"row 12 column 69", columnX(69), viewY, false, "E.SDT"},
      {"row 12 column 80", 639, viewY, false, "E.SDT"},
      // (x + 1) / 8 + 1: x = 95 already counts as column 13, 542 still as 68.
      {"row 12 column 13", 95, viewY, false, "chosen A.SDT"},
      {"row 12 column 68", 542, viewY, false, "chosen D.SDT"},
  };
  for (const Case& c : cases) {
    Session s;
    for (const char* n : {"A.SDT", "B.SDT", "C.SDT", "D.SDT", "E.SDT", "F.SDT"}) {
      s.folder.write(n, "");
    }
    std::string first;
    s.wait(20);
    if (c.fromScrolled) s.type("\x0a").wait(20);
    // The pointer comes to rest first: over the view, that is pointing.
    s.move(c.x, c.y).wait(20).down().wait(50).up().wait(300);
    s.at([&](pc98::Machine&) { first = s.textRow(12).substr(12, 14); });
    s.type("\x1b");
    char chosen[fileNameBytes];
    const bool got = selectFile("*.sdt", commandView, chosen);
    if (got) {
      EXPECT_EQ("chosen " + std::string(chosen), c.after) << c.what;
    } else {
      char expected[32];
      std::snprintf(expected, sizeof expected, " %12s ", c.after.c_str());
      EXPECT_EQ(first, expected) << c.what;
    }
  }
}

TEST_F(Selector, PointingHighlightsAndAClickChoosesTheEntryUnderThePointer) {
  files({"A.SDT", "B.SDT", "C.SDT", "D.SDT"});
  // Pointed at place 2, then the right key highlights D; a click on place
  // 0 that comes with its motion (a tap, a quick click) takes A, under
  // the pointer, not the highlighted D.
  s_.wait(20).move(placeX(2), viewY).wait(20);
  look();
  s_.type("\x0c").wait(20);
  look();
  s_.move(placeX(0), viewY).down().wait(50).up();
  EXPECT_EQ(run(), "A.SDT");
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].place, 2);
  EXPECT_EQ(seen_[1].place, 3);
}

// Passes scripted one by one: each pass of the selector reads one key byte
// (0: none) and the mouse once, and once more in repeatDelay after a
// scroll.
struct MouseReading {
  int x, y;
  bool left = false, right = false;
};

std::string runPasses(const std::vector<int>& keys, const std::vector<MouseReading>& reads) {
  pc98::TemporaryFolder folder;
  for (const char* n : {"A.SDT", "B.SDT", "C.SDT", "D.SDT", "E.SDT", "F.SDT"}) folder.write(n, "");
  pc98::RecordingMachine m(folder.path());
  m.recordPortReads = false;
  attachMachine(&m);
  m.keys.assign(keys.begin(), keys.end());
  size_t next = 0;
  m.onInt33 = [&](pc98::Registers& r) {
    if (r.ax != 3) return;
    // Past the script the right button ends the selector.
    const MouseReading now = next < reads.size() ? reads[next++] : MouseReading{0, 0, false, true};
    r.ax = now.left ? 0xFFFF : 0;
    r.bx = now.right ? 0xFFFF : 0;
    r.cx = uint16_t(now.x);
    r.dx = uint16_t(now.y);
  };
  bool retrace = false;
  m.onIn = [&](uint16_t) -> uint8_t { return (retrace = !retrace) ? 0x20 : 0x00; };
  char chosen[fileNameBytes];
  return selectFile("*.sdt", commandView, chosen) ? std::string(chosen) : "-";
}

TEST(SelectorPasses, AKeyInAPassWithAMouseActionCountsOnlyForEscape) {
  const MouseReading away{300, 300}, place1{placeX(1), viewY}, below{placeX(1), 300, true},
      click1{placeX(1), viewY, true};
  struct Case {
    const char* what;
    std::vector<int> keys;
    std::vector<MouseReading> reads;
    std::string chosen;
  };
  const Case cases[] = {
      // The right key comes with the pointer's move onto place 1: dropped,
      // so Return takes B, not C.
      {"key while pointing", {0, 0x0C, 0x0D}, {away, place1, place1}, "B.SDT"},
      // A pointer resting over the view from the first pass on points
      // there once; keys of the later passes count.
      {"key after pointing", {0, 0x0C, 0x0D}, {place1, place1, place1}, "C.SDT"},
      {"escape while pointing", {0, 0x1B, 0x0D}, {away, place1, place1}, "-"},
      // A held button below the view scrolls; the right key of that pass is
      // dropped (the view shows E F and two blanks, place 0 stays E).
      {"key while scrolling", {0x0C, 0x0D}, {below, below, {300, 300}}, "E.SDT"},
      {"escape while scrolling", {0x1B, 0x0D}, {below, below, {300, 300}}, "-"},
      // The same keys without the mouse act.
      {"keys alone", {0x0C, 0x0D}, {away, away}, "B.SDT"},
      // A click takes the entry under the pointer, not the highlight the
      // keys moved on, also when the pointer did not move for it.
      {"click without motion after a key", {0, 0x0C, 0}, {place1, place1, click1}, "B.SDT"},
      {"click after keys moved away", {0, 0x0C, 0x0C, 0}, {away, away, away, click1}, "B.SDT"},
  };
  for (const Case& c : cases) EXPECT_EQ(runPasses(c.keys, c.reads), c.chosen) << c.what;
}

TEST_F(Selector, CancelAndBlankEntriesGiveNoName) {
  struct Case {
    const char* what;
    std::vector<const char*> files;
    std::function<void(Session&)> script;
    std::string chosen;
  };
  const Case cases[] = {
      {"lone ESC", {"A.SDT"}, [](Session& s) { s.type("\x1b"); }, "-"},
      {"right button", {"A.SDT"}, [](Session& s) { s.click(placeX(0), viewY, MouseRight); }, "-"},
      // A function key sends ESC and more bytes: no cancel.
      {"function key", {"A.SDT"}, [](Session& s) { s.type("\x1bS").wait(20).type("\r"); }, "A.SDT"},
      {"empty folder, Return", {}, [](Session& s) { s.type("\r"); }, "-"},
      {"blank entry clicked",
       {"A.SDT"},
       [](Session& s) { s.move(placeX(3), viewY).wait(20).down().wait(50).up(); },
       "-"},
      {"names match in either case", {"low.sdt"}, [](Session& s) { s.type("\r"); }, "low.sdt"},
  };
  for (const Case& c : cases) {
    Session s;
    for (const char* n : c.files) s.folder.write(n, "");
    s.wait(20);
    c.script(s);
    char chosen[fileNameBytes] = "?";
    const bool got = selectFile("*.sdt", commandView, chosen);
    EXPECT_EQ(got ? std::string(chosen) : "-", c.chosen) << c.what;
    EXPECT_EQ(got, chosen[0] != '\0') << c.what;
    EXPECT_EQ(s.machine.heap().blocks(), 0u) << c.what << ": the list is released";
    EXPECT_FALSE(s.machine.mouse().pointerShown()) << c.what;
    EXPECT_TRUE(s.machine.textLayer().cursorShown) << c.what;
  }
}

TEST_F(Selector, AnOfferedNameIsListedFirstUnlessTheFolderHasIt) {
  const char* newEntry = "新規.SDT";
  s_.wait(20);
  look();
  s_.type("\r");
  EXPECT_EQ(run(newEntry), newEntry);
  EXPECT_EQ(seen_.at(0).row, std::string(12, ' ') + utf8(u8"     新規.SDT"));

  Session s;
  s.folder.write("A.SDT", "");
  s.folder.write(utf8(u8"新規.sdt"), "");
  std::string row;
  s.wait(20).at([&](pc98::Machine&) { row = s.textRow(12); }).type("\x1b");
  char chosen[fileNameBytes];
  EXPECT_FALSE(selectFile("*.sdt", commandView, chosen, newEntry));
  EXPECT_EQ(row, entries({"A.SDT"}) + utf8(u8"      新規.sdt"));
}

TEST_F(Selector, WithoutMemoryForTheListAMessageAndNoName) {
  files({"A.SDT"});
  std::string message;
  s_.wait(20).at([&](pc98::Machine&) { message = s_.textRow(13); }).type("\r");
  s_.machine.heap().failAllocation(1);
  EXPECT_EQ(run(), "-");
  EXPECT_EQ(message, std::string(26, ' ') + utf8(u8"ﾒﾓﾘ不足(*fileList) [ﾘﾀｰﾝ]"));
  EXPECT_EQ(s_.textRow(13), "");
  EXPECT_EQ(s_.machine.mouse().showCounter, -1);  // never shown, never hidden
  EXPECT_TRUE(s_.machine.textLayer().cursorShown);
}

// The exact bytes of the first view and of a cancel, for each colour set.
TEST(SelectorOutput, ViewColoursFollowTheDisplayScheme) {
  struct Case {
    int16_t scheme;
    const char* normal;
    const char* highlight;
  };
  const Case cases[] = {
      {0, "\x1b[30m", "\x1b[40m"}, {1, "\x1b[37m", "\x1b[47m"}, {2, "\x1b[30m", "\x1b[40m"}};
  for (const Case& c : cases) {
    pc98::TemporaryFolder folder;
    folder.write("SONG.SDT", "");
    folder.write(utf8(u8"新規.SDT"), "");
    pc98::RecordingMachine m(folder.path());
    attachMachine(&m);
    m.onInt33 = [](pc98::Registers& r) {
      if (r.ax == 3) r.ax = 0, r.bx = 0xFFFF;  // the right button: cancel at once
    };
    programOptions.displayScheme = c.scheme;
    char chosen[fileNameBytes];
    EXPECT_FALSE(selectFile("*.sdt", commandView, chosen));
    const std::string n = c.normal;
    const std::string expected = "\x1b[>5h\x1b[12;13H" + std::string(c.highlight) +
                                 "     SONG.SDT " + n + "     新規.SDT " + n + "              " +
                                 n + "              " + n + "\n\x1b[12C" + "\x1b[>5l";
    EXPECT_EQ(m.consoleOutput, expected) << c.scheme;
    EXPECT_EQ(m.heap.blocks(), 0u);
  }
  programOptions.displayScheme = 0;
}

}  // namespace

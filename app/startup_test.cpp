#include "app/startup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "app/main.hpp"
#include "app/mainloop.hpp"
#include "base/hardware.hpp"
#include "base/options.hpp"
#include "base/resources.hpp"
#include "machine/testing/recording_machine.hpp"
#include "score/song.hpp"

namespace {

using Calls = std::vector<std::string>;

const std::string noMouseMessage = "ﾏｳｽﾄﾞﾗｲﾊﾞが組み込まれていません(MOUSE.SYS or MOUSE.COM)\n";

int run(std::vector<std::string> args) {
  args.insert(args.begin(), "TAVRI");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return tavriMain(int(args.size()), argv.data());
}

class Run : public ::testing::Test {
 protected:
  void SetUp() override {
    attachMachine(&machine_);
    machine_.recordPortReads = false;
    machine_.onInt33 = [this](pc98::Registers& r) {
      if (r.ax == 0 && driverInstalled_) r.ax = 0xFFFF, r.bx = 0;  // the PC-98 driver
      // Reads: both buttons up, the pointer on the row between the header
      // and the staff, which belongs to no region.
      if (r.ax == 3) r.ax = 0, r.bx = 0, r.cx = 300, r.dx = 16;
    };
    machine_.keys = {0x1B};  // a lone ESC ends the first pass of the main loop
  }

  // The calls from the one that equals first to the end.
  Calls from(const std::string& first) const {
    auto at = std::find(machine_.calls.begin(), machine_.calls.end(), first);
    return Calls(at, machine_.calls.end());
  }

  pc98::RecordingMachine machine_;
  bool driverInstalled_ = true;
};

const std::string mouseResetCall = "int33 ax=0000 bx=0000 cx=0000 dx=0000";

Calls analogPaletteLoad() {
  constexpr int levels[16][3] = {
      {0, 0, 0},   {0, 0, 15},   {15, 0, 0},  {15, 0, 15},  {0, 15, 0}, {0, 15, 15},
      {15, 15, 0}, {15, 15, 15}, {7, 7, 7},   {0, 0, 10},   {10, 0, 0}, {10, 0, 10},
      {0, 10, 0},  {0, 10, 10},  {10, 10, 0}, {10, 10, 10},
  };
  Calls c;
  char buf[16];
  for (int i = 0; i < 16; ++i) {
    const int values[4][2] = {
        {0xA8, i}, {0xAC, levels[i][0]}, {0xAA, levels[i][1]}, {0xAE, levels[i][2]}};
    for (const auto& v : values) {
      std::snprintf(buf, sizeof buf, "out %02x %02x", v[0], v[1]);
      c.push_back(buf);
    }
  }
  return c;
}

// Graphics off, identity palette, console restored: shutdown and the stop
// for lack of memory both end this way.
const Calls restoreCalls = {
    "int18 ax=4200 cx=c000",
    "out 6a 00",
    "out a6 00",
    "out a4 00",
    "out a2 0c",
    "out ae 04",
    "out aa 15",
    "out ac 26",
    "out a8 37",
    "console \x1b[>5l",
    "console \x1b[>1l",
    "console \x1b[2J",
    "console \x1b[37m",
};

TEST_F(Run, NoMouseDriverEndsWith255BeforeAnythingIsTouched) {
  driverInstalled_ = false;
  const std::vector<std::string> argumentLists[] = {{}, {"n"}, {"m", "c"}, {"f", "x", "-c"}};
  for (const auto& args : argumentLists) {
    machine_.clearCalls();
    machine_.consoleOutput.clear();
    EXPECT_EQ(run(args), 255) << args.size() << " arguments";
    EXPECT_EQ(machine_.calls, (Calls{mouseResetCall, "console " + noMouseMessage}));
    EXPECT_EQ(machine_.heap.blocks(), 0u);
  }
  EXPECT_EQ(programOptions.displayScheme, 0);  // the letters were read before the check
  EXPECT_EQ(programOptions.requestedDevice, 3);
}

TEST_F(Run, StartUpAndShutdownInOrder) {
  struct Case {
    std::vector<std::string> args;
    Calls graphics;  // what start-up's initGraphics writes
  };
  Calls analog = {"int18 ax=4200 cx=c000", "out 6a 01"};
  for (const std::string& c : analogPaletteLoad()) analog.push_back(c);
  for (const char* c : {"out a6 00", "out a4 00", "out a2 0d"}) analog.push_back(c);
  const Calls digital = {"int18 ax=4200 cx=c000", "out 6a 00", "out a6 00", "out a4 00",
                         "out a2 0d"};
  const Case cases[] = {{{}, analog}, {{"n"}, digital}, {{"c", "m"}, digital}, {{"N"}, analog}};

  for (const Case& c : cases) {
    SetUp();
    machine_.clearCalls();
    machine_.consoleOutput.clear();
    ASSERT_EQ(run(c.args), 0);

    Calls head = {mouseResetCall, "int33 ax=0009 bx=0001 cx=0001 dx=0000"};
    head.insert(head.end(), c.graphics.begin(), c.graphics.end());
    head.push_back("out a6 01");  // glyph sheet, ledger marks, first images
    head.push_back("out a6 00");
    ASSERT_GE(machine_.calls.size(), head.size());
    EXPECT_EQ(Calls(machine_.calls.begin(), machine_.calls.begin() + long(head.size())), head)
        << c.args.size() << " arguments";

    // The screen is composed next, on page 0, ending with the page bar;
    // the pointer is placed and shown after it.
    const Calls composition = {"out a6 00", "console \x1b[2J", "console \x1b[>1h",
                               "console \x1b[>5h"};
    ASSERT_GE(machine_.calls.size(), head.size() + composition.size());
    EXPECT_EQ(Calls(machine_.calls.begin() + long(head.size()),
                    machine_.calls.begin() + long(head.size() + composition.size())),
              composition);
    // This machine has no glyph sheet, which the prompt row then tells.
    const auto placed = std::find(machine_.calls.begin(), machine_.calls.end(),
                                  "int33 ax=0004 bx=0000 cx=0028 dx=00be");
    ASSERT_GE(placed - machine_.calls.begin(), 3);
    EXPECT_EQ(Calls(placed - 3, placed),
              (Calls{"console ▽", "console \x1b[13;31H", "console TAVRI.GDTがありません"}));

    Calls tail = {"int33 ax=0004 bx=0000 cx=0028 dx=00be", "int33 ax=0001 bx=0000 cx=0000 dx=0000",
                  "int33 ax=0003 bx=0000 cx=0000 dx=0000",  // the one pass of the main loop
                  "int33 ax=0002 bx=0000 cx=0000 dx=0000"};
    tail.insert(tail.end(), restoreCalls.begin(), restoreCalls.end());
    tail.push_back("console TAVRI.EXE Ver.1.06\n");
    EXPECT_EQ(from(tail.front()), tail) << c.args.size() << " arguments";

    EXPECT_EQ(machine_.heap.blocks(), 0u) << "everything released";
    EXPECT_EQ(score.code, nullptr);
    EXPECT_EQ(resources.columnCursorImage, nullptr);
  }
}

TEST_F(Run, ShutdownClearsPageZeroAndKeepsTheGlyphSheet) {
  for (auto& page : machine_.planes) {
    for (auto& plane : page) plane.assign(pc98::planeBytes, 0x55);
  }
  ASSERT_EQ(run({}), 0);
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(machine_.planes[0][p], std::vector<uint8_t>(pc98::planeBytes, 0)) << "plane " << p;
  }
  // Page 1 keeps its contents but for the ledger marks of colour 4, which
  // clear the blue plane where they lie.
  std::vector<uint8_t> blue(pc98::planeBytes, 0x55);
  for (int y : {32, 40, 88, 136, 144}) {
    for (int x = 443; x <= 460; ++x) blue[size_t(y * 80 + x / 8)] &= uint8_t(~(0x80 >> (x % 8)));
  }
  EXPECT_EQ(machine_.planes[1][pc98::PlaneBlue], blue);
}

// Pixel (x, y) of an image block in one of its three planes.
bool imagePixel(const ImageBlock* block, int x, int y, int plane) {
  const int width = block[0] | block[1] << 8;
  const int rowBytes = width / 8 + 1;
  const uint8_t* row = block + 4 + (y * 3 + plane) * rowBytes;
  return (row[x / 8] >> (7 - x % 8)) & 1;
}

bool planePixel(const std::vector<uint8_t>& plane, int x, int y) {
  return (plane[size_t(y * 80 + x / 8)] >> (7 - x % 8)) & 1;
}

TEST_F(Run, LedgerMarksBecomePartOfTheColumnCursor) {
  pc98::TemporaryFolder folder;
  folder.write("TAVRI.GDT", std::string(32000, '\0'));  // an empty sheet
  pc98::RecordingMachine withFiles(folder.path());
  withFiles.onInt33 = machine_.onInt33;
  attachMachine(&withFiles);

  ASSERT_EQ(startup(), 0);
  const int marks[] = {32, 40, 88, 136, 144};
  for (int y = 0; y < 176; ++y) {
    const bool markRow = std::find(std::begin(marks), std::end(marks), y) != std::end(marks);
    for (int x = 0; x < 24; ++x) {
      const bool mark = markRow && x >= 3 && x <= 20;  // x = 443..460 of page 1
      ASSERT_EQ(imagePixel(resources.columnCursorImage, x, y, 2), mark)
          << x << "," << y << " green";
      ASSERT_FALSE(imagePixel(resources.columnCursorImage, x, y, 0)) << x << "," << y << " blue";
      ASSERT_FALSE(imagePixel(resources.columnCursorImage, x, y, 1)) << x << "," << y << " red";
      // The cursor stands on step 0 of the page shown, (48, 16), over the
      // staff lines of the composed screen (treble 64.., bass 112..).
      const bool staffLine =
          (y >= 48 && y <= 80 && y % 8 == 0) || (y >= 96 && y <= 128 && y % 8 == 0);
      ASSERT_EQ(planePixel(withFiles.planes[0][pc98::PlaneGreen], 48 + x, 16 + y),
                mark != staffLine)
          << x << "," << y << " on page 0";
    }
  }
  EXPECT_EQ(withFiles.drawingPage, 0);
  shutdown();
  EXPECT_EQ(withFiles.heap.blocks(), 0u);
}

// A missing or short glyph sheet leaves the editor without its pictures;
// it still starts, and the prompt row says why.
TEST_F(Run, AGlyphSheetThatIsNotWholeIsTold) {
  struct Case {
    const char* what;
    int bytes;  // -1: no file
    std::string told;
  };
  const Case cases[] = {
      {"missing", -1, "TAVRI.GDTがありません"},
      {"short", 31999, "TAVRI.GDTが壊れています"},
      {"whole", 32000, ""},
      {"long", 40000, "TAVRI.GDTが壊れています"},
      {"one byte long", 32001, "TAVRI.GDTが壊れています"},
  };
  for (const Case& c : cases) {
    pc98::TemporaryFolder folder;
    if (c.bytes >= 0) folder.write("TAVRI.GDT", std::string(size_t(c.bytes), '\0'));
    pc98::RecordingMachine withFiles(folder.path());
    withFiles.onInt33 = machine_.onInt33;
    attachMachine(&withFiles);
    ASSERT_EQ(startup(), 0) << c.what;
    const std::string& out = withFiles.consoleOutput;
    if (c.told.empty()) {
      EXPECT_EQ(out.find("TAVRI.GDT"), std::string::npos) << c.what;
    } else {
      EXPECT_NE(out.find("\x1b[13;31H" + c.told), std::string::npos) << c.what;
    }
    shutdown();
    EXPECT_EQ(withFiles.heap.blocks(), 0u) << c.what;
  }
}

// A voice file Play would read wrongly (or not at all) is told on the
// prompt row at start-up, the glyph sheet being whole; the editor goes on.
TEST_F(Run, AVoiceFilePlayCannotReadRightIsTold) {
  const std::string record =
      "GM 001 Piano\r\n31 31 73 71\r\n1E 02 26 08\r\n5F 5F 5F 5F\r\n09 06 0C 07\r\n"
      "03 02 04 02\r\n36 36 46 36\r\n24\r\n";
  std::string crOnly = record, lfOnly = record;
  for (char& c : crOnly) c = c == '\n' ? '\r' : c;
  crOnly.erase(std::unique(crOnly.begin(), crOnly.end(),
                           [](char a, char b) { return a == '\r' && b == '\r'; }),
               crOnly.end());
  lfOnly.erase(std::remove(lfOnly.begin(), lfOnly.end(), '\r'), lfOnly.end());
  std::string huge;
  while (huge.size() <= 128 * 8 * 128) huge += record;
  std::string badField = record;
  badField.replace(badField.find("1E"), 2, "1G");
  struct Case {
    const char* what;
    std::string file;
    bool told;
  };
  const Case cases[] = {
      {"one record", record, false},
      {"two records", record + record, false},
      {"line ends LF", lfOnly, false},
      {"an end-of-file mark after it", record + "\x1a", false},
      {"blank lines after it", record + "\r\n\r\n", false},
      {"no line end at the end", record.substr(0, record.size() - 2), false},
      {"empty", "", true},
      {"blank", "\r\n\r\n", true},
      {"line ends CR alone", crOnly, true},
      {"a record cut short", record + record.substr(0, 40), true},
      {"a value no hex number", badField, true},
      {"a line too long", "GM" + std::string(200, 'x') + record.substr(record.find('\r')), true},
      {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), true},
      {"more records than voices", huge, true},
      {"lines after a blank one", record + "\r\n" + record, true},
  };
  for (const Case& c : cases) {
    pc98::TemporaryFolder folder;
    folder.write("TAVRI.GDT", std::string(32000, '\0'));
    folder.write("FM.TDT", c.file);
    pc98::RecordingMachine withFiles(folder.path());
    withFiles.onInt33 = machine_.onInt33;
    attachMachine(&withFiles);
    ASSERT_EQ(startup(), 0) << c.what;
    const bool told =
        withFiles.consoleOutput.find("\x1b[13;31HFM.TDTが壊れています") != std::string::npos;
    EXPECT_EQ(told, c.told) << c.what;
    shutdown();
    EXPECT_EQ(withFiles.heap.blocks(), 0u) << c.what;
  }
}

TEST_F(Run, OutOfMemoryAtStartUpStopsInOrder) {
  // Allocations in start-up's order: the seven image buffers, the eight
  // images screen composition keeps and its five passing ones, then the
  // two arrays of the Score.
  const char* const buffers[] = {"*columnBackgroundImage",
                                 "*columnCursorImage",
                                 "*symbolWorkImage",
                                 "*paletteRowImage",
                                 "*cornerCellImage",
                                 "*sideToolImage",
                                 "*narrowWorkImage",
                                 "*paletteCellImage",
                                 "*tripletButtonImage",
                                 "*naturalButtonImage",
                                 "*sharpButtonImage",
                                 "*flatButtonImage",
                                 "*octaveUpButtonImage",
                                 "*octaveDownButtonImage",
                                 "*modifierWorkImage",
                                 "*braceImage",
                                 "*clefImage",
                                 "*spinnerIconImage",
                                 "*tempoIconImage",
                                 "*commandIconImage",
                                 "*score",
                                 "*score"};
  for (int n = 1; n <= int(std::size(buffers)); ++n) {
    SetUp();
    machine_.clearCalls();
    machine_.consoleOutput.clear();
    machine_.heap.failAllocation(n);
    EXPECT_EQ(run({"n"}), exitOutOfMemory) << "allocation " << n;

    const std::string message = std::string("ﾒﾓﾘ不足(") + buffers[n - 1] + ")\n";
    Calls tail = restoreCalls;
    tail.push_back("console " + message);
    EXPECT_EQ(Calls(machine_.calls.end() - long(tail.size()), machine_.calls.end()), tail)
        << "allocation " << n;
    EXPECT_EQ(machine_.heap.blocks(), 0u) << "allocation " << n;
    EXPECT_EQ(std::count(machine_.calls.begin(), machine_.calls.end(),
                         "int33 ax=0001 bx=0000 cx=0000 dx=0000"),
              0)
        << "the pointer was never shown";
    EXPECT_EQ(machine_.keys.size(), 1u) << "the main loop did not run";
  }
}

}  // namespace

namespace {

// A lone ESC ends the main loop, an ESC sequence does not. The pointer
// stands on the row between the header and the staff, which belongs to no
// region, with both buttons up: each pass reads the mouse once.
TEST(MainLoop, OnlyALoneEscEndsIt) {
  pc98::RecordingMachine m;
  attachMachine(&m);
  m.recordPortReads = false;
  // Keys arrive at given passes (mouse reads) of the loop.
  std::deque<std::pair<int, std::vector<int>>> arrivals = {
      {1, {'a'}}, {2, {0x1B, 0x62}}, {3, {0x1B, 0x5B, 0x41}}, {5, {0x1B}}};
  int passes = 0;
  m.onInt33 = [&](pc98::Registers& r) {
    if (r.ax != 3) return;
    r = {};
    r.cx = 300;
    r.dx = 16;
    ++passes;
    if (!arrivals.empty() && arrivals.front().first == passes) {
      for (int b : arrivals.front().second) m.keys.push_back(b);
      arrivals.pop_front();
    }
    if (passes > 10) m.keys.push_back(0x1B);  // ends a loop that missed its ESC
  };
  mainLoop();
  EXPECT_EQ(passes, 5);
}

}  // namespace

/*
 * Checks the compiler from score symbols to finished MIDI byte groups, with expected times and
 * bytes written out as literals. A test puts symbols into the global score, runs compile(), then
 * looks at the step tables in playBuffers or at the copies that events() and groups() make of the
 * event list and the send records. Settings such as songHeader and editorState are globals too and
 * must be set before compile() reads them. The later tests push against the editor's event and
 * group limits and make single allocations fail, to see which message appears and that the blocks
 * are given back.
 */
#include "playback/compile.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/main.hpp"
#include "base/hardware.hpp"
#include "machine/testing/recording_machine.hpp"
#include "playback/testing/playback_fixture.hpp"

namespace {

using Bytes = std::vector<int>;

// One send record in comparable form: the status byte followed by note and velocity pairs, and the
// delay in timer interrupts, which run two to the tick.
struct Group {
  Bytes bytes;  // up to the first 0xFF
  int delay;
  bool operator==(const Group&) const = default;
};

// googletest finds this operator when a comparison fails and prints the group's numbers instead of
// its raw memory.
std::ostream& operator<<(std::ostream& os, const Group& g) {
  os << "{";
  for (int b : g.bytes) os << b << " ";
  return os << "| " << g.delay << "}";
}

// An element of the event list without its status byte. Velocity 79 marks a sounding on-event; an
// off-event has velocity 0, and a silent entry has note and velocity 0 in both of its events.
struct Event {
  int note, velocity;
  uint32_t time;
  bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << "(" << e.note << "," << e.velocity << "@" << e.time << ")";
}

// A symbol with no accidental. Tests that need one OR it in afterwards, as `3 << 8` for a natural.
constexpr uint16_t code(int kind, int triplet = 0) { return makeSymbolCode(kind, 0, 0, triplet); }

// Rig for writing a small score and reading back what the compilation made of it. The buffers stay
// allocated after compile(), so a test can inspect them until the next call.
class Compile : public playtest::OnPlaybackRig {
 protected:
  void SetUp() override {
    OnPlaybackRig::SetUp();
    baseBlocks_ = machine_.heap.blocks();
  }

  // Writes the code unchecked, so a test can also store kinds and positions that the editor would
  // not produce.
  void put(int step, int slot, uint16_t c, uint8_t place) {
    score.code[step][slot] = c;
    score.place[step][slot] = place;
  }

  // Pass 1 from `start`, then the editor's compilation.
  int16_t compile(int start = 0) {
    // compileSongFrom leaves the buffers and the step tables to its caller, so those of an earlier
    // call have to go before a test compiles again. The first call in a test makes both releases
    // with nothing compiled yet.
    playReleaseBuffers();
    stepTablesRelease();
    return compileSongFrom(start);
  }

  // Starts at record 1 because record 0 is not sent. The search for the end mark finds one even in
  // a full record, since 14 events use bytes 0 to 28 and byte 29 stays 0xFF.
  std::vector<Group> groups() const {
    std::vector<Group> out;
    for (int g = 1; g <= playBuffers.groupCount; ++g) {
      const PlayGroup& r = playBuffers.playbuf[g];
      const int n = findByte(r.bytes, groupEnd);
      out.push_back({Bytes(r.bytes, r.bytes + n), groupDelay(r)});
    }
    return out;
  }

  // Leaves out element 0, the time origin, so the result holds eventCount - 1 events in sorted
  // order.
  std::vector<Event> events() const {
    std::vector<Event> out;
    for (int i = 1; i < playBuffers.eventCount; ++i)
      out.push_back(
          {playBuffers.song[i].note, playBuffers.song[i].velocity, playBuffers.song[i].time});
    return out;
  }

  size_t baseBlocks_ = 0;
};

TEST_F(Compile, OneQuarterNote) {
  put(0, 0, code(Quarter), 14);
  ASSERT_EQ(compile(), 3);
  // A quarter lasts 48 ticks but sounds for 46, so a repeated note is released before it is struck
  // again. At two interrupts to the tick, the 46 ticks become the delay of 92 below.
  EXPECT_EQ(events(), (std::vector<Event>{{60, 79, 0}, {60, 0, 46}}));
  EXPECT_EQ(playBuffers.song[1].status, 0x90);
  EXPECT_EQ(playBuffers.groupCount, 2);
  EXPECT_EQ(groups(), (std::vector<Group>{{{0x90, 60, 79}, 0}, {{0x90, 60, 0}, 92}}));
  // Record 0 is all zero; a group's unused bytes up to byte 29 are 0xFF.
  const PlayGroup zero{};
  EXPECT_EQ(std::memcmp(&playBuffers.playbuf[0], &zero, sizeof zero), 0);
  for (int b = 3; b < 30; ++b) EXPECT_EQ(playBuffers.playbuf[1].bytes[b], 0xFF) << b;
  // The delay is stored low byte first.
  EXPECT_EQ(playBuffers.playbuf[2].delay[0], 92);
  EXPECT_EQ(playBuffers.playbuf[2].delay[1], 0);
}

// The second note starts at 48, two ticks after the first one ends at 46, which gives the delay of
// 4. The last delay is again (94 - 48) * 2 = 92.
TEST_F(Compile, TwoQuarterNotesInARow) {
  put(0, 0, code(Quarter), 14);
  put(1, 0, code(Quarter), 14);
  compile();
  EXPECT_EQ(events(), (std::vector<Event>{{60, 79, 0}, {60, 0, 46}, {60, 79, 48}, {60, 0, 94}}));
  std::vector<int> delays;
  for (const Group& g : groups()) delays.push_back(g.delay);
  EXPECT_EQ(delays, (std::vector<int>{0, 92, 4, 92}));
}

// The slots hold 60, 64 and 67, but the on-events leave as 60, 67, 64 and the off-events as 64,
// 60, 67. A stable sort would keep slot order and fail here, although its times would be just as
// correct.
TEST_F(Compile, ChordComesOutInTheOrderTheSortLeaves) {
  put(0, 0, code(Quarter), 14);
  put(0, 1, code(Quarter), 12);
  put(0, 2, code(Quarter), 10);
  songHeader.channel = 0;
  compile();
  EXPECT_EQ(groups(), (std::vector<Group>{{{0x90, 60, 79, 67, 79, 64, 79}, 0},
                                          {{0x90, 64, 0, 60, 0, 67, 0}, 92}}));
  EXPECT_EQ(playBuffers.playbuf[1].bytes[7], 0xFF);
}

// A rest makes a pair of events with note 0, so it takes part in the timing like a note. The
// triplet eighth lasts 24 * 2 / 3 = 16 ticks and sounds for 14, from 48 to 62, and the next step
// begins at 64.
TEST_F(Compile, RestsAndTripletsTakeTheirTime) {
  put(0, 0, code(Rest + Quarter - 1), 3);  // position of a rest plays no part
  put(1, 0, code(Eighth, 1), 14);
  put(2, 0, code(Quarter), 12);
  compile();
  EXPECT_EQ(playBuffers.stepTicks[0], 48);
  EXPECT_EQ(playBuffers.stepTicks[1], 16);
  EXPECT_EQ(playBuffers.stepGates[1][0], 14);
  EXPECT_EQ(events(),
            (std::vector<Event>{
                {0, 0, 0}, {0, 0, 46}, {60, 79, 48}, {60, 0, 62}, {64, 79, 64}, {64, 0, 110}}));
  EXPECT_EQ(groups()[0], (Group{{0x90, 0, 0}, 0}));
}

// The shortest length still running decides when the next step begins: the quarter's 48 ticks, not
// the whole note's 192. The whole note keeps its own gate and ends at 190, after the notes of step
// 1.
TEST_F(Compile, WholeNoteSoundsOnThroughTheNextStep) {
  put(0, 0, code(Whole), 21);
  put(0, 1, code(Quarter), 14);
  put(1, 0, code(Quarter), 12);
  compile();
  EXPECT_EQ(playBuffers.stepTicks[0], 48);
  EXPECT_EQ(events(),
            (std::vector<Event>{
                {48, 79, 0}, {60, 79, 0}, {60, 0, 46}, {64, 79, 48}, {64, 0, 94}, {48, 0, 190}}));
}

// The first note takes over the second one's gate, 46 + 46 = 92, and the second becomes a silent
// pair at 48 and 94. The tie's own step takes no time. The delays follow from the times 0, 48, 92
// and 94: 96, 88 and 4.
TEST_F(Compile, QuarterTieQuarterSoundsAsOneNote) {
  put(0, 0, code(Quarter), 14);
  put(1, 0, code(Tie), 14);
  put(2, 0, code(Quarter), 14);
  compile();
  EXPECT_EQ(playBuffers.stepGates[0][0], 92);
  EXPECT_EQ(groups(),
            (std::vector<Group>{
                {{0x90, 60, 79}, 0}, {{0x90, 0, 0}, 96}, {{0x90, 60, 0}, 88}, {{0x90, 0, 0}, 4}}));
}

// The second tie has to reach back past the already silenced note of step 2 to the one that really
// sounds. Its gate becomes 114 ticks.
TEST_F(Compile, TieChainExtendsTheFirstNoteThroughBoth) {
  put(0, 0, code(Quarter), 14);
  put(1, 0, code(Tie), 14);
  put(2, 0, code(Quarter), 14);
  put(3, 0, code(Tie), 14);
  put(4, 0, code(Eighth), 14);
  compile();
  EXPECT_EQ(playBuffers.stepGates[0][0], 46 + 46 + 22);
  EXPECT_EQ(playBuffers.stepNotes[2][0], 0);
  EXPECT_EQ(playBuffers.stepNotes[4][0], 0);
}

TEST_F(Compile, TieWithNoLaterNote) {
  // Nothing to extend; the tie is still open for the next note pass 1
  // meets at its position, here a later slot of the same step.
  put(0, 0, code(Quarter), 14);
  // The tie occupies entry 0 of its step, so the notes in slots 1 and 2 are found in entries 1 and
  // 2. The one at position 14 is silenced without lengthening step 0, while the one at position 12
  // sounds normally.
  put(1, 0, code(Tie), 14);
  put(1, 1, code(Quarter), 14);
  put(1, 2, code(Quarter), 12);
  compile();
  EXPECT_EQ(playBuffers.stepGates[0][0], 46);
  EXPECT_EQ(playBuffers.stepNotes[1][1], 0);
  EXPECT_EQ(playBuffers.stepNotes[1][2], 64);
}

// The score mixes a tie, a triplet and a key signature, which the compilation must resolve in its
// own tables and not in the score. The first result is copied out because the second compile()
// releases the buffer it came from.
TEST_F(Compile, PlayingTwiceGivesTheSameBufferAndLeavesTheScore) {
  put(0, 0, code(Half), 14);
  put(1, 0, code(Tie), 14);
  put(2, 0, code(Quarter), 14);
  put(2, 1, code(Eighth, 1), 7);
  put(3, 0, KeySignature, 1);
  put(4, 0, code(Quarter), 11);
  const std::vector<uint16_t> codes(&score.code[0][0], &score.code[0][0] + 5 * slotsPerStep);
  const std::vector<uint8_t> places(&score.place[0][0], &score.place[0][0] + 5 * slotsPerStep);
  compile();
  const std::vector<uint8_t> first(
      reinterpret_cast<uint8_t*>(playBuffers.playbuf),
      reinterpret_cast<uint8_t*>(playBuffers.playbuf + playBuffers.groupCount + 1));
  compile();
  const std::vector<uint8_t> second(
      reinterpret_cast<uint8_t*>(playBuffers.playbuf),
      reinterpret_cast<uint8_t*>(playBuffers.playbuf + playBuffers.groupCount + 1));
  EXPECT_EQ(first, second);
  EXPECT_EQ(codes, std::vector<uint16_t>(&score.code[0][0], &score.code[0][0] + 5 * slotsPerStep));
  EXPECT_EQ(places,
            std::vector<uint8_t>(&score.place[0][0], &score.place[0][0] + 5 * slotsPerStep));
}

// A signature holds from its step until the next one replaces it: F4 rises from 65 to 66 under one
// sharp, and B4 falls from 71 to 70 under one flat. The natural is written out on its note and
// gives a plain 65.
TEST_F(Compile, KeySignaturesInThePlayedRange) {
  put(0, 0, KeySignature, 1);             // one sharp
  put(1, 0, code(Quarter), 11);           // F4
  put(2, 0, KeySignature, 2);             // one flat
  put(3, 0, code(Quarter), 8);            // B4
  put(3, 1, code(Quarter) | 3 << 8, 11);  // F4 natural
  compile();
  EXPECT_EQ(playBuffers.stepNotes[1][0], 66);
  EXPECT_EQ(playBuffers.stepNotes[3][0], 70);
  EXPECT_EQ(playBuffers.stepNotes[3][1], 65);
}

// Play starts on the step that holds the one-sharp signature, yet B4 comes out as 70 and F4 as 65,
// the notes of the editor's one flat. Step 0 lies before the start and gives no events.
TEST_F(Compile, PlayingFromALaterStepUsesTheEditorsKey) {
  put(0, 0, code(Quarter), 14);
  put(1, 0, KeySignature, 1);
  put(2, 0, code(Quarter), 8);   // B4
  put(2, 1, KeySignature, 1);    // a key symbol in the same step changes nothing either
  put(2, 2, code(Quarter), 11);  // F4
  editorState.keySignature = 2;  // one flat
  compile(1);
  EXPECT_EQ(events(), (std::vector<Event>{{70, 79, 0}, {65, 79, 0}, {70, 0, 46}, {65, 0, 46}}));
}

// The tie silences step 2 and adds its 46 ticks to the entry of step 0, whose note number is still
// 0. Step 0 has no length in the tables, so step 2 also begins at time 0.
TEST_F(Compile, TieInThePlayedRangeReachingANoteBeforeTheStart) {
  put(0, 0, code(Quarter), 14);
  put(1, 0, code(Tie), 14);
  put(2, 0, code(Quarter), 14);
  compile(1);
  // Step 0 is not played but carries the extension: a silent pair at time
  // 0 and at the length added to it.
  EXPECT_EQ(events(), (std::vector<Event>{{0, 0, 0}, {0, 0, 0}, {0, 0, 46}, {0, 0, 46}}));
}

// Eight timers count down the running lengths, and each step lasts as long as the smallest of
// them. After step 3 a quarter has 24 ticks left; the 12 and 6 of step 4 join it, so that step
// takes 6 and leaves 18 and 6. Step 5 therefore takes 6 again, although its own note is a quarter.
TEST_F(Compile, LengthsBeyondEightVoiceTimersWaitForAFreeOne) {
  const int half = code(Half), quarter = code(Quarter);
  for (int slot = 0; slot < 7; ++slot) put(0, slot, uint16_t(half), uint8_t(slot));
  put(0, 7, uint16_t(quarter), 7);
  // Two quarters, one timer free: the second length waits.
  put(1, 0, uint16_t(quarter), 10);
  put(1, 1, uint16_t(quarter), 12);
  // All timers free again: the eighth and the waiting quarter are placed.
  put(2, 0, code(Eighth), 14);
  put(3, 0, uint16_t(quarter), 16);
  // Two slots overwrite both entries; the lengths go to free timers 0, 2.
  put(4, 0, code(Sixteenth), 18);
  put(4, 1, code(ThirtySecond), 20);
  put(5, 0, uint16_t(quarter), 22);
  compile();
  const std::vector<int> ticks(playBuffers.stepTicks, playBuffers.stepTicks + 6);
  EXPECT_EQ(ticks, (std::vector<int>{48, 48, 24, 24, 6, 6}));
}

// A length that finds no free timer waits in its table entry, and a later symbol in the same entry
// replaces it. Step 2 then holds 24 and 12 ticks and takes 12.
TEST_F(Compile, PendingLengthIsOverwrittenByALaterStep) {
  const int half = code(Half), quarter = code(Quarter);
  for (int slot = 0; slot < 7; ++slot) put(0, slot, uint16_t(half), uint8_t(slot));
  put(0, 7, uint16_t(quarter), 7);
  put(1, 0, uint16_t(quarter), 10);
  put(1, 1, uint16_t(quarter), 12);  // waits in entry 1
  put(2, 0, code(Eighth), 14);
  put(2, 1, code(Sixteenth), 16);  // replaces the waiting quarter
  put(3, 0, code(Whole), 18);
  compile();
  const std::vector<int> ticks(playBuffers.stepTicks, playBuffers.stepTicks + 4);
  // Step 3: the whole note against the eighth's 12 remaining ticks; the
  // lost quarter would have left 24.
  EXPECT_EQ(ticks, (std::vector<int>{48, 48, 12, 12}));
}

// Seven quarters at step 0 and rests that bring step 4 to time 46, where
// the quarters end; `chord` quarters at step 4 make 7 + chord events at 46.
// Groups before it: 0, 16, 18, 34, 36, 40, 42 and 44 (the rests).
class CrowdedMoment : public Compile {
 protected:
  // Each rest ends two ticks before the next step, which gives the moments between the step starts
  // 0, 18, 36 and 42. The last rest is a triplet of 6 * 2 / 3 = 4 ticks and brings step 4 to 46.
  void build(int chord) {
    for (int slot = 0; slot < 7; ++slot) put(0, slot, code(Quarter), uint8_t(slot));
    put(0, 7, code(Rest + DottedSixteenth - 1), 0);  // 18
    put(1, 0, code(Rest + DottedSixteenth - 1), 0);  // 18
    put(2, 0, code(Rest + ThirtySecond - 1), 0);     // 6
    put(3, 0, code(Rest + ThirtySecond - 1, 1), 0);  // 4
    for (int slot = 0; slot < chord; ++slot) put(4, slot, code(Quarter), uint8_t(10 + slot));
    compile();
  }
  static constexpr size_t at46 = 8;  // index into groups()
};

// Seven off-events and seven on-events fill the record: one status byte and 14 pairs make 29
// bytes, and the end mark takes byte 29. The delay is (46 - 44) * 2 = 4.
TEST_F(CrowdedMoment, FourteenEventsFillOneGroup) {
  build(7);
  const PlayGroup& g = playBuffers.playbuf[at46 + 1];
  EXPECT_EQ(groupDelay(g), 4);
  EXPECT_EQ(findByte(g.bytes, groupEnd), 29);
  for (int b = 0; b < 29; ++b) EXPECT_NE(g.bytes[b], 0xFF) << b;
  EXPECT_EQ(g.bytes[29], 0xFF);
  EXPECT_EQ(playBuffers.groupCount, at46 + 2);
  EXPECT_EQ(groupDelay(playBuffers.playbuf[playBuffers.groupCount]), 92);  // the chord's end at 92
}

// The fifteenth event needs a second record, which repeats the status byte so that it can be sent
// on its own.
TEST_F(CrowdedMoment, FifteenEventsContinueInAGroupOfDelayZero) {
  build(8);
  const std::vector<Group> all = groups();
  ASSERT_EQ(all.size(), at46 + 3);
  EXPECT_EQ(all[at46].bytes.size(), 29u);
  EXPECT_EQ(all[at46].delay, 4);
  EXPECT_EQ(all[at46 + 1].bytes.size(), 3u);
  EXPECT_EQ(all[at46 + 1].bytes[0], 0x90);
  EXPECT_EQ(all[at46 + 1].delay, 0);
  // The continuation goes out one interrupt after the full group; the
  // chord's end, 92 interrupts after 46, comes 91 after it.
  EXPECT_EQ(all[at46 + 2].delay, 91);
  // Every event is sent once.
  std::vector<int> sent, listed;
  for (const Group& g : all) {
    // Skips the status byte and packs each pair into one number. Comparing the two lists checks
    // the order as well as the count across the record boundary.
    for (size_t b = 1; b + 1 < g.bytes.size() + 1; b += 2)
      sent.push_back(g.bytes[b] * 256 + g.bytes[b + 1]);
  }
  for (const Event& e : events()) listed.push_back(e.note * 256 + e.velocity);
  EXPECT_EQ(sent, listed);
}

// None of these symbols sounds or rests, so the list keeps just its time origin and compile()
// returns 1, which is a success and not an error code.
TEST_F(Compile, EmptyStepsAndSilentSymbolsGiveNoEvents) {
  put(0, 0, BarLine1, BarLine1);
  put(1, 0, KeySignature, 3);
  put(2, 0, 27, 5);  // a kind the editor never writes
  ASSERT_EQ(compile(), 1);
  EXPECT_EQ(playBuffers.groupCount, 0);
  EXPECT_EQ(groups(), std::vector<Group>{});
}

// Position 31 is used for both the notes and the tie, so the tie must still match them: the gate
// grows to 92 while the pitch falls back to 36.
TEST_F(Compile, DamagedPositionsStayInsideTheTables) {
  put(0, 0, code(Quarter), 31);
  put(1, 0, code(Tie), 31);
  put(2, 0, code(Quarter), 31);
  put(3, 0, KeySignature, 0xFF);
  put(4, 0, code(Quarter), 14);
  compile();
  EXPECT_EQ(playBuffers.stepNotes[0][0], 36);  // the lowest position
  EXPECT_EQ(playBuffers.stepGates[0][0], 92);
  EXPECT_EQ(playBuffers.stepNotes[4][0], 60);  // an unknown key counts as none
}

// A result of 0 also means that nothing was found, so a caller can't tell that from a match at the
// first byte.
TEST(FindByte, FirstMatchAmongTheFirst254Bytes) {
  uint8_t buffer[300];
  std::memset(buffer, 0, sizeof buffer);
  buffer[3] = 0xFF;
  buffer[10] = 0xFF;
  EXPECT_EQ(findByte(buffer, 0xFF), 3);
  buffer[3] = 0;
  buffer[10] = 0;
  buffer[254] = 0xFF;  // beyond the scanned bytes
  EXPECT_EQ(findByte(buffer, 0xFF), 0);
  buffer[253] = 0xFF;
  EXPECT_EQ(findByte(buffer, 0xFF), 253);
}

// ---- limits and memory ----

class CompileLimitsTest : public Compile {
 protected:
  // Queues one input line for the prompt that follows a memory message, and clears the console so
  // that the returned text belongs to this compilation alone.
  std::string messageAfter(int16_t expectResult) {
    machine_.typedLines = {""};
    machine_.consoleOutput.clear();
    EXPECT_EQ(compile(), expectResult);
    return machine_.consoleOutput;
  }
  // Packs eight quarters into each step, which uses up events faster than groups: 3,274 slots are
  // 409 full steps and two slots more.
  void fillSlots(int slots) {
    for (int i = 0; i < slots; ++i) put(i / 8, i % 8, code(Quarter), uint8_t(i % 8));
  }
  // One note to a step gives two groups for two events, so the group limit is reached long before
  // the event limit.
  void fillSteps(int steps) {
    for (int i = 0; i < steps; ++i) put(i, 0, code(Quarter), 14);
  }
};

// The compilation obtains three blocks in turn, and each failure has its own message. The step
// tables are obtained before the failure is armed, so they are neither counted nor expected to be
// released.
TEST_F(CompileLimitsTest, OutOfMemoryMessagesReleaseEverything) {
  struct Case {
    int failingAllocation;  // counted from the event list's first block
    const char* message;
  };
  const Case cases[] = {
      {1, "\x1b[13;27Hﾒﾓﾘ不足(*song) [ﾘﾀｰﾝ] \x1b[13;77H\x1b[1K"},
      {2, "\x1b[13;27Hﾒﾓﾘ不足(*song1) [ﾘﾀｰﾝ] \x1b[13;77H\x1b[1K"},
      {3, "\x1b[13;27Hﾒﾓﾘ不足(*playbuf) [ﾘﾀｰﾝ] \x1b[13;77H\x1b[1K"},
  };
  fillSteps(3);
  for (const Case& c : cases) {
    stepTablesRelease();
    ASSERT_TRUE(stepTablesFrom(0, false));
    // Taken with the step tables already held; an equal count afterwards means the failed
    // compilation gave back what it had obtained.
    const size_t blocks = machine_.heap.blocks();
    machine_.typedLines = {""};  // Return alone
    machine_.consoleOutput.clear();
    machine_.heap.failAllocation(c.failingAllocation);
    EXPECT_EQ(compilePlayBuffer(), -1);
    EXPECT_EQ(machine_.consoleOutput, c.message);
    EXPECT_EQ(machine_.heap.blocks(), blocks) << c.failingAllocation;
    EXPECT_EQ(playBuffers.song, nullptr);
    EXPECT_EQ(playBuffers.playbuf, nullptr);
    EXPECT_TRUE(machine_.typedLines.empty());  // Return was read
  }
}

// Passing the limit shows the same message as a failed second allocation. The second fillSlots
// call changes the score by a single note: 3,275 slots need 6,551 elements and three spare, 6,554
// in all.
TEST_F(CompileLimitsTest, EventListLimit) {
  // 3,274 sounding slots make 6,549 elements plus room for three more:
  // 6,552, within the limit; one slot more passes it.
  fillSlots(3274);
  EXPECT_EQ(messageAfter(6549), "");
  fillSlots(3275);
  EXPECT_EQ(messageAfter(-1), "\x1b[13;27Hﾒﾓﾘ不足(*song1) [ﾘﾀｰﾝ] \x1b[13;77H\x1b[1K");
}

TEST_F(CompileLimitsTest, GroupLimit) {
  fillSteps(1023);  // two groups a step: 2,046
  EXPECT_EQ(messageAfter(2047), "");
  EXPECT_EQ(playBuffers.groupCount, 2046);
  // Adds one step, which brings the count to 2,048 groups. The message is that of the failed
  // playbuf allocation.
  fillSteps(1024);
  EXPECT_EQ(messageAfter(-1), "\x1b[13;27Hﾒﾓﾘ不足(*playbuf) [ﾘﾀｰﾝ] \x1b[13;77H\x1b[1K");
}

// Without the editor's limits a full score goes through in one piece. Each chord of eight fits one
// record, 1 + 16 bytes, so there are two groups to a step.
TEST_F(CompileLimitsTest, ToolsCompileLongSongsWhole) {
  machine_.heap.setCapacity(8u << 20);
  for (int i = 0; i < scoreCapacity; ++i) {
    for (int slot = 0; slot < 8; ++slot) put(i, slot, code(Quarter), uint8_t(slot));
  }
  ASSERT_EQ(songLength(), scoreCapacity);
  ASSERT_TRUE(stepTablesFrom(0, false));
  CompiledSong compiled;
  ASSERT_EQ(compileSong(scoreCapacity, 3, compileUnlimited, compiled), CompileDone);
  EXPECT_EQ(compiled.eventCount, 1u + 2 * 8 * scoreCapacity);
  EXPECT_EQ(compiled.groupCount, 2u * scoreCapacity);
  EXPECT_EQ(compiled.groups[compiled.groupCount].bytes[0], 0x93);
  EXPECT_EQ(groupDelay(compiled.groups[compiled.groupCount]), 92);
  compiledSongRelease(compiled);
  EXPECT_EQ(compiled.events, nullptr);
}

// Values outside the range go to its nearest end, 40 to channel 15 and 300 to voice 127, and
// negative ones to 0. Status byte 0x90 plus the channel therefore stays within 0x90 to 0x9F.
TEST_F(Compile, ChannelAndVoiceAreKeptInRange) {
  put(0, 0, code(Quarter), 14);
  songHeader.channel = 9;
  compile();
  EXPECT_EQ(playBuffers.playbuf[1].bytes[0], 0x99);
  songHeader.channel = 40;
  songHeader.voice = 300;
  compile();
  EXPECT_EQ(playBuffers.playbuf[1].bytes[0], 0x9F);
  EXPECT_EQ(playSettings.voice, 127);
  songHeader.channel = -3;
  songHeader.voice = -1;
  compile();
  EXPECT_EQ(playBuffers.playbuf[1].bytes[0], 0x90);
  EXPECT_EQ(playSettings.voice, 0);
}

}  // namespace

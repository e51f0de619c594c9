#include "host/common/recovery.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "machine/testing/recording_machine.hpp"

namespace host {
namespace {

namespace fs = std::filesystem;
using pc98::milliseconds;
using pc98::TemporaryFolder;

// A file that cannot be opened reads as "", just like an empty one, so a test has to establish
// that the file is there by other means.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The error_code overload turns a missing folder into an empty list instead of an exception. The
// order is whatever the directory gives, so callers sort or expect a single song.
std::vector<fs::path> songsIn(const fs::path& folder) {
  std::vector<fs::path> songs;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    if (e.path().extension() == ".SDT") songs.push_back(e.path());
  }
  return songs;
}

// The braces fill SongCopy as bytes, name, unsaved; the parameters put the name last so that it
// can default.
pc98::SongCopy copy(const std::string& bytes, bool unsaved, const std::string& name = "SONG") {
  return {bytes, name, unsaved};
}

TEST(SongRecovery, AnUnsavedSongIsWrittenAtMostEvery30SecondsAndGoesOnceSaved) {
  struct Event {
    int ms;
    std::optional<pc98::SongCopy> copy;  // handed over at ms, then a poll at ms
    const char* file;                    // what the folder then holds, nullptr: nothing
  };
  const Event events[] = {
      {1000, copy("one", true), nullptr},  // the first change: written 30 s after the start
      {29'999, {}, nullptr},
      {30'000, {}, "one"},
      {35'000, copy("two", true), "one"},  // the next: 30 s after the last write
      {59'999, {}, "one"},
      {60'000, {}, "two"},
      {61'000, copy("two", false), nullptr},   // saved: the copy goes at once
      {62'000, copy("three", true), nullptr},  // unsaved again: 30 s after the last write
      {90'000, {}, "three"},
      {91'000, copy("two", false), nullptr},  // taken back to the saved song
      {200'000, copy("four", true), "four"},  // the last write long past: at once
  };
  TemporaryFolder state;
  SongRecovery recovery(state.path());
  for (const Event& e : events) {
    if (e.copy) recovery.songCopied(*e.copy);
    recovery.poll(milliseconds(e.ms));
    const std::vector<fs::path> songs = songsIn(state.path());
    if (!e.file) {
      EXPECT_TRUE(songs.empty()) << e.ms;
      EXPECT_TRUE(recovery.file().empty()) << e.ms;
    } else {
      ASSERT_EQ(songs.size(), 1u) << e.ms;
      EXPECT_EQ(songs[0], recovery.file()) << e.ms;
      EXPECT_EQ(readAll(songs[0]), e.file) << e.ms;
    }
  }
}

TEST(SongRecovery, TheRunsEndKeepsOnlyAnUnsavedSong) {
  struct Case {
    const char* what;
    std::vector<pc98::SongCopy> copies;  // handed over in order, with a poll after each
    const char* kept;                    // what the folder holds after the end, nullptr: nothing
  };
  const Case cases[] = {
      {"nothing changed", {}, nullptr},
      {"unsaved, not yet written", {copy("a", true)}, "a"},
      {"changed and saved", {copy("a", true), copy("a", false)}, nullptr},
      {"changed again after the last write", {copy("a", true), copy("b", true)}, "b"},
      {"taken back to the saved song", {copy("a", true), copy("", false, "")}, nullptr},
  };
  for (const Case& c : cases) {
    TemporaryFolder state;
    SongRecovery recovery(state.path());
    pc98::Time t = 0;
    for (const pc98::SongCopy& s : c.copies) {
      recovery.songCopied(s);
      // The step of 31 s is longer than the 30 s between writes, so each poll is due to write an
      // unsaved song. runEnded can therefore meet a file already on disk, which it must keep or
      // remove.
      recovery.poll(t += milliseconds(31'000));
    }
    recovery.runEnded();
    const std::vector<fs::path> songs = songsIn(state.path());
    if (!c.kept) {
      EXPECT_TRUE(songs.empty()) << c.what;
    } else {
      ASSERT_EQ(songs.size(), 1u) << c.what;
      EXPECT_EQ(readAll(songs[0]), c.kept) << c.what;
    }
  }
}

TEST(SongRecovery, AnotherNameReplacesTheRunsFileAndTheFolderIsMadeWhenMissing) {
  TemporaryFolder state;
  // Neither of the two levels is made here, so the recovery has to make the parent as well.
  const fs::path folder = fs::path(state.path()) / "tavri" / "recovered";
  SongRecovery recovery(folder);
  recovery.songCopied(copy("a", true, "ONE"));
  recovery.runEnded();
  ASSERT_EQ(songsIn(folder).size(), 1u);
  const std::string first = recovery.file().filename().string();
  // "_ONE.SDT" is 1 + 3 + 4 = 8 characters; what stands before it is the prefix of the run.
  EXPECT_EQ(first.substr(first.size() - 8), "_ONE.SDT");
  recovery.songCopied(copy("b", true, "TWO"));
  // A second runEnded on the same object must work like the first: the object stays usable after
  // an end.
  recovery.runEnded();
  const std::vector<fs::path> songs = songsIn(folder);
  ASSERT_EQ(songs.size(), 1u);
  // The same prefix with the new name shows that the run keeps its first prefix, and the single
  // file above shows that the ONE copy was removed.
  EXPECT_EQ(songs[0].filename().string(), first.substr(0, first.size() - 8) + "_TWO.SDT");
  EXPECT_EQ(readAll(songs[0]), "b");
}

TEST(SongRecovery, AFolderThatCannotBeMadeIsToldAndLosesNothingElse) {
  TemporaryFolder state;
  // The temporary stream closes at the end of this statement, so a plain file stands in the path
  // before the recovery tries to make a folder below it. That fails whatever rights the user has.
  std::ofstream(fs::path(state.path()) / "file") << "x";
  SongRecovery recovery(fs::path(state.path()) / "file" / "recovered");
  recovery.songCopied(copy("a", true));
  recovery.runEnded();
  EXPECT_NE(recovery.error().find("cannot make"), std::string::npos) << recovery.error();
  EXPECT_TRUE(recovery.file().empty());
}

TEST(SongRecovery, NoStateFolderIsToldWhenASongWasToBeKept) {
  SongRecovery recovery{fs::path()};  // neither XDG_STATE_HOME nor HOME
  // With nothing unsaved, the lack of a folder is no error; only the unsaved copy below makes it
  // one.
  recovery.songCopied(copy("a", false));
  recovery.runEnded();
  EXPECT_TRUE(recovery.error().empty()) << "nothing unsaved, nothing to tell";
  recovery.songCopied(copy("a", true));
  recovery.runEnded();
  EXPECT_NE(recovery.error().find("no state folder"), std::string::npos) << recovery.error();
  EXPECT_TRUE(recovery.file().empty());
}

TEST(SongRecovery, RunsEndedInTheSameSecondKeepEachTheirOwnSong) {
  // Two editors of one user ended at once (a logout), both with an
  // unsaved new song: each copy under a name of its own.
  TemporaryFolder state;
  const fs::path folder = state.path();
  // The three share a folder, an empty song name and, as a rule, the same second, so the moment
  // and the song name alone cannot keep their files apart.
  SongRecovery first(folder), second(folder), third(folder);
  first.songCopied(copy("a", true, ""));
  second.songCopied(copy("b", true, ""));
  third.songCopied(copy("c", true, ""));
  first.runEnded();
  second.runEnded();
  third.runEnded();
  // The second writes its own file again, under its own name.
  second.songCopied(copy("bb", true, ""));
  // Had this write taken a fresh name and left the old file, the folder would hold "b" as well;
  // had it taken another run's name, "a" or "c" would be gone.
  second.runEnded();
  std::vector<std::string> kept;
  for (const fs::path& p : songsIn(folder)) kept.push_back(readAll(p));
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"a", "bb", "c"}));
  EXPECT_NE(first.file(), second.file());
  EXPECT_NE(second.file(), third.file());
}

TEST(SongRecovery, FileNamesHoldTheMomentAndASafeSongName) {
  struct Case {
    std::string sjis, file;
  } cases[] = {
      {"SONG", "2026-12-20_14-33-01_SONG.SDT"},
      {"", "2026-12-20_14-33-01_untitled.SDT"},
      {"\x90\x56\x8b\x4b", "2026-12-20_14-33-01_新規.SDT"},  // 新規, in UTF-8
      {"A/B\\C", "2026-12-20_14-33-01_A_B_C.SDT"},
      {"..", "2026-12-20_14-33-01_untitled.SDT"},
      {"T\x01X", "2026-12-20_14-33-01_T_X.SDT"},
      {"T\x1bX\x7f", "2026-12-20_14-33-01_T_X_.SDT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recoveredFileName("2026-12-20_14-33-01", c.sjis), c.file) << c.sjis;
  }
}

void writeAt(const fs::path& p, const std::string& text, int secondsAgo) {
  std::ofstream(p, std::ios::binary) << text;
  // Set after the stream has closed, because the closing write would put the time back to now.
  fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

// A name of the kept songs' own form, the n-th second of a minute.
std::string keptName(int n, const std::string& song = "S") {
  char name[64];
  std::snprintf(name, sizeof name, "2026-01-01_00-00-%02d_%s.SDT", n, song.c_str());
  return name;
}

TEST(SongRecovery, TheFolderKeepsTheNewestKeptSongsAndTouchesNothingElse) {
  TemporaryFolder state, elsewhere;
  const fs::path folder = state.path();
  for (int i = 0; i < 25; ++i) writeAt(folder / keptName(i), "x", 100 - i);
  // Not the folder's own: the user's song, other files, a link of the
  // kept form (the file it names elsewhere stays too).
  writeAt(folder / "OLD.SDT", "x", 1000);
  writeAt(folder / "notes.txt", "x", 1000);
  writeAt(folder / ".told", "", 1000);
  writeAt(fs::path(elsewhere.path()) / "target.SDT", "mine", 1000);
  fs::create_symlink(fs::path(elsewhere.path()) / "target.SDT", folder / keptName(59, "LINK"));
  // Leftovers of runs that died while writing: taken away once old, a
  // fresh one (another run writing now) left.
  writeAt(folder / ".tavri-0000ABCD.part", "half", 3600);
  writeAt(folder / ".tavri-0000ABCE.part", "half", 1);
  writeAt(folder / keptName(58, "EMPTY"), "", 3600);
  keepNewestRecovered(folder, recoveredSongsKept);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(fs::exists(folder / keptName(i)), i >= 5) << i;
  for (const char* stays : {"OLD.SDT", "notes.txt", ".told", ".tavri-0000ABCE.part"}) {
    EXPECT_TRUE(fs::exists(folder / stays)) << stays;
  }
  EXPECT_TRUE(fs::is_symlink(folder / keptName(59, "LINK")));
  EXPECT_EQ(readAll(fs::path(elsewhere.path()) / "target.SDT"), "mine");
  EXPECT_FALSE(fs::exists(folder / ".tavri-0000ABCD.part"));
  EXPECT_FALSE(fs::exists(folder / keptName(58, "EMPTY")));
}

TEST(SongRecovery, AStartTellsOfTheSongsRecoveredSinceTheLastStartThatTold) {
  TemporaryFolder state;
  const fs::path folder = state.path();
  EXPECT_TRUE(recoveredSinceLastTold(folder).empty());
  EXPECT_EQ(recoveryNotice({}).line, "");
  writeAt(folder / keptName(1, "OLD"), "x", 20);
  writeAt(folder / keptName(2, "NEW"), "x", 10);
  // Never told: an empty file (a run that died placing it), a song that is
  // not one the editor kept.
  writeAt(folder / keptName(3, "EMPTY"), "", 5);
  writeAt(folder / "MINE.SDT", "x", 5);

  const std::vector<fs::path> first = recoveredSinceLastTold(folder);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0], folder / keptName(2, "NEW"));
  const RecoveryNotice notice = recoveryNotice(first);
  EXPECT_EQ(notice.line, "tavri: a song was kept when the editor ended unsaved: " +
                             (folder / keptName(2, "NEW")).string() + " (and 1 more in " +
                             folder.string() + ")\n");
  EXPECT_EQ(notice.title, "TAVRI - recovered song: " + (folder / keptName(2, "NEW")).string());

  EXPECT_TRUE(recoveredSinceLastTold(folder).empty()) << "told once";
  std::ofstream(folder / keptName(4, "LATER")) << "x";
  const std::vector<fs::path> later = recoveredSinceLastTold(folder);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0], folder / keptName(4, "LATER"));
  // A name that would drive the terminal is told escaped.
  EXPECT_EQ(recoveryNotice({folder / "A\x1b]0;X\aB.SDT"}).line.find('\x1b'), std::string::npos);
}

TEST(SongRecovery, ALinkForTheFolderIsToldAndNothingIsKeptOrTakenAwayThroughIt) {
  for (const char* linked : {"recovered", "tavri"}) {
    SCOPED_TRACE(linked);
    TemporaryFolder state, songs;
    const fs::path folder = fs::path(state.path()) / "tavri" / "recovered";
    // The link stands for the songs folder, which holds songs of the kept
    // songs' own name form too.
    const fs::path songsFolder = std::string(linked) == "tavri"
                                     ? fs::path(songs.path()) / "recovered"
                                     : fs::path(songs.path());
    fs::create_directories(songsFolder);
    for (int i = 0; i < 25; ++i) writeAt(songsFolder / keptName(i), "song", 100 - i);
    writeAt(songsFolder / "SONG.SDT", "song", 100);
    fs::create_directories(state.path());
    if (std::string(linked) == "tavri") {
      fs::create_directory_symlink(songs.path(), fs::path(state.path()) / "tavri");
    } else {
      fs::create_directories(folder.parent_path());
      fs::create_directory_symlink(songs.path(), folder);
    }
    SongRecovery recovery(folder);
    recovery.songCopied(copy("unsaved", true));
    recovery.runEnded();
    EXPECT_NE(recovery.error().find("is a link"), std::string::npos) << recovery.error();
    EXPECT_TRUE(recovery.file().empty());
    keepNewestRecovered(folder, recoveredSongsKept);
    EXPECT_TRUE(recoveredSinceLastTold(folder).empty());
    EXPECT_EQ(songsIn(songsFolder).size(), 26u) << "every song of the folder stays";
    EXPECT_FALSE(fs::exists(songsFolder / ".told"));
  }
}

TEST(SongRecovery, TheFolderIsTheUsersStateFolder) {
  struct Case {
    const char* state;  // XDG_STATE_HOME, nullptr: unset
    const char* home;
    std::string folder;
  } cases[] = {
      {"/tmp/st", "/home/u", "/tmp/st/tavri/recovered"},
      {nullptr, "/home/u", "/home/u/.local/state/tavri/recovered"},
      {"relative", "/home/u",
       "/home/u/.local/state/tavri/recovered"},  // only an absolute path counts
      {"", "/home/u", "/home/u/.local/state/tavri/recovered"},
      {nullptr, nullptr, ""},
  };
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  const std::optional<std::string> keptState =
      state ? std::optional<std::string>(state) : std::nullopt;
  const std::optional<std::string> keptHome =
      home ? std::optional<std::string>(home) : std::nullopt;
  for (const Case& c : cases) {
    if (c.state)
      setenv("XDG_STATE_HOME", c.state, 1);
    else
      unsetenv("XDG_STATE_HOME");
    if (c.home)
      setenv("HOME", c.home, 1);
    else
      unsetenv("HOME");
    EXPECT_EQ(recoveryFolder().string(), c.folder) << (c.state ? c.state : "(unset)");
  }
  if (keptState)
    setenv("XDG_STATE_HOME", keptState->c_str(), 1);
  else
    unsetenv("XDG_STATE_HOME");
  if (keptHome)
    setenv("HOME", keptHome->c_str(), 1);
  else
    unsetenv("HOME");
}

}  // namespace
}  // namespace host

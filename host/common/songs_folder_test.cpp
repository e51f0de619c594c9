/*
 * Checks the choice of the songs folder, its creation, its title and the search for data files
 * against real files in a temporary folder. The fixture makes that folder and moves the process
 * into its start subfolder, so "." in the code under test means a place the tests control. The
 * choice tests pass in a UserFolders of their own, so the tester's home is not consulted; the
 * xdg-user-dir test changes the environment instead and puts it back.
 */
#include "host/common/songs_folder.hpp"

#include "host/common/machine_setup.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using host::HostOptions;
using host::SongsFolder;
using host::UserFolders;

class SongsFolderTest : public ::testing::Test {
 public:
  SongsFolderTest() {
    // mkdtemp replaces the six X in place, so the pattern has to be a writable string.
    std::string pattern = (fs::temp_directory_path() / "tavri-songs-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    // Must be taken before the move into start, since the destructor returns there.
    kept_ = fs::current_path();
    fs::create_directories(root_ + "/start");
    fs::create_directories(root_ + "/home");
    fs::current_path(root_ + "/start");
  }
  ~SongsFolderTest() override {
    // The process leaves the folder before it is deleted, so that later tests do not start from a
    // current folder that is gone.
    fs::current_path(kept_);
    fs::remove_all(root_);
  }
  void write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(root_ + "/" + path).parent_path());
    std::ofstream(root_ + "/" + path, std::ios::binary) << text;
  }
  std::string read(const std::string& path) {
    std::ifstream in(root_ + "/" + path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string root_;
  fs::path kept_;
};

// Runs through the precedence of chooseSongsFolder. In the last case --songs wins over the
// headless rule, which by itself would give ".".
TEST_F(SongsFolderTest, TheFolderChosen) {
  struct Case {
    const char* what;
    std::function<void(SongsFolderTest&)> before;
    bool headless;
    std::string songs;   // --songs
    std::string music;   // what xdg-user-dir says ("" = nothing)
    std::string folder;  // under root_, or "." for the current folder
    bool make;
  };
  const Case cases[] = {
      {"no songs here: TAVRI in the music folder", nullptr, false, "", "home/Music",
       "home/Music/TAVRI", true},
      {"no music folder: TAVRI in the home folder", nullptr, false, "", "", "home/TAVRI", true},
      {"~/TAVRI comes first", [](SongsFolderTest& t) { t.write("home/TAVRI/A.SDT", ""); }, false,
       "", "home/Music", "home/TAVRI", true},
      {"a song here", [](SongsFolderTest& t) { t.write("start/tune.sdt", ""); }, false, "",
       "home/Music", ".", false},
      {"the new-name entry here", [](SongsFolderTest& t) { t.write("start/新規.SDT", ""); }, false,
       "", "home/Music", ".", false},
      {"a folder named like a song is none",
       [](SongsFolderTest& t) { fs::create_directories(t.root_ + "/start/X.SDT"); }, false, "", "",
       "home/TAVRI", true},
      {"headless keeps the current folder", nullptr, true, "", "home/Music", ".", false},
      {"--songs", nullptr, true, "elsewhere", "home/Music", "elsewhere", true},
  };
  for (const Case& c : cases) {
    // The cases share one root_, so what an earlier one wrote is cleared. Only the contents of
    // start are removed, because start is the current folder.
    for (const auto& e : fs::directory_iterator(root_ + "/start")) fs::remove_all(e.path());
    fs::remove_all(root_ + "/home");
    if (c.before) c.before(*this);
    HostOptions o;
    o.headless = c.headless;
    if (!c.songs.empty()) o.songs = root_ + "/" + c.songs;
    // The home folder may not exist at this point; the choice only builds paths from it and does
    // not create anything.
    const UserFolders user{root_ + "/home", c.music.empty() ? "" : root_ + "/" + c.music};
    SongsFolder songs;
    std::string error;
    ASSERT_TRUE(host::chooseSongsFolder(o, user, songs, error)) << c.what << ": " << error;
    EXPECT_EQ(songs.folder, c.folder == "." ? "." : root_ + "/" + c.folder) << c.what;
    EXPECT_EQ(songs.make, c.make) << c.what;
    EXPECT_EQ(songs.startSong, "") << c.what;
  }
}

// The song's folder is kept as written, so "../a/MINUET.SDT" gives "../a" and not an absolute
// path, while the song's name is turned into Shift-JIS.
TEST_F(SongsFolderTest, ASongNamedOnTheCommandLine) {
  write("a/MINUET.SDT", "x");
  write("a/曲.sdt", "x");
  write("a/two.dots.SDT", "x");
  // 80 bytes before the extension is one too many and 79 is the longest accepted, so the pair pins
  // both sides of the limit.
  write("a/" + std::string(80, 'L') + ".SDT", "x");
  write("a/" + std::string(79, 'L') + ".SDT", "x");
  struct Case {
    std::string path;
    std::string folder, song;  // "" folder: refused
  } cases[] = {
      {root_ + "/a/MINUET.SDT", root_ + "/a", "MINUET.SDT"},
      {root_ + "/a/曲.sdt", root_ + "/a", "\x8b\xc8.sdt"},  // the Shift-JIS name
      {root_ + "/a/" + std::string(79, 'L') + ".SDT", root_ + "/a", std::string(79, 'L') + ".SDT"},
      {"../a/MINUET.SDT", "../a", "MINUET.SDT"},
      {root_ + "/a/NONE.SDT", "", ""},
      {root_ + "/a/two.dots.SDT", "", ""},
      {root_ + "/a/" + std::string(80, 'L') + ".SDT", "", ""},
  };
  for (const Case& c : cases) {
    HostOptions o;
    o.songFile = c.path;
    // Set in each case to show that a song file takes precedence over --songs.
    o.songs = root_ + "/ignored";
    SongsFolder songs;
    std::string error;
    const bool ok = host::chooseSongsFolder(o, {root_ + "/home", ""}, songs, error);
    EXPECT_EQ(ok, !c.folder.empty()) << c.path << ": " << error;
    if (!ok) {
      // A refusal has to name the file, whether it is missing or has a name that cannot be taken.
      EXPECT_NE(error.find(c.path.substr(c.path.rfind('/') + 1)), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(songs.folder, c.folder) << c.path;
    EXPECT_EQ(songs.startSong, c.song) << c.path;
    EXPECT_FALSE(songs.make) << c.path;
  }
}

// The first data folder does not exist and is skipped, the second supplies the songs, and the
// third must not be reached, so OTHER.SDT may not turn up. README shows that files without the
// extension stay behind.
TEST_F(SongsFolderTest, MadeOnceWithTheDemoSongsAndNothingWrittenOver) {
  write("data/songs/MINUET.SDT", "minuet");
  write("data/songs/ELISE.SDT", "elise");
  write("data/songs/README", "not a song");
  write("data/新規.SDT", "new");
  write("other/songs/OTHER.SDT", "other");
  const std::vector<std::string> data{root_ + "/nothing", root_ + "/data", root_ + "/other"};

  SongsFolder songs{root_ + "/home/Music/TAVRI", "", true};
  std::string error;
  ASSERT_TRUE(host::prepareSongsFolder(songs, data, error)) << error;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(songs.folder)) names.push_back(e.path().filename());
  // Directory order is unspecified, so the names are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ELISE.SDT", "MINUET.SDT", "新規.SDT"}));
  EXPECT_EQ(read("home/Music/TAVRI/MINUET.SDT"), "minuet");

  // A folder that is there is the user's: nothing is added or changed.
  write("home/Music/TAVRI/MINUET.SDT", "mine");
  // With one song changed and one removed, the second call would show both an overwrite and a
  // renewed copy.
  fs::remove(root_ + "/home/Music/TAVRI/ELISE.SDT");
  ASSERT_TRUE(host::prepareSongsFolder(songs, data, error)) << error;
  EXPECT_EQ(read("home/Music/TAVRI/MINUET.SDT"), "mine");
  EXPECT_FALSE(fs::exists(root_ + "/home/Music/TAVRI/ELISE.SDT"));

  // Not to be made: left alone even when missing.
  SongsFolder current{root_ + "/missing", "", false};
  ASSERT_TRUE(host::prepareSongsFolder(current, data, error));
  EXPECT_FALSE(fs::exists(root_ + "/missing"));

  // A folder that cannot be made is a message.
  write("file", "");
  // The parent of the wanted folder is a plain file, so the recursion in makeFolders already fails
  // one level up; the message still names the whole path.
  SongsFolder blocked{root_ + "/file/TAVRI", "", true};
  EXPECT_FALSE(host::prepareSongsFolder(blocked, data, error));
  EXPECT_NE(error.find(root_ + "/file/TAVRI"), std::string::npos) << error;
  // So is a file where the folder should be (--songs=FILE).
  error.clear();
  SongsFolder aFile{root_ + "/file", "", true};
  EXPECT_FALSE(host::prepareSongsFolder(aFile, data, error));
  EXPECT_NE(error.find(root_ + "/file: Not a directory"), std::string::npos) << error;
}

// Expected paths go through canonical because the temporary folder may itself be reached through a
// link, which folderForTitle resolves.
TEST_F(SongsFolderTest, TheTitleWritesTheHomeFolderAsTilde) {
  fs::create_directories(root_ + "/home/Music/TAVRI");
  fs::create_directories(root_ + "/homely");
  EXPECT_EQ(host::folderForTitle(root_ + "/home/Music/TAVRI", root_ + "/home"), "~/Music/TAVRI");
  EXPECT_EQ(host::folderForTitle(root_ + "/home", root_ + "/home/"), "~");
  EXPECT_EQ(host::folderForTitle(root_ + "/homely", root_ + "/home"),
            fs::canonical(root_ + "/homely").string());
  // With the current folder changed, "." and "TAVRI" show that relative folders are made absolute
  // first. The empty home in the last check turns the "~" off.
  fs::current_path(root_ + "/home/Music");
  EXPECT_EQ(host::folderForTitle(".", root_ + "/home"), "~/Music");
  EXPECT_EQ(host::folderForTitle("TAVRI", ""), fs::canonical(root_ + "/home/Music/TAVRI").string());
}

TEST_F(SongsFolderTest, TheMusicFolderIsWhatXdgUserDirSays) {
  if (system("command -v xdg-user-dir >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdg-user-dir";
  write("home/.config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
  const char* keptHome = std::getenv("HOME");
  const char* keptConfig = std::getenv("XDG_CONFIG_HOME");
  // The values are copied before setenv, which may invalidate the pointers getenv returned.
  // Afterwards the pointers serve only to tell whether a variable was set at all.
  const std::string home = keptHome ? keptHome : "", config = keptConfig ? keptConfig : "";
  setenv("HOME", (root_ + "/home").c_str(), 1);
  // Set along with HOME, since a value from the tester's own environment would lead the tool to a
  // different configuration.
  setenv("XDG_CONFIG_HOME", (root_ + "/home/.config").c_str(), 1);
  const UserFolders user = host::userFolders();
  EXPECT_EQ(user.home, root_ + "/home");
  EXPECT_EQ(user.music, root_ + "/home/Musik");
  keptHome ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
  keptConfig ? setenv("XDG_CONFIG_HOME", config.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}

// The data files of a run in the songs folder, started elsewhere: the songs
// folder's own first, then the folder it was started in, then --data-dir.
TEST_F(SongsFolderTest, DataFilesLookedForInTheSongsFolderThenWhereStartedThenDataDir) {
  struct Case {
    std::vector<std::string> holders;  // folders holding a TAVRI.GDT that names its folder
    std::string found;
  } cases[] = {
      {{"songs", "start", "data"}, "songs"},
      {{"start", "data"}, "start"},
      {{"data"}, "data"},
  };
  for (const Case& c : cases) {
    // Files from the case before are removed, or an earlier place in the search order would still
    // win.
    for (const char* f : {"songs", "start", "data"}) fs::remove(root_ + "/" + f + "/TAVRI.GDT");
    fs::create_directories(root_ + "/songs");
    fs::create_directories(root_ + "/data");
    // Each file contains the name of its own folder, so the bytes read back tell which one was
    // opened.
    for (const std::string& h : c.holders) write(h + "/TAVRI.GDT", h);
    HostOptions o;
    o.dataDir = root_ + "/data";
    host::MachinePlacement placement;
    placement.folder = root_ + "/songs";
    placement.startFolder = ".";  // the current folder is root_/start
    host::MachineSetup setup;
    std::string error;
    ASSERT_TRUE(setup.open(o, false, error, placement)) << error;
    const int handle = setup.machine().dos().open("TAVRI.GDT", 0);
    ASSERT_GE(handle, 0) << c.found;
    char text[16] = {};
    const int n = setup.machine().dos().read(handle, text, sizeof text - 1);
    setup.machine().dos().close(handle);
    // A failed read gives a negative n, which becomes an empty string and so a mismatch instead of
    // a huge length.
    EXPECT_EQ(std::string(text, size_t(n > 0 ? n : 0)), c.found);
  }
}

}  // namespace

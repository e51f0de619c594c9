/*
 * Tests of the option reading: which arguments become options, songs or letters, which values are
 * refused and with what message, and how settings and the command line combine. Most tests run
 * rows of a table, each on a fresh HostOptions, through parse(), which stands in for a real argv.
 * The settings tests hand their text straight to applySettings, so no file is read. Tests that
 * depend on HOME or the XDG variables change the environment of the whole process and put it back
 * at their end.
 */
#include "host/common/options.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using host::HostOptions;
using host::MidiSinkChoice;

// Puts the program name in front, because parseHostOptions takes argv[0] for it. The vector is a
// copy, so a row's own list stays unchanged. No null pointer follows the last argument; the count
// alone marks the end.
bool parse(std::vector<const char*> args, HostOptions& o, std::string& error) {
  args.insert(args.begin(), "tavri");
  return host::parseHostOptions(int(args.size()), args.data(), o, error);
}

TEST(HostOptions, LongOptionsAndLettersAreKeptApart) {
  HostOptions o;
  std::string error;
  ASSERT_TRUE(
      parse({"n", "--headless", "--script=a.txt", "m", "--mpu=log", "--serial=alsa:128:0",
             "--fm=off", "--midi-log=m.log", "--fm-log=f.log", "--wav=o.wav", "--mouse=mask",
             "--timer-clock=1.9968", "--data-dir=/d", "--scale=3", "--", "-c", "--headless"},
            o, error))
      << error;
  // Set by the first --headless; the second one, after "--", ends up among the letters below.
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.script, "a.txt");
  EXPECT_EQ(o.mpu.kind, MidiSinkChoice::Log);
  EXPECT_EQ(o.serial.kind, MidiSinkChoice::Alsa);
  // The "alsa:" prefix is cut off, and the colon inside the address stays.
  EXPECT_EQ(o.serial.argument, "128:0");
  EXPECT_FALSE(o.fm);
  EXPECT_EQ(o.midiLog, "m.log");
  EXPECT_EQ(o.fmLog, "f.log");
  EXPECT_EQ(o.wav, "o.wav");
  EXPECT_EQ(o.mouse, host::MouseDriverKind::Mask);
  EXPECT_TRUE(o.slowTimerClock);
  EXPECT_EQ(o.dataDir, "/d");
  EXPECT_EQ(o.scale, 3);
  // After "--" every argument is a letter argument (or a song).
  EXPECT_EQ(o.programArguments, (std::vector<std::string>{"tavri", "n", "m", "-c", "--headless"}));
}

// The accepted sink forms, tried on --mpu; --serial goes through the same parser. The last row has
// a client name with a space in it.
TEST(HostOptions, SinkForms) {
  struct Case {
    const char* arg;
    MidiSinkChoice::Kind kind;
    const char* argument;
  } cases[] = {
      {"--mpu=none", MidiSinkChoice::None, ""},
      {"--mpu=synth", MidiSinkChoice::Synth, ""},
      {"--mpu=synth:my.sf2", MidiSinkChoice::Synth, "my.sf2"},
      {"--mpu=alsa", MidiSinkChoice::Alsa, ""},
      {"--mpu=alsa:FLUID Synth:0", MidiSinkChoice::Alsa, "FLUID Synth:0"},
  };
  // A fresh HostOptions for each row keeps one sink from showing up in the next row's result.
  for (const auto& c : cases) {
    HostOptions o;
    std::string error;
    ASSERT_TRUE(parse({c.arg}, o, error)) << c.arg << ": " << error;
    EXPECT_EQ(o.mpu.kind, c.kind) << c.arg;
    EXPECT_EQ(o.mpu.argument, c.argument) << c.arg;
  }
}

// A client and port mean On together with a target, while a bare "on" leaves the target empty.
TEST(HostOptions, MidiInForms) {
  struct Case {
    const char* arg;
    host::MidiInChoice::Kind kind;
    const char* target;
  } cases[] = {
      {"--midi-in=on", host::MidiInChoice::On, ""},
      {"--midi-in=off", host::MidiInChoice::Off, ""},
      {"--midi-in=20:0", host::MidiInChoice::On, "20:0"},
      {"--midi-in=USB Keystation:1", host::MidiInChoice::On, "USB Keystation:1"},
  };
  for (const auto& c : cases) {
    HostOptions o;
    std::string error;
    ASSERT_TRUE(parse({c.arg}, o, error)) << c.arg << ": " << error;
    EXPECT_EQ(o.midiIn.kind, c.kind) << c.arg;
    EXPECT_EQ(o.midiIn.target, c.target) << c.arg;
  }
  HostOptions o;
  std::string error;
  ASSERT_TRUE(parse({}, o, error));
  // Auto comes from the field's default; no value of the option produces it.
  EXPECT_EQ(o.midiIn.kind, host::MidiInChoice::Auto);
  // The refused forms: a word that is neither on nor off, an address without a colon, one without
  // a client and one without a port.
  for (const char* arg : {"--midi-in=yes", "--midi-in=20", "--midi-in=:0", "--midi-in=20:"}) {
    EXPECT_FALSE(parse({arg}, o, error)) << arg;
    // Adding 10 skips "--midi-in=", leaving the value that the message quotes.
    EXPECT_EQ(error, "bad value '" + std::string(arg + 10) +
                         "' for --midi-in (expected on, off or CLIENT:PORT)");
  }
}

TEST(HostOptions, BadOptionsAreRefusedWithAMessage) {
  // Covers the ways to fail: an unknown name, a word not in the list, a number out of range or not
  // a number, a missing or empty value, and a value given to a flag. "--lang=EN" shows that the
  // words are case-sensitive.
  for (const char* arg : {"--bogus", "--fm=maybe", "--mpu=midi", "--mpu=alsa:128", "--mouse=usb",
                          "--timer-clock=4", "--scale=0", "--scale=x", "--script",
                          "--script=", "--headless=yes", "--serial=synth:", "--help=1", "-h=1",
                          "--follow=yes", "--follow", "--lang=de", "--lang=EN"}) {
    HostOptions o;
    std::string error;
    EXPECT_FALSE(parse({arg}, o, error)) << arg;
    EXPECT_FALSE(error.empty()) << arg;
  }
  // An argument beginning with '-' is an option or a message, never a
  // letter argument.
  for (const char* arg : {"-x", "-hV", "-c", "-m", "-help", "---"}) {
    HostOptions o;
    std::string error;
    // The letter "n" in front is fine by itself, so the refusal is due to the second argument.
    EXPECT_FALSE(parse({"n", arg}, o, error)) << arg;
    // The message repeats the argument as typed: "-hV" is not split into -h and -V, and "-help"
    // does not pass for --help.
    EXPECT_EQ(error, std::string("unknown option ") + arg + " (see --help)");
  }
}

// With no arguments beyond the program name, the fields keep their initial values from
// HostOptions.
TEST(HostOptions, Defaults) {
  HostOptions o;
  std::string error;
  ASSERT_TRUE(parse({}, o, error));
  EXPECT_FALSE(o.headless);
  EXPECT_TRUE(o.fm);
  EXPECT_FALSE(o.mpu.present());
  EXPECT_FALSE(o.serial.present());
  EXPECT_EQ(o.mouse, host::MouseDriverKind::Pc98);
  EXPECT_FALSE(o.slowTimerClock);
}

// Following the play is the host's to decide until an option says: on in
// the window, off headless; the language is Japanese unless told.
TEST(HostOptions, FollowAndLanguage) {
  struct Case {
    std::vector<const char*> args;
    bool follows;
    int language;
  } cases[] = {
      {{}, true, 0},
      {{"--headless"}, false, 0},
      {{"--headless", "--follow=on"}, true, 0},
      {{"--follow", "off", "--lang=en"}, false, 1},
      {{"--lang", "en", "--lang=ja"}, true, 0},
  };
  // Failures are labelled by the number of arguments because the first row has none, and args[0]
  // would not exist there.
  for (const Case& c : cases) {
    HostOptions o;
    std::string error;
    ASSERT_TRUE(parse(c.args, o, error)) << error;
    // With --headless alone, follow is still -1 and followsPlay() gives false; --follow=on
    // overrides that.
    EXPECT_EQ(o.followsPlay(), c.follows) << c.args.size();
    // The last row names the language twice: en sets 1, then ja sets 0 again, so the later one
    // counts.
    EXPECT_EQ(o.language, c.language) << c.args.size();
  }
  HostOptions o;
  std::vector<std::string> messages;
  // One line uses '=' and the other a space, both without the leading "--".
  host::applySettings("follow=off\nlang en\n", "/c/tavri.conf", o, messages);
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(o.followsPlay());
  EXPECT_EQ(o.language, 1);
}

// A value may be the next argument instead of following '='. The rows also check that the words
// around such a pair are still sorted into letters.
TEST(HostOptions, ValuesAsTheNextArgument) {
  struct Case {
    std::vector<const char*> args;
    std::string script, data, songs, audio;
    int scale;
    std::vector<std::string> letters;  // after the program name
  } cases[] = {
      {{"--script", "a.txt", "--scale", "3"}, "a.txt", "", "", "", 3, {}},
      {{"--data-dir", "/d", "m", "--songs=/s"}, "", "/d", "/s", "", 0, {"m"}},
      {{"--audio", "USB Audio", "n"}, "", "", "", "USB Audio", 0, {"n"}},
      // A value is the argument after the option, letter-like or not.
      {{"--songs", "c", "x"}, "", "", "c", "", 0, {"x"}},
      {{"--songs", "-x", "--audio", "-", "f"}, "", "", "-x", "-", 0, {"f"}},
  };
  for (const Case& c : cases) {
    HostOptions o;
    std::string error;
    ASSERT_TRUE(parse(c.args, o, error)) << c.args[0] << ": " << error;
    EXPECT_EQ(o.script, c.script) << c.args[0];
    EXPECT_EQ(o.dataDir, c.data) << c.args[0];
    EXPECT_EQ(o.songs, c.songs) << c.args[0];
    EXPECT_EQ(o.audio, c.audio) << c.args[0];
    EXPECT_EQ(o.scale, c.scale) << c.args[0];
    // The program name is the first entry of programArguments, so it is put before the row's
    // letters.
    std::vector<std::string> letters{"tavri"};
    letters.insert(letters.end(), c.letters.begin(), c.letters.end());
    EXPECT_EQ(o.programArguments, letters) << c.args[0];
  }
  // An option is never taken as another's value; a flag takes none.
  for (std::vector<const char*> args :
       std::vector<std::vector<const char*>>{{"--script", "--headless"},
                                             {"--mpu"},
                                             {"--scale", "--fm=off"},
                                             {"--songs", "-h"},
                                             {"--songs", "--"}}) {
    // Each row leaves the first option without its value, since the word after it is an option of
    // the table, "--", or absent. "-x" was accepted as a value above because the table has no such
    // option.
    HostOptions o;
    std::string error;
    // The row with "--mpu" alone has no args[1] to print.
    EXPECT_FALSE(parse(args, o, error)) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    EXPECT_NE(error.find("needs a value"), std::string::npos) << error;
  }
  HostOptions o;
  std::string error;
  // Flags do not take the next argument: "m" and "f" after them remain letters.
  ASSERT_TRUE(parse({"--headless", "m", "--list-devices", "f"}, o, error)) << error;
  EXPECT_TRUE(o.headless);
  EXPECT_TRUE(o.listDevices);
  EXPECT_EQ(o.programArguments, (std::vector<std::string>{"tavri", "m", "f"}));
}

// Sorts arguments by form: a '/' anywhere or an ending in .SDT makes a song, so "/c" is one and
// "song.sdt.bak" is not. A second "--" is an ordinary letter argument.
TEST(HostOptions, ShortHelpAndVersionSongsAndLetterArguments) {
  struct Case {
    std::vector<const char*> args;
    bool help, version;
    std::string song;
    std::vector<std::string> letters;
  } cases[] = {
      {{"-h"}, true, false, "", {}},
      {{"-V"}, false, true, "", {}},
      {{"m", "-V", "n"}, false, true, "", {"m", "n"}},
      // A song is never a letter argument: MINUET.SDT asks for no MPU-401.
      {{"/home/u/TAVRI/MINUET.SDT"}, false, false, "/home/u/TAVRI/MINUET.SDT", {}},
      {{"MINUET.SDT"}, false, false, "MINUET.SDT", {}},
      {{"m", "mysong.sdt"}, false, false, "mysong.sdt", {"m"}},
      {{"f", "songs/notes"}, false, false, "songs/notes", {"f"}},
      {{"/c"}, false, false, "/c", {}},
      // Neither an option nor a song: a letter argument, as it always was.
      {{".sdt", "SDT", "song.sdt.bak", "N", "x", "-"},
       false,
       false,
       "",
       {".sdt", "SDT", "song.sdt.bak", "N", "x", "-"}},
      // After "--": letters or songs, whatever they begin with.
      {{"--", "-c", "-h", "--", "r.SDT"}, false, false, "r.SDT", {"-c", "-h", "--"}},
  };
  for (const Case& c : cases) {
    HostOptions o;
    std::string error;
    ASSERT_TRUE(parse(c.args, o, error)) << c.args[0] << ": " << error;
    EXPECT_EQ(o.help, c.help) << c.args[0];
    EXPECT_EQ(o.version, c.version) << c.args[0];
    // An empty song in a row means that no argument was taken for one.
    EXPECT_EQ(o.songFile, c.song) << c.args[0];
    std::vector<std::string> letters{"tavri"};
    letters.insert(letters.end(), c.letters.begin(), c.letters.end());
    // Compares the whole list, so the order of the letters counts as well.
    EXPECT_EQ(o.programArguments, letters) << c.args[0];
  }
}

TEST(HostOptions, SettingsFileLinesAndTheirMessages) {
  const std::string text =
      "# the settings\n"
      "\n"
      "mpu=synth\n"
      "  --scale 2  \r\n"
      "audio = USB Audio\n"
      "fm off\n"
      "bogus=1\n"
      "scale=99\n"
      "headless\n"
      "script=x.txt\n"
      "data-dir=/d\n"
      "fm\n";
  HostOptions o;
  std::vector<std::string> messages;
  host::applySettings(text, "/c/tavri.conf", o, messages);
  EXPECT_EQ(o.mpu.kind, MidiSinkChoice::Synth);
  EXPECT_EQ(o.scale, 2) << "a bad line changes nothing";
  EXPECT_EQ(o.audio, "USB Audio");
  EXPECT_FALSE(o.fm);
  EXPECT_EQ(o.dataDir, "/d") << "lines after a bad one still count";
  // Neither headless nor script may be set from a file, so both keep their defaults.
  EXPECT_FALSE(o.headless);
  EXPECT_EQ(o.script, "");
  ASSERT_EQ(messages.size(), 5u);
  // The name is shown with its "--" though the line has none, and the number counts the comment
  // and the blank line.
  EXPECT_EQ(messages[0], "/c/tavri.conf:7: unknown option --bogus (see --help)");
  // rfind with position 0 tests for a prefix, leaving the list of expected values out of the
  // check.
  EXPECT_EQ(messages[1].rfind("/c/tavri.conf:8: bad value '99' for --scale", 0), 0u) << messages[1];
  EXPECT_EQ(messages[2], "/c/tavri.conf:9: --headless belongs on the command line");
  EXPECT_EQ(messages[3], "/c/tavri.conf:10: --script belongs on the command line");
  EXPECT_EQ(messages[4].rfind("/c/tavri.conf:12: option --fm needs a value", 0), 0u) << messages[4];

  // The command line read after the settings wins.
  std::string error;
  const char* argv[] = {"tavri", "--scale", "3", "--fm=on"};
  // Uses the options left by the settings: scale goes from 2 to 3 and fm from off to on, while the
  // sink, not named here, stays.
  ASSERT_TRUE(host::parseHostOptions(4, argv, o, error)) << error;
  EXPECT_EQ(o.scale, 3);
  EXPECT_TRUE(o.fm);
  EXPECT_EQ(o.mpu.kind, MidiSinkChoice::Synth);
}

TEST(HostOptions, SettingsValuesInTheHomeFolder) {
  const char* kept = std::getenv("HOME");
  // Copied before setenv, which may invalidate the text getenv points to. Afterwards the pointer
  // serves only to tell whether HOME was set.
  const std::string home = kept ? kept : "";
  setenv("HOME", "/home/u", 1);
  HostOptions o;
  std::vector<std::string> messages;
  host::applySettings("songs=~/Music/Songs\ndata-dir ~x/d\n", "c", o, messages);
  EXPECT_EQ(o.songs, "/home/u/Music/Songs");
  EXPECT_EQ(o.dataDir, "~x/d") << "only ~/ is the home folder";
  EXPECT_TRUE(messages.empty());
  // The checks above are EXPECT, which go on after a failure, so this line is still reached. A
  // HOME that was unset is unset again rather than left empty.
  kept ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
}

TEST(HostOptions, SettingsPathFollowsXdgConfigHome) {
  struct Case {
    const char* config;  // nullptr: unset
    const char* home;
    std::string path;
  } cases[] = {
      {"/x/conf", "/home/u", "/x/conf/tavri/tavri.conf"},
      {"", "/home/u", "/home/u/.config/tavri/tavri.conf"},
      {nullptr, "/home/u", "/home/u/.config/tavri/tavri.conf"},
      {nullptr, nullptr, ""},
  };
  const char* keptConfig = std::getenv("XDG_CONFIG_HOME");
  const char* keptHome = std::getenv("HOME");
  // The values are copied before the loops change the variables; the pointers then tell only set
  // from unset.
  const std::string config = keptConfig ? keptConfig : "", home = keptHome ? keptHome : "";
  // An empty XDG_CONFIG_HOME must act like an unset one, and with both variables unset the path is
  // empty.
  for (const Case& c : cases) {
    c.config ? setenv("XDG_CONFIG_HOME", c.config, 1) : unsetenv("XDG_CONFIG_HOME");
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    EXPECT_EQ(host::settingsPath(), c.path) << (c.config ? c.config : "(unset)");
  }
  // The system's files before the user's, the first folder of
  // XDG_CONFIG_DIRS the last of them (it wins over the others).
  struct SystemCase {
    const char* dirs;  // nullptr: unset
    std::vector<std::string> paths;
  } systemCases[] = {
      {nullptr, {"/etc/xdg/tavri/tavri.conf", "/home/u/.config/tavri/tavri.conf"}},
      {"", {"/etc/xdg/tavri/tavri.conf", "/home/u/.config/tavri/tavri.conf"}},
      {"/a:/b/c",
       {"/b/c/tavri/tavri.conf", "/a/tavri/tavri.conf", "/home/u/.config/tavri/tavri.conf"}},
      {"::relative:/a:", {"/a/tavri/tavri.conf", "/home/u/.config/tavri/tavri.conf"}},
  };
  const char* keptDirs = std::getenv("XDG_CONFIG_DIRS");
  const std::string dirs = keptDirs ? keptDirs : "";
  // Fixes the user's file at /home/u/.config for the rows below, as the loop before ended with
  // HOME unset.
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", "/home/u", 1);
  for (const SystemCase& c : systemCases) {
    c.dirs ? setenv("XDG_CONFIG_DIRS", c.dirs, 1) : unsetenv("XDG_CONFIG_DIRS");
    // In "::relative:/a:" the empty entries and the relative folder are dropped, leaving /a before
    // the user's file.
    EXPECT_EQ(host::settingsPaths(), c.paths) << (c.dirs ? c.dirs : "(unset)");
  }
  // The three variables are put back one by one, each to its old value or to unset.
  keptDirs ? setenv("XDG_CONFIG_DIRS", dirs.c_str(), 1) : unsetenv("XDG_CONFIG_DIRS");
  keptConfig ? setenv("XDG_CONFIG_HOME", config.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
  keptHome ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
}

}  // namespace

namespace {

TEST(HostOptions, DiskImageOptions) {
  HostOptions o;
  std::string error;
  ASSERT_TRUE(parse({"--disk=old.d88:SONGS", "--partition=2", "--disk-write"}, o, error)) << error;
  // The folder is not split off here: the field keeps IMAGE:FOLDER as one text.
  EXPECT_EQ(o.disk, "old.d88:SONGS");
  EXPECT_EQ(o.partition, 2);
  EXPECT_TRUE(o.diskWrite);
  // Partitions 0 and 17 lie just outside 1 to 16. The last two rows have valid options but no
  // --disk, and fail in the check after all words are read.
  for (std::vector<const char*> args : {std::vector<const char*>{"--disk=a.hdm", "--partition=0"},
                                        {"--disk=a.hdm", "--partition=17"},
                                        {"--disk=a.hdm", "--disk-write=yes"},
                                        {"--disk="},
                                        {"--disk-write"},
                                        {"--partition=1"}}) {
    // A new object for each row: with the disk of the first part still set, "--disk-write" alone
    // would be accepted.
    HostOptions bad;
    EXPECT_FALSE(parse(args, bad, error)) << args.back();
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace

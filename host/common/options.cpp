/*
 * Turns the command line and the text of a settings file into one HostOptions. Both inputs are cut
 * into CommandWords against the same HostOptionTable, and applyOption checks a recognised option's
 * value and stores it in its field. The order of calls decides who wins: settings files come
 * first, in the order settingsPaths() gives, then the command line onto the same object, so a
 * later value replaces an earlier one. A bad word ends the command line with an error, while a bad
 * settings line becomes a message and is passed over.
 */
#include "host/common/options.hpp"

#include <cctype>
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <sstream>

namespace host {

namespace {

// The sink is assigned only when the whole value is accepted, so a refused value leaves the
// earlier choice in place.
bool parseSink(const std::string& value, MidiSinkChoice& sink) {
  auto startsWith = [&](const char* prefix) { return value.rfind(prefix, 0) == 0; };
  if (value == "none") {
    sink = {MidiSinkChoice::None, ""};
  } else if (value == "log") {
    sink = {MidiSinkChoice::Log, ""};
  } else if (value == "synth") {
    // Plain "synth" leaves the argument empty; "synth:" with nothing after it is six characters
    // long, fails the size test below and is refused.
    sink = {MidiSinkChoice::Synth, ""};
  } else if (startsWith("synth:") && value.size() > 6) {
    sink = {MidiSinkChoice::Synth, value.substr(6)};
  } else if (value == "alsa") {
    sink = {MidiSinkChoice::Alsa, ""};
  } else if (startsWith("alsa:") && value.size() > 5) {
    const std::string target = value.substr(5);
    // "alsa:128:0" gives the target "128:0" with its colon at 3. An empty client (":0") or an
    // empty port ("128:") is refused; the port is not checked to be a number, and a client name
    // may hold spaces.
    const size_t colon = target.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == target.size()) return false;
    sink = {MidiSinkChoice::Alsa, target};
  } else {
    return false;
  }
  return true;
}

// off, on, or CLIENT:PORT (on, connected from it).
bool parseMidiIn(const std::string& value, MidiInChoice& in) {
  // Auto is not a result here: it stays in the field when no --midi-in was given, which lets the
  // host decide.
  if (value == "off" || value == "on") {
    in = {value == "on" ? MidiInChoice::On : MidiInChoice::Off, ""};
    return true;
  }
  // The same test as for an ALSA sink: text is needed on both sides of the first colon. "20:0"
  // passes, "20", ":0" and "20:" do not.
  const size_t colon = value.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == value.size()) return false;
  in = {MidiInChoice::On, value};
  return true;
}

// Reads a whole number from 1 to 16, for --partition as well as --scale. "03" is 3, while "016" is
// refused for its length.
bool parseScale(const std::string& value, int& scale) {
  // At most two characters also keeps atoi below far from overflowing.
  if (value.empty() || value.size() > 2) return false;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
  }
  // The number is stored before its range is checked: "99" returns false but leaves 99 in the
  // caller's field. A caller that goes on after a failure must work on a copy, as applySettings
  // does.
  scale = std::atoi(value.c_str());
  return scale >= 1 && scale <= 16;
}

// The value of an option that is one of a few words.
template <typename T>
bool chooseWord(const std::string& value, std::initializer_list<std::pair<const char*, T>> words,
                T& field) {
  // Words are compared exactly, case included, and the field stays as it was when none matches. T
  // is taken from the field alone, so the meanings in the list convert to the field's type.
  for (const auto& [word, meaning] : words) {
    if (value == word) {
      field = meaning;
      return true;
    }
  }
  return false;
}

// The options of tavri, in the order --help lists them.
enum HostOptionId {
  // An id ties a row of HostOptionTable to its case in applyOption. A new option needs all three:
  // a row whose id has no case would be accepted and change nothing.
  OptHeadless,
  OptScript,
  OptMpu,
  OptSerial,
  OptMidiIn,
  OptFm,
  OptMidiLog,
  OptFmLog,
  OptWav,
  OptMouse,
  OptTimerClock,
  OptDataDir,
  OptScale,
  OptDisk,
  OptPartition,
  OptDiskWrite,
  OptRecovery,
  OptFollow,
  OptLang,
  OptSongs,
  OptAudio,
  OptListDevices,
  OptHelp,
  OptVersion,
};

using enum OptionValue;

// Actions and headless runs belong to one run, never to the settings file.
constexpr OptionInfo HostOptionTable[] = {
    {OptHeadless, "--headless", nullptr, None, nullptr,
     "run under the headless runner instead of a window", true},
    {OptScript, "--script", nullptr, Required, "FILE", "headless input script", true},
    {OptMpu, "--mpu", nullptr, Required, "SINK",
     "MPU-401 board present, its MIDI bytes going to SINK"},
    {OptSerial, "--serial", nullptr, Required, "SINK",
     "MIDI interface on the serial port present, bytes to SINK\n"
     "SINK: none, log, synth[:FILE.sf2], alsa[:CLIENT:PORT]"},
    {OptMidiIn, "--midi-in", nullptr, Required, "on|off|CLIENT:PORT",
     "notes from a MIDI keyboard: an ALSA input port\n"
     "(default: on in the window when there is a\n"
     "sequencer), connected from CLIENT:PORT if named"},
    {OptFm, "--fm", nullptr, Required, "on|off",
     "sound board with the YM2203 present (default on)"},
    {OptMidiLog, "--midi-log", nullptr, Required, "FILE", "log every MIDI byte the devices send"},
    {OptFmLog, "--fm-log", nullptr, Required, "FILE", "log every YM2203 register write"},
    {OptWav, "--wav", nullptr, Required, "FILE",
     "record the run's sound as a 48 kHz stereo WAV file"},
    {OptMouse, "--mouse", nullptr, Required, "pc98|mask|none",
     "the mouse driver the machine shows (default pc98)"},
    {OptTimerClock, "--timer-clock", nullptr, Required, "2.4576|1.9968",
     "timer input clock in MHz (default 2.4576)"},
    {OptDataDir, "--data-dir", nullptr, Required, "DIR",
     "where TAVRI.GDT and FM.TDT are looked for after\n"
     "the songs folder (default: the installed data)"},
    {OptScale, "--scale", nullptr, Required, "N", "window scale (default: fits the screen)"},
    {OptDisk, "--disk", nullptr, Required, "IMAGE[:FOLDER]",
     "songs from the FAT disk inside a PC-98 disk image\n"
     "(raw, d88/d98/88d, fdi, hdi, nhd), read-only"},
    {OptPartition, "--partition", nullptr, Required, "N",
     "the hard disk's partition N (default: the first MS-DOS one)"},
    {OptDiskWrite, "--disk-write", nullptr, None, nullptr, "saves go into the disk image"},
    {OptRecovery, "--recovery", nullptr, Required, "on|off",
     "keep a song the run ends with unsaved in\n"
     "$XDG_STATE_HOME/tavri/recovered (default: on in\n"
     "the window, off headless)"},
    {OptFollow, "--follow", nullptr, Required, "on|off",
     "a play marks the step it plays and turns to its\n"
     "page (default: on in the window, off headless)"},
    {OptLang, "--lang", nullptr, Required, "ja|en",
     "the language of the editor's texts (default ja)"},
    {OptSongs, "--songs", nullptr, Required, "DIR",
     "the songs folder (default: the current folder when\n"
     "it holds songs or the run is headless, else ~/TAVRI\n"
     "or TAVRI in the music folder, made with the demo songs)"},
    {OptAudio, "--audio", nullptr, Required, "NAME", "the sound output (see --list-devices)"},
    {OptListDevices, "--list-devices", nullptr, None, nullptr,
     "list the sound outputs and the ALSA MIDI ports", true},
    {OptHelp, "--help", "-h", None, nullptr, "this text", true},
    {OptVersion, "--version", "-V", None, nullptr, "the version", true},
};

// What one option of the table does to the options.
bool applyOption(const CommandWord& w, HostOptions& o, std::string& error) {
  const std::string& name = w.name;
  const std::string& value = w.value;
  // Catches a flag written with a value, such as --headless=yes or -h=1.
  if (w.option->value == None && w.hasValue) {
    error = "option " + name + " takes no value";
    return false;
  }
  // An empty value counts as a missing one, so "--script=" fails like a bare "--script". An empty
  // string field can therefore stand for an option that was not given.
  if (w.option->value == Required && (!w.hasValue || value.empty())) {
    error = "option " + name + " needs a value (" + name + "=... or " + name + " ...)";
    return false;
  }
  // Returns false in every case, so that a case below can set the message and leave in one
  // statement.
  auto bad = [&](const char* expected) {
    error = "bad value '" + value + "' for " + name + " (expected " + expected + ")";
    return false;
  };
  // clang-format off
  switch (HostOptionId(w.option->id)) {
    case OptHeadless: o.headless = true; break;
    case OptScript: o.script = value; break;
    case OptMpu:
    case OptSerial:
      // Both devices take the same sink forms; the id picks the field to fill.
      if (!parseSink(value, w.option->id == OptMpu ? o.mpu : o.serial)) {
        return bad("none, log, synth[:FILE.sf2] or alsa[:CLIENT:PORT]");
      }
      break;
    case OptMidiIn:
      if (!parseMidiIn(value, o.midiIn)) return bad("on, off or CLIENT:PORT");
      break;
    case OptFm:
      if (!chooseWord(value, {{"on", true}, {"off", false}}, o.fm)) return bad("on or off");
      break;
    case OptMidiLog: o.midiLog = value; break;
    case OptFmLog: o.fmLog = value; break;
    case OptWav: o.wav = value; break;
    case OptMouse:
      if (!chooseWord(value,
                      {{"pc98", MouseDriverKind::Pc98},
                       {"mask", MouseDriverKind::Mask},
                       {"none", MouseDriverKind::None}},
                      o.mouse)) {
        return bad("pc98, mask or none");
      }
      break;
    case OptTimerClock:
      // The text is matched as a word, not read as a number, so "2.45760" is refused. The field
      // tells whether the slower clock is wanted, hence false for the default.
      if (!chooseWord(value, {{"2.4576", false}, {"1.9968", true}}, o.slowTimerClock)) {
        return bad("2.4576 or 1.9968");
      }
      break;
    case OptDataDir: o.dataDir = value; break;
    case OptScale:
      if (!parseScale(value, o.scale)) return bad("a whole number from 1 to 16");
      break;
    case OptDisk: o.disk = value; break;
    case OptPartition:
      // Zero is out of range here, which keeps 0 free to mean that no partition was named;
      // parseHostOptions relies on that.
      if (!parseScale(value, o.partition)) return bad("a whole number from 1 to 16");
      break;
    case OptDiskWrite: o.diskWrite = true; break;
    case OptRecovery:
      // Stored as 1 or 0 in an int, because the field's third state, -1, leaves the choice to
      // keepsRecovery().
      if (!chooseWord(value, {{"on", 1}, {"off", 0}}, o.recovery)) return bad("on or off");
      break;
    case OptFollow:
      if (!chooseWord(value, {{"on", 1}, {"off", 0}}, o.follow)) return bad("on or off");
      break;
    case OptLang:
      if (!chooseWord(value, {{"ja", 0}, {"en", 1}}, o.language)) return bad("ja or en");
      break;
    case OptSongs: o.songs = value; break;
    case OptAudio: o.audio = value; break;
    case OptListDevices: o.listDevices = true; break;
    case OptHelp: o.help = true; break;
    case OptVersion: o.version = true; break;
  }
  // clang-format on
  return true;
}

// A song file named on the command line: an argument ending in .SDT, in
// any case, or one holding a '/' (a path).
bool namesSong(const std::string& arg) {
  if (arg.find('/') != std::string::npos) return true;
  // A bare ".sdt" has no name before its ending and stays a letter argument.
  if (arg.size() <= 4) return false;
  std::string end = arg.substr(arg.size() - 4);
  // tolower is undefined for negative values other than EOF, and a plain char holding a non-ASCII
  // byte may be negative, hence the cast.
  for (char& c : end) c = char(std::tolower(static_cast<unsigned char>(c)));
  return end == ".sdt";
}

}  // namespace

bool parseHostOptions(int argc, const char* const* argv, HostOptions& o, std::string& error) {
  // Replaces the list rather than adding to it, so arguments from an earlier call do not pile up.
  // The fixed name covers an empty argv.
  o.programArguments.assign(1, argc > 0 ? argv[0] : "tavri");
  for (const CommandWord& w : readCommandLine(argc, argv, HostOptionTable)) {
    if (w.unknown()) {
      error = "unknown option " + w.name + " (see --help)";
      return false;
    }
    if (w.option) {
      // Stops at the first bad option; what the words before it set stays in the options.
      if (!applyOption(w, o, error)) return false;
    } else if (namesSong(w.text)) {
      // One song is kept: when several are named, the last wins.
      o.songFile = w.text;
    } else {
      o.programArguments.push_back(w.text);
    }
  }
  // Checked after the loop because --disk may follow the options that need it. A disk named in the
  // settings counts too, as it is already in the same object.
  if (o.disk.empty() && (o.partition || o.diskWrite)) {
    error = std::string(o.diskWrite ? "--disk-write" : "--partition") + " needs --disk=IMAGE";
    return false;
  }
  return true;
}

void applySettings(const std::string& text, const std::string& fileName, HostOptions& o,
                   std::vector<std::string>& messages) {
  std::istringstream in(text);
  std::string line;
  // Blank and comment lines are counted as well, so the number in a message is the line's place in
  // the file.
  for (int number = 1; std::getline(in, line); ++number) {
    // With '\r' among the blanks, an empty line of a file with CRLF endings is still skipped.
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    CommandWord w = readSettingsLine(line, HostOptionTable);
    // No shell reads the file: a folder of the home folder may be written ~/...
    const char* home = std::getenv("HOME");
    // substr(1) drops the '~' and keeps the slash: with HOME=/home/u, "~/Music" becomes
    // "/home/u/Music". Without HOME the value stays as written, and so does "~x/d".
    if (w.value.rfind("~/", 0) == 0 && home && *home) w.value = home + w.value.substr(1);
    std::string error;
    // The line is tried on a copy that replaces the options only on success, since a refused value
    // may already have been stored, as with scale=99.
    HostOptions tried = o;
    if (w.unknown()) {
      error = "unknown option " + w.name + " (see --help)";
    } else if (w.option->commandLineOnly) {
      error = w.name + " belongs on the command line";
    } else if (applyOption(w, tried, error)) {
      o = tried;
      continue;
    }
    messages.push_back(fileName + ":" + std::to_string(number) + ": " + error);
  }
}

std::string settingsPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config) return std::string(config) + "/tavri/tavri.conf";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/tavri/tavri.conf";
  return "";
}

std::vector<std::string> settingsPaths() {
  const char* dirs = std::getenv("XDG_CONFIG_DIRS");
  std::string list = dirs && *dirs ? dirs : "/etc/xdg";
  std::vector<std::string> paths;
  // Running up to and including list.size() ends the loop after the last folder: for "/a:/b/c",
  // start goes 0, 3, 8 and stops, the list being 7 long.
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    const std::string dir = list.substr(start, end - start);
    // Inserting at the front turns the order round, so the first folder of the list is read last
    // among the system's files and wins. Empty and relative entries are dropped.
    if (!dir.empty() && dir[0] == '/') paths.insert(paths.begin(), dir + "/tavri/tavri.conf");
    start = end + 1;
  }
  // The user's file goes at the end, to win over the system's; it is left out when no home is
  // known.
  if (const std::string user = settingsPath(); !user.empty()) paths.push_back(user);
  return paths;
}

// The long options come from HostOptionTable, so a new row needs no change here. The option
// letters and the closing notes are written by hand and must be kept in step.
std::string usageText() {
  return "usage: tavri [LETTERS...] [SONG.SDT] [--OPTION=VALUE | --OPTION VALUE...]\n"
         "\n"
         "Option letters (only the first character of an argument counts):\n"
         "  n          8-colour screen, light on dark\n"
         "  c          8-colour screen, dark on light\n"
         "  m          play on the MPU-401\n"
         "  r          play on the MIDI interface of the RS-232C port\n"
         "  f          play on the YM2203 FM chip\n"
         "\n"
         "Long options:\n" +
         optionHelp(HostOptionTable, 26, '=') +
         "\n"
         "SONG.SDT (an argument ending in .SDT or holding a /) is loaded at start, its\n"
         "folder being the songs folder. -- ends the options: what follows is letters\n"
         "or songs.\n"
         "Settings: one long option a line in $XDG_CONFIG_HOME/tavri/tavri.conf\n"
         "(~/.config/tavri/tavri.conf), after the system's tavri/tavri.conf in\n"
         "$XDG_CONFIG_DIRS (/etc/xdg) and before the command line; headless runs\n"
         "do without them.\n";
}

}  // namespace host

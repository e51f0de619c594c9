/*
 * Turns option words into a HostOptions from two sources, the command line and the text of a
 * settings file. Both split an option at its first '=' into an OptionWords and hand it to
 * applyOption, which matches the name, checks the value and writes the field. Settings go first
 * and the command line second onto the same HostOptions, so the later value overwrites the earlier
 * one. The command line stops at its first bad option, while a bad settings line becomes a message
 * and reading goes on.
 */
#include "host/common/options.hpp"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace host {

namespace {

// The sink is written only when the whole value is accepted, so after false it holds what it held
// before. "synth:" with nothing behind it matches no branch and is refused, not read as plain
// "synth".
bool parseSink(const std::string& value, MidiSinkChoice& sink) {
  auto startsWith = [&](const char* prefix) { return value.rfind(prefix, 0) == 0; };
  if (value == "none") {
    sink = {MidiSinkChoice::None, ""};
  } else if (value == "log") {
    sink = {MidiSinkChoice::Log, ""};
  } else if (value == "synth") {
    sink = {MidiSinkChoice::Synth, ""};
  } else if (startsWith("synth:") && value.size() > 6) {
    // 6 is the length of "synth:", so "synth:my.sf2" leaves "my.sf2" as the argument.
    sink = {MidiSinkChoice::Synth, value.substr(6)};
  } else if (value == "alsa") {
    sink = {MidiSinkChoice::Alsa, ""};
  } else if (startsWith("alsa:") && value.size() > 5) {
    const std::string target = value.substr(5);
    const size_t colon = target.find(':');
    // Only the place of the first colon is checked: "128", ":0" and "128:" are refused, while
    // "128:0" and "FLUID Synth:0" pass with the text kept whole.
    if (colon == std::string::npos || colon == 0 || colon + 1 == target.size()) return false;
    sink = {MidiSinkChoice::Alsa, target};
  } else {
    return false;
  }
  return true;
}

// Takes one or two decimal digits worth 1 to 16. The length limit keeps atoi far from overflow.
// The number is stored before its range is checked, so "99" returns false with 99 left in the
// field; applySettings relies on its copy to drop such a value.
bool parseScale(const std::string& value, int& scale) {
  if (value.empty() || value.size() > 2) return false;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
  }
  scale = std::atoi(value.c_str());
  return scale >= 1 && scale <= 16;
}

// One long option as given: its name, its value when written with '=',
// and the argument after it, which an option that needs a value and has
// none written takes as its value (--name value).
struct OptionWords {
  std::string name;
  bool hasValue = false;
  std::string value;
  const char* next = nullptr;  // the following argument, or nullptr
  // Tells parseHostOptions that `next` has been used up and must be stepped over.
  bool tookNext = false;
};

// Actions and headless runs belong to one run, never to the settings file.
bool commandLineOnly(const std::string& name) {
  return name == "--help" || name == "--version" || name == "--list-devices" ||
         name == "--headless" || name == "--script";
}

// Names are compared whole and with their dashes. A repeated option overwrites what the earlier
// one stored. `w` is changed too: needValue may move the next argument into it, so the caller has
// to look at tookNext afterwards.
bool applyOption(OptionWords& w, HostOptions& o, std::string& error) {
  const std::string& name = w.name;
  // This must stay a reference: needValue may fill w.value later, and the branches below read the
  // result through this name.
  const std::string& value = w.value;
  // The next argument is taken only when no '=' was written and it does not begin with "--". So
  // "--script --headless" is a missing value, while "--script -x" takes "-x". "--script=" has a
  // value, though an empty one, and is refused without trying the next argument.
  auto needValue = [&]() {
    if (!w.hasValue && w.next && std::string(w.next).rfind("--", 0) != 0) {
      w.value = w.next;
      w.hasValue = w.tookNext = true;
    }
    if (w.hasValue && !value.empty()) return true;
    error = "option " + name + " needs a value (" + name + "=... or " + name + " ...)";
    return false;
  };
  // Does not look at the next argument, so in "--headless m" the "m" stays an argument for the
  // program.
  auto noValue = [&]() {
    if (!w.hasValue) return true;
    error = "option " + name + " takes no value";
    return false;
  };
  // Returns false every time, so that a branch can set the message and leave in one statement.
  auto bad = [&](const char* expected) {
    error = "bad value '" + value + "' for " + name + " (expected " + expected + ")";
    return false;
  };
  if (name == "--headless") {
    if (!noValue()) return false;
    o.headless = true;
  } else if (name == "--script") {
    if (!needValue()) return false;
    o.script = value;
  } else if (name == "--mpu" || name == "--serial") {
    if (!needValue()) return false;
    if (!parseSink(value, name == "--mpu" ? o.mpu : o.serial)) {
      return bad("none, log, synth[:FILE.sf2] or alsa[:CLIENT:PORT]");
    }
  } else if (name == "--fm") {
    if (!needValue()) return false;
    if (value == "on") o.fm = true;
    else if (value == "off") o.fm = false;
    else return bad("on or off");
  } else if (name == "--midi-log") {
    if (!needValue()) return false;
    o.midiLog = value;
  } else if (name == "--fm-log") {
    if (!needValue()) return false;
    o.fmLog = value;
  } else if (name == "--wav") {
    if (!needValue()) return false;
    o.wav = value;
  } else if (name == "--mouse") {
    if (!needValue()) return false;
    if (value == "pc98") o.mouse = MouseDriverKind::Pc98;
    else if (value == "mask") o.mouse = MouseDriverKind::Mask;
    else if (value == "none") o.mouse = MouseDriverKind::None;
    else return bad("pc98, mask or none");
  } else if (name == "--timer-clock") {
    if (!needValue()) return false;
    if (value == "2.4576") o.slowTimerClock = false;
    else if (value == "1.9968") o.slowTimerClock = true;
    else return bad("2.4576 or 1.9968");
  } else if (name == "--data-dir") {
    if (!needValue()) return false;
    o.dataDir = value;
  } else if (name == "--scale") {
    if (!needValue()) return false;
    if (!parseScale(value, o.scale)) return bad("a whole number from 1 to 16");
  } else if (name == "--disk") {
    if (!needValue()) return false;
    o.disk = value;
  } else if (name == "--partition") {
    if (!needValue()) return false;
    // The range is the same as that of --scale, hence the shared check. 0 is refused, which keeps
    // it free to mean that no partition was chosen.
    if (!parseScale(value, o.partition)) return bad("a whole number from 1 to 16");
  } else if (name == "--disk-write") {
    if (!noValue()) return false;
    o.diskWrite = true;
  } else if (name == "--recovery") {
    if (!needValue()) return false;
    // 1 or 0 replaces the default -1, with which keepsRecovery() decides by whether the run is
    // headless.
    if (value == "on") o.recovery = 1;
    else if (value == "off") o.recovery = 0;
    else return bad("on or off");
  } else if (name == "--songs") {
    if (!needValue()) return false;
    o.songs = value;
  } else if (name == "--audio") {
    if (!needValue()) return false;
    o.audio = value;
  } else if (name == "--list-devices") {
    if (!noValue()) return false;
    o.listDevices = true;
  } else if (name == "--help") {
    if (!noValue()) return false;
    o.help = true;
  } else if (name == "--version") {
    if (!noValue()) return false;
    o.version = true;
  } else {
    // A bare "--" ends here as well, since it is not treated as an end of options.
    error = "unknown option " + name + " (see --help)";
    return false;
  }
  return true;
}

// Only the first '=' splits, so a value may hold more of them. Without one, eq is npos and substr
// takes the whole argument as the name. "--wav=" gives hasValue with an empty value, which is not
// the same as no value.
OptionWords splitOption(const std::string& arg) {
  OptionWords w;
  const size_t eq = arg.find('=');
  w.name = arg.substr(0, eq);
  w.hasValue = eq != std::string::npos;
  if (w.hasValue) w.value = arg.substr(eq + 1);
  return w;
}

// A song file named on the command line: an argument ending in .SDT, in
// any case.
bool namesSong(const std::string& arg) {
  // Something must stand before the ending: ".sdt" alone has just four characters and is no song.
  if (arg.size() <= 4) return false;
  std::string end = arg.substr(arg.size() - 4);
  // The cast matters for bytes above 0x7F: where char is signed they are negative, and tolower is
  // undefined for those.
  for (char& c : end) c = char(std::tolower(static_cast<unsigned char>(c)));
  return end == ".sdt";
}

}  // namespace

// Fields without an option on the command line keep what they had, which is how settings show
// through. After false, the options before the bad one have already been applied.
bool parseHostOptions(int argc, const char* const* argv, HostOptions& o, std::string& error) {
  // Replaces the list instead of adding to it, so it begins with exactly one program name even
  // when `o` has been used before.
  o.programArguments.assign(1, argc > 0 ? argv[0] : "tavri");
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Only the exact words are translated; "-hx" goes on to the program as it is.
    if (arg == "-h") arg = "--help";
    if (arg == "-V") arg = "--version";
    if (arg.rfind("--", 0) != 0) {
      o.programArguments.push_back(arg);
      // With several songs named, the last one is kept here, while all of them stay in
      // programArguments.
      if (namesSong(arg)) o.songFile = arg;
      continue;
    }
    OptionWords w = splitOption(arg);
    w.next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!applyOption(w, o, error)) return false;
    // Without this step the "3" of "--scale 3" would also land in programArguments.
    if (w.tookNext) ++i;
  }
  // Checked after the loop, so --disk may come after the options that need it, or from settings
  // applied to `o` earlier.
  if (o.disk.empty() && (o.partition || o.diskWrite)) {
    error = std::string(o.diskWrite ? "--disk-write" : "--partition") + " needs --disk=IMAGE";
    return false;
  }
  return true;
}

// Each line is trimmed and rewritten as --name=value to pass through the same checks as the
// command line. An OptionWords made here has no `next`, so a value must stand on its own line.
void applySettings(const std::string& text, const std::string& fileName, HostOptions& o,
                   std::vector<std::string>& messages) {
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // '\r' counts as blank, so lines ending in CR LF read like the others.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    size_t first = 0, last = line.size();
    while (first < last && blank(line[first])) ++first;
    while (last > first && blank(line[last - 1])) --last;
    line = line.substr(first, last - first);
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("--", 0) != 0) line = "--" + line;
    // "name value", "name = value" as "name=value": the first '=' or blank
    // ends the name.
    const size_t end = line.find_first_of("= \t");
    // "audio = USB Audio" is "--audio = USB Audio" by now: the name ends at index 7, the blanks
    // and one '=' are skipped, and the line becomes "--audio=USB Audio". Blanks inside the value
    // stay. A lone name has no end to find and is left without a value.
    if (end != std::string::npos) {
      size_t v = end;
      while (v < line.size() && blank(line[v])) ++v;
      if (v < line.size() && line[v] == '=') ++v;
      while (v < line.size() && blank(line[v])) ++v;
      line = line.substr(0, end) + "=" + line.substr(v);
    }
    OptionWords w = splitOption(line);
    // No shell reads the file: a folder of the home folder may be written ~/...
    const char* home = std::getenv("HOME");
    // substr(1) keeps the slash: with HOME=/home/u, "~/Music" becomes "/home/u/Music". A value
    // such as "~x/d" is left alone.
    if (w.value.rfind("~/", 0) == 0 && home && *home) w.value = home + w.value.substr(1);
    std::string error;
    // The option is tried on a copy that replaces `o` only on success, so a refused line cannot
    // leave half a change behind.
    HostOptions tried = o;
    if (commandLineOnly(w.name)) {
      error = w.name + " belongs on the command line";
    } else if (applyOption(w, tried, error)) {
      o = tried;
      continue;
    }
    // `number` also counts blank and comment lines, so it matches the line as an editor shows it,
    // from 1.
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

// Nothing ties this text to applyOption: an option added, renamed or given another default must be
// changed here by hand.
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
         "Long options:\n"
         "  --headless              run under the headless runner instead of a window\n"
         "  --script=FILE           headless input script\n"
         "  --mpu=SINK              MPU-401 board present, its MIDI bytes going to SINK\n"
         "  --serial=SINK           MIDI interface on the serial port present, bytes to SINK\n"
         "                          SINK: none, log, synth[:FILE.sf2], alsa[:CLIENT:PORT]\n"
         "  --fm=on|off             sound board with the YM2203 present (default on)\n"
         "  --midi-log=FILE         log every MIDI byte the devices send\n"
         "  --fm-log=FILE           log every YM2203 register write\n"
         "  --wav=FILE              record the run's sound as a 48 kHz stereo WAV file\n"
         "  --mouse=pc98|mask|none  the mouse driver the machine shows (default pc98)\n"
         "  --timer-clock=2.4576|1.9968  timer input clock in MHz (default 2.4576)\n"
         "  --data-dir=DIR          where TAVRI.GDT and FM.TDT are looked for after\n"
         "                          the songs folder (default: the installed data)\n"
         "  --scale=N               window scale (default: fits the screen)\n"
         "  --disk=IMAGE[:FOLDER]   songs from the FAT disk inside a PC-98 disk image\n"
         "                          (raw, d88/d98/88d, fdi, hdi, nhd), read-only\n"
         "  --partition=N           the hard disk's partition N (default: the first MS-DOS one)\n"
         "  --disk-write            saves go into the disk image\n"
         "  --recovery=on|off       keep a song the run ends with unsaved in\n"
         "                          $XDG_STATE_HOME/tavri/recovered (default: on in\n"
         "                          the window, off headless)\n"
         "  --songs=DIR             the songs folder (default: the current folder when\n"
         "                          it holds songs or the run is headless, else ~/TAVRI\n"
         "                          or TAVRI in the music folder, made with the demo songs)\n"
         "  --audio=NAME            the sound output (see --list-devices)\n"
         "  --list-devices          list the sound outputs and the ALSA MIDI ports\n"
         "  -h, --help              this text\n"
         "  -V, --version           the version\n"
         "\n"
         "SONG.SDT is loaded at start, its folder being the songs folder.\n"
         "Settings: one long option a line in $XDG_CONFIG_HOME/tavri/tavri.conf\n"
         "(~/.config/tavri/tavri.conf), read before the command line; headless\n"
         "runs do without it.\n";
}

}  // namespace host

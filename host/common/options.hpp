// The command line of tavri: its table of long options (every extension
// of the program's own option letters begins with "--"), read by the
// option reader (option_reader.hpp), the songs named on it, and the
// letter arguments left for the program.
#pragma once

#include <string>
#include <vector>

#include "host/common/option_reader.hpp"

namespace host {

// Where the bytes of one MIDI device go.
struct MidiSinkChoice {
  enum Kind { None, Log, Synth, Alsa } kind = None;
  std::string argument;  // synth: sound font file; alsa: "CLIENT:PORT" ("" = own port)
  bool present() const { return kind != None; }
};

// The MIDI keyboard's input: the ALSA sequencer input port, its own
// (others connect to it) or connected from CLIENT:PORT.
struct MidiInChoice {
  enum Kind { Auto, Off, On } kind = Auto;  // Auto: in the window, if there is a sequencer
  std::string target;                       // "CLIENT:PORT" to connect from; "" none
};

enum class MouseDriverKind { Pc98, Mask, None };

struct HostOptions {
  bool headless = false;
  std::string script;     // headless input script
  MidiSinkChoice mpu;     // MPU-401 board
  MidiSinkChoice serial;  // MIDI interface on the RS-232C port
  MidiInChoice midiIn;    // MIDI keyboard on an input board
  bool fm = true;         // sound board with the YM2203
  std::string midiLog;
  std::string fmLog;
  std::string wav;
  MouseDriverKind mouse = MouseDriverKind::Pc98;
  bool slowTimerClock = false;  // 1.9968 MHz instead of 2.4576 MHz
  std::string dataDir;          // "" = the installed data
  int scale = 0;                // 0 = fit the screen
  std::string disk;             // disk image served as the songs folder: IMAGE[:FOLDER]
  int partition = 0;            // its hard disk's partition, 1-16; 0 = the first MS-DOS one
  bool diskWrite = false;       // saves go into the image
  int recovery = -1;            // keep unsaved songs: 1 on, 0 off, -1 as the host decides
  int follow = -1;              // a play shows where it is: 1 on, 0 off, -1 as the host decides
  int language = 0;             // the program's texts: 0 Japanese, 1 English (RunChoices)
  std::string songs;            // the songs folder ("" = chosen at start, see songs_folder.hpp)
  std::string songFile;         // a song named on the command line, loaded at start
  std::string audio;            // the sound output by name ("" = the default one)
  bool listDevices = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> programArguments;  // program name and letter arguments

  // Whether the run keeps a copy of a song it ends with unsaved: in the
  // window unless --recovery=off, headless only with --recovery=on (a
  // headless run's work is its script, and tests must not write into the
  // user's state folder).
  bool keepsRecovery() const { return recovery < 0 ? !headless : recovery == 1; }
  // Whether a play marks its step and turns the pages: in the window and
  // the page unless --follow=off, headless only with --follow=on (so that
  // scripted runs keep the still screen their screenshots were made of).
  bool followsPlay() const { return follow < 0 ? !headless : follow == 1; }
};

// Reads the command line onto `options`: long options as --name=value or
// --name value, -h and -V as --help and --version, "--" the end of the
// options. An argument that names a song (ends in .SDT in any case, or
// holds a '/') is the song to load at start; every other one is a letter
// argument, kept for the program's own option letters (only its first
// character counts there). Returns false with a message for a bad option
// or value, and for any argument beginning with '-' that is no option of
// the table ("-x", "-hV"; "-" alone and what follows "--" are letter
// arguments).
bool parseHostOptions(int argc, const char* const* argv, HostOptions& options, std::string& error);

// The settings file: one long option a line, with or without its "--",
// its value after '=' or a space (a value beginning with ~/ is in the home
// folder); '#' begins a comment line. Applied onto
// `options` before the command line. A bad line is a message
// "FILE:LINE: ..." in `messages`, and the other lines still count.
void applySettings(const std::string& text, const std::string& fileName, HostOptions& options,
                   std::vector<std::string>& messages);
// $XDG_CONFIG_HOME/tavri/tavri.conf ($HOME/.config when the variable is
// unset or empty); "" when neither is known.
std::string settingsPath();
// The settings files a window run reads, in the order read, so that each
// wins over those before it: the system-wide ones, tavri/tavri.conf in each
// folder of $XDG_CONFIG_DIRS (/etc/xdg when it is unset or empty; a
// relative folder is passed over) from the last to the first, then the
// user's, settingsPath().
std::vector<std::string> settingsPaths();

std::string usageText();

}  // namespace host

// The long options of the command line (every extension of the program's
// own option letters begins with "--").
#pragma once

#include <string>
#include <vector>

namespace host {

// Where the bytes of one MIDI device go.
struct MidiSinkSpec {
  enum Kind { None, Log, Synth, Alsa } kind = None;
  std::string argument;  // synth: sound font file; alsa: "CLIENT:PORT" ("" = own port)
  bool present() const { return kind != None; }
};

enum class MouseDriverKind { Pc98, Mask, None };

struct HostOptions {
  bool headless = false;
  std::string script;       // headless input script
  MidiSinkSpec mpu;         // MPU-401 board
  MidiSinkSpec serial;      // MIDI interface on the RS-232C port
  bool fm = true;           // sound board with the YM2203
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
  bool help = false;
  bool version = false;
  std::vector<std::string> programArguments;  // program name and option letters

  // Whether the run keeps a copy of a song it ends with unsaved: in the
  // window unless --recovery=off, headless only with --recovery=on (a
  // headless run's work is its script, and tests must not write into the
  // user's state folder).
  bool keepsRecovery() const { return recovery < 0 ? !headless : recovery == 1; }
};

// Reads the long options; the other arguments are kept for the program.
// Returns false with a message for a bad option or value.
bool parseHostOptions(int argc, const char* const* argv, HostOptions& options,
                      std::string& error);

std::string usageText();

}  // namespace host

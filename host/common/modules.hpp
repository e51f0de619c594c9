// The parts of the programs that need a large library are modules: shared
// objects the build makes and a run opens only when it needs them, so that
// a headless run or a song tool starts without loading SDL, FluidSynth,
// ALSA or libsndfile and the dozens of libraries behind them.
//
//   tavri-window.so       the window (SDL2): tavri without --headless, and
//                         the sound outputs --list-devices names
//   tavri-synth.so        the built-in synthesizer (FluidSynth): the sink
//                         synth of --mpu= and --serial=, tavri-export --synth
//   tavri-alsa.so         the ALSA sequencer: the sink alsa, and the MIDI
//                         ports --list-devices names
//   tavri-sound-files.so  FLAC, Ogg and MP3 through libsndfile (tavri-export
//                         audio; tools/export/sound_files.hpp)
//
// A program looks for a module beside itself, then in lib/tavri of the
// tree it is installed in (bin/../lib/tavri, so that a moved tree still
// finds its modules), and a build's own programs in the build's lib/tavri.
// Each module carries its own copy of what it uses of the project's code
// and shows one symbol, its entry: a function that gives the module's
// table below. A module made from other sources than the program (its
// stamp differs) is refused with a message, as is a missing one.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "host/common/options.hpp"
#include "host/common/program.hpp"
#include "host/midi/alsa_sink.hpp"
#include "host/midi/midi_input.hpp"
#include "host/midi/sink.hpp"

namespace host {

struct MachinePlacement;

// What a module and the program opening it must agree on. `interface` is
// raised whenever a table or a type it passes changes shape.
struct ModuleStamp {
  int interface = 2;
  size_t optionsSize = sizeof(HostOptions);
  size_t programSize = sizeof(Program);
  size_t stringSize = sizeof(std::string);

  bool operator==(const ModuleStamp&) const = default;
};

// Opens the module `file` (e.g. "tavri-synth.so") and calls its entry:
// the module's table, which begins with its stamp. nullptr with a message
// naming `what` the module is for when it is missing, cannot be opened or
// is of another build. A module once opened stays open.
const ModuleStamp* openModule(const char* file, const char* entry, const char* what,
                              std::string& error);

// The folders a module is looked for in, in order.
std::vector<std::string> moduleFolders();

// The modules' tables (the entry's name in each).

struct WindowModule {  // tavri_window_module
  ModuleStamp stamp;
  // The display the window needs, opened before anything is prepared for
  // the run: false with the message when there is none.
  bool (*openVideo)(std::string& error);
  int (*runWindow)(const HostOptions& options, const Program& program,
                   const MachinePlacement& placement);
  std::vector<std::string> (*soundOutputNames)();
};

struct SynthModule {  // tavri_synth_module
  ModuleStamp stamp;
  // The sink of `synth[:FILE]`; nullptr with a message.
  std::unique_ptr<MidiSink> (*open)(const std::string& soundFont, std::string& error);
};

struct AlsaModule {  // tavri_alsa_module
  ModuleStamp stamp;
  // The sink of `alsa[:CLIENT:PORT]`; nullptr with a message.
  std::unique_ptr<MidiSink> (*open)(const std::string& portName, const std::string& target,
                                    std::string& error);
  bool (*outputPorts)(std::vector<AlsaMidiPort>& ports, std::string& error);
  // The keyboard's input port `portName` (connected from `target`
  // "CLIENT:PORT" when one is given), its bytes put into `queue`, which
  // outlives it; nullptr with a message.
  std::unique_ptr<MidiInputSource> (*openInput)(const std::string& portName,
                                                const std::string& target, MidiInputQueue& queue,
                                                std::string& error);
  bool (*inputPorts)(std::vector<AlsaMidiPort>& ports, std::string& error);
};

// What the programs ask of the modules.
namespace modules {

// tavri in a window (host/sdl/window.hpp): its exit status; without the
// module a message and exitBadInput.
int runWindow(const HostOptions& options, const Program& program,
              const MachinePlacement& placement);
// The window's display (WindowVideo), opened ahead of the run: false with
// a message when there is none, or no module.
bool openWindowVideo(std::string& error);
// The sound outputs SDL finds; false with a message without the module.
bool soundOutputNames(std::vector<std::string>& names, std::string& error);
// The ALSA sequencer's MIDI ports (host/midi/alsa_sink.hpp); false with a
// message without the module or the sequencer.
bool alsaMidiOutputPorts(std::vector<AlsaMidiPort>& ports, std::string& error);
// The sinks of synth and alsa (host/midi/sink.hpp): nullptr with a message.
std::unique_ptr<MidiSink> openSynthSink(const std::string& soundFont, std::string& error);
std::unique_ptr<MidiSink> openAlsaSink(const std::string& portName, const std::string& target,
                                       std::string& error);
// The ALSA sequencer's input port for a keyboard (host/midi/alsa_source.hpp):
// nullptr with a message without the module or the sequencer.
std::unique_ptr<MidiInputSource> openAlsaInput(const std::string& portName,
                                               const std::string& target, MidiInputQueue& queue,
                                               std::string& error);
// The ports that send MIDI, which --midi-in=CLIENT:PORT connects.
bool alsaMidiInputPorts(std::vector<AlsaMidiPort>& ports, std::string& error);

}  // namespace modules

}  // namespace host

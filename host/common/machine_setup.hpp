// A machine as the long options describe it: the mouse driver, the timer
// clock, the data folders, the boards it builds (the MPU-401 with an --mpu=
// sink, the serial port always, the sound board unless --fm=off), and what
// is behind them (the MIDI sinks, the logs).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/common/options.hpp"
#include "host/midi/midi_input.hpp"
#include "host/midi/midi_outputs.hpp"
#include "machine/audio.hpp"
#include "machine/dos/image_folder.hpp"
#include "machine/machine.hpp"

namespace host {

// Where TAVRI.GDT and FM.TDT are looked for after the current folder:
// --data-dir (or the installed data), then the source tree's data/ for
// the build's own executables.
std::vector<std::string> dataFolders(const HostOptions& options);

// Where a machine stands beyond what the options say: the DOS current
// folder, and the heap (the tools that compile whole songs need more than
// the editor's 480 KB).
struct MachinePlacement {
  MachinePlacement(std::string dosFolder = ".", size_t heap = pc98::MachineConfig{}.heapBytes)
      : folder(std::move(dosFolder)), heapBytes(heap) {}
  std::string folder = ".";
  size_t heapBytes = pc98::MachineConfig{}.heapBytes;
  // The folder the program was started in, when the DOS current folder is
  // another (the songs folder): looked in for TAVRI.GDT and FM.TDT right
  // after the DOS folder, as the current folder always was. "" for none.
  std::string startFolder;
  pc98::DiskLocation disk = {};  // a disk image served in place of `folder` (if image is set)
};

// The disk image of --disk=IMAGE[:FOLDER], --partition and --disk-write.
// IMAGE is the whole value when a file of that name exists, else the part
// before the last ':'.
pc98::DiskLocation diskOfOptions(const HostOptions& options);

class MachineSetup {
 public:
  MachineSetup() = default;
  ~MachineSetup();
  MachineSetup(const MachineSetup&) = delete;
  MachineSetup& operator=(const MachineSetup&) = delete;

  // The MIDI keyboard's input board for MIDI the host hands in itself (a
  // script's midi-in lines, the page's Web MIDI input); before open.
  void takeMidiFromHost() { hostMidiIn_ = true; }
  // Where the options leave it to the host (the window): the ALSA input
  // when there is a sequencer, none without; before open.
  void offerAlsaMidiIn() { offerAlsaIn_ = true; }

  // Builds the machine; false with a message when a sink, a log, the disk
  // image or an ALSA input --midi-in asks for cannot be opened. The input
  // board is there with the ALSA input (--midi-in=on or CLIENT:PORT, or
  // offered) or for the host's own MIDI.
  bool open(const HostOptions& options, bool realTime, std::string& error,
            const MachinePlacement& placement = {});
  // Flushes and closes the logs; false with a message when one could not
  // be written.
  bool close(std::string& error);

  pc98::Machine& machine() { return *machine_; }
  // The sound of the run: the FM model and the sinks that make sound.
  const std::vector<pc98::AudioSource*>& audioSources() const { return audio_; }
  // The YM2203 on the bus, or nullptr without the sound board. Its write
  // hook is the register log's when --fm-log is given.
  pc98::Ym2203* fmChip() { return machine_->fmChip(); }
  // The disk image served as the current folder, or nullptr.
  pc98::ImageFolder* disk() { return disk_.get(); }
  // Every MIDI byte either device sends also goes to the observer.
  void observeMidi(pc98::MidiOut* observer) { midi_.setObserver(observer); }
  // The keyboard's bytes on their way to the input board: a host's source
  // puts them in, deliverMidiInput hands them over at the program's polls
  // (true when there were some).
  MidiInputQueue& midiInput() { return midiIn_; }
  bool deliverMidiInput();

 private:
  std::unique_ptr<pc98::Machine> machine_;
  MidiOutputs midi_;
  MidiInputQueue midiIn_;
  std::unique_ptr<MidiInputSource> alsaIn_;  // the ALSA input port, when open
  bool hostMidiIn_ = false;
  bool offerAlsaIn_ = false;
  FILE* fmLog_ = nullptr;
  bool fmLogFailed_ = false;
  std::string fmLogPath_;
  std::vector<pc98::AudioSource*> audio_;
  std::shared_ptr<pc98::ImageFolder> disk_;
};

}  // namespace host

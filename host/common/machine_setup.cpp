#include "host/common/machine_setup.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "host/common/install_paths.hpp"
#include "host/common/modules.hpp"
#include "machine/utf8.hpp"

namespace host {

// The chosen or installed folder comes first and the source tree's, if there is one, last.
std::vector<std::string> dataFolders(const HostOptions& options) {
  std::vector<std::string> folders{options.dataDir.empty() ? installedDataFolder()
                                                           : options.dataDir};
  const std::string source = sourceDataFolder();
  if (!source.empty()) folders.push_back(source);
  return folders;
}

pc98::DiskLocation diskOfOptions(const HostOptions& options) {
  pc98::DiskLocation disk;
  disk.image = options.disk;
  disk.partition = options.partition;
  disk.writable = options.diskWrite;
  struct stat st;
  const size_t colon = options.disk.rfind(':');
  if (::stat(options.disk.c_str(), &st) != 0 && colon != std::string::npos && colon > 0) {
    disk.image = options.disk.substr(0, colon);
    disk.folder = options.disk.substr(colon + 1);
  }
  return disk;
}

MachineSetup::~MachineSetup() {
  if (alsaIn_) alsaIn_->stop();  // its thread puts into midiIn_
  std::string ignored;
  close(ignored);
  machine_.reset();  // before the sinks behind its boards (its timer thread may use them)
}

bool MachineSetup::open(const HostOptions& options, bool realTime, std::string& error,
                        const MachinePlacement& placement) {
  pc98::MachineConfig config;
  config.mouse = options.mouse == MouseDriverKind::Mask   ? pc98::MouseMask
                 : options.mouse == MouseDriverKind::None ? pc98::MouseNone
                                                          : pc98::MousePc98;
  config.slowTimerClock = options.slowTimerClock;
  config.realTime = realTime;
  std::vector<std::string> data = dataFolders(options);
  if (!placement.startFolder.empty()) data.insert(data.begin(), placement.startFolder);
  config.dos = pc98::DosConfig{placement.folder, data, {"TAVRI.GDT", "FM.TDT"}};
  config.heapBytes = placement.heapBytes;
  // The MPU-401 board only when a sink is named; the serial port always,
  // with a MIDI interface on its line when a sink is named.
  config.mpu401 = options.mpu.present();
  config.serialPort = true;
  config.serialMidi = options.serial.present();
  config.fmBoard = options.fm;
  // The keyboard's input: asked for, it must open; offered, it is there
  // when the sequencer is.
  const MidiInChoice& in = options.midiIn;
  if (in.kind == MidiInChoice::On || (in.kind == MidiInChoice::Auto && offerAlsaIn_)) {
    std::string why;
    alsaIn_ = modules::openAlsaInput("MIDI in", in.target, midiIn_, why);
    if (alsaIn_) {
      config.midiInput = true;
    } else if (in.kind == MidiInChoice::On) {
      error = why;
      return false;
    }
  }
  config.midiInput = config.midiInput || hostMidiIn_;
  const pc98::DiskLocation disk = placement.disk.image.empty() && !options.disk.empty()
                                      ? diskOfOptions(options)
                                      : placement.disk;
  if (!disk.image.empty()) {
    disk_ = pc98::ImageFolder::open(disk, error);
    if (!disk_) return false;
    // A save the disk refuses shows the program's own message; the terminal
    // is told why, and what would let it be written.
    const bool writable = disk.writable;
    disk_->tellFailures([writable](const std::string& why) {
      std::fprintf(stderr, "tavri: %s%s\n", pc98::utf8Printable(why).c_str(),
                   writable ? "" : " (opened without --disk-write; start with it to save there)");
    });
  }
  machine_ = std::make_unique<pc98::Machine>(config);
  pc98::Machine& m = *machine_;
  if (disk_) m.dos().serve(disk_);

  if (!midi_.open(options, error)) return false;
  if (pc98::Mpu401* mpu = m.mpu401()) mpu->out = midi_.mpuOut();
  m.serialPort()->out = midi_.serialOut();
  for (pc98::AudioSource* s : midi_.audioSources()) audio_.push_back(s);

  // The sound board's sound and its register log.
  if (pc98::Ym2203* fm = m.fmChip()) {
    audio_.push_back(m.fmSound());
    if (!options.fmLog.empty()) {
      fmLog_ = std::fopen(options.fmLog.c_str(), "w");
      if (!fmLog_) {
        error = "cannot write " + options.fmLog + ": " + std::strerror(errno);
        return false;
      }
      fmLogPath_ = options.fmLog;
      fm->setWriteHook([this](pc98::Time when, uint8_t reg, int value) {
        const std::string line = pc98::fmLogLine(when, reg, value);
        if (std::fwrite(line.data(), 1, line.size(), fmLog_) != line.size()) fmLogFailed_ = true;
      });
    }
  }
  return true;
}

bool MachineSetup::deliverMidiInput() {
  const std::string bytes = midiIn_.take();
  if (bytes.empty() || !machine_) return false;
  machine_->receiveMidi(bytes);
  return true;
}

bool MachineSetup::close(std::string& error) {
  if (alsaIn_) alsaIn_->stop();
  if (machine_) machine_->setHost(nullptr);
  midi_.close();
  if (!fmLog_) return true;
  const bool ok = !fmLogFailed_ && std::fclose(fmLog_) == 0;
  fmLog_ = nullptr;
  if (!ok) error = "cannot write " + fmLogPath_;
  return ok;
}

}  // namespace host

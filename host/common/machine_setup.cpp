#include "host/common/machine_setup.hpp"

#include <cerrno>
#include <cstring>

#include "host/common/install_paths.hpp"

namespace host {

std::vector<std::string> dataFolders(const HostOptions& options) {
  std::vector<std::string> folders{options.dataDir.empty() ? installedDataFolder()
                                                           : options.dataDir};
  const std::string source = sourceDataFolder();
  if (!source.empty()) folders.push_back(source);
  return folders;
}

MachineSetup::~MachineSetup() {
  std::string ignored;
  close(ignored);
  machine_.reset();  // before the devices on its bus (its timer thread may use them)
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
  machine_ = std::make_unique<pc98::Machine>(config);
  pc98::Machine& m = *machine_;

  // The MIDI devices: the MPU-401 board only when a sink is named; the
  // serial port is always there, clocked by counter 2 of the timer.
  if (!midi_.open(options, error)) return false;
  if (midi_.mpuPresent()) m.attachPorts(midi_.mpu, {pc98::PortMpuData, pc98::PortMpuStatus});
  midi_.serial.clock.divisor = [&m] { return uint32_t(m.timer().counterDivisor(2)); };
  midi_.serial.clock.inputClockHz = [&m] { return m.timer().inputClockHz(); };
  m.attachPorts(midi_.serial, {pc98::PortSerialData, pc98::PortSerialControl});
  for (pc98::AudioSource* s : midi_.audioSources()) audio_.push_back(s);

  // The sound board with the YM2203, its sound and its register log.
  if (options.fm) {
    fmSound_ = std::make_unique<pc98::FmSound>();
    fm_ = std::make_unique<pc98::Ym2203>(fmSound_.get());
    m.attachPorts(*fm_, {pc98::fmStatusPort, pc98::fmDataPort});
    audio_.push_back(fmSound_.get());
    if (!options.fmLog.empty()) {
      fmLog_ = std::fopen(options.fmLog.c_str(), "w");
      if (!fmLog_) {
        error = "cannot write " + options.fmLog + ": " + std::strerror(errno);
        return false;
      }
      fmLogPath_ = options.fmLog;
      fm_->setWriteHook([this](pc98::Time when, uint8_t reg, int value) {
        const std::string line = pc98::fmLogLine(when, reg, value);
        if (std::fwrite(line.data(), 1, line.size(), fmLog_) != line.size()) fmLogFailed_ = true;
      });
    }
  }
  return true;
}

bool MachineSetup::close(std::string& error) {
  if (machine_) machine_->setHost(nullptr);
  midi_.close();
  if (!fmLog_) return true;
  const bool ok = !fmLogFailed_ && std::fclose(fmLog_) == 0;
  fmLog_ = nullptr;
  if (!ok) error = "cannot write " + fmLogPath_;
  return ok;
}

}  // namespace host

// The editor in a web page: the program on the software PC-9801 with the
// web host. The page (page/tavri.js) has filled the songs folder from the
// browser's storage before this runs, and passes the option letters as
// arguments.
#include <string>
#include <vector>

#include "app/hardware.hpp"
#include "app/main.hpp"
#include "host/common/program.hpp"
#include "host/web/page_calls.hpp"
#include "host/web/web_host.hpp"
#include "machine/machine.hpp"
#include "machine/mpu401/mpu401.hpp"
#include "machine/serial/i8251.hpp"
#include "machine/ym2203/sound.hpp"
#include "machine/ym2203/ym2203.hpp"

namespace {

constexpr const char* songsFolder = "/songs";  // the browser's storage (page/songs.js)
constexpr const char* dataFolder = "/data";    // TAVRI.GDT and FM.TDT, with the page

}  // namespace

int main(int argc, char** argv) {
  pc98::MachineConfig config;
  config.dos = pc98::DosConfig{songsFolder, {dataFolder}, {"TAVRI.GDT", "FM.TDT"}};
  pc98::Machine pc98Machine(config);

  // As on the desktop: the sound board with the YM2203; the serial port
  // with nothing on its line; the MPU-401 board only when the page has a
  // Web MIDI output for it.
  pc98::FmSound fmSound;
  pc98::Ym2203 fm(&fmSound);
  pc98Machine.attachPorts(fm, {pc98::fmStatusPort, pc98::fmDataPort});
  pc98::I8251 serial;
  serial.clock.divisor = [&pc98Machine] { return uint32_t(pc98Machine.timer().counterDivisor(2)); };
  serial.clock.inputClockHz = [&pc98Machine] { return pc98Machine.timer().inputClockHz(); };
  pc98Machine.attachPorts(serial, {pc98::PortSerialData, pc98::PortSerialControl});

  host::web::WebHost webHost({&fmSound});
  pc98::Mpu401 mpu;
  if (host::web::pageHasMidiOutput()) {
    mpu.out = &webHost;
    pc98Machine.attachPorts(mpu, {pc98::PortMpuData, pc98::PortMpuStatus});
  }
  pc98Machine.setHost(&webHost);

  const host::Program program = [](pc98::MachineInterface& m, int count, char** arguments) {
    attachMachine(&m);
    const int status = tavriMain(count, arguments);
    attachMachine(nullptr);
    return status;
  };
  std::vector<std::string> arguments(argv, argv + argc);
  const int status = host::runProgram(pc98Machine, program, arguments, [&] { webHost.finish(pc98Machine); });
  pc98Machine.setHost(nullptr);
  host::web::pageProgramEnded(status);
  return status;
}

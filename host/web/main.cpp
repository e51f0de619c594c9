// The editor in a web page: the program on the software PC-9801 with the
// web host. The page (page/tavri-page.js) has filled the songs folder and
// the folder of kept songs from the browser's storage before this runs,
// and passes the option letters as arguments.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/main.hpp"
#include "host/common/program.hpp"
#include "host/common/recovery.hpp"
#include "host/web/page_calls.hpp"
#include "host/web/web_host.hpp"
#include "machine/machine.hpp"

namespace {

constexpr const char* songsFolder = "/songs";  // the browser's storage (page/songs.js)
constexpr const char* dataFolder = "/data";    // TAVRI.GDT and FM.TDT, with the page
constexpr const char* keptFolder = "/recovered";  // unsaved songs kept (page/recovered.js)

}  // namespace

int main(int argc, char** argv) {
  // Emscripten starts with a mask of 0777, under which the files the host
  // writes would be made unwritable to itself.
  umask(022);
  pc98::MachineConfig config;
  config.dos = pc98::DosConfig{songsFolder, {dataFolder}, {"TAVRI.GDT", "FM.TDT"}};
  // As on the desktop: the sound board with the YM2203; the serial port
  // with nothing on its line; the MPU-401 board only when the page has a
  // Web MIDI output for it.
  config.fmBoard = true;
  config.serialPort = true;
  config.mpu401 = host::web::pageHasMidiOutput();
  // The MIDI keyboard's input board when the page has a Web MIDI input.
  config.midiInput = host::web::pageHasMidiInput();
  pc98::Machine pc98Machine(config);

  host::web::WebHost webHost({pc98Machine.fmSound()});
  if (pc98::Mpu401* mpu = pc98Machine.mpu401()) mpu->out = &webHost;
  pc98Machine.setHost(&webHost);

  // The song kept while it is unsaved, as the window keeps it, but written
  // into the folder at each change: the page takes the folder into its
  // storage every 30 seconds, when the program ends and when the page goes
  // away, moments when the program cannot be asked for it.
  host::SongRecovery recovery(keptFolder);
  pc98Machine.setSongKeeper([&recovery](const pc98::SongCopy& copy) {
    recovery.songCopied(copy);
    recovery.runEnded();
    if (!recovery.error().empty()) {
      std::fprintf(stderr, "tavri: the unsaved song was not kept: %s\n", recovery.error().c_str());
    }
  });

  const host::Program program = [](pc98::MachineInterface& m, int count, char** arguments) {
    attachMachine(&m);
    const int status = tavriMain(count, arguments);
    attachMachine(nullptr);
    return status;
  };
  std::vector<std::string> arguments(argv, argv + argc);
  const int status = host::runProgram(pc98Machine, program, arguments, [&] { webHost.finish(pc98Machine); });
  recovery.runEnded();
  pc98Machine.setSongKeeper(nullptr);
  pc98Machine.setHost(nullptr);
  host::web::pageProgramEnded(status);
  return status;
}

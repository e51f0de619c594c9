// The editor in a web page: the program on the software PC-9801 with the
// web host. The page (page/tavri-page.js) starts it at once with the option
// letters as arguments, with its choices of following the play and of the
// language as --follow=on|off and --lang=ja|en, and fills the songs folder
// and the folder of kept songs from the browser's storage as they arrive.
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
#include "machine/sjis.hpp"

namespace {

constexpr const char* songsFolder = "/songs";     // the browser's storage (page/songs.js)
constexpr const char* dataFolder = "/data";       // TAVRI.GDT and FM.TDT, with the page
constexpr const char* keptFolder = "/recovered";  // unsaved songs kept (page/recovered.js)

// The page's choices taken out of the arguments; the rest are letters.
// The page follows the play unless it says otherwise.
RunChoices takeChoices(std::vector<std::string>& arguments) {
  RunChoices choices{.followPlay = true, .language = 0};
  std::vector<std::string> letters;
  for (const std::string& a : arguments) {
    if (a == "--follow=on" || a == "--follow=off") {
      choices.followPlay = a == "--follow=on";
    } else if (a == "--lang=ja" || a == "--lang=en") {
      choices.language = a == "--lang=en" ? 1 : 0;
    } else {
      letters.push_back(a);
    }
  }
  arguments = letters;
  return choices;
}

}  // namespace

int main(int argc, char** argv) {
  // Emscripten starts with a mask of 0777, under which the files the host
  // writes would be made unwritable to itself.
  umask(022);
  pc98::MachineConfig config;
  config.dos = pc98::DosConfig{songsFolder, {dataFolder}, {"TAVRI.GDT", "FM.TDT"}};
  // As on the desktop: the sound board with the YM2203; the serial port
  // with nothing on its line; the MPU-401 board only when the user chose a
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
  // The page gets each copy too: what its exports are made of.
  pc98Machine.setSongKeeper([&recovery](const pc98::SongCopy& copy) {
    host::web::pageSongCopied(copy.bytes, pc98::sjisToUtf8(copy.name).value_or(""), copy.unsaved);
    recovery.songCopied(copy);
    recovery.runEnded();
    if (!recovery.error().empty()) {
      std::fprintf(stderr, "tavri: the unsaved song was not kept: %s\n", recovery.error().c_str());
    }
  });

  std::vector<std::string> arguments(argv, argv + argc);
  const RunChoices choices = takeChoices(arguments);
  const host::Program program = [choices](pc98::MachineInterface& m, int count, char** arguments) {
    attachMachine(&m);
    const int status = tavriMain(count, arguments, nullptr, choices);
    attachMachine(nullptr);
    return status;
  };
  const int status =
      host::runProgram(pc98Machine, program, arguments, [&] { webHost.finish(pc98Machine); });
  recovery.runEnded();
  pc98Machine.setSongKeeper(nullptr);
  pc98Machine.setHost(nullptr);
  host::web::pageProgramEnded(status);
  return status;
}

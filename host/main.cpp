// The tavri executable: the command line read (long options for the
// host, a song to load, letter arguments for the program: options.hpp),
// then the program run by the host the options choose, in the songs
// folder (host/common/songs_folder.hpp); a window run first makes sure
// there is a display to show it on.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/main.hpp"
#include "host/common/complain.hpp"
#include "host/common/machine_setup.hpp"
#include "host/common/modules.hpp"
#include "host/common/options.hpp"
#include "host/common/songs_folder.hpp"
#include "host/headless/runner.hpp"

namespace {

using host::complain;

// The settings files onto the options, the system's first and the user's
// last, so that it wins; their bad lines told; none is no error.
void readSettings(host::HostOptions& options) {
  for (const std::string& path : host::settingsPaths()) {
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<std::string> messages;
    host::applySettings(text.str(), path, options, messages);
    for (const std::string& m : messages) complain(m);
  }
}

// The ALSA ports a list function finds, under a heading.
void listMidiPorts(const char* heading,
                   bool (*list)(std::vector<host::AlsaMidiPort>&, std::string&)) {
  std::printf("%s\n", heading);
  std::vector<host::AlsaMidiPort> ports;
  std::string error;
  if (!list(ports, error)) {
    std::printf("  (%s)\n", error.c_str());
  } else if (ports.empty()) {
    std::printf("  (none found)\n");
  }
  for (const host::AlsaMidiPort& p : ports) {
    std::printf("  %d:%d  %s: %s\n", p.client, p.port, p.clientName.c_str(), p.portName.c_str());
  }
}

int listDevices() {
  std::printf("Sound outputs (--audio=NAME):\n");
  std::vector<std::string> outputs;
  std::string error;
  if (!host::modules::soundOutputNames(outputs, error)) {
    std::printf("  (%s)\n", error.c_str());
  } else if (outputs.empty()) {
    std::printf("  (none found; the default output is used when there is one)\n");
  }
  for (const std::string& name : outputs) std::printf("  %s\n", name.c_str());
  listMidiPorts("ALSA MIDI ports (--mpu=alsa:CLIENT:PORT, --serial=alsa:CLIENT:PORT):",
                host::modules::alsaMidiOutputPorts);
  listMidiPorts("ALSA MIDI ports that send, keyboards (--midi-in=CLIENT:PORT):",
                host::modules::alsaMidiInputPorts);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The command line alone first: whether the settings file counts at all.
  host::HostOptions given;
  std::string error;
  if (!host::parseHostOptions(argc, argv, given, error)) {
    complain(error);
    return host::exitBadInput;
  }
  if (given.help) {
    std::fputs(host::usageText().c_str(), stdout);
    return 0;
  }
  if (given.version) {
    std::printf("tavri %s\n", TAVRI_VERSION);
    return 0;
  }
  if (given.listDevices) return listDevices();

  host::HostOptions options;
  if (!given.headless) {
    readSettings(options);
    host::parseHostOptions(argc, argv, options, error);
  } else {
    options = given;
  }

  // A window needs a display: without one, nothing is prepared for it.
  if (!options.headless && !host::modules::openWindowVideo(error)) {
    complain(error);
    return host::exitBadInput;
  }
  // Headless runs never look for the user's songs folder.
  const host::UserFolders user = options.headless ? host::UserFolders{} : host::userFolders();
  host::SongsFolder songs;
  if (!host::chooseSongsFolder(options, user, songs, error) ||
      !host::prepareSongsFolder(songs, host::dataFolders(options), error)) {
    complain(error);
    return host::exitBadInput;
  }
  // A disk image that cannot be served is told before a window opens.
  if (!options.disk.empty() && !pc98::ImageFolder::open(host::diskOfOptions(options), error)) {
    complain(error);
    return host::exitBadInput;
  }
  const std::string startSong = songs.startSong;
  const RunChoices choices{.followPlay = options.followsPlay(), .language = options.language};
  const host::Program program = [&startSong, &choices](pc98::MachineInterface& m, int count,
                                                       char** arguments) {
    attachMachine(&m);
    const int status =
        tavriMain(count, arguments, startSong.empty() ? nullptr : startSong.c_str(), choices);
    attachMachine(nullptr);
    return status;
  };
  host::MachinePlacement placement(songs.folder);
  if (songs.folder != ".") placement.startFolder.assign(1, '.');  // where it was started
  return options.headless ? host::runHeadless(options, program, placement)
                          : host::modules::runWindow(options, program, placement);
}

#include "tools/export/page_picture.hpp"

#include <cstdio>
#include <cstring>

#include "app/hardware.hpp"
#include "app/options.hpp"
#include "app/resources.hpp"
#include "app/songfile.hpp"
#include "app/startup.hpp"
#include "display/raster.hpp"
#include "input/mouse.hpp"
#include "host/common/font_file.hpp"
#include "host/common/machine_setup.hpp"
#include "host/common/png_writer.hpp"
#include "machine/machine.hpp"
#include "machine/sjis.hpp"
#include "score/composition.hpp"
#include "score/rendering.hpp"
#include "score/song.hpp"

namespace host {

namespace {

// Splits a host path into its folder and the Shift-JIS name the DOS
// services take.
bool splitPath(const std::string& path, std::string& folder, std::string& dosName) {
  const size_t slash = path.rfind('/');
  folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  auto name = pc98::utf8ToSjis(slash == std::string::npos ? path : path.substr(slash + 1));
  if (!name || name->empty()) return false;
  dosName = *name;
  return true;
}

// The song's name as the header shows it: the file name cut at its first
// ".", as the load command keeps it.
void setSongName(const std::string& dosName) {
  const size_t dot = dosName.find('.');
  const std::string name = dosName.substr(0, dot).substr(0, songNameBytes - 1);
  std::memcpy(songName, name.c_str(), name.size() + 1);
}

}  // namespace

int writePagePicture(const PagePictureRequest& request) {
  std::string folder, dosName;
  if (!splitPath(request.song, folder, dosName)) {
    std::fprintf(stderr, "tavri-export: '%s' is no song file name\n", request.song.c_str());
    return 1;
  }
  HostOptions options;
  options.dataDir = request.dataDir;
  pc98::MachineConfig config;
  config.dos = pc98::DosConfig{folder, dataFolders(options), {"TAVRI.GDT"}};
  pc98::Machine machine(config);
  attachMachine(&machine);

  displayScheme = int16_t(request.scheme);
  songHeader = {};
  editorState = {};
  songName[0] = '\0';
  if (startup() != 0) {
    std::fprintf(stderr, "tavri-export: out of memory\n");
    attachMachine(nullptr);
    return 1;
  }
  const int read = songFileRead(dosName.c_str(), score.code, score.place, songHeader);
  if (read != 0) {
    shutdown();
    attachMachine(nullptr);
    std::fprintf(stderr, "tavri-export: cannot open %s\n", request.song.c_str());
    return 1;
  }

  // As after loading: the header of the song, its key from the start, the
  // page drawn and the key-signature cell showing the last key drawn.
  mouseHide();
  setSongName(dosName);
  editorState.page = int16_t(request.page - 1);
  composeScreen();
  drawPage();
  putImage(keySignatureCellX, keySignatureCellY, cornerCellImage, PutCopy);

  pc98::Frame frame;
  machine.renderScreen(textFont(), frame, false);
  shutdown();
  attachMachine(nullptr);
  std::string error;
  if (!writePng(request.picture, frame, error)) {
    std::fprintf(stderr, "tavri-export: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace host

// tavri-export png: a page of the song as the editor shows it once the
// song is loaded and the page turned to (the pointer and the column cursor
// left out: the score alone), drawn by
// the editor's own start-up, load drawing and score rendering; or every
// used page so, one below the other.
#include <memory>
#include <vector>

#include "app/session.hpp"
#include "host/common/font_file.hpp"
#include "host/common/png_writer.hpp"
#include "machine/screen/screen.hpp"
#include "tools/export/exports.hpp"
#include "tools/export/progress.hpp"
#include "tools/export/song_session.hpp"

namespace songtools {

int exportPng(const ExportRequest& request) {
  host::HostOptions options;
  options.dataDir = request.dataDir;
  std::string error;
  SongSession session;
  if (!session.open(request.song, options, request.scheme, {"TAVRI.GDT"}, SongSession::Drawing::On,
                    error)) {
    complain(error);
    return exportFailed;
  }
  const int used = std::max(1, (session.length() + stepsPerPage - 1) / stepsPerPage);
  const int first = request.allPages ? 1 : request.page;
  const int last = request.allPages ? used : request.page;
  std::vector<std::unique_ptr<pc98::Frame>> frames;
  Progress progress("png " + request.song);
  for (int page = first; page <= last; ++page) {
    // Page 1 is on view after loading; the others are turned to.
    if (page != 1) sessionTurnToPage(int16_t(page - 1));
    frames.push_back(std::make_unique<pc98::Frame>());
    // The score alone: the column cursor off for the picture, then back.
    sessionPutColumnCursor();
    session.machine().renderScreen(host::textFont(), *frames.back(), false);
    sessionPutColumnCursor();
    progress.update(double(page - first + 1) / (last - first + 1));
  }
  progress.finish();
  std::vector<const pc98::Frame*> pages;
  for (const auto& f : frames) pages.push_back(f.get());
  if (!host::writePng(request.output, pages, error, true)) {
    complain(error);
    return exportFailed;
  }
  return 0;
}

}  // namespace songtools

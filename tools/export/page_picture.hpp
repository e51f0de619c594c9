// A page of a song as the editor shows it after loading the song, drawn by
// the editor's own start-up, composition and score rendering on a software
// PC-9801, and written as a PNG screenshot (without the pointer and the
// column cursor).
#pragma once

#include <string>

namespace host {

struct PagePictureRequest {
  std::string song;     // host path of the .SDT file
  std::string picture;  // PNG to write
  int page = 1;         // 1..40, as the header shows it
  int scheme = 0;       // display scheme: 0, 1 (letter n) or 2 (letter c)
  std::string dataDir;  // where TAVRI.GDT is looked for after the song's folder ("" = installed)
};

// 0 when the picture was written; otherwise a message has gone to
// standard error and the result is the exit status (1: the song or the
// picture could not be read or written, or memory ran out).
int writePagePicture(const PagePictureRequest& request);

}  // namespace host

// An old disk image the page was given (dropped on it or chosen), served
// to the program as its songs folder in place of the browser's, by the
// machine's own disk-image code (machine/dos/image_folder) over the
// image's bytes: its load and save lists show the image's songs. The
// image is read-only unless the user chose to write into it; then every
// change the program makes stands in the image in memory, and the
// image's bytes go back into the page's file system (diskImagePath) for
// the page to offer as a download.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/web/page_calls.hpp"

namespace pc98 {
class Machine;
class ImageFolder;
}  // namespace pc98

namespace host::web {

// Where the page puts the image it was given, and finds it again changed.
constexpr const char* diskImagePath = "/disk/image";

class PageDisk {
 public:
  // A PageEventDisk: serve the image (a = 1; text = its name, detail = a
  // folder inside, b = 1 to write into it), or the browser's songs again
  // (a = 0). Done at the next poll().
  void ask(const PageEvent& request);
  bool pending() const { return request_.has_value(); }

  // At a poll while the program waits for input: does what was asked, and
  // after a change of a writable image puts its bytes back for the page.
  void poll(pc98::Machine& machine);

 private:
  void serve(pc98::Machine& machine, const PageEvent& request);

  std::optional<PageEvent> request_;
  std::shared_ptr<pc98::ImageFolder> image_;  // served now, or none
  bool writable_ = false;                     // the user chose to write into it
  std::shared_ptr<bool> changed_ = std::make_shared<bool>(false);  // since its bytes went back
};

}  // namespace host::web

#include "app/fileselector.hpp"

#include <cstring>

#include "app/filenames.hpp"
#include "base/hardware.hpp"
#include "base/options.hpp"
#include "base/texts.hpp"
#include "input/console.hpp"
#include "input/mouse.hpp"

namespace {

constexpr uint8_t searchAllEntries = 0xFF;  // hidden, system and directory entries too
constexpr int entryWidth = 14;              // columns of " %12s "
constexpr int16_t keyReturn = 0x0D;
constexpr int16_t keyUp = 0x0B;
constexpr int16_t keyDown = 0x0A;
constexpr int16_t keyLeft = 0x08;
constexpr int16_t keyRight = 0x0C;

// Where an out-of-memory message stands, as the program's others do.
constexpr int messageRow = 13;
constexpr int messageColumn = 27;

// The list of one call: count found entries, then a view's worth of blank
// ones so that the last view shows blanks after the last name.
struct FileList {
  FileListEntry* entries = nullptr;
  int count = 0;      // found entries (the offered one included)
  int places = 0;     // rows x columns of the view
  int listTop = 0;    // entry in place 0; a multiple of the columns
  int selection = 0;  // highlighted place, 0 .. places - 1
};

enum SelectorOutcome { SelectorGoesOn, SelectorChoose, SelectorCancel };

// Runs the directory search for pattern and hands each found block to
// visit, in the order the search returns them. An error of the search ends
// it like the end of the list.
template <typename Visit>
void searchDirectory(const char* pattern, Visit visit) {
  FileListEntry found{};
  machine->dosSetTransferArea(reinterpret_cast<uint8_t*>(&found));
  for (bool more = machine->dosFindFirst(pattern, searchAllEntries); more;
       more = machine->dosFindNext()) {
    visit(found);
  }
}

// Counts, obtains and fills the list. The second search copies no more
// than the first one counted, should the directory have grown between
// them. False when the list cannot be obtained.
bool gatherList(FileList& list, const char* pattern, const char* alwaysListed) {
  int found = 0;
  bool offeredFound = false;
  searchDirectory(pattern, [&](const FileListEntry& e) {
    ++found;
    if (alwaysListed && fileNameEqual(e.name, alwaysListed)) offeredFound = true;
  });
  const bool offer = alwaysListed && !offeredFound;
  list.count = found + (offer ? 1 : 0);
  list.entries = static_cast<FileListEntry*>(
      memAllocate(sizeof(FileListEntry) * size_t(list.count + list.places)));
  if (!list.entries) return false;

  int next = 0;
  if (offer) {
    std::strncpy(list.entries[next++].name, alwaysListed, fileNameBytes - 1);
  }
  searchDirectory(pattern, [&](const FileListEntry& e) {
    if (next < list.count) list.entries[next++] = e;
  });
  return true;
}

void reportNoMemory() {
  consoleMoveTo(messageRow, messageColumn);
  consolePrint(programText(TextMemoryShortOf), "*fileList");
  consoleReadChar();
  consoleEraseRow(messageRow);
}

int16_t normalColour() {
  return programOptions.displayScheme == 1 ? selectorNormalColourLight : selectorNormalColour;
}
int16_t highlightColour() {
  return programOptions.displayScheme == 1 ? selectorHighlightLight : selectorHighlight;
}

void drawView(const FileList& list, const FileSelectorView& view) {
  consoleMoveTo(view.top, view.left);
  for (int j = 0; j < list.places; ++j) {
    if (j == list.selection) consoleAttribute(30 + highlightColour());
    consolePrint(" %12s ", list.entries[list.listTop + j].name);
    consoleAttribute(30 + normalColour());
    if ((j + 1) % view.columns == 0) {
      consolePrint("\n");
      if (view.left > 1) consoleMoveRight(view.left - 1);
    }
  }
}

void scrollBack(FileList& list, const FileSelectorView& view) {
  if (list.listTop >= view.columns) list.listTop -= view.columns;
}

void scrollForward(FileList& list, const FileSelectorView& view) {
  if (list.listTop < list.count - list.places) list.listTop += view.columns;
}

// The cursor keys move the highlight, and the view where the highlight
// would leave it.
SelectorOutcome applyKey(FileList& list, const FileSelectorView& view, int16_t key) {
  const int columns = view.columns;
  switch (key) {
    case keyReturn:
      return SelectorChoose;
    case keyUp:
      if (list.selection >= columns) {
        list.selection -= columns;
      } else {
        scrollBack(list, view);
      }
      break;
    case keyDown:
      if (list.selection < list.places - columns) {
        list.selection += columns;
      } else {
        scrollForward(list, view);
      }
      break;
    case keyLeft:
      if (list.selection > 0) {
        --list.selection;
      } else if (list.listTop > 0) {
        list.listTop -= columns;
        list.selection = 0;
      }
      break;
    case keyRight:
      if (list.selection < list.places - 1) {
        ++list.selection;
      } else if (list.listTop < list.count - list.places) {
        list.listTop += columns;
        list.selection = list.places - 1;
      }
      break;
    default:
      break;
  }
  return SelectorGoesOn;
}

// The place of the view at a text row and column within it.
int placeAt(const FileSelectorView& view, int row, int column) {
  return (row - view.top) * view.columns + (column - view.left) / entryWidth;
}

// Reads the input until the user chooses or cancels, drawing the view
// again after every action.
SelectorOutcome runSelector(FileList& list, const FileSelectorView& view) {
  const int right = view.left + entryWidth * view.columns - 1;
  const int bottom = view.top + view.rows - 1;
  // No pass has seen the pointer yet: one resting over the view at the
  // start counts as pointing there.
  int16_t lastX = -1, lastY = -1;
  for (;;) {
    const int16_t key = consoleReadKey();
    const MouseState mouse = mouseRead();
    if (!mouse.left) mouseServices.repeatCount = 0;
    const int column = (mouse.x + 1) / 8 + 1;
    const int row = mouse.y / 16 + 1;
    const bool moved = mouse.x != lastX || mouse.y != lastY;
    lastX = mouse.x;
    lastY = mouse.y;

    if (mouse.right) return SelectorCancel;
    bool mouseAction = false;
    if (mouse.left) {
      const bool inRows = row >= view.top && row <= bottom;
      if (inRows && column >= view.left && column <= right) {
        // The entry under the pointer at the click, whether or not a
        // motion highlighted it first (a tap, a quick click).
        list.selection = placeAt(view, row, column);
        return SelectorChoose;
      }
      if (row < view.top || (inRows && column < view.left)) {
        scrollBack(list, view);
      } else {
        scrollForward(list, view);
      }
      repeatDelay();
      mouseAction = true;
    } else if (moved && row >= view.top && row <= bottom && column >= view.left &&
               column <= right) {
      list.selection = placeAt(view, row, column);
      mouseAction = true;
    }

    // After a mouse action only ESC still counts.
    if (key == keyEscape) return SelectorCancel;
    bool keyAction = false;
    if (!mouseAction && key != 0) {
      if (applyKey(list, view, key) == SelectorChoose) return SelectorChoose;
      keyAction = key == keyUp || key == keyDown || key == keyLeft || key == keyRight;
    }
    if (mouseAction || keyAction) drawView(list, view);
  }
}

}  // namespace

bool selectFile(const char* pattern, const FileSelectorView& view, char* chosen,
                const char* alwaysListed) {
  chosen[0] = '\0';
  consoleShowCursor(false);
  FileList list;
  list.places = view.rows * view.columns;
  if (!gatherList(list, pattern, alwaysListed)) {
    reportNoMemory();
    consoleShowCursor(true);
    return false;
  }
  mouseShow();
  drawView(list, view);
  const SelectorOutcome outcome = runSelector(list, view);
  consoleShowCursor(true);
  mouseHide();
  // The name is copied before the list goes.
  if (outcome == SelectorChoose) {
    std::memcpy(chosen, list.entries[list.listTop + list.selection].name, fileNameBytes);
  }
  memRelease(list.entries);
  return chosen[0] != '\0';
}

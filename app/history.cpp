#include "app/history.hpp"

#include <bit>
#include <cstring>

#include "app/filecommands.hpp"
#include "app/headercontrols.hpp"
#include "app/mainloop.hpp"
#include "base/hardware.hpp"
#include "base/resources.hpp"
#include "display/raster.hpp"
#include "input/console.hpp"
#include "input/mouse.hpp"
#include "score/composition.hpp"
#include "score/entry.hpp"
#include "score/rendering.hpp"

namespace {

enum ChangeKind : uint8_t {
  ChangeSlots = 1,       // XOR deltas of slots, the header's XOR, perhaps the names
  ChangeInsertStep = 2,  // an empty step opened at `step`
  ChangeDeleteStep = 3,  // the step at `step` removed; its eight slots follow
};

// Every record is this head, its data, then its whole length (uint32_t),
// so that the records can be walked both ways.
struct ChangeHead {
  uint32_t bytes = 0;      // the whole record: head, data and the length behind it
  uint8_t kind = 0;        // ChangeKind
  uint8_t names = 0;       // 1: the names before and after open the data (a load, an erase)
  uint8_t pageBefore = 0;  // the page shown when the change is taken back
  uint8_t pageAfter = 0;   // and when it is made again
  uint16_t step = 0;       // the step inserted or deleted, or the one step of a change
  uint16_t steps = 0;      // ChangeSlots: steps in the delta list
  uint16_t tempoXor = 0;   // ChangeSlots: the header before XOR after
  uint16_t channelXor = 0;
  uint16_t voiceXor = 0;
  uint8_t wholeSong = 0;  // 1: a load or an erase, shown as a load shows its song
};
constexpr size_t trailerBytes = sizeof(uint32_t);

// The data of ChangeSlots, after the names when there are any (a length
// byte and the bytes of each, before first): for each step that changed,
// its index (uint16_t), a byte with a bit for each slot that changed
// (slot 0 the lowest), and for each such slot its code XOR (uint16_t) and
// place XOR (uint8_t). The data of ChangeDeleteStep: the eight slots of
// the step as they were, code (uint16_t) and place (uint8_t) each.
constexpr size_t stepDeltaHead = 3;
constexpr size_t slotDeltaBytes = 3;
constexpr size_t removedStepBytes = slotsPerStep * slotDeltaBytes;

// The history of the run; historyForget puts it back as at start-up.
struct HistoryState {
  uint8_t* store = nullptr;   // historyStoreBytes, obtained by historyCreate
  size_t used = 0;            // bytes of records, oldest first
  size_t cursor = 0;          // the end of the last change made; records behind it can be redone
  int32_t position = 0;       // changes made since start-up, less those taken back
  int32_t savedPosition = 0;  // position of the song last loaded or saved; -1 when out of reach
  bool pressOpen = false;     // the last record is a spinner press that may go on
  bool chordOpen = false;     // the last record is a keyed chord that may take more notes
  uint32_t changes = 0;       // every change of the song, a spinner press's steps each
};
HistoryState history;

void put16(uint8_t*& at, uint16_t v) {
  std::memcpy(at, &v, 2);
  at += 2;
}
uint16_t take16(const uint8_t*& at) {
  uint16_t v;
  std::memcpy(&v, at, 2);
  at += 2;
  return v;
}

ChangeHead headAt(size_t offset) {
  ChangeHead h;
  std::memcpy(&h, history.store + offset, sizeof h);
  return h;
}
uint32_t lengthBefore(size_t end) {
  uint32_t n;
  std::memcpy(&n, history.store + end - trailerBytes, trailerBytes);
  return n;
}

// A change has been made: what could be redone is gone (and with it a
// saved song that lay there), and room is made for a record of this many
// data bytes. Returns where its data goes, or nullptr when it cannot be
// kept: then nothing before it can be undone either.
uint8_t* newRecord(ChangeHead& head, size_t dataBytes) {
  history.used = history.cursor;
  if (history.savedPosition > history.position) history.savedPosition = -1;
  ++history.position;
  ++history.changes;
  history.pressOpen = false;
  history.chordOpen = false;
  const size_t total = sizeof head + dataBytes + trailerBytes;
  if (!history.store || total > historyStoreBytes) {
    history.used = history.cursor = 0;
    return nullptr;
  }
  size_t dropped = 0;
  while (history.used - dropped + total > historyStoreBytes) dropped += headAt(dropped).bytes;
  if (dropped) {
    std::memmove(history.store, history.store + dropped, history.used - dropped);
    history.used -= dropped;
  }
  head.bytes = uint32_t(total);
  std::memcpy(history.store + history.used, &head, sizeof head);
  const uint32_t length = head.bytes;
  std::memcpy(history.store + history.used + total - trailerBytes, &length, trailerBytes);
  uint8_t* data = history.store + history.used + sizeof head;
  history.used += total;
  history.cursor = history.used;
  return data;
}

// --- slot deltas ---------------------------------------------------------

// One side of a comparison with the Score: arrays whose index 0 is step
// `first` (nullptr for steps that are all empty).
struct OtherSide {
  const uint16_t (*code)[slotsPerStep] = nullptr;
  const uint8_t (*place)[slotsPerStep] = nullptr;
  int first = 0;
};

uint16_t otherCode(const OtherSide& o, int step, int slot) {
  return o.code ? o.code[step - o.first][slot] : 0;
}
uint8_t otherPlace(const OtherSide& o, int step, int slot) {
  return o.place ? o.place[step - o.first][slot] : 0;
}

uint8_t changedSlots(const OtherSide& o, int step) {
  uint8_t mask = 0;
  for (int slot = 0; slot < slotsPerStep; ++slot) {
    if (score.code[step][slot] != otherCode(o, step, slot) ||
        score.place[step][slot] != otherPlace(o, step, slot)) {
      mask = uint8_t(mask | 1 << slot);
    }
  }
  return mask;
}

// Bytes of the deltas of steps first..last, and how many steps differ.
size_t deltaBytes(const OtherSide& o, int first, int last, int& steps) {
  size_t bytes = 0;
  steps = 0;
  for (int step = first; step <= last; ++step) {
    const uint8_t mask = changedSlots(o, step);
    if (!mask) continue;
    ++steps;
    bytes += stepDeltaHead + slotDeltaBytes * size_t(std::popcount(unsigned(mask)));
  }
  return bytes;
}

void writeDeltas(uint8_t* at, const OtherSide& o, int first, int last) {
  for (int step = first; step <= last; ++step) {
    const uint8_t mask = changedSlots(o, step);
    if (!mask) continue;
    put16(at, uint16_t(step));
    *at++ = mask;
    for (int slot = 0; slot < slotsPerStep; ++slot) {
      if (!(mask & 1 << slot)) continue;
      put16(at, uint16_t(score.code[step][slot] ^ otherCode(o, step, slot)));
      *at++ = uint8_t(score.place[step][slot] ^ otherPlace(o, step, slot));
    }
  }
}

// Applies the deltas: the same data turns either side into the other.
void applyDeltas(const uint8_t* at, int steps) {
  for (int i = 0; i < steps; ++i) {
    const int step = take16(at);
    const uint8_t mask = *at++;
    for (int slot = 0; slot < slotsPerStep; ++slot) {
      if (!(mask & 1 << slot)) continue;
      score.code[step][slot] = uint16_t(score.code[step][slot] ^ take16(at));
      score.place[step][slot] = uint8_t(score.place[step][slot] ^ *at++);
    }
  }
}

void xorHeader(const ChangeHead& h) {
  songHeader.tempo = int16_t(songHeader.tempo ^ h.tempoXor);
  songHeader.channel = int16_t(songHeader.channel ^ h.channelXor);
  songHeader.voice = int16_t(songHeader.voice ^ h.voiceXor);
}

void setHeaderXor(ChangeHead& h, const SongHeader& a, const SongHeader& b) {
  h.tempoXor = uint16_t(a.tempo ^ b.tempo);
  h.channelXor = uint16_t(a.channel ^ b.channel);
  h.voiceXor = uint16_t(a.voice ^ b.voice);
}

bool sameHeader(const SongHeader& a, const SongHeader& b) {
  return a.tempo == b.tempo && a.channel == b.channel && a.voice == b.voice;
}

size_t nameLength(const char* name) { return strnlen(name, songNameBytes - 1); }

// --- drawing what changed --------------------------------------------------

void showPage(int16_t page) {
  editorState.page = page;
  editorState.pageChanged = 1;
  drawPage();
  putColumnCursor();
  editorState.pageChanged = 0;
  printPageNumber(int16_t(page + 1));
}

void printSongName() {
  consoleMoveTo(1, 31);
  if (resources.songName[0] != '\0') {
    consolePrint("【   %8s   】", resources.songName);
  } else {
    consolePrint("【  ＴＡＶＲＩ  】");
  }
}

// The page of a change on view: one step's column redrawn where it lies on
// the page on view, the whole page otherwise.
void showChange(const ChangeHead& h, bool undo) {
  mouseHide();
  const bool scoreChanged = h.kind != ChangeSlots || h.steps > 0;
  const int16_t page = undo ? h.pageBefore : h.pageAfter;
  const bool oneColumn = h.kind == ChangeSlots && h.steps == 1 && !h.names && !h.wholeSong;
  if (scoreChanged && h.wholeSong) {
    // As a load draws its song: the key-signature cell shows the key the
    // page leaves current, none when it has no key signature.
    editorState.keySignature = 0;
    showPage(page);
    cutFromSheet(keySignatureGlyphRect(editorState.keySignature), resources.cornerCellImage);
    putImage(keySignatureCellX, keySignatureCellY, resources.cornerCellImage,
             loopState.paletteMode == PaletteModeKeySignature ? PutInvert : PutCopy);
  } else if (scoreChanged && (page != editorState.page || !oneColumn)) {
    showPage(page);
  } else if (scoreChanged) {
    const int16_t j = int16_t(h.step % stepsPerPage);
    drawColumn(j, int16_t(h.step));
    if (j == loopState.cursorPageStep) putColumnCursor();
  }
  printHeaderValues();
  if (h.names) printSongName();
  mouseShow();
}

// Takes the record at [start, start + h.bytes) back (undo) or makes it again.
void applyRecord(size_t start, const ChangeHead& h, bool undo) {
  const uint8_t* data = history.store + start + sizeof h;
  switch (h.kind) {
    case ChangeSlots: {
      if (h.names) {
        const uint8_t before = *data++;
        const char* beforeName = reinterpret_cast<const char*>(data);
        data += before;
        const uint8_t after = *data++;
        const char* afterName = reinterpret_cast<const char*>(data);
        data += after;
        const uint8_t length = undo ? before : after;
        std::memcpy(resources.songName, undo ? beforeName : afterName, length);
        resources.songName[length] = '\0';
      }
      applyDeltas(data, h.steps);
      xorHeader(h);
      break;
    }
    case ChangeInsertStep:
      if (undo) {
        deleteStep(h.step);
      } else {
        insertStep(h.step);
      }
      break;
    case ChangeDeleteStep:
      if (undo) {
        if (h.step < songLength()) insertStep(h.step);
        for (int slot = 0; slot < slotsPerStep; ++slot) {
          score.code[h.step][slot] = take16(data);
          score.place[h.step][slot] = *data++;
        }
      } else {
        deleteStep(h.step);
      }
      break;
  }
}

// The change of step s from the slots it had before (code, place) to
// those it has now, kept under `head` (its step and pages set).
void recordStep(ChangeHead& head, const uint16_t (*code)[slotsPerStep],
                const uint8_t (*place)[slotsPerStep], int s) {
  const OtherSide before{code, place, s};
  int steps = 0;
  const size_t bytes = deltaBytes(before, s, s, steps);
  if (!steps) return;
  head.kind = ChangeSlots;
  head.steps = uint16_t(steps);
  if (uint8_t* at = newRecord(head, bytes)) writeDeltas(at, before, s, s);
}

}  // namespace

bool historyCreate() {
  history = {};
  history.store = static_cast<uint8_t*>(memAllocate(historyStoreBytes));
  return history.store != nullptr;
}

void historyRelease() {
  memRelease(history.store);
  historyForget();
}

void historyForget() { history = {}; }

void historyEnterSymbol(int16_t j, int16_t p, int16_t k, int16_t s) {
  if (j < 0 || j >= stepsPerPage || s < 0 || s >= scoreCapacity) {
    enterSymbol(j, p, k, s);
    return;
  }
  uint16_t code[1][slotsPerStep];
  uint8_t place[1][slotsPerStep];
  std::memcpy(code[0], score.code[s], sizeof code[0]);
  std::memcpy(place[0], score.place[s], sizeof place[0]);
  const int length = songLength();
  const bool wholeStep = k == EditTool && editorState.editMode != EditModeErase;
  const bool insert = editorState.editMode == EditModeInsertStep;

  enterSymbol(j, p, k, s);

  ChangeHead head;
  head.step = uint16_t(s);
  head.pageBefore = head.pageAfter = uint8_t(s / stepsPerPage);
  if (wholeStep) {
    // The song moves only where there are steps after s to move.
    if (insert && (length >= scoreCapacity || s >= length)) return;
    if (!insert && s >= length) return;
    head.kind = insert ? ChangeInsertStep : ChangeDeleteStep;
    uint8_t* at = newRecord(head, insert ? 0 : removedStepBytes);
    if (at && !insert) {
      for (int slot = 0; slot < slotsPerStep; ++slot) {
        put16(at, code[0][slot]);
        *at++ = place[0][slot];
      }
    }
    return;
  }
  recordStep(head, code, place, s);
}

void historyEnterKeyed(int16_t j, int16_t p, int16_t k, int16_t s, bool sameChord) {
  if (!sameChord || !history.chordOpen || !history.store || history.cursor != history.used ||
      history.cursor == 0 || k == EditTool || s < 0 || s >= scoreCapacity) {
    const int32_t position = history.position;
    historyEnterSymbol(j, p, k, s);
    history.chordOpen = history.position != position;
    return;
  }
  const size_t start = history.cursor - lengthBefore(history.cursor);
  const ChangeHead last = headAt(start);
  // The step before the chord: the chord's deltas taken back on a copy.
  uint16_t code[1][slotsPerStep];
  uint8_t place[1][slotsPerStep];
  std::memcpy(code[0], score.code[s], sizeof code[0]);
  std::memcpy(place[0], score.place[s], sizeof place[0]);
  const uint8_t* at = history.store + start + sizeof last;
  if (last.kind != ChangeSlots || last.steps != 1 || last.names || take16(at) != s) {
    history.chordOpen = false;
    historyEnterKeyed(j, p, k, s, false);
    return;
  }
  const uint8_t mask = *at++;
  for (int slot = 0; slot < slotsPerStep; ++slot) {
    if (!(mask & 1 << slot)) continue;
    code[0][slot] = uint16_t(code[0][slot] ^ take16(at));
    place[0][slot] = uint8_t(place[0][slot] ^ *at++);
  }
  // The chord's record gives way to one of the whole chord.
  history.used = history.cursor = start;
  --history.position;
  enterSymbol(j, p, k, s);
  ChangeHead head;
  head.step = uint16_t(s);
  head.pageBefore = head.pageAfter = uint8_t(s / stepsPerPage);
  recordStep(head, code, place, s);
  history.chordOpen = true;
}

void historyHeaderStep(int16_t tempoStep, int16_t channelStep, int16_t voiceStep, bool samePress) {
  const SongHeader before = songHeader;
  headerStep(tempoStep, channelStep, voiceStep);
  if (sameHeader(before, songHeader)) return;
  if (samePress && history.pressOpen) {
    // The press goes on: its record takes this step too.
    ++history.changes;
    if (history.store && history.cursor == history.used && history.cursor > 0) {
      const size_t start = history.cursor - lengthBefore(history.cursor);
      ChangeHead h = headAt(start);
      ChangeHead step;
      setHeaderXor(step, before, songHeader);
      h.tempoXor = uint16_t(h.tempoXor ^ step.tempoXor);
      h.channelXor = uint16_t(h.channelXor ^ step.channelXor);
      h.voiceXor = uint16_t(h.voiceXor ^ step.voiceXor);
      std::memcpy(history.store + start, &h, sizeof h);
    }
    return;
  }
  ChangeHead head;
  head.kind = ChangeSlots;
  head.pageBefore = head.pageAfter = uint8_t(editorState.page);
  setHeaderXor(head, before, songHeader);
  newRecord(head, 0);
  history.pressOpen = true;
}

void historyReplaceSong(const uint16_t (*code)[slotsPerStep], const uint8_t (*place)[slotsPerStep],
                        const SongHeader& header, const char* oldName, const char* newName) {
  const OtherSide other{code, place, 0};
  int steps = 0;
  const size_t slotBytes = deltaBytes(other, 0, scoreCapacity - 1, steps);
  const size_t before = nameLength(oldName), after = nameLength(newName);
  const bool names = before != after || std::memcmp(oldName, newName, before) != 0;
  if (!steps && !names && sameHeader(header, songHeader)) return;

  ChangeHead head;
  head.kind = ChangeSlots;
  head.names = names;
  head.wholeSong = 1;
  head.steps = uint16_t(steps);
  head.pageBefore = uint8_t(editorState.page);
  head.pageAfter = 0;  // a load and an erase show page 1
  setHeaderXor(head, songHeader, header);
  const size_t nameBytes = names ? 2 + before + after : 0;
  uint8_t* at = newRecord(head, nameBytes + slotBytes);
  if (!at) return;
  if (names) {
    *at++ = uint8_t(before);
    std::memcpy(at, oldName, before);
    at += before;
    *at++ = uint8_t(after);
    std::memcpy(at, newName, after);
    at += after;
  }
  writeDeltas(at, other, 0, scoreCapacity - 1);
}

void historyMarkSaved() {
  history.savedPosition = history.position;
  history.pressOpen = false;
  history.chordOpen = false;
}

bool historyUndo() {
  if (!history.store || history.cursor == 0) return false;
  const size_t start = history.cursor - lengthBefore(history.cursor);
  const ChangeHead h = headAt(start);
  applyRecord(start, h, true);
  ++history.changes;
  history.cursor = start;
  --history.position;
  history.pressOpen = false;
  history.chordOpen = false;
  showChange(h, true);
  return true;
}

bool historyRedo() {
  if (!history.store || history.cursor == history.used) return false;
  const ChangeHead h = headAt(history.cursor);
  applyRecord(history.cursor, h, false);
  ++history.changes;
  history.cursor += h.bytes;
  ++history.position;
  history.pressOpen = false;
  history.chordOpen = false;
  showChange(h, false);
  return true;
}

bool historyUnsaved() {
  if (history.position == history.savedPosition) return false;
  return !(songLength() == 0 && sameHeader(songHeader, SongHeader{}));
}

int32_t historyPosition() { return history.position; }

uint32_t historyChanges() { return history.changes; }

size_t historyBytesUsed() { return history.used; }

int historyUndoable() {
  int n = 0;
  for (size_t at = 0; at < history.cursor; at += headAt(at).bytes) ++n;
  return n;
}

int historyRedoable() {
  int n = 0;
  for (size_t at = history.cursor; at < history.used; at += headAt(at).bytes) ++n;
  return n;
}

#include "app/filecommands.hpp"

#include <cstring>

#include "app/filenames.hpp"
#include "app/fileselector.hpp"
#include "app/history.hpp"
#include "app/mainloop.hpp"
#include "app/songfile.hpp"
#include "base/hardware.hpp"
#include "base/resources.hpp"
#include "base/texts.hpp"
#include "display/raster.hpp"
#include "input/console.hpp"
#include "input/mouse.hpp"
#include "score/composition.hpp"
#include "score/rendering.hpp"
#include "score/song.hpp"

namespace {

// Text rows of the commands: the selector's list on row 12 with its scroll
// marks above and below, prompts on rows 12 and 13.
constexpr int markColumn = 7;
constexpr int upMarkRow = 11;
constexpr int listRow = 12;
constexpr int downMarkRow = 13;
constexpr int confirmRow = 12;
constexpr int confirmColumn = 27;
constexpr int promptRow = 13;
constexpr int promptColumn = 31;
constexpr int questionColumn = 33;  // erase and quit
constexpr int messageRow = 13;
constexpr int messageColumn = 27;

constexpr const char* songPattern = "*.sdt";
constexpr const char* songExtension = ".SDT";
constexpr int fileNameRoom = songNameBytes + 4;  // songName and ".SDT"

const FileSelectorView commandView{listRow, 13, 1, 4};

void selectText() { consoleAttribute(30 + composition.textColour); }
void selectErase() { consoleAttribute(30 + composition.eraseColour); }

void printAt(int row, int column, const char* text) {
  consoleMoveTo(row, column);
  consolePrint("%s", text);
}

// A failure of a command: told on the message row, acknowledged with a
// click, then the row is blank again.
void showMessage(const char* text) {
  selectText();
  printAt(messageRow, messageColumn, text);
  waitClick();
  consoleEraseRow(messageRow);
}

// As the program's other out-of-memory messages: Return acknowledges it.
void showNoMemory(const char* buffer) {
  consoleMoveTo(messageRow, messageColumn);
  consolePrint(programText(TextMemoryShortOf), buffer);
  consoleReadChar();
  consoleEraseRow(messageRow);
}

// The selector between its scroll marks, with the command's word beside
// the list; the three rows are blank again afterwards.
bool chooseSongFile(const char* word, char* chosen, const char* alwaysListed) {
  printAt(upMarkRow, markColumn, " △");
  printAt(listRow, markColumn, word);
  printAt(downMarkRow, markColumn, " ▽");
  const bool got = selectFile(songPattern, commandView, chosen, alwaysListed);
  consoleShowCursor(false);
  consoleEraseRow(upMarkRow);
  consoleEraseRow(listRow);
  consoleEraseRow(downMarkRow);
  return got;
}

void songFileName(char* fileName) {
  std::strcpy(fileName, resources.songName);
  std::strcat(fileName, songExtension);
}

// Asks for the new song's name on row 13. The console takes no more than
// songName holds and refuses a double-byte character that does not fit;
// the cut is made safe here all the same. False when DOS could not hold
// the name (it would leave the current directory, or holds a '.' or a
// character DOS refuses); a longer name is cut to the 8 bytes DOS keeps of
// it, so that the confirmation and the header show the file's own name.
bool askNewName() {
  selectText();
  consoleShowCursor(true);
  printAt(promptRow, promptColumn, "filename : ");
  consoleReadLine(resources.songName, songNameBytes);
  fileNameCut(resources.songName, songNameBytes - 1);
  consoleShowCursor(false);
  selectErase();
  printAt(promptRow, promptColumn, programText(TextQuestionBlank));
  if (resources.songName[0] == '\0') std::strcpy(resources.songName, defaultSongName);
  selectText();
  if (!fileNameDosHolds(resources.songName)) return false;
  fileNameCut(resources.songName, dosBaseBytes);
  return true;
}

}  // namespace

// No second byte of a Shift-JIS character is a '.'.
void takeSongName(const char* fileName) {
  const char* dot = std::strchr(fileName, '.');
  size_t length = dot ? size_t(dot - fileName) : std::strlen(fileName);
  if (length >= size_t(songNameBytes)) length = songNameBytes - 1;
  std::memcpy(resources.songName, fileName, length);
  resources.songName[length] = '\0';
}

// The column cursor where the main loop keeps it.
void putColumnCursor() {
  putImage(columnLeft(loopState.cursorColumn), rowTop(loopState.cursorPageStep / columnsPerRow),
           resources.columnCursorImage, PutXor);
}

void printHeaderValues() {
  consoleMoveTo(1, 5);
  consolePrint("%3d", songHeader.tempo);
  consoleMoveTo(1, 11);
  consolePrint(programText(TextChannelVoice), songHeader.channel + 1, songHeader.voice + 1);
}

namespace {

// A song read beside the one in memory, so that a file that cannot be
// opened takes nothing away.
struct LoadedSong {
  uint16_t (*code)[slotsPerStep] = nullptr;
  uint8_t (*place)[slotsPerStep] = nullptr;
  SongHeader header;
};

bool obtainLoadedSong(LoadedSong& song) {
  song.code = static_cast<uint16_t(*)[slotsPerStep]>(
      memAllocate(sizeof(uint16_t) * slotsPerStep * scoreCapacity));
  song.place = static_cast<uint8_t(*)[slotsPerStep]>(
      memAllocate(sizeof(uint8_t) * slotsPerStep * scoreCapacity));
  return song.code && song.place;
}

void releaseLoadedSong(LoadedSong& song) {
  memRelease(song.code);
  memRelease(song.place);
  song = {};
}

// Reads the file into the Score and the header: the songFileRead result,
// or SongFileMissing with both as they were when memory was short or the
// file could not be opened (each told).
int16_t readSongFile(const char* fileName, const char* keptName) {
  LoadedSong song;
  song.header = songHeader;  // values a file without them leaves as they are
  if (!obtainLoadedSong(song)) {
    releaseLoadedSong(song);
    showNoMemory("*score");
    return SongFileMissing;
  }
  const int16_t result = songFileRead(fileName, song.code, song.place, song.header);
  const bool read = result != SongFileMissing;
  if (read) {
    historyReplaceSong(song.code, song.place, song.header, keptName, resources.songName);
    std::memcpy(score.code, song.code, sizeof(uint16_t) * slotsPerStep * scoreCapacity);
    std::memcpy(score.place, song.place, sizeof(uint8_t) * slotsPerStep * scoreCapacity);
    songHeader = song.header;
  }
  releaseLoadedSong(song);
  if (!read) showMessage(programText(TextCannotOpen));
  return result;
}

// A song read only in part is shown as far as it goes, then told: the
// rest of the file was not read, and saving the song over it would lose
// that rest.
void tellPartlyRead(int16_t result) {
  if (result == SongFileDamaged) showMessage(programText(TextDamaged));
  if (result == SongFileTooLong) showMessage(programText(TextTooLong));
}

// A confirmed load of the file (songName already taken from it): the
// song read, drawn on page 0 and a partial read told; when the file could
// not be read, the song in memory stays and so does its name.
void loadSongFile(const char* fileName, const char* keptName) {
  const int16_t result = readSongFile(fileName, keptName);
  if (result != SongFileMissing) {
    historyMarkSaved();
    drawLoadedSong();
    tellPartlyRead(result);
  } else {
    std::memcpy(resources.songName, keptName, songNameBytes);
  }
}

}  // namespace

// Page 0 of the song just read, with the key-signature cell, the header
// values, the column cursor and the song's name.
void drawLoadedSong() {
  editorState.keySignature = 0;
  editorState.page = 0;
  for (int16_t j = 0; j < stepsPerPage; ++j) drawColumn(j, j);
  putImage(keySignatureCellX, keySignatureCellY, resources.cornerCellImage,
           loopState.paletteMode == 1 ? PutInvert : PutCopy);
  printHeaderValues();
  putColumnCursor();
  consoleMoveTo(1, 31);
  consolePrint("【   %8s   】", resources.songName);
}

namespace {

// The erase and quit commands ask on row 13 with the pointer shown.
bool askOnPromptRow(const char* question) {
  selectText();
  printAt(promptRow, questionColumn, question);
  mouseShow();
  const bool confirmed = confirmationWait();
  mouseHide();
  selectErase();
  printAt(promptRow, promptColumn, programText(TextQuestionBlank));
  selectText();
  return confirmed;
}

void startEmptySong() {
  mouseSetCursorShape(1, 1, arrowPointerShape);
  historyReplaceSong(nullptr, nullptr, SongHeader{}, resources.songName, "");
  clearScore();
  const int16_t playStartStep = editorState.playStartStep;
  editorState = {};
  editorState.playStartStep = playStartStep;
  songHeader = {};
  loopState.currentSymbol = initialSymbol;
  loopState.lastPaletteCell = initialSymbol;
  loopState.paletteMode = 0;
  resources.songName[0] = '\0';
  // Composition's own images exist since start-up; a temporary picture it
  // cannot obtain is only left out.
  (void)composeScreen();
  putColumnCursor();
}

}  // namespace

bool confirmationWait() {
  waitLeftButton(0);
  for (;;) {
    const MouseState m = mouseRead();
    if (m.left) return true;
    if (m.right) return false;
  }
}

void loadCommand() {
  char keptName[songNameBytes];
  std::memcpy(keptName, resources.songName, songNameBytes);
  char chosen[fileNameBytes];
  if (chooseSongFile(programText(TextLoadWord), chosen, nullptr)) {
    takeSongName(chosen);
    char fileName[fileNameRoom];
    songFileName(fileName);
    consoleMoveTo(confirmRow, confirmColumn);
    consolePrint(programText(TextLoadQuestion), fileName);
    const bool confirmed = confirmationWait();
    consoleEraseRow(confirmRow);
    if (confirmed) {
      loadSongFile(fileName, keptName);
    } else {
      std::memcpy(resources.songName, keptName, songNameBytes);
    }
  }
  waitLeftButton(0);
}

void loadSongAtStart(const char* fileName) {
  char keptName[songNameBytes];
  std::memcpy(keptName, resources.songName, songNameBytes);
  mouseHide();
  if (std::strlen(fileName) < size_t(fileNameRoom)) {
    takeSongName(fileName);
    char name[fileNameRoom];
    songFileName(name);
    loadSongFile(name, keptName);
  } else {
    showMessage(programText(TextCannotOpen));
  }
  waitLeftButton(0);
  mouseShow();
}

void saveCommand() {
  char keptName[songNameBytes];
  std::memcpy(keptName, resources.songName, songNameBytes);
  char chosen[fileNameBytes];
  if (chooseSongFile(programText(TextSaveWord), chosen, newSongEntry)) {
    takeSongName(chosen);
    bool nameUsable = true;
    if (std::strcmp(resources.songName, newSongName) == 0) nameUsable = askNewName();
    if (!nameUsable) {
      std::memcpy(resources.songName, keptName, songNameBytes);
      showMessage(programText(TextBadName));
    } else {
      char fileName[fileNameRoom];
      songFileName(fileName);
      consoleMoveTo(confirmRow, confirmColumn);
      consolePrint(programText(TextSaveQuestion), fileName);
      const bool confirmed = confirmationWait();
      consoleEraseRow(confirmRow);
      const bool written =
          confirmed && songFileWrite(fileName, score.code, score.place, songHeader) == 0;
      if (written) historyMarkSaved();
      if (!written) std::memcpy(resources.songName, keptName, songNameBytes);
      if (confirmed && !written) showMessage(programText(TextCannotSave));
    }
  }
  waitLeftButton(0);
}

bool saveOverSongFile() {
  if (resources.songName[0] == '\0' || std::strcmp(resources.songName, newSongName) == 0) {
    saveCommand();
    return false;
  }
  char fileName[fileNameRoom];
  songFileName(fileName);
  if (songFileWrite(fileName, score.code, score.place, songHeader) != 0) {
    showMessage(programText(TextCannotSave));
    waitLeftButton(0);
    return false;
  }
  historyMarkSaved();
  selectText();
  consoleMoveTo(messageRow, messageColumn);
  consolePrint(programText(TextSaved), fileName);
  return true;
}

void eraseCommand() {
  if (askOnPromptRow(programText(TextEraseQuestion))) startEmptySong();
  waitLeftButton(0);
}

bool quitCommand() {
  if (askOnPromptRow(programText(TextQuitQuestion))) return true;
  waitLeftButton(0);
  return false;
}

// What the web host asks of its page (page/tavri-page.js), and the one
// thing it waits for. The page keeps the input the DOM gave it until the
// host takes it, shows the frames, plays the sound and sends MIDI.
#pragma once

#include <cstdint>
#include <string>

namespace host::web {

// One input event as the page queued it.
enum PageEventKind : int {
  PageEventNone = 0,
  PageEventMove,    // a = x, b = y in screen pixels
  PageEventButton,  // a = x, b = y, c = 0 left / 1 right, d = 1 down / 0 up
  PageEventKey,     // text = the headless name of a key (ESC, RETURN, UP, F1...)
  PageEventText,    // text = typed characters, UTF-8
  PageEventDisk,    // a disk image to serve, or none (page_disk.hpp)
  PageEventMidi,    // text = a keyboard's MIDI message, its bytes in hexadecimal
};

struct PageEvent {
  int kind = PageEventNone;
  int a = 0, b = 0, c = 0, d = 0;
  char text[256] = {};
  char detail[256] = {};
};

// Milliseconds of the page's clock (performance.now()).
double pageNow();
// The oldest queued event (kind PageEventNone when there is none); `peek`
// leaves it queued.
PageEvent pageNextEvent(bool peek);
// Waits up to `ms` (less when input arrives; a negative `ms`: until input
// arrives): the browser runs meanwhile.
void pageWait(double ms);
// A 640 x 400 RGBA picture to show.
void pageShowFrame(const uint8_t* rgba);
// The text of the screen's header row (the song's name, the page on view),
// UTF-8, whenever it changed.
void pageShowHeader(const char* utf8);
// Stereo frames of 48 kHz sound, interleaved, for Web Audio.
void pagePlaySound(const float* samples, int frames);
// No more sound until the next pagePlaySound: the page may let its audio
// rest once it has played what it has.
void pageSoundStopped();
// MIDI bytes for the chosen Web MIDI output, at a moment of the page's
// clock.
void pageSendMidi(double atMs, const uint8_t* bytes, int count);
// Whether the page has a Web MIDI output chosen for the MPU-401 board.
bool pageHasMidiOutput();
// The program handed over a copy of its song: the bytes a save writes, its
// name in UTF-8 ("" for a new song) and whether it is unsaved.
void pageSongCopied(const std::string& bytes, const std::string& utf8Name, bool unsaved);
// A disk image asked for is served (ok, with a description of it; "" for
// the browser's songs again), or could not be (not ok, why).
void pageDiskServed(bool ok, const std::string& text);
// The image served for writing changed: its bytes are at diskImagePath.
void pageDiskChanged();
// Whether a Web MIDI input (a keyboard) was chosen then.
bool pageHasMidiInput();
// The program has ended with this status.
void pageProgramEnded(int status);

}  // namespace host::web

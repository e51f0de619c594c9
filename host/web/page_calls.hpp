// What the web host asks of its page (page/tavri.js), and the one thing
// it waits for. The page keeps the input the DOM gave it until the host
// takes it, shows the frames, plays the sound and sends MIDI.
#pragma once

#include <cstdint>

namespace host::web {

// One input event as the page queued it.
enum PageEventKind : int {
  PageEventNone = 0,
  PageEventMove,     // a = x, b = y in screen pixels
  PageEventButton,   // a = x, b = y, c = 0 left / 1 right, d = 1 down / 0 up
  PageEventKey,      // text = the headless name of a key (ESC, RETURN, UP, F1...)
  PageEventText,     // text = typed characters, UTF-8
  PageEventMidi,     // text = a keyboard's MIDI message, its bytes in hexadecimal
};

struct PageEvent {
  int kind = PageEventNone;
  int a = 0, b = 0, c = 0, d = 0;
  char text[64] = {};
};

// Milliseconds of the page's clock (performance.now()).
double pageNow();
// The oldest queued event (kind PageEventNone when there is none); `peek`
// leaves it queued.
PageEvent pageNextEvent(bool peek);
// Waits up to `ms` (less when input arrives): the browser runs meanwhile.
void pageWait(double ms);
// A 640 x 400 RGBA picture to show.
void pageShowFrame(const uint8_t* rgba);
// Stereo frames of 48 kHz sound, interleaved, for Web Audio.
void pagePlaySound(const float* samples, int frames);
// MIDI bytes for the chosen Web MIDI output, at a moment of the page's
// clock.
void pageSendMidi(double atMs, const uint8_t* bytes, int count);
// Whether a Web MIDI output was chosen when the page started the program.
bool pageHasMidiOutput();
// Whether a Web MIDI input (a keyboard) was chosen then.
bool pageHasMidiInput();
// The program has ended with this status.
void pageProgramEnded(int status);

}  // namespace host::web

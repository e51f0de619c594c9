/*
 * Carries the web host's requests to the page's JavaScript and brings its input events back. The
 * C++ functions pass plain numbers and pointers to EM_JS bodies, which read the program's memory
 * and call Module.tavriPage; apart from the clock, that object has to exist before a call is made.
 * Only the wait is asynchronous.
 */
#include "host/web/page_calls.hpp"

#include <emscripten.h>

#include <cstring>

// Module.tavriPage is the page's side (page/tavri-page.js). The bodies are
// JavaScript, which clang-format would take for C++.
// clang-format off

EM_JS(double, tavriPageNow, (), { return performance.now(); });

// A result of 0, which is PageEventNone, leaves the fields and both texts untouched. HEAP32 is
// indexed in ints, hence the address shifted by 2; "| 0" makes a missing number 0. Text too long
// for the room is cut, with its closing NUL kept.
EM_JS(int, tavriPageNextEvent, (int peek, int* fields, char* text, char* detail, int room), {
  const e = Module.tavriPage.nextEvent(peek);
  if (!e) return 0;
  HEAP32[(fields >> 2) + 0] = e.a | 0;
  HEAP32[(fields >> 2) + 1] = e.b | 0;
  HEAP32[(fields >> 2) + 2] = e.c | 0;
  HEAP32[(fields >> 2) + 3] = e.d | 0;
  stringToUTF8(e.text || "", text, room);
  stringToUTF8(e.detail || "", detail, room);
  return e.kind;
});

// The C++ stack is suspended until the promise settles, which the build has to support (Asyncify
// or the like).
EM_ASYNC_JS(void, tavriPageWait, (double ms), { await Module.tavriPage.wait(ms); });

// The page gets a view of the program's memory, not a copy, so whatever it keeps after returning
// it has to copy.
EM_JS(void, tavriPageShowFrame, (const uint8_t* rgba), {
  Module.tavriPage.showFrame(HEAPU8.subarray(rgba, rgba + 640 * 400 * 4));
});

EM_JS(void, tavriPageShowHeader, (const char* text), {
  Module.tavriPage.showHeader(UTF8ToString(text));
});

// Also a view, counted in floats: 480 stereo frames are 960 samples.
EM_JS(void, tavriPagePlaySound, (const float* samples, int frames), {
  Module.tavriPage.playSound(HEAPF32.subarray(samples >> 2, (samples >> 2) + 2 * frames));
});

EM_JS(void, tavriPageSoundStopped, (), { Module.tavriPage.soundStopped(); });

// A copy, since the bytes may be wanted at a later moment, when the caller's buffer is gone.
EM_JS(void, tavriPageSendMidi, (double at, const uint8_t* bytes, int count), {
  Module.tavriPage.sendMidi(at, HEAPU8.slice(bytes, bytes + count));
});

EM_JS(int, tavriPageHasMidiOutput, (), { return Module.tavriPage.hasMidiOutput() ? 1 : 0; });

EM_JS(void, tavriPageSongCopied, (const char* bytes, int count, const char* name, int unsaved), {
  Module.tavriPage.songCopied(HEAPU8.slice(bytes, bytes + count), UTF8ToString(name), unsaved !== 0);
});

EM_JS(void, tavriPageDiskServed, (int ok, const char* text), {
  Module.tavriPage.diskServed(ok !== 0, UTF8ToString(text));
});

EM_JS(void, tavriPageDiskChanged, (), { Module.tavriPage.diskChanged(); });

EM_JS(int, tavriPageHasMidiInput, (), { return Module.tavriPage.hasMidiInput() ? 1 : 0; });

EM_JS(void, tavriPageProgramEnded, (int status), { Module.tavriPage.programEnded(status); });

// clang-format on

namespace host::web {

double pageNow() { return tavriPageNow(); }

PageEvent pageNextEvent(bool peek) {
  // One room is passed for both arrays, so they must stay the same size.
  static_assert(sizeof PageEvent::text == sizeof PageEvent::detail);
  PageEvent e;
  int fields[4] = {};
  e.kind = tavriPageNextEvent(peek ? 1 : 0, fields, e.text, e.detail, int(sizeof e.text));
  e.a = fields[0];
  e.b = fields[1];
  e.c = fields[2];
  e.d = fields[3];
  return e;
}

void pageWait(double ms) { tavriPageWait(ms); }
void pageShowFrame(const uint8_t* rgba) { tavriPageShowFrame(rgba); }
void pageShowHeader(const char* utf8) { tavriPageShowHeader(utf8); }
void pagePlaySound(const float* samples, int frames) { tavriPagePlaySound(samples, frames); }
void pageSoundStopped() { tavriPageSoundStopped(); }
void pageSendMidi(double atMs, const uint8_t* bytes, int count) {
  tavriPageSendMidi(atMs, bytes, count);
}
bool pageHasMidiOutput() { return tavriPageHasMidiOutput() != 0; }
void pageSongCopied(const std::string& bytes, const std::string& utf8Name, bool unsaved) {
  tavriPageSongCopied(bytes.data(), int(bytes.size()), utf8Name.c_str(), unsaved ? 1 : 0);
}
void pageDiskServed(bool ok, const std::string& text) {
  tavriPageDiskServed(ok ? 1 : 0, text.c_str());
}
void pageDiskChanged() { tavriPageDiskChanged(); }

bool pageHasMidiInput() { return tavriPageHasMidiInput() != 0; }
void pageProgramEnded(int status) { tavriPageProgramEnded(status); }

}  // namespace host::web

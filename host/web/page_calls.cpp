#include "host/web/page_calls.hpp"

#include <emscripten.h>

#include <cstring>

// Module.tavriPage is the page's side (page/tavri.js).

EM_JS(double, tavriPageNow, (), { return performance.now(); });

EM_JS(int, tavriPageNextEvent, (int peek, int* fields, char* text, int room), {
  const e = Module.tavriPage.nextEvent(peek);
  if (!e) return 0;
  HEAP32[(fields >> 2) + 0] = e.a | 0;
  HEAP32[(fields >> 2) + 1] = e.b | 0;
  HEAP32[(fields >> 2) + 2] = e.c | 0;
  HEAP32[(fields >> 2) + 3] = e.d | 0;
  stringToUTF8(e.text || "", text, room);
  return e.kind;
});

EM_ASYNC_JS(void, tavriPageWait, (double ms), { await Module.tavriPage.wait(ms); });

EM_JS(void, tavriPageShowFrame, (const uint8_t* rgba), {
  Module.tavriPage.showFrame(HEAPU8.subarray(rgba, rgba + 640 * 400 * 4));
});

EM_JS(void, tavriPagePlaySound, (const float* samples, int frames), {
  Module.tavriPage.playSound(HEAPF32.subarray(samples >> 2, (samples >> 2) + 2 * frames));
});

EM_JS(void, tavriPageSendMidi, (double at, const uint8_t* bytes, int count), {
  Module.tavriPage.sendMidi(at, HEAPU8.slice(bytes, bytes + count));
});

EM_JS(int, tavriPageHasMidiOutput, (), { return Module.tavriPage.hasMidiOutput() ? 1 : 0; });

EM_JS(int, tavriPageHasMidiInput, (), { return Module.tavriPage.hasMidiInput() ? 1 : 0; });

EM_JS(void, tavriPageProgramEnded, (int status), { Module.tavriPage.programEnded(status); });

namespace host::web {

double pageNow() { return tavriPageNow(); }

PageEvent pageNextEvent(bool peek) {
  PageEvent e;
  int fields[4] = {};
  e.kind = tavriPageNextEvent(peek ? 1 : 0, fields, e.text, int(sizeof e.text));
  e.a = fields[0];
  e.b = fields[1];
  e.c = fields[2];
  e.d = fields[3];
  return e;
}

void pageWait(double ms) { tavriPageWait(ms); }
void pageShowFrame(const uint8_t* rgba) { tavriPageShowFrame(rgba); }
void pagePlaySound(const float* samples, int frames) { tavriPagePlaySound(samples, frames); }
void pageSendMidi(double atMs, const uint8_t* bytes, int count) {
  tavriPageSendMidi(atMs, bytes, count);
}
bool pageHasMidiOutput() { return tavriPageHasMidiOutput() != 0; }
bool pageHasMidiInput() { return tavriPageHasMidiInput() != 0; }
void pageProgramEnded(int status) { tavriPageProgramEnded(status); }

}  // namespace host::web

#include "app/mainloop.hpp"

#include "input/console.hpp"
#include "input/mouse.hpp"

constexpr int16_t keyEscape = 0x1B;

int16_t cursorColumn = 0;
int16_t cursorPageStep = 0;
int16_t paletteMode = 0;
int16_t currentSymbol = initialSymbol;
int16_t lastPaletteCell = initialSymbol;

namespace {

// The keyboard byte of one pass. The bytes that follow an ESC at once
// belong to a key that sends a sequence (a function key): they are all
// dropped and the pass sees no key. Only an ESC on its own stays ESC.
int16_t readKeyOfPass() {
  int16_t b = consoleReadByte();
  if (b != keyEscape) return b;
  int following = 0;
  while (consoleReadByte() != 0) ++following;
  return following ? 0 : keyEscape;
}

}  // namespace

// So far the pointer is only read and a lone ESC ends the run; the screen
// regions and their operations come in here.
void mainLoop() {
  for (;;) {
    mouseRead();
    if (readKeyOfPass() == keyEscape) return;
  }
}

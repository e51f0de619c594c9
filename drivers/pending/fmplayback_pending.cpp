// Stands in for the FM playback until it is built (see ym2203_pending.cpp).
#include "drivers/fmplayback.hpp"

uint16_t (*FMdata1)[4] = nullptr;
uint16_t (*FMdata2)[4] = nullptr;

void runFmPlayback() {}

// The editor's event loop: each pass reads the mouse once and the keyboard
// once. It returns when the run is to end.
#pragma once

void mainLoop();

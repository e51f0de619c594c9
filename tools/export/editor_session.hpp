// The editor as a song is shown and played in it, for the export tools:
// the program's own start-up, the song read as a confirmed load reads it
// and drawn as the load draws it, the page of a step turned to as the
// page buttons turn it. Everything runs on the attached machine; nothing
// here touches the host.
#pragma once

#include <cstdint>

// Start-up in the display scheme, then the song file `dosName` (a
// Shift-JIS name in the current folder) read into the Score and drawn on
// page 0 as after loading it. Returns 0 with the reader's SongFileResult
// in `read` (the song drawn only when it opened), else the exit status of
// a failed start-up (the screen then given back).
int sessionOpen(const char* dosName, int16_t scheme, int16_t& read);

// Page 0..39 turned to by a click on the page bar, at the first y that
// chooses it, the pointer then left there: the 48 columns, the column
// cursor and, from the pass after the click, the page's number.
int16_t pageBarY(int16_t page);
void sessionTurnToPage(int16_t page);

// Playing from `step` as a right click on it and on the Play button does:
// the page holding the step is on view first (so the key shown is the key
// the step is played in), then playStartStep is set.
void sessionChooseStartStep(int step);

void sessionClose();

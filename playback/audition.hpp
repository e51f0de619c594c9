// Step audition: the notes of one step sound on the output device while
// the right button is held. No compilation and no timer: the notes are
// computed on the spot and sent at once.
#pragma once

#include <cstdint>

constexpr int auditionNoteLimit = 8;
constexpr int fmChannels = 3;

// Sounds the notes of a step in the editor's key (right click on the staff).
void auditionStep(int step);
// Sounds up to eight note numbers until the right button is released. A
// missing device or a byte the device does not take is passed over silently.
void auditionNotes(const uint8_t* notes, int count);

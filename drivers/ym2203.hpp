// The YM2203 FM chip of the sound board: detection, register writes with
// the chip's busy waits, the voice file FM.TDT, and the notes of its three
// FM channels.
//
//   port   read                   write
//   0x188  status (bit 7 busy)    register address
//   0x18A  -                      register data
//   0x5F   -                      delay port: spaces the address and data writes
#pragma once

#include <cstdint>

#include "base/ports.hpp"
#include "drivers/voicefile.hpp"

constexpr uint8_t fmStatusBusy = 0x80;
constexpr int fmAddressDelayWrites = 20;  // delay-port writes between address and data

// F-numbers of the twelve semitones C .. B: equal temperament, A = 440 Hz
// at block 4, for the 3.9936 MHz chip clock and the prescaler that address
// 0x2D selects.
inline constexpr uint16_t FnumTable[12] = {618, 655, 694, 735,  779,  825,
                                           874, 926, 981, 1040, 1102, 1167};
// Block register field (block x 8) by note number / 12; the lowest octave
// plays an octave high.
inline constexpr uint16_t BlockTable[8] = {0, 0, 8, 16, 24, 32, 40, 48};

// Block value of a note: BlockTable by octave; notes of 96 and above (the
// top of the staff with a sharp and an octave up) continue the table with
// block 7.
constexpr uint16_t fmNoteBlock(int note) { return note / 12 < 8 ? BlockTable[note / 12] : 56; }
constexpr uint16_t fmNoteFnum(int note) { return FnumTable[note % 12]; }

// What the driver keeps for the run.
struct FmDriverState {
  FmVoice fmVoice;  // the voice last read by fmLoadVoice
  // The high and low frequency bytes fmSetNotes last wrote to each channel.
  uint8_t fmLastHigh[3] = {};
  uint8_t fmLastLow[3] = {};
};
extern FmDriverState fmDriver;
void fmDriverReset();

// 0 when the chip answers, -1 otherwise.
int16_t fmDetect();
void fmWriteRegister(uint8_t reg, uint8_t value);
// Programs voice record `voice` of FM.TDT into all three channels: 0, or
// -1 when the file cannot be opened or holds no record (nothing written,
// nothing shown: the caller tells the user). A record the file does not
// hold falls back to record 0, and `voice` then becomes 0.
int16_t fmLoadVoice(int16_t& voice);
// One step's notes: entry c of each array for channel c (entry 3 unused);
// a block value of 0 keys the channel off; bit 7 of a block value re-keys.
void fmSetNotes(const uint16_t* blocks, const uint16_t* fnums);
void fmAllNotesOff();

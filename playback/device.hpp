// The output device of the run and the Play command's middle: the device
// is chosen once, the song compiled, played on it, and the play buffers
// released. The MIDI playback for the MPU-401 and for MIDI on the RS-232C
// port lives here, the YM2203's beside it (playback/fmplayback.hpp).
#pragma once

#include <cstdint>

#include "playback/compile.hpp"

enum OutputDevice : int16_t {
  DeviceFm = 0,  // until a choice has succeeded
  DeviceMpu401 = 1,
  DeviceRs232c = 2,
};
// The output device of the run, chosen once; the YM2203 keeps the last
// voice loaded into it.
struct DeviceState {
  int16_t outputDevice = DeviceFm;  // an OutputDevice; read by tickHandler
  bool deviceChosen = false;        // set once a choice has succeeded; never cleared
  int16_t loadedFmVoice = 255;      // voice last programmed into the YM2203; 255 = none
};
extern DeviceState deviceState;
void deviceStateReset();

// Bits of detectDevices; -1 when no device answers (never 0).
enum DeviceBit : int16_t {
  DeviceBitMpu401 = 1,
  DeviceBitRs232c = 2,
  DeviceBitFm = 4,
};

// A MIDI byte sender: mpuSendBytes or serialSendBytes.
using MidiSender = int16_t (*)(const uint8_t* bytes, int count);

// Probes the MPU-401, the RS-232C interface and the YM2203 in this order.
int16_t detectDevices();
// Chooses outputDevice from what answers and requestedDevice. With report
// the failures are shown and acknowledged by a click; without, they are
// silent. Succeeds at once when a device has been chosen before.
bool chooseOutputDevice(bool report);
// The voice of playSettings programmed into the YM2203 unless it was the
// last one loaded. A voice file that cannot be opened is told on row 13
// and acknowledged by a click; the voice then counts as loaded all the
// same.
void ensureFmVoice();
// -1 when no usable device was found, 255 when the compilation failed, 0
// after a playback. The compilation keeps within the given limits.
int16_t playOnDevice(const CompileLimits& limits = compileEditorLimits);
// One MIDI playback of playbuf through the sender.
void runMidiPlayback(MidiSender send);

/*
 * Settles on one output device for the run and carries a song from compilation through playback on
 * it. playOnDevice sets the order: choice, play settings, compilation, playback, release of the
 * buffers. The MPU-401 and the serial port share runMidiPlayback and differ only in the sender
 * passed to it, while the YM2203 has its own path. deviceState holds the choice and the loaded
 * voice between plays.
 */
#include "playback/device.hpp"

#include "base/options.hpp"
#include "base/texts.hpp"
#include "drivers/mpu401.hpp"
#include "drivers/rs232c.hpp"
#include "drivers/ym2203.hpp"
#include "input/console.hpp"
#include "input/mouse.hpp"
#include "playback/compile.hpp"
#include "playback/fmplayback.hpp"
#include "playback/playing.hpp"
#include "playback/scheduler.hpp"

DeviceState deviceState;

void deviceStateReset() { deviceState = {}; }

int16_t detectDevices() {
  int16_t bits = 0;
  if (mpuDetect() == 0) bits |= DeviceBitMpu401;
  if (serialDetect() == 0) bits |= DeviceBitRs232c;
  if (fmDetect() == 0) bits |= DeviceBitFm;
  // Since -1 has every bit set, a caller must compare with it before masking out single devices.
  return bits != 0 ? bits : int16_t(-1);
}

namespace {

void reportMissing(const char* message) {
  consoleMoveTo(13, 31);
  consolePrint("%s", message);
  waitClick();
  consoleEraseRow(13);
}

// The device of a forced choice, or -1 with the message when it is absent.
int16_t forcedDevice(int16_t bits, int16_t bit, int16_t device, const char* missing, bool report) {
  if (bits & bit) return device;
  if (report) reportMissing(missing);
  return -1;
}

}  // namespace

void ensureFmVoice() {
  if (deviceState.loadedFmVoice == playSettings.voice) return;
  if (fmLoadVoice(playSettings.voice) == -1) {
    consoleMoveTo(13, 27);
    consolePrint("%s", programText(TextNoVoiceFile));
    waitClick();
    consoleEraseRow(13);
  }
  // The load may have fallen back to voice 0.
  deviceState.loadedFmVoice = playSettings.voice;
}

bool chooseOutputDevice(bool report) {
  if (deviceState.deviceChosen) return true;
  const int16_t bits = detectDevices();
  if (bits == -1) {
    if (report) {
      consoleMoveTo(12, 17);
      consolePrint("%s", programText(TextNoDevices));
      consoleMoveTo(13, 27);
      consolePrint("%s", programText(TextCannotRun));
      waitClick();
      consoleEraseRow(12);
      consoleEraseRow(13);
    }
    return false;
  }
  int16_t device = -1;
  switch (programOptions.requestedDevice) {
    case 1:
      device = forcedDevice(bits, DeviceBitMpu401, DeviceMpu401, programText(TextNoMpu401), report);
      break;
    case 2:
      device = forcedDevice(bits, DeviceBitRs232c, DeviceRs232c, programText(TextNoRs232c), report);
      break;
    case 3:
      device = forcedDevice(bits, DeviceBitFm, DeviceFm, programText(TextNoFm), report);
      break;
    default:
      // The MPU-401 comes before RS-232C, and the YM2203 is what remains. It needs no test,
      // because bits is known to hold at least one device here: bits 6 gives RS-232C.
      device = (bits & DeviceBitMpu401)   ? DeviceMpu401
               : (bits & DeviceBitRs232c) ? DeviceRs232c
                                          : DeviceFm;
      break;
  }
  // A failure leaves deviceChosen clear, so the next call probes again.
  if (device < 0) return false;
  deviceState.outputDevice = device;
  deviceState.deviceChosen = true;
  return true;
}

namespace {

void printPrompt(const char* text) {
  consoleMoveTo(13, 30);
  consolePrint("%s", text);
}

}  // namespace

void runMidiPlayback(MidiSender send) {
  const uint8_t channel = uint8_t(playSettings.channel);
  send(GsResetMessage, sizeof GsResetMessage);
  const uint8_t programChange[2] = {uint8_t(programChangeStatus + channel),
                                    uint8_t(playSettings.voice)};
  send(programChange, 2);
  scheduler.timerCount = 0;

  mouseShow();
  printPrompt(programText(TextStartPrompt));
  awaitStartClick();

  // The index is reset and the handler installed while the timer is still masked, so the first
  // interrupt finds both ready.
  scheduler.groupIndex = 0;
  installTickHandler();
  programTickRate();
  printPrompt(programText(TextStopPrompt));
  unmaskTimerInterrupt();
  playUntilStopped();

  mouseHide();
  printPrompt(programText(TextPromptBlank));
  // Masked before the handler goes, so that no timer interrupt arrives without it and no group
  // mixes with the bytes sent below.
  maskTimerInterrupt();
  removeTickHandler();

  // A stop in mid-song can leave notes sounding. A note-on with velocity 0 counts as a note-off in
  // MIDI, so the same status byte serves.
  for (int n = 0; n < 128; ++n) {
    const uint8_t noteOff[3] = {uint8_t(noteOnStatus + channel), uint8_t(n), 0};
    send(noteOff, 3);
  }
  // The key that stopped the playback must not reach the main loop.
  while (consoleKeyPending()) consoleReadByte();
}

int16_t playOnDevice(const CompileLimits& limits) {
  if (!chooseOutputDevice(true)) return -1;
  takePlaySettings();
  if (compilePlayBuffer(limits) == -1) return 255;
  switch (deviceState.outputDevice) {
    case DeviceFm:
      ensureFmVoice();
      runFmPlayback();
      break;
    case DeviceMpu401:
      runMidiPlayback(mpuSendBytes);
      break;
    case DeviceRs232c:
      runMidiPlayback(serialSendBytes);
      break;
    default:
      break;
  }
  // Also reached when runFmPlayback returns early for want of table memory.
  playReleaseBuffers();
  return 0;
}

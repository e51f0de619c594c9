#include "playback/playing.hpp"

#include "input/console.hpp"
#include "input/mouse.hpp"
#include "playback/scheduler.hpp"

PlayingState playing;

void playingReset() { playing = {}; }

uint32_t* followedGroupTimes(uint32_t groups) {
  if (!playing.showStep || groups > compileEditorLimits.groups) return nullptr;
  return playing.groupTimes;
}

void awaitStartClick() {
  waitLeftButton(0);
  while (!mouseRead().left) {
    const int16_t key = keyboardSense();
    if (key == keySpace || key == keyShiftSpace) {
      consoleReadByte();
      return;
    }
  }
}

namespace {

// The step of the group last sent handed to the editor, when it is
// another than the one shown.
void followPlay() {
  if (!playing.showStep || !playing.groupTimesKept) return;
  const uint16_t sent = scheduler.groupIndex.load();
  if (sent == playing.groupShown || sent > playBuffers.groupCount) return;
  playing.groupShown = sent;
  const uint32_t tick = playing.groupTimes[sent];
  int16_t step = playing.stepShown;
  while (playing.nextStep < playBuffers.stepTableSteps) {
    StepClock ahead = playing.clock;
    if (stepClockNext(ahead, playing.nextStep) > tick) break;
    playing.clock = ahead;
    step = int16_t(playing.nextStep++);
  }
  if (step >= 0 && step != playing.stepShown) {
    playing.stepShown = step;
    playing.showStep(step);
  }
}

}  // namespace

void playUntilStopped() {
  playing.groupShown = 0;
  playing.stepShown = -1;
  playing.clock = {};
  playing.nextStep = 0;
  // The polls are those of a play that does not follow: following only
  // draws between them.
  while (mouseRead().left != 0) followPlay();  // the press that started the play
  while (!mouseRead().left && scheduler.groupIndex.load() < playBuffers.groupCount &&
         !consoleKeyPending()) {
    followPlay();
  }
  followPlay();
}

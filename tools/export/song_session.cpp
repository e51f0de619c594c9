/*
 * Puts a song into the editor on a software machine and answers an export's questions about it:
 * its length, its compilation from a chosen step and its timing. A successful open must come
 * first, since it fills the length the other calls rely on. chooseStartStep leaves the step in the
 * editor's state and plan reads it back from there, so the choice comes before the plan. The
 * destructor undoes as much of open as was reached.
 */
#include "tools/export/song_session.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "app/session.hpp"
#include "machine/dos/dos.hpp"
#include "machine/sjis.hpp"

namespace songtools {

namespace {

constexpr int64_t fastTimerClock = 2'457'600;  // Hz, the machine's default

bool found(pc98::Machine& m, const char* name) {
  const int handle = m.dosOpen(name, pc98::DosOpenRead);
  if (handle < 0) return false;
  m.dosClose(handle);
  return true;
}

// Bytes of a file as far as `limit`.
int bytesOf(pc98::Machine& m, const char* name, int limit) {
  const int handle = m.dosOpen(name, pc98::DosOpenRead);
  if (handle < 0) return -1;
  // Room for one byte past the limit, so a longer file returns limit + 1 and one that just fits
  // returns limit.
  std::vector<uint8_t> buffer(size_t(limit) + 1);
  int total = 0, n;
  while (total <= limit && (n = m.dosRead(handle, buffer.data() + total, limit + 1 - total)) > 0)
    total += n;
  m.dosClose(handle);
  return total;
}

}  // namespace

// Runs also for a plan that was never filled, as when openToPlay fails at its first step.
PlayPlan::~PlayPlan() { compiledSongRelease(compiled); }

SongSession::~SongSession() {
  // The order is the reverse of open: the editor closes while its machine is still attached, and
  // the machine is detached before setup_ ends it.
  if (editorUp_) sessionClose();
  if (attached_) attachMachine(nullptr);
  std::string ignored;
  setup_.close(ignored);
}

bool SongSession::open(const std::string& songPath, const host::HostOptions& options, int scheme,
                       const std::vector<const char*>& needs, Drawing drawing, std::string& error) {
  path_ = songPath;
  SongPath where;
  if (!splitSongPath(songPath, where, error)) return false;
  host::MachinePlacement placement(where.folder, exportHeapBytes);
  placement.disk = where.disk;
  if (!setup_.open(options, false, error, placement)) return false;
  pc98::Machine& m = setup_.machine();
  attachMachine(&m);
  // Set at once, so that a failure further down still detaches the machine in the destructor.
  attached_ = true;
  if (!found(m, where.dosName.c_str())) {
    error = "cannot open " + songPath;
    return false;
  }
  for (const char* name : needs) {
    if (!found(m, name)) {
      error = std::string("cannot find ") + name + " beside the song or in the data folder";
      return false;
    }
    // A short sheet would give a picture of whatever page 1 held.
    if (std::string(name) == "TAVRI.GDT" && bytesOf(m, name, glyphSheetBytes) < glyphSheetBytes) {
      error = "TAVRI.GDT is damaged: it holds less than its 32,000 bytes";
      return false;
    }
  }
  int16_t read = SongFileMissing;
  const int status =
      sessionOpen(where.dosName.c_str(), int16_t(scheme), read, drawing == Drawing::On);
  if (status != 0) {
    error = "the editor did not start (exit status " + std::to_string(status) + ")";
    return false;
  }
  // Set before the song is judged: a refused song leaves a running editor that the destructor has
  // to close, while a failed start above leaves none.
  editorUp_ = true;
  // The editor would load a damaged song as far as it reads; an export of
  // part of a song would pass for the whole.
  if (read != SongFileWhole) {
    error = read == SongFileMissing   ? "cannot open " + songPath
            : read == SongFileTooLong ? songPath + " is damaged: it holds more than 1920 steps"
                                      : songPath + " is damaged: it can be read only in part";
    return false;
  }
  length_ = sessionSongLength();
  return true;
}

std::string SongSession::songNameUtf8() const {
  auto name = pc98::sjisToUtf8(sessionSongName());
  return name ? *name : std::string();
}

bool SongSession::chooseStartStep(int step, std::string& error) {
  // Tested first, as an empty song would make the range in the message below 0..-1.
  if (length_ == 0) {
    error = path_ + " holds no notes";
    return false;
  }
  if (step < 0 || step >= length_) {
    error = "--from takes a step 0.." + std::to_string(length_ - 1) + " of " + path_;
    return false;
  }
  sessionChooseStartStep(step);
  return true;
}

bool SongSession::plan(PlayPlan& out, std::string& error) {
  if (length_ == 0) {
    error = path_ + " holds no notes";
    return false;
  }
  const int from = sessionEditorState().playStartStep;
  out.from = from;
  if (sessionCompile(from, compileUnlimited, out.compiled, &out.stepTimes) != CompileDone) {
    error = "out of memory";
    return false;
  }
  if (out.compiled.groupCount == 0) {
    error = path_ + " has nothing to play from step " + std::to_string(from);
    return false;
  }
  out.interrupts = 0;
  // Groups count from 1 and the last index is groupCount itself. The wait before group 1 is left
  // out, and a delay of d takes d + 1 interrupts: delays of 23 and 47 for groups 2 and 3 give 24 +
  // 48 = 72.
  for (uint32_t g = 2; g <= out.compiled.groupCount; ++g)
    out.interrupts += groupDelay(out.compiled.groups[g]) + 1;
  out.settings = sessionTakePlaySettings();
  const int64_t clocks = sessionTimerClocks(out.settings.tempo);
  // Multiplied before dividing, so only a fraction of a nanosecond is lost: 24,576 clocks give
  // 10,000,000 ns.
  out.period = pc98::Time(clocks * pc98::nanosecondsPerSecond / fastTimerClock);
  return true;
}

bool SongSession::timeline(ScoreTimeline& out, std::string& error) {
  std::vector<uint32_t> times;
  if (!sessionStepTimes(0, times)) {
    error = "out of memory";
    return false;
  }
  out = scoreTimeline(length_, times);
  return true;
}

bool SongSession::timeline(const PlayPlan& plan, ScoreTimeline& out, std::string& error) {
  // A plan from a later step does not serve for the whole song, so the steps are timed afresh from
  // 0.
  if (plan.from != 0) return timeline(out, error);
  out = scoreTimeline(length_, plan.stepTimes);
  return true;
}

uint32_t microsecondsPerQuarter(int tempo) {
  // Tempo 120 gives 480,000. The clamp also keeps a tempo of 0 from dividing by zero.
  return uint32_t(57'600'000 / std::clamp(tempo, int(tempoMinimum), int(tempoMaximum)));
}

}  // namespace songtools

// A song in the editor on a software PC-9801, for one export: the machine
// that `tavri --headless` builds from the same options (its DOS serving
// the song's folder), the program attached to it, the song file checked
// and loaded by the editor's own start-up and load drawing.
#pragma once

#include <string>
#include <vector>

#include "app/session.hpp"
#include "host/common/machine_setup.hpp"
#include "host/common/options.hpp"
#include "tools/common/song_paths.hpp"
#include "tools/export/score_timeline.hpp"

namespace songtools {

// The heap of the export machines: a whole Score compiled without limits
// needs about 2 MB beside the editor's own buffers.
constexpr size_t exportHeapBytes = size_t(16) << 20;

// What one Play of the session's song is: its compilation without the
// editor's limits, and how long playing it takes.
struct PlayPlan {
  CompiledSong compiled;            // owned: released with the plan
  int64_t interrupts = 0;           // timer interrupts from group 1 to the last group
  pc98::Time period = 0;            // ns between two timer interrupts that count
  int from = 0;                     // the step the play starts at
  std::vector<uint32_t> stepTimes;  // the tick at which each step stands
  PlaySettings settings;            // channel, voice and tempo the play takes
  ~PlayPlan();
};

class SongSession {
 public:
  SongSession() = default;
  ~SongSession();
  SongSession(const SongSession&) = delete;
  SongSession& operator=(const SongSession&) = delete;

  // false with a message: the song missing or damaged (as the editor's
  // reader finds it), a data file the export needs missing ("TAVRI.GDT",
  // "FM.TDT" in `needs`), the editor not starting. An export that makes
  // no picture of the screen opens it undrawn (Drawing::Off): the editor
  // then does all it does but set pixels, which is most of its start.
  enum class Drawing { On, Off };
  bool open(const std::string& songPath, const host::HostOptions& options, int scheme,
            const std::vector<const char*>& needs, Drawing drawing, std::string& error);

  pc98::Machine& machine() { return setup_.machine(); }
  host::MachineSetup& setup() { return setup_; }
  const std::string& path() const { return path_; }
  int length() const { return length_; }  // steps
  std::string songNameUtf8() const;

  // Plays from `step` (0-based) as a right click on it and on the Play
  // button would; false with a message for a step outside the song.
  bool chooseStartStep(int step, std::string& error);
  // The compilation Play makes from the chosen step, without the limits;
  // false with a message when nothing sounds from there.
  bool plan(PlayPlan& out, std::string& error);
  // The song as notation in time, as a Play from step 0 times it; false
  // with a message when memory is short.
  bool timeline(ScoreTimeline& out, std::string& error);
  // The same beside a plan: a plan of a play from step 0 has timed the
  // steps already.
  bool timeline(const PlayPlan& plan, ScoreTimeline& out, std::string& error);
  // The three above in turn, as every export that plays the song begins.
  bool openToPlay(const std::string& songPath, const host::HostOptions& options,
                  const std::vector<const char*>& needs, int fromStep, PlayPlan& out,
                  std::string& error) {
    return open(songPath, options, 0, needs, Drawing::Off, error) &&
           chooseStartStep(fromStep, error) && plan(out, error);
  }

 private:
  host::MachineSetup setup_;
  std::string path_;
  bool attached_ = false;
  bool editorUp_ = false;
  int length_ = 0;
};

// Microseconds a quarter note lasts when Play's timer counts ticks for the
// tempo: 57,600,000 / tempo (the tempo taken within 16..208).
uint32_t microsecondsPerQuarter(int tempo);

}  // namespace songtools

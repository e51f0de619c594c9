// What a host does for the machine: it hands in input, shows frames and
// is the user's terminal, at the program's polls. The headless runner and
// the window implement it.
#pragma once

#include <string_view>

#include "machine/time.hpp"

namespace pc98 {

class Machine;

// Thrown by a host from inside a poll to end the run with this exit status
// (the headless runner giving up, the window closed).
struct RunEnded {
  int status = 0;
};

class MachineHost {
 public:
  virtual ~MachineHost() = default;

  // Called at every poll of the program (the mouse read, the console read,
  // the key-pending test, standard input, port 0x60) before the machine
  // answers it, with the machine's time. The host hands in the input due by
  // then (Machine::moveMouse, pressMouse, typeKeys) and may throw RunEnded.
  virtual void poll(Machine& machine, Time now) {
    (void)machine;
    (void)now;
  }

  // Virtual time only: the next moment at which the host has something to
  // do. Time does not run past it without another poll; after a poll at
  // time t it must lie after t.
  virtual Time nextDeadline() const { return INT64_MAX; }

  // Real time only: a poll found nothing new and the program will poll
  // again; the host may wait up to duration (for an event, or just sleep).
  virtual void idle(Time duration);  // sleeps

  // Console output while the console is the user's terminal (the graphics
  // display off: before the program's screen is up, after it has ended),
  // as UTF-8 without the escape sequences.
  virtual void terminalText(std::string_view utf8) { (void)utf8; }
};

}  // namespace pc98

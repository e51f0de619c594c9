// The door through which the program's end-to-end tests and benchmarks
// reach the hosts: the headless runner with its options (the real editor
// under a script, with the boards and sinks a command line would choose),
// and the MIDI sinks, taps and log. Tests and benchmarks of the program
// include this, never a host header of their own.
#pragma once

#include "host/headless/runner.hpp"
#include "host/midi/midi_log.hpp"
#include "host/midi/midi_outputs.hpp"
#include "host/midi/sink.hpp"

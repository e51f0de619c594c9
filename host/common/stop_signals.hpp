// SIGTERM, SIGINT and SIGHUP ask a run to end as closing the window does:
// the program is keyed out of its loop and ends its own way, so that the
// WAV gets its true length, the logs are flushed and the devices released.
// A second signal ends the process at once.
#pragma once

namespace host {

// Installs the handlers (again: a request already made is forgotten), and
// sets SIGXFSZ aside: a write past a file-size limit fails and is told.
void catchStopSignals();
// The signal that asked the run to end, 0 while none has.
int stopSignal();

// A run a signal ended, in good order, exits with 128 + the signal.
constexpr int exitStopSignal = 128;
// The run's exit status: exitStopSignal + the signal when one ended it,
// else the program's own.
int runExitStatus(int programStatus);

}  // namespace host

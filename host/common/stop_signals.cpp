#include "host/common/stop_signals.hpp"

#include <csignal>

namespace host {

namespace {

constexpr int stopSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t requested = 0;

void onStopSignal(int signal) {
  if (requested != 0) {
    // The second: no more waiting for the program.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  requested = signal;
}

}  // namespace

void catchStopSignals() {
  requested = 0;
  struct sigaction action = {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : stopSignals) {
    // A signal set aside when the run began (SIGHUP under nohup) stays so.
    struct sigaction current = {};
    if (sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
  // A write past a file-size limit (ulimit -f) fails and is told, as a
  // full disk is, instead of ending the run before its song is kept.
  std::signal(SIGXFSZ, SIG_IGN);
}

int stopSignal() { return requested; }

int runExitStatus(int programStatus) {
  return requested != 0 ? exitStopSignal + requested : programStatus;
}

}  // namespace host

#include "host/midi/midi_input.hpp"

namespace host {

namespace {
// Bytes kept for a host that does not take them (a run stopped in a
// prompt for long); the machine's board keeps no more either.
constexpr size_t queueLimit = 1 << 16;
}  // namespace

void MidiInputQueue::put(std::string_view bytes) {
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (bytes_.size() + bytes.size() > queueLimit) return;
    bytes_.append(bytes);
    wake = wake_;
  }
  if (wake) wake();
}

std::string MidiInputQueue::take() {
  std::lock_guard<std::mutex> guard(lock_);
  std::string out;
  out.swap(bytes_);
  return out;
}

void MidiInputQueue::setWake(std::function<void()> wake) {
  std::lock_guard<std::mutex> guard(lock_);
  wake_ = std::move(wake);
}

}  // namespace host

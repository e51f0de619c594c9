/*
 * AlsaSource::start opens the port, a decoder and a pipe, then launches run(), which sleeps in
 * poll on the sequencer and the pipe, decodes what arrives and hands it to the queue. stop()
 * writes to the pipe to wake the thread, joins it and only then releases the handles; it serves a
 * restart, a failed start and the destructor alike.
 */
#include "host/midi/alsa_source.hpp"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <cerrno>
#include <unistd.h>

namespace host {

namespace {
// Room for a keyboard's system-exclusive messages, which are passed over.
constexpr size_t decoderBytes = 256;
}  // namespace

AlsaSource::~AlsaSource() { stop(); }

bool AlsaSource::start(const std::string& portName, const std::string& target,
                       MidiInputQueue& queue, std::string& error) {
  stop();
  queue_ = &queue;
  SequencerPort opened;
  if (!openSequencerPort(SequencerWay::In, portName, target, opened, error)) return false;
  seq_ = opened.seq;
  client_ = opened.client;
  port_ = opened.port;
  const int rc = snd_midi_event_new(decoderBytes, &decoder_);
  // If the decoder fails, pipe is not called and stopPipe_ keeps its -1 values, so stop() closes
  // only what exists.
  if (rc < 0 || ::pipe(stopPipe_) != 0) {
    if (rc < 0) decoder_ = nullptr;
    error = "alsa: cannot read the sequencer";
    stop();
    return false;
  }
  thread_ = std::thread([this] { run(); });
  return true;
}

void AlsaSource::stop() {
  if (thread_.joinable()) {
    const char stopByte = 0;
    (void)!::write(stopPipe_[1], &stopByte, 1);
    // The thread uses seq_, decoder_ and the pipe, so it must have ended before they are released
    // below.
    thread_.join();
  }
  for (int& fd : stopPipe_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  if (decoder_) snd_midi_event_free(decoder_);
  decoder_ = nullptr;
  if (seq_) snd_seq_close(seq_);
  seq_ = nullptr;
  client_ = port_ = -1;
}

// Waits for the sequencer's events (or the stop), then takes all that came.
void AlsaSource::run() {
  const int count = snd_seq_poll_descriptors_count(seq_, POLLIN);
  // One slot more than the sequencer needs: the last one watches the stop pipe.
  std::vector<pollfd> fds(size_t(count) + 1);
  snd_seq_poll_descriptors(seq_, fds.data(), unsigned(count), POLLIN);
  fds[size_t(count)] = {.fd = stopPipe_[0], .events = POLLIN, .revents = 0};
  for (;;) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[size_t(count)].revents) return;
    for (int i = 0; i < count; ++i) {
      if (fds[size_t(i)].revents & (POLLERR | POLLHUP | POLLNVAL)) return;  // the sequencer went
    }
    // The sequencer was opened non-blocking, so the loop ends with a negative result once no event
    // is left; the events of one wake-up reach the queue as one string.
    std::string bytes;
    snd_seq_event_t* ev = nullptr;
    while (snd_seq_event_input(seq_, &ev) >= 0 && ev) bytes += alsaEventBytes(decoder_, *ev);
    if (!bytes.empty()) queue_->put(bytes);
  }
}

std::string alsaEventBytes(snd_midi_event_t* decoder, const snd_seq_event_t& event) {
  unsigned char buffer[decoderBytes];
  const long n = snd_midi_event_decode(decoder, buffer, sizeof buffer, &event);
  if (n <= 0) return "";
  return std::string(reinterpret_cast<const char*>(buffer), size_t(n));
}

bool alsaMidiInputPorts(std::vector<AlsaMidiPort>& ports, std::string& error) {
  return alsaMidiPortsWith(SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ, ports, error);
}

}  // namespace host

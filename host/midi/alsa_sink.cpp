/*
 * Opens ALSA sequencer ports, sends MIDI bytes through one and lists the ports of other clients.
 * openSequencerPort does the opening for both directions and leaves nothing open on failure;
 * AlsaSink::start takes over the handle it returns and adds an encoder, after which midiByte
 * collects bytes into events and sends each one when it is complete. Listing is separate: it opens
 * a short-lived client of its own.
 */
#include "host/midi/alsa_sink.hpp"

#include <alsa/asoundlib.h>

namespace host {

namespace {
// The library's own report of a failed open; the sink gives its own.
void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

AlsaSink::~AlsaSink() {
  // A start that fails at the encoder leaves seq_ set, so each handle is tested by itself.
  if (encoder_) snd_midi_event_free(encoder_);
  if (seq_) snd_seq_close(seq_);
}

bool openSequencerPort(SequencerWay way, const std::string& portName, const std::string& target,
                       SequencerPort& out, std::string& error) {
  const bool in = way == SequencerWay::In;
  // The handler belongs to the library as a whole, so it is set back right after the open, on
  // success and failure alike.
  snd_lib_error_set_handler(quietAlsaError);
  // An input is opened non-blocking so that a reader can take events until none is left and then
  // get an error rather than wait.
  int rc = snd_seq_open(&out.seq, "default", in ? SND_SEQ_OPEN_INPUT : SND_SEQ_OPEN_OUTPUT,
                        in ? SND_SEQ_NONBLOCK : 0);
  snd_lib_error_set_handler(nullptr);
  if (rc < 0) {
    out = {};
    error = std::string("alsa: no ALSA sequencer (") + snd_strerror(rc) + ")";
    return false;
  }
  auto fail = [&](const std::string& message) {
    snd_seq_close(out.seq);
    out = {};
    error = message;
    return false;
  };
  snd_seq_set_client_name(out.seq, "TAVRI");
  out.client = snd_seq_client_id(out.seq);
  // Capabilities are seen from the other clients: they write to an input port and read from an
  // output port.
  out.port =
      snd_seq_create_simple_port(out.seq, portName.c_str(),
                                 in ? SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE
                                    : SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                 SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (out.port < 0) {
    return fail(std::string("alsa: cannot create a sequencer port (") + snd_strerror(out.port) +
                ")");
  }
  if (!target.empty()) {
    snd_seq_addr_t addr;
    if (snd_seq_parse_address(out.seq, &addr, target.c_str()) < 0) {
      return fail("alsa: no sequencer port " + target);
    }
    rc = in ? snd_seq_connect_from(out.seq, out.port, addr.client, addr.port)
            : snd_seq_connect_to(out.seq, out.port, addr.client, addr.port);
    if (rc < 0) {
      return fail("alsa: cannot connect " + std::string(in ? "from " : "to ") + target + " (" +
                  snd_strerror(rc) + ")");
    }
  }
  return true;
}

bool AlsaSink::start(const std::string& portName, const std::string& target, std::string& error) {
  SequencerPort opened;
  if (!openSequencerPort(SequencerWay::Out, portName, target, opened, error)) return false;
  seq_ = opened.seq;
  client_ = opened.client;
  port_ = opened.port;
  // Room for the longest system-exclusive message the program sends.
  const int rc = snd_midi_event_new(256, &encoder_);
  if (rc < 0) {
    encoder_ = nullptr;
    error = std::string("alsa: ") + snd_strerror(rc);
    return false;
  }
  return true;
}

void AlsaSink::midiByte(pc98::Time, uint8_t byte) {
  if (!encoder_) return;
  snd_seq_event_t ev;
  snd_seq_ev_clear(&ev);
  // The encoder returns 1 only when the byte completes an event: of 0x90 60 79, that is the third.
  // Earlier bytes stay in encoder_ until then.
  if (snd_midi_event_encode_byte(encoder_, byte, &ev) != 1) return;
  snd_seq_ev_set_source(&ev, port_);
  // The event goes to whoever is subscribed to the port, with no queue and no output buffer, so
  // nothing has to be flushed.
  snd_seq_ev_set_subs(&ev);
  snd_seq_ev_set_direct(&ev);
  snd_seq_event_output_direct(seq_, &ev);
}

bool alsaMidiOutputPorts(std::vector<AlsaMidiPort>& ports, std::string& error) {
  return alsaMidiPortsWith(SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE, ports, error);
}

bool alsaMidiPortsWith(unsigned capability, std::vector<AlsaMidiPort>& ports, std::string& error) {
  ports.clear();
  snd_seq_t* seq = nullptr;
  snd_lib_error_set_handler(quietAlsaError);
  const int rc = snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0);
  snd_lib_error_set_handler(nullptr);
  if (rc < 0) {
    error = std::string("no ALSA sequencer (") + snd_strerror(rc) + ")";
    return false;
  }
  snd_seq_client_info_t* client;
  snd_seq_port_info_t* port;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
  // -1 makes the query begin before the first client; the port query below starts the same way for
  // each client.
  snd_seq_client_info_set_client(client, -1);
  while (snd_seq_query_next_client(seq, client) >= 0) {
    const int id = snd_seq_client_info_get_client(client);
    // Passes over the sequencer's system client and the client opened just for this listing.
    if (id == SND_SEQ_CLIENT_SYSTEM || id == snd_seq_client_id(seq)) continue;
    snd_seq_port_info_set_client(port, id);
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(seq, port) >= 0) {
      if ((snd_seq_port_info_get_capability(port) & capability) != capability) continue;
      if (snd_seq_port_info_get_capability(port) & SND_SEQ_PORT_CAP_NO_EXPORT) continue;
      ports.push_back({id, snd_seq_port_info_get_port(port), snd_seq_client_info_get_name(client),
                       snd_seq_port_info_get_name(port)});
    }
  }
  snd_seq_close(seq);
  return true;
}

}  // namespace host

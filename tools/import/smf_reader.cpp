/*
 * Turns the bytes of a Standard MIDI File into one list of events per track chunk, with delta
 * times summed to absolute ticks. readSmf checks the header, walks the chunks and gives each track
 * chunk it reaches a Cursor of its own, so that a damaged track cannot read into the next chunk. A
 * Cursor asked for more than it has sets failed, which stays set, and goes on with what is there
 * or zeros; its callers test the flag afterwards.
 */
#include "tools/import/smf_reader.hpp"

namespace songtools {

namespace {

// Refers to the byte vector, which must outlive it. at must not start beyond end: take subtracts
// the two unsigned.
struct Cursor {
  const std::vector<uint8_t>& bytes;
  size_t at = 0;
  size_t end = 0;
  bool failed = false;

  uint8_t byte() {
    if (at >= end) {
      failed = true;
      return 0;
    }
    return bytes[at++];
  }
  uint32_t big(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | byte();
    return v;
  }
  // Seven bits a byte, high group first, until a byte with a clear top bit: 81 48 gives 1 << 7 |
  // 0x48 = 200. The 0 that byte() returns at the end of the data stops the loop too.
  uint32_t varLength() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const uint8_t b = byte();
      v = v << 7 | (b & 0x7F);
      if (!(b & 0x80)) return v;
    }
    failed = true;  // longer than four bytes
    return v;
  }
  // n bytes, or as many as there are (and failed).
  void take(uint32_t n, std::vector<uint8_t>& out) {
    if (n > end - at) {
      failed = true;
      n = uint32_t(end - at);
    }
    out.assign(bytes.begin() + long(at), bytes.begin() + long(at + n));
    at += n;
  }
};

int channelDataBytes(uint8_t status) {
  const uint8_t kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

bool readTrack(Cursor& c, std::vector<SmfEvent>& track, std::string& error) {
  uint32_t tick = 0;
  uint8_t running = 0;
  bool ended = false;
  while (c.at < c.end && !c.failed && !ended) {
    SmfEvent e;
    const uint32_t delta = c.varLength();
    // Tested before the addition, as the unsigned sum would wrap and give later events earlier
    // ticks.
    if (delta > UINT32_MAX - tick) {
      error = "a track longer than 4,294,967,295 ticks";
      return false;
    }
    tick += delta;
    e.tick = tick;
    uint8_t first = c.byte();
    if (first == 0xFF) {
      e.status = 0xFF;
      e.metaType = c.byte();
      c.take(c.varLength(), e.data);
      ended = e.metaType == 0x2F;
      // A channel event after a meta or system-exclusive event must bring its own status byte.
      running = 0;
    } else if (first == 0xF0 || first == 0xF7) {
      e.status = first;
      c.take(c.varLength(), e.data);
      running = 0;
    } else if (first >= 0xF1) {
      error = "a track holds a system message (" + std::to_string(first) +
              ") that has no place in a file";
      return false;
    } else {
      // Without the top bit, first is already data and the last status holds: after 90 3C 40, the
      // bytes 00 3E 40 are delta 0 and another 0x90 event.
      if (first & 0x80) {
        running = first;
        first = c.byte();
      } else if (running == 0) {
        error = "a data byte without a status";
        return false;
      }
      if (first & 0x80) {
        error = "a status byte where a data byte belongs";
        return false;
      }
      e.status = running;
      e.data.push_back(first);
      if (channelDataBytes(running) == 2) e.data.push_back(c.byte());
      if (e.data.back() & 0x80) {
        error = "a status byte where a data byte belongs";
        return false;
      }
    }
    if (!c.failed) track.push_back(e);
  }
  // Comes before the test of ended, since an end event with its own data cut sets both.
  if (c.failed) {
    error = "the track ends inside an event";
    return false;
  }
  if (!ended) {
    error = "a track without its end";
    return false;
  }
  return true;
}

}  // namespace

bool readSmf(const std::vector<uint8_t>& bytes, Smf& smf, std::string& error) {
  smf = {};
  Cursor c{bytes, 0, bytes.size()};
  const uint32_t id = c.big(4), length = c.big(4);
  // The order matters: only when eight bytes have been read is bytes.size() - 8 sure not to wrap.
  if (c.failed || id != 0x4D546864 || length < 6 || length > bytes.size() - 8) {
    error = "no Standard MIDI File: it does not begin with a header chunk (MThd)";
    return false;
  }
  smf.format = int(c.big(2));
  c.big(2);  // the track count: the track chunks found are what counts
  smf.division = int(c.big(2));
  c.at = 8 + size_t(length);  // a longer header keeps fields of later versions
  if (smf.division & 0x8000) {
    error = "the file counts time in SMPTE frames; only ticks a quarter note can be read";
    return false;
  }
  if (smf.division == 0) {
    error = "the file's time division is 0 ticks a quarter note";
    return false;
  }
  // Track chunks and, passed over, chunks of other kinds, until the file
  // ends; a few bytes after the last chunk are no chunk and are left.
  while (bytes.size() - c.at >= 8) {
    const uint32_t kind = c.big(4), size = c.big(4);
    if (size > bytes.size() - c.at) {
      if (kind != 0x4D54726B) break;  // a cut unknown chunk: nothing of it is needed
      error = "a track chunk beyond the end of the file";
      return false;
    }
    if (kind == 0x4D54726B) {
      Cursor track{bytes, c.at, c.at + size};
      smf.events.emplace_back();
      if (!readTrack(track, smf.events.back(), error)) {
        error = "track " + std::to_string(smf.events.size()) + ": " + error;
        return false;
      }
    }
    // Steps by the stated size, because readTrack stops at the end event and may leave bytes
    // behind it.
    c.at += size;
  }
  smf.tracks = int(smf.events.size());
  if (smf.tracks == 0) {
    error = "the file holds no track";
    return false;
  }
  return true;
}

}  // namespace songtools

/*
 * Checks and decodes a MIDI file held in memory. readSmf walks the chunks with one Cursor over the
 * whole file and gives readTrack a second one that ends with the track's chunk, so no event can
 * read into the next track. Reading past an end throws nothing: it yields zeros and sets failed,
 * which the callers test afterwards.
 */
#include "tools/export/testing/smf_reader.hpp"

namespace exporttest {

namespace {

// Once set, failed stays set, so a run of reads needs only one test at its end.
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
  // Seven bits a byte, the highest first, with the top bit set on all but the last: 81 48 gives 1
  // * 128 + 72 = 200.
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
};

// Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
// messages two.
int channelDataBytes(uint8_t status) {
  const uint8_t kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

bool readTrack(Cursor& c, std::vector<SmfEvent>& track, std::string& error) {
  uint32_t tick = 0;
  uint8_t running = 0;
  bool ended = false;
  while (c.at < c.end && !c.failed) {
    if (ended) {
      error = "events after the end of track";
      return false;
    }
    SmfEvent e;
    tick += c.varLength();
    e.tick = tick;
    uint8_t first = c.byte();
    if (first == 0xFF) {
      e.status = 0xFF;
      e.metaType = c.byte();
      const uint32_t n = c.varLength();
      for (uint32_t i = 0; i < n; ++i) e.data.push_back(c.byte());
      ended = e.metaType == 0x2F;
      // Running status ends at a meta or system-exclusive event; the next channel event must bring
      // its own status.
      running = 0;
    } else if (first == 0xF0 || first == 0xF7) {
      e.status = first;
      const uint32_t n = c.varLength();
      for (uint32_t i = 0; i < n; ++i) e.data.push_back(c.byte());
      running = 0;
    } else {
      // Without a status byte, first is already the first data byte: after 90 3C 40, a delta time
      // and 3E 40 make another note-on.
      if (first & 0x80) {
        running = first;
        first = c.byte();
      } else if (running == 0) {
        error = "a data byte without a status";
        return false;
      }
      e.status = running;
      e.data.push_back(first);
      if (channelDataBytes(running) == 2) e.data.push_back(c.byte());
    }
    track.push_back(e);
  }
  // Tested before the missing end of track, so that a cut-off event is reported as such.
  if (c.failed) {
    error = "the track ends inside an event";
    return false;
  }
  if (!ended) {
    error = "no end of track";
    return false;
  }
  return true;
}

}  // namespace

// Tracks are appended to smf.events, so smf has to come in empty.
bool readSmf(const std::vector<uint8_t>& bytes, Smf& smf, std::string& error) {
  Cursor c{bytes, 0, bytes.size()};
  if (c.big(4) != 0x4D546864 || c.big(4) != 6) {
    error = "no MThd chunk of 6 bytes";
    return false;
  }
  smf.format = int(c.big(2));
  smf.tracks = int(c.big(2));
  smf.division = int(c.big(2));
  for (int t = 0; t < smf.tracks; ++t) {
    if (c.big(4) != 0x4D54726B) {
      error = "no MTrk chunk";
      return false;
    }
    const uint32_t length = c.big(4);
    // Cursor checks only against its own end, so that end must lie within the file.
    if (c.failed || c.at + length > bytes.size()) {
      error = "a track chunk beyond the end of the file";
      return false;
    }
    Cursor track{bytes, c.at, c.at + length};
    smf.events.emplace_back();
    if (!readTrack(track, smf.events.back(), error)) return false;
    c.at += length;
  }
  if (c.at != bytes.size()) {
    error = "bytes after the last track";
    return false;
  }
  // A file that stops before the track count reads it as 0, skips the loop and is caught here.
  return !c.failed;
}

}  // namespace exporttest

// The MIDI keyboard's way in below the sequencer: the ALSA events turned
// into bytes, the queue between a source's thread and the host, and the
// machine set-up that hands them to the input board. Whether a sequencer
// is there depends on the machine the test runs on: the port is made, or
// the reason is given.
#include "host/midi/midi_input.hpp"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host/common/machine_setup.hpp"
#include "host/midi/alsa_source.hpp"

namespace host {
namespace {

TEST(AlsaSource, EventsBecomeMidiBytes) {
  snd_midi_event_t* decoder = nullptr;
  ASSERT_EQ(snd_midi_event_new(256, &decoder), 0);
  snd_midi_event_no_status(decoder, 1);  // every message with its status
  snd_seq_event_t ev;
  snd_seq_ev_clear(&ev);
  snd_seq_ev_set_noteon(&ev, 3, 60, 100);
  EXPECT_EQ(alsaEventBytes(decoder, ev), "\x93\x3c\x64");
  snd_seq_ev_set_noteoff(&ev, 3, 60, 64);
  EXPECT_EQ(alsaEventBytes(decoder, ev), "\x83\x3c\x40");
  snd_seq_ev_set_noteon(&ev, 0, 62, 0);
  EXPECT_EQ(alsaEventBytes(decoder, ev), std::string("\x90\x3e\x00", 3));
  snd_seq_ev_set_controller(&ev, 0, 64, 127);
  EXPECT_EQ(alsaEventBytes(decoder, ev), "\xb0\x40\x7f");
  snd_seq_ev_clear(&ev);
  ev.type = SND_SEQ_EVENT_PORT_SUBSCRIBED;  // a connection made: no MIDI
  EXPECT_EQ(alsaEventBytes(decoder, ev), "");
  snd_midi_event_free(decoder);
}

TEST(AlsaSource, StartsOrSaysWhyNot) {
  MidiInputQueue queue;
  AlsaSource source;
  std::string error;
  if (source.start("MIDI in", "", queue, error)) {
    EXPECT_GE(source.client(), 0);
    EXPECT_GE(source.port(), 0);
    AlsaSource connected;
    EXPECT_FALSE(connected.start("MIDI in", "no-such-client:9", queue, error));
    EXPECT_EQ(error, "alsa: no sequencer port no-such-client:9");
  } else {
    EXPECT_EQ(error.rfind("alsa: no ALSA sequencer", 0), 0u) << error;
  }
  source.stop();
  source.stop();  // twice is harmless
}

// Bytes put in on another thread come out in order, once, and each put
// wakes the host.
TEST(MidiInputQueue, BytesFromAnotherThread) {
  MidiInputQueue queue;
  std::atomic<int> wakes = 0;
  queue.setWake([&] { ++wakes; });
  std::thread source([&] {
    for (int i = 0; i < 100; ++i) queue.put(std::string(1, char(i)));
  });
  std::string got;
  while (got.size() < 100) got += queue.take();
  source.join();
  for (int i = 0; i < 100; ++i) EXPECT_EQ(got[size_t(i)], char(i));
  EXPECT_EQ(wakes, 100);
  EXPECT_EQ(queue.take(), "");
}

// The input board is there for a host's own MIDI, and the bytes put in
// reach its data port at the next delivery; without it, the ports are
// nobody's.
TEST(MachineSetupMidiIn, BytesReachTheInputBoard) {
  HostOptions options;
  options.headless = true;
  std::string error;
  {
    MachineSetup setup;
    ASSERT_TRUE(setup.open(options, false, error)) << error;
    EXPECT_EQ(setup.machine().midiInput(), nullptr);
    EXPECT_EQ(setup.machine().in(pc98::PortMidiInStatus), 0xFF);
  }
  MachineSetup setup;
  setup.takeMidiFromHost();
  ASSERT_TRUE(setup.open(options, false, error)) << error;
  pc98::Machine& m = setup.machine();
  ASSERT_NE(m.midiInput(), nullptr);
  m.out(pc98::PortMidiInStatus, pc98::mpuUartMode);
  EXPECT_EQ(m.in(pc98::PortMidiInData), pc98::mpuAck);
  EXPECT_FALSE(setup.deliverMidiInput());
  setup.midiInput().put("\x90\x3c\x64");
  EXPECT_TRUE(setup.deliverMidiInput());
  std::string read;
  while (!(m.in(pc98::PortMidiInStatus)&pc98::mpuNoReply)) read += char(m.in(pc98::PortMidiInData));
  EXPECT_EQ(read, "\x90\x3c\x64");
  // The output board's ports are not the input board's.
  EXPECT_EQ(m.in(pc98::PortMpuStatus), 0xFF);
}

// --midi-in asks for the ALSA input: without a sequencer the run cannot
// have it and says why.
TEST(MachineSetupMidiIn, AnInputAskedForMustOpen) {
  HostOptions options;
  options.headless = true;
  options.midiIn = {MidiInChoice::On, ""};
  MachineSetup setup;
  std::string error;
  if (setup.open(options, false, error)) {
    EXPECT_NE(setup.machine().midiInput(), nullptr);
  } else {
    EXPECT_EQ(error.rfind("alsa: no ALSA sequencer", 0), 0u) << error;
  }
  // Offered (the window), a missing sequencer only leaves the board out.
  options.midiIn = {};
  MachineSetup offered;
  offered.offerAlsaMidiIn();
  ASSERT_TRUE(offered.open(options, false, error)) << error;
}

}  // namespace
}  // namespace host

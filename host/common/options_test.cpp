#include "host/common/options.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using host::HostOptions;
using host::MidiSinkSpec;

bool parse(std::vector<const char*> args, HostOptions& o, std::string& error) {
  args.insert(args.begin(), "tavri");
  return host::parseHostOptions(int(args.size()), args.data(), o, error);
}

TEST(HostOptions, LongOptionsAndLettersAreKeptApart) {
  HostOptions o;
  std::string error;
  ASSERT_TRUE(parse({"n", "--headless", "--script=a.txt", "m", "--mpu=log", "--serial=alsa:128:0",
                     "--fm=off", "--midi-log=m.log", "--fm-log=f.log", "--wav=o.wav",
                     "--mouse=mask", "--timer-clock=1.9968", "--data-dir=/d", "--scale=3", "-c"},
                    o, error))
      << error;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.script, "a.txt");
  EXPECT_EQ(o.mpu.kind, MidiSinkSpec::Log);
  EXPECT_EQ(o.serial.kind, MidiSinkSpec::Alsa);
  EXPECT_EQ(o.serial.argument, "128:0");
  EXPECT_FALSE(o.fm);
  EXPECT_EQ(o.midiLog, "m.log");
  EXPECT_EQ(o.fmLog, "f.log");
  EXPECT_EQ(o.wav, "o.wav");
  EXPECT_EQ(o.mouse, host::MouseDriverKind::Mask);
  EXPECT_TRUE(o.slowTimerClock);
  EXPECT_EQ(o.dataDir, "/d");
  EXPECT_EQ(o.scale, 3);
  EXPECT_EQ(o.programArguments, (std::vector<std::string>{"tavri", "n", "m", "-c"}));
}

TEST(HostOptions, SinkForms) {
  struct Case {
    const char* arg;
    MidiSinkSpec::Kind kind;
    const char* argument;
  } cases[] = {
      {"--mpu=none", MidiSinkSpec::None, ""},
      {"--mpu=synth", MidiSinkSpec::Synth, ""},
      {"--mpu=synth:my.sf2", MidiSinkSpec::Synth, "my.sf2"},
      {"--mpu=alsa", MidiSinkSpec::Alsa, ""},
      {"--mpu=alsa:FLUID Synth:0", MidiSinkSpec::Alsa, "FLUID Synth:0"},
  };
  for (const auto& c : cases) {
    HostOptions o;
    std::string error;
    ASSERT_TRUE(parse({c.arg}, o, error)) << c.arg << ": " << error;
    EXPECT_EQ(o.mpu.kind, c.kind) << c.arg;
    EXPECT_EQ(o.mpu.argument, c.argument) << c.arg;
  }
}

TEST(HostOptions, BadOptionsAreRefusedWithAMessage) {
  for (const char* arg : {"--bogus", "--", "--fm=maybe", "--mpu=midi", "--mpu=alsa:128",
                          "--mouse=usb", "--timer-clock=4", "--scale=0", "--scale=x",
                          "--script", "--script=", "--headless=yes", "--serial=synth:"}) {
    HostOptions o;
    std::string error;
    EXPECT_FALSE(parse({arg}, o, error)) << arg;
    EXPECT_FALSE(error.empty()) << arg;
  }
}

TEST(HostOptions, Defaults) {
  HostOptions o;
  std::string error;
  ASSERT_TRUE(parse({}, o, error));
  EXPECT_FALSE(o.headless);
  EXPECT_TRUE(o.fm);
  EXPECT_FALSE(o.mpu.present());
  EXPECT_FALSE(o.serial.present());
  EXPECT_EQ(o.mouse, host::MouseDriverKind::Pc98);
  EXPECT_FALSE(o.slowTimerClock);
}

}  // namespace

namespace {

TEST(HostOptions, DiskImageOptions) {
  HostOptions o;
  std::string error;
  ASSERT_TRUE(parse({"--disk=old.d88:SONGS", "--partition=2", "--disk-write"}, o, error)) << error;
  EXPECT_EQ(o.disk, "old.d88:SONGS");
  EXPECT_EQ(o.partition, 2);
  EXPECT_TRUE(o.diskWrite);
  for (std::vector<const char*> args :
       {std::vector<const char*>{"--disk=a.hdm", "--partition=0"},
        {"--disk=a.hdm", "--partition=17"},
        {"--disk=a.hdm", "--disk-write=yes"},
        {"--disk="},
        {"--disk-write"},
        {"--partition=1"}}) {
    HostOptions bad;
    EXPECT_FALSE(parse(args, bad, error)) << args.back();
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace

// The FM model against the reference renders (testing/reference): each
// register stream played at the native rate must give the render sample for
// sample, but for the differences listed with their reasons.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "machine/ym2203/fm.hpp"
#include "machine/ym2203/testing/reference.hpp"

namespace pc98 {
namespace {

using namespace fmtest;

enum class Expect {
  Identical,
  // Where the render saturates at +32767 our DAC puts out +32704: the
  // floating-point DAC's largest positive value (mantissa 511, exponent 6)
  // is 32704; 32767 has no code in its format. Every other sample is
  // identical.
  DacCeiling,
};

struct StreamCase {
  const char* name;
  Expect expect;
};

const StreamCase Streams[] = {
    {"algorithm0", Expect::Identical},      {"algorithm1", Expect::Identical},
    {"algorithm2", Expect::Identical},      {"algorithm3", Expect::Identical},
    {"algorithm4", Expect::Identical},      {"algorithm5", Expect::Identical},
    {"algorithm6", Expect::Identical},      {"algorithm7", Expect::Identical},
    {"feedback", Expect::Identical},        {"channel3mode", Expect::Identical},
    {"envelopes", Expect::Identical},       {"keys_and_pitch", Expect::Identical},
    {"detune_multiple", Expect::Identical}, {"song_excerpt", Expect::Identical},
    {"loud", Expect::DacCeiling},           {"ssgeg_a", Expect::Identical},
    {"ssgeg_b", Expect::Identical},
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class FmReference : public ::testing::TestWithParam<StreamCase> {};

TEST_P(FmReference, MatchesTheRender) {
  const StreamCase& c = GetParam();
  const std::string dir = findReferenceDir(TAVRI_SOURCE_DIR);
  ASSERT_FALSE(dir.empty()) << "the FM reference renders are missing: no streams/ in "
                            << TAVRI_SOURCE_DIR << "/machine/ym2203/testing/reference"
                            << " (TAVRI_FM_REFERENCE may name another folder)";
  std::vector<StreamWrite> writes;
  std::vector<int16_t> render;
  std::string error;
  ASSERT_TRUE(readStream(dir, c.name, writes, error)) << error;
  ASSERT_TRUE(readRender(dir, c.name, render, error)) << error;
  ASSERT_GT(render.size(), 100000u) << c.name << ": render too short";

  Ym2203Fm chip;
  std::vector<int16_t> ours(render.size());
  playStream(chip, writes, ours.data(), int(ours.size()));

  int differing = 0, first = -1, worst = 0;
  for (size_t i = 0; i < render.size(); ++i) {
    int expected = render[i];
    if (c.expect == Expect::DacCeiling && expected == 32767) expected = 32704;
    if (ours[i] == expected) continue;
    if (first < 0) first = int(i);
    ++differing;
    worst = std::max(worst, std::abs(ours[i] - expected));
  }
  const std::string where = first < 0 ? std::string()
                                      : " (first at sample " + std::to_string(first) + ": ours " +
                                            std::to_string(ours[size_t(first)]) + ", render " +
                                            std::to_string(render[size_t(first)]) + ")";
  EXPECT_EQ(differing, 0) << c.name << ": " << differing << " samples differ, by up to " << worst
                          << where;
}

INSTANTIATE_TEST_SUITE_P(Streams, FmReference, ::testing::ValuesIn(Streams),
                         [](const ::testing::TestParamInfo<StreamCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace pc98

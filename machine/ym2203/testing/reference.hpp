// The FM reference renders: register streams and the chip's output for
// each, kept in machine/ym2203/testing/reference (streams/NAME.txt, one
// write a line "SAMPLE REG VALUE", VALUE -1 for an address write;
// renders/NAME.raw.gz, signed 16-bit little-endian samples at the native
// rate, gzip-compressed; its README says where they come from). Used by
// the reference test and the FM benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/ym2203/fm.hpp"

namespace pc98::fmtest {

struct StreamWrite {
  int sample;  // native sample index the write lands before
  uint8_t reg;
  int value;  // data byte, or -1 for an address write alone
};

// The folder holding streams/ and renders/: $TAVRI_FM_REFERENCE if set,
// else machine/ym2203/testing/reference of the source tree `sourceDir`.
// Empty when that has no streams/.
std::string findReferenceDir(const std::string& sourceDir);

// Reads streams/NAME.txt. False (with `error` saying why) when the file is
// missing or a line is not a write.
bool readStream(const std::string& dir, const std::string& name, std::vector<StreamWrite>& writes,
                std::string& error);
// Reads renders/NAME.raw.gz (or renders/NAME.raw) whole
// (reference_render.cpp: native builds only, it needs zlib).
bool readRender(const std::string& dir, const std::string& name, std::vector<int16_t>& samples,
                std::string& error);

// Plays the writes into chip and renders `count` native samples: the writes
// of index i land before sample i, in the order given.
void playStream(Ym2203Fm& chip, const std::vector<StreamWrite>& writes, int16_t* out, int count);

}  // namespace pc98::fmtest

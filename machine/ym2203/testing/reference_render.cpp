// The reference renders, read through zlib: gzip-compressed as they are
// kept in the tree, or plain (zlib reads a file without a gzip header as it
// stands).
#include <zlib.h>

#include <filesystem>

#include "machine/ym2203/testing/reference.hpp"

namespace pc98::fmtest {

bool readRender(const std::string& dir, const std::string& name, std::vector<int16_t>& samples,
                std::string& error) {
  const std::string stem = dir + "/renders/" + name + ".raw";
  std::error_code ec;
  const std::string path = std::filesystem::exists(stem + ".gz", ec) ? stem + ".gz" : stem;
  gzFile in = gzopen(path.c_str(), "rb");
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::vector<unsigned char> bytes;
  unsigned char block[1 << 16];
  int got = 0;
  while ((got = gzread(in, block, sizeof block)) > 0) bytes.insert(bytes.end(), block, block + got);
  const bool whole = got == 0;
  gzclose(in);
  if (!whole) {
    error = "cannot read " + path + ": damaged";
    return false;
  }
  samples.resize(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = int16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return true;
}

}  // namespace pc98::fmtest

/*
 * Writes float sound frames as a 16-bit PCM WAV. open puts a header with no frames in place, write
 * appends samples and counts frames, and close goes back to write the header again with the final
 * sizes. Output that cannot be rewound keeps its first header. A failure is remembered in failed_
 * until close reports it.
 */
#include "host/common/wav_writer.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <sys/stat.h>
#include <vector>

#include "machine/audio.hpp"

namespace host {

namespace {

constexpr int channels = 2;
constexpr int bytesPerSample = 2;
constexpr int headerBytes = 44;

void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
// Low byte first whatever the host's order: 0x12345678 becomes 78 56 34 12.
void put32(uint8_t* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

}  // namespace

// A file still open gets its final header here too, but an error then goes unreported.
WavWriter::~WavWriter() {
  std::string ignored;
  close(ignored);
}

bool WavWriter::open(const std::string& path, std::string& error, int rate) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  path_ = path;
  frames_ = 0;
  rate_ = rate;
  struct stat st;
  stream_ = fstat(fileno(file_), &st) != 0 || !S_ISREG(st.st_mode);
  failed_ = !writeHeader();
  return !failed_;
}

bool WavWriter::writeHeader() {
  // A stream's header goes first and stays: it gives the largest length,
  // as readers of a WAV of unknown length expect.
  const uint32_t dataBytes = stream_
                                 ? UINT32_MAX - 36
                                 : uint32_t(std::min<int64_t>(frames_ * channels * bytesPerSample,
                                                              UINT32_MAX - headerBytes));
  uint8_t h[headerBytes];
  std::memcpy(h, "RIFF", 4);
  // 36 is the 44-byte header less its first 8 bytes. Both limits on dataBytes keep this sum within
  // 32 bits; for a stream it is exactly UINT32_MAX.
  put32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);
  put16(h + 20, 1);  // PCM
  put16(h + 22, channels);
  put32(h + 24, uint32_t(rate_));
  put32(h + 28, uint32_t(rate_ * channels * bytesPerSample));
  put16(h + 32, channels * bytesPerSample);
  put16(h + 34, 8 * bytesPerSample);
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, dataBytes);
  return (stream_ || std::fseek(file_, 0, SEEK_SET) == 0) &&
         std::fwrite(h, 1, headerBytes, file_) == headerBytes;
}

bool WavWriter::write(const float* frames, int count) {
  if (!file_ || count <= 0) return file_ != nullptr;
  std::vector<uint8_t> bytes(size_t(count) * channels * bytesPerSample);
  for (size_t i = 0; i < size_t(count) * channels; ++i) {
    // After clamping, 1.0 becomes 32767 and -1.0 becomes -32767, so the cast cannot overflow.
    const float s = std::clamp(frames[i], -1.0f, 1.0f);
    put16(&bytes[2 * i], uint16_t(int16_t(std::lrint(s * 32767.0f))));
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  frames_ += count;
  return !failed_;
}

bool WavWriter::close(std::string& error) {
  if (!file_) return true;
  bool ok = !failed_ && (stream_ || writeHeader());
  // Buffered bytes may reach the disk only now, so fclose can be the first to fail.
  if (std::fclose(file_) != 0) ok = false;
  file_ = nullptr;
  if (!ok) error = "cannot write " + path_ + ": " + std::strerror(errno);
  return ok;
}

}  // namespace host

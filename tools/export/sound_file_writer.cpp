/*
 * Turns stereo float frames into a sound file through libsndfile. libsndfileRefusal is a separate
 * question to ask beforehand, because open does not consult it. A writer goes through open, tag,
 * write and close, and file_ is null outside that span. A short write sets failed_, which nothing
 * clears, so later writes and the final close report failure too.
 */
#include "tools/export/sound_file_writer.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace songtools {

namespace {

constexpr int channels = 2;

int sndfileFormat(SoundFormat format) {
  switch (format) {
    case SoundFormat::Wav:
      return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case SoundFormat::Flac:
      return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case SoundFormat::Vorbis:
      return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case SoundFormat::Opus:
      return SF_FORMAT_OGG | SF_FORMAT_OPUS;
    case SoundFormat::Mp3:
      return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  }
  // Reached only by a value outside the enumeration.
  return 0;
}

const char* formatName(SoundFormat format) {
  switch (format) {
    case SoundFormat::Wav:
      return "WAV";
    case SoundFormat::Flac:
      return "FLAC";
    case SoundFormat::Vorbis:
      return "Ogg Vorbis";
    case SoundFormat::Opus:
      return "Ogg Opus";
    case SoundFormat::Mp3:
      return "MP3";
  }
  return "";
}

}  // namespace

std::string libsndfileRefusal(SoundFormat format, int rate) {
  // The encoders take these rates only, which libsndfile's format check
  // does not know.
  static constexpr int OpusRates[] = {8000, 12000, 16000, 24000, 48000};
  static constexpr int Mp3Rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
  auto among = [rate](const auto& rates) {
    return std::find(std::begin(rates), std::end(rates), rate) != std::end(rates);
  };
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = sndfileFormat(format);
  // WAV, FLAC and Vorbis have no list here, so libsndfile's check alone decides on them; Opus at
  // 44100 is refused without asking it.
  const bool rateTaken = format == SoundFormat::Opus  ? among(OpusRates)
                         : format == SoundFormat::Mp3 ? among(Mp3Rates)
                                                      : true;
  if (rateTaken && sf_format_check(&info)) return "";
  if (format == SoundFormat::Opus)
    return "Ogg Opus takes 8000, 12000, 16000, 24000 or 48000 samples a second, not " +
           std::to_string(rate);
  if (format == SoundFormat::Mp3)
    return "MP3 takes 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100 or 48000 samples a "
           "second, not " +
           std::to_string(rate);
  return std::string("this program's libsndfile cannot write ") + formatName(format) + " at " +
         std::to_string(rate) + " samples a second";
}

SoundFileWriter::~SoundFileWriter() {
  // Reached with an open file when the caller never called close; the result is lost then, so only
  // close can tell that the file is whole.
  if (file_) sf_close(file_);
}

bool SoundFileWriter::open(const std::string& path, SoundFormat format, int rate,
                           std::string& error) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = sndfileFormat(format);
  file_ = sf_open(path.c_str(), SFM_WRITE, &info);
  lossless_ = format == SoundFormat::Wav || format == SoundFormat::Flac;
  if (!file_) {
    // There is no handle after a failed open, and a null one makes libsndfile give the error of
    // that last open.
    error = std::string("cannot write ") + formatName(format) + ": " + sf_strerror(nullptr);
    return false;
  }
  return true;
}

void SoundFileWriter::tag(const std::string& title, const std::string& software) {
  if (!file_) return;
  if (!title.empty()) sf_set_string(file_, SF_STR_TITLE, title.c_str());
  if (!software.empty()) sf_set_string(file_, SF_STR_SOFTWARE, software.c_str());
}

bool SoundFileWriter::write(const float* frames, int count) {
  // An empty block writes nothing and only reports how the file stands so far.
  if (!file_ || count <= 0) return file_ != nullptr && !failed_;
  std::vector<short> samples(size_t(count) * channels);
  // Clamped before scaling, since a louder sample would not fit 16 bits. 1.0 becomes 32767, -1.0
  // becomes -32767 and 0.5 becomes 16384.
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = short(std::lrint(std::clamp(frames[i], -1.0f, 1.0f) * 32767.0f));
  if (lossless_) {
    // The writef calls count frames, not samples, so the result is compared with count and not
    // with the vector's size, which is twice that.
    if (sf_writef_short(file_, samples.data(), count) != count) failed_ = true;
    return !failed_;
  }
  // The encoders of the lossy formats take the same 16-bit samples as
  // floats: through libsndfile's 16-bit path its MP3 encoder made files
  // up to 6 dB louder from one run to the next, by how the process's
  // memory lay, and no two alike; from floats every file is the same, at
  // the WAV's level.
  std::vector<float> scaled(samples.size());
  // Divided by 32768 although the scale above is 32767, so a full-scale peak goes in as about
  // 0.99997.
  for (size_t i = 0; i < samples.size(); ++i) scaled[i] = float(samples[i]) / 32768.0f;
  if (sf_writef_float(file_, scaled.data(), count) != count) failed_ = true;
  return !failed_;
}

bool SoundFileWriter::close(std::string& error) {
  if (!file_) return !failed_;
  const int result = sf_close(file_);
  // Cleared whatever sf_close returned, so neither the destructor nor a second close passes the
  // same handle again.
  file_ = nullptr;
  if (failed_ || result != 0) {
    error = "the sound could not be written whole";
    return false;
  }
  return true;
}

}  // namespace songtools

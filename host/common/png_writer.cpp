#include "host/common/png_writer.hpp"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/common/output_file.hpp"

namespace host {

namespace {

struct PngFailure {
  std::string message;
};

void onError(png_structp, png_const_charp message) { throw PngFailure{message}; }
void onWarning(png_structp, png_const_charp) {}

// The frames one below the other.
void encode(FILE* file, const std::vector<const pc98::Frame*>& frames) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
  if (!png) throw PngFailure{"out of memory"};
  png_infop info = png_create_info_struct(png);
  struct Release {
    png_structp& png;
    png_infop& info;
    ~Release() { png_destroy_write_struct(&png, &info); }
  } release{png, info};
  if (!info) throw PngFailure{"out of memory"};
  png_init_io(png, file);
  png_set_IHDR(png, info, pc98::Frame::width, png_uint_32(pc98::Frame::height * frames.size()), 8,
               PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(pc98::Frame::width * 3);
  for (const pc98::Frame* frame : frames) {
    for (int y = 0; y < pc98::Frame::height; ++y) {
      for (int x = 0; x < pc98::Frame::width; ++x) {
        const uint32_t p = frame->at(x, y);
        row[size_t(3 * x)] = png_byte(p >> 16);
        row[size_t(3 * x + 1)] = png_byte(p >> 8);
        row[size_t(3 * x + 2)] = png_byte(p);
      }
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, info);
}

}  // namespace

bool writePng(const std::string& path, const pc98::Frame& frame, std::string& error) {
  return writePng(path, std::vector<const pc98::Frame*>{&frame}, error);
}

bool writePng(const std::string& path, const std::vector<const pc98::Frame*>& frames,
              std::string& error, bool dashIsStandardOutput) {
  OutputFile output(path, dashIsStandardOutput);
  if (!output.create(error)) return false;
  FILE* file = std::fopen(output.temporary().c_str(), "wb");
  if (!file) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  try {
    encode(file, frames);
  } catch (const PngFailure& f) {
    std::fclose(file);
    error = "cannot write " + path + ": " + f.message;
    return false;
  }
  if (std::fclose(file) != 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return output.commit(error);
}

}  // namespace host

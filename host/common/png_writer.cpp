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

// The colours of the frames in the order they first appear, when they are
// 256 at most (a screen has a few), with each pixel's index; false when
// there are more.
bool indexColours(const std::vector<const pc98::Frame*>& frames, std::vector<uint32_t>& palette,
                  std::vector<png_byte>& indices) {
  constexpr size_t slots = 4096;  // open addressing, keyed by the colour
  std::vector<uint32_t> keys(slots), values(slots, 0);
  indices.resize(frames.size() * pc98::Frame::width * pc98::Frame::height);
  size_t at = 0;
  uint32_t last = 0xFFFFFFFF;
  png_byte lastIndex = 0;
  for (const pc98::Frame* frame : frames) {
    for (int y = 0; y < pc98::Frame::height; ++y) {
      for (int x = 0; x < pc98::Frame::width; ++x) {
        const uint32_t p = frame->at(x, y) & 0xFFFFFF;
        if (p != last) {
          size_t slot = (p * 2654435761u) >> 20;
          while (values[slot] && keys[slot] != p) slot = (slot + 1) % slots;
          if (!values[slot]) {
            if (palette.size() == 256) return false;
            palette.push_back(p);
            keys[slot] = p;
            values[slot] = uint32_t(palette.size());  // index + 1
          }
          last = p;
          lastIndex = png_byte(values[slot] - 1);
        }
        indices[at++] = lastIndex;
      }
    }
  }
  return true;
}

// The frames one below the other: with a palette when they have 256
// colours at most, else 8-bit RGB. Written fast: rows unfiltered, deflate
// at its lowest level (a screen is long runs of a few colours, which
// that finds as well), about a fifth of the default's time.
void encode(FILE* file, const std::vector<const pc98::Frame*>& frames) {
  std::vector<uint32_t> palette;
  std::vector<png_byte> indices;
  const bool indexed = indexColours(frames, palette, indices);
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
  const png_uint_32 height = png_uint_32(pc98::Frame::height * frames.size());
  png_set_IHDR(png, info, pc98::Frame::width, height, 8, indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> colours;
  for (uint32_t p : palette) colours.push_back({png_byte(p >> 16), png_byte(p >> 8), png_byte(p)});
  if (indexed) png_set_PLTE(png, info, colours.data(), int(colours.size()));
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  if (indexed) {
    for (png_uint_32 y = 0; y < height; ++y) png_write_row(png, &indices[size_t(y) * pc98::Frame::width]);
  } else {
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
  }
  png_write_end(png, info);
}

}  // namespace

bool writePng(const std::string& path, const pc98::Frame& frame, std::string& error) {
  return writePng(path, std::vector<const pc98::Frame*>{&frame}, error);
}

bool writePng(const std::string& path, const std::vector<const pc98::Frame*>& frames,
              std::string& error) {
  OutputFile output(path);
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

#include "host/common/png_writer.hpp"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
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
  indices.reserve(frames.size() * pc98::Frame::width * pc98::Frame::height);
  uint32_t last = 0xFFFFFFFF;
  png_byte lastIndex = 0;
  for (const pc98::Frame* frame : frames) {
    for (const uint32_t pixel : frame->pixels) {
      {
        const uint32_t p = pixel & 0xFFFFFF;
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
        indices.push_back(lastIndex);
      }
    }
  }
  return true;
}

void put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char(v >> shift & 0xFF);
}

void putChunk(std::string& out, const char* type, const std::string& data) {
  put32(out, uint32_t(data.size()));
  const size_t start = out.size();
  out += type;
  out += data;
  put32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), uInt(out.size() - start))));
}

// A screen of 256 colours at most, written by zlib alone: the rows of
// colour indices (four bits each for 16 colours at most, as a screen has)
// unfiltered and run-length deflated, a small part of the default's time.
std::string indexedPng(const std::vector<uint32_t>& palette, const std::vector<png_byte>& indices,
                       uint32_t height) {
  constexpr uint32_t width = pc98::Frame::width;
  const bool nibbles = palette.size() <= 16;
  const uint32_t rowBytes = nibbles ? width / 2 : width;
  std::string raw(size_t(height) * (rowBytes + 1), '\0');  // each row: filter none, then the indices
  for (uint32_t y = 0; y < height; ++y) {
    char* row = &raw[size_t(y) * (rowBytes + 1) + 1];
    const png_byte* in = &indices[size_t(y) * width];
    if (nibbles) {
      for (uint32_t x = 0; x < rowBytes; ++x) row[x] = char(in[2 * x] << 4 | in[2 * x + 1]);
    } else {
      std::memcpy(row, in, width);
    }
  }
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) throw PngFailure{"out of memory"};
  std::string idat(deflateBound(&z, uLong(raw.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(raw.data());
  z.avail_in = uInt(raw.size());
  z.next_out = reinterpret_cast<Bytef*>(idat.data());
  z.avail_out = uInt(idat.size());
  const int result = deflate(&z, Z_FINISH);
  idat.resize(z.total_out);
  deflateEnd(&z);
  if (result != Z_STREAM_END) throw PngFailure{"cannot compress"};

  std::string header, colours, png = "\x89PNG\r\n\x1a\n";
  put32(header, width);
  put32(header, height);
  header += nibbles ? '\x04' : '\x08';                 // bits an index
  header += std::string("\x03\x00\x00\x00", 4);  // palette, deflate, no filter choice, no interlace
  for (uint32_t p : palette) {
    colours += char(p >> 16 & 0xFF);
    colours += char(p >> 8 & 0xFF);
    colours += char(p & 0xFF);
  }
  putChunk(png, "IHDR", header);
  putChunk(png, "PLTE", colours);
  putChunk(png, "IDAT", idat);
  putChunk(png, "IEND", "");
  return png;
}

// The frames one below the other: with a palette when they have 256
// colours at most, else 8-bit RGB through libpng, its rows unfiltered and
// deflated at the lowest level.
void encode(FILE* file, const std::vector<const pc98::Frame*>& frames) {
  std::vector<uint32_t> palette;
  std::vector<png_byte> indices;
  const png_uint_32 height = png_uint_32(pc98::Frame::height * frames.size());
  if (indexColours(frames, palette, indices)) {
    const std::string bytes = indexedPng(palette, indices, height);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) throw PngFailure{std::strerror(errno)};
    return;
  }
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
  png_set_IHDR(png, info, pc98::Frame::width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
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

#include "host/common/png_writer.hpp"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "host/common/output_file.hpp"

namespace host {

namespace {

struct PngFailure {
  std::string message;
};

// libpng requires that this callback never return to it; the throw leaves through encode, whose
// Release frees the libpng structs on the way.
void onError(png_structp, png_const_charp message) { throw PngFailure{message}; }
void onWarning(png_structp, png_const_charp) {}

// A picture to write: `height` rows of `width` pixels (0xRRGGBB), row y at
// rows[y / rowsPerBlock] + (y % rowsPerBlock) x width.
struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<const uint32_t*> blocks;
  uint32_t rowsPerBlock = 0;
  const uint32_t* row(uint32_t y) const {
    return blocks[y / rowsPerBlock] + size_t(y % rowsPerBlock) * width;
  }
};

Picture framesPicture(const std::vector<const pc98::Frame*>& frames) {
  Picture p;
  p.width = pc98::Frame::width;
  p.height = uint32_t(pc98::Frame::height * frames.size());
  p.rowsPerBlock = pc98::Frame::height;
  for (const pc98::Frame* f : frames) p.blocks.push_back(f->pixels.data());
  return p;
}

// The colours of a picture of 256 at most (a screen has a few), in the
// order they first appear, and each colour's index.
class Palette {
 public:
  // False when the picture has more than 256 colours.
  bool collect(const Picture& picture) {
    uint32_t last = 0xFFFFFFFF;
    for (uint32_t y = 0; y < picture.height; ++y) {
      const uint32_t* row = picture.row(y);
      for (uint32_t x = 0; x < picture.width; ++x) {
        const uint32_t p = row[x] & 0xFFFFFF;
        if (p == last) continue;
        last = p;
        if (find(p) < 0) {
          if (colours_.size() == 256) return false;
          add(p);
        }
      }
    }
    return true;
  }
  const std::vector<uint32_t>& colours() const { return colours_; }
  // The index of a colour of the picture.
  int find(uint32_t colour) const {
    for (size_t slot = hash(colour);; slot = (slot + 1) % slots) {
      if (!values_[slot]) return -1;
      if (keys_[slot] == colour) return values_[slot] - 1;
    }
  }

 private:
  static constexpr size_t slots = 1024;  // open addressing, keyed by the colour
  static size_t hash(uint32_t colour) { return (colour * 2654435761u) >> 22; }
  void add(uint32_t colour) {
    colours_.push_back(colour);
    size_t slot = hash(colour);
    while (values_[slot]) slot = (slot + 1) % slots;
    keys_[slot] = colour;
    values_[slot] = uint16_t(colours_.size());  // index + 1
  }

  std::vector<uint32_t> colours_;
  uint32_t keys_[slots] = {};
  uint16_t values_[slots] = {};
};

// A PNG file through libpng, for speed rather than size: the rows
// unfiltered and deflated at the lowest level; with a palette of 256
// colours at most (four bits an index for 16 at most, as a screen has)
// run-length deflated into one IDAT chunk, else as 8-bit RGB.
class PngOut {
 public:
  // palette: the colours (0xRRGGBB) of the indices the rows hold; empty
  // for rows of RGB.
  PngOut(FILE* file, uint32_t width, uint32_t height, const std::vector<uint32_t>& palette) {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!png_) throw PngFailure{"out of memory"};
    info_ = png_create_info_struct(png_);
    if (!info_) throw PngFailure{"out of memory"};
    png_init_io(png_, file);
    const bool indexed = !palette.empty();
    const bool nibbles = indexed && palette.size() <= 16;
    rowBytes_ = !indexed ? size_t(width) * 3 : nibbles ? (size_t(width) + 1) / 2 : size_t(width);
    png_set_IHDR(png_, info_, width, height, nibbles ? 4 : 8,
                 indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png_, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png_, 1);
    if (indexed) {
      png_set_compression_strategy(png_, Z_RLE);
      std::vector<png_color> colours;
      for (uint32_t p : palette)
        colours.push_back({png_byte(p >> 16), png_byte(p >> 8), png_byte(p)});
      png_set_PLTE(png_, info_, colours.data(), int(colours.size()));
      png_set_check_for_invalid_index(png_, 0);  // every index is one of the palette's
      // Room for the whole deflated picture, so that it goes out as one
      // chunk (the buffer's pages beyond what is written are never touched).
      png_set_compression_buffer_size(png_, compressBound(uLong((rowBytes_ + 1) * height)) + 64);
    }
    png_write_info(png_, info_);
  }
  ~PngOut() { png_destroy_write_struct(&png_, &info_); }
  PngOut(const PngOut&) = delete;
  PngOut& operator=(const PngOut&) = delete;

  size_t rowBytes() const { return rowBytes_; }
  // A row as the header has it: packed indices, or R, G, B.
  void write(const png_byte* row) { png_write_row(png_, row); }
  void finish() { png_write_end(png_, info_); }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  size_t rowBytes_ = 0;
};

// The indices of a row into `row`: four bits each when `nibbles` (an odd
// width's last nibble padded with 0), else a byte each.
template <typename IndexOf>
void packRow(uint32_t width, bool nibbles, png_byte* row, IndexOf indexOf) {
  if (!nibbles) {
    for (uint32_t x = 0; x < width; ++x) row[x] = png_byte(indexOf(x));
    return;
  }
  for (uint32_t x = 0; x < width; x += 2) {
    const unsigned second = x + 1 < width ? indexOf(x + 1) : 0;
    row[x / 2] = png_byte(indexOf(x) << 4 | second);
  }
}

void encode(FILE* file, const Picture& picture) {
  auto palette = std::make_unique<Palette>();
  const bool indexed = palette->collect(picture);
  PngOut png(file, picture.width, picture.height,
             indexed ? palette->colours() : std::vector<uint32_t>());
  std::vector<png_byte> row(png.rowBytes());
  uint32_t last = 0xFFFFFFFF;
  int lastIndex = 0;
  for (uint32_t y = 0; y < picture.height; ++y) {
    const uint32_t* in = picture.row(y);
    if (indexed) {
      packRow(picture.width, palette->colours().size() <= 16, row.data(), [&](uint32_t x) {
        const uint32_t p = in[x] & 0xFFFFFF;
        if (p != last) {
          last = p;
          lastIndex = palette->find(p);
        }
        return unsigned(lastIndex);
      });
    } else {
      for (uint32_t x = 0; x < picture.width; ++x) {
        const uint32_t p = in[x];
        row[size_t(3 * x)] = png_byte(p >> 16);
        row[size_t(3 * x + 1)] = png_byte(p >> 8);
        row[size_t(3 * x + 2)] = png_byte(p);
      }
    }
    png.write(row.data());
  }
  png.finish();
}

// A screen of indices, written as the same screen in RGB would be: its
// palette in the order the colours first appear (so the same screen gives
// the same bytes either way).
void encodeIndexed(FILE* file, const pc98::IndexedFrame& frame) {
  uint8_t order[256] = {};  // each index's entry in the palette
  std::vector<uint32_t> palette;
  const uint8_t* pixels = frame.pixels.data();
  const size_t count = frame.pixels.size();
  // Where each index first appears (memchr looks at many bytes a step).
  std::vector<std::pair<size_t, uint8_t>> firsts;
  for (size_t index = 0; index < frame.colours.size() && index < 256; ++index) {
    if (const void* at = std::memchr(pixels, int(index), count)) {
      firsts.emplace_back(size_t(static_cast<const uint8_t*>(at) - pixels), uint8_t(index));
    }
  }
  std::sort(firsts.begin(), firsts.end());
  for (const auto& [at, index] : firsts) {
    // Two indices of one colour take one entry, as the colour's would.
    const uint32_t colour = frame.colours[index] & 0xFFFFFF;
    const auto same = std::find(palette.begin(), palette.end(), colour);
    order[index] = uint8_t(same - palette.begin());
    if (same == palette.end()) palette.push_back(colour);
  }
  PngOut png(file, frame.width, frame.height, palette);
  std::vector<png_byte> row(png.rowBytes());
  const bool nibbles = palette.size() <= 16;
  static_assert(pc98::IndexedFrame::width % 8 == 0);
  for (int y = 0; y < frame.height; ++y) {
    const uint8_t* in = pixels + size_t(y) * size_t(frame.width);
    if (nibbles) {
      for (int x = 0; x < frame.width; x += 8) {
        // Eight pixels of one index (the most of a screen) as four bytes.
        uint64_t eight;
        std::memcpy(&eight, in + x, 8);
        if (eight == 0x0101010101010101u * in[x]) {
          std::memset(&row[size_t(x / 2)], order[in[x]] * 0x11, 4);
          continue;
        }
        for (int i = x; i < x + 8; i += 2)
          row[size_t(i / 2)] = png_byte(order[in[i]] << 4 | order[in[i + 1]]);
      }
    } else {
      for (int x = 0; x < frame.width; ++x) row[size_t(x)] = order[in[x]];
    }
    png.write(row.data());
  }
  png.finish();
}

bool writePicture(const std::string& path, const std::function<void(FILE*)>& encoder,
                  std::string& error, bool dashIsStandardOutput) {
  OutputFile output(path, dashIsStandardOutput);
  if (!output.create(error)) return false;
  FILE* file = std::fopen(output.temporary().c_str(), "wb");
  if (!file) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  try {
    encoder(file);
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

}  // namespace

bool writePng(const std::string& path, const pc98::IndexedFrame& frame, std::string& error) {
  return writePicture(
      path, [&](FILE* file) { encodeIndexed(file, frame); }, error, false);
}

bool writePng(const std::string& path, const pc98::Frame& frame, std::string& error) {
  return writePng(path, std::vector<const pc98::Frame*>{&frame}, error);
}

bool writePng(const std::string& path, const std::vector<const pc98::Frame*>& frames,
              std::string& error, bool dashIsStandardOutput) {
  const Picture picture = framesPicture(frames);
  return writePicture(
      path, [&](FILE* file) { encode(file, picture); }, error, dashIsStandardOutput);
}

bool writePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels,
              std::string& error) {
  if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height)) {
    error = "cannot write " + path + ": no picture";
    return false;
  }
  Picture picture;
  picture.width = uint32_t(width);
  picture.height = uint32_t(height);
  picture.rowsPerBlock = uint32_t(height);
  picture.blocks = {pixels.data()};
  return writePicture(
      path, [&](FILE* file) { encode(file, picture); }, error, false);
}

}  // namespace host

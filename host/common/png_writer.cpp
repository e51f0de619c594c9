/*
 * Turns rows of 0xRRGGBB pixels into PNG bytes and puts them at a path by way of OutputFile. The
 * writePng overloads describe their input as a Picture that borrows the caller's pixels;
 * writePicture then creates the temporary file, has encode fill it, closes it and commits it, in
 * that order. encode picks the form: up to 256 colours are built in memory by indexedPng, more go
 * row by row through libpng. Failures while encoding travel as PngFailure until writePicture makes
 * them a message and false.
 */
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

// libpng requires that this callback never return to it; the throw leaves through encode, whose
// Release frees the libpng structs on the way.
void onError(png_structp, png_const_charp message) { throw PngFailure{message}; }
void onWarning(png_structp, png_const_charp) {}

// A picture to write: `height` rows of `width` pixels (0xRRGGBB), row y at
// rows[y / rowsPerBlock] + (y % rowsPerBlock) x width.
struct Picture {
  uint32_t width = 0, height = 0;
  // Borrowed pointers, one for each rowsPerBlock rows: the pixels must outlive the Picture.
  std::vector<const uint32_t*> blocks;
  uint32_t rowsPerBlock = 0;
  // With 400 rows a block and a width of 640, row 805 is in block 2 at offset 5 x 640 = 3200.
  const uint32_t* row(uint32_t y) const { return blocks[y / rowsPerBlock] + size_t(y % rowsPerBlock) * width; }
};

Picture framesPicture(const std::vector<const pc98::Frame*>& frames) {
  Picture p;
  p.width = pc98::Frame::width;
  p.height = uint32_t(pc98::Frame::height * frames.size());
  p.rowsPerBlock = pc98::Frame::height;
  for (const pc98::Frame* f : frames) p.blocks.push_back(f->pixels.data());
  return p;
}

// The colours of the picture in the order they first appear, when they
// are 256 at most (a screen has a few), with each pixel's index; false
// when there are more.
bool indexColours(const Picture& picture, std::vector<uint32_t>& palette, std::vector<png_byte>& indices) {
  // At most 256 of the 4096 slots fill, so a probe always ends at a free one. A value of 0 marks a
  // free slot, which is why index + 1 is stored: the key alone could not tell black from unused.
  constexpr size_t slots = 4096;  // open addressing, keyed by the colour
  std::vector<uint32_t> keys(slots), values(slots, 0);
  indices.reserve(size_t(picture.width) * picture.height);
  // No masked 24-bit colour equals this, so the first pixel is always looked up; later ones skip
  // the table while the colour repeats.
  uint32_t last = 0xFFFFFFFF;
  png_byte lastIndex = 0;
  for (uint32_t y = 0; y < picture.height; ++y) {
    const uint32_t* row = picture.row(y);
    for (uint32_t x = 0; x < picture.width; ++x) {
      const uint32_t pixel = row[x];
      {
        const uint32_t p = pixel & 0xFFFFFF;
        if (p != last) {
          // The product wraps at 32 bits and its top 12 bits are the slot, 0 to 4095; the shift
          // must change along with the number of slots.
          size_t slot = (p * 2654435761u) >> 20;
          while (values[slot] && keys[slot] != p) slot = (slot + 1) % slots;
          if (!values[slot]) {
            // Tested before adding: the 256th colour still gets index 255, the 257th ends the
            // search, and encode then leaves the partial palette and indices unused.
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

// Most significant byte first, as PNG stores numbers: 640 becomes 00 00 02 80.
void put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char(v >> shift & 0xFF);
}

void putChunk(std::string& out, const char* type, const std::string& data) {
  put32(out, uint32_t(data.size()));
  // The checksum starts here, after the length: PNG has it cover the type and the data only.
  const size_t start = out.size();
  out += type;
  out += data;
  put32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), uInt(out.size() - start))));
}

// A screen of 256 colours at most, written by zlib alone: the rows of
// colour indices (four bits each for 16 colours at most, as a screen has)
// unfiltered and run-length deflated, a small part of the default's time.
std::string indexedPng(const std::vector<uint32_t>& palette, const std::vector<png_byte>& indices,
                       uint32_t width, uint32_t height) {
  const bool nibbles = palette.size() <= 16;
  // Rounded up to whole bytes: five pixels of four bits take 3 bytes.
  const uint32_t rowBytes = nibbles ? (width + 1) / 2 : width;
  std::string raw(size_t(height) * (rowBytes + 1), '\0');  // each row: filter none, then the indices
  for (uint32_t y = 0; y < height; ++y) {
    char* row = &raw[size_t(y) * (rowBytes + 1) + 1];
    const png_byte* in = &indices[size_t(y) * width];
    if (nibbles) {
      for (uint32_t x = 0; x < rowBytes; ++x) {
        const png_byte second = 2 * x + 1 < width ? in[2 * x + 1] : 0;  // an odd width's last nibble
        // The left pixel goes into the high half: indices 3 and 10 give 0x3A.
        row[x] = char(in[2 * x] << 4 | second);
      }
    } else {
      std::memcpy(row, in, width);
    }
  }
  z_stream z{};
  // 15 window bits ask for the zlib wrapper that PNG expects around the data. Z_RLE looks only for
  // repeats of the byte just before, which suits long runs of one colour.
  if (deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) throw PngFailure{"out of memory"};
  // Room for the worst case under the settings just made, so that the single deflate call below
  // can finish; the string is then cut to what was used.
  std::string idat(deflateBound(&z, uLong(raw.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(raw.data());
  z.avail_in = uInt(raw.size());
  z.next_out = reinterpret_cast<Bytef*>(idat.data());
  z.avail_out = uInt(idat.size());
  const int result = deflate(&z, Z_FINISH);
  idat.resize(z.total_out);
  deflateEnd(&z);
  // Checked only after deflateEnd, so that the throw leaves no zlib state behind.
  if (result != Z_STREAM_END) throw PngFailure{"cannot compress"};

  std::string header, colours, png = "\x89PNG\r\n\x1a\n";
  put32(header, width);
  put32(header, height);
  header += nibbles ? '\x04' : '\x08';                 // bits an index
  // The length 4 is needed: without it the string would end at the first zero byte, and the header
  // would have 10 bytes instead of 13.
  header += std::string("\x03\x00\x00\x00", 4);  // palette, deflate, no filter choice, no interlace
  for (uint32_t p : palette) {
    colours += char(p >> 16 & 0xFF);
    colours += char(p >> 8 & 0xFF);
    colours += char(p & 0xFF);
  }
  // PNG fixes this order: IHDR first, the palette before the data that refers to it, IEND last.
  putChunk(png, "IHDR", header);
  putChunk(png, "PLTE", colours);
  putChunk(png, "IDAT", idat);
  putChunk(png, "IEND", "");
  return png;
}

// The picture with a palette when it has 256 colours at most, else 8-bit
// RGB through libpng, its rows unfiltered and deflated at the lowest level.
void encode(FILE* file, const Picture& picture) {
  std::vector<uint32_t> palette;
  std::vector<png_byte> indices;
  const png_uint_32 height = picture.height;
  if (indexColours(picture, palette, indices)) {
    const std::string bytes = indexedPng(palette, indices, picture.width, height);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) throw PngFailure{std::strerror(errno)};
    return;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
  if (!png) throw PngFailure{"out of memory"};
  png_infop info = png_create_info_struct(png);
  // Frees both structs on every way out, a throw from onError included. It stands before the check
  // of info so that png is released when info could not be made.
  struct Release {
    png_structp& png;
    png_infop& info;
    ~Release() { png_destroy_write_struct(&png, &info); }
  } release{png, info};
  if (!info) throw PngFailure{"out of memory"};
  png_init_io(png, file);
  png_set_IHDR(png, info, picture.width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The filter and the level must be set before writing starts.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  std::vector<png_byte> row(size_t(picture.width) * 3);
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t* in = picture.row(y);
    for (uint32_t x = 0; x < picture.width; ++x) {
      const uint32_t p = in[x];
      row[size_t(3 * x)] = png_byte(p >> 16);
      row[size_t(3 * x + 1)] = png_byte(p >> 8);
      row[size_t(3 * x + 2)] = png_byte(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
}

bool writePicture(const std::string& path, const Picture& picture, std::string& error,
                  bool dashIsStandardOutput) {
  // Until commit succeeds, each return below leaves the temporary file to this object's
  // destructor.
  OutputFile output(path, dashIsStandardOutput);
  if (!output.create(error)) return false;
  FILE* file = std::fopen(output.temporary().c_str(), "wb");
  if (!file) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  try {
    encode(file, picture);
  } catch (const PngFailure& f) {
    std::fclose(file);
    error = "cannot write " + path + ": " + f.message;
    return false;
  }
  // Closing flushes what stdio still holds, so a full disk may show only here. It must come before
  // commit, or an incomplete file could be renamed into place.
  if (std::fclose(file) != 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return output.commit(error);
}

}  // namespace

bool writePng(const std::string& path, const pc98::Frame& frame, std::string& error) {
  return writePng(path, std::vector<const pc98::Frame*>{&frame}, error);
}

bool writePng(const std::string& path, const std::vector<const pc98::Frame*>& frames,
              std::string& error, bool dashIsStandardOutput) {
  return writePicture(path, framesPicture(frames), error, dashIsStandardOutput);
}

bool writePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels,
              std::string& error) {
  // The signs are tested first, since a negative size would turn huge in the casts.
  if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height)) {
    error = "cannot write " + path + ": no picture";
    return false;
  }
  Picture picture;
  picture.width = uint32_t(width);
  picture.height = uint32_t(height);
  // One block holds the whole picture, so y / rowsPerBlock is 0 for every row.
  picture.rowsPerBlock = uint32_t(height);
  picture.blocks = {pixels.data()};
  return writePicture(path, picture, error, false);
}

}  // namespace host

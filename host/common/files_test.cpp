// The files a run writes: PNG screenshots, the WAV of its sound, and the
// mixer feeding it.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "host/common/audio_mixer.hpp"
#include "host/common/font_file.hpp"
#include "host/common/output_file.hpp"
#include "host/common/png_writer.hpp"
#include "host/common/wav_writer.hpp"
#include "machine/screen/screen.hpp"
#include "machine/testing/recording_machine.hpp"
#include "testing/png_reader.hpp"

namespace {

using pc98::TemporaryFolder;

// Reads a PNG back as 0xRRGGBB pixels.
std::vector<uint32_t> readPng(const std::string& path, int& width, int& height) {
  const hosttest::Picture p = hosttest::readPng(path);
  width = p.width;
  height = p.height;
  std::vector<uint32_t> pixels(p.rgb.size() / 3);
  for (size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = uint32_t(p.rgb[3 * i] << 16 | p.rgb[3 * i + 1] << 8 | p.rgb[3 * i + 2]);
  }
  return pixels;
}

TEST(PngWriter, WritesTheFrameAsRgbAndTheSameBytesEachTime) {
  TemporaryFolder folder;
  pc98::Frame frame;
  frame.pixels[0] = 0xFF0000;
  frame.pixels[size_t(399 * 640 + 639)] = 0x123456;
  std::string error;
  ASSERT_TRUE(host::writePng(folder.file("a.png"), frame, error)) << error;
  ASSERT_TRUE(host::writePng(folder.file("b.png"), frame, error)) << error;
  EXPECT_EQ(folder.read("a.png"), folder.read("b.png"));
  int w = 0, h = 0;
  const auto pixels = readPng(folder.file("a.png"), w, h);
  ASSERT_EQ(pixels.size(), 640u * 400u);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 400);
  EXPECT_EQ(pixels[0], 0xFF0000u);
  EXPECT_EQ(pixels[1], 0u);
  EXPECT_EQ(pixels.back(), 0x123456u);
}

// Screens of a few colours go out with a palette, others as RGB; either
// way the file decodes to the pixels written, one frame below the other.
TEST(PngWriter, DecodesToThePixelsWrittenWithAndWithoutAPalette) {
  struct Case {
    const char* name;
    int colours;  // distinct colours spread over the frames
    int frames;
  };
  for (const Case c : {Case{"one colour", 1, 1}, Case{"sixteen: four bits an index", 16, 1},
                       Case{"a screen's few", 20, 1}, Case{"the most a palette holds", 256, 1},
                       Case{"one more", 257, 1}, Case{"many", 5000, 1}, Case{"two frames", 200, 2},
                       Case{"two frames, too many between them", 300, 2}}) {
    TemporaryFolder folder;
    std::vector<pc98::Frame> frames(size_t(c.frames));
    std::vector<const pc98::Frame*> stack;
    uint32_t n = 0;
    for (pc98::Frame& f : frames) {
      for (size_t i = 0; i < f.pixels.size(); ++i) {
        // Runs of 7 pixels, the colours in turn, continued in the next frame.
        f.pixels[i] = (((n + uint32_t(i)) / 7) % uint32_t(c.colours)) * 0x010305u + 0x102030u;
      }
      n += uint32_t(f.pixels.size());
      stack.push_back(&f);
    }
    std::string error;
    ASSERT_TRUE(host::writePng(folder.file("a.png"), stack, error)) << error;
    int w = 0, h = 0;
    const auto pixels = readPng(folder.file("a.png"), w, h);
    ASSERT_EQ(h, 400 * c.frames) << c.name;
    ASSERT_EQ(w, 640) << c.name;
    size_t wrong = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
      if (pixels[i] !=
          (frames[i / frames[0].pixels.size()].pixels[i % frames[0].pixels.size()] & 0xFFFFFF))
        ++wrong;
    }
    EXPECT_EQ(wrong, 0u) << c.name;
  }
}

// Pictures of other sizes (the glyph tools'): odd widths pad the last
// four-bit index of a row; every size decodes to its pixels.
TEST(PngWriter, PicturesOfAnySizeDecodeToTheirPixels) {
  struct Case {
    int width, height, colours;
  };
  for (const Case c :
       {Case{1, 1, 1}, Case{3, 2, 5}, Case{601, 7, 16}, Case{17, 33, 200}, Case{21, 20, 420}}) {
    TemporaryFolder folder;
    std::vector<uint32_t> pixels(size_t(c.width) * size_t(c.height));
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = uint32_t(i % size_t(c.colours)) * 0x000101u + 0x102030u;
    std::string error;
    ASSERT_TRUE(host::writePng(folder.file("a.png"), c.width, c.height, pixels, error)) << error;
    int w = 0, h = 0;
    EXPECT_EQ(readPng(folder.file("a.png"), w, h), pixels) << c.width << " x " << c.height;
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
  }
  TemporaryFolder folder;
  std::string error;
  EXPECT_FALSE(host::writePng(folder.file("never.png"), 2, 2, std::vector<uint32_t>(3), error));
  EXPECT_NE(error.find("no picture"), std::string::npos);
}

TEST(PngWriter, AFailedWriteSaysSoAndLeavesNoFile) {
  TemporaryFolder folder;
  pc98::Frame frame;
  std::string error;
  EXPECT_FALSE(host::writePng(folder.file("missing/a.png"), frame, error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

TEST(WavWriter, SixteenBitStereoAt48kHzWithTheSizesFilledIn) {
  TemporaryFolder folder;
  host::WavWriter wav;
  std::string error;
  ASSERT_TRUE(wav.open(folder.file("a.wav"), error)) << error;
  const float frames[] = {0.0f, 1.0f, -1.0f, 0.5f, 2.0f, -3.0f};  // the last pair clips
  ASSERT_TRUE(wav.write(frames, 3));
  ASSERT_TRUE(wav.close(error)) << error;
  const std::string bytes = folder.read("a.wav");
  ASSERT_EQ(bytes.size(), 44u + 12u);
  auto u16 = [&](size_t at) {
    return unsigned(uint8_t(bytes[at])) | unsigned(uint8_t(bytes[at + 1])) << 8;
  };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(u32(4), 36u + 12u);
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u16(20), 1u);      // PCM
  EXPECT_EQ(u16(22), 2u);      // stereo
  EXPECT_EQ(u32(24), 48000u);  // frames a second
  EXPECT_EQ(u16(34), 16u);     // bits
  EXPECT_EQ(u32(40), 12u);     // data bytes
  const int16_t expected[] = {0, 32767, -32767, 16384, 32767, -32767};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(int16_t(u16(44 + 2 * size_t(i))), expected[i]) << i;
}

// Reads a FIFO to its end on a thread of its own while a writer writes.
struct FifoReader {
  std::string bytes;
  std::thread thread;
  explicit FifoReader(const std::string& path) {
    thread = std::thread([this, path] {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    });
  }
  std::string done() {
    thread.join();
    return bytes;
  }
};

// Outputs into what is no file are written into it, never renamed over
// it; through a link, the file it names is replaced and the link stays.
TEST(OutputFile, StreamsAreWrittenIntoAndLinksKept) {
  TemporaryFolder folder, elsewhere;
  const std::vector<uint8_t> bytes = {'M', 'T', 'h', 'd', 0, 1, 2};
  std::string error;
  ASSERT_EQ(mkfifo(folder.file("out.fifo").c_str(), 0644), 0);
  FifoReader reader(folder.file("out.fifo"));
  ASSERT_TRUE(host::writeOutputFile(folder.file("out.fifo"), bytes, error)) << error;
  EXPECT_EQ(reader.done(), std::string(bytes.begin(), bytes.end()));
  struct stat st;
  ASSERT_EQ(lstat(folder.file("out.fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  elsewhere.write("target.mid", "old");
  ASSERT_EQ(symlink(elsewhere.file("target.mid").c_str(), folder.file("link.mid").c_str()), 0);
  ASSERT_TRUE(host::writeOutputFile(folder.file("link.mid"), bytes, error)) << error;
  ASSERT_EQ(lstat(folder.file("link.mid").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(elsewhere.read("target.mid"), std::string(bytes.begin(), bytes.end()));

  // A folder is no stream: the write fails and the folder stays.
  ASSERT_EQ(mkdir(folder.file("dir.mid").c_str(), 0755), 0);
  EXPECT_FALSE(host::writeOutputFile(folder.file("dir.mid"), bytes, error));
  EXPECT_NE(error.find("cannot write"), std::string::npos);
  // Nothing is left beside any of them.
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder.path())) ++entries, (void)e;
  EXPECT_EQ(entries, 3u);
  EXPECT_TRUE(host::sameFile(folder.file("link.mid"), elsewhere.file("target.mid")));
  EXPECT_FALSE(host::sameFile(folder.file("out.fifo"), elsewhere.file("target.mid")));
}

// Into a FIFO the WAV goes as a stream: its header, written first, gives
// the largest length; the samples follow.
TEST(WavWriter, IntoAStreamTheHeaderGivesTheLargestLength) {
  TemporaryFolder folder;
  ASSERT_EQ(mkfifo(folder.file("a.wav").c_str(), 0644), 0);
  FifoReader reader(folder.file("a.wav"));
  host::WavWriter wav;
  std::string error;
  ASSERT_TRUE(wav.open(folder.file("a.wav"), error)) << error;
  const float frames[] = {0.5f, -0.5f, 0.25f, 0.0f};
  ASSERT_TRUE(wav.write(frames, 2));
  ASSERT_TRUE(wav.close(error)) << error;
  const std::string bytes = reader.done();
  ASSERT_EQ(bytes.size(), 44u + 8u);
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(bytes[at + size_t(i)]);
    return v;
  };
  EXPECT_EQ(u32(4), 0xFFFFFFFFu);
  EXPECT_EQ(u32(40), 0xFFFFFFFFu - 36u);
  EXPECT_EQ(int16_t(uint8_t(bytes[44]) | uint8_t(bytes[45]) << 8), 16384);
}

struct Tone : pc98::AudioSource {
  float level;
  std::vector<int64_t> asked;  // first frame of each call
  explicit Tone(float l) : level(l) {}
  void mix(int64_t first, int frames, float* out) override {
    asked.push_back(first);
    for (int i = 0; i < 2 * frames; ++i) out[i] += level;
  }
};

TEST(AudioMixer, SumsTheSourcesFrameByFrameInOrder) {
  Tone a(0.25f), b(0.5f);
  host::AudioMixer mixer;
  mixer.add(&a);
  mixer.add(&b);
  float out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  mixer.mix(4, out);
  for (float s : out) EXPECT_FLOAT_EQ(s, 0.75f);
  mixer.mix(2, out);
  EXPECT_EQ(a.asked, (std::vector<int64_t>{0, 4}));
  EXPECT_EQ(mixer.position(), 6);
  EXPECT_EQ(host::AudioMixer::framesBefore(pc98::milliseconds(1000)), 48000);
  EXPECT_EQ(host::AudioMixer::framesBefore(pc98::microseconds(21)), 1);
}

TEST(TextFont, TheJapaneseFormsHaveThePc98CellSizes) {
  const pc98::Font& font = host::textFont();
  ASSERT_GT(font.glyphCount(), 50000u) << "package unifont";
  EXPECT_EQ(font.glyph(U'ﾏ').width, 8);
  EXPECT_EQ(font.glyph(U'音').width, 16);
  EXPECT_EQ(font.glyph(U'A').width, 8);
  EXPECT_EQ(&font, &host::textFont());  // read once
}

// The web page's copy of the font (the characters the screen can show
// alone) draws every code a text cell can hold as the whole font does,
// at a fraction of its size.
TEST(TextFont, TheShownCharactersAloneDrawEveryCellAlike) {
  const pc98::Font& whole = host::textFont();
  const pc98::Font shown = whole.only(pc98::shownCharacters());
  EXPECT_LT(shown.glyphCount(), whole.glyphCount() / 5);
  EXPECT_EQ(shown.glyph(U'音').width, 16);
  pc98::Graphics graphics;
  pc98::MouseDriver mouse;
  pc98::TextLayer text;
  text.cursorShown = false;
  text.functionKeysShown = false;
  pc98::Frame a, b;
  size_t differing = 0;
  // Every code, a screenful at a time: one-cell codes in a cell, two-cell
  // codes across two.
  for (uint32_t code = 0; code < 0x10000;) {
    for (auto& row : text.cells) {
      for (int column = 0; column < pc98::TextLayer::columns; ++column) {
        const uint16_t c = uint16_t(code < 0x10000 ? code++ : ' ');
        if (pc98::textCharacterWidth(c) == 2 && column + 1 < pc98::TextLayer::columns) {
          row[column] = {c, pc98::textWhite, pc98::TextCellLeft};
          row[++column] = {c, pc98::textWhite, pc98::TextCellRight};
        } else {
          row[column] = {pc98::textCharacterWidth(c) == 2 ? uint16_t(' ') : c, pc98::textWhite,
                         pc98::TextCellSingle};
        }
      }
    }
    pc98::renderScreen({graphics, text, mouse}, whole, a, false);
    pc98::renderScreen({graphics, text, mouse}, shown, b, false);
    differing += a.pixels != b.pixels;
  }
  EXPECT_EQ(differing, 0u) << "screens drawn otherwise";
}

// The same glyphs, row for row, from the cache as from the .hex file.
void expectSameGlyphs(const pc98::Font& a, const pc98::Font& b) {
  EXPECT_EQ(a.glyphCount(), b.glyphCount());
  EXPECT_EQ(a.skippedLines(), b.skippedLines());
  size_t different = 0;
  for (char32_t c = 0; c < 0x10000; ++c) {
    const pc98::Glyph x = a.glyph(c), y = b.glyph(c);
    if (x.width != y.width || (x.width && std::memcmp(x.rows, y.rows, size_t(x.width) * 2) != 0))
      ++different;
  }
  EXPECT_EQ(different, 0u);
}

TEST(FontCache, HoldsTheGlyphsOfTheHexFileItWasMadeFrom) {
  TemporaryFolder folder;
  const std::string hex =
      "0041:0000000018242442427E424242420000\n"
      "not a glyph\n"
      "00FF:00000000000000000000000000000000\n"
      "97F3:0100010001007FFC00000000000000000FE00820082008200FE008200FE00820\n";
  folder.write("font.hex", hex);
  std::string error;
  ASSERT_TRUE(host::writeFontCache(folder.file("font.hex"), folder.file("font.glyphs"), error))
      << error;
  pc98::Font cached;
  ASSERT_TRUE(host::readFontCache(folder.file("font.glyphs"), folder.file("font.hex"), cached));
  expectSameGlyphs(cached, pc98::Font::fromHex(hex));
  EXPECT_EQ(cached.glyph(U'音').width, 16);

  // The package's own font, whole.
  ASSERT_TRUE(host::writeFontCache(host::unifontJapanesePath, folder.file("jp.glyphs"), error))
      << error;
  ASSERT_TRUE(host::readFontCache(folder.file("jp.glyphs"), host::unifontJapanesePath, cached));
  expectSameGlyphs(cached, host::textFont());
}

// A cache that no longer matches its .hex file, or that is damaged, is
// not used (the program reads the .hex file instead).
TEST(FontCache, IsRefusedWhenStaleOrDamaged) {
  TemporaryFolder folder;
  folder.write("font.hex",
               "0041:0000000018242442427E424242420000\n0042:0000000018242442427E424242420000\n");
  std::string error;
  ASSERT_TRUE(host::writeFontCache(folder.file("font.hex"), folder.file("font.glyphs"), error))
      << error;
  const std::string whole = folder.read("font.glyphs");
  pc98::Font font;
  struct Case {
    const char* what;
    std::string cache;
  };
  for (const Case& c :
       {Case{"cut short", whole.substr(0, whole.size() - 5)}, Case{"one byte more", whole + "x"},
        Case{"only the stamp", whole.substr(0, whole.find('\n', whole.find('\n') + 1) + 1)},
        Case{"empty", ""}, Case{"another file", "0041:0000000018242442427E424242420000\n"}}) {
    folder.write("bad.glyphs", c.cache);
    EXPECT_FALSE(host::readFontCache(folder.file("bad.glyphs"), folder.file("font.hex"), font))
        << c.what;
    EXPECT_FALSE(host::readFontCacheAlone(folder.file("bad.glyphs"), font)) << c.what;
  }
  // Damaged glyph records: a width that is no glyph's, codes out of order.
  const size_t records = whole.find('\n', whole.find('\n') + 1) + 1 + 8;
  for (size_t at : {records + 2, records + 3}) {
    std::string bad = whole;
    bad[at] = char(at == records + 2 ? 12 : 0x40);
    folder.write("bad.glyphs", bad);
    EXPECT_FALSE(host::readFontCache(folder.file("bad.glyphs"), folder.file("font.hex"), font))
        << at;
  }
  EXPECT_TRUE(host::readFontCache(folder.file("font.glyphs"), folder.file("font.hex"), font));
  // The .hex file changed since.
  folder.write("font.hex", "0041:0000000018242442427E424242420000\n");
  EXPECT_FALSE(host::readFontCache(folder.file("font.glyphs"), folder.file("font.hex"), font));
  // The web page carries the cache alone and reads it whatever it was made of.
  ASSERT_TRUE(host::readFontCacheAlone(folder.file("font.glyphs"), font));
  EXPECT_EQ(font.glyph(U'B').width, 8);
  EXPECT_FALSE(host::writeFontCache(folder.file("missing.hex"), folder.file("x.glyphs"), error));
}

}  // namespace

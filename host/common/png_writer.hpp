// Screenshots and other pictures as PNG files, through libpng: with a
// palette of the picture's colours (8-bit RGB when there are more than
// 256), no time stamp, so that the same picture always gives the same
// bytes. Encoded for speed rather than size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/screen/screen.hpp"

namespace host {

// Writes through a temporary file beside path, so that a failed write
// leaves no half file. false with a message when it fails.
bool writePng(const std::string& path, const pc98::Frame& frame, std::string& error);
// A screen of palette indices, as the same screen in RGB would be written.
bool writePng(const std::string& path, const pc98::IndexedFrame& frame, std::string& error);
// Several screens one below the other: 640 x 400 N.
// Written as output_file.hpp has it ("-" standard output where allowed).
bool writePng(const std::string& path, const std::vector<const pc98::Frame*>& frames,
              std::string& error, bool dashIsStandardOutput = false);
// A picture of any size: width x height pixels, 0xRRGGBB, rows top first.
bool writePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels,
              std::string& error);

}  // namespace host

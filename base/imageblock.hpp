// An ImageBlock is a byte buffer: width W and height H as little-endian
// 16-bit numbers, then H line records of three plane rows (blue, red,
// green) of B = W / 8 + 1 bytes each, the first pixel in bit 7 of the
// first byte, bits beyond the W pixels 0. The fourth plane is not stored.
// display/raster.hpp gets and puts them.
#pragma once

#include <cstdint>

using ImageBlock = uint8_t;
constexpr int imageBlockHeaderBytes = 4;  // width, height: 16 bits each, little-endian

#pragma once
// Little-endian fields of disk structures (boot sectors, FATs, directory
// entries, partition tables, image headers), read and written byte by byte
// so that any alignment and any host order will do.

#include <cstdint>

namespace pc98 {

inline uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t le32(const uint8_t* p) { return uint32_t(le16(p)) | uint32_t(le16(p + 2)) << 16; }
inline void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

}  // namespace pc98

// The YM2203 register writes of a playback as an S98 sound log (version
// 3), the format in which PC-98 music is kept as the chips heard it:
//
//   0x00 "S983"             0x04 sync numerator    0x08 sync denominator
//   0x0C 0 (no compression) 0x10 tag offset        0x14 data offset
//   0x18 loop offset (0: the song plays once)      0x1C device count: 1
//   0x20 the device: type 2 (OPN, YM2203), clock 3,993,600 Hz (the sound
//        board's), panning 0, 0          (integers 32-bit little-endian)
//
// One sync lasts numerator / denominator seconds: 1 / 44,100 here, so that
// every write falls on the sample of the VGM of the same play.
//
// Data: 0x00 rr vv writes vv to register rr of device 0 (the OPN; its SSG
// registers are 0x00..0x0F); 0xFF waits one sync; 0xFE n waits n + 2
// syncs, n written seven bits a byte, least significant first, bit 7 set
// on all but the last; 0xFD ends the data.
//
// The tag after the data: "[S98]", the UTF-8 byte-order mark, lines
// "key=value" each ended by 0x0A (title, system, s98by), then a 0 byte.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/export/vgm_writer.hpp"

namespace songtools {

constexpr uint32_t s98SyncDenominator = vgmSampleRate;

// The same writes, moments and length as vgmFile makes of the song.
std::vector<uint8_t> s98File(const VgmSong& song);

}  // namespace songtools

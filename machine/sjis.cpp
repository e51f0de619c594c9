#include "machine/sjis.hpp"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "machine/utf8.hpp"

namespace pc98 {

namespace {

// One conversion descriptor per direction and thread.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  std::optional<std::string> run(std::string_view in) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out(in.size() * 4 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    while (srcLeft > 0) {
      if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) {
        return std::nullopt;
      }
    }
    out.resize(out.size() - dstLeft);
    return out;
  }

 private:
  iconv_t cd_;
};

Converter& toUtf8() {
  thread_local Converter c("UTF-8", "CP932");
  return c;
}
Converter& toSjis() {
  thread_local Converter c("CP932", "UTF-8");
  return c;
}

}  // namespace

std::optional<std::string> sjisToUtf8(std::string_view sjis) { return toUtf8().run(sjis); }
std::optional<std::string> utf8ToSjis(std::string_view utf8) { return toSjis().run(utf8); }

namespace {

char32_t convertOne(std::string_view bytes) {
  auto utf8 = sjisToUtf8(bytes);
  return utf8 ? onlyUtf8Character(*utf8) : 0;
}

// Every character of the code page, converted once: the text layer looks
// characters up for each cell it shows.
struct CharacterTable {
  char32_t single[256] = {};
  std::vector<char32_t> pairs = std::vector<char32_t>(0x10000);  // lead << 8 | trail

  CharacterTable() {
    for (int b = 0; b < 256; ++b) {
      if (isSjisLeadByte(uint8_t(b))) continue;
      const char c = char(b);
      single[b] = convertOne(std::string_view(&c, 1));
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!isSjisLeadByte(uint8_t(lead))) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        const char pair[2] = {char(lead), char(trail)};
        pairs[size_t(lead << 8 | trail)] = convertOne(std::string_view(pair, 2));
      }
    }
  }
};

const CharacterTable& characterTable() {
  static const CharacterTable table;
  return table;
}

}  // namespace

char32_t sjisCharToUnicode(unsigned char lead, unsigned char trail) {
  const CharacterTable& t = characterTable();
  return isSjisLeadByte(lead) ? t.pairs[size_t(lead << 8 | trail)] : t.single[lead];
}

}  // namespace pc98

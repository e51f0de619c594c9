#include "machine/sjis.hpp"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <vector>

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

char32_t sjisCharToUnicode(unsigned char lead, unsigned char trail) {
  char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  auto utf8 = sjisToUtf8(std::string_view(bytes, isSjisLeadByte(lead) ? 2 : 1));
  if (!utf8 || utf8->empty()) return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8->data());
  if (s[0] < 0x80) return s[0];
  if ((s[0] & 0xE0) == 0xC0 && utf8->size() >= 2) return char32_t((s[0] & 0x1F) << 6 | (s[1] & 0x3F));
  if ((s[0] & 0xF0) == 0xE0 && utf8->size() >= 3)
    return char32_t((s[0] & 0x0F) << 12 | (s[1] & 0x3F) << 6 | (s[2] & 0x3F));
  if ((s[0] & 0xF8) == 0xF0 && utf8->size() >= 4)
    return char32_t((s[0] & 0x07) << 18 | (s[1] & 0x3F) << 12 | (s[2] & 0x3F) << 6 | (s[3] & 0x3F));
  return 0;
}

}  // namespace pc98

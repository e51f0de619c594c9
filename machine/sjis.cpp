#include "machine/sjis.hpp"

#include <iconv.h>

#include <atomic>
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

// Both encodings hold the 128 ASCII codes as they are: a text of them
// alone (most file names) needs no converter, so a run that meets no
// other never loads the code page's.
bool onlyAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

std::optional<std::string> sjisToUtf8(std::string_view sjis) {
  return onlyAscii(sjis) ? std::string(sjis) : toUtf8().run(sjis);
}
std::optional<std::string> utf8ToSjis(std::string_view utf8) {
  return onlyAscii(utf8) ? std::string(utf8) : toSjis().run(utf8);
}

namespace {

char32_t convertOne(std::string_view bytes) {
  auto utf8 = sjisToUtf8(bytes);
  return utf8 ? onlyUtf8Character(*utf8) : 0;
}

// The characters of the code page, each converted the first time the text
// layer asks for it: a screen shows some hundreds of the seven thousand, and
// converting them all would take a good part of a start. A slot holds the
// character plus one, 0 until it is known; two threads that convert the
// same character store the same value. The table is zero from the start
// (static storage, constant-initialized): only the pages of the
// characters asked for are ever touched.
struct CharacterTable {
  std::atomic<char32_t> single[256] = {};
  std::atomic<char32_t> pairs[0x10000] = {};  // lead << 8 | trail
};

constinit CharacterTable table;

CharacterTable& characterTable() { return table; }

}  // namespace

char32_t sjisCharToUnicode(unsigned char lead, unsigned char trail) {
  CharacterTable& t = characterTable();
  const bool pair = isSjisLeadByte(lead);
  if (pair && (trail < 0x40 || trail > 0xFC)) return 0;
  std::atomic<char32_t>& slot = pair ? t.pairs[size_t(lead << 8 | trail)] : t.single[lead];
  const char32_t known = slot.load(std::memory_order_relaxed);
  if (known) return known - 1;
  const char bytes[2] = {char(lead), char(trail)};
  const char32_t c = convertOne(std::string_view(bytes, pair ? 2 : 1));
  slot.store(c + 1, std::memory_order_relaxed);
  return c;
}

}  // namespace pc98

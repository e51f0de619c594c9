#include "machine/dos/dos_names.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "machine/sjis.hpp"
#include "machine/utf8.hpp"

namespace pc98 {

namespace {

constexpr size_t baseBytes = 8;
constexpr size_t extensionBytes = 3;
constexpr size_t aliasStemBytes = 6;
constexpr uint8_t deletedMark = 0xE5;  // a directory entry's first byte: the entry is free
constexpr uint8_t del = 0x7F;

// Single bytes DOS allows in a name it reads (the '.' aside, which parts it).
bool allowedByte(unsigned char c) { return !dosRefusedByte(c) && c != del; }

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Appends a character to a part of at most room bytes; a part once full
// takes nothing more.
void appendCut(std::string& part, bool& full, const char* c, size_t width, size_t room) {
  if (full || part.size() + width > room) {
    full = true;
    return;
  }
  part.append(c, width);
}

bool validUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    if (nextUtf8(s, i) < 0) return false;
  }
  return true;
}

// The Shift-JIS characters of a host name one by one: from UTF-8 (valid,
// as the caller has checked) each character that has a Shift-JIS form,
// from Shift-JIS bytes each whole character. Characters without a form are
// left out.
std::vector<std::string> sjisCharacters(const std::string& host, bool inSjis) {
  std::vector<std::string> out;
  for (size_t i = 0; i < host.size();) {
    const unsigned char c = static_cast<unsigned char>(host[i]);
    if (inSjis) {
      const size_t n = isSjisLeadByte(c) && i + 1 < host.size() ? 2 : 1;
      out.push_back(host.substr(i, n));
      i += n;
      continue;
    }
    const size_t from = i;
    if (nextUtf8(host, i) < 0) i = from + 1;
    if (auto s = utf8ToSjis(std::string_view(host).substr(from, i - from))) out.push_back(*s);
  }
  return out;
}

// What a part of an alias keeps of some characters: those DOS allows,
// ASCII letters in upper case, at most room bytes.
std::string aliasPart(const std::vector<std::string>& chars, size_t from, size_t to, size_t room) {
  std::string part;
  bool full = false;
  for (size_t i = from; i < to; ++i) {
    std::string c = chars[i];
    if (c.size() == 1) {
      if (!allowedByte(static_cast<unsigned char>(c[0])) || c[0] == '.') continue;
      c[0] = upper(c[0]);
    } else if (c.size() != 2 || !isSjisLeadByte(static_cast<unsigned char>(c[0]))) {
      continue;
    }
    appendCut(part, full, c.data(), c.size(), room);
  }
  return part;
}

std::string cutToBytes(const std::string& sjis, size_t room) {
  std::string out;
  bool full = false;
  for (size_t i = 0; i < sjis.size();) {
    const size_t w = isSjisLeadByte(static_cast<unsigned char>(sjis[i])) ? 2 : 1;
    appendCut(out, full, sjis.data() + i, w, room);
    i += w;
  }
  return out;
}

std::string upperAscii(std::string s) {
  for (char& c : s) c = upper(c);
  return s;
}

bool matchPart(const char* p, const char* pe, const char* n, const char* ne) {
  while (p < pe) {
    if (*p == '*') {
      for (const char* k = ne; k >= n; --k) {
        if (matchPart(p + 1, pe, k, ne)) return true;
      }
      return false;
    }
    if (n == ne)
      return *p == '?' && matchPart(p + 1, pe, n, ne);  // '?' also matches nothing at the end
    if (*p != '?' && *p != *n) return false;
    ++p;
    ++n;
  }
  return n == ne;
}

void splitAtLastDot(const std::string& s, std::string& base, std::string& ext) {
  size_t dot = s.rfind('.');
  if (dot == std::string::npos) {
    base = s;
    ext.clear();
  } else {
    base = s.substr(0, dot);
    ext = s.substr(dot + 1);
  }
}

}  // namespace

bool dosRefusedByte(unsigned char c) {
  return c <= 0x20 || std::strchr("\"*+,/:;<=>?[\\]|", c) != nullptr;
}

std::optional<std::string> dosParseName(const std::string& name) {
  std::string base, extension;
  bool inExtension = false, full = false;
  for (size_t i = 0; i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (isSjisLeadByte(c)) {
      if (i + 1 >= name.size()) return std::nullopt;  // a lead byte alone
      appendCut(inExtension ? extension : base, full, name.data() + i, 2,
                inExtension ? extensionBytes : baseBytes);
      i += 2;
      continue;
    }
    if (c == '.') {
      if (inExtension) return std::nullopt;
      inExtension = true;
      full = false;
    } else if (!allowedByte(c)) {
      return std::nullopt;
    } else {
      appendCut(inExtension ? extension : base, full, name.data() + i, 1,
                inExtension ? extensionBytes : baseBytes);
    }
    ++i;
  }
  if (base.empty()) return std::nullopt;
  return extension.empty() ? base : base + "." + extension;
}

bool dosNameHeldAsItIs(const std::string& name) {
  const auto parsed = dosParseName(name);
  return parsed && *parsed == name;
}

std::string dosNameKey(const std::string& name) {
  std::string key = name;
  for (size_t i = 0; i < key.size(); ++i) {
    if (isSjisLeadByte(static_cast<unsigned char>(key[i]))) {
      ++i;  // the trail byte is no letter
      continue;
    }
    key[i] = upper(key[i]);
  }
  return key;
}

bool dosNamesEqual(const std::string& a, const std::string& b) {
  return a.size() == b.size() && dosNameKey(a) == dosNameKey(b);
}

std::vector<std::string> hostDosNames(const std::vector<std::string>& hostNames) {
  const size_t count = hostNames.size();
  std::vector<std::string> dos(count);
  std::vector<std::string> own(count);  // the Shift-JIS form, when DOS holds it
  std::vector<bool> mapsBack(count, false), inSjis(count, false);
  for (size_t i = 0; i < count; ++i) {
    const std::string& h = hostNames[i];
    if (h == "." || h == "..") continue;
    std::optional<std::string> sjis;
    if (validUtf8(h)) {
      sjis = utf8ToSjis(h);
      if (sjis) {
        const auto back = sjisToUtf8(*sjis);
        mapsBack[i] = back && *back == h;
      }
    } else if (sjisToUtf8(h)) {
      sjis = h;  // already Shift-JIS: served as its bytes are
      inSjis[i] = true;
      mapsBack[i] = true;
    }
    if (sjis && dosNameHeldAsItIs(*sjis)) own[i] = *sjis;
  }
  std::unordered_set<std::string> takenKeys;
  auto isTaken = [&](const std::string& n) { return takenKeys.count(dosNameKey(n)) != 0; };
  auto take = [&](const std::string& n) { takenKeys.insert(dosNameKey(n)); };
  // Names that map back keep their own form, even two alike but for case
  // (the exact spelling tells them apart), unless the very bytes are taken
  // (a name in UTF-8 and the same in raw Shift-JIS); a look-alike yields to
  // them all.
  std::unordered_set<std::string> exact;
  for (size_t i = 0; i < count; ++i) {
    if (!own[i].empty() && mapsBack[i] && exact.insert(own[i]).second) dos[i] = own[i];
  }
  for (size_t i = 0; i < count; ++i) {
    if (!dos[i].empty()) take(dos[i]);
  }
  for (size_t i = 0; i < count; ++i) {
    if (!own[i].empty() && !mapsBack[i] && !isTaken(own[i])) {
      dos[i] = own[i];
      take(dos[i]);
    }
  }

  std::vector<size_t> order;
  for (size_t i = 0; i < count; ++i) {
    if (dos[i].empty() && hostNames[i] != "." && hostNames[i] != "..") order.push_back(i);
  }
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return hostNames[a] < hostNames[b]; });
  for (size_t i : order) {
    // The extension follows the last '.', unless that begins the name.
    const std::string& host = hostNames[i];
    const size_t dot = host.rfind('.');
    const bool split = dot != std::string::npos && dot > 0;
    const auto stemChars = sjisCharacters(split ? host.substr(0, dot) : host, inSjis[i]);
    const auto extensionChars =
        split ? sjisCharacters(host.substr(dot + 1), inSjis[i]) : std::vector<std::string>{};
    std::string stem = aliasPart(stemChars, 0, stemChars.size(), aliasStemBytes);
    const std::string extension =
        aliasPart(extensionChars, 0, extensionChars.size(), extensionBytes);
    if (stem.empty()) stem = "_";
    for (int n = 1;; ++n) {
      const std::string tail = "~" + std::to_string(n);
      std::string alias = cutToBytes(stem, baseBytes - tail.size()) + tail;
      if (!extension.empty()) alias += "." + extension;
      if (!isTaken(alias)) {
        dos[i] = alias;
        take(alias);
        break;
      }
    }
  }
  return dos;
}

bool dosNameMatches(const std::string& pattern, const std::string& name) {
  std::string pb, pe, nb, ne;
  splitAtLastDot(upperAscii(pattern), pb, pe);
  splitAtLastDot(upperAscii(name), nb, ne);
  return matchPart(pb.data(), pb.data() + pb.size(), nb.data(), nb.data() + nb.size()) &&
         matchPart(pe.data(), pe.data() + pe.size(), ne.data(), ne.data() + ne.size());
}

bool fatShortName(const std::string& name, std::string& shortName) {
  std::string part[2];
  const size_t limit[2] = {baseBytes, extensionBytes};
  bool full[2] = {false, false};  // a character did not fit: the rest is cut off
  int p = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (isSjisLeadByte(c)) {
      if (i + 1 >= name.size()) return false;
      appendCut(part[p], full[p], name.data() + i, 2, limit[p]);
      ++i;
    } else if (c == '.') {
      if (p == 1) return false;
      p = 1;
    } else if (dosRefusedByte(c)) {
      return false;
    } else {
      const char u = upper(char(c));
      appendCut(part[p], full[p], &u, 1, limit[p]);
    }
  }
  if (part[0].empty()) return false;
  shortName = part[0] + std::string(baseBytes - part[0].size(), ' ') + part[1] +
              std::string(extensionBytes - part[1].size(), ' ');
  if (static_cast<unsigned char>(shortName[0]) == deletedMark) shortName[0] = 0x05;
  return true;
}

std::string shortNameKey(const uint8_t* raw) {
  std::string s(reinterpret_cast<const char*>(raw), baseBytes + extensionBytes);
  if (static_cast<unsigned char>(s[0]) == 0x05) s[0] = char(deletedMark);
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // A lead byte ending the base has no trail byte there.
    if (isSjisLeadByte(c) && i + 1 < s.size() && i != baseBytes - 1) {
      ++i;
    } else {
      s[i] = upper(s[i]);
    }
  }
  return s;
}

std::string dosNameShown(std::string_view sjis) {
  std::string shown;
  auto escape = [&](std::string_view bytes) {
    for (unsigned char b : bytes) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      shown += hex;
    }
  };
  for (size_t i = 0; i < sjis.size();) {
    const unsigned char c = static_cast<unsigned char>(sjis[i]);
    const size_t n = isSjisLeadByte(c) && i + 1 < sjis.size() ? 2 : 1;
    const std::string_view one = sjis.substr(i, n);
    i += n;
    if (c < 0x80) {
      if (c < 0x20 || c == del || c == '\\')
        escape(one);
      else
        shown += char(c);
      continue;
    }
    const auto utf8 = sjisToUtf8(one);
    const char32_t u = utf8 ? onlyUtf8Character(*utf8) : 0;
    const auto back = utf8 ? utf8ToSjis(*utf8) : std::nullopt;
    if (u < 0xA0 || !back || *back != one) {
      escape(one);
    } else {
      shown += *utf8;
    }
  }
  return shown;
}

std::optional<std::string> dosNameFromShown(std::string_view shown) {
  auto hexDigit = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
  };
  std::string sjis, text;  // text: the run of characters not yet converted
  auto convert = [&] {
    if (text.empty()) return true;
    auto s = utf8ToSjis(text);
    if (!s) return false;
    sjis += *s;
    text.clear();
    return true;
  };
  for (size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == '\\' && i + 3 < shown.size() && shown[i + 1] == 'x' &&
        hexDigit(shown[i + 2]) >= 0 && hexDigit(shown[i + 3]) >= 0) {
      if (!convert()) return std::nullopt;
      sjis += char(hexDigit(shown[i + 2]) << 4 | hexDigit(shown[i + 3]));
      i += 3;
    } else {
      text += shown[i];
    }
  }
  if (!convert()) return std::nullopt;
  return sjis;
}

}  // namespace pc98

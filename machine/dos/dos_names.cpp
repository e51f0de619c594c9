#include "machine/dos/dos_names.hpp"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "machine/sjis.hpp"

namespace pc98 {

namespace {

constexpr size_t baseBytes = 8;
constexpr size_t extensionBytes = 3;
constexpr size_t aliasStemBytes = 6;

// Single bytes DOS allows in a name (the '.' aside, which parts it).
bool allowedByte(unsigned char c) {
  if (c <= 0x20 || c == 0x7F) return false;
  return std::strchr("\"*+,/:;<=>?[\\]|", c) == nullptr;
}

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

bool validUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

// The Shift-JIS characters of a host name one by one: from UTF-8 each
// character that has a Shift-JIS form, from Shift-JIS bytes each whole
// character. Characters without a form are left out.
std::vector<std::string> sjisCharacters(const std::string& host, bool inSjis) {
  std::vector<std::string> out;
  for (size_t i = 0; i < host.size();) {
    const unsigned char c = static_cast<unsigned char>(host[i]);
    size_t n;
    if (inSjis) {
      n = isSjisLeadByte(c) && i + 1 < host.size() ? 2 : 1;
      out.push_back(host.substr(i, n));
    } else {
      n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
      if (auto s = utf8ToSjis(host.substr(i, n))) out.push_back(*s);
    }
    i += n;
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

}  // namespace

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

}  // namespace pc98

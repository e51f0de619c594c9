/*
 * Converts text and key names to bytes for type to queue and take to drain; both advance changes,
 * so a key-pending test can tell a queue it has already seen.
 */
#include "machine/keyboard/keyboard.hpp"

#include <algorithm>

#include "machine/sjis.hpp"
#include "machine/utf8.hpp"

namespace pc98 {

std::string typedTextToSjis(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    // A three-byte lead with one byte left gives 1, so i never passes the end.
    const size_t n = std::min(utf8Length(uint8_t(utf8[i])), utf8.size() - i);
    if (auto sjis = utf8ToSjis(utf8.substr(i, n))) out += *sjis;
    i += n;
  }
  return out;
}

std::optional<std::string_view> namedKeyBytes(std::string_view name) {
  for (const NamedKey& k : NamedKeys) {
    if (k.name == name) return k.bytes;
  }
  return std::nullopt;
}

void Keyboard::type(std::string_view bytes) {
  for (char c : bytes) queue.push_back(uint8_t(c));
  changes += bytes.size();
}

int Keyboard::take() {
  if (queue.empty()) return -1;
  // Unsigned, so a queued 0xFF returns 255, distinct from the empty queue's -1.
  const int b = queue.front();
  queue.pop_front();
  ++changes;
  return b;
}

}  // namespace pc98

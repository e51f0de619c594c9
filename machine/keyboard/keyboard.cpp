#include "machine/keyboard/keyboard.hpp"

namespace pc98 {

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
  const int b = queue.front();
  queue.pop_front();
  ++changes;
  return b;
}

}  // namespace pc98

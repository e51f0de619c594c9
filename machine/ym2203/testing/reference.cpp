/*
 * Locates the reference material, parses a text stream into a list of writes, and feeds that list
 * to a chip while rendering it. readStream checks the ranges, so playStream can narrow values
 * without checks of its own. The list stays in file order from one to the other; nothing sorts it.
 */
#include "machine/ym2203/testing/reference.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pc98::fmtest {

std::string findReferenceDir(const std::string& sourceDir) {
  // An empty variable counts as unset; a set one is returned without a look for streams/ in it.
  if (const char* env = std::getenv("TAVRI_FM_REFERENCE"); env && *env) return env;
  const std::filesystem::path dir =
      std::filesystem::path(sourceDir) / "machine" / "ym2203" / "testing" / "reference";
  std::error_code ec;
  return std::filesystem::is_directory(dir / "streams", ec) ? dir.string() : std::string();
}

bool readStream(const std::string& dir, const std::string& name, std::vector<StreamWrite>& writes,
                std::string& error) {
  const std::string path = dir + "/streams/" + name + ".txt";
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  writes.clear();
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (line.empty()) continue;
    std::istringstream fields(line);
    int sample = 0, value = 0;
    std::string reg;
    // The register is read as text because it is hexadecimal, while sample and value are decimal:
    // "0 28 241" writes 0xF1 to register 0x28.
    if (!(fields >> sample >> reg >> value) || sample < 0 || value < -1 || value > 255) {
      error = path + ":" + std::to_string(lineNumber) + ": not a write: " + line;
      return false;
    }
    char* end = nullptr;
    const long address = std::strtol(reg.c_str(), &end, 16);
    if (*end || address < 0 || address > 255) {
      error = path + ":" + std::to_string(lineNumber) + ": bad register: " + reg;
      return false;
    }
    writes.push_back({sample, uint8_t(address), value});
  }
  return true;
}

void playStream(Ym2203Fm& chip, const std::vector<StreamWrite>& writes, int16_t* out, int count) {
  size_t next = 0;
  int done = 0;
  while (done < count) {
    // Writes sharing a sample go in together, in list order. Afterwards the next write lies beyond
    // done, so each pass renders at least one sample. A write at sample count or later is not
    // played.
    while (next < writes.size() && writes[next].sample <= done) {
      const StreamWrite& w = writes[next++];
      if (w.value < 0) {
        chip.selectPrescaler(w.reg);
      } else {
        chip.write(w.reg, uint8_t(w.value));
      }
    }
    // Render up to the next write in one run.
    const int until = next < writes.size() ? std::min(count, writes[next].sample) : count;
    chip.render(out + done, until - done);
    done = until;
  }
}

}  // namespace pc98::fmtest

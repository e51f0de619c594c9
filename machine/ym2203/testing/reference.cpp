/*
 * Finds the folder of reference data, parses a stream and a raw render out of it, and replays a
 * stream into a chip. The path findReferenceDir returns is what both readers take as `dir`.
 * readStream keeps the file's order without sorting, and playStream relies on that order being by
 * sample.
 */
#include "machine/ym2203/testing/reference.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pc98::fmtest {

std::string findReferenceDir(const std::string& sourceDir) {
  // An empty variable counts as unset; a set one is returned without a look at the disk.
  if (const char* env = std::getenv("TAVRI_FM_REFERENCE"); env && *env) return env;
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::absolute(sourceDir, ec);
  for (; !dir.empty(); dir = dir.parent_path()) {
    const std::filesystem::path candidate = dir.parent_path() / "shared" / "fm-reference";
    if (std::filesystem::is_directory(candidate / "streams", ec)) return candidate.string();
    // The root is its own parent, so without this the walk up would not end.
    if (dir == dir.parent_path()) break;
  }
  return {};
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
    // SAMPLE and VALUE are decimal while REG is hex: "0 a4 34" puts 34 into register 0xA4.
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

bool readRender(const std::string& dir, const std::string& name, std::vector<int16_t>& samples,
                std::string& error) {
  const std::string path = dir + "/renders/" + name + ".raw";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  samples.resize(bytes.size() / 2);
  // An odd last byte is dropped by the halved size. Bytes 34 FF make 0xFF34, which is -204.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return true;
}

void playStream(Ym2203Fm& chip, const std::vector<StreamWrite>& writes, int16_t* out, int count) {
  size_t next = 0;
  int done = 0;
  while (done < count) {
    // Due writes go in first, so the next one lies after `done` and each run renders at least one
    // sample. Writes at 0 and 100 with a count of 150 give the runs 0-100 and 100-150.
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

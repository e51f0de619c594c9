// Every committed input of the fuzz targets, the starting corpus and the
// inputs that once broke a rule, run through its target as an ordinary
// test, so that what a fuzz run found stays found.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/targets.hpp"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputsOf(const fs::path& folder) {
  std::vector<fs::path> files;
  if (!fs::is_directory(folder)) return files;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.is_regular_file()) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FuzzInputs : public ::testing::TestWithParam<fuzzing::NamedTarget> {};

TEST_P(FuzzInputs, EachKeepsItsTargetsRules) {
  const fs::path fuzz = fs::path(TAVRI_SOURCE_DIR) / "fuzz";
  const auto corpus = inputsOf(fuzz / "corpus" / GetParam().name);
  EXPECT_FALSE(corpus.empty()) << "no corpus for " << GetParam().name;
  auto inputs = corpus;
  for (const auto& f : inputsOf(fuzz / "found" / GetParam().name)) inputs.push_back(f);
  for (const fs::path& file : inputs) {
    SCOPED_TRACE(file.string());
    const std::string bytes = bytesOf(file);
    GetParam().run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
}

std::string targetName(const ::testing::TestParamInfo<fuzzing::NamedTarget>& target) {
  return target.param.name;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzInputs, ::testing::ValuesIn(fuzzing::Targets), targetName);

}  // namespace

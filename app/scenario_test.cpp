// The editor end to end: every script of app/scenarios run under the
// headless runner, its checks made as its moments come (app/testing/
// scenario.hpp). Each scenario runs in a folder of its own under the
// build tree, where its screenshots stay to be looked at.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/scenario.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path scenarioFolder = fs::path(TAVRI_SOURCE_DIR) / "app" / "scenarios";

// The scripts' names, as the build found them in the folder.
std::vector<std::string> scenarioNames() {
  std::vector<std::string> names;
  std::string all = TAVRI_SCENARIOS;
  for (size_t at = 0; at < all.size();) {
    const size_t comma = std::min(all.find(',', at), all.size());
    names.push_back(all.substr(at, comma - at));
    at = comma + 1;
  }
  return names;
}

class ScenarioTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ScenarioTest, RunsWithEveryCheckHolding) {
  const fs::path script = scenarioFolder / (GetParam() + ".txt");
  apptest::Scenario scenario;
  std::string error;
  ASSERT_TRUE(scenario.load(script.string(), error)) << error;

  // A fresh current directory: the editor's DOS folder, and where the
  // screenshots go.
  const fs::path out = fs::path(TAVRI_BINARY_DIR) / "scenarios" / GetParam();
  fs::remove_all(out);
  fs::create_directories(out);
  ASSERT_EQ(chdir(out.c_str()), 0);

  EXPECT_EQ(scenario.run({}), 0);
  for (const std::string& f : scenario.failures()) ADD_FAILURE() << f;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ScenarioTest, ::testing::ValuesIn(scenarioNames()),
                         [](const ::testing::TestParamInfo<std::string>& test) {
                           return test.param;
                         });

}  // namespace

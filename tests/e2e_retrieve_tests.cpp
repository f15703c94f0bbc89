// Retrieve CardFile end to end: the file chooser's answer decides which
// cardfile is open afterwards.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/fixture_cardfiles.h"
#include "tests/support/headless.h"

namespace {

namespace fs = std::filesystem;
namespace fx = tv::testsupport;

constexpr char kContinue[] = "key Enter\n";
// CardFiles, Retrieve CardFile (its first item).
constexpr char kRetrieve[] = "key Alt\nkey Right\nkey Right\nkey Right\nkey Enter\n";
// Find, Next Card: moves only while a cardfile is open.
constexpr char kNext[] = "key Alt\nkey Right\nkey Enter\n";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class RetrieveEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;  // short paths: a cardfile name holds at most 80 characters
    dir = fs::temp_directory_path() / ("tvr" + std::to_string(getpid()) + "_" + std::to_string(++serial));
    fs::remove_all(dir);
    fs::create_directories(dir / "run");
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    ASSERT_TRUE(fs::exists(fx::tallyvaneBinary())) << "build the tallyvane target first";
    ASSERT_EQ(fx::makeCardfile((dir / "PEOPLE.TYF").string(), fx::fixtureDesign(), {"Ann", "Bob"}).size(), 2u);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir);  // kept for inspection otherwise
  }

  // The run's working folder is where the chooser starts.
  fx::HeadlessRun run(const std::string& script) {
    fx::HeadlessOptions o;
    o.workDir = (dir / "run").string();
    o.args = {(dir / "PEOPLE.TYF").string()};
    return fx::runHeadless(script, o);
  }

  fs::path dir;
};

TEST_F(RetrieveEndToEnd, EscInTheChooserKeepsTheOpenCardfile) {
  auto r = run(std::string(kContinue) + kRetrieve + "screen chooser.txt\nkey Esc\n" + kNext);
  std::ifstream in(dir / "run" / "chooser.txt");
  const std::string chooser((std::istreambuf_iterator<char>(in)), {});
  EXPECT_TRUE(contains(chooser, "Change Drive")) << chooser;
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  EXPECT_TRUE(contains(r.screenText, "Bob")) << r.screenText;
}

TEST_F(RetrieveEndToEnd, AFileThatIsNotACardfileIsRefusedAndLeavesNoneOpen) {
  std::ofstream(dir / "run" / "NOTES.TYF") << "These are plain notes, not cards.\n";
  // The chooser lists the parent folder first, then the file.
  auto r = run(std::string(kContinue) + kRetrieve + "key Down\nkey Enter\nscreen message.txt\nkey Enter\n" + kNext);
  std::ifstream in(dir / "run" / "message.txt");
  const std::string message((std::istreambuf_iterator<char>(in)), {});
  EXPECT_TRUE(contains(message, "This File does not appear to be a")) << message;
  EXPECT_TRUE(contains(message, "CardFile.  Make sure that the file"));
  // Afterwards nothing is open: no card, and Next Card does nothing.
  EXPECT_FALSE(contains(r.screenText, "Name:")) << r.screenText;
  EXPECT_FALSE(contains(r.screenText, "Ann"));
  EXPECT_FALSE(contains(r.screenText, "Bob"));
  // The refused file is left as it was.
  std::ifstream notes(dir / "run" / "NOTES.TYF");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(notes)), {}), "These are plain notes, not cards.\n");
}

TEST_F(RetrieveEndToEnd, ACardfileChosenReplacesTheOpenOne) {
  ASSERT_EQ(fx::makeCardfile((dir / "run" / "OTHER.TYF").string(), fx::fixtureDesign(), {"Zoe"}).size(), 1u);
  auto r = run(std::string(kContinue) + kRetrieve + "key Down\nkey Enter\n");
  EXPECT_TRUE(contains(r.screenText, "Zoe")) << r.screenText;
  EXPECT_FALSE(contains(r.screenText, "Ann"));
  // The cardfile left was closed properly: it opens again as it was.
  EXPECT_EQ(fx::readCardNames((dir / "PEOPLE.TYF").string()), (std::vector<std::string>{"Ann", "Bob"}));
  EXPECT_FALSE(fs::exists(dir / "~LW~1"));
}

}  // namespace

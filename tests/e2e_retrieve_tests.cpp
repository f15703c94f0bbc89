// Retrieve CardFile end to end: the file chooser's answer decides which
// cardfile is open afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/e2e.h"
#include "tests/support/fixture_cardfiles.h"

namespace {

namespace fs = std::filesystem;
namespace fx = tv::testsupport;
using fx::contains;
using fx::kContinue;
using tv::data::ShellCommand;

class RetrieveEndToEnd : public fx::EndToEndTest {
 protected:
  // Made when the test runs: the shell's menu tables are not ready while
  // this file's globals are initialised.
  const std::string kRetrieve = fx::menuPick(ShellCommand::RetrieveCardfile);
  // Moves only while a cardfile is open.
  const std::string kNext = fx::menuPick(ShellCommand::NextCard);

  void SetUp() override {
    EndToEndTest::SetUp();
    ASSERT_EQ(fx::makeCardfile(path("PEOPLE.TYF"), fx::fixtureDesign(), {"Ann", "Bob"}).size(), 2u);
  }

  // The run's working folder is where the chooser starts.
  fx::HeadlessRun run(const std::string& script) const { return EndToEndTest::run({path("PEOPLE.TYF")}, script); }
};

TEST_F(RetrieveEndToEnd, EscInTheChooserKeepsTheOpenCardfile) {
  fs::create_directories(dir / "run" / "dir.x");  // a folder with an extension is never listed
  fs::create_directories(dir / "run" / "plain");
  ASSERT_EQ(fx::makeCardfile(inRun("LISTED.TYF"), fx::fixtureDesign(), {"Zoe"}).size(), 1u);
  auto r = run(std::string(kContinue) + kRetrieve + "screen chooser.txt\nkey Esc\n" + kNext);
  const std::string chooser = shot(r, "chooser.txt");
  EXPECT_TRUE(contains(chooser, "Change Drive")) << chooser;
  EXPECT_TRUE(contains(chooser, "LISTED.TYF")) << chooser;
  EXPECT_TRUE(contains(chooser, "plain")) << chooser;
  EXPECT_FALSE(contains(chooser, "dir.x")) << chooser;
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  EXPECT_TRUE(contains(r.screenText, "Bob")) << r.screenText;
}

TEST_F(RetrieveEndToEnd, AFileThatIsNotACardfileIsRefusedAndLeavesNoneOpen) {
  std::ofstream(dir / "run" / "NOTES.TYF") << "These are plain notes, not cards.\n";
  // The chooser lists the parent folder first, then the file.
  auto r = run(std::string(kContinue) + kRetrieve + "key Down\nkey Enter\nscreen message.txt\nkey Enter\n" + kNext);
  const std::string message = shot(r, "message.txt");
  EXPECT_TRUE(contains(message, "This File does not appear to be a")) << message;
  EXPECT_TRUE(contains(message, "CardFile.  Make sure that the file"));
  // Afterwards nothing is open: no card, and Next Card does nothing.
  EXPECT_FALSE(contains(r.screenText, "Name:")) << r.screenText;
  EXPECT_FALSE(contains(r.screenText, "Ann"));
  EXPECT_FALSE(contains(r.screenText, "Bob"));
  // The refused file is left as it was.
  EXPECT_EQ(fx::readText(inRun("NOTES.TYF")), "These are plain notes, not cards.\n");
}

TEST_F(RetrieveEndToEnd, ACardfileChosenReplacesTheOpenOne) {
  ASSERT_EQ(fx::makeCardfile(inRun("OTHER.TYF"), fx::fixtureDesign(), {"Zoe"}).size(), 1u);
  auto r = run(std::string(kContinue) + kRetrieve + "key Down\nkey Enter\n");
  EXPECT_TRUE(contains(r.screenText, "Zoe")) << r.screenText;
  EXPECT_FALSE(contains(r.screenText, "Ann"));
  // The cardfile left was closed properly: it opens again as it was.
  EXPECT_EQ(fx::readCardNames(path("PEOPLE.TYF")), (std::vector<std::string>{"Ann", "Bob"}));
  EXPECT_FALSE(fs::exists(dir / "~LW~1"));
}

}  // namespace

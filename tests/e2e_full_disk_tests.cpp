// A card that cannot be stored for want of disk space is not dropped in
// silence: the error box says so, and Try Again stores what was typed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store/format.h"
#include "tests/support/e2e.h"
#include "tests/support/fixture_cardfiles.h"

namespace {

namespace fs = std::filesystem;
namespace fx = tv::testsupport;
using tv::data::ShellCommand;
using Names = std::vector<std::string>;

constexpr char kDiskFull[] = "The disk is full!!!";

class FullDiskEndToEnd : public fx::EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    Names names;
    for (int i = 0; i < 2000; ++i) names.push_back("Person " + std::to_string(i));
    fx::makeCardfile(path("PEOPLE.TYF"), fx::fixtureDesign(), names);
    // The program may write nothing past the cardfile's data: the next
    // card's record, written there, meets a full disk.
    std::string bytes = fx::readText(path("PEOPLE.TYF"));
    ASSERT_GE(bytes.size(), tv::store::kHeaderSize);
    limit = tv::store::CardfileHeader(reinterpret_cast<uint8_t*>(bytes.data()), tv::store::kHeaderSize).tableOffset();
    ASSERT_GT(limit, 16384u);  // room for the screen dumps
  }
  fx::HeadlessRun run(const std::string& script) const {
    fx::HeadlessOptions o;
    o.fileSizeLimitBytes = limit;
    return EndToEndTest::run({path("PEOPLE.TYF")}, script, o);
  }
  uint64_t limit = 0;
};

TEST_F(FullDiskEndToEnd, ANewCardThatCannotBeStoredShowsTheDiskFullBox) {
  const std::string newCard = std::string(fx::kContinue) + fx::menuPick(ShellCommand::NewCard) +
                              "key Enter\ntype Zed\nkey Enter\nkey Tab\nkey Enter\n" +  // typed, then Continue
                              "key Enter\n";                                            // Insert in Current
  // Try Again meets the same full disk: the box comes back.
  auto again = run(newCard + "screen box.txt\nkey Enter\nscreen again.txt\n");
  EXPECT_EQ(again.exitCode, 2) << again.stderrText;
  EXPECT_TRUE(fx::contains(shot(again, "box.txt"), kDiskFull)) << shot(again, "box.txt");
  EXPECT_TRUE(fx::contains(shot(again, "again.txt"), kDiskFull)) << shot(again, "again.txt");

  // Cancel gives the card up and leaves the cardfile as it was.
  auto cancel = run(newCard + "key Tab\nkey Enter\nscreen after.txt\n" + fx::leaveScript());
  EXPECT_EQ(cancel.exitCode, 0) << cancel.stderrText;
  EXPECT_FALSE(fx::contains(shot(cancel, "after.txt"), kDiskFull));
  EXPECT_EQ(fx::readCardNames(path("PEOPLE.TYF")).value_or(Names{}).size(), 2000u);
}

TEST_F(FullDiskEndToEnd, CompactOnAFullDiskSaysSoAndLeavesTheCardfileAsItWas) {
  const std::string before = fx::readText(path("PEOPLE.TYF"));
  // The compacted copy is as large as the cardfile: it meets the limit.
  auto r = run(std::string(fx::kContinue) + fx::menuPick(ShellCommand::CompactCardfile) + "screen box.txt\n" +
               "key Tab\nkey Enter\nscreen after.txt\n" + fx::leaveScript());
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_TRUE(fx::contains(shot(r, "box.txt"), kDiskFull)) << shot(r, "box.txt");
  EXPECT_FALSE(fx::contains(shot(r, "after.txt"), kDiskFull));
  EXPECT_TRUE(fx::readText(path("PEOPLE.TYF")) == before);
  for (const auto& e : fs::directory_iterator(path("")))
    EXPECT_FALSE(e.path().filename().string().starts_with("~")) << e.path();
}

}  // namespace

// The option file in-process: read at start-up into the Preference Card,
// written at the end beside itself and renamed over the old one, so that a
// write that fails at any point leaves the old file whole and says so on
// standard error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "cards/card_record.h"
#include "data/program_cards.h"
#include "driver/presenter.h"
#include "driver/screen.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "runtime/runtime.h"
#include "shell/key_choices.h"
#include "shell/menu_bar.h"
#include "shell/shell.h"
#include "store/cardfile.h"
#include "tests/support/fixture_cardfiles.h"

namespace tv::shell {
namespace {

namespace fs = std::filesystem;
namespace fx = tv::testsupport;

// One program run: a runtime and a screen with the welcome screen passed.
struct ProgramRun {
  // The presenter, display and option path are set before the start, and Enter is already queued
  // because nobody is there to press a key at the welcome screen.
  explicit ProgramRun(const std::string& optionFile) {
    screen.setPresenter(&input);
    rt.setDisplay(&screen);
    rt.optionFilePath = optionFile;
    input.pushKey(driver::kKeyEnter);
    runtime::startRuntime(rt, 0);
    shell.startUp();
  }
  // The order of these members matters: the screen takes the runtime's arena and the shell takes
  // the runtime, so the runtime is built first and destroyed last.
  runtime::Runtime rt{runtime::RuntimeSettings{1 << 20, ""}};
  driver::QueuePresenter input;
  driver::Screen screen{driver::ScreenSettings{25, false}, &rt.arena()};
  Shell shell{rt};
};

class OptionFileTest : public ::testing::Test {
 protected:
  OptionFileTest() {
    // The process id keeps test programs running side by side out of each other's folder.
    dir = fs::temp_directory_path() / ("tv_option_file_" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  ~OptionFileTest() override {
    // Drops a fault plan still in force if a test ended early, so that it cannot reach the next
    // test.
    platform::clearFileFaults();
    fs::remove_all(dir);
  }
  // The fixture makes dir but not the tallyvane folder inside it; that is left to the program's
  // first save.
  std::string optionFile() const { return (dir / "tallyvane" / "TY.SYN").string(); }
  // Gives the option byte from the file on disk, or 0xFF if no record can be read, so a lost file
  // fails the comparison with 0x05.
  uint8_t storedOptions() const {
    auto r = fx::readPreferenceRecord(optionFile());
    return r ? (*r)[153] : 0xFF;
  }
  fs::path dir;
};

TEST_F(OptionFileTest, AWriteThatFailsAnywhereLeavesTheOldFileAndSaysSo) {
  {
    ProgramRun first(optionFile());
    first.shell.preferenceOptions = PreferenceOption::kConfirmDeletions | PreferenceOption::kWrapHorizontally;
    first.shell.leave();
  }
  ASSERT_EQ(storedOptions(), 0x05);
  bool written = false;
  // Fails write 1, then write 2 and so on, until n lies past the last write of leave() and the new
  // settings get through. If leave() made 7 writes, tries 1 to 7 would fail and try 8 would end
  // the loop. The bound of 200 stops a save that never succeeds.
  for (uint64_t n = 1; n < 200 && !written; ++n) {
    ProgramRun run(optionFile());
    EXPECT_EQ(run.shell.preferenceOptions, 0x05) << "write " << n;  // read back at start-up
    run.shell.preferenceOptions = PreferenceOption::kWrapVertically;
    ::testing::internal::CaptureStderr();
    platform::FileFaultPlan plan;
    plan.failWrite = n;
    // Set after start-up, so that the fault strikes the save in leave().
    platform::setFileFaults(plan);
    run.shell.leave();
    // Cleared before the file is read back, so the check itself runs without faults.
    platform::clearFileFaults();
    const std::string err = ::testing::internal::GetCapturedStderr();
    const uint8_t stored = storedOptions();
    written = stored == PreferenceOption::kWrapVertically;
    if (!written) {
      EXPECT_EQ(stored, 0x05) << "write " << n << ": the old file is gone or damaged";
      EXPECT_NE(err.find("the settings could not be saved"), std::string::npos) << "write " << n;
    } else {
      EXPECT_EQ(err, "") << "write " << n;
    }
    // The new file is written beside the old one, so a leftover would show up here as a second
    // name.
    for (const auto& e : fs::directory_iterator(dir / "tallyvane"))
      EXPECT_EQ(e.path().filename(), "TY.SYN") << "write " << n << " left " << e.path();
    if (!written) {
      // Put the old settings back for the next try: this run wrote nothing.
      ASSERT_EQ(storedOptions(), 0x05);
    }
  }
  EXPECT_TRUE(written);
}

TEST_F(OptionFileTest, TwentySixKeysComeBackAtTheNextStart) {
  {
    ProgramRun first(optionFile());
    PreferenceRecord keys = first.shell.preferences();
    ASSERT_TRUE(keys.valid());
    // Odd character codes go to item 1 and even ones to item 2: Y is 89 and Z is 90, so these are
    // the last keys given to each item.
    for (char c = 'A'; c <= 'Z'; ++c)
      ASSERT_TRUE(assignControlKey(keys, first.shell.menuBlock(), driver::ctrlLetter(c), 4, c % 2 ? 1 : 2));
    first.shell.leave();
  }
  ProgramRun next(optionFile());
  const PreferenceRecord keys = next.shell.preferences();
  ASSERT_EQ(keys.count(), 26);
  EXPECT_EQ(keys.key(25), driver::ctrlLetter('Z'));
  const std::span<uint8_t> block = next.shell.menuBlock();
  // The item stays 26 characters wide; the key mark fills its last two cells.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data() + menuItemOffset(block, 4, 1))),
            " Retrieve CardFile      ^Y");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data() + menuItemOffset(block, 4, 2))),
            " New CardFile           ^Z");
}

// A file that reads but does not hold together (here a key for a menu item
// that does not exist) is not used: the start takes the defaults, and they
// are what is written back.
TEST_F(OptionFileTest, AFileThatReadsButDoesNotHoldTogetherIsReplacedByTheDefaults) {
  {
    ProgramRun first(optionFile());
    PreferenceRecord keys = first.shell.preferences();
    ASSERT_TRUE(keys.valid());
    ASSERT_TRUE(assignControlKey(keys, first.shell.menuBlock(), driver::ctrlLetter('B'), 4, 1));
    first.shell.leave();
  }
  {
    platform::Arena arena(1 << 20);
    const platform::ArenaRef card =
        cards::copyCardToArena(arena, data::programCard(data::ProgramCard::kPreferenceCard));
    store::CardfileHandle h;
    ASSERT_EQ(store::OpenCardfile(store::OpenMode::kOpenMatching, h, optionFile(), arena, card),
              store::OpenResult::kSuccess);
    ASSERT_EQ(store::ReadCard(h), store::CardResult::kSuccess);
    // A view onto the handle's value area, filled by ReadCard, so the change below is what
    // WriteCard stores.
    PreferenceRecord stored(h.valueArea().first(kPreferenceRecordBytes));
    const int b = stored.indexOfKey(driver::ctrlLetter('B'));
    // A negative index means the key is absent, and would put the write below in front of the
    // table.
    ASSERT_GE(b, 0);
    // Each key has a two-byte entry, so the entry for index 3 starts at byte 6.
    storeLE<uint16_t>(stored.optionTable().data() + 2 * b, 0x0909);  // menu 9, item 9
    ASSERT_EQ(store::WriteCard(h), store::CardResult::kSuccess);
    store::closeUnchecked(h);
  }
  {
    ProgramRun next(optionFile());
    EXPECT_LT(next.shell.preferences().indexOfKey(driver::ctrlLetter('B')), 0);
    const std::span<uint8_t> block = next.shell.menuBlock();
    const std::string item(reinterpret_cast<const char*>(block.data() + menuItemOffset(block, 4, 1)));
    EXPECT_EQ(item.find("^B"), std::string::npos) << item;
    next.shell.leave();
  }
  auto written = fx::readPreferenceRecord(optionFile());
  ASSERT_TRUE(written);
  EXPECT_LT(
      PreferenceRecord(std::span<uint8_t>(*written).first(kPreferenceRecordBytes)).indexOfKey(driver::ctrlLetter('B')),
      0);
}

TEST_F(OptionFileTest, AFolderThatCannotBeMadeIsReportedAndTheProgramEndsNormally) {
  { std::ofstream(dir / "tallyvane") << "a file where the folder should be"; }
  // A plain file now holds the folder's name, so the folder cannot be created when the settings
  // are saved.
  ProgramRun run(optionFile());
  ::testing::internal::CaptureStderr();
  run.shell.leave();
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("the settings could not be saved in " + optionFile()),
            std::string::npos);
}

}  // namespace
}  // namespace tv::shell

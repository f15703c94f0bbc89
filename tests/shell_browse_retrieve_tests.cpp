// Retrieve CardFile in-process, the file chooser run on a screen fed from a
// key queue. The chooser starts in the current folder: each test works in
// a folder of its own and goes back afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "driver/presenter.h"
#include "driver/screen.h"
#include "runtime/runtime.h"
#include "shell/browse.h"
#include "shell/cardfile_open.h"
#include "shell/commands_shared.h"
#include "shell/retrieve.h"
#include "store/cardfile.h"
#include "store/cardfile_handles.h"
#include "tests/support/fixture_cardfiles.h"

namespace tv::shell {
namespace {

namespace fs = std::filesystem;
namespace fx = testsupport;
using namespace driver;

// Unlike a runtime without a display, this one has a screen whose keys come from a queue, so the
// chooser can be worked through. Each test begins with PEOPLE.TYF open, which lets it tell a
// cardfile that was kept from one that was replaced.
class RetrieveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;
    dir = fs::temp_directory_path() / ("tvt" + std::to_string(getpid()) + "_" + std::to_string(++serial));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The folder is noted before it is changed, so TearDown can return to it.
    before = fs::current_path();
    fs::current_path(dir);
    screen.setPresenter(&input);
    rt.setDisplay(&screen);
    runtime::startRuntime(rt, 0);
    handleNumber = store::registerCardfileHandle(rt, &handle);
    attachBrowsing(rt, handleNumber, &options);
    data::ShellVariablesView v = shellVars(rt);
    v.cardfileState() = v.searchState() = v.linkState() = 1;
    ASSERT_EQ(fx::makeCardfile((dir / "PEOPLE.TYF").string(), fx::fixtureDesign(), {"Ann", "Bob"}).size(), 2u);
    setText(rt, "CardfileName", (dir / "PEOPLE.TYF").string());
    OpenNamedCardfile(rt);
    ASSERT_EQ(v.cardfileState(), 2);
    // A retrieval is expected to set this back to 1. Starting from 2 shows whether that happened
    // or the state was left alone.
    v.linkState() = 2;
  }
  void TearDown() override {
    CloseCurrentCardfile(rt);
    store::unregisterCardfileHandle(rt, handleNumber);
    // The process leaves the folder before it is deleted.
    fs::current_path(before);
    fs::remove_all(dir);
  }
  void keys(std::initializer_list<KeyCode> ks) {
    for (KeyCode k : ks) input.pushKey(k);
  }
  data::ShellVariablesView vars() { return shellVars(rt); }

  fs::path dir, before;
  runtime::Runtime rt{runtime::RuntimeSettings{4 << 20, ""}};
  QueuePresenter input;
  // The screen holds pointers to the runtime's arena and to the key queue. Declared after both, it
  // is destroyed before them.
  Screen screen{ScreenSettings{25, false}, &rt.arena()};
  store::CardfileHandle handle;
  uint32_t handleNumber = 0;
  uint8_t options = 0x01;
};

TEST_F(RetrieveTest, EscKeepsTheOpenCardfileAndGivesBackItsBlocks) {
  // The save areas and free memory are noted with PEOPLE.TYF already open, so any difference
  // afterwards comes from the chooser.
  const int saveAreas = rt.windows.saveAreaCount;
  const uint32_t freeBefore = rt.arena().freeParagraphs();
  keys({kKeyEsc});
  retrieveCardfile(rt);
  EXPECT_EQ(vars().helpTopic(), kHelpTopicRetrieve);
  EXPECT_EQ(vars().chooserResult(), 2);
  EXPECT_EQ(vars().cardfileState(), 2);
  EXPECT_TRUE(handle.isOpen());
  EXPECT_EQ(vars().linkState(), 2);  // untouched: nothing was retrieved
  EXPECT_EQ(rt.windows.saveAreaCount, saveAreas);
  EXPECT_EQ(rt.arena().freeParagraphs(), freeBefore);
}

TEST_F(RetrieveTest, AChosenCardfileReplacesTheOpenOne) {
  fs::create_directories(dir / "sub");
  ASSERT_EQ(fx::makeCardfile((dir / "sub" / "OTHER.TYF").string(), fx::fixtureDesign(), {"Zoe"}).size(), 1u);
  // PEOPLE.TYF stays in the parent folder, so the chooser's list here holds just the one cardfile
  // and a single step down reaches it.
  fs::current_path(dir / "sub");
  // The list: the parent folder, then OTHER.TYF.
  keys({kKeyDown, kKeyEnter});
  retrieveCardfile(rt);
  EXPECT_EQ(vars().chooserResult(), 1);
  EXPECT_EQ(textOf(vars().cardfileName()), (dir / "sub" / "OTHER.TYF").string());
  EXPECT_EQ(vars().cardfileState(), 2);
  // The way back along links belonged to the cardfile that was replaced, so the state goes from 2
  // to 1.
  EXPECT_EQ(vars().linkState(), 1);
  EXPECT_EQ(vars().cardCount(), 1);
  EXPECT_FALSE(fs::exists(dir / "~LW~1"));  // PEOPLE.TYF was closed
}

// PEOPLE.TYF is given up as soon as a file is chosen. When that file then proves not to be a
// cardfile, the state is 1 and the earlier cardfile does not come back.
TEST_F(RetrieveTest, AFileThatIsNotACardfileLeavesNoneOpen) {
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "sub" / "NOTES.TYF") << "plain notes";
  fs::current_path(dir / "sub");
  // If no message box came up, the last Enter would stay in the queue and the count of pending
  // keys would be 1.
  keys({kKeyDown, kKeyEnter, kKeyEnter});  // the file, then the message box's Cancel
  retrieveCardfile(rt);
  EXPECT_EQ(vars().openResult(), store::OpenResult::kNotCardfile);
  EXPECT_EQ(vars().cardfileState(), 1);
  EXPECT_FALSE(handle.isOpen());
  EXPECT_EQ(input.pending(), 0u);  // the message box waited for its answer
}

}  // namespace
}  // namespace tv::shell

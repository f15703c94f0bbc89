/*
 * Runs the open and save choosers on scripted input and checks the path they return, the text they
 * show and the tones they sound. The fixture makes a temporary folder tree and a runtime with a
 * screen, and the presenter behind that screen hands out queued keys and clicks, noting the
 * screen's text at each wait. Input has to be queued before run(), which returns only once the
 * chooser is done. Noted screens and tones pile up through a whole test, so checks after a loop
 * cover all of its cases.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/file_chooser.h"
#include "driver/screen.h"
#include "platform/directory.h"
#include "runtime/runtime.h"

namespace {

namespace fs = std::filesystem;
using namespace tv::dialogs;
using namespace tv::driver;

// Input from a list; the screen's text is noted at every wait, and tones
// are heard.
class ScriptedPresenter : public Presenter {
 public:
  // Not owned. While it is null, waits are answered but no screen text is noted.
  Screen* screen = nullptr;
  std::deque<InputEvent> input;
  std::vector<std::string> screens;
  std::vector<int> tones;

  void present(const Frame&) override {}
  InputEvent nextInput(const Frame&, bool wait) override {
    // A poll gets an empty event and takes nothing from the script, so the script moves on only
    // when the chooser waits.
    if (!wait) return {};
    // Noted before the event is taken, so each entry shows the result of the events before it.
    if (screen) screens.push_back(screen->textDump());
    // A script that has run out closes the window at every further wait; a chooser that wants more
    // input than expected then ends instead of hanging the test.
    if (input.empty()) return {InputKind::Quit};
    InputEvent e = input.front();
    input.pop_front();
    return e;
  }
  void tone(int pitch, int) override { tones.push_back(pitch); }

  void keys(std::initializer_list<KeyCode> ks) {
    for (KeyCode k : ks) input.push_back({InputKind::Key, k});
  }
  void text(std::string_view t) {
    for (char c : t) input.push_back({InputKind::Key, keyForCharacter(uint8_t(c))});
  }
  // Cells are 8 by 8 pixels and the 4 aims at the middle: column 52 gives x = 52 * 8 + 4 = 420.
  // Press and release fall on the same point.
  void clickCell(int row, int column) {
    input.push_back({InputKind::MousePress, 0, column * 8 + 4, row * 8 + 4, 1});
    input.push_back({InputKind::MouseRelease, 0, column * 8 + 4, row * 8 + 4, 1});
  }
};

class ChooserDialogTest : public ::testing::Test {
 protected:
  ChooserDialogTest() : rt_(settings()), screen_(ScreenSettings{}, &rt_.arena()) {
    // mkdtemp writes the folder's real name over the six X's, so it needs a string it may change.
    std::string tmpl = (fs::temp_directory_path() / "tv-dialog-XXXXXX").string();
    root_ = mkdtemp(tmpl.data());
    fs::create_directories(root_ + "/sub");
    // other.txt does not match *.tyf and must stay out of the list; the key counts in the tests
    // rely on that. The capitals of y.TYF test that the pattern ignores case.
    for (const char* f : {"x.tyf", "y.TYF", "other.txt", "sub/inner.tyf"}) std::ofstream(root_ + "/" + f) << "x";
    presenter_.screen = &screen_;
    screen_.setPresenter(&presenter_);
    rt_.setDisplay(&screen_);
    // Allocated here, before run() counts the free paragraphs, so it does not show up as a
    // difference. The 32 must agree with workParagraphs in request().
    work_ = rt_.arena().allocate(32);
  }
  ~ChooserDialogTest() override {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  static tv::runtime::RuntimeSettings settings() {
    tv::runtime::RuntimeSettings s;
    s.memoryBytes = 4 << 20;
    return s;
  }
  // Home and current folder are both the temporary one, so the choosers start there whatever
  // folder the tests are run from.
  ChooserRequest request(std::string suggested = {}) {
    ChooserRequest r;
    r.pattern = "*.tyf";
    r.suggested = std::move(suggested);
    r.workBuffer = work_;
    r.workParagraphs = 32;
    tv::platform::PlaceSources places;
    places.home = root_;
    places.current = root_;
    r.placeSources = places;
    return r;
  }
  // Runs a chooser and checks what every chooser must leave as it was.
  ChooserResult run(bool open, const ChooserRequest& r) {
    // Drawn before the first dump, so that a box which fails to put back what it covered shows up
    // as a changed text.
    screen_.drawText(12, 20, "BEHIND THE BOX");
    std::string before = screen_.textDump();
    std::string folder = tv::platform::currentFolder();
    uint32_t freeBefore = rt_.arena().freeParagraphs();
    ChooserResult result = open ? chooseFileToOpen(rt_, r) : chooseFileToSave(rt_, r);
    EXPECT_EQ(screen_.textDump(), before);
    EXPECT_EQ(tv::platform::currentFolder(), folder);
    EXPECT_EQ(rt_.arena().freeParagraphs(), freeBefore);
    EXPECT_EQ(rt_.windows.saveAreaCount, 0);
    return result;
  }
  bool seen(std::string_view text) const {
    for (const std::string& s : presenter_.screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }

  // rt_ has to stay declared before screen_: members are built in this order, and the screen is
  // given the runtime's arena.
  tv::runtime::Runtime rt_;
  Screen screen_;
  ScriptedPresenter presenter_;
  std::string root_;
  tv::platform::ArenaRef work_ = tv::platform::kNoRef;
};

TEST_F(ChooserDialogTest, OpenChooserReturnsTheChosenFilesWholePath) {
  struct Case {
    const char* what;
    std::vector<KeyCode> keys;
    std::string path;
  } cases[] = {
      // List: parent, sub, x.tyf, y.TYF.
      {"file in the folder", {kKeyDown, kKeyDown, kKeyEnter}, "/x.tyf"},
      {"pattern ignores case", {kKeyEnd, kKeyEnter}, "/y.TYF"},
      {"into a folder", {kKeyDown, kKeyEnter, kKeyDown, kKeyEnter}, "/sub/inner.tyf"},
      {"into a folder and out by the parent entry",
       {kKeyDown, kKeyEnter, kKeyEnter, kKeyDown, kKeyDown, kKeyEnter},
       "/x.tyf"},
      // Up-arrow drive button wraps from the home place to the root; the
      // down-arrow one comes back.
      {"drive buttons", {kKeyTab, kKeyEnter, kKeyRight, kKeyEnter, kKeyTab, kKeyDown, kKeyDown, kKeyEnter}, "/x.tyf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Keys left over from a case that ended early would otherwise be read by the next one.
    presenter_.input.clear();
    for (KeyCode k : c.keys) presenter_.keys({k});
    ChooserResult r = run(true, request());
    EXPECT_EQ(r.outcome, ChooserOutcome::Chosen);
    EXPECT_EQ(r.path, root_ + c.path);
  }
  EXPECT_TRUE(seen(" " + root_ + " "));  // the title
  EXPECT_TRUE(seen("Change Drive"));
  EXPECT_TRUE(seen("inner.tyf"));
  // Found in the drive buttons case, which passes through the root; this relies on the machine
  // having an /etc folder.
  EXPECT_TRUE(seen("etc"));  // the root's folders, after the drive button
}

TEST_F(ChooserDialogTest, OpenChooserCancels) {
  struct Case {
    const char* what;
    std::vector<KeyCode> keys;
  } cases[] = {{"Esc on the list", {kKeyEsc}},
               {"Esc on the buttons", {kKeyTab, kKeyEsc}},
               {"Cancel button", {kKeyTab, kKeyLeft, kKeyEnter}},
               {"window closed", {}}};
  // The last case queues nothing, so its first wait already gets Quit.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    presenter_.input.clear();
    for (KeyCode k : c.keys) presenter_.keys({k});
    EXPECT_EQ(run(true, request()).outcome, ChooserOutcome::Cancelled);
  }
  presenter_.input.clear();
  presenter_.clickCell(19 + rt_.screen.centreOffset, 52);  // on "Cancel" while the list has the focus
  EXPECT_EQ(run(true, request()).outcome, ChooserOutcome::Cancelled);
}

TEST_F(ChooserDialogTest, PathTooLongForTheCallerSoundsTwoTonesAndStaysOpen) {
  ChooserRequest r = request();
  // The chosen path is root_ plus the 6 bytes of "/x.tyf", more than the 3 allowed here. The Esc
  // at the end of the script then leaves the chooser that stayed open.
  r.maxPathBytes = root_.size() + 3;
  presenter_.keys({kKeyDown, kKeyDown, kKeyEnter, kKeyEsc});
  EXPECT_EQ(run(true, r).outcome, ChooserOutcome::Cancelled);
  EXPECT_EQ(presenter_.tones, (std::vector<int>{330, 220}));
}

TEST_F(ChooserDialogTest, NoDisplayOrNoMemoryCancelsAtOnce) {
  ChooserRequest r = request();
  // Counted from this call on; the work buffer was allocated in the constructor, so it does not
  // use up the count.
  rt_.arena().failAllocationAfter(1);  // the box's save area
  presenter_.keys({kKeyDown, kKeyDown, kKeyEnter});
  EXPECT_EQ(run(true, r).outcome, ChooserOutcome::Cancelled);
  // All three keys are still queued: the chooser gave up before its first wait.
  EXPECT_EQ(presenter_.input.size(), 3u);
  rt_.setDisplay(nullptr);
  EXPECT_EQ(chooseFileToSave(rt_, request("a.tyf")).outcome, ChooserOutcome::Cancelled);
}

TEST_F(ChooserDialogTest, SaveChooserBuildsThePathFromFolderAndTypedName) {
  struct Case {
    const char* what;
    std::string suggested;
    // A function instead of a key list, since the cases mix typed text with keys.
    std::function<void(ScriptedPresenter&)> input;
    std::string path;
  } cases[] = {
      {"suggestion kept", root_ + "/sub/Old Name.tyf  ", [](ScriptedPresenter& p) { p.keys({kKeyEnter}); },
       root_ + "/sub/Old Name.tyf"},
      {"typed name", "",
       [](ScriptedPresenter& p) {
         p.text("new.tyf");
         p.keys({kKeyTab, kKeyEnter});
       },
       root_ + "/new.tyf"},
      {"edited name", root_ + "/ab.tyf",
       [](ScriptedPresenter& p) {
         // The cursor starts behind the suggested name: four Backspaces take ".tyf" off "ab.tyf",
         // and the typed text follows "ab".
         p.keys({kKeyBackspace, kKeyBackspace, kKeyBackspace, kKeyBackspace});
         p.text("cd.tyf");
         p.keys({kKeyEnter});
       },
       root_ + "/abcd.tyf"},
      {"absolute name typed", "",
       [](ScriptedPresenter& p) {
         // A name that starts with a slash is used as it is, without the folder in front.
         p.text("/tmp/elsewhere.tyf");
         p.keys({kKeyEnter});
       },
       "/tmp/elsewhere.tyf"},
      {"folder list: into sub and Continue", root_ + "/name.tyf",
       [](ScriptedPresenter& p) {
         // Tab reaches the first button, which saves, and Right the one that opens the folder
         // list. Down skips the parent entry to sub, and Right then Enter presses Continue. Left
         // goes back to the saving button.
         p.keys({kKeyTab, kKeyRight, kKeyEnter, kKeyDown, kKeyEnter, kKeyRight, kKeyEnter, kKeyLeft, kKeyEnter});
       },
       root_ + "/sub/name.tyf"},
      {"folder list: into sub and Esc goes back", root_ + "/name.tyf",
       [](ScriptedPresenter& p) {
         // Esc drops the step into sub, so the name is saved in the folder shown before the list
         // was opened.
         p.keys({kKeyTab, kKeyRight, kKeyEnter, kKeyDown, kKeyEnter, kKeyEsc, kKeyLeft, kKeyEnter});
       },
       root_ + "/name.tyf"},
      {"Parent folder", root_ + "/sub/name.tyf",
       [](ScriptedPresenter& p) {
         p.keys({kKeyTab, kKeyRight, kKeyRight, kKeyEnter, kKeyLeft, kKeyLeft, kKeyEnter});
       },
       root_ + "/name.tyf"},
      {"Home folder", "/name.tyf",
       [](ScriptedPresenter& p) {
         // The suggestion lies in the root, so only the Home folder button, three to the right of
         // the first, can bring root_ into the path.
         p.keys({kKeyTab, kKeyRight, kKeyRight, kKeyRight, kKeyEnter, kKeyLeft, kKeyLeft, kKeyLeft, kKeyEnter});
       },
       root_ + "/name.tyf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    presenter_.input.clear();
    c.input(presenter_);
    ChooserResult r = run(false, request(c.suggested));
    EXPECT_EQ(r.outcome, ChooserOutcome::Chosen);
    EXPECT_EQ(r.path, c.path);
    // An unread key would mean the chooser closed sooner than the script expects.
    EXPECT_TRUE(presenter_.input.empty());
  }
  EXPECT_TRUE(seen(" Save A File "));
  EXPECT_TRUE(seen("File will be saved in:"));
  EXPECT_TRUE(seen("Old Name.tyf"));
  EXPECT_TRUE(seen("Parent folder"));
  EXPECT_TRUE(seen("Home folder"));
  EXPECT_FALSE(seen("Drive"));
}

TEST_F(ChooserDialogTest, SaveChooserRefusesAnEmptyNameWithTwoTones) {
  presenter_.keys({kKeyEnter});  // Enter with nothing typed
  presenter_.text("n.tyf");
  presenter_.keys({kKeyEnter});  // one Enter on a typed name saves
  ChooserResult r = run(false, request());
  EXPECT_EQ(r.path, root_ + "/n.tyf");
  EXPECT_EQ(presenter_.tones, (std::vector<int>{330, 220}));
  // Left from the first button wraps round to the last one, Cancel.
  presenter_.keys({kKeyTab, kKeyLeft, kKeyEnter});  // " Cancel"
  EXPECT_EQ(run(false, request("x")).outcome, ChooserOutcome::Cancelled);
}

TEST_F(ChooserDialogTest, FolderListWithoutMemoryForItsBoxSoundsTwoTones) {
  rt_.arena().failAllocationAfter(2);  // the save chooser's box gets memory, the folder list's does not
  // The focus stays on the button whose list could not open, so Left and Enter still save, in the
  // unchanged folder.
  presenter_.keys({kKeyTab, kKeyRight, kKeyEnter, kKeyLeft, kKeyEnter});
  ChooserResult r = run(false, request(root_ + "/sub/a.tyf"));
  EXPECT_EQ(r.path, root_ + "/sub/a.tyf");
  EXPECT_EQ(presenter_.tones, (std::vector<int>{330, 220}));
}

TEST_F(ChooserDialogTest, ServicesCopyThePathIntoTheNameBuffer) {
  auto text = [&](std::string_view t, uint32_t paragraphs) {
    tv::platform::ArenaRef ref = rt_.arena().allocate(paragraphs);
    std::memcpy(rt_.arena().ptr(ref), t.data(), t.size());
    return ref;
  };
  tv::platform::ArenaRef pattern = text("*.TYF", 1), name = text("", 5);
  std::string cwd = tv::platform::currentFolder();
  // The service arguments name no places, so the open chooser starts in the process's current
  // folder. It is set back at the end because it belongs to the whole test process.
  ASSERT_EQ(chdir(root_.c_str()), 0);
  tv::runtime::ServiceArgs a;
  a.ref[0] = rt_.plainRef(pattern);
  a.ref[1] = rt_.plainRef(name);
  a.ref[2] = rt_.plainRef(work_);
  a.value[0] = 32;
  a.value[1] = kCardfileTag;
  presenter_.keys({kKeyDown, kKeyDown, kKeyEnter});
  EXPECT_EQ(chooseFileToOpenService(rt_, a), tv::runtime::Flag::Clear);
  EXPECT_EQ(a.result[0], 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rt_.arena().ptr(name))), root_ + "/x.tyf");

  tv::runtime::ServiceArgs s;
  // The save service takes no pattern, so its references sit one place lower than above. The name
  // buffer is both the suggestion and the place for the answer.
  s.ref[0] = rt_.plainRef(name);  // suggests what the open chooser gave
  s.ref[1] = rt_.plainRef(work_);
  s.value[0] = 32;
  // Takes "tyf" off and leaves "x.", which the typed "new" completes.
  presenter_.keys({kKeyBackspace, kKeyBackspace, kKeyBackspace});
  presenter_.text("new");
  presenter_.keys({kKeyEnter});
  EXPECT_EQ(chooseFileToSaveService(rt_, s), tv::runtime::Flag::Clear);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rt_.arena().ptr(name))), root_ + "/x.new");

  presenter_.keys({kKeyEsc});
  EXPECT_EQ(chooseFileToSaveService(rt_, s), tv::runtime::Flag::Set);
  // A cancelled chooser is reported twice over: by the set flag and by FFFFh, where success gave a
  // clear flag and 0.
  EXPECT_EQ(s.result[0], 0xFFFFu);

  // The program's wrapper lends the work buffer itself and gives it back.
  uint32_t freeBefore = rt_.arena().freeParagraphs();
  presenter_.keys({kKeyDown, kKeyDown, kKeyEnter});
  ChooserResult lent = chooseFileToOpenLending(rt_, "*.tyf", kRetrieveWorkParagraphs, kCardfileTag);
  EXPECT_EQ(lent.path, root_ + "/x.tyf");
  EXPECT_EQ(rt_.arena().freeParagraphs(), freeBefore);
  ASSERT_EQ(chdir(cwd.c_str()), 0);
}

}  // namespace

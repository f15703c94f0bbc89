// The help viewer in-process over a key queue: installation outcomes, the
// tone when help is off, what the window gives back on closing, and the
// keys and clicks of the window and its lists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "dialogs/help_viewer.h"
#include "driver/presenter.h"
#include "driver/screen.h"
#include "platform/bytes.h"
#include "runtime/error_box.h"
#include "runtime/runtime.h"
#include "tools/helpc/help_compiler.h"

namespace tv::dialogs {
namespace {

using namespace driver;

// A key queue that keeps the screen text at every wait and counts tones.
struct Recorder : QueuePresenter {
  InputEvent nextInput(const Frame& frame, bool wait) override {
    // The text is kept before the queue hands out its key, so each entry is the screen that the
    // key was an answer to. Calls that only poll are not recorded.
    if (wait) seen.push_back(frameText(frame));
    return QueuePresenter::nextInput(frame, wait);
  }
  void tone(int, int) override { ++tones; }
  std::vector<std::string> seen;
  int tones = 0;
};

// A page source: its title, header lines, and numbered text lines.
std::string pageText(const std::string& title, int lines, const std::string& header = "") {
  // Header lines bring their own line ends, so the added one makes the blank line that closes the
  // header.
  std::string s = "# " + title + "\n" + header + "\n";
  for (int i = 1; i <= lines; ++i) s += title + " line " + std::to_string(i) + "\n";
  return s;
}

class HelpViewerTest : public ::testing::Test {
 protected:
  // The screen gets its key queue and home directory, and the runtime its display, before
  // startRuntime. The process number in the folder's name keeps test runs at the same time apart.
  HelpViewerTest() {
    dir = std::filesystem::temp_directory_path() / ("tv_help_viewer_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    screen.setPresenter(&input);
    screen.setHomeDirectory(dir.string() + "/");
    rt.setDisplay(&screen);
    runtime::startRuntime(rt, 0);
    topicWord = rt.arena().allocate(1);
  }
  ~HelpViewerTest() override { std::filesystem::remove_all(dir); }
  void writeHelp(std::vector<tools::helpc::SourceFile> sources = {}) {
    // The default pages are 1 "One" (topic 5), 2 "Two" (topic 6, related to One and Three) and 3
    // "Three", which has neither topic nor related pages.
    if (sources.empty())
      sources = {{"_contents.md", "# Part\n- one\n- two\n- three\n"},
                 {"one.md", pageText("One", 3, "topics: 5\nindex: shared; single\n")},
                 {"two.md", pageText("Two", 2, "topics: 6\nindex: shared\nrelated: one, three\n")},
                 {"three.md", pageText("Three", 1)}};
    auto r = tools::helpc::compileHelp(sources);
    // A failed ASSERT leaves only writeHelp, not the test that called it.
    ASSERT_TRUE(r.ok()) << r.refusals.front().text();
    std::ofstream(dir / kHelpFileName, std::ios::binary)
        .write(reinterpret_cast<const char*>(r.bytes.data()), std::streamsize(r.bytes.size()));
  }
  // Plays the part of the running program, which keeps its current topic in this word;
  // currentHelpTopic reads it back.
  void setTopic(uint16_t t) { storeLE<uint16_t>(rt.arena().ptr(topicWord), t); }
  bool install() { return installHelp(rt, kHelpFileName, {}, topicWord); }
  void keys(std::initializer_list<KeyCode> ks) {
    for (KeyCode k : ks) input.pushKey(k);
  }
  bool sawText(const std::string& text) const {
    for (const std::string& s : input.seen)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  const std::string& lastSeen() const { return input.seen.back(); }

  std::filesystem::path dir;
  runtime::Runtime rt{runtime::RuntimeSettings{1 << 20, ""}};
  Recorder input;
  // Must be declared after rt, because it is built with a pointer to the arena inside rt.
  Screen screen{ScreenSettings{25, false}, &rt.arena()};
  platform::ArenaRef topicWord = platform::kNoRef;
};

TEST_F(HelpViewerTest, WithoutAFileCancelLeavesHelpOffAndF1OnlySoundsATone) {
  keys({kKeyEnter, kKeyEsc});  // Try Again, then Cancel
  EXPECT_FALSE(install());
  ASSERT_EQ(input.seen.size(), 2u);
  EXPECT_NE(input.seen[1].find("The help file could not be found"), std::string::npos);
  EXPECT_FALSE(helpIsOn(rt));
  EXPECT_EQ(screen.hotKey(), kKeyF1);
  keys({kKeyF1, kKeyEsc});
  // The messages may have sounded tones of their own, so the count is compared with the one before
  // F1.
  const int tones = input.tones;
  // F1 is handled inside waitKey, which then goes on waiting; Esc is queued to let it return.
  screen.waitKey();
  EXPECT_EQ(input.tones, tones + 1);
  EXPECT_FALSE(sawText("Help -- Page"));
}

TEST_F(HelpViewerTest, TryAgainFindsAFileThatHasAppeared) {
  // The first wait (the message) is answered after the file is written.
  struct WriteThenRetry : Recorder {
    std::function<void()> before;
    InputEvent nextInput(const Frame& f, bool wait) override {
      // exchange empties the hook before it runs, so the file is written once, ahead of the first
      // answer.
      if (before) std::exchange(before, nullptr)();
      return Recorder::nextInput(f, wait);
    }
  } retry;
  screen.setPresenter(&retry);
  retry.before = [this] { writeHelp(); };
  retry.pushKey(kKeyEnter);
  EXPECT_TRUE(install());
  // The single Enter was used up and no second key was needed, so the message came up once.
  EXPECT_EQ(retry.pending(), 0u);
}

TEST_F(HelpViewerTest, AFileOfAnotherVersionIsClosedWithoutAWord) {
  writeHelp();
  std::fstream f(dir / kHelpFileName, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(1);
  f.put(char(2));
  // Closing writes out the changed byte; install() would otherwise still read the old version.
  f.close();
  EXPECT_FALSE(install());
  EXPECT_TRUE(input.seen.empty());  // no message, no wait
  keys({kKeyF1, kKeyEsc});
  screen.waitKey();
  EXPECT_EQ(input.tones, 1);
}

TEST_F(HelpViewerTest, ClosingPutsBackTheScreenAndTheDisplaysState) {
  writeHelp();
  ASSERT_TRUE(install());
  // The colours, text style, key list and window are set here to values of the test's own, so that
  // anything help leaves behind shows up in the comparisons below.
  screen.setInk(kRed);
  screen.setPaper(kCyan);
  screen.drawText(10, 10, "under the window");
  const std::array<uint8_t, kTextStyleBytes> style = textStyleBlock({CellFace::Bold, kGreen, kKeepColour});
  ASSERT_TRUE(screen.selectTextStyle(style));
  const KeyCode list[] = {functionKey(2), 0};
  screen.installKeyList(list);
  rt.windows.window = {4, 5, 6, 7};
  const Frame before = screen.frame();
  // A Frame only points at its pixels, so they are copied before help draws over the screen.
  const std::vector<uint8_t> pixels(before.pixels, before.pixels + size_t(before.widthPixels) * before.heightPixels);
  const std::string text = screen.textDump();
  setTopic(6);
  // Topic 6 opens page 2 and Page Down goes to 3. Right and Enter ask for its related topics; it
  // has none, so the first Esc closes the note and the second closes help.
  keys({kKeyPgDn, kKeyRight, kKeyEnter, kKeyEsc, kKeyEsc});
  showHelp(rt, currentHelpTopic(rt));
  ASSERT_TRUE(sawText(" Help -- Page 2 "));
  const Frame after = screen.frame();
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), after.pixels));
  EXPECT_EQ(screen.textDump(), text);
  EXPECT_EQ(screen.ink(), kRed);
  EXPECT_EQ(screen.paper(), kCyan);
  EXPECT_EQ(screen.textStyle(), (TextStyle{CellFace::Bold, kGreen, kKeepColour}));
  // The 0 at the end of the installed list only marks its end and is not among the keys.
  EXPECT_EQ(screen.keyList().keys, std::vector<KeyCode>{functionKey(2)});
  EXPECT_EQ(rt.windows.window.top, 4);
  EXPECT_EQ(rt.windows.window.right, 7);
  EXPECT_EQ(input.pending(), 0u);
}

TEST_F(HelpViewerTest, PagingStopsAtBothEndsAndTheTrackChoosesAPage) {
  writeHelp();
  ASSERT_TRUE(install());
  // Page Up on page 1, Page Down to page 3 and past it, a click at the
  // track's top (page 1) and bottom (page 3), F1 inside help.
  input.pushKey(kKeyPgUp);
  input.pushKey(kKeyPgDn);
  input.pushKey(kKeyPgDn);
  input.pushKey(kKeyPgDn);
  // Clicks are in pixels: cell 76 across and 6 down, 8 pixels each, plus 4 to hit the middle,
  // which gives 612 and 52.
  input.pushClick(76 * 8 + 4, 6 * 8 + 4);
  input.pushClick(76 * 8 + 4, 18 * 8 + 4);
  input.pushKey(kKeyF1);
  input.pushKey(kKeyEsc);
  showHelp(rt, 5);
  // The pages shown, one after another.
  std::vector<std::string> shown;
  for (const std::string& s : input.seen) {
    size_t at = s.find(" Help -- Page ");
    // The searched text is 14 characters long, so the page digit follows at 14; one digit is
    // enough for three pages. A repeated page is noted once, so keys that change nothing, such as
    // F1 inside help, add no entry.
    std::string page = at == std::string::npos ? "" : s.substr(at + 14, 1);
    if (shown.empty() || shown.back() != page) shown.push_back(page);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"1", "2", "3", "1", "3"}));
}

TEST_F(HelpViewerTest, ListsNoteWhenEmptyAndRelatedTopicsListsTitles) {
  writeHelp();
  ASSERT_TRUE(install());
  // Page 1 has no related pages: the note, a key closes it. Page 2 lists
  // "One" and "Three"; Down and Enter opens Three.
  keys({kKeyRight, kKeyEnter, kKeySpace, kKeyPgDn, kKeyEnter, kKeyDown, kKeyEnter, kKeyEsc});
  showHelp(rt, 5);
  EXPECT_TRUE(sawText("There is no Related Topics for this page."));
  EXPECT_TRUE(sawText("Please select a page."));
  // The last wait is the one answered by Esc, so it shows the page that the list led to.
  EXPECT_NE(lastSeen().find(" Help -- Page 3 "), std::string::npos) << lastSeen();
  EXPECT_NE(lastSeen().find("Three line 1"), std::string::npos);
}

TEST_F(HelpViewerTest, ContentsKeysPassOverHeadingsAndMoveBySection) {
  writeHelp({{"_contents.md", "# A\n- p1\n- p2\n# B\n- p3\n# C\n- p4\n"},
             {"p1.md", pageText("P1", 1)},
             {"p2.md", pageText("P2", 1)},
             {"p3.md", pageText("P3", 1)},
             {"p4.md", pageText("P4", 1)}});
  ASSERT_TRUE(install());
  struct Case {
    std::vector<KeyCode> keys;
    int page;
  };
  // The list reads A, p1, p2, B, p3, C, p4 and starts on p1. Two steps down go over B to p3, the
  // section keys land on the first page of a section, and Up on p1 stays there because only a
  // heading lies above.
  const Case cases[] = {
      {{}, 1},
      {{kKeyDown, kKeyDown}, 3},  // over the heading B
      {{kKeyCtrlPgDn}, 3},
      {{kKeyCtrlPgDn, kKeyCtrlPgDn}, 4},
      {{kKeyCtrlEnd, kKeyCtrlPgUp}, 3},
      {{kKeyCtrlEnd}, 4},
      {{kKeyCtrlEnd, kKeyCtrlHome}, 1},
      {{kKeyPgDn}, 4},
      {{kKeyUp}, 1},
  };
  for (const Case& c : cases) {
    input.seen.clear();
    // Two steps right reach the contents button, counted from the first button, where each
    // showHelp starts.
    keys({kKeyRight, kKeyRight, kKeyEnter});
    for (KeyCode k : c.keys) input.pushKey(k);
    keys({kKeyEnter, kKeyEsc});
    showHelp(rt, 0);
    EXPECT_NE(lastSeen().find(" Help -- Page " + std::to_string(c.page) + " "), std::string::npos)
        << "case ending on page " << c.page;
  }
}

TEST_F(HelpViewerTest, BackUpKeepsTheLastNinePagesChosen) {
  writeHelp();
  ASSERT_TRUE(install());
  // Ten pages chosen from the contents (its entries 1, 2, 3 in turn), then
  // Back Up ten times, leaving each list it reopens with Esc: the tenth
  // finds nothing left and does nothing, and Esc closes help.
  keys({kKeyRight, kKeyRight});
  // Counts the waits spent in the lists opened on purpose: i % 3 for the Down keys and one for
  // Enter, 19 over the ten rounds.
  int listWaits = 0;
  for (int i = 0; i < 10; ++i) {
    input.pushKey(kKeyEnter);
    for (int d = 0; d < i % 3; ++d) input.pushKey(kKeyDown);
    input.pushKey(kKeyEnter);
    listWaits += 1 + i % 3;
  }
  input.pushKey(kKeyEnd);
  for (int i = 0; i < 9; ++i) keys({kKeyEnter, kKeyEsc});
  keys({kKeyEnter, kKeyEsc});
  showHelp(rt, 5);
  EXPECT_EQ(input.pending(), 0u);
  int lists = 0;
  for (const std::string& frame : input.seen) lists += frame.find("Please select a page.") != std::string::npos;
  // Each list that Back Up reopens waits once, for its Esc, so 28 waits in all less 19 leave 9. If
  // fewer pages were kept, an Esc would close help early and keys would stay in the queue.
  EXPECT_EQ(lists - listWaits, 9);
}

TEST_F(HelpViewerTest, APagesPictureIsDrawnInItsColourAndTextInItsStyles) {
  writeHelp({{"_contents.md", "# A\n- p1\n"},
             {"p1.md", "# P1\npicture: box.pic 3 20 4\n\nplain *loud* [link](p1)\n"},
             {"box.pic", "########\n........\n........\n........\n........\n........\n........\n........\n"}});
  ASSERT_TRUE(install());
  struct Peek : Recorder {
    Screen* s = nullptr;
    std::vector<uint8_t> inks;
    InputEvent nextInput(const Frame& f, bool wait) override {
      // Samples only at the first wait, when the page has been drawn and no key has been taken
      // yet.
      if (inks.empty() && s) {
        // The source gives row 3 and column 20 counted from 1, so 2 and 19 are added to the text
        // area's corner at row 5 and column 3 of the screen.
        inks.push_back(s->pixel((3 + 19) * 8 + 3, (5 + 2) * 8));  // the picture's top row
        // The style marks take no cells: "plain loud " is 11 characters, so "link" starts at cell
        // 11. Pixel row 7 is the lowest of its cell.
        inks.push_back(s->pixel((3 + 11) * 8 + 3, 5 * 8 + 7));    // under "link": its underline
      }
      return Recorder::nextInput(f, wait);
    }
  } peek;
  peek.s = &screen;
  screen.setPresenter(&peek);
  peek.pushKey(kKeyEsc);
  showHelp(rt, 0);
  EXPECT_EQ(peek.inks, (std::vector<uint8_t>{kRed, kBlue}));
}

TEST_F(HelpViewerTest, WithoutMemoryForTheWindowMessageTwelveIsShown) {
  writeHelp();
  ASSERT_TRUE(install());
  // Uses up the arena until no block of 256 is left. This comes after install(), so only showing
  // the window runs short.
  while (rt.arena().allocate(256) != platform::kNoRef) {}
  keys({kKeyEnter});
  showHelp(rt, 5);
  ASSERT_EQ(input.seen.size(), 1u);
  // Only the first 30 characters are looked for, so the test does not depend on how the box lays
  // out the rest.
  EXPECT_NE(
      input.seen[0].find(
          std::string(runtime::errorMessage(runtime::errorCodeOf(runtime::ErrorMessage::kNoMemory))).substr(0, 30)),
      std::string::npos)
      << input.seen[0];
  EXPECT_FALSE(sawText("Help -- Page"));
}

TEST_F(HelpViewerTest, AMenuItemsTopicComesFromTheTable) {
  // Menus and items count from 1: the third item of the second menu has topic 3. An item past the
  // end of its menu gives 0.
  EXPECT_EQ(menuItemTopic(buildMenuTopicTable({{1}, {2, 0, 3}}), 2, 3), 3);
  EXPECT_EQ(menuItemTopic(buildMenuTopicTable({{1}, {2, 0, 3}}), 2, 4), 0);
  // Two bytes cannot hold a table, so the lookup has to notice that and answer 0 instead of
  // reading past them.
  const std::vector<uint8_t> damaged = {0xF0, 0xFF};
  EXPECT_EQ(menuItemTopic(damaged, 1, 1), 0);
}

}  // namespace
}  // namespace tv::dialogs

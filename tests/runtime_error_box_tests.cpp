// The error box: messages, button sets, results, placement and memory.
#include <gtest/gtest.h>

#include <string>

#include "driver/presenter.h"
#include "driver/screen.h"
#include "runtime/error_box.h"
#include "runtime/runtime.h"

namespace tv::runtime {
namespace {

using driver::KeyCode;

// Keeps the text of the last frame shown and answers every wait with Enter.
struct TextPeek : driver::Presenter {
  // Takes the place of the presenter set before, so keys queued in the fixture's input no longer
  // reach the box.
  explicit TextPeek(driver::Screen& s) : screen(s) { screen.setPresenter(this); }
  // The text is copied at this moment because the box has put the screen back by the time a test
  // can look.
  void present(const driver::Frame&) override { seen = screen.textDump(); }
  driver::InputEvent nextInput(const driver::Frame&, bool) override {
    return {driver::InputKind::Key, driver::kKeyEnter};
  }
  driver::Screen& screen;
  std::string seen;
};

// Holds a runtime and a screen wired together. A test calls start() itself, before anything else
// here, as it chooses the rows and the memory; until then both pointers are null.
class ErrorBoxTest : public ::testing::Test {
 protected:
  void start(int rows = 25, size_t memoryBytes = 1 << 20) {
    rt = std::make_unique<Runtime>(RuntimeSettings{memoryBytes, ""});
    // The screen is given the runtime's arena, so the runtime has to exist first; the display is
    // set before startRuntime() runs.
    screen = std::make_unique<driver::Screen>(driver::ScreenSettings{rows, false}, &rt->arena());
    screen->setPresenter(&input);
    rt->setDisplay(screen.get());
    startRuntime(*rt, 0);
  }
  // The keys are queued first, since showError() returns only once the box has been answered. The
  // result is the box's own.
  int show(uint8_t options, std::initializer_list<KeyCode> keys, ErrorMessage code = ErrorMessage::kNoMemory) {
    for (KeyCode k : keys) input.pushKey(k);
    return showError(*rt, code, options);
  }
  // Row of the screen that holds `text`, or -1.
  int rowOf(const std::string& text) {
    for (int r = 0; r < screen->metrics().rows; ++r)
      if (screen->textRow(r).find(text) != std::string::npos) return r;
    return -1;
  }

  // Members go in reverse order, so the screen is destroyed while the arena and the presenter it
  // was given still exist.
  driver::QueuePresenter input;
  std::unique_ptr<Runtime> rt;
  std::unique_ptr<driver::Screen> screen;
};

TEST(ErrorMessages, CodesOutsideOneToThirteenShowTheSystemError) {
  EXPECT_EQ(errorMessage(0), errorMessage(11));
  EXPECT_EQ(errorMessage(14), errorMessage(11));
  EXPECT_EQ(errorMessage(15), errorMessage(11));
  // \r ends a line, so a leading one leaves an empty line above the text: one for message 11, two
  // for message 3.
  EXPECT_EQ(errorMessage(11).substr(0, 1), "\r");
  EXPECT_EQ(errorMessage(3).substr(0, 3), "\r\rT");
  EXPECT_EQ(errorMessage(6),
            "The Password you have entered is not valid!\rRemember that passwords are case-sensitive, so\r"
            "the password must EXACTLY match the password\rof the file (i.e. if the password is \"Hello\",\r"
            "\"HELLO\" or \"hello\" will not be accepted).");
  for (uint16_t code = 1; code <= 13; ++code) {
    std::string_view m = errorMessage(code);
    size_t longest = 0, line = 0;
    for (char c : m) {
      // Counts the characters since the last \r, so longest ends as the width of the widest line.
      line = c == '\r' ? 0 : line + 1;
      longest = std::max(longest, line);
    }
    EXPECT_LE(longest, 48u) << code;  // fits between column 20 and the frame
  }
}

// Without 0x20, bit 0x01 puts Cancel in the place of Continue and 0x02 adds Try Again in front.
// With 0x20, Continue and Cancel both appear, and Try Again goes before them unless 0x01 is set;
// 0x02 then changes nothing. 0xD8 has none of the three bits, so it gives the same set as 0x00.
TEST(ErrorButtons, SetsByOptionBits) {
  using B = ErrorButton;
  struct Case {
    uint8_t options;
    std::vector<B> buttons;
  } cases[] = {
      {0x00, {B::Continue}},
      {0x01, {B::Cancel}},
      {0x02, {B::TryAgain, B::Continue}},
      {0x03, {B::TryAgain, B::Cancel}},
      {0x21, {B::Continue, B::Cancel}},
      {0x23, {B::Continue, B::Cancel}},
      {0x20, {B::TryAgain, B::Continue, B::Cancel}},
      {0x22, {B::TryAgain, B::Continue, B::Cancel}},
      {0xD8, {B::Continue}},  // text, field, labels and message bits choose no buttons
  };
  for (const Case& c : cases) {
    ErrorButtonSet set = errorButtonSet(c.options);
    // Stops here on a wrong count, as the loop below would read past the expected buttons.
    ASSERT_EQ(set.count, int(c.buttons.size())) << int(c.options);
    for (int i = 0; i < set.count; ++i) EXPECT_EQ(set.buttons[i], c.buttons[i]) << int(c.options) << " " << i;
  }
}

// The result is the button's place from the left, starting at 0, but a single button answers 1,
// whether it is Cancel or Continue. Esc gives 1 in each set tried here: with three buttons that is
// the place of Continue, not of Cancel, which is 2. Shift-Tab on the first button goes round to
// the last, 0 to 2.
TEST_F(ErrorBoxTest, ResultsByButtonAndEsc) {
  start();
  using namespace driver;
  struct Case {
    uint8_t options;
    std::initializer_list<KeyCode> keys;
    int result;
    const char* what;
  } cases[] = {
      {0x03, {kKeyEnter}, 0, "Try Again"},
      {0x03, {kKeyRight, kKeyEnter}, 1, "Cancel"},
      {0x03, {kKeyEsc}, 1, "Esc in two buttons"},
      {0x02, {kKeyRight, kKeyEnter}, 1, "Continue of Try Again, Continue"},
      {0x20, {kKeyEsc}, 1, "Esc in three buttons"},
      {0x20, {kKeyRight, kKeyRight, kKeyEnter}, 2, "Cancel of three"},
      {0x20, {kKeyTab, kKeyEnter}, 1, "Tab moves on to the next button"},
      {0x20, {kKeyShiftTab, kKeyEnter}, 2, "Shift-Tab moves back to the last"},
      {0x21, {kKeyEnter}, 0, "Continue of Continue, Cancel"},
      {0x01, {kKeyEnter}, 1, "single Cancel chosen"},
      {0x01, {kKeyEsc}, 1, "single Cancel, Esc"},
      {0x00, {kKeyEnter}, 1, "single Continue"},
  };
  // The cases share one runtime and one key queue, so each box must use up exactly its own keys;
  // one left over would answer the next box.
  for (const Case& c : cases) EXPECT_EQ(show(c.options, c.keys), c.result) << c.what;
}

TEST_F(ErrorBoxTest, DrawsMessageAndButtonsAndRestoresTheScreen) {
  start();
  screen->drawText(10, 12, "something under the box");
  std::string before = screen->textDump();
  input.pushKey(driver::kKeyEnter);
  // Look at the screen while the box waits: the presenter is shown the frame
  // before each wait, so check from inside by a second box-free look after.
  TextPeek peek(*screen);
  // The peek answers Enter, which takes the first button, Try Again, hence 0.
  EXPECT_EQ(showError(*rt, ErrorMessage::kHelpFileMissing, 0x03), 0);
  EXPECT_NE(peek.seen.find("The help file could not be found on the"), std::string::npos);
  EXPECT_NE(peek.seen.find("Try Again"), std::string::npos);
  EXPECT_NE(peek.seen.find("Cancel"), std::string::npos);
  EXPECT_EQ(screen->textDump(), before);
}

TEST_F(ErrorBoxTest, FortyThreeRowsMoveTheBoxDownByNine) {
  start(43);
  struct Peek : driver::Presenter {
    driver::Screen* screen = nullptr;
    // -1 stands for a text that was not seen on any row.
    int messageRow = -1, buttonRow = -1;
    void present(const driver::Frame&) override {
      for (int r = 0; r < 43; ++r) {
        if (screen->textRow(r).find("There was not enough free memory") != std::string::npos) messageRow = r;
        if (screen->textRow(r).find("Continue") != std::string::npos) buttonRow = r;
      }
    }
    driver::InputEvent nextInput(const driver::Frame&, bool) override {
      return {driver::InputKind::Key, driver::kKeyEnter};
    }
  } peek;
  // Set before the peek becomes the presenter, because present() uses the pointer unchecked.
  peek.screen = screen.get();
  screen->setPresenter(&peek);
  showError(*rt, ErrorMessage::kNoMemory, 0x00);
  // 43 rows are 18 more than 25, and half of that is 9: the message goes from row 9 to 18 and the
  // buttons from 17 to 26.
  EXPECT_EQ(peek.messageRow, 9 + 9);
  EXPECT_EQ(peek.buttonRow, 17 + 9);
}

TEST_F(ErrorBoxTest, AppearsAndRestoresWithTheArenaExhausted) {
  start();
  while (rt->arena().largestFreeParagraphs() > 0) rt->arena().allocate(rt->arena().largestFreeParagraphs());
  // The loop takes the largest free piece each time, so it ends only when no fragment is left
  // either.
  ASSERT_EQ(rt->arena().freeParagraphs(), 0u);
  screen->drawText(12, 15, "keep me");
  std::string before = screen->textDump();
  bool sawBox = false;
  struct Peek : driver::Presenter {
    driver::Screen* screen = nullptr;
    bool* saw = nullptr;
    void present(const driver::Frame&) override {
      // The flag is only ever set, so a later frame without the box does not undo it.
      if (screen->textDump().find("There was not enough free memory") != std::string::npos) *saw = true;
    }
    driver::InputEvent nextInput(const driver::Frame&, bool) override {
      return {driver::InputKind::Key, driver::kKeyEsc};
    }
  } peek;
  peek.screen = screen.get();
  peek.saw = &sawBox;
  screen->setPresenter(&peek);
  EXPECT_EQ(showError(*rt, ErrorMessage::kNoMemory, 0x03), 1);
  EXPECT_TRUE(sawBox);
  // With no paragraph free, what lay under the box had to be kept without a new arena block.
  EXPECT_EQ(screen->textDump(), before);
}

TEST_F(ErrorBoxTest, CallerTextLabelsAndMessage) {
  start();
  TextPeek peek(*screen);
  ErrorBoxRequest req;
  req.code = 3;
  // The Try Again bit gives two buttons, so two labels are needed; they replace the names but not
  // the results.
  req.options = kErrorBoxCallerText | kErrorBoxTextField | kErrorBoxCallerLabels | kErrorBoxTryAgainBit;
  req.text = "LETTERS.TYF";
  req.textPosition = {9, 22};
  req.labels = {" Rename", " Give Up"};
  // Enter takes the first button, now called Rename, and still answers 0.
  EXPECT_EQ(showErrorBox(*rt, req), 0);
  EXPECT_NE(peek.seen.find("LETTERS.TYF"), std::string::npos);
  EXPECT_NE(peek.seen.find("Rename"), std::string::npos);
  EXPECT_NE(peek.seen.find("Give Up"), std::string::npos);
  EXPECT_EQ(peek.seen.find("Try Again"), std::string::npos);
  // The caller's text stands beside the message of code 3 and does not replace it.
  EXPECT_NE(peek.seen.find("This file has been protected from change."), std::string::npos);

  // Assigned, not added: the text and labels are still in the request, but their bits are gone.
  // The code is still 3 too, yet its message gives way to the caller's.
  req.options = kErrorBoxCallerMessage;
  req.message = "Our own words\rover two lines";
  showErrorBox(*rt, req);
  EXPECT_NE(peek.seen.find("over two lines"), std::string::npos);
  EXPECT_EQ(peek.seen.find("protected from change"), std::string::npos);
}

TEST_F(ErrorBoxTest, PutsBackTheDisplaySettingsItChanges) {
  start();
  std::vector<uint8_t> area(64);
  // Save area, key list, pointer and menu position each get a setting from the test first, so that
  // one the box failed to put back would show.
  screen->setSaveArea(area);
  const driver::KeyCode keys[] = {driver::kKeyF1, 0};
  screen->installKeyList(keys);
  screen->showPointer();
  screen->setMenuPosition({3, 2});
  input.pushKey(driver::kKeyEnter);
  showError(*rt, ErrorMessage::kDevice, 0x00);
  // Compares addresses: the very same buffer must be in place again, not a copy of it.
  EXPECT_EQ(screen->saveArea().data(), area.data());
  EXPECT_EQ(screen->keyList().mode, 2);
  EXPECT_EQ(screen->keyList().keys.front(), driver::kKeyF1);
  EXPECT_TRUE(screen->pointerShown());
  EXPECT_EQ(screen->menuPosition().menu, 3);
  EXPECT_EQ(screen->menuPosition().item, 2);
}

}  // namespace
}  // namespace tv::runtime

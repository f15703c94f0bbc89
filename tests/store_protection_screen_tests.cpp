// The password prompt and the "CardFile Protection" dialog on a screen fed
// from a key queue.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/presenter.h"
#include "driver/screen.h"
#include "runtime/runtime.h"
#include "store/protection.h"
#include "store_fixture.h"

namespace tv::store {
namespace {

using driver::KeyCode;

// Keeps the screen's text at every wait and counts the tones.
class WatchingPresenter : public driver::QueuePresenter {
 public:
  // The frame is taken before the queue hands over its key, so a snapshot shows the screen as it
  // stood when the program waited, with the earlier keys handled and the coming one not. Polls
  // (`wait` false) leave no snapshot.
  driver::InputEvent nextInput(const driver::Frame& frame, bool wait) override {
    if (wait) screens.push_back(driver::frameText(frame));
    return QueuePresenter::nextInput(frame, wait);
  }
  void tone(int, int) override { ++tones; }
  // Grows over the whole test, so a test that uses `front()` or `back()`, or checks for emptiness,
  // clears it just before the call it watches.
  std::vector<std::string> screens;
  int tones = 0;
};

// There is no `SetUp` here: each test calls `start()` itself, which lets it choose the number of
// rows. The prompt and the dialog run to their end inside one call, so a test queues its whole key
// sequence first, makes the call, and then looks at the result, the tones and the kept screens.
class ProtectionScreenTest : public testing::StoreTest {
 protected:
  // The runtime comes first because the screen is given a pointer to its arena. The presenter and
  // the display are connected before the runtime starts.
  void start(int rows = 25) {
    rt = std::make_unique<runtime::Runtime>(runtime::RuntimeSettings{size_t(8) << 20, ""});
    screen = std::make_unique<driver::Screen>(driver::ScreenSettings{rows, false}, &rt->arena());
    screen->setPresenter(&input);
    rt->setDisplay(screen.get());
    runtime::startRuntime(*rt, 0);
  }
  void TearDown() override {
    // `rt` is still null if a test ends before calling `start()`.
    if (rt) runtime::stopRuntime(*rt);
    StoreTest::TearDown();
  }
  void keys(std::initializer_list<KeyCode> ks) {
    for (KeyCode k : ks) input.pushKey(k);
  }
  // One row of a screen's text, one byte per cell (other glyphs as '?').
  static std::string rowOf(const std::string& screenText, int row) {
    size_t at = 0;
    for (int r = 0; r < row && at != std::string::npos; ++r) at = screenText.find('\n', at) + 1;
    std::string cells;
    for (size_t i = at; i < screenText.size() && screenText[i] != '\n'; ++i) {
      unsigned char c = uint8_t(screenText[i]);
      // The text is UTF-8 and callers index the result by screen column, so each glyph must give
      // one byte. ASCII is copied, a lead byte becomes '?', and continuation bytes (10xxxxxx) are
      // dropped: C2h B7h, a middle dot, gives a single '?'.
      if (c < 0x80) cells.push_back(char(c));
      else if ((c & 0xC0) != 0x80) cells.push_back('?');
    }
    return cells;
  }

  // Members are destroyed in reverse order: the screen goes first, then the runtime whose arena it
  // points to, and last the presenter that the screen was given.
  WatchingPresenter input;
  std::unique_ptr<runtime::Runtime> rt;
  std::unique_ptr<driver::Screen> screen;
};

// Going through `uint8_t` keeps a char above 7Fh from being sign-extended into a different key
// code.
KeyCode ch(char c) { return KeyCode(uint8_t(c)); }

TEST_F(ProtectionScreenTest, PromptEchoesStarsAndTakesSixteenCharacters) {
  struct Case {
    const char* what;
    std::vector<KeyCode> keys;
    bool entered;
    std::string typed;
    int tones;
  } cases[] = {
      {"plain", {ch('H'), ch('i'), driver::kKeyEnter}, true, "Hi", 0},
      {"Enter alone", {driver::kKeyEnter}, true, "", 0},
      {"Esc", {ch('a'), driver::kKeyEsc}, false, "", 0},
      {"Backspace", {ch('a'), ch('b'), driver::kKeyBackspace, ch('c'), driver::kKeyEnter}, true, "ac", 0},
      {"Backspace with nothing typed", {driver::kKeyBackspace, ch('x'), driver::kKeyEnter}, true, "x", 1},
      {"other keys", {driver::kKeyUp, driver::kKeyF10, ch('z'), driver::kKeyEnter}, true, "z", 2},
      {"codes 32 to 176 only",
       {KeyCode(0x00B0), KeyCode(0x00B1), KeyCode(0x0020), driver::kKeyEnter},
       true,
       "\xB0 ",
       1},
  };
  start();
  for (const Case& c : cases) {
    input.tones = 0;
    for (KeyCode k : c.keys) input.pushKey(k);
    // Filled beforehand so that the cases expecting "" prove the prompt empties the string, after
    // Esc as well as after Enter alone.
    std::string typed = "left over";
    EXPECT_EQ(promptForPassword(*rt, typed), c.entered) << c.what;
    EXPECT_EQ(typed, c.typed) << c.what;
    EXPECT_EQ(input.tones, c.tones) << c.what;
  }

  // Seventeen characters: sixteen kept, the last refused with a tone.
  screen->drawText(13, 25, "under the box");
  input.tones = 0;
  input.screens.clear();
  // The letters a to q are 17 characters, one more than a password field holds.
  for (char c : std::string("abcdefghijklmnopq")) input.pushKey(ch(c));
  input.pushKey(driver::kKeyEnter);
  std::string typed;
  ASSERT_TRUE(promptForPassword(*rt, typed));
  EXPECT_EQ(typed, "abcdefghijklmnop");
  EXPECT_EQ(input.tones, 1);
  // The last wait was for Enter, so this frame already shows how the seventeenth character was
  // dealt with.
  const std::string& last = input.screens.back();
  EXPECT_EQ(rowOf(last, 8).substr(24, 27), "Please enter your Password.");
  EXPECT_EQ(rowOf(last, 10).substr(24, 25), "just press the Enter key.");
  // Seventeen cells are compared: sixteen stars and then a blank, which shows that the refused
  // character was not echoed either.
  EXPECT_EQ(rowOf(last, 13).substr(25, 17), std::string(16, '*') + " ");
  for (const std::string& s : input.screens) EXPECT_EQ(s.find("abc"), std::string::npos);
  // The box is gone afterwards and what lay under it is back.
  EXPECT_EQ(screen->textDump().find("Please enter"), std::string::npos);
  // Row 13, column 25 is where the stars stood, so this text really was covered by the box.
  EXPECT_EQ(screen->textRow(13).substr(25, 13), "under the box");
}

TEST_F(ProtectionScreenTest, PromptIsCentredOnTallScreens) {
  start(43);
  keys({driver::kKeyEnter});
  std::string typed;
  ASSERT_TRUE(promptForPassword(*rt, typed));
  // The box moves down by half of the extra rows: (43 - 25) / 2 = 9, which takes the line from row
  // 8 to row 17.
  EXPECT_EQ(rowOf(input.screens.back(), 8 + 9).substr(24, 27), "Please enter your Password.");
}

TEST_F(ProtectionScreenTest, WrongPasswordShowsMessageSixThenTheRightOneOpens) {
  start();
  makeCardfile(path("p.tyf"), {"one"});
  CardfileHandle h;
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("p.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
  ProtectionRequest r;
  r.protect = true;
  r.fields[0].text = "Key";
  ASSERT_EQ(applyProtection(h, r, interactiveKdfLimits()), ProtectResult::kDone);
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);

  installPasswordCheck(*rt);
  // The hooks are set only now, so the first open and the protecting above ran without a prompt;
  // the next open goes through it.
  h.openHooks = &openHooks(*rt);
  // "key" fails only by its case. The first Enter submits it, the second answers the message, and
  // "Key" with the last Enter is the second attempt.
  keys({ch('k'), ch('e'), ch('y'), driver::kKeyEnter, driver::kKeyEnter /* Try Again */, ch('K'), ch('e'), ch('y'),
        driver::kKeyEnter});
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("p.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
  EXPECT_EQ(h.accessLevel(), Access::kMaster);
  bool sawMessage = false;
  for (const std::string& s : input.screens)
    sawMessage |= s.find("The Password you have entered is not valid!") != std::string::npos;
  EXPECT_TRUE(sawMessage);
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  removePasswordCheck(*rt);
}

TEST_F(ProtectionScreenTest, DialogResultsWithoutShowingIt) {
  start();
  // Never opened, so the dialog has no cardfile to work on.
  CardfileHandle closed;
  uint8_t result = 0;
  cardfileProtection(*rt, closed, result);
  EXPECT_EQ(result, ProtectResult::kNotOpen);

  makeCardfile(path("p.tyf"), {"one"});
  CardfileHandle h;
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("p.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
  // The access level is kept in the flags, shifted by `kAccessShift`. Setting it with the
  // protected bit makes the handle look like a protected cardfile opened with the Card Editing
  // password, without going through a prompt.
  h.setFlags(uint16_t(h.flags() | HeaderFlag::kProtected | (Access::kEditing << HeaderFlag::kAccessShift)));
  input.screens.clear();
  cardfileProtection(*rt, h, result);
  EXPECT_EQ(result, ProtectResult::kRefused);
  // No snapshot means the dialog refused before it ever waited for a key.
  EXPECT_TRUE(input.screens.empty());
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
}

TEST_F(ProtectionScreenTest, DialogProtectsAndShowsOnlyPlaceholdersAfterwards) {
  start();
  makeCardfile(path("p.tyf"), {"one"});
  CardfileHandle h;
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("p.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
  // "Protect File", a Master and a Viewing password, Continue.
  keys({driver::kKeyDown, driver::kKeyEnter, driver::kKeyTab});
  for (char c : std::string("boss")) keys({ch(c)});
  // From Master, three Tabs pass Card Editing and Card Adding, both left empty, and reach Viewing.
  keys({driver::kKeyTab, driver::kKeyTab, driver::kKeyTab});
  for (char c : std::string("look")) keys({ch(c)});
  keys({driver::kKeyTab, driver::kKeyEnter});
  // The new Master password once more.
  for (char c : std::string("boss")) keys({ch(c)});
  keys({driver::kKeyEnter});
  uint8_t result = 0;
  cardfileProtection(*rt, h, result);
  ASSERT_EQ(result, ProtectResult::kDone) << (input.screens.empty() ? "" : input.screens.back());
  // What was typed showed as stars only.
  bool starred = false;
  for (const std::string& screenText : input.screens) {
    EXPECT_EQ(screenText.find("boss"), std::string::npos) << screenText;
    EXPECT_EQ(screenText.find("look"), std::string::npos) << screenText;
    starred = starred || screenText.find("****") != std::string::npos;
  }
  EXPECT_TRUE(starred);
  EXPECT_TRUE(h.isProtected());
  EXPECT_EQ(h.accessLevel(), Access::kMaster);
  std::array<uint8_t, kPasswordBlockSize> block{};
  ASSERT_TRUE(readPasswordBlock(h, block));
  PasswordBlock b(block.data(), block.size());
  // Sealing the same password twice gives different bytes, so equal fields can only be copies.
  // With Viewing set, both empty fields between it and Master are filled from Master.
  EXPECT_TRUE(std::equal(b.master().begin(), b.master().end(), b.cardEditing().begin()));
  EXPECT_TRUE(std::equal(b.master().begin(), b.master().end(), b.cardAdding().begin()));
  EXPECT_EQ(grantedLevel(block, "look", interactiveKdfLimits()), 0);

  // Shown again: "Protect File" chosen, four placeholders, no password; Esc cancels.
  input.screens.clear();
  // Esc is the only key queued, so the first snapshot is the dialog as it opens, before anything
  // is changed.
  keys({driver::kKeyEsc});
  cardfileProtection(*rt, h, result);
  EXPECT_EQ(result, ProtectResult::kCancelled);
  ASSERT_FALSE(input.screens.empty());
  const std::string& shown = input.screens.front();
  EXPECT_EQ(shown.find("boss"), std::string::npos);
  EXPECT_EQ(shown.find("look"), std::string::npos);
  size_t placeholders = 0;
  // The search moves on by one byte, so overlapping matches count too: a run of nine dots would
  // count twice. Four matches fit four separate runs of exactly eight.
  for (size_t at = shown.find("········"); at != std::string::npos; at = shown.find("········", at + 1)) ++placeholders;
  EXPECT_EQ(placeholders, 4u) << shown;
  std::array<uint8_t, kPasswordBlockSize> after{};
  ASSERT_TRUE(readPasswordBlock(h, after));
  // Cancelling must leave the stored block byte for byte as it was; sealing the passwords afresh
  // would already change it.
  EXPECT_EQ(after, block);
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
}

TEST_F(ProtectionScreenTest, DialogBeepsAndAsksAgainWithoutAMasterPassword) {
  start();
  makeCardfile(path("p.tyf"), {"one"});
  CardfileHandle h;
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("p.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
  // "Protect File" and Continue with every field empty, then Cancel (Esc).
  keys({driver::kKeyDown, driver::kKeyEnter, driver::kKeyTab, driver::kKeyTab, driver::kKeyTab, driver::kKeyTab,
        driver::kKeyTab, driver::kKeyEnter, driver::kKeyEsc});
  uint8_t result = 0;
  cardfileProtection(*rt, h, result);
  // The result comes from the Esc queued after Continue, so the dialog was still open after
  // turning down the empty Master field.
  EXPECT_EQ(result, ProtectResult::kCancelled);
  EXPECT_GE(input.tones, 1);
  EXPECT_FALSE(h.isProtected());
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
}

TEST_F(ProtectionScreenTest, ANewMasterPasswordTypedDifferentlyTheSecondTimeIsNotTaken) {
  start();
  makeCardfile(path("p.tyf"), {"one"});
  CardfileHandle h;
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("p.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
  // "Protect File", Master "boss", Continue; "bos" the second time: message
  // 6, Try Again goes back to the dialog, and Esc leaves it.
  keys({driver::kKeyDown, driver::kKeyEnter, driver::kKeyTab});
  for (char c : std::string("boss")) keys({ch(c)});
  // Four Tabs lead from Master over the three empty fields to Continue, and Enter there brings up
  // the prompt for the second typing.
  keys({driver::kKeyTab, driver::kKeyTab, driver::kKeyTab, driver::kKeyTab, driver::kKeyEnter});
  // "bos" is the beginning of "boss", so a comparison that stopped at the shorter text would
  // wrongly accept it.
  for (char c : std::string("bos")) keys({ch(c)});
  keys({driver::kKeyEnter, driver::kKeyEnter, driver::kKeyEsc});
  uint8_t result = 0;
  cardfileProtection(*rt, h, result);
  EXPECT_EQ(result, ProtectResult::kCancelled);
  // The first typing alone must not have stored anything in the cardfile.
  EXPECT_FALSE(h.isProtected());
  bool told = false;
  for (const std::string& screenText : input.screens)
    told = told || screenText.find("The Password you have entered is not valid!") != std::string::npos;
  EXPECT_TRUE(told);
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
}

}  // namespace
}  // namespace tv::store

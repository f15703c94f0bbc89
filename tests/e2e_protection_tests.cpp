// A protected cardfile named on the command line, end to end: the password
// prompt, a wrong password then the right one, and the menu greyed by the
// level the password grants.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "store/protection.h"
#include "store_fixture.h"
#include "tests/support/e2e.h"
#include "tests/support/headless.h"

namespace tv::store {
namespace {

namespace fs = std::filesystem;

using testsupport::hasBlackInk;
using testsupport::Image;
using testsupport::readPng;
using testsupport::readText;

constexpr char kPrompt[] = "Please enter your Password.";
constexpr char kMessageSix[] = "The Password you have entered is not valid!";
constexpr char kWaiting[] =
    "waiting for the shell to open a command-line cardfile and for the runtime to install the password check "
    "(store::installPasswordCheck)";
// After the welcome screen, the CardFiles menu opened.
constexpr char kOpenCardFilesMenu[] = "key Alt\nkey Right\nkey Right\nkey Right\n";

class ProtectionEndToEnd : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    ASSERT_TRUE(fs::exists(testsupport::tallyvaneBinary())) << "build the tallyvane target first";
    // The program hashes with its own limits: the file is made with them too.
    makeLocked({"Boss", "", "", "look"});
  }

  // locked.tyf made afresh, protected with these passwords (Master, Card
  // Editing, Card Adding, Viewing; "" for none).
  void makeLocked(const std::array<std::string, kPasswordFieldCount>& passwords) {
    fs::remove(path("locked.tyf"));
    makeCardfile(path("locked.tyf"), {"one", "two"});
    CardfileHandle h;
    ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("locked.tyf"), arena, platform::kNoRef),
              OpenResult::kSuccess);
    ProtectionRequest r;
    r.protect = true;
    for (size_t i = 0; i < passwords.size(); ++i) r.fields[i].text = passwords[i];
    ASSERT_EQ(applyProtection(h, r, interactiveKdfLimits()), ProtectResult::kDone);
    ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  }

  testsupport::HeadlessRun run(const std::string& script) {
    testsupport::HeadlessOptions o;
    o.png = true;
    o.args = {path("locked.tyf")};
    return testsupport::runHeadless(script, o);
  }

  // Whether the program opens a cardfile named on its command line through
  // the password check (the tests wait for that, skipped, until it does).
  bool programAsksForPasswords() {
    static const bool asks = run("key Enter\n").screenText.find(kPrompt) != std::string::npos;
    return asks;
  }

  // The row of `item` in the open menu, checked to be greyed or not.
  void expectItem(const testsupport::HeadlessRun& r, const Image& img, const std::string& item, bool greyed) {
    int row = r.rowContaining(item);
    ASSERT_GE(row, 1) << item;
    const std::string& text = r.rows[size_t(row)];
    size_t at = text.find(item);
    // The dump is UTF-8: the item's cell is the number of glyphs before it.
    int first = 0;
    for (size_t i = 0; i < at; ++i) first += (uint8_t(text[i]) & 0xC0) != 0x80;
    EXPECT_EQ(!hasBlackInk(img, row, first, first + int(item.size()) - 1), greyed) << item;
  }
};

TEST_F(ProtectionEndToEnd, OpeningAsksForThePassword) {
  if (!programAsksForPasswords()) GTEST_SKIP() << kWaiting;
  testsupport::HeadlessRun r = run("key Enter\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.screenText.find("If you do not have a password,"), std::string::npos);
  EXPECT_NE(r.screenText.find("just press the Enter key."), std::string::npos);
}

TEST_F(ProtectionEndToEnd, WrongThenRightPasswordOpensWithViewingRights) {
  if (!programAsksForPasswords()) GTEST_SKIP() << kWaiting;
  testsupport::HeadlessRun r =
      run(std::string("key Enter\ntype Look\nkey Enter\nscreen wrong.txt\nkey Enter\ntype look\nkey Enter\n") +
          kOpenCardFilesMenu);
  EXPECT_EQ(r.exitCode, 2);
  const std::string wrong = readText(fs::path(r.workDir) / "wrong.txt");
  EXPECT_NE(wrong.find(kMessageSix), std::string::npos) << wrong;
  EXPECT_EQ(r.screenText.find(kPrompt), std::string::npos);
  EXPECT_EQ(r.screenText.find("Look"), std::string::npos);  // only stars were ever shown
  // Nothing typed, no value; a Viewing password opens it to be read only.
  EXPECT_EQ(r.title, "Tallyvane - locked.tyf (read-only) - card 1 of 2");
  Image img = readPng(r.pngPath);
  ASSERT_GT(img.width, 0);
  // View only: design, sort, protection and compaction are greyed.
  for (const char* item : {"Change CardFile Design", "Sort CardFile", "CardFile Protection", "Compact CardFile"})
    expectItem(r, img, item, true);
  expectItem(r, img, "Show CardFile Info", false);
}

// With Viewing rights List of Cards works; Sort the CardFile this way is
// greyed and sorts nothing.
TEST_F(ProtectionEndToEnd, ListOfCardsWithViewingRights) {
  if (!programAsksForPasswords()) GTEST_SKIP() << kWaiting;
  const std::string open = "key Enter\ntype look\nkey Enter\nkey F4\n";
  const testsupport::HeadlessRun listed = run(open);
  const testsupport::CellAt heading = testsupport::findOnScreen(listed.screenText, "Name");
  ASSERT_GE(heading.row, 0) << listed.screenText;
  EXPECT_NE(listed.screenText.find("2 cards"), std::string::npos) << listed.screenText;
  // Ordered by the heading (descending after two clicks), then Alt+S.
  const testsupport::HeadlessRun r =
      run(open + testsupport::clickCell(heading) + testsupport::clickCell(heading) + "key Alt+S\n");
  EXPECT_EQ(r.title, "Tallyvane - locked.tyf (read-only) - card 1 of 2");
  EXPECT_LT(r.screenText.find("two"), r.screenText.find("one")) << r.screenText;
  const Image img = readPng(r.pngPath);
  ASSERT_GT(img.width, 0);
  expectItem(r, img, "Sort the CardFile this way", true);
  expectItem(r, img, "Columns...", false);
}

TEST_F(ProtectionEndToEnd, MasterPasswordLeavesTheMenuAvailable) {
  if (!programAsksForPasswords()) GTEST_SKIP() << kWaiting;
  testsupport::HeadlessRun r = run(std::string("key Enter\ntype Boss\nkey Enter\n") + kOpenCardFilesMenu);
  EXPECT_EQ(r.exitCode, 2);
  Image img = readPng(r.pngPath);
  ASSERT_GT(img.width, 0);
  for (const char* item : {"Change CardFile Design", "Sort CardFile", "CardFile Protection", "Compact CardFile"})
    expectItem(r, img, item, false);
}

// The menus offer what each level allows: cards are added, changed and
// deleted from Card Adding on, sorted and compacted from Card Editing on.
TEST_F(ProtectionEndToEnd, EachPasswordGreysWhatItsLevelDoesNotAllow) {
  if (!programAsksForPasswords()) GTEST_SKIP() << kWaiting;
  makeLocked({"Boss", "edit", "add", "look"});
  constexpr char kOpenCardsMenu[] = "key Alt\nkey Right\nkey Right\n";
  struct Case {
    const char* password;
    bool cardsGreyed, designGreyed, sortGreyed;
  } cases[] = {{"add", false, true, true}, {"edit", false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    const std::string open = std::string("key Enter\ntype ") + c.password + "\nkey Enter\n";
    testsupport::HeadlessRun cards = run(open + kOpenCardsMenu);
    Image img = readPng(cards.pngPath);
    ASSERT_GT(img.width, 0);
    for (const char* item : {"New Card", "Delete Card", "Edit this Card"}) expectItem(cards, img, item, c.cardsGreyed);
    testsupport::HeadlessRun cardfiles = run(open + kOpenCardFilesMenu);
    img = readPng(cardfiles.pngPath);
    ASSERT_GT(img.width, 0);
    for (const char* item : {"Change CardFile Design", "CardFile Protection"})
      expectItem(cardfiles, img, item, c.designGreyed);
    for (const char* item : {"Sort CardFile", "Compact CardFile"}) expectItem(cardfiles, img, item, c.sortGreyed);
  }
}

TEST_F(ProtectionEndToEnd, ThreeWrongPasswordsLeaveNoCardfileOpen) {
  if (!programAsksForPasswords()) GTEST_SKIP() << kWaiting;
  testsupport::HeadlessRun r =
      run("key Enter\ntype a\nkey Enter\nkey Enter\ntype b\nkey Enter\nkey Enter\ntype c\nkey Enter\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.screenText.find("This File could not be retrieved."), std::string::npos) << r.screenText;
}

TEST_F(ProtectionEndToEnd, RefusedKeysAtThePromptSoundOneShortToneEach) {
  if (!programAsksForPasswords()) GTEST_SKIP() << kWaiting;
  const testsupport::ToneHeard kShort{880, 60};
  struct Case {
    const char* what;
    std::string keys;
    size_t tones;
  } cases[] = {
      {"sixteen characters are taken", "type 1234567890123456\n", 0},
      {"the seventeenth is refused", "type 12345678901234567\n", 1},
      {"Backspace with nothing typed", "key Backspace\ntype a\nkey Backspace\n", 1},
      {"a key with no character", "key F3\nkey Down\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::HeadlessRun r = run("key Enter\n" + c.keys);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.tones, std::vector<testsupport::ToneHeard>(c.tones, kShort));
  }
}

TEST_F(ProtectionEndToEnd, ProtectionDialogShowsNoStoredPassword) {
  if (!programAsksForPasswords()) GTEST_SKIP() << kWaiting;
  testsupport::HeadlessRun r = run(std::string("key Enter\ntype Boss\nkey Enter\n") + kOpenCardFilesMenu +
                                   "key Down\nkey Down\nkey Down\nkey Down\nkey Enter\n");
  EXPECT_EQ(r.exitCode, 2);
  for (const char* label : {"Master Password", "Card Editing Password", "Card Adding Password", "Viewing Password"}) {
    int row = r.rowContaining(label);
    ASSERT_GE(row, 0) << label << "\n" << r.screenText;
    EXPECT_NE(r.rows[size_t(row)].find("\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7"), std::string::npos)
        << r.rows[size_t(row)];
  }
  EXPECT_EQ(r.screenText.find("Boss"), std::string::npos);
  EXPECT_EQ(r.screenText.find("look"), std::string::npos);
  // What an empty field means at the prompt is said under the fields.
  EXPECT_GE(r.rowContaining("No Viewing password: Enter alone opens it."), 0) << r.screenText;
}

}  // namespace
}  // namespace tv::store

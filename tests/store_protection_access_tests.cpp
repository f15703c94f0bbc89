// Protection of a cardfile: protecting and unprotecting, the password check
// at open, and what each granted level allows.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "store/protection.h"
#include "store_fixture.h"

namespace tv::store {
namespace {

using testing::StoreTest;

const KdfLimits kFast = minimumKdfLimits();

// Plays the person at the password prompt. A test queues answers, opens the cardfile, and the hook
// feeds the answers to the real check while counting prompts and error boxes. Every test starts
// with an unprotected cardfile of three cards.
class ProtectionTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    makeCardfile(path("p.tyf"), {"one", "two", "three"});
    hooks.checkPassword = [this](CardfileHandle& opened) {
      PasswordAsker asker;
      asker.prompt = [this](std::string& typed) {
        ++prompts;
        // Running out of answers acts as Esc, so an unexpected prompt fails the open instead of
        // waiting. It is still counted, because the counter goes up first.
        if (typedAnswers.empty()) return false;
        // Copied before pop_front, which destroys the element that front refers to.
        std::optional<std::string> next = typedAnswers.front();
        typedAnswers.pop_front();
        if (!next) return false;  // Esc
        typed = *next;
        return true;
      };
      asker.tryAgain = [this] {
        ++errorBoxes;
        return tryAgainAnswer;
      };
      return checkPasswordAtOpen(opened, asker, kFast);
    };
  }
  void TearDown() override {
    // Some tests end with the cardfile still open. The handle is let go while the folder, the
    // arena and the hooks it points to still exist.
    h = CardfileHandle();
    StoreTest::TearDown();
  }

  uint8_t open() {
    // Set at each open because a test may have replaced h with a fresh handle, which would have no
    // password check attached.
    h.openHooks = &hooks;
    return OpenCardfile(OpenMode::kOpenWithDesign, h, path("p.tyf"), arena, platform::kNoRef);
  }
  // Opens the unprotected file, protects it with these passwords, closes it.
  void protectWith(std::array<std::string, 4> passwords) {
    // A failed ASSERT here leaves only this helper, not the test that called it.
    ASSERT_EQ(open(), OpenResult::kSuccess);
    ProtectionRequest r;
    r.protect = true;
    // The fields go from the highest level to the lowest: Master, Editing, Adding, Viewing. An
    // empty string leaves that level without a password.
    for (size_t i = 0; i < 4; ++i) r.fields[i].text = passwords[i];
    ASSERT_EQ(applyProtection(h, r, kFast), ProtectResult::kDone);
    ASSERT_EQ(CloseCardfile(h), 1);
  }
  uint8_t openTyping(std::initializer_list<std::optional<std::string>> answers) {
    // Leftover answers are replaced and both counters restart, so the counts checked afterwards
    // belong to this open alone.
    typedAnswers.assign(answers.begin(), answers.end());
    prompts = errorBoxes = 0;
    return open();
  }
  uint8_t status() {
    uint8_t s = 0;
    getProtectStatus(h, s);
    return s;
  }

  CardfileHandle h;
  // An empty string stands for Enter alone and nullopt for Esc, which the check has to tell apart.
  std::deque<std::optional<std::string>> typedAnswers;
  bool tryAgainAnswer = true;
  int prompts = 0, errorBoxes = 0;
  OpenHooks hooks;
};

// Follows one handle through protecting, changing and unprotecting without reopening it. Whoever
// sets the protection holds Master access at once, with no prompt.
TEST_F(ProtectionTest, ProtectingGrantsMasterAtOnceAndUnprotectingClearsIt) {
  ASSERT_EQ(open(), OpenResult::kSuccess);
  EXPECT_EQ(status(), ProtectStatus::kUnprotected);
  ProtectionRequest r;
  r.protect = true;
  r.fields[0].text = "boss";
  r.fields[3].text = "look";
  ASSERT_EQ(applyProtection(h, r, kFast), ProtectResult::kDone);
  EXPECT_TRUE(h.isProtected());
  EXPECT_EQ(h.accessLevel(), Access::kMaster);
  EXPECT_EQ(status(), ProtectStatus::kMaster);
  EXPECT_EQ(protectStatusText(status()), "The Cardfile has Master Access");
  setValues(h, "four", 4);
  MoveToCard(h, MoveMode::kEnd);
  EXPECT_EQ(InsertCard(h), CardResult::kSuccess);
  // The header on disk says protected at once; the block reaches the file at close.
  std::vector<uint8_t> disk = testing::readWholeFile(path("p.tyf"));
  // The flags word is at offset 24 of the file header. It is read from disk while the cardfile is
  // still open, so a change held only in memory would fail here.
  EXPECT_TRUE(loadLE<uint16_t>(&disk[24]) & HeaderFlag::kProtected);

  // A default request has protect off, which asks for the protection to be removed.
  r = {};
  ASSERT_EQ(applyProtection(h, r, kFast), ProtectResult::kDone);
  EXPECT_EQ(status(), ProtectStatus::kUnprotected);
  // The granted level sits in the same word as the protected bit, and both have to go; a level
  // left behind would outlive the protection.
  EXPECT_EQ(h.flags() & (HeaderFlag::kProtected | HeaderFlag::kAccessMask), 0);
  std::array<uint8_t, kPasswordBlockSize> block{};
  ASSERT_TRUE(readPasswordBlock(h, block));
  EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](uint8_t b) { return b == 0; }));
  ASSERT_EQ(CloseCardfile(h), 1);
  // With no answers queued a prompt would cancel the open, so success already shows that nothing
  // was asked.
  EXPECT_EQ(openTyping({}), OpenResult::kSuccess);
  EXPECT_EQ(prompts, 0);
}

// The blanks around " look " show that leading and trailing spaces do not count when a typed
// password is compared.
TEST_F(ProtectionTest, CheckAtOpenGrantsTheLevelOfTheTypedPassword) {
  protectWith({"boss", "", "", "look"});
  struct Case {
    std::string typed;
    uint8_t status;
  } cases[] = {
      {"boss", ProtectStatus::kMaster},
      {" look ", ProtectStatus::kViewOnly},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(openTyping({c.typed}), OpenResult::kSuccess) << c.typed;
    EXPECT_EQ(status(), c.status) << c.typed;
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(errorBoxes, 0);
    // Viewing only: the cardfile is read where it lies, no table file made.
    EXPECT_EQ(platform::fileExists(path("~LW~1")), c.status != ProtectStatus::kViewOnly) << c.typed;
    ASSERT_EQ(CloseCardfile(h), 1);
  }
  // Enter alone (an empty password) matches no field here.
  EXPECT_EQ(openTyping({"", "", ""}), OpenResult::kPasswordFailed);
}

// Changed and not closed: a Viewing password reads the cardfile as it
// stands and sets nothing right; a password that may change it does, and
// keeps its level.
TEST_F(ProtectionTest, AViewingPasswordLeavesAChangedCardfileAsItIs) {
  // Boss adds a fourth card and the handle is dropped without a close, which leaves the table file
  // ~LW~1 in the folder. That leftover is the state both later opens have to deal with.
  protectWith({"boss", "", "", "look"});
  ASSERT_EQ(openTyping({"boss"}), OpenResult::kSuccess);
  MoveToCard(h, MoveMode::kEnd);
  setValues(h, "four", 4);
  ASSERT_EQ(InsertCard(h), CardResult::kSuccess);
  h = CardfileHandle();  // the program stopped: nothing closed
  // Maps each file name to its size and last write time. Two equal maps mean that no file was
  // added, removed, resized or written in between.
  auto folder = [&] {
    std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      out[e.path().filename().string()] = {e.file_size(), e.last_write_time()};
    return out;
  };
  const auto before = folder();
  // Without the leftover table file the rest of the test would prove nothing about an unclosed
  // cardfile.
  ASSERT_TRUE(before.count("~LW~1"));
  const std::vector<std::string> cards = {"one", "two", "three", "four"};
  ASSERT_EQ(openTyping({"look"}), OpenResult::kSuccess);
  EXPECT_EQ(status(), ProtectStatus::kViewOnly);
  // The viewer sees the fourth card although the cardfile was never closed after it was inserted.
  EXPECT_EQ(names(h), cards);
  ASSERT_EQ(CloseCardfile(h), 1);
  EXPECT_EQ(folder(), before);
  ASSERT_EQ(openTyping({"boss"}), OpenResult::kSuccess);
  EXPECT_EQ(status(), ProtectStatus::kMaster);
  EXPECT_EQ(names(h), cards);
  ASSERT_EQ(CloseCardfile(h), 1);
  // Opening with a level that may change the cardfile and then closing it removes the leftover
  // table file, which the viewer's close left in place.
  EXPECT_FALSE(platform::fileExists(path("~LW~1")));
}

// When only Master has a password, Enter alone is accepted and gives the right to change cards,
// but not Master access.
TEST_F(ProtectionTest, OnlyMasterMeansEnterAloneMayChange) {
  protectWith({"Secret", "", "", ""});
  ASSERT_EQ(openTyping({""}), OpenResult::kSuccess);
  EXPECT_EQ(status(), ProtectStatus::kMayChange);
  EXPECT_EQ(protectStatusText(status()), "The Cardfile can be Changed");
  ASSERT_EQ(CloseCardfile(h), 1);
  // Closing and reopening asks again.
  ASSERT_EQ(openTyping({"Secret"}), OpenResult::kSuccess);
  EXPECT_EQ(prompts, 1);
  EXPECT_EQ(status(), ProtectStatus::kMaster);
}

// Passwords are case-sensitive and have to match in full: "secret", "SECRET" and "Secre" all fail
// against "Secret". The error box comes only between tries, so three wrong answers give 3 prompts
// but 2 boxes. In the Cancel case the right password is queued but never asked for.
TEST_F(ProtectionTest, WrongPasswordsAndCancellingFailTheOpen) {
  protectWith({"Secret", "", "", "look"});
  struct Case {
    const char* what;
    std::initializer_list<std::optional<std::string>> typed;
    bool tryAgain;
    uint8_t result;
    int prompts, errorBoxes;
  } cases[] = {
      {"three wrong", {"secret", "SECRET", "Secre"}, true, OpenResult::kPasswordFailed, 3, 2},
      {"wrong then right", {"secret", "Secret"}, true, OpenResult::kSuccess, 2, 1},
      {"right at the third", {"x", "y", "Secret"}, true, OpenResult::kSuccess, 3, 2},
      {"Esc at the prompt", {std::nullopt}, true, OpenResult::kPasswordFailed, 1, 0},
      {"Cancel in the error box", {"x", "Secret"}, false, OpenResult::kPasswordFailed, 1, 1},
  };
  for (const Case& c : cases) {
    tryAgainAnswer = c.tryAgain;
    EXPECT_EQ(openTyping(c.typed), c.result) << c.what;
    EXPECT_EQ(prompts, c.prompts) << c.what;
    EXPECT_EQ(errorBoxes, c.errorBoxes) << c.what;
    if (c.result == OpenResult::kSuccess) {
      ASSERT_EQ(CloseCardfile(h), 1);
    } else {
      // A failed open has to leave the handle closed and no table file behind, which also lets the
      // next case reuse h.
      EXPECT_FALSE(h.isOpen()) << c.what;
      EXPECT_FALSE(platform::fileExists(path("~LW~1"))) << c.what;
    }
  }
}

// The passwords run from the lowest level to the highest, and each level adds to the one before.
// Master comes last, so its rewrite of the protection is what the reopening after the loop checks.
TEST_F(ProtectionTest, EachLevelAllowsWhatItGrantsAndNoMore) {
  protectWith({"m", "e", "a", "v"});
  struct Case {
    std::string password;
    bool mayAdd, mayChange, mayCompactAndSort, mayDesign;
  } cases[] = {
      {"v", false, false, false, false},
      {"a", true, false, false, false},
      {"e", true, true, true, false},
      {"m", true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    ASSERT_EQ(openTyping({c.password}), OpenResult::kSuccess);
    // Reading and searching need only an open cardfile.
    MoveToCard(h, MoveMode::kFirst);
    EXPECT_EQ(ReadCard(h), CardResult::kSuccess);
    EXPECT_EQ(CheckAccess(h, Access::kViewing), CardCode::kOk);
    // Adding: insert, write, delete and pictures all need level 1; the
    // store's CheckAccess guards them.
    const uint8_t addResult = c.mayAdd ? CardResult::kSuccess : CardResult::kRefused;
    EXPECT_EQ(WriteCard(h), addResult);
    uint32_t picture = 0;
    std::vector<uint8_t> pic = testing::makePicture(2, 0xAA);
    EXPECT_EQ(AddPicture(h, pic, picture), c.mayAdd ? CardCode::kOk : CardCode::kRefused);
    // One card is added at the end and one deleted from the front, so a level that may do both
    // still leaves cards for the next password.
    MoveToCard(h, MoveMode::kEnd);
    setValues(h, "new", 9);
    EXPECT_EQ(InsertCard(h), addResult);
    MoveToCard(h, MoveMode::kFirst);
    EXPECT_EQ(DeleteCard(h), addResult);
    // Compaction and sorting need 2, the design and the protection 3.
    EXPECT_EQ(CheckAccess(h, Access::kEditing), c.mayCompactAndSort ? CardCode::kOk : CardCode::kRefused);
    // The result is 1 when the compaction was done and 5 when the level is too low.
    EXPECT_EQ(compactCardfile(h, path("p.tyf")), c.mayCompactAndSort ? 1 : 5);
    EXPECT_EQ(CheckAccess(h, Access::kMaster), c.mayDesign ? CardCode::kOk : CardCode::kRefused);
    ProtectionRequest keepAll;
    keepAll.protect = true;
    // Keep carries the stored password over without its text, so the protection can be set again
    // without typing the four passwords. Even this unchanged request needs Master.
    for (PasswordEntry& e : keepAll.fields) e.keep = true;
    EXPECT_EQ(applyProtection(h, keepAll, kFast), c.mayDesign ? ProtectResult::kDone : ProtectResult::kRefused);
    ASSERT_EQ(CloseCardfile(h), 1);
  }
  // The passwords kept by the master's last change still hold.
  ASSERT_EQ(openTyping({"a"}), OpenResult::kSuccess);
  EXPECT_EQ(status(), ProtectStatus::kMayAdd);
}

// Covers requests turned down before anything is written: a handle that is not open, protection
// without a Master password, and a password with a byte outside ASCII.
TEST_F(ProtectionTest, RefusalsLeaveEverythingAsItWas) {
  CardfileHandle closed;
  EXPECT_EQ(applyProtection(closed, ProtectionRequest{}, kFast), ProtectResult::kNotOpen);
  uint8_t s = 0;
  getProtectStatus(closed, s);
  EXPECT_EQ(s, ProtectStatus::kNotOpen);
  EXPECT_EQ(protectStatusText(s), "");
  EXPECT_EQ(CheckAccess(closed, Access::kViewing), CardCode::kNotOpen);

  ASSERT_EQ(open(), OpenResult::kSuccess);
  // A copy of the header, so later changes to the handle cannot alter what it is compared with.
  const auto header = h.headerBytes;
  ProtectionRequest noMaster;
  noMaster.protect = true;
  noMaster.fields[3].text = "look";
  EXPECT_EQ(applyProtection(h, noMaster, kFast), ProtectResult::kRefused);
  EXPECT_EQ(h.headerBytes, header);
  ProtectionRequest untypable;
  untypable.protect = true;
  untypable.fields[0].text = "caf\xE9";
  EXPECT_EQ(applyProtection(h, untypable, kFast), ProtectResult::kRefused);
  EXPECT_EQ(h.headerBytes, header);
  std::array<uint8_t, kPasswordBlockSize> block{};
  ASSERT_TRUE(readPasswordBlock(h, block));
  EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(ProtectionTest, FailedWritesReportFailureAndChangeNothing) {
  ProtectionRequest r;
  r.protect = true;
  r.fields[0].text = "boss";
  // Fail the n-th write of the change for every n until it goes through.
  int failures = 0;
  // If the change takes W writes, the rounds for n = 1 to W each lose one write and round W + 1
  // succeeds. Every failing round closes the cardfile and opens it again, so the next one starts
  // from an unprotected file.
  for (uint64_t n = 1;; ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(open(), OpenResult::kSuccess);
    const auto header = h.headerBytes;
    platform::FileFaultPlan plan;
    plan.failWrite = n;
    // Set only after the open, so the plan applies to the writes of applyProtection and not to
    // those of opening.
    platform::setFileFaults(plan);
    uint8_t result = applyProtection(h, r, kFast);
    // Read while the plan is still in place, before the faults are cleared.
    uint64_t writes = platform::fileWritesCounted();
    platform::clearFileFaults();
    if (result == ProtectResult::kDone) {
      ASSERT_LT(writes, n);  // no fault was met
      EXPECT_TRUE(h.isProtected());
      ASSERT_EQ(CloseCardfile(h), 1);
      break;
    }
    ++failures;
    EXPECT_EQ(result, ProtectResult::kRefused);
    // The flags in memory have to match the word saved before the attempt. A handle that believed
    // itself protected would disagree with its file.
    EXPECT_EQ(h.flags(), loadLE<uint16_t>(&header[24]));
    EXPECT_FALSE(h.isProtected());
    ASSERT_EQ(CloseCardfile(h), 1);
    // Still opens without a password: no protection came half-way.
    ASSERT_EQ(openTyping({}), OpenResult::kSuccess);
    EXPECT_EQ(prompts, 0);
    ASSERT_EQ(CloseCardfile(h), 1);
    // Ends the test if the change keeps failing, since the loop has no other limit.
    ASSERT_LT(n, 50u);
  }
  EXPECT_GE(failures, 2);  // the block's write and the header's
}

TEST_F(ProtectionTest, ClosedFileHoldsNoPasswordText) {
  const std::array<std::string, 4> passwords = {"MasterKey", "Editor", "Adder", "Viewer"};
  protectWith(passwords);
  std::vector<uint8_t> disk = testing::readWholeFile(path("p.tyf"));
  // Built from iterators, so zero bytes do not cut the string short and the search covers the
  // whole file.
  std::string bytes(disk.begin(), disk.end());
  for (const std::string& p : passwords) {
    EXPECT_EQ(bytes.find(p), std::string::npos) << p;
    // Looks for every run of three characters as well, so a password stored in pieces is also
    // found. "Viewer" gives Vie, iew, ewe and wer.
    for (size_t i = 0; i + 3 <= p.size(); ++i) EXPECT_EQ(bytes.find(p.substr(i, 3)), std::string::npos) << p;
  }
  std::array<uint8_t, kPasswordBlockSize> first{};
  for (size_t i = 0; i < passwords.size(); ++i) {
    ASSERT_EQ(openTyping({passwords[i]}), OpenResult::kSuccess);
    EXPECT_EQ(h.accessLevel(), kFieldLevel[i]);
    // The block can be read at each of the four levels; the copy from the last round is the one
    // compared below.
    ASSERT_TRUE(readPasswordBlock(h, first));
    ASSERT_EQ(CloseCardfile(h), 1);
  }
  // Another file protected with the same passwords has another block.
  std::filesystem::rename(path("p.tyf"), path("first.tyf"));
  makeCardfile(path("p.tyf"), {"one"});
  protectWith(passwords);
  ASSERT_EQ(openTyping({passwords[0]}), OpenResult::kSuccess);
  std::array<uint8_t, kPasswordBlockSize> second{};
  ASSERT_TRUE(readPasswordBlock(h, second));
  // The passwords are the same, so the block cannot depend on them alone. Equal blocks would show
  // that two cardfiles share passwords.
  EXPECT_NE(first, second);
  ASSERT_EQ(CloseCardfile(h), 1);
}

}  // namespace
}  // namespace tv::store

// SortCardfile's results and what it leaves behind: the keys it matches,
// each failure with the table unchanged, the sort file beside the cardfile
// (the next free name, never left behind), and the current position.
#include <fstream>

#include "store/access.h"
#include "tests/shell_sort_fixture.h"

namespace tv::shell::sort_test {
namespace {

using Orders = std::vector<int>;

// Fixture for what a sort reports and leaves in the folder, as opposed to the order it picks. Its
// tests build a cardfile with makeReversed, arrange one condition on the open handle, sort, and
// compare order(h) with unchanged() or reversed().
class SortResultTest : public SortTest {
 protected:
  // "Field 0" a Text, "Field 1" a Button, "Field 2" a Number; `cards` cards
  // numbered down, so a sort by either key reverses them.
  void makeReversed(int cards) {
    text = design.addText(8);
    design.addButton();
    number = design.addNumber32();
    std::vector<Record> records;
    for (int i = 0; i < cards; ++i) {
      Record r = blankRecord();
      // The letter runs from z down to a and starts again at card 26: card 0 is "z1000", card 25
      // "a975", card 26 "z974". The number in Field 2 falls by one per card without wrapping, so
      // the tests with more cards than letters sort by Field 2.
      design.setText(r, text, std::string(1, char('z' - i % 26)) + std::to_string(1000 - i), true);
      design.setNumber32(r, number, 1000 - i, true);
      records.push_back(r);
    }
    makeCardfile(records);
  }
  // order() reports cards by their position before the sort, so 0, 1, 2, ... means that no table
  // entry moved.
  static Orders unchanged(int cards) {
    Orders o(size_t(cards), 0);
    for (int i = 0; i < cards; ++i) o[size_t(i)] = i;
    return o;
  }
  static Orders reversed(int cards) {
    Orders o = unchanged(cards);
    std::reverse(o.begin(), o.end());
    return o;
  }
  size_t text = 0, number = 0;
};

TEST_F(SortResultTest, KeyNamesMatchWithoutRegardToCaseAndTrailingBlanks) {
  makeReversed(3);
  store::CardfileHandle h;
  open(h);
  const cards::Card d = cards::cardInArena(arena, h.cardInUse);
  const auto match = [&](const std::string& names) {
    return matchSortKeys(d, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(names.data()), names.size() + 1));
  };
  EXPECT_EQ(match("field 2"), (std::vector<int>{2}));
  EXPECT_EQ(match("FIELD 0   \n\rnothing\\Field 2"), (std::vector<int>{0, 2}));
  EXPECT_EQ(match("\n\r\\\\field 0"), (std::vector<int>{0}));
  EXPECT_EQ(match("Field 1"), (std::vector<int>{}));  // a Button is no key
  EXPECT_EQ(match("Field"), (std::vector<int>{}));
  EXPECT_EQ(match(std::string("Field 0\0Field 2", 15)), (std::vector<int>{0}));  // the NUL ends the list
  store::closeUnchecked(h);
}

TEST_F(SortResultTest, FailuresLeaveTheOrderAndNoSortFile) {
  makeReversed(6);
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    std::function<void(store::CardfileHandle&)> before;
    SortResult expected;
  };
  const Case cases[] = {
      {"an empty key list", {}, {}, SortResult::kNoKeys},
      {"names that match nothing or a Button", {"Photo", "Field 1"}, {}, SortResult::kNoKeys},
      {"no memory for the keys",
       {"Field 2"},
       [this](store::CardfileHandle&) { arena.failAllocationAfter(1); },
       SortResult::kShortWrite},
      {"no work memory",
       {"Field 2"},
       [this](store::CardfileHandle&) { arena.failAllocationAfter(2); },
       SortResult::kNoMemory},
      {"a view-only password",
       {"Field 2"},
       [](store::CardfileHandle& h) {
         h.setFlags(uint16_t(h.flags() | store::HeaderFlag::kProtected | (store::Access::kAdding << 13)));
       },
       SortResult::kRefused},
      {"the sort file cannot be written",
       {"Field 2"},
       [](store::CardfileHandle&) {
         platform::FileFaultPlan plan;
         plan.failWrite = 1;
         platform::setFileFaults(plan);
       },
       SortResult::kSortFileFailed},
      {"the records cannot be read",
       {"Field 2"},
       [](store::CardfileHandle&) {
         platform::FileFaultPlan plan;
         plan.failRead = 2;
         platform::setFileFaults(plan);
       },
       SortResult::kSortFileFailed},
      {"the new order cannot be written",
       {"Field 2"},
       [](store::CardfileHandle&) {
         platform::FileFaultPlan plan;
         plan.failWrite = 3;
         platform::setFileFaults(plan);
       },
       SortResult::kShortWrite},
  };
  for (const Case& c : cases) {
    store::CardfileHandle h;
    open(h);
    const uint16_t flags = h.flags();
    if (c.before) c.before(h);
    EXPECT_EQ(sort(h, c.keys), c.expected) << c.what;
    platform::clearFileFaults();
    arena.failAllocationAfter(0);
    h.setFlags(flags);
    EXPECT_EQ(order(h), unchanged(6)) << c.what;
    EXPECT_TRUE(filesStarting("~LS~").empty()) << c.what;
    ASSERT_EQ(store::CloseCardfile(h), store::CloseResult::kSuccess);
  }
  // Nothing open: the access check's code.
  store::CardfileHandle closed;
  EXPECT_EQ(sort(closed, {"Field 2"}), SortResult::kNotOpen);
}

TEST_F(SortResultTest, TooLittleFreeMemoryForThreeCards) {
  makeReversed(40);
  store::CardfileHandle h;
  open(h);
  const platform::ArenaRef filler = arena.allocate(arena.largestFreeParagraphs() - 8);
  ASSERT_NE(filler, platform::kNoRef);
  EXPECT_EQ(sort(h, {"Field 2"}), SortResult::kNoMemory);
  arena.free(filler);
  EXPECT_EQ(order(h), unchanged(40));
  store::closeUnchecked(h);
}

TEST_F(SortResultTest, NoCardsOrOneCardIsSortedAtOnce) {
  for (int cards : {0, 1}) {
    makeReversed(cards);
    store::CardfileHandle h;
    open(h);
    EXPECT_EQ(sort(h, {"Field 0"}), SortResult::kSorted);
    EXPECT_EQ(order(h), unchanged(cards));
    EXPECT_TRUE(filesStarting("~LS~").empty());
    store::closeUnchecked(h);
    design = {};
  }
}

// Fewer than three cards at a time cannot be merged; two cards that both
// fit need no merging and were once refused as "not enough memory".
TEST_F(SortResultTest, TwoCardsAreSorted) {
  makeReversed(2);
  store::CardfileHandle h;
  open(h);
  EXPECT_EQ(sort(h, {"Field 2"}), SortResult::kSorted);
  EXPECT_EQ(order(h), reversed(2));
  store::closeUnchecked(h);
}

TEST_F(SortResultTest, TheSortFileTakesTheNextFreeNameBesideTheCardfile) {
  makeReversed(200);
  // A user's file under the first name stays; a file a stopped sort left
  // under the second (its tag, no sort holding it) goes after a sort.
  std::ofstream(dir + "/~LS~1") << "a file of the user's";
  std::vector<uint8_t> stale(16 + 36, 0);
  const char tag[] = "Tallyvane sort\x1a";
  std::memcpy(stale.data(), tag, 16);
  std::ofstream(dir + "/~LS~2", std::ios::binary).write(reinterpret_cast<const char*>(stale.data()), stale.size());
  // A link under the third name is not followed: nothing is made where it points.
  std::filesystem::create_symlink(dir + "/elsewhere", dir + "/~LS~3");

  store::CardfileHandle h;
  open(h);
  // A small budget, so that runs go through the sort file.
  const platform::ArenaRef filler = arena.allocate(arena.largestFreeParagraphs() - 300);
  SortStats stats;
  bool sortFileSeen = false;
  platform::FileFaultPlan plan;
  plan.hookWrite = 2;
  plan.hook = [&](uint64_t) { sortFileSeen = platform::fileExists(dir + "/~LS~4"); };
  platform::setFileFaults(plan);
  EXPECT_EQ(sort(h, {"Field 2"}, 1, &stats), SortResult::kSorted);
  platform::clearFileFaults();
  arena.free(filler);
  EXPECT_GT(stats.runs, 1u);
  EXPECT_EQ(stats.sortFileName, dir + "/~LS~4");
  EXPECT_FALSE(std::filesystem::exists(dir + "/elsewhere"));
  EXPECT_TRUE(sortFileSeen);
  EXPECT_EQ(order(h), reversed(200));
  std::vector<std::string> left = filesStarting("~LS~");
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"~LS~1", "~LS~3"}));
  store::closeUnchecked(h);
}

// The sort file holds the cards' keys: a private cardfile's is private too.
// A tagged sort file that another running sort holds locked is that sort's
// work, not a stale file: it stays.
TEST_F(SortResultTest, ASortFileAnotherSortHoldsStays) {
  makeReversed(200);
  std::vector<uint8_t> busy(16 + 36, 0);
  const char tag[] = "Tallyvane sort\x1a";
  std::memcpy(busy.data(), tag, 16);
  std::ofstream(dir + "/~LS~1", std::ios::binary).write(reinterpret_cast<const char*>(busy.data()), busy.size());
  platform::FileHandle other = platform::kNoFile;
  ASSERT_EQ(platform::openFile(dir + "/~LS~1", platform::FileMode::Read, other), platform::FileError::None);
  ASSERT_EQ(platform::lockFile(other), platform::FileError::None);

  store::CardfileHandle h;
  open(h);
  const platform::ArenaRef filler = arena.allocate(arena.largestFreeParagraphs() - 300);
  SortStats stats;
  EXPECT_EQ(sort(h, {"Field 2"}, 1, &stats), SortResult::kSorted);
  arena.free(filler);
  EXPECT_GT(stats.runs, 1u);
  EXPECT_EQ(stats.sortFileName, dir + "/~LS~2");
  EXPECT_EQ(filesStarting("~LS~"), (std::vector<std::string>{"~LS~1"}));
  platform::closeFile(other);
  store::closeUnchecked(h);
}

TEST_F(SortResultTest, TheSortFileIsNoMoreReadableThanTheCardfile) {
  makeReversed(200);
  namespace fs = std::filesystem;
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  store::CardfileHandle h;
  open(h);
  const platform::ArenaRef filler = arena.allocate(arena.largestFreeParagraphs() - 300);
  fs::perms seen = fs::perms::unknown;
  platform::FileFaultPlan plan;
  plan.hookWrite = 2;
  plan.hook = [&](uint64_t) { seen = fs::status(dir + "/~LS~1").permissions() & fs::perms::all; };
  platform::setFileFaults(plan);
  SortStats stats;
  EXPECT_EQ(sort(h, {"Field 2"}, 1, &stats), SortResult::kSorted);
  platform::clearFileFaults();
  arena.free(filler);
  EXPECT_GT(stats.runs, 1u);
  EXPECT_EQ(seen, fs::perms::owner_read | fs::perms::owner_write);
  store::closeUnchecked(h);
}

TEST_F(SortResultTest, TheCurrentNumberStaysAndShowsTheCardNowThere) {
  makeReversed(5);
  store::CardfileHandle h;
  open(h);
  store::MoveToCard(h, store::MoveMode::kNumber, 2);
  ASSERT_EQ(store::ReadCard(h), store::CardResult::kSuccess);
  EXPECT_EQ(loadLE<int32_t>(h.valueArea().data() + design.valueOffsetOf(number)), 999);
  ASSERT_EQ(sort(h, {"Field 2"}), SortResult::kSorted);
  EXPECT_EQ(h.currentIndex, 1u);
  ASSERT_EQ(store::ReadCard(h), store::CardResult::kSuccess);
  EXPECT_EQ(loadLE<int32_t>(h.valueArea().data() + design.valueOffsetOf(number)), 997);
  store::closeUnchecked(h);
}

}  // namespace
}  // namespace tv::shell::sort_test

// The search on real cardfiles, and the two commands around it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cards/card_builder.h"
#include "cards/card_record.h"
#include "data/program_cards.h"
#include "data/shell_variables.h"
#include "platform/files.h"
#include "runtime/runtime.h"
#include "runtime/windows.h"
#include "shell/find_card.h"
#include "shell/find_card_copy.h"
#include "shell/find_card_search.h"
#include "store/cardfile.h"
#include "tests/shell_find_fixture.h"

namespace tv::shell {
namespace {

using platform::ArenaRef;
using platform::kNoRef;

// A cardfile of named cards with a number each, opened, and the program's
// "Current Card" and "Search Card" pointed as the shell points them.
struct FindCardfileFixture : ::testing::Test {
  runtime::Runtime rt{runtime::RuntimeSettings{4 << 20, ""}};
  find_test::DesignBuilder d;
  size_t name = d.addText(24);
  size_t number = d.addNumber32();
  size_t boxes = d.addCheckBoxes(3, false);
  std::filesystem::path dir;
  store::CardfileHandle handle;
  ArenaRef current = kNoRef, search = kNoRef;

  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("tv_find_" + std::to_string(::getpid()) + "_" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    current = cards::copyCardToArena(rt.arena(), data::programCard(data::ProgramCard::kCurrentCard));
    search = cards::copyCardToArena(rt.arena(), data::programCard(data::ProgramCard::kSearchCard));
    data::ShellVariablesView v = vars();
    v.searchState() = 1;
  }
  void TearDown() override {
    if (handle.isOpen()) store::closeUnchecked(handle);
    std::filesystem::remove_all(dir);
  }

  data::ShellVariablesView vars() { return data::ShellVariablesView(rt.mainData(), data::ShellVariablesView::kSize); }

  // Creates the cardfile with these names, closes it, and opens it as
  // Retrieve CardFile does (mode 5, the design taken into its own block).
  void makeCardfile(const std::vector<std::string>& names) {
    const std::string path = (dir / "PEOPLE.TYF").string();
    ArenaRef design = cards::copyCardToArena(rt.arena(), d.card());
    ASSERT_EQ(store::OpenCardfile(store::OpenMode::kCreateReplace, handle, path, rt.arena(), design),
              store::OpenResult::kSuccess);
    for (size_t i = 0; i < names.size(); ++i) {
      std::vector<uint8_t> record(d.recordSize(), 0);
      d.setText(record, name, names[i], true);
      d.setNumber32(record, number, int32_t(100 + i), true);
      d.setBytes(record, boxes, {uint8_t(i % 3 + 1)}, true);
      std::memcpy(handle.valueArea().data(), record.data(), record.size());
      store::MoveToCard(handle, store::MoveMode::kEnd);
      ASSERT_EQ(store::InsertCard(handle), store::CardResult::kSuccess);
    }
    ASSERT_EQ(store::CloseCardfile(handle), store::CloseResult::kSuccess);
    rt.arena().free(design);
    ASSERT_EQ(store::OpenCardfile(store::OpenMode::kOpenWithDesign, handle, path, rt.arena(), current),
              store::OpenResult::kSuccess);
  }

  // The search copy with these values filled in.
  cards::Card searchCopy() {
    if (cards::cardInArena(rt.arena(), search).indirectSlot() == kNoRef) {
      EXPECT_EQ(makeSearchCopy(rt, search, current), kCopyDone);
    }
    return cards::followIndirect(rt.arena(), cards::cardInArena(rt.arena(), search));
  }
  void fillSearch(const std::string& text, int32_t n = 0) {
    cards::Card copy = searchCopy();
    std::memset(copy.valueArea().data(), 0, copy.valueArea().size());
    std::vector<uint8_t> values(d.recordSize(), 0);
    d.setText(values, name, text, true);
    d.setNumber32(values, number, n, true);
    std::memcpy(copy.valueArea().data(), values.data(), values.size());
  }
  uint8_t find(uint8_t mode, int32_t& found) { return searchCardfile(rt, handle, search, mode, found); }
  std::string currentName() {
    EXPECT_EQ(store::ReadCard(handle), store::CardResult::kSuccess);
    const auto values = handle.valueArea().subspan(d.valueOffsetOf(name));
    return std::string(reinterpret_cast<const char*>(values.data()));
  }
};

TEST_F(FindCardfileFixture, TextFindsEveryCaseAndStepsOnWithoutWrapping) {
  makeCardfile({"Jones", "blacksmith", "Brown", "SMITH", "Smithers", "Evans"});
  fillSearch("smi");
  int32_t found = 0;
  std::vector<int32_t> hits;
  uint8_t mode = SearchMode::kFromCurrent;
  store::MoveToCard(handle, store::MoveMode::kFirst);
  while (find(mode, found) == kSearchFound) {
    hits.push_back(found);
    EXPECT_EQ(handle.currentIndex, uint32_t(found - 1));
    mode = SearchMode::kAfterCurrent;
  }
  EXPECT_EQ(hits, (std::vector<int32_t>{2, 4, 5}));
  EXPECT_EQ(handle.currentIndex, 4u);  // not found: the position stays
  // The record offset is the one the store itself gives the card.
  const uint32_t offsetSet = handle.currentRecordOffset;
  store::MoveToCard(handle, store::MoveMode::kNumber, 5);
  EXPECT_EQ(handle.currentRecordOffset, offsetSet);
  EXPECT_EQ(currentName(), "Smithers");
}

TEST_F(FindCardfileFixture, SearchFieldsAndWhatIsNotOne) {
  makeCardfile({"Jones", "Brown", "Evans"});
  int32_t found = 0;
  fillSearch("", 0);  // nothing filled in; a Number 0 is no field
  EXPECT_EQ(find(SearchMode::kFromCurrent, found), kSearchNotFound);
  fillSearch("nobody", 102);  // two fields: the number alone matches card 3
  EXPECT_EQ(find(SearchMode::kFromCurrent, found), kSearchFound);
  EXPECT_EQ(found, 3);
}

TEST_F(FindCardfileFixture, SortedTableIsSearchedInCardOrder) {
  makeCardfile({"Smith A", "Jones", "Smith B", "Brown"});
  // Reverse the card order as a sort would: records stay where they are.
  std::vector<uint8_t> entries(4 * 12);
  ASSERT_TRUE(store::readTableEntries(handle, 0, 4, entries));
  std::vector<uint8_t> reversed;
  for (int i = 3; i >= 0; --i) reversed.insert(reversed.end(), entries.begin() + i * 12, entries.begin() + i * 12 + 12);
  ASSERT_TRUE(store::writeTableEntries(handle, 0, reversed));
  fillSearch("smith");
  int32_t found = 0;
  store::MoveToCard(handle, store::MoveMode::kFirst);
  ASSERT_EQ(find(SearchMode::kFromCurrent, found), kSearchFound);
  EXPECT_EQ(found, 2);
  EXPECT_EQ(currentName(), "Smith B");
}

TEST_F(FindCardfileFixture, RefusedAndFailedSearches) {
  makeCardfile({"Jones", "Smith"});
  int32_t found = 0;
  EXPECT_EQ(find(SearchMode::kFromCurrent, found), kSearchFailed);  // no copy yet
  fillSearch("smith");
  // A read of the records that fails: a file error, and the card stays.
  // (The table of a cardfile open to change is read from memory.)
  for (uint64_t failing : {1u}) {
    store::MoveToCard(handle, store::MoveMode::kFirst);
    platform::FileFaultPlan plan;
    plan.failRead = failing;
    platform::setFileFaults(plan);
    EXPECT_EQ(find(SearchMode::kFromCurrent, found), kSearchFailed) << failing;
    platform::clearFileFaults();
    EXPECT_EQ(handle.currentIndex, 0u);
  }
  EXPECT_EQ(find(SearchMode::kFromCurrent, found), kSearchFound);
  store::closeUnchecked(handle);
  EXPECT_EQ(find(SearchMode::kFromCurrent, found), 8);  // the access check's code: nothing open
}

// The n-th allocation of a search fails, for n = 1, 2, ... until the search
// succeeds: every failure is result 3 and gives back all it took.
TEST_F(FindCardfileFixture, EveryShortMemoryPathGivesResultThreeAndFreesItsBlocks) {
  makeCardfile({"Jones", "Smith"});
  fillSearch("smith");
  const uint32_t freeBefore = rt.arena().freeParagraphs();
  const int blocksBefore = rt.windows.saveAreaCount;
  for (uint32_t n = 1;; ++n) {
    ASSERT_LT(n, 10u);
    store::MoveToCard(handle, store::MoveMode::kFirst);
    rt.arena().failAllocationAfter(n);
    int32_t found = 0;
    const uint8_t result = find(SearchMode::kFromCurrent, found);
    rt.arena().failAllocationAfter(0);
    EXPECT_EQ(rt.arena().freeParagraphs(), freeBefore) << n;
    EXPECT_EQ(rt.windows.saveAreaCount, blocksBefore) << n;
    if (result == kSearchFound) {
      EXPECT_EQ(found, 2);
      break;
    }
    EXPECT_EQ(result, kSearchNoMemory) << n;
    EXPECT_EQ(handle.currentIndex, 0u);
  }
}

// --- the commands -----------------------------------------------------------

struct FindCommandFixture : FindCardfileFixture {
  std::string typed;    // what the user types into the search card
  bool escape = false;  // or Esc
  int fills = 0, shows = 0;
  FindEnvironment env{rt, handle, search, current, {}, {}, {}};

  void SetUp() override {
    FindCardfileFixture::SetUp();
    env.searchCard = search;
    env.currentCard = current;
    env.clearValues = [this](ArenaRef card) {
      cards::Card c = cards::followIndirect(rt.arena(), cards::cardInArena(rt.arena(), card));
      std::memset(c.valueArea().data(), 0, c.valueArea().size());
    };
    env.fillIn = [this](ArenaRef card, std::span<uint8_t> event) {
      ++fills;
      cards::Card c = cards::followIndirect(rt.arena(), cards::cardInArena(rt.arena(), card));
      EXPECT_EQ(c.valueArea()[d.valueOffsetOf(name)], 0) << "a Find a Card starts from an empty search card";
      std::memcpy(c.valueOf(c.object(int(name))).data(), typed.data(), typed.size());
      cards::EventRecord e(event.data(), event.size());
      e.eventKind() = escape ? cards::EventKind::kNothing : cards::EventKind::kObject;
      e.eventValue() = escape ? 0x011B : 0;
    };
    env.showCurrentCard = [this] {
      ++shows;
      uint32_t total = 0, shownNumber = 0;
      store::GetCardCounts(handle, total, shownNumber);
      vars().cardCount() = int32_t(total);
      vars().cardNumber() = int32_t(shownNumber);
    };
  }
  void goTo(uint32_t cardNumber) {
    store::MoveToCard(handle, store::MoveMode::kNumber, cardNumber);
    env.showCurrentCard();
  }
  int32_t shown() { return vars().cardNumber(); }
};

TEST_F(FindCommandFixture, FindThenFindNextUntilTheLastMatch) {
  makeCardfile({"Jones", "Smith", "Brown", "Blacksmith", "Evans"});
  goTo(3);
  typed = "smith";
  findACard(env);
  EXPECT_EQ(vars().helpTopic(), kHelpTopicFindCard);
  EXPECT_EQ(vars().searchState(), 2);
  EXPECT_EQ(shown(), 2);  // counted from the first card, not from card 3
  findNextCard(env);
  EXPECT_EQ(shown(), 4);
  findNextCard(env);  // after the last match: stays, no wrap to card 2
  EXPECT_EQ(shown(), 4);
  EXPECT_EQ(vars().searchResult(), kSearchNotFound);
  EXPECT_EQ(fills, 1);
}

TEST_F(FindCommandFixture, FindNextStartsAfterTheCardTheUserMovedTo) {
  makeCardfile({"Smith", "Jones", "Smith", "Jones", "Smith"});
  typed = "smith";
  findACard(env);
  EXPECT_EQ(shown(), 1);
  goTo(3);
  findNextCard(env);
  EXPECT_EQ(shown(), 5);
}

TEST_F(FindCommandFixture, EscAndEmptySearchCardStayOnTheCurrentCard) {
  makeCardfile({"Smith", "Jones", "Smith"});
  typed = "smith";
  findACard(env);
  ASSERT_EQ(shown(), 1);
  goTo(2);
  escape = true;  // no search: not even the earlier result moves the card
  findACard(env);
  EXPECT_EQ(shown(), 2);
  escape = false;
  typed = "";  // an empty search card finds nothing
  findACard(env);
  EXPECT_EQ(shown(), 2);
  EXPECT_EQ(vars().searchResult(), kSearchNotFound);
}

TEST_F(FindCommandFixture, FailedCopyLeavesSearchStateAndOnlyShowsTheCard) {
  makeCardfile({"Smith"});
  rt.arena().failAllocationAfter(1);
  findACard(env);
  rt.arena().failAllocationAfter(0);
  EXPECT_EQ(vars().copyState(), kCopyNoMemory);
  EXPECT_EQ(vars().searchState(), 1);
  EXPECT_EQ(fills, 0);
  EXPECT_EQ(shows, 1);
  findNextCard(env);  // SearchState 1: nothing but the card shown
  EXPECT_EQ(shows, 2);
}

TEST_F(FindCommandFixture, ClosingTheCardfileEndsTheSearch) {
  makeCardfile({"Smith"});
  typed = "smith";
  findACard(env);
  ASSERT_EQ(vars().searchState(), 2);
  endSearch(rt, search);
  EXPECT_EQ(vars().searchState(), 1);
  EXPECT_EQ(cards::cardInArena(rt.arena(), search).indirectSlot(), kNoRef);
}

}  // namespace
}  // namespace tv::shell

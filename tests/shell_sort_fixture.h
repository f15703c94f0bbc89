#pragma once
// Cardfiles for the sort tests: a design from the find tests' builder
// (objects "Field 0", "Field 1", ...), cards appended in order, and the
// order of the cards read back as their positions before the sort.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cards/card_record.h"
#include "platform/arena.h"
#include "platform/files.h"
#include "shell/sort_cardfile.h"
#include "store/cardfile.h"
#include "tests/shell_find_fixture.h"

namespace tv::shell::sort_test {

using Record = std::vector<uint8_t>;

class SortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tv-sort-XXXXXX";
    dir = mkdtemp(pattern);
    file = dir + "/CARDS.TYF";
  }
  void TearDown() override {
    platform::clearFileFaults();
    std::filesystem::remove_all(dir);
  }

  Record blankRecord() const { return Record(design.recordSize(), 0); }

  // A new cardfile holding `records` in this order, closed again.
  void makeCardfile(const std::vector<Record>& records) {
    store::CardfileHandle h;
    const std::vector<uint8_t> card = design.card();
    ASSERT_EQ(store::OpenCardfile(store::OpenMode::kCreateReplace, h, file, arena, cards::copyCardToArena(arena, card)),
              store::OpenResult::kSuccess);
    for (const Record& r : records) {
      std::copy(r.begin(), r.end(), h.valueArea().begin());
      store::MoveToCard(h, store::MoveMode::kEnd);
      ASSERT_EQ(store::InsertCard(h), store::CardResult::kSuccess);
    }
    ASSERT_EQ(store::CloseCardfile(h), store::CloseResult::kSuccess);
  }

  void open(store::CardfileHandle& h) {
    ASSERT_EQ(store::OpenCardfile(store::OpenMode::kOpenWithDesign, h, file, arena, platform::kNoRef),
              store::OpenResult::kSuccess);
  }

  // Cards were appended in order, so a record's place in the data area is
  // the card's position before any sort.
  static std::vector<int> order(store::CardfileHandle& h) {
    std::vector<uint8_t> entries(size_t(h.cardCount()) * store::kEntrySize);
    EXPECT_TRUE(store::readTableEntries(h, 0, h.cardCount(), entries));
    std::vector<int> out;
    for (size_t at = 0; at < entries.size(); at += store::kEntrySize)
      out.push_back(int((loadLE<uint32_t>(&entries[at]) - h.dataStart()) / h.recordBytes));
    return out;
  }

  static SortResult sort(store::CardfileHandle& h, const std::vector<std::string>& keys, uint16_t options = 1,
                         SortStats* stats = nullptr) {
    return SortCardfile(h, makeKeyList(keys), options, stats);
  }

  // Sorts the cardfile made of `records` by `keys`; the order it ends in.
  std::vector<int> sortedOrder(const std::vector<Record>& records, const std::vector<std::string>& keys,
                               uint16_t options = 1) {
    makeCardfile(records);
    store::CardfileHandle h;
    open(h);
    EXPECT_EQ(sort(h, keys, options), SortResult::kSorted);
    std::vector<int> o = order(h);
    EXPECT_EQ(store::CloseCardfile(h), store::CloseResult::kSuccess);
    return o;
  }

  // Files in the folder whose names begin with `prefix`.
  std::vector<std::string> filesStarting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().filename().string().starts_with(prefix)) out.push_back(e.path().filename().string());
    return out;
  }

  std::string dir, file;
  platform::Arena arena{size_t(16) << 20};
  find_test::DesignBuilder design;
};

}  // namespace tv::shell::sort_test

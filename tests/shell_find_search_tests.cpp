// The search over the table: the same results as a scan in table order,
// whatever the layout of the records and the memory free, with few reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "shell/find_card_search.h"
#include "tests/shell_find_fixture.h"

namespace tv::shell {
namespace {

using find_test::DesignBuilder;

// Runs searchRecords and SearchWalk over a table and cardfile built in memory, and compares the
// hits with what a plain scan of the names gives. A Layout writes a record and a 12-byte table
// entry for each name into its MemorySource, and planFor turns a filled search card into the plan.
// The source serves the reads and counts them, so a test can set a limit on them. The arena sets
// how much memory the search may use, and its free paragraphs afterwards show whether the buffers
// came back. The counters add up over searches on one Layout, so a test that measures a single
// search resets them or builds a new Layout.
constexpr uint32_t kDataBegin = 1000;

// Table and cardfile held in memory; counts the reads.
class MemorySource : public RecordSource {
 public:
  // The cardfile is kept from its offset 0, so a record offset from the table indexes file
  // directly.
  std::vector<uint8_t> table, file;
  uint32_t count = 0, size = 0, end = 0;
  size_t tableReads = 0, fileReads = 0;
  // These add the length asked for, so a read cut short by the end still counts in full.
  uint64_t tableBytesRead = 0, fileBytesRead = 0;
  size_t failFileReadAt = SIZE_MAX;  // cardfile read number (from 0) that comes back short

  uint32_t cardCount() const override { return count; }
  uint32_t recordSize() const override { return size; }
  uint32_t dataBegin() const override { return kDataBegin; }
  uint32_t dataEnd() const override { return end; }
  size_t readTable(uint64_t offset, uint8_t* dst, size_t length) override {
    ++tableReads;
    tableBytesRead += length;
    return copy(table, offset, dst, length);
  }
  size_t readCardfile(uint64_t offset, uint8_t* dst, size_t length) override {
    // Numbering starts again when a test sets fileReads to 0. With failFileReadAt 0 the next read
    // gives nothing and the one after it works; the failed read counts as a read but adds no
    // bytes.
    if (fileReads++ == failFileReadAt) return 0;
    fileBytesRead += length;
    return copy(file, offset, dst, length);
  }

 private:
  static size_t copy(const std::vector<uint8_t>& from, uint64_t offset, uint8_t* dst, size_t length) {
    // Testing the offset first keeps the subtraction below from wrapping. A read across the end
    // gives what is there: 48 bytes asked from a table of 40 give 40.
    if (offset >= from.size()) return 0;
    size_t n = std::min<size_t>(length, from.size() - offset);
    std::memcpy(dst, from.data() + offset, n);
    return n;
  }
};

// d must stay the first member: the initializers of name and number add their fields to it, and
// the record size is taken only after both are in.
struct Layout {
  DesignBuilder d;
  size_t name = d.addText(30);
  size_t number = d.addNumber32();
  std::vector<uint32_t> offsets;  // by table position
  MemorySource source;

  // `order` gives, for each table position, the slot of its record in the
  // data area; `gap` leaves bytes between slots (pictures, deleted cards).
  Layout(const std::vector<std::string>& names, const std::vector<uint32_t>& order, uint32_t gap = 0) {
    const uint32_t rs = uint32_t(d.recordSize());
    source.size = rs;
    source.count = uint32_t(names.size());
    // Bytes that no record covers hold 0xEE, so a gap does not look like an empty record.
    source.file.assign(kDataBegin + names.size() * (rs + gap), 0xEE);
    for (size_t i = 0; i < names.size(); ++i) {
      // With order {3, 1, 0, 2} and no gap, the third name goes to slot 0 at offset 1000, the
      // first record in the file though third in the table.
      uint32_t offset = kDataBegin + order[i] * (rs + gap);
      std::vector<uint8_t> r(rs, 0);
      d.setText(r, name, names[i], true);
      d.setNumber32(r, number, int32_t(i), true);
      std::memcpy(source.file.data() + offset, r.data(), rs);
      offsets.push_back(offset);
      uint8_t entry[12] = {};
      storeLE<uint32_t>(entry, offset);
      storeLE<uint32_t>(entry + 4, uint32_t(i * 7919));
      source.table.insert(source.table.end(), entry, entry + 12);
    }
    source.end = uint32_t(source.file.size());
  }
  std::vector<uint8_t> searchText(const std::string& text) {
    auto card = d.card();
    d.setText(card, name, text);
    return card;
  }
};

SearchPlan planFor(const std::vector<uint8_t>& card) {
  SearchPlan p;
  // EXPECT, since ASSERT cannot be used in a function that returns a value; the test goes on with
  // the plan as it stands.
  EXPECT_TRUE(classifySearchCard(card, p));
  return p;
}

std::vector<uint32_t> identity(size_t n) {
  std::vector<uint32_t> v(n);
  std::iota(v.begin(), v.end(), 0);
  return v;
}

TEST(FindSearch, AgreesWithTableOrderScanForEveryLayoutAndMemory) {
  std::mt19937 rng(7);
  // Matches are few near the start and many near the end, so that the
  // search runs on past a first group of a shuffled table.
  const size_t n = 5000;
  std::vector<std::string> names(n);
  for (size_t i = 0; i < n; ++i) {
    // Positions 300 to 4399 never match, so a search from 300 has to pass at least 4100 cards
    // before its first hit.
    const bool match = i < 300 ? rng() % 60 == 0 : i >= 4400 && rng() % 9 == 0;
    names[i] = match ? "Blacksmith " + std::to_string(i) : "Jones";
  }
  auto shuffled = identity(n);
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  auto blocks = identity(n);  // runs in file order, runs out of order
  // Position 0 gets slot 49 and position 49 slot 0, while 50 to 99 keep their own; the pattern
  // repeats every 100 cards.
  for (size_t i = 0; i + 50 <= n; i += 100) std::reverse(blocks.begin() + i, blocks.begin() + i + 50);

  struct Shape {
    const char* what;
    std::vector<uint32_t> order;
    uint32_t gap;
  };
  const Shape shapes[] = {
      {"in order", identity(n), 0}, {"gaps", identity(n), 20000}, {"shuffled", shuffled, 0}, {"blocks", blocks, 300}};
  const size_t arenaBytes[] = {4096, 16 * 1024, 200 * 1024, 4 << 20};
  for (const Shape& shape : shapes) {
    Layout layout(names, shape.order, shape.gap);
    auto card = layout.searchText("SMITH");
    SearchPlan plan = planFor(card);
    for (size_t bytes : arenaBytes) {
      for (uint32_t start : {0u, 1u, 300u, 4450u, 4999u}) {
        platform::Arena arena(bytes);
        // The expected hit comes from the names alone. The card says SMITH and the names hold
        // smith inside a longer word, so the search must ignore case and match within words. With
        // no match left, expect ends at n.
        uint32_t expect = start;
        while (expect < n && names[expect].find("smith") == std::string::npos) ++expect;
        SearchHit hit;
        SearchResult r = searchRecords(arena, plan, layout.source, start, hit);
        SCOPED_TRACE(std::string(shape.what) + " arena " + std::to_string(bytes) + " start " + std::to_string(start));
        if (expect == n) {
          EXPECT_EQ(r, kSearchNotFound);
        } else {
          ASSERT_EQ(r, kSearchFound);
          EXPECT_EQ(hit.index, expect);
          EXPECT_EQ(hit.recordOffset, layout.offsets[expect]);
        }
        EXPECT_EQ(arena.freeParagraphs(), arena.budgetParagraphs());  // buffers given back
      }
    }
  }
}

TEST(FindSearch, RecordsInFileOrderAreReadInFewLargeReads) {
  const size_t n = 20000;
  std::vector<std::string> names(n, "Jones");
  names[n - 1] = "Smith";
  Layout layout(names, identity(n));
  auto card = layout.searchText("smith");
  SearchPlan plan = planFor(card);
  platform::Arena arena(8 << 20);
  SearchHit hit;
  ASSERT_EQ(searchRecords(arena, plan, layout.source, 0, hit), kSearchFound);
  EXPECT_EQ(hit.index, n - 1);
  const size_t dataBytes = n * layout.source.size;
  // One more for the small first block.
  EXPECT_LE(layout.source.fileReads, dataBytes / kMaxRecordSpanBytes + 3);
  // One read of table entries for each block of records.
  EXPECT_LE(layout.source.tableReads, layout.source.fileReads);
}

// Many matches: Find Next reads about as far as its card, and a walk from
// match to match (the tool's find) reads the table and every record once.
TEST(FindSearch, ManyMatchesAreReadOnce) {
  const size_t n = 30000;
  std::vector<std::string> names(n, "Jones");
  for (size_t i = 5; i < n; i += 10) names[i] = "Smith";
  Layout layout(names, identity(n));
  const auto card = layout.searchText("smith");
  const SearchPlan plan = planFor(card);
  platform::Arena arena(8 << 20);
  SearchHit hit;
  // The matches stand at 5, 15, 25 and so on, so a start at 6 must skip the one just behind it and
  // give 15.
  ASSERT_EQ(searchRecords(arena, plan, layout.source, 6, hit), kSearchFound);
  EXPECT_EQ(hit.index, 15u);
  EXPECT_LE(layout.source.fileBytesRead + layout.source.tableBytesRead, kFirstSearchBufferBytes);

  // Cleared so that the totals below belong to the walk alone.
  layout.source.fileBytesRead = layout.source.tableBytesRead = 0;
  std::vector<uint32_t> found;
  {
    // The inner scope ends the walk before the arena is checked for memory still held.
    SearchWalk walk(arena, layout.source, 0);
    while (walk.next(plan, hit) == kSearchFound) found.push_back(hit.index);
  }
  std::vector<uint32_t> expected;
  for (uint32_t i = 5; i < n; i += 10) expected.push_back(i);
  EXPECT_EQ(found, expected);
  // Equality, not a limit: a record read twice after a hit would raise the sum, and one left out
  // would lower it.
  EXPECT_EQ(layout.source.fileBytesRead, uint64_t(n) * layout.source.size);
  EXPECT_EQ(layout.source.tableBytesRead, uint64_t(n) * 12);
  EXPECT_EQ(arena.freeParagraphs(), arena.budgetParagraphs());
}

TEST(FindSearch, NothingToFind) {
  Layout layout({"Smith", "Jones"}, identity(2));
  platform::Arena arena(64 * 1024);
  SearchHit hit;
  SearchPlan plan = planFor(layout.searchText("smith"));
  EXPECT_EQ(searchRecords(arena, plan, layout.source, 2, hit), kSearchNotFound);  // start past the last card
  SearchPlan empty = planFor(layout.d.card());
  // A card with nothing filled in finds no card, rather than matching every one.
  EXPECT_EQ(searchRecords(arena, empty, layout.source, 0, hit), kSearchNotFound);
  EXPECT_EQ(layout.source.fileReads, 0u);
}

TEST(FindSearch, FileFaultsBeforeTheMatchFailTheSearch) {
  std::vector<std::string> names = {"Jones", "Brown", "Smith", "Jones"};
  auto card = Layout(names, identity(4)).searchText("smith");
  struct Case {
    const char* what;
    int badPosition;
    bool shortTable;
    size_t failRead;
    SearchResult result;
  };
  const Case cases[] = {
      {"record offset before the data area", 1, false, SIZE_MAX, kSearchFailed},
      {"record offset after the match", 3, false, SIZE_MAX, kSearchFound},
      {"short table read", -1, true, SIZE_MAX, kSearchFailed},
      {"short record read", -1, false, 0, kSearchFailed},
  };
  for (bool shuffled : {false, true}) {
    for (const Case& c : cases) {
      Layout layout(names, shuffled ? std::vector<uint32_t>{3, 1, 0, 2} : identity(4));
      // Offset 12 lies below the data area, which begins at 1000. At position 1 it comes before
      // the match at 2 and must fail the search, even in the shuffled file where the match is
      // stored first; at position 3 it must not matter.
      if (c.badPosition >= 0) storeLE<uint32_t>(layout.source.table.data() + 12 * c.badPosition, 12);
      // 40 bytes are three whole entries and 4 bytes of the fourth. The entry of the match is
      // complete, yet the search must fail.
      if (c.shortTable) layout.source.table.resize(40);
      layout.source.failFileReadAt = c.failRead;
      for (size_t bytes : {4096u, 1u << 20}) {
        platform::Arena arena(bytes);
        // Without this the second arena's reads would start past number 0 and the short record
        // read would not happen.
        layout.source.fileReads = 0;
        SearchHit hit;
        SearchPlan plan = planFor(card);
        EXPECT_EQ(int(searchRecords(arena, plan, layout.source, 0, hit)), int(c.result))
            << c.what << (shuffled ? " shuffled" : "") << " arena " << bytes;
      }
    }
  }
}

TEST(FindSearch, ShortMemoryGivesResultThree) {
  Layout layout({"Smith"}, identity(1));
  SearchPlan plan = planFor(layout.searchText("smith"));
  SearchHit hit;
  {  // the one block for entries and records
    platform::Arena arena(64 * 1024);
    arena.failAllocationAfter(1);
    EXPECT_EQ(searchRecords(arena, plan, layout.source, 0, hit), kSearchNoMemory);
    arena.failAllocationAfter(0);
    EXPECT_EQ(arena.freeParagraphs(), arena.budgetParagraphs());
  }
  {  // room for no card at all
    platform::Arena tiny(4096);
    // Leaves one paragraph of the largest free run, so memory is not quite gone but is too little
    // for a card.
    ASSERT_NE(tiny.allocate(tiny.largestFreeParagraphs() - 1), platform::kNoRef);
    EXPECT_EQ(searchRecords(tiny, plan, layout.source, 0, hit), kSearchNoMemory);
  }
  platform::Arena full(4096);
  ASSERT_NE(full.allocate(full.largestFreeParagraphs()), platform::kNoRef);
  EXPECT_EQ(searchRecords(full, plan, layout.source, 0, hit), kSearchNoMemory);
}

}  // namespace
}  // namespace tv::shell

// The order SortCardfile puts cards in: each kind of key compared as it
// should be, several keys, ties kept in their order, and the same order
// whether the cards fit into memory at once or are merged from many runs.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "tests/shell_sort_fixture.h"

namespace tv::shell::sort_test {
namespace {

using Orders = std::vector<int>;

class SortOrderTest : public SortTest {};

struct TextCase {
  const char* what;
  std::vector<std::string> values;
  uint16_t options;
  Orders expected;  // positions before the sort, in the order after it
};

TEST_F(SortOrderTest, TextKeys) {
  const size_t text = design.addText(6);
  const TextCase cases[] = {
      {"letters without regard to case", {"C", "b", "A", "a", "["}, 1, {2, 3, 1, 0, 4}},
      {"lowercase sorts where its capital does", {"b", "B", "a"}, 1, {2, 0, 1}},
      {"byte for byte with the exact-case option", {"b", "[", "C", "a"}, SortOption::kExactCase, {2, 1, 3, 0}},
      {"a trailing blank sorts after the bare text", {"AB ", "AB", "ab"}, 1, {1, 2, 0}},
      {"60h and 7Bh..7Fh fold onto 40h and 5Bh..5Fh", {"{", "`", "@", "["}, 1, {1, 2, 0, 3}},
  };
  for (const TextCase& c : cases) {
    std::vector<Record> records;
    for (const std::string& v : c.values) {
      Record r = blankRecord();
      design.setText(r, text, v, true);
      records.push_back(r);
    }
    EXPECT_EQ(sortedOrder(records, {"Field 0"}, c.options), c.expected) << c.what;
  }
}

TEST_F(SortOrderTest, NumberKeysAreSigned) {
  const size_t n16 = design.addNumber16();
  const size_t n32 = design.addNumber32();
  const size_t dec = design.addDecimal();
  const int16_t shorts[] = {2, -3, 32767, -32767, 0};
  const int32_t longs[] = {7, INT32_MIN + 1, -1, INT32_MAX, 0};
  const double decimals[] = {3.0, -1.0, 0.0, -2.5, 1e300};
  std::vector<Record> records;
  for (int i = 0; i < 5; ++i) {
    Record r = blankRecord();
    design.setNumber16(r, n16, shorts[i], true);
    design.setNumber32(r, n32, longs[i], true);
    design.setDecimal(r, dec, decimals[i], true);
    records.push_back(r);
  }
  EXPECT_EQ(sortedOrder(records, {"Field 0"}), (Orders{3, 1, 4, 0, 2}));
  EXPECT_EQ(sortedOrder(records, {"Field 1"}), (Orders{1, 2, 4, 0, 3}));
  EXPECT_EQ(sortedOrder(records, {"Field 2"}), (Orders{3, 1, 2, 0, 4}));
}

TEST_F(SortOrderTest, PictureAndLinkKeysCompareTheirValues) {
  const size_t picture = design.addPicture();
  const size_t link = design.addLink();
  const uint32_t numbers[] = {5, 0, 0xFFFFFFFF, 70000};
  const uint8_t ids[] = {0x10, 0xFF, 0x00, 0x10};
  std::vector<Record> records;
  for (int i = 0; i < 4; ++i) {
    Record r = blankRecord();
    design.setNumber32(r, picture, int32_t(numbers[i]), true);
    design.setLink(r, link, ids[i], i == 3 ? "A.TYF" : "B.TYF", true);
    records.push_back(r);
  }
  // Picture numbers unsigned; links by their bytes, identity first.
  EXPECT_EQ(sortedOrder(records, {"Field 0"}), (Orders{1, 0, 3, 2}));
  EXPECT_EQ(sortedOrder(records, {"Field 1"}), (Orders{2, 3, 0, 1}));
}

TEST_F(SortOrderTest, CheckBoxKeys) {
  const size_t one = design.addCheckBoxes(3, false);
  const size_t many = design.addCheckBoxes(9, true);
  // One box: no box first, then box 1, 2, 3. Nine boxes: bit bytes from
  // the first on, so box 8 alone (80h) follows boxes 1 to 7 (7Fh) and box
  // 9 only counts where the first bytes are equal.
  const uint8_t single[] = {2, 0, 3, 1};
  const std::array<uint8_t, 2> bits[] = {{0x80, 0x00}, {0x7F, 0x00}, {0x00, 0x01}, {0x80, 0x01}};
  std::vector<Record> records;
  for (int i = 0; i < 4; ++i) {
    Record r = blankRecord();
    design.setBytes(r, one, {single[i]}, true);
    design.setBytes(r, many, {bits[i][0], bits[i][1]}, true);
    records.push_back(r);
  }
  EXPECT_EQ(sortedOrder(records, {"Field 0"}), (Orders{1, 3, 0, 2}));
  EXPECT_EQ(sortedOrder(records, {"Field 1"}), (Orders{2, 1, 0, 3}));
}

TEST_F(SortOrderTest, ListsCompareFromTheirFirstItem) {
  const size_t texts = design.addTextList(8, 4);
  const size_t numbers = design.addNumberList(4);
  std::vector<Record> records(3, blankRecord());
  design.setTextList(records[0], texts, "pear\n\rapple", 2, true);
  design.setTextList(records[1], texts, "Apple\n\rzoo", 2, true);
  design.setTextList(records[2], texts, "apple\n\rbox", 2, true);
  design.setNumberList(records[0], numbers, {5, -9}, true);
  design.setNumberList(records[1], numbers, {-2, 100}, true);
  design.setNumberList(records[2], numbers, {5, -10}, true);
  EXPECT_EQ(sortedOrder(records, {"Field 0"}), (Orders{2, 1, 0}));
  // Only the first value counts: equal first values keep their order.
  EXPECT_EQ(sortedOrder(records, {"Field 1"}), (Orders{1, 0, 2}));
}

TEST_F(SortOrderTest, LaterKeysOrderCardsEqualOnEarlierOnesAndTiesKeepTheirOrder) {
  const size_t text = design.addText(8);
  const size_t number = design.addNumber16();
  const std::pair<const char*, int16_t> values[] = {{"smith", 3}, {"Jones", 9}, {"SMITH", 1},
                                                    {"jones", 9}, {"Smith", 3}, {"Brown", 0}};
  std::vector<Record> records;
  for (const auto& [name, n] : values) {
    Record r = blankRecord();
    design.setText(r, text, name, true);
    design.setNumber16(r, number, n, true);
    records.push_back(r);
  }
  EXPECT_EQ(sortedOrder(records, {"Field 0", "Field 1"}), (Orders{5, 1, 3, 2, 0, 4}));
  EXPECT_EQ(sortedOrder(records, {"Field 1", "Field 0"}), (Orders{5, 2, 0, 4, 1, 3}));
  // Every card equal on the key: nothing moves.
  EXPECT_EQ(sortedOrder(records, {"Field 0", "Field 0"}), (Orders{5, 1, 3, 0, 2, 4}));
}

// The cards' values, decoded once more the plain way, for an independent
// ordering of the same cards.
struct Decoded {
  std::string text;  // folded to capitals
  int16_t number = 0;
  double decimal = 0;
  uint8_t box = 0;
};

bool decodedLess(const Decoded& a, const Decoded& b) {
  if (a.text != b.text) return a.text < b.text;
  if (a.number != b.number) return a.number < b.number;
  if (a.decimal != b.decimal) return a.decimal < b.decimal;
  return a.box < b.box;
}

TEST_F(SortOrderTest, ManyRunsAndMergePassesGiveTheOrderOfOneRun) {
  const size_t text = design.addText(10);
  const size_t number = design.addNumber16();
  const size_t dec = design.addDecimal();
  const size_t box = design.addCheckBoxes(4, false);
  std::mt19937 random(20);
  const char* names[] = {"adams", "Baker", "baker", "Clark", "davis", "Evans", "evans ", "[x]", "Z"};
  const int cards = 3000;
  std::vector<Record> records;
  std::vector<Decoded> decoded;
  for (int i = 0; i < cards; ++i) {
    Record r = blankRecord();
    Decoded d;
    std::string name = names[random() % std::size(names)];
    design.setText(r, text, name, true);
    for (char c : name) d.text += char(c >= 'a' && c <= 'z' ? c - 32 : c);
    d.number = int16_t(int(random() % 7) - 3);
    d.decimal = (double(random() % 5) - 2) / 2;  // -1, -0.5, 0, 0.5, 1
    d.box = uint8_t(random() % 5);
    design.setNumber16(r, number, d.number, true);
    design.setDecimal(r, dec, d.decimal, true);
    design.setBytes(r, box, {d.box}, true);
    records.push_back(r);
    decoded.push_back(d);
  }
  Orders expected(cards);
  for (int i = 0; i < cards; ++i) expected[i] = i;
  std::stable_sort(expected.begin(), expected.end(),
                   [&](int a, int b) { return decodedLess(decoded[size_t(a)], decoded[size_t(b)]); });
  const std::vector<std::string> keys = {"Field 0", "Field 1", "Field 2", "Field 3"};

  makeCardfile(records);
  {
    store::CardfileHandle h;
    open(h);
    SortStats stats;
    ASSERT_EQ(sort(h, keys, 1, &stats), SortResult::kSorted);
    EXPECT_EQ(stats.runs, 1u);
    EXPECT_EQ(stats.mergePasses, 0u);
    EXPECT_EQ(order(h), expected);
    store::closeUnchecked(h);
  }
  makeCardfile(records);
  {
    store::CardfileHandle h;
    open(h);
    // Leave only a few kilobytes free: about 40 cards fit at a time.
    const uint32_t keep = 200;
    const platform::ArenaRef filler = arena.allocate(arena.largestFreeParagraphs() - keep);
    ASSERT_NE(filler, platform::kNoRef);
    SortStats stats;
    ASSERT_EQ(sort(h, keys, 1, &stats), SortResult::kSorted);
    arena.free(filler);
    EXPECT_GE(stats.runs, 50u);
    EXPECT_GT(stats.mergePasses, 1u);
    EXPECT_LT(stats.mergeWidth, stats.runs);
    EXPECT_EQ(order(h), expected);
    ASSERT_EQ(store::CloseCardfile(h), store::CloseResult::kSuccess);
    // The order is in the file once it is closed.
    open(h);
    EXPECT_EQ(order(h), expected);
    store::closeUnchecked(h);
  }
}

}  // namespace
}  // namespace tv::shell::sort_test

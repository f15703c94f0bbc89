// The list value services 1Ch to 1Fh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/list_values.h"
#include "runtime/runtime.h"

namespace tv::runtime {
namespace {

// Header and item data share one zeroed buffer. Capacity and data size are given separately, so
// that a test can make the header claim more items than the bytes hold.
struct List {
  explicit List(uint16_t capacity, size_t dataBytes) : bytes(kListHeaderBytes + dataBytes) {
    header().capacity() = capacity;
  }
  ListHeaderView header() { return ListHeaderView(bytes.data(), kListHeaderBytes); }
  std::string text() { return std::string(reinterpret_cast<const char*>(bytes.data() + kListHeaderBytes)); }
  void setText(const std::string& t, uint16_t lines) {
    std::copy(t.begin(), t.end(), bytes.begin() + kListHeaderBytes);
    bytes[kListHeaderBytes + t.size()] = 0;
    // The length counts the ending zero: "one\rtwo\r" has 8 characters and is recorded as 9.
    header().dataLength() = uint16_t(t.size() + 1);
    header().lineCount() = lines;
  }
  std::vector<uint8_t> bytes;
};

TEST(ListValues, TextInsertAndDelete) {
  List list(5, 5 * 80);
  list.setText("one\rtwo\r", 2);
  // An empty item is stored as LF CR while a filled one ends in CR alone, so the data length goes
  // from 9 to 11.
  ASSERT_TRUE(listInsertItem(list.bytes, 7, 2));  // before item 2
  EXPECT_EQ(list.text(), "one\r\n\rtwo\r");
  EXPECT_EQ(list.header().lineCount(), 3);
  EXPECT_EQ(list.header().dataLength(), list.text().size() + 1);
  // Asking for item 5 in a list of three adds two empty items, the fourth and the fifth.
  ASSERT_TRUE(listInsertItem(list.bytes, 7, 5));  // appends up to five items
  EXPECT_EQ(list.text(), "one\r\n\rtwo\r\n\r\n\r");
  EXPECT_EQ(list.header().lineCount(), 5);
  EXPECT_FALSE(listInsertItem(list.bytes, 7, 6));  // above the capacity

  // The cursor counts from 0: 4 is the fifth item, and with four items left the last one is 3.
  list.header().cursorLine() = 4;
  listDeleteItem(list.bytes, 7, 1);
  EXPECT_EQ(list.text(), "\n\rtwo\r\n\r\n\r");
  EXPECT_EQ(list.header().lineCount(), 4);
  EXPECT_EQ(list.header().cursorLine(), 3);  // clamped to the new end
  listDeleteItem(list.bytes, 7, 0);          // nothing
  listDeleteItem(list.bytes, 7, 9);          // nothing
  EXPECT_EQ(list.header().lineCount(), 4);
}

TEST(ListValues, NumberItemsAndBounds) {
  List list(3, 3 * 4);
  ASSERT_TRUE(listInsertItem(list.bytes, 4, 0));  // 0 counts as 1
  EXPECT_EQ(list.header().lineCount(), 1);
  // Kind 4 takes four bytes an item and has no ending zero to count.
  EXPECT_EQ(list.header().dataLength(), 4);
  list.bytes[kListHeaderBytes] = 7;
  ASSERT_TRUE(listInsertItem(list.bytes, 4, 1));  // before the 7
  EXPECT_EQ(list.bytes[kListHeaderBytes + 4], 7);
  EXPECT_EQ(list.bytes[kListHeaderBytes], 0);
  listDeleteItem(list.bytes, 4, 1);
  EXPECT_EQ(list.bytes[kListHeaderBytes], 7);
  EXPECT_EQ(list.header().lineCount(), 1);
  // A capacity that claims more than the bytes hold cannot write past them.
  List lying(100, 8);
  EXPECT_TRUE(listInsertItem(lying.bytes, 4, 2));
  // Eight bytes hold two four-byte items and a third would need 12, so the real data size decides
  // here, not the claimed capacity of 100.
  EXPECT_FALSE(listInsertItem(lying.bytes, 4, 3));
  EXPECT_EQ(lying.header().lineCount(), 2);
}

TEST(ListValues, PositionAndMakingABlock) {
  List list(4, 8);
  list.header().lineCount() = 3;
  list.header().cursorLine() = 1;
  EXPECT_EQ(listPosition(list.header()).current, 2);
  // The reported position is the cursor plus 1, held to the count: 3 would give 4, but the list
  // has three items.
  list.header().cursorLine() = 3;
  EXPECT_EQ(listPosition(list.header()).current, 3);
  EXPECT_EQ(listPosition(list.header()).count, 3);

  Runtime rt(RuntimeSettings{1 << 20, ""});
  uint8_t record[8] = {};
  ASSERT_TRUE(makeListBlock(rt, record, 5, 10));  // (10 * 2 + 16) / 16 -> 3 paragraphs
  platform::ArenaRef block = loadLE<uint32_t>(record + 4);
  EXPECT_EQ(rt.arena().blockParagraphs(block), 3u);
  EXPECT_EQ(ListHeaderView(rt.arena().ptr(block), kListHeaderBytes).capacity(), 16);  // (3 - 1) * 16 / 2
  // Offset 2 of the record receives the item size in bytes, which is 2 for kind 5.
  EXPECT_EQ(loadLE<uint16_t>(record + 2), 2);
  rt.arena().failAllocationAfter(1);
  EXPECT_FALSE(makeListBlock(rt, record, 7, 1));
  // A failed call clears the item size, which the successful call before it had left at 2.
  EXPECT_EQ(loadLE<uint16_t>(record + 2), 0);
}

}  // namespace
}  // namespace tv::runtime

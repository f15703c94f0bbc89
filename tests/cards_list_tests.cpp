// List value services: making a list block, the position report,
// inserting empty items, deleting items and locating item n.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cards/list_value.h"
#include "platform/arena.h"

namespace {

using namespace tv::cards;
using tv::platform::Arena;
using tv::platform::ArenaRef;

class ListServices : public ::testing::Test {
 protected:
  Arena arena{64 * 1024};
  uint8_t recordBytes[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  ListVariableRecord record{recordBytes, 4};

  ListValue make(uint8_t kind, uint32_t items) {
    ArenaRef block = makeListBlock(arena, record, kind, items);
    EXPECT_NE(block, tv::platform::kNoRef);
    return ListValue::inBlock(arena, block, kind);
  }
  // A text list holding `text` (with its NUL) as `lines` lines.
  ListValue textList(std::string_view text, uint16_t lines, uint32_t items = 6) {
    ListValue list = make(7, items);
    std::copy(text.begin(), text.end(), list.items.begin());
    list.items[text.size()] = 0;
    list.header.dataLength() = uint16_t(text.size() + 1);
    list.header.lineCount() = lines;
    return list;
  }
  static std::string text(const ListValue& list) {
    return std::string(reinterpret_cast<const char*>(list.items.data()));
  }
};

TEST_F(ListServices, MakeBlockSetsCapacityFromWholeParagraphs) {
  struct Case {
    uint8_t kind;
    uint32_t items;
    uint32_t paragraphs;
    uint16_t capacity, itemSize;
  } cases[] = {
      {4, 10, 4, 12, 4},                                      // 56 bytes -> 4 paragraphs, 48 bytes of items
      {5, 1, 2, 8, 2},   {6, 2, 2, 2, 8}, {7, 3, 16, 3, 80},  // any other kind is text, 80 bytes an item
      {0, 1, 6, 1, 80},  {4, 0, 1, 0, 4},
  };
  for (const Case& c : cases) {
    ArenaRef block = makeListBlock(arena, record, c.kind, c.items);
    ASSERT_NE(block, tv::platform::kNoRef);
    EXPECT_EQ(arena.blockParagraphs(block), c.paragraphs);
    ListHeader h(arena.ptr(block), kListHeaderSize);
    EXPECT_EQ(h.capacity(), c.capacity) << int(c.kind) << " x " << c.items;
    EXPECT_EQ(h.lineCount(), 0);
    EXPECT_EQ(record.position(), 0);
    EXPECT_EQ(record.itemSize(), c.itemSize);
    arena.free(block);
  }
}

TEST_F(ListServices, MakeBlockFailureClearsTheItemSize) {
  arena.failAllocationAfter(1);
  EXPECT_EQ(makeListBlock(arena, record, 4, 3), tv::platform::kNoRef);
  EXPECT_EQ(record.itemSize(), 0);
  // A list whose bytes do not fit word offsets is refused.
  Arena big(4 * 1024 * 1024);
  EXPECT_EQ(makeListBlock(big, record, 7, 1000), tv::platform::kNoRef);
  EXPECT_EQ(record.itemSize(), 0);
}

TEST_F(ListServices, PositionCountsTheCursorLineFromOne) {
  ListValue list = textList("a\n\rb\n\r", 2);
  uint16_t current = 99, count = 99;
  listPosition(list.header, current, count);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(count, 2);
  list.header.cursorLine() = 2;  // beyond the lines: as it stands
  listPosition(list.header, current, count);
  EXPECT_EQ(current, 2);
}

TEST_F(ListServices, InsertIntoTextLists) {
  struct Case {
    const char* before;
    uint16_t lines;
    uint32_t n;
    const char* after;
    uint16_t linesAfter;
  } cases[] = {
      {"a\n\rb\n\r", 2, 2, "a\n\r\n\rb\n\r", 3},          // before item 2
      {"a\n\rb\n\r", 2, 0, "\n\ra\n\rb\n\r", 3},          // 0 counts as 1
      {"a\n\rb\n\r", 2, 5, "a\n\rb\n\r\n\r\n\r\n\r", 5},  // beyond: empties up to 5
      {"a\n\rb", 2, 3, "a\n\rb\n\r\n\r", 3},              // an unended last line is ended first
      {"", 0, 1, "\n\r", 1},                              // empty list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    ListValue list = textList(c.before, c.lines);
    ASSERT_TRUE(insertEmptyListItem(list, c.n));
    EXPECT_EQ(text(list), c.after);
    EXPECT_EQ(list.header.lineCount(), c.linesAfter);
    EXPECT_EQ(list.header.dataLength(), std::strlen(c.after) + 1);
  }
  ListValue empty = make(7, 1);  // dataLength 0: no text at all yet
  ASSERT_TRUE(insertEmptyListItem(empty, 1));
  EXPECT_EQ(text(empty), "\n\r");
  EXPECT_EQ(empty.header.dataLength(), 3);
}

TEST_F(ListServices, InsertRefusesBeyondCapacity) {
  ListValue list = textList("a\n\rb\n\r", 2, 3);
  ASSERT_EQ(list.header.capacity(), 3);
  EXPECT_FALSE(insertEmptyListItem(list, 4));
  ASSERT_TRUE(insertEmptyListItem(list, 1));
  EXPECT_FALSE(insertEmptyListItem(list, 1));  // a fourth line
  EXPECT_EQ(list.header.lineCount(), 3);
  EXPECT_EQ(text(list), "\n\ra\n\rb\n\r");

  // Room runs out before the count: a text of long lines.
  ListValue full = make(7, 1);
  std::string line(77, 'x');
  line += "\n\r";
  std::copy(line.begin(), line.end(), full.items.begin());
  full.header.dataLength() = uint16_t(line.size() + 1);
  full.header.lineCount() = 1;
  full.header.capacity() = 5;
  EXPECT_FALSE(insertEmptyListItem(full, 2));
  EXPECT_EQ(full.header.lineCount(), 1);
}

// A new line needs its two bytes and the room for the closing NUL: a text
// that would fill its room to the last byte is refused, and the byte behind
// the room is never written.
TEST_F(ListServices, InsertKeepsTheNulInsideTheRoom) {
  constexpr size_t kRoom = 20;
  struct Case {
    size_t textBytes;  // "x...x\n\r" lines of this many bytes in all
    uint32_t n;        // 1: before the first line; 3: appended behind the last
    bool fits;
  } cases[] = {{kRoom - 2, 1, false}, {kRoom - 2, 3, false}, {kRoom - 3, 1, true}, {kRoom - 3, 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.textBytes << " bytes, item " << c.n);
    std::vector<uint8_t> block(kListHeaderSize + kRoom + 1, 0);
    block.back() = 0xA5;  // the byte behind the room
    ListValue list{ListHeader(block.data(), kListHeaderSize), std::span(block).subspan(kListHeaderSize, kRoom), true,
                   80};
    std::string text(c.textBytes - 5, 'x');
    text += "\n\ry\n\r";
    std::copy(text.begin(), text.end(), list.items.begin());
    list.header.dataLength() = uint16_t(text.size() + 1);
    list.header.lineCount() = 2;
    list.header.capacity() = 5;
    EXPECT_EQ(insertEmptyListItem(list, c.n), c.fits);
    EXPECT_EQ(block.back(), 0xA5);
    EXPECT_EQ(list.header.lineCount(), c.fits ? 3 : 2);
    if (c.fits) { EXPECT_EQ(list.items[kRoom - 1], 0); }
  }
}

TEST_F(ListServices, InsertIntoNumberLists) {
  ListValue list = make(5, 8);
  for (int16_t v : std::initializer_list<int16_t>{11, 22}) {
    ASSERT_TRUE(insertEmptyListItem(list, list.header.lineCount() + 1));
    tv::storeLE<int16_t>(list.items.data() + locateListItem(list, list.header.lineCount()).offset, v);
  }
  ASSERT_TRUE(insertEmptyListItem(list, 2));
  auto at = [&](uint32_t n) { return tv::loadLE<int16_t>(list.items.data() + locateListItem(list, n).offset); };
  EXPECT_EQ(at(1), 11);
  EXPECT_EQ(at(2), 0);
  EXPECT_EQ(at(3), 22);
  ASSERT_TRUE(insertEmptyListItem(list, 6));
  EXPECT_EQ(list.header.lineCount(), 6);
  EXPECT_EQ(list.header.dataLength(), 12);
  EXPECT_EQ(at(6), 0);

  // A capacity that claims more than the item bytes hold cannot write past them.
  std::vector<uint8_t> bytes(kListHeaderSize + 8 + 4, 0xEE);
  ListValue lying{ListHeader(bytes.data(), kListHeaderSize), {bytes.data() + kListHeaderSize, 8}, false, 4};
  std::fill_n(bytes.begin(), kListHeaderSize, 0);
  lying.header.capacity() = 100;
  EXPECT_TRUE(insertEmptyListItem(lying, 2));
  EXPECT_FALSE(insertEmptyListItem(lying, 3));
  EXPECT_FALSE(insertEmptyListItem(lying, 1));
  EXPECT_EQ(lying.header.lineCount(), 2);
  EXPECT_EQ(bytes[kListHeaderSize + 8], 0xEE);  // the bytes behind the room untouched
}

TEST_F(ListServices, DeleteFromTextLists) {
  struct Case {
    const char* before;
    uint16_t lines;
    uint32_t n;
    const char* after;
  } cases[] = {
      {"a\rb\rc\r", 3, 2, "a\n\rc\r"},  // a middle line: the one before ends with LF CR
      {"a\n\rb\rc\r", 3, 2, "a\n\rc\r"}, {"a\rb\rc\r", 3, 1, "b\rc\r"},    {"a\rb\rc\r", 3, 3, "a\rb\r"},
      {"a\n\rbb\n\r", 2, 2, "a\n\r"},    {"a\rb\rc\r", 3, 0, "a\rb\rc\r"},  // nothing
      {"a\rb\rc\r", 3, 4, "a\rb\rc\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " -" + std::to_string(c.n));
    ListValue list = textList(c.before, c.lines);
    deleteListItem(list, c.n);
    EXPECT_EQ(text(list), c.after);
    EXPECT_EQ(list.header.dataLength(), std::strlen(c.after) + 1);
    bool removed = c.n >= 1 && c.n <= c.lines;
    EXPECT_EQ(list.header.lineCount(), removed ? c.lines - 1 : c.lines);
    // The bytes behind the text stay zero.
    EXPECT_EQ(list.items[std::strlen(c.after) + 1], 0);
  }
}

// A list block is the program's own and not checked: its text may fill the
// whole room with no NUL, or the header may count lines in no room at all.
TEST_F(ListServices, DeleteKeepsInsideARoomWithNoNul) {
  std::vector<uint8_t> bytes(kListHeaderSize + 4 + 1, 0);
  bytes.back() = 0xEE;  // the byte behind the room
  ListValue full{ListHeader(bytes.data(), kListHeaderSize), {bytes.data() + kListHeaderSize, 4}, true, 80};
  std::copy_n("ab\rc", 4, full.items.begin());
  full.header.dataLength() = 4;
  full.header.lineCount() = 2;
  deleteListItem(full, 1);
  EXPECT_EQ(bytes.back(), 0xEE);
  EXPECT_EQ(full.header.lineCount(), 1);
  EXPECT_EQ(full.header.dataLength(), 1);  // the room's last byte was taken as the NUL

  ListValue none{ListHeader(bytes.data(), kListHeaderSize), {bytes.data() + kListHeaderSize + 4, 0}, true, 80};
  none.header.lineCount() = 1;
  deleteListItem(none, 1);
  EXPECT_EQ(bytes.back(), 0xEE);
}

TEST_F(ListServices, DeleteClampsPositionsToTheNewEnd) {
  ListValue list = textList("aa\rbb\rcc\r", 3);
  list.header.cursorLine() = 2;
  list.header.topLine() = 2;
  list.header.cursorOffset() = 7;
  list.header.topOffset() = 6;
  deleteListItem(list, 3);
  EXPECT_EQ(list.header.cursorLine(), 1);
  EXPECT_EQ(list.header.topLine(), 1);
  EXPECT_LE(list.header.cursorOffset(), 6);
  EXPECT_LE(list.header.topOffset(), 6);
  deleteListItem(list, 1);
  deleteListItem(list, 1);
  EXPECT_EQ(list.header.lineCount(), 0);
  EXPECT_EQ(list.header.cursorLine(), 0);
  EXPECT_EQ(list.header.cursorOffset(), 0);
  EXPECT_EQ(list.header.dataLength(), 1);
}

TEST_F(ListServices, DeleteFromNumberLists) {
  ListValue list = make(4, 4);
  for (int32_t v : {1, 2, 3}) {
    ASSERT_TRUE(insertEmptyListItem(list, list.header.lineCount() + 1));
    tv::storeLE<int32_t>(list.items.data() + (list.header.lineCount() - 1) * 4, v);
  }
  list.header.cursorLine() = 2;
  list.header.cursorOffset() = 8;
  deleteListItem(list, 2);
  EXPECT_EQ(list.header.lineCount(), 2);
  EXPECT_EQ(list.header.dataLength(), 8);
  EXPECT_EQ(tv::loadLE<int32_t>(list.items.data()), 1);
  EXPECT_EQ(tv::loadLE<int32_t>(list.items.data() + 4), 3);
  EXPECT_EQ(tv::loadLE<int32_t>(list.items.data() + 8), 0);  // the freed item is zeroed
  EXPECT_EQ(list.header.cursorLine(), 1);
  EXPECT_EQ(list.header.cursorOffset(), 4);
}

TEST_F(ListServices, LocateItems) {
  ListValue list = textList("one\n\rtwo\rthree", 3);
  struct Case {
    uint32_t n;
    size_t offset, length;
  } cases[] = {{0, 0, 3}, {1, 0, 3}, {2, 5, 3}, {3, 9, 5}, {4, 14, 0}, {60000, 14, 0}};
  for (const Case& c : cases) {
    ListItemSpan s = locateListItem(list, c.n);
    EXPECT_EQ(s.offset, c.offset) << c.n;
    EXPECT_EQ(s.length, c.length) << c.n;
  }
  ListValue numbers = make(6, 3);
  ASSERT_TRUE(insertEmptyListItem(numbers, 2));
  EXPECT_EQ(locateListItem(numbers, 2).offset, 8u);
  EXPECT_EQ(locateListItem(numbers, 2).length, 8u);
  EXPECT_EQ(locateListItem(numbers, 3).offset, 16u);  // the end of the data
  EXPECT_EQ(locateListItem(numbers, 3).length, 0u);
}

// Every reader and writer of list texts counts lines the same way: each CR
// ends a line, text behind the last CR is one more line.
TEST(TextLines, CountTheLinesEndedByCrAndAnUnendedRest) {
  const std::pair<std::string_view, size_t> cases[] = {
      {"", 0},
      {"a", 1},
      {"a\r", 1},
      {"a\n\r", 1},
      {"\r", 1},
      {"\r\r", 2},
      {"a\rb", 2},
      {"a\n\rb\n\rc\n\r", 3},
      {std::string_view("a\rb\r\0c\r", 7), 2},
  };
  for (const auto& [text, lines] : cases) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    EXPECT_EQ(countTextLines(bytes), lines) << testing::PrintToString(std::string(text));
  }
}

}  // namespace

/*
 * Checks that fields declared over a byte buffer are stored little-endian at their offsets, and
 * that the range check counts the end exactly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/bytes.h"

namespace {
struct Sample : tv::ByteView {
  using ByteView::ByteView;
  TV_FIELD(uint16_t, word, 0)
  TV_FIELD(int32_t, number, 2)
  TV_FIELD(double, value, 6)
};
}  // namespace

TEST(ByteViews, FieldsAreLittleEndianAtTheirOffsets) {
  std::vector<uint8_t> bytes(14);
  Sample s(bytes);
  s.word() = 0x1234;
  s.number() = -2;
  s.value() = 1.5;
  EXPECT_EQ(bytes[0], 0x34);
  EXPECT_EQ(bytes[1], 0x12);
  EXPECT_EQ(bytes[2], 0xFE);
  EXPECT_EQ(bytes[5], 0xFF);
  EXPECT_EQ(uint16_t(s.word()), 0x1234);
  EXPECT_EQ(int32_t(s.number()), -2);
  EXPECT_EQ(double(s.value()), 1.5);
  // 10 + 4 is the whole 14-byte buffer; 11 + 4 is one past.
  EXPECT_TRUE(s.holds(10, 4));
  EXPECT_FALSE(s.holds(11, 4));
}

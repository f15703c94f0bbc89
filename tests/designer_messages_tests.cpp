// The designer's message table: every number shows its text.
#include <gtest/gtest.h>

#include <string>

#include "designer/messages.h"

namespace {

using tv::designer::designerMessageLines;

// Ends every line with a bar, so an empty line shows as a bare bar and a comparison checks the
// line breaks as well as the words: "a", "", "b" gives "a||b|".
std::string joined(int n) {
  std::string s;
  for (std::string_view l : designerMessageLines(n)) s.append(l).push_back('|');
  return s;
}

TEST(DesignerMessages, NumbersShareTheirTextsAndUnknownNumbersShowNumberSeven) {
  const std::string system = joined(7);
  EXPECT_NE(system.find("A system error has occured."), std::string::npos);
  // 0, 56 and 999 lie outside the range 1 to 55; the others lie inside it and still show number
  // 7's text.
  for (int n : {6, 27, 29, 39, 41, 50, 55, 0, 56, 999}) EXPECT_EQ(joined(n), system) << n;
  EXPECT_EQ(joined(1), joined(3));
  EXPECT_EQ(joined(17), joined(18));
  EXPECT_EQ(joined(44), joined(48));
  EXPECT_EQ(joined(35), joined(38));
  EXPECT_EQ(joined(12), joined(40));
  EXPECT_EQ(joined(26), joined(32));
  // 27 shows number 7's text, so this proves that 26 and 32 share a text of their own, not the
  // fallback.
  EXPECT_NE(joined(26), joined(27));
}

TEST(DesignerMessages, TheDesignersOwnMessagesKeepTheirLines) {
  // The two leading bars are two empty lines above the text.
  EXPECT_EQ(joined(43), "||Only background items exist on this card.|");
  EXPECT_EQ(joined(16), "|||You have not entered a name.  Names must be|at least one character long.|");
  EXPECT_EQ(joined(14),
            "The name you have just entered is already|being used.  Please enter a different name.||"
            "Note: Names which differ in case only, like|KeyCode and KEYCODE, are considered identical.|");
  EXPECT_EQ(designerMessageLines(4).back(), "and \"buffers=20\"");
  EXPECT_EQ(designerMessageLines(34)[3], "designing a card in the  TY   Tool.");
  for (int n = 1; n <= 55; ++n) EXPECT_FALSE(designerMessageLines(n).empty()) << n;
}

// The expected values are half the excess over 25, rounded up: 30 gives 5 / 2, so 3; 43 gives 18 /
// 2 = 9.
TEST(DesignerMessages, TheDialogOffsetKeepsWindowsCentred) {
  EXPECT_EQ(tv::designer::dialogOffset(25), 0);
  EXPECT_EQ(tv::designer::dialogOffset(30), 3);
  EXPECT_EQ(tv::designer::dialogOffset(43), 9);
  EXPECT_EQ(tv::designer::dialogOffset(50), 13);
  EXPECT_EQ(tv::designer::dialogOffset(60), 18);
}

}  // namespace

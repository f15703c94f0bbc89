// Text output: layout of CR and TAB counts, clipping, the text layer and its dump.
#include <gtest/gtest.h>

#include <limits>

#include "driver/font.h"
#include "driver/screen.h"

namespace tv::driver {
namespace {

// Offsets into the row are bytes, and they match columns only while the characters before them are
// one byte long in UTF-8.
std::string row(const Screen& s, int r) { return s.textRow(r); }

TEST(TextBlock, CarriageReturnStartsTheNextRowAtTheLeftColumn) {
  Screen s;
  // The rectangle's height of one row does not stop the text: it runs on to row 6. There four
  // characters from column 10 end at column 14, and the 13 consumed are ten letters and three
  // returns.
  TextEnd end = s.drawTextBlock({3, 10, 3, 40}, "one\rtwo\r\rfour");
  EXPECT_EQ(row(s, 3).substr(10, 3), "one");
  EXPECT_EQ(row(s, 4).substr(10, 3), "two");
  EXPECT_EQ(row(s, 5).substr(10, 3), "   ");
  EXPECT_EQ(row(s, 6).substr(10, 4), "four");
  EXPECT_EQ(end.row, 6);
  EXPECT_EQ(end.column, 14);
  EXPECT_EQ(end.consumed, 13u);
  EXPECT_EQ(s.lastTextEnd().row, 6);
}

TEST(TextBlock, TabTakesACountAndLineFeedIsNotDrawn) {
  Screen s;
  // The literal is split because the B would otherwise be read as another hexadecimal digit of the
  // escape. The count of 5 puts five blanks after A, so B lands in column 6.
  std::string text =
      "A\t\x05"
      "B\n\rC";
  s.drawTextBlock({0, 0, 0, 79}, text);
  EXPECT_EQ(row(s, 0).substr(0, 8), "A     B ");
  EXPECT_EQ(row(s, 1).substr(0, 2), "C ");
  // A TAB at the very end has no count: the text ends there.
  TextEnd end = s.drawTextBlock({5, 0, 5, 79}, std::string("x\t", 2));
  EXPECT_EQ(end.column, 1);
}

TEST(TextBlock, WelcomeTextsLandBelowTheirOneRowRectangles) {
  // The welcome screen's texts: LF, CR, blanks, a version and a CR.
  Screen s;
  s.drawTextBlock({11, 20, 11, 41}, "\n\r         V1.01\r");
  s.drawTextBlock({14, 14, 14, 50}, "    Press Alt for menu selection\n\r\r");
  // The blanks before the return fall on row 15 and the words on row 16; a line feed neither draws
  // nor moves.
  s.drawTextBlock({15, 15, 15, 47}, "   \n\r        Press F1 for Help\r");
  EXPECT_NE(row(s, 12).find("V1.01"), std::string::npos);
  EXPECT_NE(row(s, 14).find("Press Alt for menu selection"), std::string::npos);
  EXPECT_NE(row(s, 16).find("Press F1 for Help"), std::string::npos);
}

TEST(TextBlock, CharactersBeyondTheRightColumnAreDroppedAndNulEnds) {
  Screen s;
  // The length is given because the string holds a NUL; built from the plain literal it would stop
  // there. Columns 5 to 7 take abc.
  s.drawTextBlock({2, 5, 2, 7}, std::string("abcdef\0ghi", 10));
  EXPECT_EQ(row(s, 2).substr(4, 6), " abc  ");
  // Dropped characters count as consumed but do not move the column: "long" ends at 4, while all
  // nine up to the return are taken.
  TextEnd end = s.drawClippedLine(4, 0, 3, "long line\rnext");
  EXPECT_EQ(row(s, 4).substr(0, 6), "long  ");
  EXPECT_EQ(end.column, 4);
  EXPECT_EQ(end.consumed, 9u);  // up to the CR
  EXPECT_EQ(row(s, 5).substr(0, 4), "    ");
}

TEST(TextBlock, DrawingOffTheScreenIsHarmless) {
  Screen s;
  // Only x and y fit, in columns 78 and 79; the returns then lead to row 28, below the last row,
  // 24.
  s.drawTextBlock({24, 78, 30, 200}, "xyz\r\r\r\rabc");
  s.drawText(-1, -5, "abc");
  s.drawText(40, 0, "abc");
  EXPECT_EQ(row(s, 24).substr(78, 2), "xy");
}

TEST(TextLayer, DumpMapsGlyphsToUnicodeLookAlikes) {
  Screen s;
  s.drawGlyph(0, 0, 0xC9);  // ╔ in code page 437
  s.drawGlyph(0, 1, 0x18);  // ↑
  s.drawGlyph(0, 2, 0x82);  // é
  s.drawSymbol(0, 3, kSymbolChecked, 0x0201);
  s.drawSymbol(0, 5, kSymbolUnchecked, 0x0201);
  s.drawGlyph(0, 7, kGlyphArrowDown);
  s.drawFramedBox({2, 0, 4, 3});
  // substr cuts by bytes and a box character takes three, so the length comes from the expected
  // text.
  EXPECT_EQ(row(s, 0).substr(0, std::string("╔↑é☒ ☐ ↓").size()), "╔↑é☒ ☐ ↓");
  EXPECT_EQ(row(s, 2).substr(0, std::string("┌──┐").size()), "┌──┐");
  EXPECT_EQ(row(s, 3).substr(0, std::string("│  │").size()), "│  │");
  std::string dump = s.textDump();
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 25);
  EXPECT_EQ(row(s, 10), std::string(80, ' '));  // nothing drawn: blank
}

TEST(Glyphs, CodePageShapesComeFromTheConsoleFont) {
  auto table = builtinGlyphTable();
  auto glyph = [&](int c) { return std::vector<uint8_t>(table.begin() + c * 8, table.begin() + c * 8 + 8); };
  EXPECT_EQ(glyph(0xDB), std::vector<uint8_t>(8, 0xFF));  // full block
  EXPECT_EQ(glyph(' '), std::vector<uint8_t>(8, 0x00));
  EXPECT_NE(glyph('A'), glyph('B'));
  // The line may sit in either middle row; 0xFF means it touches both cell edges and joins its
  // neighbours.
  EXPECT_EQ(glyph(0xC4)[3] | glyph(0xC4)[4], 0xFF);         // ─ crosses the cell
  for (int c : {0x10, 0x11, 0x9E, 0xA9, 0xEC, 0xEF, 0xF0})  // not in the console font: drawn by us
    EXPECT_NE(glyph(c), std::vector<uint8_t>(8, 0)) << c;
  EXPECT_EQ(cp437FromUnicode(U'é'), 0x82);
  EXPECT_EQ(cp437FromUnicode(U'€'), -1);
}

TEST(Cells, FillPatternInvertsAndTwiceRestores) {
  Screen s;
  s.clearCells({0, 0, 0, 9});
  s.drawText(0, 0, "selected");
  std::vector<uint8_t> before(s.frame().pixels, s.frame().pixels + 640 * 8);
  s.setFillMode({0xAA, 0, 0xFF, 0xFF});
  s.fillCells({0, 0, 0, 9});
  EXPECT_NE(std::vector<uint8_t>(s.frame().pixels, s.frame().pixels + 640 * 8), before);
  EXPECT_NE(s.pixel(0, 0), s.pixel(0, 1));  // checkerboard: rows differ
  // Inverting the same pixels twice gives them back, as long as rectangle and pattern are the
  // same.
  s.fillCells({0, 0, 0, 9});
  EXPECT_EQ(std::vector<uint8_t>(s.frame().pixels, s.frame().pixels + 640 * 8), before);
  EXPECT_EQ(s.cell(0, 0), 's');  // the text layer keeps the characters
}

TEST(Cells, ScrollMovesPixelsAndTextAndClearsWhatComesIn) {
  Screen s;
  for (int r = 0; r < 5; ++r) s.drawText(r, 0, std::string(1, char('a' + r)));
  // Rows 2 to 4 move to 0 to 2, and rows 3 and 4 become empty.
  s.scrollUp({0, 0, 4, 9}, 2);
  EXPECT_EQ(s.cell(0, 0), 'c');
  EXPECT_EQ(s.cell(2, 0), 'e');
  EXPECT_EQ(s.cell(3, 0), kNoGlyph);
  s.scrollDown({0, 0, 4, 9}, 1);
  EXPECT_EQ(s.cell(0, 0), kNoGlyph);
  EXPECT_EQ(s.cell(1, 0), 'c');
  s.scrollUp({0, 0, 4, 9}, 10);  // more than the height: all cleared
  EXPECT_EQ(s.cell(1, 0), kNoGlyph);
  s.drawText(3, 0, "x");
  s.scrollDown({3, 0, 24, 9}, std::numeric_limits<int>::max());  // no overflow working out what to clear
  EXPECT_EQ(s.cell(3, 0), kNoGlyph);
}

TEST(Cells, DimmedAndInverseDrawing) {
  Screen s;
  s.drawGlyph(1, 0, 0xDB);
  EXPECT_EQ(s.pixel(0, 8), kBlack);
  s.setDimmed(true);
  s.drawGlyph(1, 1, 0xDB);
  s.setDimmed(false);
  EXPECT_EQ(s.pixel(8, 8), kLightGrey);
  s.toggleInverse();
  s.drawGlyph(1, 2, ' ');
  s.toggleInverse();
  EXPECT_EQ(s.pixel(16, 8), kBlack);
  Screen mono({25, true});
  mono.setDimmed(true);
  mono.drawGlyph(1, 0, 0xDB);
  EXPECT_NE(mono.pixel(0, 8), mono.pixel(1, 8));  // half the ink dots
}

TEST(Buttons, PushButtonCoversLabelAndTwoEnds) {
  Screen s;
  s.drawPushButton(10, 20, 8, " Continue", false);
  EXPECT_EQ(s.textRow(10).substr(20, 10), "[ Continu]");  // cut to 8 label cells
  // The left end is column 20 and the label starts at 21, so 22 holds its second byte and the
  // right end is at 20 + 1 + 6 = 27.
  s.drawPushButton(12, 20, 6, "\x6F\xB2\xB3\xB4\xB4", true);
  EXPECT_EQ(s.cell(12, 22), kGlyphArrowButtonLeftA);
  EXPECT_EQ(s.cell(12, 27), kGlyphButtonRight);
}

TEST(Fonts, TitleFontHoldsTheTitleAndBadDataIsRefused) {
  auto font = ProportionalFont::parse(helvNormal18FontData());
  ASSERT_TRUE(font);
  EXPECT_EQ(font->name(), "Helv Normal 18");
  EXPECT_GE(font->heightPixels(), 16);
  EXPECT_LE(font->heightPixels(), 20);
  for (char c : std::string("Tallyvane")) EXPECT_GT(font->advance(uint8_t(c)), 0) << c;
  EXPECT_LT(font->advance('l'), font->advance('m'));  // proportional

  std::vector<uint8_t> data(helvNormal18FontData().begin(), helvNormal18FontData().end());
  auto broken = data;
  broken[0] = 'X';
  EXPECT_FALSE(ProportionalFont::parse(broken));
  // A fresh copy, so each refusal has one cause.
  broken = data;
  // Four bytes a character follow the first 24, starting with the blank: W is 55 further on, so
  // this is 24 + 220 + 3 = byte 247.
  broken[24 + 4 * ('W' - 0x20) + 3] = 0xFF;  // a bitmap offset far past the end
  EXPECT_FALSE(ProportionalFont::parse(broken));
  broken = data;
  broken[6] = 0xFF;  // more characters than 256 - first
  EXPECT_FALSE(ProportionalFont::parse(broken));
  EXPECT_FALSE(ProportionalFont::parse(std::span<const uint8_t>(data.data(), 30)));
}

TEST(Fonts, TextAtAPixelIsDrawnAndNotedInTheTextLayer) {
  Screen s;
  int font = s.installFont(helvNormal18FontData());
  ASSERT_GT(font, 0);
  EXPECT_EQ(s.installFont(helvNormal18FontData()), font);  // the same font again
  // 0 means refused, and it is also what currentFont gives for the normal font, so an installed
  // font has a number above it.
  EXPECT_EQ(s.installFont(std::vector<uint8_t>{1, 2, 3}), 0);
  ASSERT_TRUE(s.selectFont(font));
  EXPECT_FALSE(s.selectFont(font + 1));
  s.clearCells({5, 0, 8, 79});
  int end = s.drawTextAtPixel(120, 40, "       T a l l y v a n e  ");
  s.selectNormalFont();
  EXPECT_EQ(s.currentFont(), 0);
  EXPECT_GT(end, 200);
  std::string r = s.textRow(6);
  // Letters of varying width do not line up with the cells, so their order is checked and not
  // their columns.
  std::string letters;
  for (char c : r)
    if (c != ' ') letters += c;
  EXPECT_EQ(letters, "Tallyvane");
  int inked = 0;
  for (int y = 40; y < 58; ++y)
    for (int x = 120; x < end; ++x) inked += s.pixel(x, y) == kBlack;
  EXPECT_GT(inked, 100);
}

}  // namespace
}  // namespace tv::driver

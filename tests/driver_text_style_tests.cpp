// Text styles: the blocks the help file hands to the display, and the faces
// they select for cell text until the normal font returns.
#include <gtest/gtest.h>

#include "driver/font.h"
#include "driver/glyphs.h"
#include "driver/screen.h"

namespace tv::driver {
namespace {

TEST(TextStyle, BlocksReadBackAndBadOnesAreRefused) {
  const TextStyle link{CellFace::Underlined, kBlue, kKeepColour};
  EXPECT_EQ(parseTextStyle(textStyleBlock(link)), link);
  auto block = textStyleBlock(link);
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
  };
  for (const Case& c :
       {Case{"magic", 0, 'X'}, Case{"face", 4, 3}, Case{"ink", 5, 16}, Case{"paper", 6, 20}, Case{"last byte", 7, 1}}) {
    auto bad = block;
    bad[c.at] = c.value;
    EXPECT_FALSE(parseTextStyle(bad)) << c.what;
  }
  EXPECT_FALSE(parseTextStyle(std::span<const uint8_t>(block.data(), 7)));
  Screen s;
  EXPECT_FALSE(s.selectTextStyle(std::span<const uint8_t>(block.data(), 7)));
  EXPECT_EQ(s.textStyle(), TextStyle{});
}

TEST(TextStyle, FacesDrawBoldAndUnderlinedInTheirColours) {
  Screen s;
  s.setInk(kBlack);
  s.setPaper(kWhite);
  auto inkPixels = [&](int column, uint8_t colour) {
    int n = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) n += s.pixel(column * 8 + x, 8 + y) == colour;
    return n;
  };
  s.drawGlyph(1, 0, 'l');
  const int plain = inkPixels(0, kBlack);
  ASSERT_TRUE(s.selectTextStyle(textStyleBlock({CellFace::Bold, kKeepColour, kKeepColour})));
  s.drawGlyph(1, 1, 'l');
  EXPECT_GT(inkPixels(1, kBlack), plain);
  ASSERT_TRUE(s.selectTextStyle(textStyleBlock({CellFace::Underlined, kBlue, kKeepColour})));
  s.drawGlyph(1, 2, ' ');
  for (int x = 0; x < 8; ++x) EXPECT_EQ(s.pixel(16 + x, 15), kBlue) << x;  // the underline, in the link colour
  s.selectNormalFont();
  s.drawGlyph(1, 3, 'l');
  EXPECT_EQ(inkPixels(3, kBlack), plain);
  EXPECT_EQ(s.cell(1, 1), GlyphCode('l'));  // the text layer keeps the character
}

}  // namespace
}  // namespace tv::driver

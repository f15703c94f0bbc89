// Console font files read at build time: a damaged header or table is
// refused (or cut short) instead of sending the reader outside the data.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "driver/private/psf.h"

namespace tv::driver {
namespace {

void put32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) d[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A PSF2 font of two 8 x 8 glyphs with a Unicode table: glyph 0 is 'A' and
// U+00E9, glyph 1 is 'B'.
std::vector<uint8_t> psf2() {
  std::vector<uint8_t> d(32, 0);
  put32(d, 0, 0x864AB572u);
  put32(d, 8, 32);  // header size
  put32(d, 12, 1);  // has a Unicode table
  put32(d, 16, 2);  // glyphs
  put32(d, 20, 8);  // bytes per glyph
  put32(d, 24, 8);  // height
  put32(d, 28, 8);  // width
  for (int g = 0; g < 2; ++g)
    for (int y = 0; y < 8; ++y) d.push_back(uint8_t(g == 0 ? 0x80 : 0x01));
  for (uint8_t b : {uint8_t('A'), uint8_t(0xC3), uint8_t(0xA9), uint8_t(0xFF), uint8_t('B'), uint8_t(0xFF)})
    d.push_back(b);
  return d;
}

TEST(PsfFont, ReadsAWellFormedFont) {
  PsfFont f;
  ASSERT_TRUE(parsePsf(psf2(), f));
  EXPECT_EQ(f.width, 8);
  EXPECT_EQ(f.glyphOf.at('A'), 0);
  EXPECT_EQ(f.glyphOf.at(0xE9), 0);
  EXPECT_EQ(f.glyphOf.at('B'), 1);
  EXPECT_TRUE(f.pixel(0, 0, 7));
  EXPECT_TRUE(f.pixel(1, 7, 0));
}

TEST(PsfFont, DamagedHeadersAreRefused) {
  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
  };
  const Case cases[] = {
      {"header larger than the file", 8, 0xFFFFFFF0u},
      {"header shorter than its fields", 8, 16},
      {"glyph count overflows the size", 16, 0x80000000u},
      {"no glyphs", 16, 0},
      {"glyphs past the end", 16, 3},
      {"glyph bytes too few for the rows", 20, 4},
      {"huge glyph bytes", 20, 0xFFFFFFFFu},
      {"zero height", 24, 0},
      {"height overflows int", 24, 0x40000000u},
      {"zero width", 28, 0},
      {"width overflows int", 28, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> d = psf2();
    put32(d, c.at, c.value);
    PsfFont f;
    EXPECT_FALSE(parsePsf(d, f)) << c.name;
  }
  PsfFont f;
  std::vector<uint8_t> cut = psf2();
  cut.resize(40);
  EXPECT_FALSE(parsePsf(cut, f)) << "cut in the bitmaps";
  EXPECT_FALSE(parsePsf({0x36, 0x04, 0x00, 0x00}, f)) << "PSF1 of height 0";
  EXPECT_FALSE(parsePsf({0x36, 0x04, 0x00, 0x08, 1, 2, 3}, f)) << "PSF1 cut in the bitmaps";
}

TEST(PsfFont, AMalformedTableEntryDoesNotSwallowTheNextGlyph) {
  std::vector<uint8_t> d = psf2();
  d.erase(d.end() - 4);  // glyph 0's entry is now "A C3 FF": a sequence cut off by the entry's end
  PsfFont f;
  ASSERT_TRUE(parsePsf(d, f));
  EXPECT_EQ(f.glyphOf.at('A'), 0);
  EXPECT_EQ(f.glyphOf.at('B'), 1);
  d.resize(d.size() - 3);  // the table ends inside glyph 0's entry
  ASSERT_TRUE(parsePsf(d, f));
  EXPECT_EQ(f.glyphOf.at('A'), 0);
  EXPECT_EQ(f.glyphOf.count('B'), 0u);
}

}  // namespace
}  // namespace tv::driver

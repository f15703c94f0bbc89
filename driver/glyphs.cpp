/*
 * Builds the table of cell shapes and translates between symbol codes, glyph codes, code page 437
 * and Unicode. The table starts as the generated code page shapes, then the interface graphics are
 * written behind them, partly from literal rows and partly computed. It is built once, on first
 * request, and then only read. The text conversions do not touch the pixels: they go through the
 * code page's Unicode table, or through a fixed look-alike for interface glyphs.
 */
#include "driver/glyphs.h"

#include <array>
#include <cstring>

#include "driver/font.h"
#include "driver/font_tables.inc"
#include "driver/private/cp437.h"
#include "driver/utf8.h"

namespace tv::driver {
namespace {

using Bitmap = std::array<uint8_t, 8>;
using Wide = std::array<uint16_t, 8>;  // two cells, bit 15 leftmost

void put(std::vector<uint8_t>& t, GlyphCode g, const Bitmap& b) { std::memcpy(&t[size_t(g) * 8], b.data(), 8); }
// Splits each 16-pixel row at the cell border: the high byte goes to the left cell and the low
// byte to the right one, so 0x8FF1 becomes 0x8F and 0xF1. The two codes need not be adjacent.
void putWide(std::vector<uint8_t>& t, GlyphCode left, GlyphCode right, const Wide& w) {
  for (int y = 0; y < 8; ++y) {
    t[size_t(left) * 8 + y] = uint8_t(w[y] >> 8);
    t[size_t(right) * 8 + y] = uint8_t(w[y] & 0xFF);
  }
}

// Frame pieces: lines at the given offsets from the cell's outer edges.
Bitmap framePiece(bool top, bool bottom, bool left, bool right, std::initializer_list<int> offsets) {
  // Each offset adds one line, or one pair of lines meeting in a corner. Several offsets give
  // nested lines that run parallel around the frame.
  Bitmap b{};
  for (int o : offsets) {
    // Mirrors the offset for the bottom and right sides, so that offset 1 from the outer edge is
    // row or column 6 there.
    int far = 7 - o;
    auto hline = [&](int y, int x0, int x1) {
      for (int x = x0; x <= x1; ++x) b[y] |= uint8_t(0x80 >> x);
    };
    auto vline = [&](int x, int y0, int y1) {
      for (int y = y0; y <= y1; ++y) b[y] |= uint8_t(0x80 >> x);
    };
    // Corners are tested before single sides, since a corner has two flags set and would otherwise
    // match as a plain edge. Both lines start at their common pixel and run to the cell's inner
    // border, where the neighbouring edge piece continues them.
    if (top && left) hline(o, o, 7), vline(o, o, 7);
    else if (top && right) hline(o, 0, far), vline(far, o, 7);
    else if (bottom && left) hline(far, o, 7), vline(o, 0, far);
    else if (bottom && right) hline(far, 0, far), vline(far, 0, far);
    else if (top) hline(o, 0, 7);
    else if (bottom) hline(far, 0, 7);
    else if (left) vline(o, 0, 7);
    else if (right) vline(far, 0, 7);
  }
  return b;
}

std::vector<uint8_t> buildTable() {
  std::vector<uint8_t> t(kGlyphTableBytes, 0);
  // Fills glyphs 0 to 255; interface codes that are not drawn below stay blank from the zero fill.
  std::memcpy(t.data(), kCp437GlyphBits, sizeof kCp437GlyphBits);
  put(t, kGlyphArrowUp, {0x00, 0x18, 0x3C, 0x7E, 0xFF, 0x18, 0x18, 0x00});
  put(t, kGlyphArrowDown, {0x00, 0x18, 0x18, 0xFF, 0x7E, 0x3C, 0x18, 0x00});
  put(t, kGlyphArrowLeft, {0x08, 0x18, 0x3F, 0x7F, 0x3F, 0x18, 0x08, 0x00});
  put(t, kGlyphArrowRight, {0x10, 0x18, 0xFC, 0xFE, 0xFC, 0x18, 0x10, 0x00});
  putWide(t, kGlyphScrollUp, kGlyphScrollUpRight, {0xFFFF, 0x8181, 0x83C1, 0x87E1, 0x8FF1, 0x8181, 0x8181, 0xFFFF});
  putWide(t, kGlyphScrollDown, kGlyphScrollDownRight, {0xFFFF, 0x8181, 0x8181, 0x8FF1, 0x87E1, 0x83C1, 0x8181, 0xFFFF});
  putWide(t, kGlyphScrollTrack, kGlyphScrollTrackRight,
          {0x8889, 0xA223, 0x8889, 0xA223, 0x8889, 0xA223, 0x8889, 0xA223});
  putWide(t, kGlyphScrollThumb, kGlyphScrollThumbRight,
          {0xBFFD, 0xBFFD, 0xBFFD, 0xBFFD, 0xBFFD, 0xBFFD, 0xBFFD, 0xBFFD});
  put(t, kGlyphButtonLeft, {0x03, 0x07, 0x0F, 0x0F, 0x0F, 0x0F, 0x07, 0x03});
  put(t, kGlyphButtonRight, {0xC0, 0xE0, 0xF0, 0xF0, 0xF0, 0xF0, 0xE0, 0xC0});

  const GlyphCode single[8] = {kGlyphFrameTopLeft, kGlyphFrameTop,        kGlyphFrameTopRight, kGlyphFrameLeft,
                               kGlyphFrameRight,   kGlyphFrameBottomLeft, kGlyphFrameBottom,   kGlyphFrameBottomRight};
  const GlyphCode alert[8] = {kGlyphAlertTopLeft, kGlyphAlertTop,        kGlyphAlertTopRight, kGlyphAlertLeft,
                              kGlyphAlertRight,   kGlyphAlertBottomLeft, kGlyphAlertBottom,   kGlyphAlertBottomRight};
  // Flags in the order top, bottom, left, right, one row per piece. The rows must keep the order
  // of the two code arrays above, as one index serves all three.
  const bool sides[8][4] = {{1, 0, 1, 0}, {1, 0, 0, 0}, {1, 0, 0, 1}, {0, 0, 1, 0},
                            {0, 0, 0, 1}, {0, 1, 1, 0}, {0, 1, 0, 0}, {0, 1, 0, 1}};
  // The lines lie where Screen::drawWindowFrame draws them, so that the
  // terminal, which matches the pixels against these pieces, finds them.
  for (int i = 0; i < 8; ++i) {
    // Offsets 3 and 4 mirror onto each other, so opposite sides have the same two-pixel line in
    // the middle of the cell.
    put(t, single[i], framePiece(sides[i][0], sides[i][1], sides[i][2], sides[i][3], {3, 4}));
    // Here the sides differ: the top lines lie on rows 1, 2 and 4, the bottom ones on rows 6, 5
    // and 3, which puts the thicker line outside on both.
    put(t, alert[i], framePiece(sides[i][0], sides[i][1], sides[i][2], sides[i][3], {1, 2, 4}));
  }

  // Check boxes: a 7 x 7 square in the middle of two cells, crossed when checked.
  Wide box{};
  // Columns 5 to 11 straddle the cell border at 8: the full top row is 0x07F0, stored as 0x07 on
  // the left and 0xF0 on the right.
  for (int y = 0; y < 7; ++y)
    for (int x = 5; x <= 11; ++x)
      if (y == 0 || y == 6 || x == 5 || x == 11) box[y] |= uint16_t(0x8000 >> x);
  putWide(t, kGlyphUncheckedLeft, kGlyphUncheckedRight, box);
  Wide checked = box;
  // The two diagonals fill the 5 x 5 inside of the square and cross at column 8 when i is 2. The
  // first crossed row is 0x0630.
  for (int i = 0; i < 5; ++i) {
    checked[1 + i] |= uint16_t(0x8000 >> (6 + i));
    checked[1 + i] |= uint16_t(0x8000 >> (10 - i));
  }
  putWide(t, kGlyphCheckedLeft, kGlyphCheckedRight, checked);

  put(t, kGlyphArrowButtonPad, {0, 0, 0, 0, 0, 0, 0, 0});
  putWide(t, kGlyphArrowButtonLeftA, kGlyphArrowButtonLeftB,
          {0x0400, 0x0C00, 0x1FFC, 0x3FFC, 0x1FFC, 0x0C00, 0x0400, 0x0000});
  putWide(t, kGlyphArrowButtonRightA, kGlyphArrowButtonRightB,
          {0x0020, 0x0030, 0x3FF8, 0x3FFC, 0x3FF8, 0x0030, 0x0020, 0x0000});
  put(t, kGlyphFolder, {0x00, 0x70, 0x8F, 0x81, 0x81, 0x81, 0xFF, 0x00});
  put(t, kGlyphDocument, {0x7C, 0x46, 0x47, 0x41, 0x41, 0x41, 0x7F, 0x00});
  put(t, kGlyphShadow, {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55});
  put(t, kGlyphMenuTick, {0x01, 0x03, 0x06, 0x8C, 0xD8, 0x70, 0x20, 0x00});
  return t;
}

// The local static is initialised once, even with several threads, and is not changed afterwards,
// so spans into it stay valid.
const std::vector<uint8_t>& table() {
  static const std::vector<uint8_t> t = buildTable();
  return t;
}

// Gives one character per cell, so text dumps keep their columns. Where one character stands for a
// two-cell picture, the other half becomes a blank; tracks, thumbs and arrow shafts repeat or
// extend instead.
char32_t interfaceLookAlike(GlyphCode g) {
  switch (g) {
    case kGlyphArrowUp: return U'↑';
    case kGlyphArrowDown: return U'↓';
    case kGlyphArrowLeft: return U'←';
    case kGlyphArrowRight: return U'→';
    case kGlyphScrollUp: return U'▲';
    case kGlyphScrollDown: return U'▼';
    case kGlyphScrollUpRight:
    case kGlyphScrollDownRight: return U' ';
    case kGlyphScrollTrack:
    case kGlyphScrollTrackRight: return U'░';
    case kGlyphScrollThumb:
    case kGlyphScrollThumbRight: return U'█';
    case kGlyphButtonLeft: return U'[';
    case kGlyphButtonRight: return U']';
    case kGlyphFrameTopLeft: return U'┌';
    case kGlyphFrameTopRight: return U'┐';
    case kGlyphFrameBottomLeft: return U'└';
    case kGlyphFrameBottomRight: return U'┘';
    case kGlyphFrameTop:
    case kGlyphFrameBottom: return U'─';
    case kGlyphFrameLeft:
    case kGlyphFrameRight: return U'│';
    case kGlyphAlertTopLeft: return U'╔';
    case kGlyphAlertTopRight: return U'╗';
    case kGlyphAlertBottomLeft: return U'╚';
    case kGlyphAlertBottomRight: return U'╝';
    case kGlyphAlertTop:
    case kGlyphAlertBottom: return U'═';
    case kGlyphAlertLeft:
    case kGlyphAlertRight: return U'║';
    case kGlyphCheckedLeft: return U'☒';
    case kGlyphUncheckedLeft: return U'☐';
    case kGlyphCheckedRight:
    case kGlyphUncheckedRight:
    case kGlyphArrowButtonPad: return U' ';
    case kGlyphArrowButtonLeftA: return U'◄';
    case kGlyphArrowButtonLeftB:
    case kGlyphArrowButtonRightA: return U'─';
    case kGlyphArrowButtonRightB: return U'►';
    case kGlyphFolder: return U'▸';
    case kGlyphDocument: return U'·';
    case kGlyphShadow: return U'░';
    case kGlyphMenuTick: return U'✓';
    default: return U' ';
  }
}

}  // namespace

std::span<const uint8_t, kGlyphTableBytes> builtinGlyphTable() {
  return std::span<const uint8_t, kGlyphTableBytes>(table().data(), kGlyphTableBytes);
}

GlyphCode symbolGlyph(uint8_t symbolCode) { return symbolGlyphPart(symbolCode, 0); }

// The arrow buttons count as one cell because each of their pieces has a symbol code of its own.
int symbolWidthCells(uint8_t symbolCode) {
  return symbolCode == kSymbolChecked || symbolCode == kSymbolUnchecked ? 2 : 1;
}

// Only the check boxes look at the index, and any index other than 0 gives their right half.
GlyphCode symbolGlyphPart(uint8_t symbolCode, int index) {
  switch (symbolCode) {
    case kSymbolChecked: return index == 0 ? kGlyphCheckedLeft : kGlyphCheckedRight;
    case kSymbolUnchecked: return index == 0 ? kGlyphUncheckedLeft : kGlyphUncheckedRight;
    case 0x6F:
    case 0xB4: return kGlyphArrowButtonPad;
    case 0xB2: return kGlyphArrowButtonLeftA;
    case 0xB3: return kGlyphArrowButtonLeftB;
    case 0xB5: return kGlyphArrowButtonRightA;
    case 0xB6: return kGlyphArrowButtonRightB;
    // Symbol codes are bytes, so the code itself is a valid code page glyph number.
    default: return symbolCode;
  }
}

std::string utf8FromCp437(std::string_view cp437) {
  std::string out;
  for (char ch : cp437) {
    const auto c = uint8_t(ch);
    // Bytes below 0x80 bypass glyphToUtf8, which would turn control bytes such as a line feed into
    // pictures.
    if (c < 0x80) out.push_back(ch);
    else out += glyphToUtf8(GlyphCode(c));
  }
  return out;
}

std::string glyphToUtf8(GlyphCode glyph) {
  std::string s;
  if (glyph < kCodePageGlyphs) appendUtf8(s, kCp437Unicode[glyph]);
  else appendUtf8(s, interfaceLookAlike(glyph));
  return s;
}

int cp437FromUnicode(char32_t u) {
  if (u >= 0x20 && u < 0x7F) return int(u);
  // The search starts at 0x80, so the pictures of the control range are not matched and cannot put
  // a control byte into the text. U+00E9 gives 0x82.
  for (int c = 0x80; c < 0x100; ++c)
    if (kCp437Unicode[c] == u) return c;
  return -1;
}

std::string cp437ForScreen(std::string_view utf8) {
  std::string out;
  // The loop has no step of its own: decodeUtf8 moves the position on. Control characters such as
  // a tab have no match either and come out as "?".
  for (size_t at = 0; at < utf8.size();) {
    const int c = cp437FromUnicode(decodeUtf8(utf8, at));
    out.push_back(c < 0 ? '?' : char(c));
  }
  return out;
}

// sizeof gives the byte count because the generated data is a true array, not a pointer.
std::span<const uint8_t> helvNormal18FontData() { return {kHelvNormal18Data, sizeof kHelvNormal18Data}; }

}  // namespace tv::driver

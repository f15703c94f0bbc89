#pragma once
// Character cell shapes: 8 x 8 pixels, one byte per pixel row from the top,
// most significant bit leftmost. Codes 0..255 are the code page 437 shapes
// (generated at build time from the Debian console font); codes 256..439 are
// the program's own interface graphics.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tv::driver {

using GlyphCode = uint16_t;

constexpr int kCodePageGlyphs = 256;
constexpr int kInterfaceGlyphs = 184;
constexpr int kGlyphCount = kCodePageGlyphs + kInterfaceGlyphs;  // 440
constexpr int kGlyphBytes = 8;
constexpr size_t kGlyphTableBytes = size_t(kGlyphCount) * kGlyphBytes;

// Interface glyphs (codes above 255).
enum InterfaceGlyph : GlyphCode {
  kGlyphArrowUp = 256,  // small solid arrows
  kGlyphArrowDown,
  kGlyphArrowLeft,
  kGlyphArrowRight,
  kGlyphScrollUp,  // scroll bar pieces, two cells wide: left half, right half
  kGlyphScrollUpRight,
  kGlyphScrollDown,
  kGlyphScrollDownRight,
  kGlyphScrollTrack,
  kGlyphScrollTrackRight,
  kGlyphScrollThumb,
  kGlyphScrollThumbRight,
  kGlyphButtonLeft,  // push button: rounded ends around an inverted label
  kGlyphButtonRight,
  kGlyphFrameTopLeft,  // window frame (lines on the cell's outer edge side)
  kGlyphFrameTop,
  kGlyphFrameTopRight,
  kGlyphFrameLeft,
  kGlyphFrameRight,
  kGlyphFrameBottomLeft,
  kGlyphFrameBottom,
  kGlyphFrameBottomRight,
  kGlyphAlertTopLeft,  // alert box: double frame
  kGlyphAlertTop,
  kGlyphAlertTopRight,
  kGlyphAlertLeft,
  kGlyphAlertRight,
  kGlyphAlertBottomLeft,
  kGlyphAlertBottom,
  kGlyphAlertBottomRight,
  kGlyphCheckedLeft,  // check box symbols, two cells wide
  kGlyphCheckedRight,
  kGlyphUncheckedLeft,
  kGlyphUncheckedRight,
  kGlyphArrowButtonPad,    // arrow button pieces (symbol font 6Fh, B4h)
  kGlyphArrowButtonLeftA,  // wide left arrow (symbol font B2h, B3h)
  kGlyphArrowButtonLeftB,
  kGlyphArrowButtonRightA,  // wide right arrow (symbol font B5h, B6h)
  kGlyphArrowButtonRightB,
  kGlyphFolder,  // list box entry icons
  kGlyphDocument,
  kGlyphShadow,  // half-tone used for window shadows
  kGlyphMenuTick,
  kGlyphLastDefined
};
static_assert(kGlyphLastDefined <= kGlyphCount);

// The built-in table: 440 glyphs of 8 bytes (what the loader hands the
// display layer at start, D6h sub-function 1).
std::span<const uint8_t, kGlyphTableBytes> builtinGlyphTable();

// Glyph of a character of the symbol font (the font that symbol output, 0Dh,
// and buttons drawn with the symbol flag use). Codes without a symbol of
// their own show their code page 437 shape.
GlyphCode symbolGlyph(uint8_t symbolCode);
// Number of cells a symbol covers across (check boxes are two cells wide).
int symbolWidthCells(uint8_t symbolCode);
// Glyph of cell `index` (0-based) of a multi-cell symbol.
GlyphCode symbolGlyphPart(uint8_t symbolCode, int index);

constexpr uint8_t kSymbolChecked = 0x56;
constexpr uint8_t kSymbolUnchecked = 0x58;

// Unicode look-alike of a glyph, as UTF-8, for text dumps (box drawing,
// arrows, check boxes). Code page 437 maps to its usual Unicode characters;
// control-range glyphs to their pictorial forms.
std::string glyphToUtf8(GlyphCode glyph);
// Code page 437 text as UTF-8: bytes below 128 as they are (control bytes
// too), the others as their usual Unicode characters.
std::string utf8FromCp437(std::string_view cp437);
// The code page 437 character for a Unicode code point (printable ASCII and
// the characters 128..255), or -1 when it has none.
int cp437FromUnicode(char32_t codePoint);
// UTF-8 text from outside the cards (a file or folder name) as code page 437
// for the screen: each character as its code page 437 byte, "?" for one the
// code page lacks and for a byte that is not UTF-8.
std::string cp437ForScreen(std::string_view utf8);

}  // namespace tv::driver

/*
 * Unpacks a proportional font from bytes, answers width and pixel queries on it, and converts the
 * style blocks and faces of the 8 x 8 cell font. parse checks the ranges once and copies the name,
 * glyphs and bitmaps out, so later queries need neither the source data nor another check of
 * bitmap offsets. The style functions share no state with the font class.
 */
#include "driver/font.h"

#include <cstring>

namespace tv::driver {

std::optional<ProportionalFont> ProportionalFont::parse(std::span<const uint8_t> data) {
  constexpr size_t kHeader = 24;
  if (data.size() < kHeader || std::memcmp(data.data(), "TVPF", 4) != 0) return std::nullopt;
  ProportionalFont f;
  f.height_ = data[4];
  f.first_ = data[5];
  int count = data[6];
  f.baseline_ = data[7];
  if (f.height_ < 1 || f.height_ > 32 || f.first_ + count > 256 || f.baseline_ > f.height_) return std::nullopt;
  const char* name = reinterpret_cast<const char*>(data.data() + 8);
  // A name that fills all 16 bytes has no NUL, so the length has to be bounded.
  f.name_.assign(name, strnlen(name, 16));
  size_t directoryEnd = kHeader + size_t(count) * 4;
  // Must precede the code below, which takes an iterator at the directory's end and reads its
  // entries.
  if (data.size() < directoryEnd) return std::nullopt;
  f.bitmaps_.assign(data.begin() + long(directoryEnd), data.end());
  for (int i = 0; i < count; ++i) {
    const uint8_t* e = data.data() + kHeader + size_t(i) * 4;
    FontGlyph g{e[0], e[1], uint16_t(e[2] | e[3] << 8)};
    if (g.widthPixels > 32) return std::nullopt;
    // Rows are padded to whole bytes: width 9 at height 18 takes 2 * 18 = 36 bytes. Width 0 takes
    // none, so its offset may equal the bitmap size.
    size_t bytes = size_t((g.widthPixels + 7) / 8) * size_t(f.height_);
    if (size_t(g.bitmapOffset) + bytes > f.bitmaps_.size()) return std::nullopt;
    f.glyphs_.push_back(g);
  }
  // Done after the loop because has() goes by the number of glyphs loaded. A font without a blank
  // keeps the default of 4.
  if (f.has(' ')) f.blankAdvance_ = f.glyphs_[' ' - f.first_].advancePixels;
  return f;
}

int ProportionalFont::advance(uint8_t ch) const { return has(ch) ? glyphs_[ch - first_].advancePixels : blankAdvance_; }

int ProportionalFont::textWidthPixels(std::string_view text) const {
  int w = 0;
  for (char c : text) {
    if (c == 0) break;
    w += advance(uint8_t(c));
  }
  return w;
}

bool ProportionalFont::pixel(uint8_t ch, int x, int y) const {
  if (!has(ch) || y < 0 || y >= height_) return false;
  const FontGlyph& g = glyphs_[ch - first_];
  if (x < 0 || x >= g.widthPixels) return false;
  size_t rowBytes = size_t((g.widthPixels + 7) / 8);
  // The leftmost pixel is the top bit: x = 10 reads byte 1 of the row, shifted right by 5.
  return (bitmaps_[g.bitmapOffset + size_t(y) * rowBytes + size_t(x / 8)] >> (7 - x % 8)) & 1;
}

std::array<uint8_t, kTextStyleBytes> textStyleBlock(const TextStyle& style) {
  return {'T', 'V', 'T', 'S', uint8_t(style.face), style.ink, style.paper, 0};
}

std::optional<TextStyle> parseTextStyle(std::span<const uint8_t> block) {
  if (block.size() != kTextStyleBytes || std::memcmp(block.data(), "TVTS", 4) != 0 || block[7] != 0)
    return std::nullopt;
  auto colourOk = [](uint8_t c) { return c < 16 || c == kKeepColour; };
  if (block[4] > uint8_t(CellFace::Underlined) || !colourOk(block[5]) || !colourOk(block[6])) return std::nullopt;
  return TextStyle{CellFace(block[4]), block[5], block[6]};
}

std::array<uint8_t, 8> glyphInFace(const uint8_t* rows8, CellFace face) {
  std::array<uint8_t, 8> out{};
  for (int y = 0; y < 8; ++y) out[size_t(y)] = rows8[y];
  // 0x18 becomes 0x1C; a pixel in the last column has no room to spread.
  if (face == CellFace::Bold)
    for (uint8_t& r : out) r = uint8_t(r | r >> 1);  // each stroke a pixel wider
  if (face == CellFace::Underlined) out[7] = 0xFF;
  return out;
}

}  // namespace tv::driver

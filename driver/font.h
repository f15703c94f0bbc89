#pragma once
// Proportional fonts drawn at pixel positions (driver functions 8Ch install,
// 50h select, 51h report, 8Bh draw, 80h back to the normal font).
//
// Font data format (little-endian, all offsets checked on install):
//   0  4 bytes  magic "TVPF"
//   4  u8       height in pixels (1..32)
//   5  u8       first character code
//   6  u8       character count (first + count <= 256)
//   7  u8       baseline row from the top
//   8  16 bytes font name, NUL padded ("Helv Normal 18")
//  24  count x { u8 width in pixels (0..32), u8 advance, u16 bitmap offset }
//  then bitmaps: per character `height` rows of ceil(width / 8) bytes, MSB leftmost.
// Characters outside the font advance by the width of a blank and draw nothing.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tv::driver {

struct FontGlyph {
  uint8_t widthPixels = 0;
  uint8_t advancePixels = 0;
  uint16_t bitmapOffset = 0;
};

class ProportionalFont {
 public:
  // Checks every field and offset; nullopt for data that is not a valid font.
  static std::optional<ProportionalFont> parse(std::span<const uint8_t> data);

  int heightPixels() const { return height_; }
  int baselinePixels() const { return baseline_; }
  const std::string& name() const { return name_; }
  // Width in pixels of a text drawn in this font.
  int textWidthPixels(std::string_view text) const;
  // Whether pixel (x, y) of character `ch` is set.
  bool pixel(uint8_t ch, int x, int y) const;
  int advance(uint8_t ch) const;
  bool has(uint8_t ch) const { return ch >= first_ && ch < first_ + int(glyphs_.size()); }

 private:
  int height_ = 0;
  int baseline_ = 0;
  int first_ = 0;
  int blankAdvance_ = 4;
  std::string name_;
  std::vector<FontGlyph> glyphs_;
  std::vector<uint8_t> bitmaps_;
};

// The program's title font "Helv Normal 18", in the format above.
std::span<const uint8_t> helvNormal18FontData();

// Text styles: faces of the 8 x 8 cell font with their colours, selected
// with a style block (50h) for cell text until the normal font comes back
// (80h). Block format (8 bytes):
//   0  4 bytes  magic "TVTS"
//   4  u8       face: 0 normal, 1 bold, 2 underlined
//   5  u8       ink colour 0..15, FFh keeps the current ink
//   6  u8       paper colour 0..15, FFh keeps the current paper
//   7  u8       0
enum class CellFace : uint8_t { Normal = 0, Bold = 1, Underlined = 2 };
constexpr uint8_t kKeepColour = 0xFF;
constexpr size_t kTextStyleBytes = 8;
struct TextStyle {
  CellFace face = CellFace::Normal;
  uint8_t ink = kKeepColour, paper = kKeepColour;
  bool operator==(const TextStyle&) const = default;
};
std::array<uint8_t, kTextStyleBytes> textStyleBlock(const TextStyle& style);
// nullopt for a block that is not a text style.
std::optional<TextStyle> parseTextStyle(std::span<const uint8_t> block);
// The 8 pixel rows of a glyph drawn in a face.
std::array<uint8_t, 8> glyphInFace(const uint8_t* rows8, CellFace face);

}  // namespace tv::driver

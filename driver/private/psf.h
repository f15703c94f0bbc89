#pragma once
// PSF1 and PSF2 console fonts, as the build-time glyph generator reads them.
// Every count, size and offset in a header is checked against the data (and
// against limits far above any console font, which keep all sizes well
// inside int) before a byte it names is read.
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "driver/utf8.h"

namespace tv::driver {

struct PsfFont {
  int width = 0, height = 0, bytesPerRow = 0, glyphBytes = 0;
  size_t glyphCount = 0;
  std::vector<uint8_t> bitmaps;     // glyphCount * glyphBytes
  std::map<char32_t, int> glyphOf;  // Unicode -> glyph index
  bool pixel(int glyph, int x, int y) const {
    const uint8_t* row = &bitmaps[size_t(glyph) * size_t(glyphBytes) + size_t(y) * size_t(bytesPerRow)];
    return (row[x / 8] >> (7 - x % 8)) & 1;
  }
};

constexpr int kPsfMaxSidePixels = 64;
constexpr uint32_t kPsfMaxGlyphs = 65536;

namespace psf_detail {
inline uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
  return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
}
}  // namespace psf_detail

// False for data that is not a whole, sane PSF font. A Unicode table that
// ends early maps only the glyphs it reached.
inline bool parsePsf(const std::vector<uint8_t>& d, PsfFont& font) {
  using psf_detail::le32;
  font = {};
  size_t headerSize = 0;
  bool hasTable = false, psf2 = false;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    headerSize = 4;
    font.glyphCount = (d[2] & 1) ? 512 : 256;
    hasTable = (d[2] & 6) != 0;
    font.width = 8;
    font.height = d[3];
    font.glyphBytes = d[3];
  } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572u) {
    psf2 = true;
    headerSize = le32(d, 8);
    hasTable = le32(d, 12) & 1;
    const uint32_t count = le32(d, 16), glyphBytes = le32(d, 20), height = le32(d, 24), width = le32(d, 28);
    if (headerSize < 32 || count == 0 || count > kPsfMaxGlyphs || height == 0 || height > kPsfMaxSidePixels ||
        width == 0 || width > kPsfMaxSidePixels || glyphBytes > uint32_t(kPsfMaxSidePixels * kPsfMaxSidePixels))
      return false;
    font.glyphCount = count;
    font.glyphBytes = int(glyphBytes);
    font.height = int(height);
    font.width = int(width);
  } else {
    return false;
  }
  font.bytesPerRow = (font.width + 7) / 8;
  if (font.height < 1 || font.glyphBytes < font.bytesPerRow * font.height || headerSize > d.size()) return false;
  const size_t tableAt = headerSize + font.glyphCount * size_t(font.glyphBytes);
  if (d.size() < tableAt) return false;
  font.bitmaps.assign(d.begin() + long(headerSize), d.begin() + long(tableAt));
  if (!hasTable) {
    for (size_t g = 0; g < font.glyphCount; ++g) font.glyphOf[char32_t(g)] = int(g);
    return true;
  }
  const std::string_view text(reinterpret_cast<const char*>(d.data()), d.size());
  size_t at = tableAt;
  for (size_t g = 0; g < font.glyphCount && at < d.size(); ++g) {
    bool inSequence = false;  // sequences of combining characters are not single code points
    auto note = [&](char32_t u) {
      if (!inSequence) font.glyphOf.emplace(u, int(g));  // the first glyph named for a character keeps it
    };
    if (!psf2) {
      while (at + 1 < d.size()) {
        uint16_t u = uint16_t(d[at] | d[at + 1] << 8);
        at += 2;
        if (u == 0xFFFF) break;
        if (u == 0xFFFE) inSequence = true;
        else note(u);
      }
    } else {
      while (at < d.size()) {
        uint8_t b = d[at];
        if (b == 0xFF) {
          ++at;
          break;
        }
        if (b == 0xFE) {
          inSequence = true;
          ++at;
          continue;
        }
        // A malformed byte decodes to U+FFFD alone, so it never swallows the
        // FFh that ends the glyph's entry.
        note(decodeUtf8(text, at));
      }
    }
  }
  return true;
}

}  // namespace tv::driver

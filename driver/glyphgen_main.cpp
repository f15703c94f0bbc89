// Build-time generator: reads Debian console fonts (PSF1 or PSF2, gzip) and
// writes the code page 437 glyph table and the proportional title font as
// C++ arrays.
//   glyphgen CELL_FONT.psf.gz TITLE_FONT.psf.gz OUTPUT.inc
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "driver/private/cp437.h"
#include "driver/private/psf.h"

namespace {

using tv::driver::PsfFont;
using tv::driver::parsePsf;

// Compressed fonts of a few kilobytes; anything near this is not a console font.
constexpr size_t kMaxFontBytes = 4u << 20;

bool readGzip(const char* path, std::vector<uint8_t>& out) {
  gzFile f = gzopen(path, "rb");
  if (!f) return false;
  uint8_t buffer[65536];
  int n;
  while ((n = gzread(f, buffer, sizeof buffer)) > 0 && out.size() <= kMaxFontBytes)
    out.insert(out.end(), buffer, buffer + n);
  gzclose(f);
  return n == 0 && out.size() <= kMaxFontBytes;
}

void writeArray(FILE* out, const char* name, const std::vector<uint8_t>& bytes) {
  std::fprintf(out, "inline constexpr unsigned char %s[%zu] = {", name, bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) std::fprintf(out, "%s0x%02X,", i % 16 ? "" : "\n  ", bytes[i]);
  std::fprintf(out, "\n};\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: glyphgen CELL_FONT TITLE_FONT OUTPUT\n");
    return 1;
  }
  std::vector<uint8_t> cellData, titleData;
  PsfFont cell, title;
  if (!readGzip(argv[1], cellData) || !parsePsf(cellData, cell) || cell.width != 8 || cell.height != 8) {
    std::fprintf(stderr, "glyphgen: %s is not an 8x8 PSF font\n", argv[1]);
    return 1;
  }
  if (!readGzip(argv[2], titleData) || !parsePsf(titleData, title) || title.width > 16 || title.height > 32) {
    std::fprintf(stderr, "glyphgen: %s is not a usable PSF font\n", argv[2]);
    return 1;
  }

  // Shapes the console font lacks, drawn here in the PC's style.
  const std::map<int, std::vector<uint8_t>> ownShapes = {
      {16, {0x80, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0x80, 0x00}},  {17, {0x02, 0x0E, 0x3E, 0xFE, 0x3E, 0x0E, 0x02, 0x00}},
      {158, {0xF8, 0xCC, 0xCC, 0xFA, 0xC6, 0xCF, 0xC6, 0xC7}}, {169, {0x00, 0x00, 0x00, 0xFC, 0xC0, 0xC0, 0x00, 0x00}},
      {236, {0x00, 0x00, 0x7E, 0xDB, 0xDB, 0x7E, 0x00, 0x00}}, {239, {0x78, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x00}},
      {240, {0x00, 0xFC, 0x00, 0xFC, 0x00, 0xFC, 0x00, 0x00}}};
  std::vector<uint8_t> cp437(256 * 8, 0);
  int missing = 0;
  for (int c = 0; c < 256; ++c) {
    char32_t u = tv::driver::kCp437Unicode[c];
    if (c == 0) continue;  // NUL stays blank
    auto it = cell.glyphOf.find(u);
    if (it == cell.glyphOf.end() && u == 0x00A0) it = cell.glyphOf.find(0x20);
    if (it == cell.glyphOf.end()) {
      if (auto own = ownShapes.find(c); own != ownShapes.end()) {
        std::copy(own->second.begin(), own->second.end(), cp437.begin() + c * 8);
        continue;
      }
      ++missing;
      continue;
    }
    for (int y = 0; y < 8; ++y) cp437[size_t(c) * 8 + y] = cell.bitmaps[size_t(it->second) * cell.glyphBytes + y];
  }
  if (missing) std::fprintf(stderr, "glyphgen: %d code page 437 characters missing, left blank\n", missing);

  // Title font: printable ASCII, each glyph cut to its inked columns.
  const int first = 0x20, count = 0x5F;
  const int height = title.height;
  std::vector<uint8_t> font = {'T', 'V', 'P', 'F', uint8_t(height), uint8_t(first), uint8_t(count),
                               uint8_t(height * 4 / 5)};
  std::string name = "Helv Normal 18";
  name.resize(16, '\0');
  font.insert(font.end(), name.begin(), name.end());
  size_t directory = font.size();
  font.resize(directory + size_t(count) * 4);
  std::vector<uint8_t> bitmaps;
  for (int i = 0; i < count; ++i) {
    int ch = first + i;
    auto it = title.glyphOf.find(char32_t(ch));
    int lo = title.width, hi = -1;
    if (it != title.glyphOf.end())
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < title.width; ++x)
          if (title.pixel(it->second, x, y)) lo = std::min(lo, x), hi = std::max(hi, x);
    int width = hi < lo ? 0 : hi - lo + 1;
    int advance = width == 0 ? title.width / 2 : width + 2;
    size_t offset = bitmaps.size();
    int rowBytes = (width + 7) / 8;
    for (int y = 0; y < height && width; ++y)
      for (int b = 0; b < rowBytes; ++b) {
        uint8_t v = 0;
        for (int bit = 0; bit < 8; ++bit) {
          int x = lo + b * 8 + bit;
          if (x <= hi && title.pixel(it->second, x, y)) v |= uint8_t(0x80 >> bit);
        }
        bitmaps.push_back(v);
      }
    uint8_t* e = &font[directory + size_t(i) * 4];
    e[0] = uint8_t(width);
    e[1] = uint8_t(advance);
    e[2] = uint8_t(offset & 0xFF);
    e[3] = uint8_t(offset >> 8);
  }
  // Glyph offsets count from the start of the bitmaps.
  font.insert(font.end(), bitmaps.begin(), bitmaps.end());

  FILE* out = std::fopen(argv[3], "w");
  if (!out) return 1;
  std::fprintf(out, "// Generated by glyphgen from %s and %s. Do not edit.\n#pragma once\n", argv[1], argv[2]);
  writeArray(out, "kCp437GlyphBits", cp437);
  writeArray(out, "kHelvNormal18Data", font);
  bool written = !std::ferror(out);
  written = std::fclose(out) == 0 && written;
  if (!written) {
    // A cut-off table must not pass for a finished one at the next build.
    std::remove(argv[3]);
    std::fprintf(stderr, "glyphgen: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}

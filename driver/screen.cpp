// The framebuffer, its text layer, and every drawing operation.
#include "driver/screen.h"

#include <algorithm>
#include <cstring>

#include "driver/private/screen_internal.h"

namespace tv::driver {

// An unsupported row count falls back to 25 before anything is sized, because rows_ fixes the
// height and both buffers: 25 rows give 200 lines and 640 x 200 = 128,000 pixels, one byte each.
// The screen is cleared last, since that needs the buffers in place and the plane setting known.
Screen::Screen(ScreenSettings settings, platform::Arena* arena) : settings_(settings), arena_(arena) {
  if (!isSupportedRowCount(settings_.rows)) settings_.rows = 25;
  rows_ = settings_.rows;
  height_ = rows_ * 8;
  pixels_.assign(size_t(width_) * size_t(height_), 0);
  cells_.assign(size_t(rows_) * size_t(columns_), kNoGlyph);
  auto table = builtinGlyphTable();
  // The built-in shapes are copied into a table of the screen's own, which setGlyphTable can then
  // replace.
  glyphs_.assign(table.begin(), table.end());
  palette_ = kEgaPalette;
  state_.clip = {0, 0, width_ - 1, height_ - 1};
  confine_ = state_.clip;
  clearScreen();
}

// Defined here and not in the header, because saves_ holds unique_ptrs to SavedRect, which the
// header only declares; deleting one needs the complete type.
Screen::~Screen() = default;

ScreenMetrics Screen::metrics() const { return {rows_, columns_, width_, height_, settings_.onePlane ? 1 : 4}; }

// With any other signature the call changes nothing. The clip is opened before the clear, and the
// save area, window look, key list and hot spots are left as they were.
void Screen::resetDisplay(uint16_t signature, uint16_t) {
  if (signature != 0xAA55) return;
  state_.ink = kBlack;
  state_.paper = kWhite;
  state_.inverse = state_.dimmed = false;
  state_.fillMode = {};
  clearClip();
  state_.font = 0;
  state_.textStyle = {};
  clearScreen();
}

void Screen::selectColourScheme(uint16_t) { palette_ = kEgaPalette; }

// A lower-case letter is stored as its capital; anything but a letter leaves the drive as it was.
void Screen::setHomeDrive(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
  if (letter >= 'A' && letter <= 'Z') homeDrive_ = letter;
}

// The exact size is required because glyphBits indexes the table without checking its length.
// Cells already drawn keep their old pixels; the new shapes show from the next drawing on.
bool Screen::setGlyphTable(std::span<const uint8_t> table) {
  if (table.size() != kGlyphTableBytes) return false;
  glyphs_.assign(table.begin(), table.end());
  return true;
}

void Screen::uninstall() {
  removeMenuBar();
  withdrawKeyList();
  withdrawHotSpots();
  // withdrawHotSpots clears only the first table, so the second is dropped by hand.
  state_.secondHotSpots = platform::kNoRef;
  setHotKey(0, {});
  installed_ = false;
}

// ---- The frame ---------------------------------------------------------------

Frame Screen::frame() const {
  // The cells are handed out as a pointer into the live text layer, so a frame shows later drawing
  // too and must not outlive the screen.
  return {width_,        height_,         rows_,      columns_,      pixels_.data(),
          cells_.data(), palette_.data(), cursorRow_, cursorColumn_, cursorFirstPixelRow_};
}

uint8_t Screen::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[size_t(y) * size_t(width_) + size_t(x)];
}

GlyphCode Screen::cell(int row, int column) const {
  if (row < 0 || column < 0 || row >= rows_ || column >= columns_) return kNoGlyph;
  return cells_[size_t(row) * size_t(columns_) + size_t(column)];
}

// Narrows a copy of the frame to one row, by moving its cell pointer and setting its row count to
// 1, so frameText does the conversion for textRow and textDump alike. The line end it adds is
// taken off again.
std::string Screen::textRow(int row) const {
  if (row < 0 || row >= rows_) return {};
  Frame f = frame();
  f.cells += size_t(row) * size_t(columns_);
  f.rows = 1;
  std::string s = frameText(f);
  s.pop_back();
  return s;
}

std::string Screen::textDump() const { return frameText(frame()); }

// Without a presenter this does nothing, so drawing works with no display attached.
void Screen::present() {
  if (presenter_) presenter_->present(frame());
}

// ---- Colours -----------------------------------------------------------------

uint8_t Screen::mapColour(uint8_t c) const {
  // Only the low four bits count. With one plane, light grey (7) becomes white but dark grey (8)
  // black, so brightness order is not simply the order of the numbers.
  c &= 15;
  if (!settings_.onePlane) return c;
  // Two colours: the bright colours and light grey are white, the rest black.
  return (c == kLightGrey || c >= kLightBlue) ? kWhite : kBlack;
}

uint8_t Screen::desktopColour() const { return mapColour(kLightGrey); }

bool Screen::inClip(int x, int y) const { return state_.clip.contains(x, y); }

// Cutting the clip to the screen is what lets setPixel, xorPixel, fillRect and the picture code
// index pixels_ after a clip test alone. A rectangle wholly off the screen leaves an empty clip,
// with left past right or top past bottom, and then nothing passes the test.
void Screen::setClip(PixelRect clip) {
  clip.left = std::max(0, clip.left);
  clip.top = std::max(0, clip.top);
  clip.right = std::min(width_ - 1, clip.right);
  clip.bottom = std::min(height_ - 1, clip.bottom);
  state_.clip = clip;
}

void Screen::clearClip() { state_.clip = {0, 0, width_ - 1, height_ - 1}; }

// ---- Cells -------------------------------------------------------------------

const uint8_t* Screen::glyphBits(GlyphCode glyph) const {
  // Codes past the table are shown as a question mark, which keeps the index inside glyphs_.
  if (glyph >= kGlyphCount) glyph = '?';
  return &glyphs_[size_t(glyph) * kGlyphBytes];
}

// Positions off the screen are ignored, so callers such as drawWindowFrame can note whole edges
// without cutting them first. The clip plays no part: a cell is noted even when its pixels were
// clipped away.
void Screen::noteCell(int row, int column, GlyphCode glyph) {
  if (row >= 0 && column >= 0 && row < rows_ && column < columns_)
    cells_[size_t(row) * size_t(columns_) + size_t(column)] = glyph;
}

// Precondition: the cell is on the screen. The pixel index is formed without a bounds check, so
// drawGlyph and drawCellBitmap test row and column before they call.
void Screen::putGlyphPixels(int row, int column, const uint8_t* bits, uint8_t ink, uint8_t paper, bool dim) {
  int x0 = column * 8, y0 = row * 8;
  ink = mapColour(ink);
  paper = mapColour(paper);
  bool mono = settings_.onePlane;
  if (dim && !mono) {
    // Greyed: the darker of the two colours turns grey, so both plain text
    // and inverted labels (buttons) fade.
    uint8_t& darker = (ink == kBlack || paper != kBlack) ? ink : paper;
    // Black on white becomes light grey on white, and white on black becomes white on light grey.
    // With no white in the pair, as in black on light grey, dark grey is used so that the text
    // still stands out.
    darker = (ink == kWhite || paper == kWhite) ? uint8_t(kLightGrey) : uint8_t(kDarkGrey);
  }
  // A cell wholly inside the clip skips the test for each pixel; only cells cut by the clip's edge
  // take the slower path.
  bool whole =
      x0 >= state_.clip.left && x0 + 7 <= state_.clip.right && y0 >= state_.clip.top && y0 + 7 <= state_.clip.bottom;
  for (int y = 0; y < 8; ++y) {
    int py = y0 + y;
    if (!whole && (py < state_.clip.top || py > state_.clip.bottom)) continue;
    uint8_t b = bits[y];
    // With two colours there is no grey, so every other ink pixel is dropped in a checkerboard.
    // Even lines keep even columns, the same phase as in setPixel, so dimmed text and dimmed
    // graphics match.
    if (dim && mono) b &= (py & 1) ? 0x55 : 0xAA;
    uint8_t* p = &pixels_[size_t(py) * size_t(width_) + size_t(x0)];
    if (whole) {
      for (int x = 0; x < 8; ++x) p[x] = (b & (0x80 >> x)) ? ink : paper;
    } else {
      for (int x = 0; x < 8; ++x)
        if (x0 + x >= state_.clip.left && x0 + x <= state_.clip.right) p[x] = (b & (0x80 >> x)) ? ink : paper;
    }
  }
}

void Screen::drawGlyph(int row, int column, GlyphCode glyph) {
  if (row < 0 || column < 0 || row >= rows_ || column >= columns_) return;
  // A text style's colours come before the screen's ink and paper, except where the style says
  // kKeepColour. The swap for inverse comes after this choice, so it turns the style's colours as
  // well.
  uint8_t ink = state_.textStyle.ink == kKeepColour ? state_.ink : state_.textStyle.ink;
  uint8_t paper = state_.textStyle.paper == kKeepColour ? state_.paper : state_.textStyle.paper;
  if (state_.inverse) std::swap(ink, paper);
  if (state_.textStyle.face == CellFace::Normal) {
    putGlyphPixels(row, column, glyphBits(glyph), ink, paper, state_.dimmed);
  } else {
    const std::array<uint8_t, 8> bits = glyphInFace(glyphBits(glyph), state_.textStyle.face);
    putGlyphPixels(row, column, bits.data(), ink, paper, state_.dimmed);
  }
  noteCell(row, column, glyph);
}

// Works on the whole buffers, whatever the clip, and uses the desktop colour instead of the
// current paper.
void Screen::clearScreen() {
  std::fill(pixels_.begin(), pixels_.end(), desktopColour());
  std::fill(cells_.begin(), cells_.end(), kNoGlyph);
}

// A rectangle off the screen comes out empty, not moved: top 30 on a 25-row screen stays 30 while
// bottom becomes 24. Callers rely on this, either testing for top > bottom or letting their loops
// run zero times.
CellRect Screen::onScreen(const CellRect& rect) const {
  return {std::max(0, rect.top), std::max(0, rect.left), std::min(rows_ - 1, rect.bottom),
          std::min(columns_ - 1, rect.right)};
}

void Screen::clearCells(const CellRect& rect) {
  const CellRect r = onScreen(rect);
  if (r.top > r.bottom || r.left > r.right) return;
  // Cell 3 covers pixels 24 to 31, hence the + 7 on the inclusive right and bottom edges. The fill
  // respects the clip, while the text layer below is blanked for the whole rectangle.
  fillRect({r.left * 8, r.top * 8, r.right * 8 + 7, r.bottom * 8 + 7}, state_.inverse ? state_.ink : state_.paper);
  for (int row = r.top; row <= r.bottom; ++row)
    for (int c = r.left; c <= r.right; ++c) noteCell(row, c, kNoGlyph);
}

// Applying this twice with the same mask gives the old pixel back, which the focus frame and
// outlines need. With one plane the mask is ignored and the pixel flips between black and white,
// the two values mapColour yields there.
void Screen::xorPixel(int x, int y, uint8_t mask) {
  if (!inClip(x, y)) return;
  uint8_t& p = pixels_[size_t(y) * size_t(width_) + size_t(x)];
  p = settings_.onePlane ? uint8_t(p ? kBlack : kWhite) : uint8_t(p ^ mask);
}

void Screen::fillCells(const CellRect& rect) {
  const CellRect r = onScreen(rect);
  uint8_t pattern = state_.fillMode.pattern;
  // Turns the pattern right by one bit, the lowest bit coming back in at the top: AAh becomes 55h,
  // and 01h becomes 80h.
  uint8_t turned = uint8_t(pattern >> 1 | pattern << 7);
  for (int y = r.top * 8; y <= r.bottom * 8 + 7; ++y) {
    uint8_t bits = (y & 1) ? turned : pattern;
    for (int x = r.left * 8; x <= r.right * 8 + 7; ++x)
      if (bits & (0x80 >> (x & 7))) xorPixel(x, y, 15);
  }
}

void Screen::invertCells(const CellRect& rect) {
  const CellRect r = onScreen(rect);
  for (int y = r.top * 8; y <= r.bottom * 8 + 7; ++y)
    for (int x = r.left * 8; x <= r.right * 8 + 7; ++x) xorPixel(x, y, 15);
}

// The column goes on counting past the right edge although nothing is drawn there. Five characters
// from column 78 of 80 draw two, and the result is column 83 with 5 bytes consumed.
TextEnd Screen::drawText(int row, int column, std::string_view text) {
  TextEnd end{row, column, 0};
  for (char ch : text) {
    if (ch == 0) break;
    // The cast to an unsigned byte keeps characters from 80h up from turning negative and becoming
    // wrong glyph codes.
    if (end.column < columns_) drawGlyph(row, end.column, uint8_t(ch));
    ++end.column;
    ++end.consumed;
  }
  state_.lastTextEnd = end;
  return end;
}

// The rectangle's bottom is not used; rows are limited only by the screen. With top 2 and left 5,
// "AB", CR, "C" draws at (2,5), (2,6) and (3,5) and ends at row 3, column 6 with 4 bytes consumed.
TextEnd Screen::drawTextBlock(const CellRect& rect, std::string_view text) {
  TextEnd end{rect.top, rect.left, 0};
  size_t i = 0;
  for (; i < text.size() && text[i] != 0; ++i) {
    uint8_t ch = uint8_t(text[i]);
    if (ch == '\r') {
      ++end.row;
      end.column = rect.left;
    } else if (ch == '\n') {
      // A line feed only marks a hard line end; CR moves on.
    } else if (ch == kTabCharacter) {
      // A TAB without its count byte ends the text, and consumed then stops at the TAB itself.
      // Otherwise the count is read here, so a count of 13 is not mistaken for a CR.
      if (i + 1 >= text.size() || text[i + 1] == 0) break;
      end.column += uint8_t(text[++i]);
    } else {
      if (end.column <= rect.right && end.row < rows_) drawGlyph(end.row, end.column, ch);
      ++end.column;
    }
  }
  end.consumed = i;
  state_.lastTextEnd = end;
  return end;
}

TextEnd Screen::drawClippedLine(int row, int column, int lastColumn, std::string_view text) {
  TextEnd end{row, column, 0};
  size_t i = 0;
  for (; i < text.size(); ++i) {
    uint8_t ch = uint8_t(text[i]);
    if (ch == 0 || ch == '\r') break;
    if (end.column <= lastColumn) drawGlyph(row, end.column, ch);
    ++end.column;
  }
  // The column stops just past lastColumn, but consumed covers the whole line. Ten characters from
  // column 5 with lastColumn 9 draw five, and the result is column 10 and 10 bytes. The ending CR
  // or NUL is not counted, so the caller finds it at text[consumed].
  end.column = std::min(end.column, lastColumn + 1);
  end.consumed = i;
  state_.lastTextEnd = end;
  return end;
}

size_t Screen::endOfString(std::span<const uint8_t> bytes, size_t offset) {
  for (size_t i = offset; i < bytes.size(); ++i)
    if (bytes[i] == 0) return i + 1;
  return bytes.size();
}

void Screen::scrollUp(const CellRect& rect, int n) { scrollRows(rect, n, true); }
void Screen::scrollDown(const CellRect& rect, int n) { scrollRows(rect, n, false); }

void Screen::scrollRows(const CellRect& rect, int n, bool up) {
  const CellRect r = onScreen(rect);
  if (n <= 0 || r.top > r.bottom || r.left > r.right) return;
  // Scrolling by the full height or more moves nothing and just clears the rectangle.
  n = std::min(n, r.heightCells());
  const size_t left = size_t(r.left), across = size_t(r.widthCells());
  // Rows are moved starting from the edge they move towards, so each is
  // read before anything is written over it.
  for (int k = 0; k < r.heightCells() - n; ++k) {
    // For rows 2 to 6 moved up by 2, row 4 goes to 2, 5 to 3 and 6 to 4; rows 5 and 6 are then
    // cleared. The pixels and the text layer must move by the same rows, or text dumps and saves
    // would no longer match the picture.
    const int to = up ? r.top + k : r.bottom - k, from = up ? to + n : to - n;
    for (int y = 0; y < 8; ++y)
      std::memmove(&pixels_[size_t(to * 8 + y) * width_ + left * 8], &pixels_[size_t(from * 8 + y) * width_ + left * 8],
                   across * 8);
    std::memmove(&cells_[size_t(to) * columns_ + left], &cells_[size_t(from) * columns_ + left],
                 across * sizeof(uint16_t));
  }
  clearCells(up ? CellRect{r.bottom - n + 1, r.left, r.bottom, r.right}
                : CellRect{r.top, r.left, r.top + n - 1, r.right});
}

// A place is known by its row and column, so drawing a button again updates its width instead of
// listing it twice.
void Screen::registerButton(int row, int column, int widthCells) {
  for (ButtonPlace& b : buttonPlaces_)
    if (b.row == row && b.column == column) {
      b.widthCells = widthCells;
      return;
    }
  buttonPlaces_.push_back({row, column, widthCells});
}

// A button belongs to the rectangle that holds its left end; one that starts outside and reaches
// in is kept.
void Screen::forgetButtons(const CellRect& rect) {
  std::erase_if(buttonPlaces_, [&](const ButtonPlace& b) { return rect.contains(b.row, b.column); });
}

// The ends are drawn in normal colours and the label in inverse, then the caller's inverse setting
// is put back. "OK" on 6 label cells at column 10 puts the ends at 10 and 17, pads the label on 11
// to 16, and registers 8 cells.
void Screen::drawPushButton(int row, int column, int labelWidthCells, std::string_view label, bool symbolFont) {
  labelWidthCells = std::clamp(labelWidthCells, 0, columns_);
  bool wasInverse = state_.inverse;
  state_.inverse = false;
  drawGlyph(row, column, kGlyphButtonLeft);
  state_.inverse = true;
  size_t n = 0;
  while (n < label.size() && label[n] != 0) ++n;
  for (int i = 0; i < labelWidthCells; ++i) {
    uint8_t ch = size_t(i) < n ? uint8_t(label[size_t(i)]) : ' ';
    drawGlyph(row, column + 1 + i, symbolFont ? symbolGlyph(ch) : GlyphCode(ch));
  }
  state_.inverse = false;
  drawGlyph(row, column + 1 + labelWidthCells, kGlyphButtonRight);
  state_.inverse = wasInverse;
  registerButton(row, column, labelWidthCells + 2);
}

// ---- Windows and save areas -------------------------------------------------

size_t Screen::saveBytesFor(int widthCells, int heightCells) const {
  // Only the low byte of each side counts. A window of 20 x 10 cells needs 200 x 32 = 6,400 bytes
  // with four planes and 1,600 with one.
  size_t cellCount = size_t(widthCells & 0xFF) * size_t(heightCells & 0xFF);
  return cellCount * (settings_.onePlane ? 8 : 32);
}

// The size is checked against the part on the screen, before anything changes, so a refused save
// leaves the earlier ones alone. The bytes go cell by cell along each row, and within a cell plane
// by plane, 8 lines each; restoreRect reads them in the same order. The text cells are kept in the
// SavedRect because the caller's area has room for the pixels only.
bool Screen::saveRect(const CellRect& rect, std::span<uint8_t> area) {
  const CellRect r = onScreen(rect);
  if (r.top > r.bottom || r.left > r.right || area.empty()) return false;
  size_t perCell = settings_.onePlane ? 8 : 32;
  size_t needed = size_t(r.widthCells()) * size_t(r.heightCells()) * perCell;
  if (area.size() < needed) return false;
  // A save whose memory this one overwrites is gone: forget it, so it can
  // never be restored from bytes that now hold something else.
  const uintptr_t from = reinterpret_cast<uintptr_t>(area.data()), to = from + needed;
  std::erase_if(saves_, [&](const auto& entry) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(entry.first);
    // Two half-open byte ranges overlap when each starts before the other ends. An earlier save
    // into this same area is caught too.
    return start < to && from < start + entry.second->bytes;
  });
  auto saved = std::make_unique<SavedRect>();
  saved->rect = r;
  saved->bytes = needed;
  uint8_t* out = area.data();
  for (int row = r.top; row <= r.bottom; ++row)
    for (int col = r.left; col <= r.right; ++col) {
      saved->cells.push_back(cell(row, col));
      for (int plane = 0; plane < (settings_.onePlane ? 1 : 4); ++plane)
        for (int y = 0; y < 8; ++y) {
          const uint8_t* p = &pixels_[size_t(row * 8 + y) * width_ + size_t(col) * 8];
          uint8_t bits = 0;
          for (int x = 0; x < 8; ++x) {
            // Each pass picks out one bit of the colour: a pixel of colour 5 (binary 0101) sets
            // its bit in planes 0 and 2 only.
            bool on = settings_.onePlane ? p[x] != 0 : ((p[x] >> plane) & 1);
            if (on) bits |= uint8_t(0x80 >> x);
          }
          *out++ = bits;
        }
    }
  for (const ButtonPlace& b : buttonPlaces_)
    if (r.contains(b.row, b.column)) saved->buttons.push_back(b);
  // Saves are found again by the address where their area starts, so restoreRect must be given a
  // span that begins at the same byte.
  saves_[area.data()] = std::move(saved);
  return true;
}

bool Screen::restoreRect(std::span<uint8_t> area) {
  auto it = saves_.find(area.data());
  if (it == saves_.end()) return false;
  const SavedRect& s = *it->second;
  const CellRect& r = s.rect;
  size_t perCell = settings_.onePlane ? 8 : 32;
  // A span shorter than the save would be read past its end, so the save is discarded and the
  // restore refused.
  if (area.size() < size_t(r.widthCells()) * size_t(r.heightCells()) * perCell) {
    saves_.erase(it);
    return false;
  }
  const uint8_t* in = area.data();
  size_t k = 0;
  for (int row = r.top; row <= r.bottom; ++row)
    for (int col = r.left; col <= r.right; ++col, ++k) {
      // The pixels and cells are written without regard to the clip. The indexes stay in range
      // because the rectangle was cut to the screen when it was saved.
      noteCell(row, col, s.cells[k]);
      for (int y = 0; y < 8; ++y) {
        uint8_t* p = &pixels_[size_t(row * 8 + y) * width_ + size_t(col) * 8];
        if (settings_.onePlane) {
          uint8_t bits = in[y];
          for (int x = 0; x < 8; ++x) p[x] = (bits & (0x80 >> x)) ? kWhite : kBlack;
        } else {
          for (int x = 0; x < 8; ++x) {
            uint8_t v = 0;
            for (int plane = 0; plane < 4; ++plane)
              if (in[plane * 8 + y] & (0x80 >> x)) v |= uint8_t(1 << plane);
            p[x] = v;
          }
        }
      }
      in += perCell;
    }
  // Buttons drawn by the closing window go, and those it had covered come back.
  forgetButtons(r);
  for (const ButtonPlace& b : s.buttons) registerButton(b.row, b.column, b.widthCells);
  // A save can be restored once. The erase must come last, because s and r refer into the entry it
  // destroys.
  saves_.erase(it);
  return true;
}

// The inside is cleared first, then the ring of edge cells is drawn pixel by pixel. Anything that
// must be put back has to be saved before this call, since it overwrites pixels and text cells and
// forgets the buttons underneath. A rectangle less than two cells wide or high has no room for a
// frame: it is only cleared, and lastWindow stays as it was.
void Screen::drawWindowFrame(const CellRect& rect, bool alert, bool shadow) {
  CellRect r = rect;
  if (r.widthCells() < 2 || r.heightCells() < 2) {
    clearCells(r);
    return;
  }
  clearCells({r.top + 1, r.left + 1, r.bottom - 1, r.right - 1});
  int x0 = r.left * 8, y0 = r.top * 8, x1 = r.right * 8 + 7, y1 = r.bottom * 8 + 7;
  uint8_t ink = mapColour(state_.ink), paper = mapColour(state_.paper);
  uint8_t shade = settings_.onePlane ? kBlack : kDarkGrey;
  // Pixels nearer the edge than the frame keep what lies under the window,
  // except where the shadow falls (right and bottom).
  const int outside = alert ? 1 : 3;
  auto ring = [&](int x, int y) {
    int dl = x - x0, dr = x1 - x, dt = y - y0, db = y1 - y;
    // The distance to the nearest edge decides what a pixel becomes, from 0 at the rim to 7 at the
    // inner side of the edge cell.
    int d = std::min({dl, dr, dt, db});
    if (d < outside) {
      // The shadow starts twice the margin away from the top and left corners, 6 pixels for a
      // plain window and 2 for an alert, so that it looks offset. With one plane it is drawn as a
      // checkerboard of black dots.
      bool inShadow = shadow && ((dr < outside && dt >= 2 * outside) || (db < outside && dl >= 2 * outside));
      bool dot = !settings_.onePlane || ((x + y) & 1) == 0;
      if (inShadow && dot && inClip(x, y)) pixels_[size_t(y) * width_ + x] = shade;
      return;
    }
    // A plain frame is one line at distances 3 and 4. An alert has a line at 1 and 2, a gap of
    // paper at 3 and a second line at 4, which gives the double frame.
    bool line = alert ? (d <= 2 || d == 4) : (d <= 4);
    if (inClip(x, y)) pixels_[size_t(y) * width_ + x] = line ? ink : paper;
  };

  for (int y = std::max(y0, 0); y <= std::min(y1, height_ - 1); ++y) {
    // Distances are measured from the true edges and only the loops are cut to the screen, so a
    // window partly off the screen shows the right part of its frame.
    bool edgeRow = y < y0 + 8 || y > y1 - 8;
    for (int x = std::max(x0, 0); x <= std::min(x1, width_ - 1); ++x)
      if (edgeRow || x < x0 + 8 || x > x1 - 8) ring(x, y);
  }
  GlyphCode tl = alert ? kGlyphAlertTopLeft : kGlyphFrameTopLeft;  // the pieces follow in InterfaceGlyph order
  noteCell(r.top, r.left, tl);
  // The eight pieces are numbered in reading order: top left 0, top 1, top right 2, left 3, right
  // 4, bottom left 5, bottom 6, bottom right 7.
  noteCell(r.top, r.right, tl + 2);
  noteCell(r.bottom, r.left, tl + 5);
  noteCell(r.bottom, r.right, tl + 7);
  for (int c = r.left + 1; c < r.right; ++c) noteCell(r.top, c, tl + 1), noteCell(r.bottom, c, tl + 6);
  for (int row = r.top + 1; row < r.bottom; ++row) noteCell(row, r.left, tl + 3), noteCell(row, r.right, tl + 4);
  forgetButtons(r);
  // Kept uncut, so drawTitle centres on the window's full width.
  state_.lastWindow = r;
}

bool Screen::openWindow(const CellRect& rect) {
  // Saving comes first because the frame destroys what it covers. The window is drawn even when
  // the save fails; the result tells the caller which it was.
  bool saved = saveRect(rect, state_.saveArea);
  drawWindowFrame(rect, false, true);
  return saved;
}

bool Screen::openAlertBox(const CellRect& rect) {
  bool saved = saveRect(rect, state_.saveArea);
  drawWindowFrame(rect, true, true);
  return saved;
}

bool Screen::closeWindow(const CellRect&) { return restoreRect(state_.saveArea); }

void Screen::drawFramedBox(const CellRect& rect) { drawWindowFrame(rect, false, false); }

bool Screen::saveAndDrawWindow(const CellRect& rect) {
  bool saved = saveRect(rect, state_.saveArea);
  if (state_.windowLook == 2) {
    clearCells(rect);
    // drawWindowFrame is not run for this look, so the window is recorded here for drawTitle.
    state_.lastWindow = rect;
  } else {
    drawWindowFrame(rect, false, state_.windowLook == 0);
  }
  return saved;
}

bool Screen::restoreWindow(const CellRect& rect) { return restoreRect(state_.saveArea); }

void Screen::drawTitle(std::string_view title) {
  const CellRect& w = state_.lastWindow;
  // The title lies between the two corner cells, so a window needs at least three columns to show
  // one.
  if (w.widthCells() < 3) return;
  size_t n = 0;
  while (n < title.size() && title[n] != 0) ++n;
  title = title.substr(0, std::min(n, size_t(w.widthCells() - 2)));
  bool wasInverse = state_.inverse;
  state_.inverse = true;
  CellRect bar{w.top, w.left + 1, w.top, w.right - 1};
  clearCells(bar);
  // A window of 20 columns at column 10 has its bar on 11 to 28; a title of 5 leaves 13 cells, so
  // it starts 6 in, at column 17. An odd cell left over falls to the right.
  int start = w.left + 1 + (bar.widthCells() - int(title.size())) / 2;
  drawText(w.top, start, title);
  state_.inverse = wasInverse;
}

// ---- Fonts -------------------------------------------------------------------

int Screen::installFont(std::span<const uint8_t> data) {
  auto font = ProportionalFont::parse(data);
  if (!font) return 0;
  // A font with a known name takes over the old one's slot, so numbers already given out stay
  // valid. Fonts without a name are appended, as they cannot be told apart.
  for (size_t i = 0; i < fonts_.size(); ++i)
    if (fonts_[i].name() == font->name() && !font->name().empty()) {
      fonts_[i] = std::move(*font);
      return int(i) + 1;
    }
  fonts_.push_back(std::move(*font));
  return int(fonts_.size());
}

bool Screen::selectTextStyle(std::span<const uint8_t> block) {
  std::optional<TextStyle> style = parseTextStyle(block);
  if (!style) return false;
  state_.textStyle = *style;
  return true;
}

bool Screen::selectFont(int font) {
  if (font < 0 || font > int(fonts_.size())) return false;
  state_.font = font;
  return true;
}

int Screen::drawTextAtPixel(int xPixels, int yPixels, std::string_view text) {
  xPixels = std::clamp(xPixels, -32768, 32767);
  yPixels = std::clamp(yPixels, -32768, 32767);
  int x = xPixels;
  if (state_.font == 0) {
    for (char ch : text) {
      if (ch == 0) break;
      const uint8_t* bits = glyphBits(uint8_t(ch));
      for (int y = 0; y < 8; ++y)
        for (int dx = 0; dx < 8; ++dx)
          if (bits[y] & (0x80 >> dx)) setPixel(x + dx, yPixels + y, state_.inverse ? state_.paper : state_.ink);
      // The built-in font is noted only when it lies exactly on the cell grid; elsewhere a
      // character would straddle cells. The proportional branch below notes by approximate place
      // instead.
      if (xPixels % 8 == 0 && yPixels % 8 == 0) noteCell(yPixels / 8, x / 8, uint8_t(ch));
      x += 8;
    }
    return x;
  }
  const ProportionalFont& f = fonts_[size_t(state_.font - 1)];
  // Text 16 pixels high at y 20 has its middle at 28 and is noted on row 3.
  int noteRow = (yPixels + f.heightPixels() / 2) / 8;
  int lastNoted = -1;  // narrow letters share cells; each still gets one of its own
  for (char c : text) {
    if (c == 0) break;
    uint8_t ch = uint8_t(c);
    for (int y = 0; y < f.heightPixels(); ++y)
      for (int dx = 0; dx < 32; ++dx)
        if (f.pixel(ch, dx, y)) setPixel(x + dx, yPixels + y, state_.inverse ? state_.paper : state_.ink);
    if (ch != ' ' && x >= 0) {
      // Letters starting at x 40 and 44 both fall in cell 5, so the second is noted in cell 6.
      // Spaces are not noted and leave the text layer as it is.
      lastNoted = std::max(x / 8, lastNoted + 1);
      noteCell(noteRow, lastNoted, ch);
    }
    x += f.advance(ch);
  }
  return x;
}

// ---- Graphics ----------------------------------------------------------------

void Screen::setPixel(int x, int y, uint8_t colour) {
  if (!inClip(x, y)) return;
  // Dimmed drawing with two colours drops the odd pixels of a checkerboard; with sixteen it
  // replaces the colour by dark grey, whatever was asked for.
  if (state_.dimmed && settings_.onePlane && ((x + y) & 1)) return;
  pixels_[size_t(y) * width_ + x] = mapColour(state_.dimmed && !settings_.onePlane ? uint8_t(kDarkGrey) : colour);
}

void Screen::fillRect(const PixelRect& rect, uint8_t colour) {
  int left = std::max(rect.left, state_.clip.left), right = std::min(rect.right, state_.clip.right);
  int top = std::max(rect.top, state_.clip.top), bottom = std::min(rect.bottom, state_.clip.bottom);
  // Needed before memset, whose unsigned length would become huge for an empty width. An empty
  // height just skips the loop.
  if (left > right) return;
  uint8_t c = mapColour(colour);
  for (int y = top; y <= bottom; ++y) std::memset(&pixels_[size_t(y) * width_ + left], c, size_t(right - left + 1));
}

// The corners are drawn twice, which is harmless because setPixel overwrites; the inverting
// outlines below must avoid it.
void Screen::drawRectOutline(const PixelRect& r) {
  drawLine(r.left, r.top, r.right, r.top);
  drawLine(r.left, r.bottom, r.right, r.bottom);
  drawLine(r.left, r.top, r.left, r.bottom);
  drawLine(r.right, r.top, r.right, r.bottom);
}

// Each pixel must be inverted exactly once, or it would cancel itself, so the side loops leave out
// the corners. A 10 x 10 rectangle at (20, 20) gets a frame from 18 to 31.
void Screen::drawFocusFrame(int xIn, int yIn, int w, int h) {
  if (w <= 0 || h <= 0) return;
  // Two pixels outside the rectangle, so the frame never hides what it marks.
  long x = long(xIn) - 2, y = long(yIn) - 2, x1 = long(xIn) + w + 1, y1 = long(yIn) + h + 1;
  for (long px = std::max(x, -1L); px <= std::min(x1, long(width_)); ++px) {
    // Coordinates off the screen are pulled to the line just outside it, where xorPixel rejects
    // them. A huge rectangle thus costs no more than the screen's own size.
    xorPixel(int(px), int(std::clamp(y, -1L, long(height_))), 15);
    if (y1 != y) xorPixel(int(px), int(std::clamp(y1, -1L, long(height_))), 15);
  }
  for (long py = std::max(y + 1, -1L); py < std::min(y1, long(height_) + 1); ++py) {
    xorPixel(int(std::clamp(x, -1L, long(width_))), int(py), 15);
    if (x1 != x) xorPixel(int(std::clamp(x1, -1L, long(width_))), int(py), 15);
  }
}

// The corners may come in any order. A rectangle one pixel high or wide is inverted once only; a
// second pass over the same line would wipe it out.
void Screen::invertOutline(const PixelRect& rect) {
  const int left = std::min(rect.left, rect.right), right = std::max(rect.left, rect.right);
  const int top = std::min(rect.top, rect.bottom), bottom = std::max(rect.top, rect.bottom);
  for (int x = left; x <= right; ++x) {
    xorPixel(x, top, 15);
    if (bottom != top) xorPixel(x, bottom, 15);
  }
  for (int y = top + 1; y < bottom; ++y) {
    xorPixel(left, y, 15);
    if (right != left) xorPixel(right, y, 15);
  }
}

void Screen::drawLine(int x0, int y0, int x1, int y1) {
  // Coordinates are 16-bit words at the driver's interface.
  x0 = std::clamp(x0, -32768, 32767), y0 = std::clamp(y0, -32768, 32767);
  x1 = std::clamp(x1, -32768, 32767), y1 = std::clamp(y1, -32768, 32767);
  // Bresenham's line: err tracks the drift from the ideal line, with dy held negative. From (0,0)
  // to (3,1), dx is 3, dy -1 and err starts at 2; the pixels are (0,0), (1,0), (2,1) and (3,1).
  // The clamp above keeps the doubled error within an int and bounds the number of steps.
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  uint8_t colour = state_.inverse ? state_.paper : state_.ink;
  for (int steps = 0; steps <= dx - dy; ++steps) {
    setPixel(x0, y0, colour);
    if (x0 == x1 && y0 == y1) break;
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

void Screen::drawCellBitmap(int row, int column, std::span<const uint8_t, 8> bitmap) {
  if (row < 0 || column < 0 || row >= rows_ || column >= columns_) return;
  uint8_t ink = state_.inverse ? state_.paper : state_.ink, paper = state_.inverse ? state_.ink : state_.paper;
  putGlyphPixels(row, column, bitmap.data(), ink, paper, state_.dimmed);
  // A bitmap stands for no character, so its cell reads as blank in text dumps.
  noteCell(row, column, kNoGlyph);
}

void Screen::drawSymbol(int row, int column, uint8_t symbol, uint16_t size) {
  // The high byte gives the columns allowed, at least one; the low byte is not used. With 0301h a
  // symbol two cells wide draws both cells and leaves the third alone.
  int across = std::max(1, int(size >> 8));
  int width = std::min(across, symbolWidthCells(symbol));
  for (int i = 0; i < width; ++i) drawGlyph(row, column + i, symbolGlyphPart(symbol, i));
}

namespace {
// The limits are tested before bytesNeeded, so its product is formed from positive, bounded sizes.
// The length test lets the drawing loop read the planes without checks of its own.
bool imageIsSane(const PlanarImage& image) {
  return image.widthPixels > 0 && image.heightPixels > 0 && image.widthPixels <= kMaxImageWidthPixels &&
         image.heightPixels <= kMaxImageLines && image.planes >= 1 && image.planes <= 4 &&
         image.data.size() >= image.bytesNeeded();
}
}  // namespace

bool Screen::putImage(int xPixels, int yPixels, const PlanarImage& image) {
  if (image.planes != planes()) return false;
  return putImageConverting(xPixels, yPixels, image);
}

bool Screen::putImageConverting(int xPixels, int yPixels, const PlanarImage& image) {
  if (!imageIsSane(image)) return false;
  // Only the part inside the clip is visited: a tall picture costs its
  // visible lines, not its whole height.
  const long x0 = std::max<long>(state_.clip.left, xPixels),
             x1 = std::min<long>(state_.clip.right, long(xPixels) + image.widthPixels - 1);
  const long y0 = std::max<long>(state_.clip.top, yPixels),
             y1 = std::min<long>(state_.clip.bottom, long(yPixels) + image.heightPixels - 1);
  const size_t lineBytes = image.lineBytes(), planeBytes = lineBytes * size_t(image.heightPixels);
  for (long py = y0; py <= y1; ++py) {
    const uint8_t* line = image.data.data() + size_t(py - yPixels) * lineBytes;
    for (long px = x0; px <= x1; ++px) {
      const size_t x = size_t(px - xPixels);
      // The highest bit is the leftmost pixel: x 9 is byte 1, mask 40h. The same byte of plane p
      // lies p whole planes further on.
      const uint8_t bit = uint8_t(0x80 >> (x & 7));
      uint8_t colour;
      if (image.planes == 1) {
        colour = (line[x / 8] & bit) ? kWhite : kBlack;
      } else {
        colour = 0;
        for (int p = 0; p < image.planes; ++p)
          if (line[size_t(p) * planeBytes + x / 8] & bit) colour |= uint8_t(1 << p);
      }
      // Written straight to the framebuffer, since the loop bounds already keep to the clip.
      // Inverse and dimming do not apply, and the text layer keeps what it held.
      pixels_[size_t(py) * width_ + size_t(px)] = mapColour(colour);
    }
  }
  return true;
}

}  // namespace tv::driver

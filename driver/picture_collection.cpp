/*
 * Turns drawings in text into planar picture data, packs and reads the collection file, and lets
 * the user pick a picture from it on the screen. parseDrawings followed by collectionFileBytes
 * makes the file's contents; choosePictureFromCollection goes the other way, loading the file,
 * running a CollectionChooser over its pictures and copying the chosen data to the caller's
 * buffer. readCollection checks each picture's header against its length, and the chooser relies
 * on that when it reads headers without checks of its own.
 */
#include "driver/picture_collection.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"
#include "platform/files.h"

namespace tv::driver {

namespace {

constexpr char kMagic[] = "TVPICS1\n";
constexpr size_t kMagicBytes = 8;
constexpr size_t kHeaderBytes = 5;
// A full collection of 64 pictures with the longest names takes about 312 KB, so this cap turns
// away no file that readCollection would accept.
constexpr size_t kMaxFileBytes = size_t(1) << 20;

int colourOf(char c) {
  if (c == '.') return 0;
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Needs at least one row and valid colour characters, which parseDrawings has checked. The width
// is rounded up to whole bytes, so 10 pixels become 16, two bytes a line; the zero fill leaves the
// padding black.
std::vector<uint8_t> encode(const std::vector<std::string>& rows) {
  const size_t height = rows.size(), width = (rows[0].size() + 7) / 8 * 8, lineBytes = width / 8;
  std::vector<uint8_t> data(kHeaderBytes + 4 * height * lineBytes, 0);
  storeLE<uint16_t>(&data[0], uint16_t(height));
  storeLE<uint16_t>(&data[2], uint16_t(width));
  data[4] = 4;
  for (size_t y = 0; y < height; ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) {
      const int c = colourOf(rows[y][x]);
      // One bit of the colour goes to each plane, the leftmost pixel in the top bit. Colour 5 at x
      // = 10 sets 20h in the line's second byte, in planes 0 and 2.
      for (int p = 0; p < 4; ++p)
        if (c & (1 << p)) data[kHeaderBytes + (size_t(p) * height + y) * lineBytes + x / 8] |= uint8_t(0x80 >> (x & 7));
    }
  return data;
}

// The length must match the header exactly: 10 rows of 16 pixels in 4 planes need 5 + 4 * 10 * 2 =
// 85 bytes.
bool dataSound(std::span<const uint8_t> d) {
  if (d.size() < kHeaderBytes) return false;
  const uint16_t h = loadLE<uint16_t>(&d[0]), w = loadLE<uint16_t>(&d[2]);
  const uint8_t planes = d[4];
  return h > 0 && w > 0 && w % 8 == 0 && h <= kMaxCollectionPixels && w <= kMaxCollectionPixels && planes >= 1 &&
         planes <= 4 && kHeaderBytes + size_t(planes) * h * (w / 8) == d.size();
}

}  // namespace

std::optional<std::vector<CollectionPicture>> parseDrawings(std::string_view text, std::string& problem) {
  std::vector<CollectionPicture> pictures;
  std::vector<std::string> rows;
  std::optional<std::string> name;
  int lineNumber = 0;
  auto fail = [&](const std::string& why) {
    problem = "line " + std::to_string(lineNumber) + ": " + why;
    return std::nullopt;
  };
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    std::string line(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A name that is set means the parser is inside a picture, where blank lines and # lines are
    // not skipped but checked as rows and refused.
    if (!name) {
      if (line.empty() || line[0] == '#') continue;
      if (line.rfind("picture ", 0) != 0 || line.size() <= 8) return fail("\"picture NAME\" expected");
      name = line.substr(8);
      if (name->size() > 12) return fail("a name of at most 12 characters expected");
      rows.clear();
    } else if (line == "end") {
      // Testing for "end" before the rows hides no valid row, as n is not a colour.
      if (rows.empty()) return fail("a picture without rows");
      pictures.push_back({*name, encode(rows)});
      name.reset();
    } else {
      if (!rows.empty() && line.size() != rows[0].size()) return fail("rows of one length expected");
      if (line.empty() || line.size() > size_t(kMaxCollectionPixels)) return fail("a row of 1 to 96 pixels expected");
      for (char c : line)
        if (colourOf(c) < 0) return fail(std::string("'") + c + "' is not a colour");
      if (rows.size() >= size_t(kMaxCollectionPixels)) return fail("at most 96 rows expected");
      rows.push_back(line);
    }
  }
  if (name) return fail("\"end\" expected");
  if (pictures.empty() || pictures.size() > size_t(kMaxCollectionPictures)) return fail("1 to 64 pictures expected");
  return pictures;
}

std::vector<uint8_t> collectionFileBytes(const std::vector<CollectionPicture>& pictures) {
  std::vector<uint8_t> out(kMagic, kMagic + kMagicBytes);
  out.push_back(uint8_t(pictures.size()));
  out.push_back(uint8_t(pictures.size() >> 8));
  for (const CollectionPicture& p : pictures) {
    out.push_back(uint8_t(p.name.size()));
    out.insert(out.end(), p.name.begin(), p.name.end());
    uint8_t length[4];
    storeLE<uint32_t>(length, uint32_t(p.data.size()));
    out.insert(out.end(), length, length + 4);
    out.insert(out.end(), p.data.begin(), p.data.end());
  }
  return out;
}

std::optional<std::vector<CollectionPicture>> readCollection(std::span<const uint8_t> bytes) {
  if (bytes.size() < kMagicBytes + 2 || std::memcmp(bytes.data(), kMagic, kMagicBytes) != 0) return std::nullopt;
  const uint16_t count = loadLE<uint16_t>(&bytes[kMagicBytes]);
  if (count == 0 || count > kMaxCollectionPictures) return std::nullopt;
  size_t at = kMagicBytes + 2;
  std::vector<CollectionPicture> pictures;
  for (uint16_t i = 0; i < count; ++i) {
    if (at >= bytes.size()) return std::nullopt;
    const size_t nameBytes = bytes[at++];
    // Covers the name and the four length bytes after it, so both reads below stay inside the
    // data.
    if (bytes.size() - at < nameBytes + 4) return std::nullopt;
    CollectionPicture p;
    p.name.assign(bytes.begin() + long(at), bytes.begin() + long(at + nameBytes));
    at += nameBytes;
    const uint32_t length = loadLE<uint32_t>(&bytes[at]);
    at += 4;
    // Compared with what is left, not by adding to the position, so a huge length cannot wrap the
    // sum.
    if (length > bytes.size() - at) return std::nullopt;
    const auto data = bytes.subspan(at, length);
    if (!dataSound(data)) return std::nullopt;
    p.data.assign(data.begin(), data.end());
    at += length;
    pictures.push_back(std::move(p));
  }
  return at == bytes.size() ? std::optional(std::move(pictures)) : std::nullopt;
}

namespace {

struct CellPos {
  int row = 0, column = 0;
};

constexpr int kAcross = 6, kCellColumns = 13, kCellRows = 9, kShownRows = 2;
// 80 columns and 21 rows. The hint shares the last row of the lower grid cells, which lies below
// their names.
constexpr int kWidthCells = kAcross * kCellColumns + 2, kHeightCells = kShownRows * kCellRows + 3;

// The directory and file name are joined as they are, so homeDirectory must end with its
// separator. The size is checked before memory is taken for it, and a short read counts as a
// failure.
std::optional<std::vector<CollectionPicture>> loadCollection(const std::string& homeDirectory) {
  platform::FileHandle f = platform::kNoFile;
  if (platform::openFile(homeDirectory + kCollectionFileName, platform::FileMode::Read, f) != platform::FileError::None)
    return std::nullopt;
  uint64_t size = 0;
  std::vector<uint8_t> bytes;
  bool read = platform::fileSize(f, size) == platform::FileError::None && size <= kMaxFileBytes;
  if (read) {
    bytes.resize(size_t(size));
    const platform::IoResult r = platform::readAt(f, 0, bytes);
    read = r.ok() && r.bytes == bytes.size();
  }
  platform::closeFile(f);
  return read ? readCollection(bytes) : std::nullopt;
}

// Redraws the grid and waits for input in turn until a picture is chosen or the user gives up. It
// borrows the screen and the pictures, which must outlive it, and needs at least one picture;
// readCollection refuses an empty collection.
class CollectionChooser {
 public:
  CollectionChooser(Screen& s, const std::vector<CollectionPicture>& pictures) : s_(s), pictures_(pictures) {
    const ScreenMetrics m = s.metrics();
    rect_.top = std::max(0, (m.rows - kHeightCells) / 2);
    rect_.left = std::max(0, (m.columns - kWidthCells) / 2);
    rect_.bottom = rect_.top + kHeightCells - 1;
    rect_.right = rect_.left + kWidthCells - 1;
  }

  // The index chosen, or nullopt.
  std::optional<size_t> run() {
    std::vector<uint8_t> area(s_.saveBytesFor(kWidthCells, kHeightCells));
    const bool saved = s_.saveRect(rect_, area);
    std::optional<size_t> chosen;
    for (bool done = false; !done;) {
      draw();
      const EventResult e = s_.nextEvent();
      const int count = int(pictures_.size());
      switch (e.code) {
        case kKeyLeft: selected_ = std::max(0, selected_ - 1); break;
        case kKeyRight: selected_ = std::min(count - 1, selected_ + 1); break;
        case kKeyUp: selected_ = selected_ >= kAcross ? selected_ - kAcross : selected_; break;
        // Stays put when no picture lies directly below: of 8 pictures, index 1 goes to 7 but
        // index 2 stays.
        case kKeyDown: selected_ = selected_ + kAcross < count ? selected_ + kAcross : selected_; break;
        case kKeyHome: selected_ = 0; break;
        case kKeyEnd: selected_ = count - 1; break;
        case kKeyEnter: chosen = size_t(selected_), done = true; break;
        // Closing the window counts as cancelling here; later waits report quit again, so the
        // caller can still learn of it.
        case kKeyEsc:
        case kKeyQuit:
        case kMouseRightPress: done = true; break;
        // The chooser sets up no hot spots, so a click on a picture arrives with this code. One
        // that misses the pictures changes nothing.
        case kMousePressOutside:
          if (auto hit = pictureAt(e.xPixels, e.yPixels)) {
            selected_ = *hit;
            chosen = size_t(*hit);
            done = true;
          }
          break;
        default: break;
      }
    }
    if (saved) s_.restoreRect(area);
    return chosen;
  }

 private:
  // Follows from the selection, so there is no scroll position to keep in step: index 14 is in row
  // 2, which makes row 1 the first shown.
  int firstShownRow() const { return std::max(0, selected_ / kAcross - (kShownRows - 1)); }
  CellPos cellOf(int index) const {
    const int row = index / kAcross - firstShownRow(), column = index % kAcross;
    return {rect_.top + 2 + row * kCellRows, rect_.left + 1 + column * kCellColumns};
  }
  std::optional<int> pictureAt(int x, int y) const {
    for (int i = 0; i < int(pictures_.size()); ++i) {
      const CellPos c = cellOf(i);
      const int row = (i / kAcross) - firstShownRow();
      // Rows scrolled out of view get positions outside the grid, and a click there must not pick
      // them.
      if (row < 0 || row >= kShownRows) continue;
      if (x >= c.column * 8 && x < (c.column + kCellColumns) * 8 && y >= c.row * 8 && y < (c.row + kCellRows) * 8)
        return i;
    }
    return std::nullopt;
  }

  void draw() {
    s_.drawFramedBox(rect_);
    const std::string title = " Choose a Tallyvane Picture ";
    s_.drawText(rect_.top, rect_.left + (kWidthCells - int(title.size())) / 2, title);
    const std::string hint = "Arrows choose, Enter accepts, Esc cancels";
    s_.drawText(rect_.bottom - 1, rect_.left + (kWidthCells - int(hint.size())) / 2, hint);
    for (int i = 0; i < int(pictures_.size()); ++i) {
      const int row = i / kAcross - firstShownRow();
      if (row < 0 || row >= kShownRows) continue;
      const CellPos c = cellOf(i);
      const auto& data = pictures_[size_t(i)].data;
      PlanarImage image;
      image.heightPixels = loadLE<uint16_t>(&data[0]);
      image.widthPixels = loadLE<uint16_t>(&data[2]);
      image.planes = data[4];
      image.data = std::span<const uint8_t>(data).subspan(kHeaderBytes);
      // Centred in the cell's 104 by 56 pixels above the name; a picture 32 pixels wide starts 36
      // pixels in.
      const int x = c.column * 8 + (kCellColumns * 8 - image.widthPixels) / 2;
      const int y = c.row * 8 + (8 * (kCellRows - 2) - image.heightPixels) / 2;
      s_.fillRect({c.column * 8 + 4, c.row * 8, (c.column + kCellColumns) * 8 - 5, (c.row + kCellRows - 2) * 8 - 1},
                  kBlack);
      s_.putImageConverting(x, y, image);
      const std::string& name = pictures_[size_t(i)].name;
      s_.setInverse(i == selected_);
      s_.drawText(c.row + kCellRows - 2, c.column + (kCellColumns - int(name.size())) / 2, name);
      // Inverse is a state of the screen, so it is switched off again before other text is drawn.
      s_.setInverse(false);
      if (i == selected_)
        s_.drawRectOutline(
            {c.column * 8 + 2, c.row * 8 - 2, (c.column + kCellColumns) * 8 - 3, (c.row + kCellRows - 1) * 8});
    }
  }

  Screen& s_;
  const std::vector<CollectionPicture>& pictures_;
  CellRect rect_;
  int selected_ = 0;
};

}  // namespace

CollectionChoice choosePictureFromCollection(Screen& screen, const std::string& homeDirectory,
                                             std::span<uint8_t> buffer) {
  const std::optional<std::vector<CollectionPicture>> pictures = loadCollection(homeDirectory);
  if (!pictures) return {CollectionOutcome::Unusable, 0};
  const std::optional<size_t> chosen = CollectionChooser(screen, *pictures).run();
  if (!chosen) return {CollectionOutcome::Cancelled, 0};
  const std::vector<uint8_t>& data = (*pictures)[*chosen].data;
  // Tested before copying, so a picture that is too large leaves the buffer untouched.
  if (data.size() > buffer.size()) return {CollectionOutcome::Unusable, 0};
  std::copy(data.begin(), data.end(), buffer.begin());
  return {CollectionOutcome::Chosen, data.size()};
}

}  // namespace tv::driver

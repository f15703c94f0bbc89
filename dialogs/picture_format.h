#pragma once
// Pictures as bytes: the picture data the display draws and cardfiles
// store, the paint files (.PCT) pictures are cut from, and the three ways a
// background item keeps its picture. Everything here is read from files
// and checked before it is used: sizes, plane counts and lengths are tested
// before any read or allocation.
//
// Picture data: u16 height (lines), u16 width (pixels, a multiple of 8), u8
// planes (1 to 4), then the planes one after another, each `height` lines of
// width / 8 bytes, top line first. A picture block is a u32 total length
// (itself included) and picture data.
//
// A .PCT file: u8 format 0, u16 lines (below 32,768), u16 width 640, u8
// planes, then the planes, each `lines` lines of 80 bytes.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "driver/screen.h"
#include "platform/arena.h"
#include "platform/bytes.h"
#include "platform/files.h"

namespace tv::dialogs {

constexpr size_t kPictureHeaderBytes = 5;
constexpr size_t kPictureBlockLengthBytes = 4;
constexpr int kMaxPicturePlanes = 4;
constexpr uint32_t kMaxPictureBlockBytes = 1048576;  // a block this long or longer is refused

struct PictureDataView : ByteView {
  using ByteView::ByteView;
  TV_FIELD(uint16_t, heightPixels, 0)
  TV_FIELD(uint16_t, widthPixels, 2)
  TV_FIELD(uint8_t, planes, 4)
};

// The bytes picture data of this size takes (header included).
constexpr uint64_t pictureDataBytes(uint64_t height, uint64_t width, uint64_t planes) {
  return kPictureHeaderBytes + planes * height * (width / 8);
}
// Whether `data` begins with sound picture data: a height and width above
// 0, the width a multiple of 8, 1 to 4 planes, and all its planes present.
bool pictureDataSound(std::span<const uint8_t> data);
// The display's view of sound picture data.
driver::PlanarImage planarImageOf(std::span<const uint8_t> data);
// Picture data whose planes are all byte for byte equal to the first keeps
// one plane. Returns the data's new length (its old one when unchanged).
size_t reducePlanes(std::span<uint8_t> data);

// ---- .PCT files ----------------------------------------------------------------

constexpr size_t kPctHeaderBytes = 6;
constexpr int kPctWidthPixels = 640;
constexpr size_t kPctLineBytes = 80;
constexpr uint32_t kMaxPctLines = 32767;

struct PctFile {
  uint16_t lines = 0;
  uint8_t planes = 0;
  uint64_t planeOffset(int plane) const { return kPctHeaderBytes + uint64_t(plane) * lines * kPctLineBytes; }
};
// Reads and checks the header: six bytes, format byte 0, width 640, lines
// below 32,768 and above 0, 1 to 4 planes, and a file long enough for all
// its planes. nullopt for anything else (not a .PCT file).
std::optional<PctFile> checkPct(platform::FileHandle file);
// The same check on a header's first six bytes and the file's size.
std::optional<PctFile> pctHeaderOf(std::span<const uint8_t> head, uint64_t fileBytes);

// A rectangle of a picture in pixels, inclusive; corners in any order.
struct PictureRect {
  int firstColumn = 0, firstLine = 0, lastColumn = 0, lastLine = 0;
  // The same rectangle with first <= last on both axes and the columns
  // rounded down to whole bytes (multiples of 8).
  PictureRect normalised() const;
  bool operator==(const PictureRect&) const = default;
};

// Cuts `rect` (normalised, its lines kept within the file's) out of an open
// .PCT file into a new arena block holding a picture block, planes reduced.
// kNoRef when the rectangle lies outside the file, the block would reach
// 1,048,576 bytes, memory is short or a read fails.
platform::ArenaRef cutPct(platform::Arena& arena, platform::FileHandle file, const PctFile& pct, PictureRect rect);

// Reads lines [firstLine, firstLine + count) of all planes, whole width, as
// picture data into `out` (which must hold pictureDataBytes(count, 640,
// planes)); lines past the file's end are blank. False on a failed read.
bool readPctLines(platform::FileHandle file, const PctFile& pct, int firstLine, int count, std::span<uint8_t> out);

// ---- Descriptors and background items ------------------------------------------

// A picture descriptor: u16 its length, u8 source (0 inline picture data, 1
// a .PCT reference), then the data or, for a reference, u16 first line, last
// line, first column, last column and the zero-terminated path.
constexpr uint8_t kSourceInline = 0;
constexpr uint8_t kSourceReference = 1;
constexpr size_t kDescriptorHeadBytes = 3;
constexpr size_t kReferenceFixedBytes = kDescriptorHeadBytes + 8;

struct PctReference {
  PictureRect rect;  // as stored: lines and pixel columns
  std::string path;
};
std::vector<uint8_t> inlineDescriptor(std::span<const uint8_t> pictureData);
std::vector<uint8_t> referenceDescriptor(const PctReference& reference);
// The picture data of an inline descriptor (empty when it is not one or not
// sound), or the reference of a reference descriptor.
std::span<const uint8_t> inlinePictureOf(std::span<const uint8_t> descriptor);
std::optional<PctReference> referenceOf(std::span<const uint8_t> descriptor);

// Where a background picture item keeps its descriptor: offset 8 inline,
// offset 14 for a reference (the picture number it is imported as sits at 8).
constexpr size_t kItemInlineDescriptorOffset = 8;
constexpr size_t kItemReferenceDescriptorOffset = 14;
constexpr size_t kItemPictureNumberOffset = 8;

// ---- Finding the .PCT file of a reference ----------------------------------------

// The stored path as it is, then the places a moved cardfile is looked for
// in (platform/search_paths.h) from the folder of `cardfileName`, the current
// folder, `homeDirectory` and PATH. The first that opens for reading is
// returned, open; kNoFile when none does.
platform::FileHandle openReferencedPct(const std::string& storedPath, const std::string& cardfileName,
                                       const std::string& homeDirectory);

}  // namespace tv::dialogs

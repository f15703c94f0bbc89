/*
 * Moves pictures between paint files on disk, picture data in memory and the descriptors that hold
 * or point to a picture. A reference's path goes through openReferencedPct and the open file
 * through checkPct; the PctFile that results tells cutPct and readPctLines where each plane
 * starts. Both of these write the header and plane order that pictureDataSound tests and
 * planarImageOf reads. Nothing is kept between calls.
 */
#include "dialogs/picture_format.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/search_paths.h"

namespace tv::dialogs {

bool pictureDataSound(std::span<const uint8_t> data) {
  // This test comes first because the reads below touch bytes 0 to 4.
  if (data.size() < kPictureHeaderBytes) return false;
  const uint16_t height = loadLE<uint16_t>(&data[0]), width = loadLE<uint16_t>(&data[2]);
  const uint8_t planes = data[4];
  // Spare bytes after the planes are accepted. Ten lines of 16 pixels in 4 planes need 5 + 4 * 10
  // * 2 = 85 bytes, so 84 fail and 90 pass.
  return height > 0 && width > 0 && width % 8 == 0 && planes >= 1 && planes <= kMaxPicturePlanes &&
         pictureDataBytes(height, width, planes) <= data.size();
}

// Makes no size test of its own, so the data must have passed pictureDataSound first.
driver::PlanarImage planarImageOf(std::span<const uint8_t> data) {
  driver::PlanarImage image;
  image.heightPixels = loadLE<uint16_t>(&data[0]);
  image.widthPixels = loadLE<uint16_t>(&data[2]);
  image.planes = data[4];
  image.data = data.subspan(kPictureHeaderBytes, image.bytesNeeded());
  return image;
}

// Works in place: only the header's plane count changes, and the surplus planes stay in the buffer
// beyond the returned length. With 8 lines of 16 pixels in 4 equal planes, 5 + 64 = 69 bytes
// become 5 + 16 = 21. Unsound data is left alone and its full size returned.
size_t reducePlanes(std::span<uint8_t> data) {
  if (!pictureDataSound(data)) return data.size();
  PictureDataView view(data.data(), data.size());
  const size_t planeBytes = size_t(view.heightPixels()) * (view.widthPixels() / 8);
  const size_t whole = size_t(pictureDataBytes(view.heightPixels(), view.widthPixels(), view.planes()));
  if (view.planes() == 1) return whole;
  const uint8_t* first = data.data() + kPictureHeaderBytes;
  // One differing plane keeps them all; planes are not dropped singly.
  for (int p = 1; p < view.planes(); ++p)
    if (std::memcmp(first, first + size_t(p) * planeBytes, planeBytes) != 0) return whole;
  view.planes() = 1;
  return kPictureHeaderBytes + planeBytes;
}

std::optional<PctFile> pctHeaderOf(std::span<const uint8_t> head, uint64_t fileBytes) {
  if (head.size() < kPctHeaderBytes || head[0] != 0 || loadLE<uint16_t>(&head[3]) != kPctWidthPixels)
    return std::nullopt;
  PctFile pct;
  pct.lines = loadLE<uint16_t>(&head[1]);
  pct.planes = head[5];
  // planeOffset(planes) is the offset just past the last plane, so it is also the smallest size
  // the file may have: 200 lines in 4 planes give 6 + 4 * 200 * 80 = 64,006 bytes.
  if (pct.lines == 0 || pct.lines > kMaxPctLines || pct.planes == 0 || pct.planes > kMaxPicturePlanes ||
      fileBytes < pct.planeOffset(pct.planes))
    return std::nullopt;
  return pct;
}

std::optional<PctFile> checkPct(platform::FileHandle file) {
  uint8_t head[kPctHeaderBytes];
  const platform::IoResult r = platform::readAt(file, 0, head);
  uint64_t size = 0;
  // A file shorter than the header shows up as a short read, not as an error, so the byte count is
  // tested too.
  if (!r.ok() || r.bytes != kPctHeaderBytes || platform::fileSize(file, size) != platform::FileError::None)
    return std::nullopt;
  return pctHeaderOf(head, size);
}

// The last column moves to the final pixel of its byte, so the rectangle grows to whole bytes at
// both sides: columns 30 and 13 become 8 to 31.
PictureRect PictureRect::normalised() const {
  PictureRect r;
  r.firstColumn = std::min(firstColumn, lastColumn) / 8 * 8;
  r.lastColumn = std::max(firstColumn, lastColumn) / 8 * 8 + 7;
  r.firstLine = std::min(firstLine, lastLine);
  r.lastLine = std::max(firstLine, lastLine);
  return r;
}

platform::ArenaRef cutPct(platform::Arena& arena, platform::FileHandle file, const PctFile& pct, PictureRect rect) {
  rect = rect.normalised();
  rect.lastLine = std::min(rect.lastLine, int(pct.lines) - 1);
  if (rect.firstLine < 0 || rect.firstColumn < 0 || rect.lastColumn >= kPctWidthPixels ||
      rect.firstLine > rect.lastLine)
    return platform::kNoRef;
  // Columns 8 to 31 give c0 = 1 and n = 3: three bytes per line, starting at the second.
  const size_t c0 = size_t(rect.firstColumn / 8), n = size_t(rect.lastColumn / 8) - c0 + 1;
  const size_t m = size_t(rect.lastLine - rect.firstLine + 1);
  const uint64_t length = kPictureBlockLengthBytes + pictureDataBytes(m, n * 8, pct.planes);
  // The length assumes all planes are kept, since equal planes can only be found once they have
  // been read.
  if (length >= kMaxPictureBlockBytes || platform::paragraphsFor(length) >= arena.largestFreeParagraphs())
    return platform::kNoRef;
  platform::ArenaBlock block = platform::ArenaBlock::allocate(arena, platform::paragraphsFor(length));
  if (!block) return platform::kNoRef;
  uint8_t* out = block.data();
  uint8_t* data = out + kPictureBlockLengthBytes;
  PictureDataView view(data, kPictureHeaderBytes);
  view.heightPixels() = uint16_t(m);
  view.widthPixels() = uint16_t(n * 8);
  view.planes() = pct.planes;
  uint8_t* dest = data + kPictureHeaderBytes;
  for (int k = 0; k < pct.planes; ++k)
    for (size_t y = 0; y < m; ++y, dest += n) {
      // One read per line of each plane, because the wanted bytes are only part of an 80-byte
      // line. dest runs on from plane to plane, which leaves the planes packed one after another.
      const uint64_t at = pct.planeOffset(k) + (uint64_t(rect.firstLine) + y) * kPctLineBytes + c0;
      const platform::IoResult r = platform::readAt(file, at, {dest, n});
      if (!r.ok() || r.bytes != n) return platform::kNoRef;
    }
  // The stored length is written last, as dropping equal planes may shorten the data. The block
  // itself keeps its allocated size.
  const size_t dataBytes = reducePlanes({data, size_t(length) - kPictureBlockLengthBytes});
  storeLE<uint32_t>(out, uint32_t(kPictureBlockLengthBytes + dataBytes));
  return block.release();
}

// Keeps all planes even when they are equal, unlike cutPct, so the layout depends only on count
// and pct.planes.
bool readPctLines(platform::FileHandle file, const PctFile& pct, int firstLine, int count, std::span<uint8_t> out) {
  if (firstLine < 0 || count <= 0 || out.size() < pictureDataBytes(uint64_t(count), kPctWidthPixels, pct.planes))
    return false;
  PictureDataView view(out.data(), kPictureHeaderBytes);
  view.heightPixels() = uint16_t(count);
  view.widthPixels() = kPctWidthPixels;
  view.planes() = pct.planes;
  uint8_t* dest = out.data() + kPictureHeaderBytes;
  // With 200 lines in the file, firstLine 180 and count 56, 20 lines are read and 36 blanked. A
  // start past the end gives 0 and no read at all.
  const int present = std::clamp(int(pct.lines) - firstLine, 0, count);
  for (int k = 0; k < pct.planes; ++k) {
    const size_t bytes = size_t(present) * kPctLineBytes;
    if (bytes > 0) {
      const platform::IoResult r =
          platform::readAt(file, pct.planeOffset(k) + uint64_t(firstLine) * kPctLineBytes, {dest, bytes});
      if (!r.ok() || r.bytes != bytes) return false;
    }
    std::memset(dest + bytes, 0, size_t(count - present) * kPctLineBytes);
    // Steps by the full count, not by the lines present, so the next plane starts where the header
    // says it does.
    dest += size_t(count) * kPctLineBytes;
  }
  return true;
}

std::vector<uint8_t> inlineDescriptor(std::span<const uint8_t> pictureData) {
  std::vector<uint8_t> d(kDescriptorHeadBytes + pictureData.size());
  // The 16-bit length stops at 0xFFFF for larger pictures. inlinePictureOf goes by the span's size
  // and does not read this field.
  storeLE<uint16_t>(d.data(), uint16_t(std::min<size_t>(d.size(), 0xFFFF)));
  d[2] = kSourceInline;
  std::copy(pictureData.begin(), pictureData.end(), d.begin() + kDescriptorHeadBytes);
  return d;
}

std::vector<uint8_t> referenceDescriptor(const PctReference& reference) {
  // The extra byte, zeroed here, is the path's terminator; referenceOf rejects a descriptor
  // without one.
  std::vector<uint8_t> d(kReferenceFixedBytes + reference.path.size() + 1, 0);
  storeLE<uint16_t>(d.data(), uint16_t(d.size()));
  d[2] = kSourceReference;
  // Lines come before columns in the stored form, while PictureRect declares its column first;
  // referenceOf reads the same order.
  storeLE<uint16_t>(&d[3], uint16_t(reference.rect.firstLine));
  storeLE<uint16_t>(&d[5], uint16_t(reference.rect.lastLine));
  storeLE<uint16_t>(&d[7], uint16_t(reference.rect.firstColumn));
  storeLE<uint16_t>(&d[9], uint16_t(reference.rect.lastColumn));
  std::copy(reference.path.begin(), reference.path.end(), d.begin() + kReferenceFixedBytes);
  return d;
}

std::span<const uint8_t> inlinePictureOf(std::span<const uint8_t> descriptor) {
  if (descriptor.size() <= kDescriptorHeadBytes || descriptor[2] != kSourceInline) return {};
  std::span<const uint8_t> data = descriptor.subspan(kDescriptorHeadBytes);
  return pictureDataSound(data) ? data : std::span<const uint8_t>{};
}

std::optional<PctReference> referenceOf(std::span<const uint8_t> descriptor) {
  // Having more than the fixed bytes covers the four reads below and leaves at least one byte to
  // search for the NUL.
  if (descriptor.size() <= kReferenceFixedBytes || descriptor[2] != kSourceReference) return std::nullopt;
  PctReference r;
  r.rect.firstLine = loadLE<uint16_t>(&descriptor[3]);
  r.rect.lastLine = loadLE<uint16_t>(&descriptor[5]);
  r.rect.firstColumn = loadLE<uint16_t>(&descriptor[7]);
  r.rect.lastColumn = loadLE<uint16_t>(&descriptor[9]);
  const auto name = descriptor.subspan(kReferenceFixedBytes);
  const auto end = std::find(name.begin(), name.end(), uint8_t(0));
  if (end == name.end() || end == name.begin()) return std::nullopt;  // a path runs to its NUL
  r.path.assign(name.begin(), end);
  return r;
}

// The caller receives the handle open and has to close it. The contents are not looked at here;
// that is checkPct's work.
platform::FileHandle openReferencedPct(const std::string& storedPath, const std::string& cardfileName,
                                       const std::string& homeDirectory) {
  auto tryOpen = [](const std::string& path) {
    platform::FileHandle f = platform::kNoFile;
    if (!path.empty() && platform::isPlainFile(path) &&
        platform::openFile(path, platform::FileMode::Read, f) == platform::FileError::None)
      return f;
    return platform::kNoFile;
  };
  if (platform::FileHandle f = tryOpen(storedPath); f != platform::kNoFile) return f;
  const char* path = std::getenv("PATH");
  for (const std::string& candidate :
       platform::searchPaths(storedPath, cardfileName, homeDirectory, path ? path : "")) {
    if (candidate == storedPath) continue;  // a relative stored path comes round again; it did not open
    if (platform::FileHandle f = tryOpen(candidate); f != platform::kNoFile) return f;
  }
  return platform::kNoFile;
}

}  // namespace tv::dialogs

/*
 * Shifts file content through a buffer the caller lends, so the file's size does not matter. The
 * block calls work at the file's current position, the gap calls at explicit offsets. A gap call
 * that fails midway returns at once, with the pieces already moved left in place.
 */
#include "store/file_blocks.h"

#include <algorithm>
#include <cstring>

namespace tv::store {
using platform::FileHandle;

bool ReadFileBlock(FileHandle file, uint32_t count, std::span<uint8_t> destination) {
  if (destination.size() < count) return false;
  return platform::readFile(file, destination.first(count)).bytes == count;
}

bool WriteFileBlock(FileHandle file, uint32_t count, std::span<const uint8_t> source) {
  if (source.size() < count) return false;
  return platform::writeFile(file, source.first(count)).ok();
}

uint16_t OpenFileGap(FileHandle file, uint32_t position, uint16_t gapSize, std::span<uint8_t> buffer) {
  if (buffer.empty()) return 6;
  uint64_t size = 0;
  if (platform::fileSize(file, size) != platform::FileError::None) return 10;
  if (position > size) position = uint32_t(size);
  uint64_t end = size;
  // Goes back to front, since the target lies above the source and would overwrite bytes not yet
  // read. With size 10, position 2 and a 4-byte buffer, bytes 6..9 move first, then 2..5.
  while (end > position) {
    size_t n = size_t(std::min<uint64_t>(buffer.size(), end - position));
    uint64_t from = end - n;
    if (platform::readAt(file, from, buffer.first(n)).bytes != n) return 10;
    if (!platform::writeAt(file, from + gapSize, buffer.first(n)).ok()) return 2;
    end = from;
  }
  size_t zeroed = std::min<size_t>(gapSize, buffer.size());
  std::memset(buffer.data(), 0, zeroed);
  // A gap larger than the buffer takes several writes: 4, 4 and 2 bytes for gap 10 and buffer 4.
  for (uint32_t done = 0; done < gapSize; done += uint32_t(zeroed)) {
    size_t n = std::min<size_t>(zeroed, gapSize - done);
    if (!platform::writeAt(file, position + done, buffer.first(n)).ok()) return 2;
  }
  return 0;
}

uint16_t CloseFileGap(FileHandle file, uint32_t destination, uint32_t source, std::span<uint8_t> buffer) {
  if (buffer.empty()) return 6;
  // Goes front to back, so an overlapping `destination` must lie below `source`.
  uint64_t from = source, to = destination;
  for (;;) {
    platform::IoResult r = platform::readAt(file, from, buffer);
    if (!r.ok()) return 10;
    if (r.bytes == 0) return 0;
    if (!platform::writeAt(file, to, buffer.first(r.bytes)).ok()) return 2;
    from += r.bytes;
    to += r.bytes;
    if (r.bytes < buffer.size()) return 0;
  }
}

}  // namespace tv::store

#pragma once
// Blocks of a file the program reads and writes by position, and the gaps
// it opens and closes in one (runtime services 3Dh..40h).
#include <cstdint>
#include <span>

#include "platform/files.h"

namespace tv::store {

// Reads `count` bytes at the file's position into `destination` (at least
// `count` long); true when all came.
bool ReadFileBlock(platform::FileHandle file, uint32_t count, std::span<uint8_t> destination);
// Writes `count` bytes of `source` at the file's position; false on a short write.
bool WriteFileBlock(platform::FileHandle file, uint32_t count, std::span<const uint8_t> source);
// Inserts gapSize zero bytes at `position`, shifting the rest of the file
// up. The tail is moved from its end downwards, so an interruption leaves a
// stretch doubled, never lost. Returns 0, 2 (short write), 6 (empty
// buffer) or 10 (a read failed).
uint16_t OpenFileGap(platform::FileHandle file, uint32_t position, uint16_t gapSize, std::span<uint8_t> workBuffer);
// Copies the file from `source` down to `destination` up to its end; the
// file keeps its length. Returns 0, 2, 6 or 10 as OpenFileGap.
uint16_t CloseFileGap(platform::FileHandle file, uint32_t destination, uint32_t source, std::span<uint8_t> workBuffer);

}  // namespace tv::store

#pragma once
// File helpers shared by the card services (runtime services 3Dh..40h),
// and link values (2Ah..2Ch).
#include <cstdint>
#include <span>
#include <string>

#include "platform/files.h"
#include "store/format.h"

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

constexpr size_t kLinkValueBytes = 88;
constexpr size_t kLinkNameBytes = 80;
// Identity and the zero-terminated name (at most 79 characters) of a link value.
void SplitLinkValue(std::span<const uint8_t, kLinkValueBytes> linkValue, CardId& id, std::string& name);
// Builds a link value; the name is cut to 79 characters and NUL-padded.
void JoinLinkValue(std::span<uint8_t, kLinkValueBytes> linkValue, const CardId& id, const std::string& name);
// The card engine records the link value of the link button pressed last;
// GetLinkTarget hands out its parts (an empty link before any press).
void rememberPressedLink(std::span<const uint8_t, kLinkValueBytes> linkValue);
void GetLinkTarget(CardId& id, std::string& name);

}  // namespace tv::store

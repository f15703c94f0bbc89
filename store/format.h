#pragma once
// The cardfile on disk: header, design, data area, table (docs/cardfile-format.md).
// Byte records are reached through typed little-endian views.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "platform/bytes.h"
#include "platform/clock.h"

namespace tv::store {

constexpr uint32_t kCardfileMagic = 0x2C5A47AC;
constexpr size_t kHeaderSize = 26;
constexpr size_t kHeaderCopySize = 20;  // the counting fields, bytes 0..19
constexpr uint32_t kDesignOffset = 26;
constexpr size_t kEntrySize = 12;
constexpr uint32_t kEndMarker = 0xFFFFFFFF;
constexpr size_t kPasswordBlockSize = 64;
constexpr size_t kPasswordSize = 16;
constexpr size_t kEmptyTableBytes = 8 + kPasswordBlockSize;  // 72
constexpr uint32_t kMaxPictureBlockBytes = 1048576;          // a block this long or longer is unreadable
constexpr size_t kPictureBlockHeaderSize = 4;
constexpr size_t kPictureDataHeaderSize = 5;
constexpr size_t kCardIdSize = 8;
constexpr size_t kHandleImageSize = 112;
constexpr size_t kTableNameFieldSize = 70;

namespace HeaderFlag {
constexpr uint16_t kTableNumberMask = 0x00FF;  // ~LW file number while open, 0 when closed
constexpr uint16_t kOwnsDesign = 0x1000;       // memory only
constexpr uint16_t kAccessMask = 0x6000;       // granted AccessLevel, bits 13-14
constexpr int kAccessShift = 13;
constexpr uint16_t kProtected = 0x8000;
}  // namespace HeaderFlag

struct CardfileHeader : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kSize = kHeaderSize;
  TV_FIELD(uint32_t, unusedBytes, 0)
  TV_FIELD(uint32_t, tableOffset, 4)
  TV_FIELD(uint32_t, cardCount, 8)
  TV_FIELD(uint32_t, pictureCount, 12)
  TV_FIELD(uint32_t, reservedCount, 16)
  TV_FIELD(uint32_t, magic, 20)
  TV_FIELD(uint16_t, flags, 24)
};

struct CardEntry : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kSize = kEntrySize;
  TV_FIELD(uint32_t, recordOffset, 0)
  TV_BYTES(cardId, 4, 8)
};

// A picture block: u32 total length (itself included), then picture data.
struct PictureBlock : ByteView {
  using ByteView::ByteView;
  TV_FIELD(uint32_t, length, 0)
  TV_FIELD(uint16_t, heightPixels, 4)
  TV_FIELD(uint16_t, widthPixels, 6)
  TV_FIELD(uint8_t, planes, 8)
};

// The 64-byte password block at the end of the table.
struct PasswordBlock : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kSize = kPasswordBlockSize;
  TV_BYTES(master, 0, 16)
  TV_BYTES(cardEditing, 16, 16)
  TV_BYTES(cardAdding, 32, 16)
  TV_BYTES(viewing, 48, 16)
};

using CardId = std::array<uint8_t, kCardIdSize>;

// The 112-byte image of an open cardfile's handle that a new card's identity
// is summed from.
struct HandleImage : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kSize = kHandleImageSize;
  TV_FIELD(uint16_t, cardfile, 0)
  TV_FIELD(uint16_t, tableFile, 2)
  TV_FIELD(uint32_t, currentRecordOffset, 4)
  TV_FIELD(uint32_t, currentIndex, 8)
  TV_BYTES(headerCopy, 12, kHeaderCopySize)
  TV_FIELD(uint16_t, flags, 32)
  TV_FIELD(uint32_t, cardInUse, 34)
  TV_FIELD(uint32_t, callersCard, 38)
  TV_BYTES(tableFileName, 42, kTableNameFieldSize)
};

// Table size without the password block: what TableSize reports.
constexpr uint64_t tableBytes(uint64_t cardCount, uint64_t pictureCount, uint64_t reservedCount) {
  return cardCount * kEntrySize + (pictureCount + reservedCount + 2) * 4;
}
// The size a cardfile is reported to have (Show CardFile Info, the tool's
// info): its header, design and data area and its table, the password
// block not counted.
inline uint64_t reportedFileBytes(const CardfileHeader& h) {
  return uint64_t(h.tableOffset()) + tableBytes(h.cardCount(), h.pictureCount(), h.reservedCount());
}
// Position in the table of picture n's entry (n from 1).
constexpr uint64_t pictureEntryPosition(uint64_t cardCount, uint64_t n) { return cardCount * kEntrySize + n * 4; }

// A picture block's total length (its length word included) that a
// picture can have: room for the data header, and under the limit.
constexpr bool pictureBlockLengthFits(uint64_t length) {
  return length >= kPictureBlockHeaderSize + kPictureDataHeaderSize && length < kMaxPictureBlockBytes;
}

// The identity of a card inserted now. `handleImage` is the 112-byte image
// of the open cardfile's handle, `cardCountBefore` the count before insertion.
CardId makeCardId(std::span<const uint8_t, kHandleImageSize> handleImage, uint32_t cardCountBefore,
                  const platform::DateTime& now);

// Name of temporary table file n (1..255) beside `cardfilePath`: the folder
// part of the path, then "~LW~" and n in hexadecimal, lowest digit first.
std::string temporaryFileName(const std::string& cardfilePath, const char* prefix, unsigned n);
std::string folderPart(const std::string& path);  // up to and including the last '/'

}  // namespace tv::store

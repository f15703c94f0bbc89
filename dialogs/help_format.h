#pragma once
// The help file TALLYV.HLP on disk (docs/help-format.md): a header of fixed
// fields, then blocks found only through the header's offsets. Both the help
// compiler (tools/) and the reader (dialogs/help_file.h) use these views, so
// an offset is written once.
#include <cstddef>
#include <cstdint>

#include "platform/bytes.h"

namespace tv::dialogs::help {

constexpr uint8_t kMark = 0xDF;
constexpr uint8_t kVersion = 1;
constexpr size_t kHeaderBytes = 76;
constexpr size_t kIndexEntryBytes = 6;  // page index and title index: u32 offset, u16 size
constexpr size_t kListEntryBytes = 4;   // contents and index entries: u16 text offset, u16 page
constexpr size_t kPictureEntryBytes = 11;
constexpr size_t kPageHeaderBytes = 5;  // picture list, related list, line count
constexpr int kStyleCount = 3;
constexpr size_t kMaxIndexPages = 18;  // pages kept for one index entry

// Control bytes of page lines and list texts.
constexpr uint8_t kNormalStyle = 1;
constexpr uint8_t kStyle1 = 2;
constexpr uint8_t kStyle2 = 3;
constexpr uint8_t kLinkStyle = 4;
constexpr uint8_t kSectionStart = 5;  // first byte of a contents or index text
constexpr uint8_t kTab = 9;           // followed by a count of columns

// The window's fixed layout (25-row screen; moved down by CentreOffset).
constexpr int kWindowTop = 3, kWindowBottom = 23, kWindowLeft = 2, kWindowRight = 78;
constexpr int kFirstLineRow = 5, kFirstLineColumn = 3;
// Lines fit between the title and the scroll bar, above the button row.
constexpr int kMaxLines = 16;
constexpr int kMaxLineColumns = 72;
// A picture lies inside the text area (rows and columns of the screen).
constexpr int kTextBottomRow = kFirstLineRow + kMaxLines - 1;
constexpr int kTextRightColumn = kFirstLineColumn + kMaxLineColumns - 1;

struct HeaderView : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kSize = kHeaderBytes;
  TV_FIELD(uint8_t, mark0, 0)
  TV_FIELD(uint8_t, version, 1)
  TV_FIELD(uint8_t, mark3, 3)
  // Text style i (0..2) at 4 + 6i.
  ::tv::LeRef<uint32_t> styleOffset(int i) const { return ::tv::LeRef<uint32_t>(at(4 + 6 * size_t(i))); }
  ::tv::LeRef<uint16_t> styleSize(int i) const { return ::tv::LeRef<uint16_t>(at(8 + 6 * size_t(i))); }
  TV_FIELD(uint32_t, pageIndexOffset, 22)
  TV_FIELD(uint16_t, pageCount, 26)
  TV_FIELD(uint32_t, contentsOffset, 28)
  TV_FIELD(uint16_t, contentsSize, 32)
  TV_FIELD(uint16_t, contentsCount, 34)
  TV_FIELD(uint32_t, titleIndexOffset, 36)
  TV_FIELD(uint32_t, indexOffset, 44)
  TV_FIELD(uint16_t, indexSize, 48)
  TV_FIELD(uint16_t, indexCount, 50)
  TV_FIELD(uint32_t, pageDataBase, 52)
  TV_FIELD(uint32_t, titleDataBase, 56)
  TV_FIELD(uint32_t, topicMapOffset, 60)
  TV_FIELD(uint16_t, topicCount, 64)
  TV_FIELD(uint16_t, installWord, 66)
};

// Entry p (from 1) of the page index or the title index, at offset + 6p.
struct IndexEntryView : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kSize = kIndexEntryBytes;
  TV_FIELD(uint32_t, offset, 0)
  TV_FIELD(uint16_t, size, 4)
};

struct PageHeaderView : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kSize = kPageHeaderBytes;
  TV_FIELD(uint16_t, pictureListOffset, 0)
  TV_FIELD(uint16_t, relatedListOffset, 2)
  TV_FIELD(uint8_t, lineCount, 4)
};

struct PictureEntryView : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kSize = kPictureEntryBytes;
  TV_FIELD(uint32_t, bitsOffset, 0)
  TV_FIELD(uint8_t, row, 4)
  TV_FIELD(uint8_t, column, 5)
  TV_FIELD(uint8_t, mode, 6)
  TV_FIELD(uint8_t, widthCells, 7)
  TV_FIELD(uint8_t, heightCells, 8)
  TV_FIELD(uint8_t, colour, 9)
  TV_FIELD(uint8_t, mark, 10)
};

// Entry i (from 1) of the contents or the index block, at 4i in the block.
struct ListEntryView : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kSize = kListEntryBytes;
  TV_FIELD(uint16_t, textOffset, 0)
  TV_FIELD(uint16_t, page, 2)
};

}  // namespace tv::dialogs::help

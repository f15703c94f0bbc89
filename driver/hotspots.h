#pragma once
// Hot-spot tables: rectangles that react to the mouse (driver CBh install,
// withdraw, report; CCh a second table). A table lives in a memory block of
// the arena, laid out in 16-byte units:
//
//   header (12 bytes, HotSpotTableHeaderView), then 16-byte entries
//   (HotSpotEntryView or, with type bit 1, HotSpotGridEntryView), ended by an
//   entry whose type byte is FFh.
//
// A press is reported with the entry's `code` word. Entries are tested in
// table order; a table whose header says it is chained is followed by the
// table its `previous` reference names (the field editor's table in front of
// the fill's). The display layer reads the tables at each hit test and checks
// every reference against the arena, so a damaged table ends the search
// instead of reading outside memory.
#include <cstdint>

#include "platform/arena.h"
#include "platform/bytes.h"

namespace tv::driver {

struct HotSpotTableHeaderView : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kSize = 12;
  TV_FIELD(uint32_t, firstEntry, 0)  // arena reference of the first entry (block + 12)
  TV_FIELD(uint16_t, chainMark, 4)   // FFFFh alone, 1 when a previous table is chained
  TV_FIELD(uint16_t, chained, 6)     // 1 when chained
  TV_FIELD(uint32_t, previous, 8)    // arena reference of the chained table's header
};

// Entry types (byte 0).
constexpr uint8_t kHotSpotOnEnter = 0x00;    // handled on Enter or a click
constexpr uint8_t kHotSpotOnArrival = 0x41;  // handled as soon as the focus arrives
constexpr uint8_t kHotSpotGridBit = 0x02;    // grid entry (HotSpotGridEntryView)
constexpr uint8_t kHotSpotBusyBit = 0x20;    // set while its object is handled; not hit
constexpr uint8_t kHotSpotEnd = 0xFF;
constexpr size_t kHotSpotEntrySize = 16;

struct HotSpotEntryView : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kSize = 16;
  TV_FIELD(uint8_t, type, 0)
  TV_FIELD(uint16_t, leftPixels, 2)  // inclusive edges
  TV_FIELD(uint16_t, topPixels, 4)
  TV_FIELD(uint16_t, rightPixels, 6)
  TV_FIELD(uint16_t, bottomPixels, 8)
  TV_FIELD(uint16_t, code, 10)          // reported for a press: FF00h + entry number
  TV_FIELD(uint16_t, objectOffset, 12)  // the object record the entry stands for
  TV_FIELD(uint16_t, scrollAreaOffset, 14)
};

// Grid form: a press inside reports `code` and the pressed cell (column and
// row from 1). Cells are cellWidth x cellHeight pixels from the origin; row
// r (from 0) starts at originY + r * rowStep (rowStep 0 = cellHeight).
struct HotSpotGridEntryView : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kSize = 16;
  TV_FIELD(uint8_t, type, 0)
  TV_FIELD(uint16_t, originXPixels, 2)
  TV_FIELD(uint16_t, originYPixels, 4)
  TV_FIELD(uint8_t, cellWidthPixels, 6)
  TV_FIELD(uint8_t, cellHeightPixels, 7)
  TV_FIELD(uint8_t, columns, 8)
  TV_FIELD(uint8_t, rows, 9)
  TV_FIELD(uint16_t, code, 10)
  TV_FIELD(uint16_t, objectOffset, 12)
  TV_FIELD(int16_t, rowStepPixels, 14)
};

// Result of a hit test.
struct HotSpotHit {
  bool hit = false;
  uint16_t code = 0;
  platform::ArenaRef entry = platform::kNoRef;  // the entry that was hit
  uint8_t gridColumn = 0;                       // from 1, grid entries only
  uint8_t gridRow = 0;
  uint16_t gridIndex = 0;  // from 1 in reading order, grid entries only (up to 255 x 255)
};

// Hit test of one table chain at pixel (x, y). Busy entries are passed over.
// At most `maxTables` tables of a chain are followed (a loop ends there).
HotSpotHit hitTestHotSpots(const platform::Arena& arena, platform::ArenaRef table, int xPixels, int yPixels,
                           int maxTables = 8);

}  // namespace tv::driver

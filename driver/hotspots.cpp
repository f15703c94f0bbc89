/*
 * Finds the hot spot under a pixel by walking a chain of tables in arena memory. hitTable scans
 * one table and hands back the reference to the next; hitTestHotSpots follows these until a hit, a
 * damaged table, the chain's end or the table limit. The first matching entry wins, so order
 * decides between overlapping areas.
 */
#include "driver/hotspots.h"

namespace tv::driver {
namespace {

// Tests the entries of one table; false when the table's memory is damaged.
bool hitTable(const platform::Arena& arena, platform::ArenaRef table, int x, int y, HotSpotHit& hit,
              platform::ArenaRef& previous) {
  // Set before any return, so the caller does not read an unset reference.
  previous = platform::kNoRef;
  if (table == platform::kNoRef || !arena.contains(table, HotSpotTableHeaderView::kSize)) return false;
  auto* base = const_cast<uint8_t*>(arena.ptr(table));
  HotSpotTableHeaderView header(base, HotSpotTableHeaderView::kSize);
  if (header.chained() == 1) previous = header.previous();
  platform::ArenaRef entry = header.firstEntry();
  // The limit ends the scan of a table that lacks its end entry; it then counts as damaged.
  for (int n = 0; n < 4096; ++n, entry += kHotSpotEntrySize) {
    // One byte is enough for the end entry, which may be the last byte of the memory.
    if (!arena.contains(entry, 1)) return false;
    uint8_t type = *arena.ptr(entry);
    // Must precede the bit tests, because FFh has the busy and grid bits set too.
    if (type == kHotSpotEnd) return true;
    if (!arena.contains(entry, kHotSpotEntrySize)) return false;
    if (type & kHotSpotBusyBit) continue;
    auto* p = const_cast<uint8_t*>(arena.ptr(entry));
    if (type & kHotSpotGridBit) {
      HotSpotGridEntryView g(p, kHotSpotEntrySize);
      int cw = g.cellWidthPixels(), ch = g.cellHeightPixels();
      int step = g.rowStepPixels() ? g.rowStepPixels() : ch;
      int dx = x - g.originXPixels();
      // Zero sizes are skipped before the divisions by cw below.
      if (cw == 0 || ch == 0 || dx < 0 || dx >= cw * g.columns()) continue;
      for (int r = 0; r < g.rows(); ++r) {
        int top = g.originYPixels() + r * step;
        if (y >= top && y < top + ch) {
          // With 5 columns of 8 pixels, dx = 17 in row r = 2 gives column 3, row 3 and index 2 * 5
          // + 2 + 1 = 13.
          hit = {true, g.code(), entry, uint8_t(dx / cw + 1), uint8_t(r + 1), uint16_t(r * g.columns() + dx / cw + 1)};
          return true;
        }
      }
    } else {
      HotSpotEntryView e(p, kHotSpotEntrySize);
      if (x >= e.leftPixels() && x <= e.rightPixels() && y >= e.topPixels() && y <= e.bottomPixels()) {
        hit = {true, e.code(), entry};
        return true;
      }
    }
  }
  return false;
}

}  // namespace

HotSpotHit hitTestHotSpots(const platform::Arena& arena, platform::ArenaRef table, int xPixels, int yPixels,
                           int maxTables) {
  HotSpotHit hit;
  for (int i = 0; i < maxTables && table != platform::kNoRef; ++i) {
    platform::ArenaRef previous;
    // hitTable also returns true for a sound table without a hit, so both conditions are needed.
    if (!hitTable(arena, table, xPixels, yPixels, hit, previous) || hit.hit) break;
    table = previous;
  }
  return hit;
}

}  // namespace tv::driver

// Deleted cards: found in the data area's unused space, put back with
// their identities; the log of deleted entries behind a closed table.
#include "store/deleted_cards.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "cards/card_record.h"
#include "cards/card_validate.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "store/access.h"
#include "store/format.h"
#include "store/private/table.h"

namespace tv::store {

namespace {

// The log as it lies behind the closed table: a head, the entries (oldest
// first, 12 bytes each as a card entry), and a hash of everything before.
constexpr uint64_t kLogMagic = 0x314C454456545654ull;  // "TVTVDEL1"
// Named fields over bytes held elsewhere: writeDeletedLog fills the start of its log vector
// through this view, so the bytes must outlive it.
struct DeletedLogHead : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kSize = 12;
  TV_FIELD(uint64_t, magic, 0)
  TV_FIELD(uint32_t, count, 8)
};
constexpr size_t kLogHashSize = 8;

// 64-bit FNV-1a: each byte is XORed in before the multiply, so order counts. Changing a constant
// or the order makes readDeletedLog drop logs already on disk.
uint64_t logHash(std::span<const uint8_t> bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

// Half-open range of file offsets: end is the first byte behind the block.
struct Span {
  uint64_t start, end;
};

// Everything of the data area that cards and pictures take, in order.
bool takenSpans(CardfileHandle& h, std::vector<Span>& taken) {
  const uint32_t count = h.cardCount();
  taken.reserve(size_t(count) + h.pictureCount());
  detail::WorkBuffer work(h.arena, true);
  std::span<uint8_t> buf = work.bytes();
  // Whole entries per read; the rest of the buffer stays unused. Zero would keep the loop below
  // from advancing.
  const uint32_t perRead = uint32_t(buf.size() / kEntrySize);
  if (perRead == 0) return false;
  for (uint32_t first = 0; first < count; first += perRead) {
    const uint32_t n = std::min(perRead, count - first);
    if (!readTableEntries(h, first, n, buf)) return false;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t offset = CardEntry(&buf[size_t(i) * kEntrySize], kEntrySize).recordOffset();
      // Summed in 64 bits, so a record near the top of the 32-bit range does not wrap to a small
      // end.
      taken.push_back({offset, uint64_t(offset) + h.recordBytes});
    }
  }
  for (uint32_t n = 1; n <= h.pictureCount(); ++n) {
    const uint32_t offset = pictureBlockOffset(h, n);
    uint32_t length = 0;
    // A picture without an offset or a readable length adds no span; its bytes then count as a
    // gap, and only the record check in unnamedRecords judges them.
    if (offset != 0 && detail::pictureBlockLength(h, offset, length))
      taken.push_back({offset, uint64_t(offset) + length});
  }
  // The gap walk in unnamedRecords needs ascending starts, while table order follows the cards.
  std::sort(taken.begin(), taken.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
  return true;
}

// The offsets of whole, sound records in the space nothing takes, in file
// order. Records are appended side by side behind the design, so a gap
// starts where a record or picture block would.
std::vector<uint32_t> unnamedRecords(CardfileHandle& h) {
  std::vector<uint32_t> found;
  // A record size of 0 would keep the scan below from advancing, and without the card in use there
  // is no design to check values against.
  if (!h.isOpen() || h.recordBytes == 0 || h.arena == nullptr || h.cardInUse == platform::kNoRef) return found;
  std::vector<Span> taken;
  if (!takenSpans(h, taken)) return found;
  const cards::Card design = cards::cardInArena(*h.arena, h.cardInUse);
  std::vector<uint8_t> record(h.recordBytes);
  auto scan = [&](uint64_t from, uint64_t to) {
    // Steps by whole records even after a mismatch. With 100-byte records, a gap from 1000 to 1250
    // is tried at 1000 and 1100; 1200 would run past the end.
    for (uint64_t at = from; at + h.recordBytes <= to; at += h.recordBytes)
      if (readDataArea(h, at, record) == record.size() && cards::validateCardValues(design, record).ok)
        found.push_back(uint32_t(at));
  };
  uint64_t pos = h.dataStart();
  for (const Span& s : taken) {
    if (s.start > pos) scan(pos, s.start);
    // The maximum matters when spans overlap: after 1000-1200, a span 1100-1150 must not pull the
    // position back into taken space.
    pos = std::max(pos, s.end);
  }
  // The last gap runs from the last taken block to the table. Scanning front to back leaves the
  // offsets ascending, which the binary searches of the callers rely on.
  scan(pos, h.tableOffset());
  return found;
}

}  // namespace

std::vector<DeletedCard> findDeletedCards(CardfileHandle& h) {
  std::vector<uint32_t> offsets = unnamedRecords(h);
  std::vector<DeletedCard> list;
  list.reserve(offsets.size());
  std::vector<bool> listed(offsets.size(), false);
  // Newest deletion first, so the latest deleted card heads the list and, should an offset occur
  // twice, the later identity wins.
  for (auto e = h.deletedLog.rbegin(); e != h.deletedLog.rend(); ++e) {
    const auto at = std::lower_bound(offsets.begin(), offsets.end(), e->recordOffset);
    if (at == offsets.end() || *at != e->recordOffset) continue;
    const size_t i = size_t(at - offsets.begin());
    if (listed[i]) continue;
    listed[i] = true;
    list.push_back({e->recordOffset, e->id, true});
  }
  // Records the log does not know follow with an empty identity, highest offset first. The test
  // before the decrement also handles an empty list.
  for (size_t i = offsets.size(); i-- > 0;)
    if (!listed[i]) list.push_back({offsets[i], CardId{}, false});
  return list;
}

bool cardIdInUse(CardfileHandle& h, const CardId& id) {
  if (!h.isOpen()) return false;
  // The search moves the current card, so its index is kept and restored below; kNumber counts
  // from 1, hence the + 1.
  const uint32_t keep = h.currentIndex;
  MoveToCard(h, MoveMode::kFind, 0, &id);
  CardId at{};
  // The identity is read back and compared, because the card the search stops at need not be the
  // one asked for.
  const bool found = ReadCardId(h, at) == CardResult::kSuccess && at == id;
  MoveToCard(h, MoveMode::kNumber, keep + 1);
  return found;
}

CardId newCardId(const CardfileHandle& h) { return makeCardId(h.image(), h.cardCount(), platform::currentDateTime()); }

CardResult putBackCard(CardfileHandle& h, uint32_t recordOffset, const CardId& id) {
  uint16_t code = CheckAccess(h, Access::kAdding);
  if (code != 0) return cardResultOf(code);
  if (h.cardCount() == 0xFFFFFFFFu) return cardResultOf(CardCode::kOther);
  // Searched afresh, since the caller's list may be old: an offset that a card or picture has
  // taken since is refused before the table changes.
  const std::vector<uint32_t> offsets = unnamedRecords(h);
  if (!std::binary_search(offsets.begin(), offsets.end(), recordOffset)) return cardResultOf(CardCode::kOther);
  std::array<uint8_t, kEntrySize> entry{};
  CardEntry e(entry.data(), entry.size());
  e.recordOffset() = recordOffset;
  std::copy(id.begin(), id.end(), e.cardId().begin());
  // The new counts go into a copy, handed to editTable together with the entry, so a refused edit
  // has not altered the handle's header here.
  detail::HeaderBytes next = h.headerBytes;
  CardfileHeader nh(next.data(), next.size());
  nh.cardCount() = h.cardCount() + 1;
  // Unsigned, so held at 0: with 100-byte records, 250 unused bytes become 150, but 60 become 0.
  nh.unusedBytes() = h.header().unusedBytes() >= h.recordBytes ? h.header().unusedBytes() - h.recordBytes : 0;
  // The entry goes in at the current index, so the caller picks the place by moving first. The
  // record itself is not rewritten; naming it in the table again is enough.
  code = detail::editTable(h, uint64_t(h.currentIndex) * kEntrySize, 0, entry, next);
  if (code != 0) return cardResultOf(code);
  h.currentRecordOffset = recordOffset;
  std::erase_if(h.deletedLog, [&](const DeletedEntry& d) { return d.recordOffset == recordOffset; });
  return cardResultOf(CardCode::kOk);
}

std::string cardSummary(const cards::Card& design, std::span<const uint8_t> record, size_t maxChars) {
  std::string out;
  for (const cards::CardObject o : design.objects()) {
    if (o.kind() != cards::ObjectKind::Text || o.isList() || out.size() >= maxChars) continue;
    const size_t at = o.valueOffset(), size = cards::valueSizeOf(o);
    if (at >= record.size()) continue;
    // Cut to the record's end, in case the design gives the value more room than the record has
    // left.
    const std::span<const uint8_t> value = record.subspan(at, std::min(size, record.size() - at));
    std::string text;
    for (uint8_t c : value) {
      if (c == 0) break;
      text.push_back(c < ' ' ? ' ' : char(c));  // a line break shows as a blank
    }
    // Values of blanks alone are left out, or they would show as stray commas.
    if (text.find_first_not_of(' ') == std::string::npos) continue;
    if (!out.empty()) out += ", ";
    out += text;
  }
  // The last value may overshoot: with a limit of 10, "Smith, Johnson" becomes "Smith, Joh".
  if (out.size() > maxChars) out.resize(maxChars);
  return out;
}

CardResult restoreAtEnd(CardfileHandle& h, const DeletedCard& card, CardId& id) {
  // The old identity is kept only if no present card bears it. This comes before the move to the
  // end, as the check itself moves the current card.
  id = card.idKnown && !cardIdInUse(h, card.id) ? card.id : newCardId(h);
  MoveToCard(h, MoveMode::kEnd);
  return putBackCard(h, card.recordOffset, id);
}

namespace detail {

void logDeletedEntry(CardfileHandle& h, uint32_t recordOffset, const CardId& id) {
  // One entry per offset: space reused by a later card and freed again belongs to the later
  // identity.
  std::erase_if(h.deletedLog, [&](const DeletedEntry& d) { return d.recordOffset == recordOffset; });
  // The oldest entry is at the front and goes first when the log is full.
  if (h.deletedLog.size() >= kMaxDeletedLog) h.deletedLog.erase(h.deletedLog.begin());
  h.deletedLog.push_back({recordOffset, id});
}

void readDeletedLog(CardfileHandle& h, uint64_t fileBytes) {
  // Cleared first, so each early return leaves an empty log; a missing or damaged one is not an
  // error.
  h.deletedLog.clear();
  const uint64_t at = uint64_t(h.tableOffset()) + tableEnd(h.header());
  std::array<uint8_t, DeletedLogHead::kSize> headBytes{};
  if (at + headBytes.size() > fileBytes || platform::readAt(h.cardfile, at, headBytes).bytes != headBytes.size())
    return;
  const DeletedLogHead head(headBytes.data(), headBytes.size());
  const uint64_t count = head.count();
  // The count is bounded before it sizes the buffer below.
  if (head.magic() != kLogMagic || count == 0 || count > kMaxDeletedLog) return;
  // With 3 entries: 12 + 36 + 8 = 56 bytes, the hash at 48.
  const uint64_t bytes = headBytes.size() + count * kEntrySize + kLogHashSize;
  if (at + bytes > fileBytes) return;
  std::vector<uint8_t> log(static_cast<size_t>(bytes));
  if (platform::readAt(h.cardfile, at, log).bytes != log.size()) return;
  const size_t hashAt = log.size() - kLogHashSize;
  if (loadLE<uint64_t>(&log[hashAt]) != logHash(std::span(log).first(hashAt))) return;
  // Offsets are only kept here: findDeletedCards takes an entry only for a
  // record it finds unnamed at that offset.
  for (size_t i = 0; i < count; ++i) {
    const CardEntry e(&log[headBytes.size() + i * kEntrySize], kEntrySize);
    CardId id{};
    std::copy(e.cardId().begin(), e.cardId().end(), id.begin());
    h.deletedLog.push_back({e.recordOffset(), id});
  }
}

bool writeDeletedLog(CardfileHandle& h) {
  if (h.deletedLog.empty()) return true;
  std::vector<uint8_t> log(DeletedLogHead::kSize + h.deletedLog.size() * kEntrySize + kLogHashSize);
  DeletedLogHead head(log.data(), DeletedLogHead::kSize);
  head.magic() = kLogMagic;
  head.count() = uint32_t(h.deletedLog.size());
  for (size_t i = 0; i < h.deletedLog.size(); ++i) {
    CardEntry e(&log[DeletedLogHead::kSize + i * kEntrySize], kEntrySize);
    e.recordOffset() = h.deletedLog[i].recordOffset;
    std::copy(h.deletedLog[i].id.begin(), h.deletedLog[i].id.end(), e.cardId().begin());
  }
  const size_t hashAt = log.size() - kLogHashSize;
  storeLE<uint64_t>(&log[hashAt], logHash(std::span(log).first(hashAt)));
  // The place comes from the handle's present header, the same sum readDeletedLog uses, so the
  // table offset and counts must already be those of the closed table.
  const uint64_t at = uint64_t(h.tableOffset()) + tableEnd(h.header());
  return platform::writeAt(h.cardfile, at, log).ok();
}

}  // namespace detail

}  // namespace tv::store

#include "shell/sort_cardfile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/arena.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "store/access.h"
#include "store/card_blocks.h"
#include "store/cardfile.h"

namespace tv::shell {

namespace {

using cards::CardObject;
using cards::ObjectKind;
using platform::Arena;
using platform::ArenaRef;
using platform::FileHandle;
using platform::kNoRef;

constexpr size_t kEntryBytes = store::kEntrySize;
constexpr size_t kPositionBytes = 4;
// The sort file starts with this tag, so that a file left by a stopped sort
// can be told from a user's file of the same name.
constexpr uint8_t kSortFileTag[16] = {'T', 'a', 'l', 'l', 'y', 'v', 'a', 'n', 'e', ' ', 's', 'o', 'r', 't', 0x1A, 0};
constexpr uint64_t kRunsStart = sizeof kSortFileTag;
constexpr unsigned kMaxSortFileNumber = 255;
constexpr size_t kMaxWindowBytes = size_t(1) << 20;
constexpr size_t kMaxSlotBytes = size_t(256) << 10;
constexpr size_t kMinSlotRecords = 4;
// Left free for the table edit's own buffer (which works in pieces of
// 192 bytes at the least).
constexpr size_t kEditReserveBytes = 65536;
constexpr size_t kMinEditReserveBytes = 384;

// How a key's bytes become sort-record bytes that compare as unsigned
// bytes, first to last.
enum class Coding : uint8_t { FoldedText, Bytes, Signed16, Signed32, Unsigned32, Double };

struct KeyField {
  uint32_t offset = 0;  // in the record
  uint32_t bytes = 0;   // of the key value, as encoded
  Coding coding = Coding::Bytes;
};

std::optional<KeyField> keyFieldOf(const CardObject& o, size_t recordBytes, bool exactCase) {
  KeyField f;
  f.offset = uint32_t(o.valueOffset() + (o.isList() && cards::isListableKind(o.kind()) ? cards::kListHeaderSize : 0));
  switch (o.kind()) {
    case ObjectKind::Text:
      f.bytes = o.width();
      f.coding = exactCase ? Coding::Bytes : Coding::FoldedText;
      break;
    case ObjectKind::CheckBoxes:
      f.bytes = o.hasDisplay(cards::DisplayFlag::kManyBoxes) ? (uint32_t(o.count()) + 7) / 8 : 1;
      break;
    case ObjectKind::ShortNumber: f.bytes = 2, f.coding = Coding::Signed16; break;
    case ObjectKind::LongNumber: f.bytes = 4, f.coding = Coding::Signed32; break;
    case ObjectKind::Picture: f.bytes = 4, f.coding = Coding::Unsigned32; break;
    case ObjectKind::DecimalNumber: f.bytes = 8, f.coding = Coding::Double; break;
    case ObjectKind::LinkButton: f.bytes = uint32_t(cards::kLinkValueSize); break;
    default: return std::nullopt;
  }
  if (uint64_t(f.offset) + f.bytes > recordBytes) return std::nullopt;
  return f;
}

void storeBE(uint8_t* p, uint64_t v, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * (bytes - 1 - i)));
}

// Writes the sort bytes of one card's keys.
void encodeKeys(std::span<const KeyField> keys, const uint8_t* record, uint8_t* out) {
  for (const KeyField& k : keys) {
    const uint8_t* v = record + k.offset;
    switch (k.coding) {
      case Coding::FoldedText:
        // 40h..7Fh lose bit 5: a-z sort as A-Z, 60h and 7Bh..7Fh as 40h and 5Bh..5Fh.
        for (uint32_t i = 0; i < k.bytes; ++i) out[i] = (v[i] & 0xC0) == 0x40 ? uint8_t(v[i] & ~0x20) : v[i];
        break;
      case Coding::Bytes: std::memcpy(out, v, k.bytes); break;
      case Coding::Signed16: storeBE(out, loadLE<uint16_t>(v) ^ 0x8000u, 2); break;
      case Coding::Signed32: storeBE(out, loadLE<uint32_t>(v) ^ 0x80000000u, 4); break;
      case Coding::Unsigned32: storeBE(out, loadLE<uint32_t>(v), 4); break;
      case Coding::Double: {
        // Sign bit set: smaller than any clear one, and among negatives
        // the larger bit pattern is the smaller number.
        uint64_t bits = loadLE<uint64_t>(v);
        bits = (bits >> 63) != 0 ? ~bits : bits | (uint64_t(1) << 63);
        storeBE(out, bits, 8);
        break;
      }
    }
    out += k.bytes;
  }
}

bool isKeyNameEnd(uint8_t c) { return c == '\\' || c <= 13; }

bool sameKeyName(std::string_view a, std::string_view b) {
  while (!a.empty() && a.back() == ' ') a.remove_suffix(1);
  while (!b.empty() && b.back() == ' ') b.remove_suffix(1);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if ((uint8_t(a[i]) & ~0x20) != (uint8_t(b[i]) & ~0x20)) return false;
  return true;
}

// A sort record: the encoded keys, the card's table position (big-endian,
// so equal keys keep their order), then its table entry.
struct Layout {
  size_t keyBytes = 0;
  size_t compareBytes() const { return keyBytes + kPositionBytes; }
  size_t recordBytes() const { return keyBytes + kPositionBytes + kEntryBytes; }
  size_t entryAt() const { return keyBytes + kPositionBytes; }
};

// Eight bytes from `at` as a number that orders as they do (zeros past
// `bytes`), for quick comparisons.
uint64_t wordAt(const uint8_t* record, size_t at, size_t bytes) {
  uint8_t b[8] = {};
  if (at < bytes) std::memcpy(b, record + at, std::min<size_t>(8, bytes - at));
  uint64_t v = 0;
  for (uint8_t x : b) v = (v << 8) | x;
  return v;
}
uint64_t prefixOf(const uint8_t* record, size_t compareBytes) { return wordAt(record, 0, compareBytes); }

// What an in-memory sort moves: the first 24 key bytes, so that most
// comparisons never reach the sort records, and the card's place in the
// run, which is its table order.
constexpr size_t kInlineKeyWords = 3;
struct SortItem {
  uint64_t key[kInlineKeyWords];
  uint32_t index;
  uint32_t spare;
};
static_assert(sizeof(SortItem) == 32);

// The sort file: made exclusively beside the cardfile, tagged, locked
// while it is in use, and deleted whatever happens.
class SortFile {
 public:
  ~SortFile() { remove(); }
  SortFile() = default;
  SortFile(const SortFile&) = delete;
  SortFile& operator=(const SortFile&) = delete;

  bool make(const std::string& cardfilePath) {
    for (unsigned n = 1; n <= kMaxSortFileNumber; ++n) {
      const std::string candidate = store::temporaryFileName(cardfilePath, "~LS~", n);
      FileHandle probe = platform::kNoFile;
      platform::FileError e = platform::openFile(candidate, platform::FileMode::Read, probe);
      if (e == platform::FileError::None) {
        platform::closeFile(probe);
        taken_.push_back(candidate);
        continue;
      }
      if (e == platform::FileError::Access) continue;
      if (e != platform::FileError::NotFound) return false;
      e = platform::openFile(candidate, platform::FileMode::CreateNew, fd_);
      if (e == platform::FileError::Exists || e == platform::FileError::Access) continue;
      if (e != platform::FileError::None) return false;
      name_ = candidate;
      platform::lockFile(fd_);
      // It holds the cards' keys: never more readable than the cardfile.
      platform::takeModeOf(cardfilePath, fd_);
      return platform::writeAt(fd_, 0, kSortFileTag).ok();
    }
    return false;
  }

  FileHandle fd() const { return fd_; }
  const std::string& name() const { return name_; }

  // Deleted while still open and locked, so that no other sort takes it
  // for a stale one and no file made later under the name goes instead.
  void remove() {
    if (fd_ == platform::kNoFile) return;
    platform::deleteFile(name_);
    platform::closeFile(fd_);
  }

  // Sort files of earlier sorts that were stopped: tagged (or still empty:
  // stopped before the tag was written), and locked by no sort that runs.
  void removeStale() const {
    for (const std::string& name : taken_) {
      FileHandle f = platform::kNoFile;
      if (platform::openFile(name, platform::FileMode::Read, f) != platform::FileError::None) continue;
      uint8_t tag[sizeof kSortFileTag] = {};
      const platform::IoResult got = platform::readAt(f, 0, tag);
      const bool tagged = got.bytes == sizeof tag && std::memcmp(tag, kSortFileTag, sizeof tag) == 0;
      const bool ours = got.ok() && (got.bytes == 0 || tagged) && platform::lockFile(f) == platform::FileError::None;
      if (ours) platform::deleteFile(name);
      platform::closeFile(f);
    }
  }

 private:
  FileHandle fd_ = platform::kNoFile;
  std::string name_;
  std::vector<std::string> taken_;
};

// One run of a merge: its sort records in the sort file, read through a
// slot of the work memory.
struct RunCursor {
  uint64_t next = 0;    // file position of the next record not yet read
  uint64_t unread = 0;  // records not yet read
  uint8_t* slot = nullptr;
  size_t slotRecords = 0;
  size_t have = 0, at = 0;  // records in the slot, the current one
  uint64_t prefix = 0;
  const uint8_t* current() const { return slot + at * recordSize; }
  size_t recordSize = 0;
};

struct Run {
  uint64_t position = 0;  // in the sort file
  uint64_t count = 0;
};

// Merges runs of the sort file: next() gives their records in order.
class Merger {
 public:
  Merger(FileHandle file, const Layout& layout, std::span<const Run> runs, uint8_t* memory, size_t slotRecords)
      : file_(file), layout_(layout), cursors_(runs.size()) {
    const size_t s = layout.recordBytes();
    for (size_t i = 0; i < runs.size(); ++i) {
      RunCursor& c = cursors_[i];
      c.next = runs[i].position;
      c.unread = runs[i].count;
      c.slot = memory + i * slotRecords * s;
      c.slotRecords = slotRecords;
      c.recordSize = s;
      if (!refill(c)) return;
      if (c.have > 0) heap_.push_back(uint32_t(i));
    }
    for (size_t i = heap_.size() / 2; i-- > 0;) siftDown(i);
  }

  bool failed() const { return failed_; }

  // The smallest record left, or null when all are taken (or a read failed).
  const uint8_t* peek() const { return failed_ || heap_.empty() ? nullptr : cursors_[heap_[0]].current(); }

  void advance() {
    RunCursor& c = cursors_[heap_[0]];
    if (++c.at == c.have && !refill(c)) return;
    if (c.have == 0) {
      heap_[0] = heap_.back();
      heap_.pop_back();
    } else {
      c.prefix = prefixOf(c.current(), layout_.compareBytes());
    }
    if (!heap_.empty()) siftDown(0);
  }

 private:
  bool refill(RunCursor& c) {
    c.at = 0;
    c.have = size_t(std::min<uint64_t>(c.unread, c.slotRecords));
    if (c.have > 0) {
      const size_t bytes = c.have * c.recordSize;
      if (platform::readAt(file_, c.next, {c.slot, bytes}).bytes != bytes) {
        failed_ = true;
        return false;
      }
      c.next += bytes;
      c.unread -= c.have;
      c.prefix = prefixOf(c.current(), layout_.compareBytes());
    }
    return true;
  }

  bool less(uint32_t a, uint32_t b) const {
    const RunCursor &x = cursors_[a], &y = cursors_[b];
    if (x.prefix != y.prefix) return x.prefix < y.prefix;
    return std::memcmp(x.current(), y.current(), layout_.compareBytes()) < 0;
  }

  void siftDown(size_t i) {
    const size_t n = heap_.size();
    for (;;) {
      size_t smallest = i;
      const size_t l = 2 * i + 1, r = l + 1;
      if (l < n && less(heap_[l], heap_[smallest])) smallest = l;
      if (r < n && less(heap_[r], heap_[smallest])) smallest = r;
      if (smallest == i) return;
      std::swap(heap_[i], heap_[smallest]);
      i = smallest;
    }
  }

  FileHandle file_;
  Layout layout_;
  std::vector<RunCursor> cursors_;
  std::vector<uint32_t> heap_;
  bool failed_ = false;
};

class Sorter {
 public:
  Sorter(store::CardfileHandle& h, uint16_t options, SortStats& stats)
      : h_(h), arena_(h.arena), exactCase_((options & SortOption::kExactCase) != 0), stats_(stats) {}

  SortResult run(std::span<const uint8_t> keyList) {
    if (!h_.isOpen()) return SortResult{uint8_t(store::CheckAccess(h_, store::Access::kEditing))};
    if (arena_ == nullptr) return SortResult::kNoMemory;
    const cards::Card design = cards::cardInArena(*arena_, h_.cardInUse);
    const std::span<const uint8_t> text =
        keyList.size() > cards::kListHeaderSize ? keyList.subspan(cards::kListHeaderSize) : std::span<const uint8_t>{};
    const std::vector<int> matched = matchSortKeys(design, text);
    for (int index : matched)
      if (auto f = keyFieldOf(design.object(index), h_.recordBytes, exactCase_)) keys_.push_back(*f);
    if (keys_.empty()) return SortResult::kNoKeys;
    stats_.keys = uint32_t(keys_.size());

    // The key objects' records, in a block of their own while the sort runs.
    const ArenaRef keyBlock = arena_->allocate(platform::paragraphsFor(2 + matched.size() * cards::kObjectRecordSize));
    if (keyBlock == kNoRef) return SortResult::kShortWrite;
    platform::ArenaBlock keyGuard(*arena_, keyBlock);
    storeLE<uint16_t>(arena_->ptr(keyBlock), uint16_t(matched.size()));
    for (size_t i = 0; i < matched.size(); ++i) {
      const CardObject o = design.object(matched[i]);
      std::memcpy(arena_->ptr(keyBlock) + 2 + i * cards::kObjectRecordSize, o.data(), o.size());
    }

    if (uint16_t code = store::CheckAccess(h_, store::Access::kEditing)) return SortResult{uint8_t(code)};
    // Nothing to put in order.
    if (h_.cardCount() <= 1) return SortResult::kSorted;

    for (const KeyField& k : keys_) layout_.keyBytes += k.bytes;
    const SortResult result = sortInWorkMemory();
    // Whatever happened, the current number shows the card now standing there.
    store::MoveToCard(h_, store::MoveMode::kNumber, h_.currentIndex + 1);
    return result;
  }

 private:
  SortResult sortInWorkMemory() {
    const uint64_t cardCount = h_.cardCount();
    const size_t s = layout_.recordBytes();
    const size_t perCard = s + sizeof(SortItem);
    const size_t largest = size_t(arena_->largestFreeParagraphs()) * platform::kParagraph;
    const size_t reserve = std::clamp(largest / 8, kMinEditReserveBytes, kEditReserveBytes);
    if (largest <= reserve) return SortResult::kNoMemory;
    const size_t usable = largest - reserve;
    // The record window: whole records read at once, entries read in
    // pieces, sorted runs written out.
    // At least room for the block reader's one card (entry, key, record).
    const size_t least = std::max<size_t>({h_.recordBytes + kEntryBytes + 8, s, kEntryBytes * 16});
    const uint64_t spread = cardCount * std::max<size_t>(h_.recordBytes, s);
    const size_t window = roundUp(std::max<size_t>(least, std::min<uint64_t>({kMaxWindowBytes, usable / 16, spread})));
    const uint64_t wanted = uint64_t(window) + cardCount * perCard;
    const size_t bytes =
        size_t(std::min<uint64_t>(usable / platform::kParagraph * platform::kParagraph,
                                  (wanted + platform::kParagraph - 1) / platform::kParagraph * platform::kParagraph));
    if (bytes <= window) return SortResult::kNoMemory;
    // Fewer than three cards at a time cannot be merged, but a cardfile of
    // two cards that both fit needs no merging.
    const uint64_t fit = (bytes - window) / perCard;
    if (fit <= 2 && fit < cardCount) return SortResult::kNoMemory;
    const uint64_t runLength = std::min<uint64_t>(fit, cardCount);
    const ArenaRef work = arena_->allocate(uint32_t(bytes / platform::kParagraph));
    if (work == kNoRef) return SortResult::kNoMemory;
    platform::ArenaBlock workGuard(*arena_, work);
    uint8_t* base = arena_->ptr(work);
    window_ = {base, window};
    items_ = reinterpret_cast<SortItem*>(base + window);
    records_ = base + window + runLength * sizeof(SortItem);
    memory_ = {base, bytes};
    stats_.runLength = uint32_t(runLength);

    if (!sortFile_.make(h_.cardfileName)) return SortResult::kSortFileFailed;
    stats_.sortFileName = sortFile_.name();

    SortResult result = SortResult::kSorted;
    if (runLength >= cardCount) {
      // One run: its order goes straight into the table.
      stats_.runs = 1;
      if (!formRun(0, uint32_t(cardCount))) {
        result = SortResult::kSortFileFailed;
      } else {
        result = copyBack([this, at = size_t(0)](std::span<uint8_t> out) mutable {
          for (size_t e = 0; e < out.size(); e += kEntryBytes, ++at)
            std::memcpy(&out[e], records_ + size_t(items_[at].index) * layout_.recordBytes() + layout_.entryAt(),
                        kEntryBytes);
          return true;
        });
      }
    } else {
      result = sortInRuns(uint32_t(runLength));
    }
    sortFile_.remove();
    workGuard.reset();
    if (result == SortResult::kSorted) sortFile_.removeStale();
    return result;
  }

  static size_t roundUp(size_t n) { return (n + 15) / 16 * 16; }

  // Reads the entries and key values of cards [first, first + m) through
  // the store's block reader (the window is its memory) and sorts them in
  // memory: items_[0..m) then name their records in order.
  bool formRun(uint32_t first, uint32_t m) {
    const size_t s = layout_.recordBytes();
    store::HandleRecords source(h_);
    store::CardBlocks blocks(source, window_, first);
    uint32_t done = 0;
    while (done < m && blocks.next()) {
      const uint32_t n = std::min(blocks.count(), m - done);
      for (uint32_t i = 0; i < n; ++i) {
        uint8_t* record = records_ + size_t(done + i) * s;
        storeBE(record + layout_.keyBytes, uint64_t(first) + done + i, kPositionBytes);
        std::memcpy(record + layout_.entryAt(), blocks.entry(i).bytes().data(), kEntryBytes);
        encodeKeys(keys_, blocks.record(i), record);
      }
      done += n;
    }
    if (done < m) return false;
    for (uint32_t i = 0; i < m; ++i) items_[i].index = i;
    sortItems(items_, items_ + m, 0);
    return true;
  }

  // Sorts the items by the key bytes from `at` on, then by their place:
  // the next key bytes are loaded only for items still equal on these.
  void sortItems(SortItem* begin, SortItem* end, size_t at) {
    const size_t kb = layout_.keyBytes, s = layout_.recordBytes();
    for (SortItem* i = begin; i != end; ++i) {
      const uint8_t* record = records_ + size_t(i->index) * s;
      for (size_t w = 0; w < kInlineKeyWords; ++w) i->key[w] = wordAt(record, at + 8 * w, kb);
    }
    const auto sameKey = [](const SortItem& a, const SortItem& b) {
      return std::equal(a.key, a.key + kInlineKeyWords, b.key);
    };
    std::sort(begin, end, [&](const SortItem& a, const SortItem& b) {
      for (size_t w = 0; w < kInlineKeyWords; ++w)
        if (a.key[w] != b.key[w]) return a.key[w] < b.key[w];
      return a.index < b.index;
    });
    const size_t next = at + kInlineKeyWords * 8;
    if (next >= kb) return;
    for (SortItem* group = begin; group != end;) {
      SortItem* groupEnd = group + 1;
      while (groupEnd != end && sameKey(*group, *groupEnd)) ++groupEnd;
      if (groupEnd - group > 1) sortItems(group, groupEnd, next);
      group = groupEnd;
    }
  }

  bool writeRecords(uint64_t& position, const uint8_t* from, size_t bytes) {
    if (!platform::writeAt(sortFile_.fd(), position, {from, bytes}).ok()) return false;
    position += bytes;
    return true;
  }

  // Sorted runs to the sort file, then merge passes; the last pass makes
  // the new table.
  SortResult sortInRuns(uint32_t runLength) {
    const uint64_t cardCount = h_.cardCount();
    const size_t s = layout_.recordBytes();
    const size_t perWrite = window_.size() / s;
    std::vector<Run> runs;
    uint64_t position = kRunsStart;
    for (uint64_t first = 0; first < cardCount; first += runLength) {
      const uint32_t m = uint32_t(std::min<uint64_t>(runLength, cardCount - first));
      if (!formRun(uint32_t(first), m)) return SortResult::kSortFileFailed;
      runs.push_back({position, m});
      for (uint32_t done = 0; done < m;) {
        const size_t n = std::min<size_t>(perWrite, m - done);
        for (size_t i = 0; i < n; ++i)
          std::memcpy(window_.data() + i * s, records_ + size_t(items_[done + i].index) * s, s);
        if (!writeRecords(position, window_.data(), n * s)) return SortResult::kSortFileFailed;
        done += uint32_t(n);
      }
    }
    stats_.runs = uint32_t(runs.size());

    // Two regions of the sort file take turns as input and output.
    const uint64_t regionBytes = cardCount * s;
    uint64_t output = kRunsStart + regionBytes;
    for (;;) {
      const MergeShape shape = mergeShape(runs.size());
      stats_.mergeWidth = std::max(stats_.mergeWidth, uint32_t(shape.width));
      ++stats_.mergePasses;
      if (runs.size() <= shape.width) break;
      std::vector<Run> merged;
      uint64_t at = output;
      for (size_t g = 0; g < runs.size(); g += shape.width) {
        const size_t n = std::min(shape.width, runs.size() - g);
        const Run out{at, mergeGroup(std::span<const Run>(runs).subspan(g, n), shape, at)};
        if (out.count == 0) return SortResult::kSortFileFailed;
        merged.push_back(out);
      }
      runs = std::move(merged);
      output = output == kRunsStart ? kRunsStart + regionBytes : kRunsStart;
    }
    const MergeShape shape = mergeShape(runs.size());
    Merger merger(sortFile_.fd(), layout_, runs, memory_.data(), shape.slotRecords);
    const SortResult result = copyBack([&](std::span<uint8_t> out) {
      for (size_t e = 0; e < out.size(); e += kEntryBytes) {
        const uint8_t* record = merger.peek();
        if (record == nullptr) return false;
        std::memcpy(&out[e], record + layout_.entryAt(), kEntryBytes);
        merger.advance();
      }
      return !merger.failed();
    });
    return result;
  }

  struct MergeShape {
    size_t width = 2;        // runs merged at once
    size_t slotRecords = 1;  // records each run's slot holds
    size_t outRecords = 1;   // records the output buffer holds
  };

  // How the work memory serves a merge of `runs` runs: an output buffer and
  // one slot per run, each of several records where memory allows.
  MergeShape mergeShape(size_t runs) const {
    const size_t s = layout_.recordBytes();
    MergeShape m;
    m.outRecords = std::max<size_t>(1, std::min(memory_.size() / 8, kMaxSlotBytes) / s);
    const size_t slots = memory_.size() - m.outRecords * s;
    const size_t fair = slots / (runs * s);
    m.slotRecords =
        std::clamp(fair, std::min(kMinSlotRecords, slots / (2 * s)), std::max<size_t>(1, kMaxSlotBytes / s));
    m.slotRecords = std::max<size_t>(m.slotRecords, 1);
    m.width = std::clamp<size_t>(slots / (m.slotRecords * s), 2, runs);
    return m;
  }

  // Merges `group` into one run written from `at` on; its record count, 0
  // when a read or write failed.
  uint64_t mergeGroup(std::span<const Run> group, const MergeShape& shape, uint64_t& at) {
    const size_t s = layout_.recordBytes();
    uint8_t* out = memory_.data() + memory_.size() - shape.outRecords * s;
    Merger merger(sortFile_.fd(), layout_, group, memory_.data(), shape.slotRecords);
    uint64_t written = 0;
    size_t fill = 0;
    for (const uint8_t* record; (record = merger.peek()) != nullptr; merger.advance()) {
      std::memcpy(out + fill * s, record, s);
      if (++fill == shape.outRecords) {
        if (!writeRecords(at, out, fill * s)) return 0;
        written += fill;
        fill = 0;
      }
    }
    if (merger.failed() || (fill > 0 && !writeRecords(at, out, fill * s))) return 0;
    return written + fill;
  }

  SortResult copyBack(const store::EntryMaker& make) {
    switch (store::replaceCardEntries(h_, make)) {
      case store::CardCode::kOk: return SortResult::kSorted;
      case store::CardCode::kOther: return SortResult::kReadFailed;  // a bad read, or a bad entry read
      case store::CardCode::kNoMemory: return SortResult::kNoMemory;
      default: return SortResult::kShortWrite;
    }
  }

  store::CardfileHandle& h_;
  Arena* arena_;
  const bool exactCase_;
  SortStats& stats_;
  std::vector<KeyField> keys_;
  Layout layout_;
  SortFile sortFile_;
  std::span<uint8_t> window_, memory_;
  SortItem* items_ = nullptr;
  uint8_t* records_ = nullptr;
};

}  // namespace

std::vector<int> matchSortKeys(const cards::Card& design, std::span<const uint8_t> keyText) {
  std::vector<int> keys;
  size_t i = 0;
  while (i < keyText.size() && keyText[i] != 0) {
    if (isKeyNameEnd(keyText[i])) {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < keyText.size() && !isKeyNameEnd(keyText[i])) ++i;
    const std::string_view name(reinterpret_cast<const char*>(keyText.data() + start), i - start);
    for (int o = 0; o < design.objectCount(); ++o) {
      const CardObject object = design.object(o);
      if (object.kind() != ObjectKind::Button && !object.isCompact() && sameKeyName(object.name(), name)) {
        keys.push_back(o);
        break;
      }
    }
  }
  return keys;
}

std::vector<uint8_t> makeKeyList(const std::vector<std::string>& names) {
  std::vector<uint8_t> list(cards::kListHeaderSize, 0);
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list.insert(list.end(), {cards::kLf, cards::kCr});
    list.insert(list.end(), names[i].begin(), names[i].end());
  }
  list.push_back(0);
  cards::ListHeader header(list.data(), cards::kListHeaderSize);
  header.dataLength() = uint16_t(std::min<size_t>(list.size() - cards::kListHeaderSize, 0xFFFF));
  header.lineCount() = uint16_t(names.size());
  header.capacity() = uint16_t(std::max<size_t>(names.size(), kMaxSortKeys));
  return list;
}

SortResult SortCardfile(store::CardfileHandle& handle, std::span<const uint8_t> keyList, uint16_t options,
                        SortStats* stats) {
  SortStats local;
  if (stats) *stats = {};
  Sorter sorter(handle, options, stats ? *stats : local);
  return sorter.run(keyList);
}

}  // namespace tv::shell

// The table in memory and the table file's record of edits (below), and
// the older journal: a table file an earlier program left may end with one
// journal record of an edit that shifted the table in place (its saved
// bytes behind the table, both headers). Recovery reads that first: with
// the old header on disk the saved bytes go back; with a header torn
// between old and new, the new one is written.
#include "store/private/table.h"

#include <algorithm>
#include <cstring>

#include "store/work_files.h"

namespace tv::store::detail {
using platform::FileError;
using platform::FileHandle;

namespace {

constexpr uint64_t kJournalMagic = 0x314E524A574C5654ull;  // "TVLWJRN1"

struct JournalRecord : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kSize = 112;
  TV_FIELD(uint64_t, magic, 0)
  TV_FIELD(uint64_t, position, 8)
  TV_FIELD(uint32_t, removeBytes, 16)
  TV_FIELD(uint32_t, insertBytes, 20)
  TV_FIELD(uint64_t, savedBytes, 24)
  TV_FIELD(uint64_t, scratchPosition, 32)
  TV_FIELD(uint64_t, savedHash, 40)
  TV_BYTES(oldHeader, 48, 26)
  TV_BYTES(newHeader, 74, 26)
  TV_FIELD(uint64_t, recordHash, 104)
};

struct Hash {
  uint64_t h = 0xcbf29ce484222325ull;
  void add(std::span<const uint8_t> bytes) {
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  }
};

uint64_t recordHash(const JournalRecord& r) {
  Hash h;
  h.add(r.bytes().first(104));
  return h.h;
}

bool writeWhole(FileHandle f, uint64_t pos, std::span<const uint8_t> bytes) {
  return platform::writeAt(f, pos, bytes).ok();
}

}  // namespace

namespace {
size_t workLimit = kMaxWorkBytes;
}

void setWorkBufferLimit(size_t bytes) { workLimit = std::clamp<size_t>(bytes, 192, kMaxWorkBytes); }

WorkBuffer::WorkBuffer(platform::Arena* arena, bool fallback) : arena_(arena) {
  if (arena_ != nullptr) {
    uint32_t paragraphs =
        std::min<uint32_t>(arena_->largestFreeParagraphs(), uint32_t(workLimit / platform::kParagraph));
    // Whole entries and whole paragraphs: 12 x 16 = 192 bytes per step.
    size_t bytes = (size_t(paragraphs) * platform::kParagraph) / 192 * 192;
    if (bytes >= 192) {
      block_ = platform::ArenaBlock::allocate(*arena_, uint32_t(bytes / platform::kParagraph));
      if (block_) bytes_ = std::span<uint8_t>(block_.data(), bytes);
    }
  }
  if (bytes_.empty() && fallback) bytes_ = std::span<uint8_t>(small_.data(), small_.size());
}

WorkBuffer::~WorkBuffer() = default;

HeaderBytes diskHeader(const HeaderBytes& memory) {
  HeaderBytes d = memory;
  CardfileHeader h(d.data(), d.size());
  h.magic() = kCardfileMagic;
  h.flags() = uint16_t(h.flags() & ~HeaderFlag::kOwnsDesign);
  return d;
}

uint64_t tableEnd(const CardfileHeader& h) {
  return tableBytes(h.cardCount(), h.pictureCount(), h.reservedCount()) + kPasswordBlockSize;
}

bool copyBytes(FileHandle from, uint64_t fromPos, FileHandle to, uint64_t toPos, uint64_t count,
               std::span<uint8_t> buffer) {
  uint64_t done = 0;
  while (done < count) {
    size_t n = size_t(std::min<uint64_t>(buffer.size(), count - done));
    if (platform::readAt(from, fromPos + done, buffer.first(n)).bytes != n) return false;
    if (!writeWhole(to, toPos + done, buffer.first(n))) return false;
    done += n;
  }
  return true;
}

namespace {

// Reads [position, position + out.size()) of a table whose bytes from
// `split` on lie at `splitSource` of `f`; the number of bytes read.
size_t readSplit(FileHandle f, uint64_t split, uint64_t splitSource, uint64_t position, std::span<uint8_t> out) {
  size_t done = 0;
  if (position < split) {
    const size_t n = size_t(std::min<uint64_t>(out.size(), split - position));
    const platform::IoResult r = platform::readAt(f, position, out.first(n));
    if (!r.ok() || r.bytes != n) return r.ok() ? r.bytes : 0;
    done = n;
  }
  if (done == out.size()) return done;
  const platform::IoResult r = platform::readAt(f, position + done - split + splitSource, out.subspan(done));
  return r.ok() ? done + r.bytes : done;
}

bool writeDiskHeader(FileHandle cardfile, const HeaderBytes& memory) {
  HeaderBytes d = diskHeader(memory);
  return writeWhole(cardfile, 0, d);
}

bool readJournal(FileHandle table, std::array<uint8_t, JournalRecord::kSize>& bytes, uint64_t& fileBytes) {
  if (platform::fileSize(table, fileBytes) != FileError::None) return false;
  if (fileBytes < JournalRecord::kSize) return false;
  if (platform::readAt(table, fileBytes - JournalRecord::kSize, bytes).bytes != bytes.size()) return false;
  JournalRecord r(bytes.data(), bytes.size());
  if (r.magic() != kJournalMagic || r.recordHash() != recordHash(r)) return false;
  // The record says where it lies; it must be the file's end. Its counts
  // must hold together too: recovery shifts and cuts the file by them.
  uint64_t end = r.scratchPosition() + r.savedBytes();
  return end >= r.scratchPosition() && end == fileBytes - JournalRecord::kSize && r.position() <= r.scratchPosition() &&
         r.savedBytes() <= r.scratchPosition() - r.position() && r.removeBytes() <= r.savedBytes();
}

}  // namespace

JournalOutcome readJournalState(FileHandle cardfile, FileHandle table, HeaderBytes& header, uint64_t& split,
                                uint64_t& splitSource) {
  std::array<uint8_t, JournalRecord::kSize> bytes{};
  uint64_t fileBytes = 0;
  if (platform::readAt(cardfile, 0, header).bytes != header.size()) return JournalOutcome::Broken;
  if (!readJournal(table, bytes, fileBytes)) return JournalOutcome::None;
  JournalRecord r(bytes.data(), bytes.size());
  auto same = [&](std::span<const uint8_t> a) { return std::equal(a.begin(), a.end(), header.begin()); };
  if (same(r.oldHeader())) {
    // Not committed: the saved bytes must be whole to stand for the table.
    std::array<uint8_t, kFallbackWorkBytes> buffer{};
    Hash h;
    for (uint64_t done = 0; done < r.savedBytes();) {
      size_t n = size_t(std::min<uint64_t>(buffer.size(), r.savedBytes() - done));
      if (platform::readAt(table, r.scratchPosition() + done, std::span(buffer).first(n)).bytes != n)
        return JournalOutcome::Broken;
      h.add(std::span(buffer).first(n));
      done += n;
    }
    if (h.h != r.savedHash()) return JournalOutcome::Broken;
    split = r.position();
    splitSource = r.scratchPosition();
    return JournalOutcome::RolledBack;
  }
  split = r.position() + r.insertBytes() + (r.savedBytes() - r.removeBytes());  // the new table's end
  splitSource = 0;
  if (same(r.newHeader())) return JournalOutcome::Stale;
  // A header write cut short: its first bytes new, the rest old. The table
  // was whole before the header was written, so the edit stands.
  for (size_t k = 1; k < kHeaderSize; ++k) {
    if (std::equal(header.begin(), header.begin() + k, r.newHeader().begin()) &&
        std::equal(header.begin() + k, header.end(), r.oldHeader().begin() + k)) {
      std::copy(r.newHeader().begin(), r.newHeader().end(), header.begin());
      return JournalOutcome::RolledForward;
    }
  }
  split = 0;
  return JournalOutcome::Stale;  // a record of an edit long since followed by others
}

JournalOutcome applyJournal(FileHandle cardfile, FileHandle table, HeaderBytes& header) {
  uint64_t split = 0, source = 0;
  const JournalOutcome o = readJournalState(cardfile, table, header, split, source);
  switch (o) {
    case JournalOutcome::RolledBack: {
      std::array<uint8_t, kFallbackWorkBytes> small{};
      // The saved bytes go back over the table from the edit's position.
      const uint64_t saved = [&] {
        uint64_t fileBytes = 0;
        platform::fileSize(table, fileBytes);
        return fileBytes - JournalRecord::kSize - source;
      }();
      if (!copyBytes(table, source, table, split, saved, small) ||
          platform::truncateFile(table, split + saved) != FileError::None)
        return JournalOutcome::Broken;
      return o;
    }
    case JournalOutcome::RolledForward:
      if (!writeWhole(cardfile, 0, header)) return JournalOutcome::Broken;
      platform::truncateFile(table, split);
      return o;
    case JournalOutcome::Stale:
      if (split != 0) platform::truncateFile(table, split);
      return o;
    default: return o;
  }
}

// --- the table in memory ---

TableImage::Place TableImage::locate(uint64_t position) const {
  // From the last piece found when the position lies at or behind it (a
  // walk through the table), else from the start.
  size_t c = 0;
  uint64_t start = 0;
  if (lastChunk_ < chunks_.size() && position >= lastStart_) {
    c = lastChunk_;
    start = lastStart_;
  }
  while (c + 1 < chunks_.size() && position - start >= chunks_[c].size()) {
    start += chunks_[c].size();
    ++c;
  }
  lastChunk_ = c;
  lastStart_ = start;
  return {c, size_t(position - start)};
}

size_t TableImage::read(uint64_t position, std::span<uint8_t> out) const {
  if (position >= size_ || out.empty()) return 0;
  Place p = locate(position);
  size_t done = 0;
  while (done < out.size() && p.chunk < chunks_.size()) {
    const std::vector<uint8_t>& c = chunks_[p.chunk];
    const size_t n = std::min(out.size() - done, c.size() - p.offset);
    std::memcpy(out.data() + done, c.data() + p.offset, n);
    done += n;
    ++p.chunk;
    p.offset = 0;
  }
  return done;
}

namespace {
constexpr size_t kPieceBytes = 32760;  // whole entries
}

void TableImage::replace(uint64_t position, uint64_t removeBytes, std::span<const uint8_t> insert) {
  if (chunks_.empty()) chunks_.emplace_back();
  const Place first = locate(position);
  // The piece where the removed bytes end.
  size_t last = first.chunk;
  uint64_t endOffset = first.offset + removeBytes;
  while (endOffset > chunks_[last].size() && last + 1 < chunks_.size()) {
    endOffset -= chunks_[last].size();
    ++last;
  }
  std::vector<uint8_t>& c = chunks_[first.chunk];
  const auto at = std::ptrdiff_t(first.offset);
  if (last == first.chunk) {
    c.erase(c.begin() + at, c.begin() + std::ptrdiff_t(endOffset));
    c.insert(c.begin() + at, insert.begin(), insert.end());
  } else {
    const std::vector<uint8_t>& tail = chunks_[last];
    c.resize(first.offset);
    c.insert(c.end(), insert.begin(), insert.end());
    c.insert(c.end(), tail.begin() + std::ptrdiff_t(endOffset), tail.end());
    chunks_.erase(chunks_.begin() + std::ptrdiff_t(first.chunk) + 1, chunks_.begin() + std::ptrdiff_t(last) + 1);
  }
  size_ = size_ - removeBytes + insert.size();
  settle(first.chunk);
}

// Keeps pieces near their size: a grown one is cut up, an empty one goes,
// a small one joins the next.
void TableImage::settle(size_t chunk) {
  lastChunk_ = 0;
  lastStart_ = 0;
  std::vector<uint8_t>& c = chunks_[chunk];
  if (c.size() > 2 * kPieceBytes) {
    std::vector<std::vector<uint8_t>> pieces;
    for (size_t at = 0; at < c.size(); at += kPieceBytes) {
      const size_t n = std::min(kPieceBytes, c.size() - at);
      pieces.emplace_back(c.begin() + std::ptrdiff_t(at), c.begin() + std::ptrdiff_t(at + n));
    }
    chunks_.erase(chunks_.begin() + std::ptrdiff_t(chunk));
    chunks_.insert(chunks_.begin() + std::ptrdiff_t(chunk), std::make_move_iterator(pieces.begin()),
                   std::make_move_iterator(pieces.end()));
    return;
  }
  if (c.empty() && chunks_.size() > 1) {
    chunks_.erase(chunks_.begin() + std::ptrdiff_t(chunk));
    return;
  }
  if (c.size() < kPieceBytes / 4 && chunk + 1 < chunks_.size() && c.size() + chunks_[chunk + 1].size() <= kPieceBytes) {
    c.insert(c.end(), chunks_[chunk + 1].begin(), chunks_[chunk + 1].end());
    chunks_.erase(chunks_.begin() + std::ptrdiff_t(chunk) + 1);
  }
}

bool TableImage::forEachPiece(const std::function<bool(std::span<const uint8_t>)>& each) const {
  for (const std::vector<uint8_t>& c : chunks_)
    if (!c.empty() && !each(c)) return false;
  return true;
}

// --- the table file: the table as at the session's first change, then a
// record of every edit since ---
//
// While the cardfile is open its table lives in memory. The table file
// starts with a 32-byte preamble (magic, the base table's length, a hash),
// the base table, and then one record per edit, appended: the position,
// the bytes removed and inserted, the headers before and after, a hash. An
// edit costs its own bytes, however long the table behind it. The header
// write commits it, as before; an edit that leaves the header as it was
// (a sort, a new password) is committed by its record being whole.

namespace {

constexpr uint64_t kTableFileMagic = 0x324C4254574C5654ull;  // "TVLWTBL2"
constexpr uint64_t kEditMagic = 0x32544445574C5654ull;       // "TVLWEDT2"

struct TableFilePreamble : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kSize = 32;
  TV_FIELD(uint64_t, magic, 0)
  TV_FIELD(uint64_t, baseBytes, 8)
  TV_FIELD(uint64_t, reserved, 16)
  TV_FIELD(uint64_t, hash, 24)
};

// Followed by the inserted bytes and a u64 hash of everything before it.
struct EditRecord : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kSize = 80;
  static constexpr size_t kHashSize = 8;
  TV_FIELD(uint64_t, magic, 0)
  TV_FIELD(uint64_t, position, 8)
  TV_FIELD(uint32_t, removeBytes, 16)
  TV_FIELD(uint32_t, insertBytes, 20)
  TV_BYTES(oldHeader, 24, 26)
  TV_BYTES(newHeader, 50, 26)
};

uint64_t preambleHash(const TableFilePreamble& p) {
  Hash h;
  h.add(p.bytes().first(24));
  return h.h;
}

bool equalHeader(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// Brings the disk back to the handle's (old) state after a failed edit:
// the old header, and the table file cut back to its last whole record.
bool repair(CardfileHandle& h) {
  if (!writeDiskHeader(h.cardfile, h.headerBytes)) return false;
  return platform::truncateFile(h.tableFile, h.logEnd) == FileError::None;
}

}  // namespace

// One write, so that a session's first change costs the same number of
// writes however long the table.
bool writeBase(CardfileHandle& h) {
  const TableImage& image = *h.tableImage;
  std::vector<uint8_t> bytes(TableFilePreamble::kSize + size_t(image.size()));
  TableFilePreamble p(bytes.data(), TableFilePreamble::kSize);
  p.magic() = kTableFileMagic;
  p.baseBytes() = image.size();
  p.hash() = preambleHash(p);
  image.read(0, std::span(bytes).subspan(TableFilePreamble::kSize));
  h.logEnd = 0;
  if (platform::truncateFile(h.tableFile, 0) != FileError::None || !writeWhole(h.tableFile, 0, bytes)) return false;
  h.logEnd = bytes.size();
  return true;
}

bool readChangedTable(FileHandle cardfile, FileHandle table, TableFileState& state) {
  HeaderBytes header{};
  uint64_t split = 0, source = 0, fileBytes = 0;
  const JournalOutcome o = readJournalState(cardfile, table, header, split, source);
  if (o == JournalOutcome::Broken || platform::fileSize(table, fileBytes) != FileError::None) return false;
  // The file as recovery would leave it: an undone edit's saved bytes in
  // place, a finished edit's journal cut off.
  uint64_t logical = fileBytes;
  if (o == JournalOutcome::RolledBack) {
    logical = split + (fileBytes - JournalRecord::kSize - source);
  } else {
    if (split != 0) logical = std::min(logical, split);
    split = UINT64_MAX;
  }
  const TableReader read = [&](uint64_t at, std::span<uint8_t> out) {
    return readSplit(table, split, source, at, out);
  };
  return readTableFile(read, logical, header, state);
}

bool readTableFile(const TableReader& read, uint64_t fileBytes, const HeaderBytes& diskHeader, TableFileState& state) {
  state = TableFileState();
  state.header = diskHeader;
  state.image = std::make_shared<TableImage>();
  TableImage& image = *state.image;
  const CardfileHeader disk(const_cast<uint8_t*>(diskHeader.data()), diskHeader.size());
  std::vector<uint8_t> buffer(kMaxWorkBytes);
  auto load = [&](uint64_t from, uint64_t count) {
    for (uint64_t done = 0; done < count;) {
      const size_t n = size_t(std::min<uint64_t>(buffer.size(), count - done));
      if (read(from + done, std::span(buffer).first(n)) != n) return false;
      image.append(std::span(buffer).first(n));
      done += n;
    }
    return true;
  };
  std::array<uint8_t, TableFilePreamble::kSize> pre{};
  const TableFilePreamble p(pre.data(), pre.size());
  const bool framed = fileBytes >= pre.size() && read(0, pre) == pre.size() && p.magic() == kTableFileMagic &&
                      p.hash() == preambleHash(p) && p.baseBytes() <= fileBytes - pre.size();
  if (!framed) {
    // The table alone from 0, as an earlier program kept it.
    state.plain = true;
    const uint64_t end = tableEnd(disk);
    return end <= fileBytes && load(0, end);
  }
  if (!load(pre.size(), p.baseBytes())) return false;
  uint64_t at = pre.size() + p.baseBytes();
  // Every whole record but the last was committed before the next was
  // written; the last one is decided against the header on disk.
  std::array<uint8_t, EditRecord::kSize> fixed{};
  const EditRecord r(fixed.data(), fixed.size());
  std::vector<uint8_t> insert, pending;
  uint64_t pendingAt = 0, pendingPosition = 0, pendingRemove = 0;
  HeaderBytes pendingOld{}, pendingNew{};
  bool hasPending = false;
  auto applyPending = [&] {
    if (hasPending) image.replace(pendingPosition, pendingRemove, pending);
    hasPending = false;
  };
  for (;;) {
    if (fileBytes - at < EditRecord::kSize + EditRecord::kHashSize) break;
    if (read(at, fixed) != fixed.size() || r.magic() != kEditMagic) break;
    const uint64_t insertBytes = r.insertBytes();
    if (insertBytes > fileBytes - at - EditRecord::kSize - EditRecord::kHashSize) break;
    insert.resize(size_t(insertBytes));
    std::array<uint8_t, EditRecord::kHashSize> stored{};
    if (read(at + EditRecord::kSize, insert) != insert.size() ||
        read(at + EditRecord::kSize + insertBytes, stored) != stored.size())
      break;
    Hash hash;
    hash.add(fixed);
    hash.add(insert);
    if (loadLE<uint64_t>(stored.data()) != hash.h) break;
    applyPending();
    // An edit must fit the table it changes.
    const uint64_t tableBytesNow = image.size();
    if (r.position() > tableBytesNow || r.removeBytes() > tableBytesNow - r.position()) break;
    std::swap(pending, insert);
    pendingAt = at;
    pendingPosition = r.position();
    pendingRemove = r.removeBytes();
    std::copy(r.oldHeader().begin(), r.oldHeader().end(), pendingOld.begin());
    std::copy(r.newHeader().begin(), r.newHeader().end(), pendingNew.begin());
    hasPending = true;
    at += EditRecord::kSize + insertBytes + EditRecord::kHashSize;
  }
  state.logEnd = at;
  if (hasPending && !equalHeader(pendingOld, pendingNew)) {
    if (equalHeader(diskHeader, pendingOld)) {
      // Its header was never written: the edit did not happen.
      hasPending = false;
      state.logEnd = pendingAt;
    } else if (!equalHeader(diskHeader, pendingNew)) {
      // A header write cut short (its first bytes new, the rest old): the
      // table was whole before the header was written, so the edit stands.
      for (size_t k = 1; k < kHeaderSize; ++k) {
        if (std::equal(diskHeader.begin(), diskHeader.begin() + std::ptrdiff_t(k), pendingNew.begin()) &&
            std::equal(diskHeader.begin() + std::ptrdiff_t(k), diskHeader.end(),
                       pendingOld.begin() + std::ptrdiff_t(k))) {
          state.header = pendingNew;
          state.headerToWrite = true;
          break;
        }
      }
    }
  }
  applyPending();
  const CardfileHeader settled(state.header.data(), state.header.size());
  return image.size() == tableEnd(settled);
}

uint16_t loadTableImage(CardfileHandle& h) {
  auto image = std::make_shared<TableImage>();
  WorkBuffer work(h.arena, true);
  const CardfileHeader hd = h.header();
  const uint64_t end = tableEnd(hd);
  std::span<uint8_t> buf = work.bytes();
  for (uint64_t done = 0; done < end;) {
    const size_t n = size_t(std::min<uint64_t>(buf.size(), end - done));
    if (platform::readAt(h.cardfile, hd.tableOffset() + done, buf.first(n)).bytes != n) return CardCode::kOther;
    image->append(buf.first(n));
    done += n;
  }
  h.tableImage = std::move(image);
  return CardCode::kOk;
}

namespace {
uint64_t foldBytes = uint64_t(16) << 20;

// A record of edits grown well past the table it changes is folded in: the
// table goes back into the cardfile, which is whole on its own again, and
// the next change starts the table file afresh. A session of many changes
// keeps a table file (and a recovery) of a few table lengths.
void foldWhenLong(CardfileHandle& h) {
  const uint64_t base = TableFilePreamble::kSize + h.tableImage->size();
  if (h.logEnd - std::min(h.logEnd, base) <= std::max(foldBytes, 2 * base)) return;
  if (!writeTableBack(h)) {
    h.needsRepair = true;  // the header naming the table file goes back
    return;
  }
  h.markedOnDisk = false;
  h.logEnd = 0;
}
}  // namespace

void setFoldLimit(uint64_t bytes) { foldBytes = bytes; }

uint16_t prepareChange(CardfileHandle& h) {
  if (h.readOnly) return CardCode::kRefused;
  if (h.needsRepair) {
    if (!repair(h)) return CardCode::kShortWrite;
    h.needsRepair = false;
  }
  if (!h.markedOnDisk) {
    // The table file must hold the table before the header says it does.
    if (!h.tableImage) {
      const uint16_t code = loadTableImage(h);
      if (code != CardCode::kOk) return code;
    }
    if ((h.logEnd == 0 && !writeBase(h)) || platform::flushFile(h.tableFile) != FileError::None)
      return CardCode::kShortWrite;
    if (!writeDiskHeader(h.cardfile, h.headerBytes)) return CardCode::kShortWrite;
    h.markedOnDisk = true;
  }
  return CardCode::kOk;
}

uint16_t editTable(CardfileHandle& h, uint64_t position, uint32_t removeBytes, std::span<const uint8_t> insert,
                   const HeaderBytes& newHeader) {
  size_t made = 0;
  const InsertMaker copy = [&](std::span<uint8_t> out) {
    std::memcpy(out.data(), insert.data() + made, out.size());
    made += out.size();
    return true;
  };
  return editTable(h, position, removeBytes, insert.size(), copy, newHeader);
}

uint16_t editTable(CardfileHandle& h, uint64_t position, uint32_t removeBytes, uint64_t insertBytes,
                   const InsertMaker& make, const HeaderBytes& newHeader) {
  if (insertBytes > 0xFFFFFFFFull) return CardCode::kOther;
  uint16_t code = prepareChange(h);
  if (code != CardCode::kOk) return code;
  TableImage& image = *h.tableImage;
  if (position > image.size() || removeBytes > image.size() - position) return CardCode::kOther;
  WorkBuffer work(h.arena, false);
  if (!work.ok()) return CardCode::kNoMemory;
  const size_t step = work.bytes().size();

  // 1. The record: position, sizes, both headers, the inserted bytes, a hash.
  const HeaderBytes oldDisk = diskHeader(h.headerBytes), newDisk = diskHeader(newHeader);
  std::vector<uint8_t> record(EditRecord::kSize + size_t(insertBytes) + EditRecord::kHashSize);
  EditRecord r(record.data(), EditRecord::kSize);
  r.magic() = kEditMagic;
  r.position() = position;
  r.removeBytes() = removeBytes;
  r.insertBytes() = uint32_t(insertBytes);
  std::copy(oldDisk.begin(), oldDisk.end(), r.oldHeader().begin());
  std::copy(newDisk.begin(), newDisk.end(), r.newHeader().begin());
  const std::span<uint8_t> inserted = std::span(record).subspan(EditRecord::kSize, size_t(insertBytes));
  for (size_t done = 0; done < inserted.size();) {
    const size_t n = std::min(step, inserted.size() - done);
    if (!make(inserted.subspan(done, n))) return CardCode::kShortWrite;
    done += n;
  }
  Hash hash;
  hash.add(std::span(record).first(record.size() - EditRecord::kHashSize));
  storeLE<uint64_t>(record.data() + record.size() - EditRecord::kHashSize, hash.h);

  // 2. Appended to the table file; a record cut short is no record.
  if (!writeWhole(h.tableFile, h.logEnd, record)) {
    platform::truncateFile(h.tableFile, h.logEnd);
    return CardCode::kShortWrite;
  }
  // 3. The header commits the edit (one that keeps the header is
  // committed by its whole record).
  if (!equalHeader(oldDisk, newDisk) && !writeWhole(h.cardfile, 0, newDisk)) {
    // Undo now; if that fails too, the next change (or the next open) does it.
    if (!repair(h)) h.needsRepair = true;
    return CardCode::kShortWrite;
  }
  image.replace(position, removeBytes, inserted);
  h.logEnd += record.size();
  h.headerBytes = newHeader;
  foldWhenLong(h);
  return CardCode::kOk;
}

bool writeTableBack(CardfileHandle& h) {
  if (!h.tableImage) return false;
  const CardfileHeader hd = h.header();
  uint64_t at = hd.tableOffset();
  const bool copied = h.tableImage->forEachPiece([&](std::span<const uint8_t> piece) {
    if (!writeWhole(h.cardfile, at, piece)) return false;
    at += piece.size();
    return true;
  });
  if (!copied || platform::flushFile(h.cardfile) != FileError::None) return false;
  HeaderBytes clean = h.headerBytes;
  CardfileHeader(clean.data(), clean.size()).flags() = uint16_t(h.flags() & ~HeaderFlag::kTableNumberMask);
  return writeDiskHeader(h.cardfile, clean) && platform::flushFile(h.cardfile) == FileError::None;
}

namespace {

bool checkTableWith(const TableReader& read, const CardfileHeader& header, uint32_t dataStart, uint32_t recordBytes,
                    std::span<uint8_t> buffer, TableImage* copyTo, bool cardEntries) {
  const uint64_t cards = header.cardCount(), pictures = header.pictureCount();
  const uint64_t end = tableEnd(header);
  const uint64_t dataEnd = header.tableOffset();
  const uint64_t markerAt = cards * kEntrySize;
  const uint64_t picturesEnd = pictureEntryPosition(cards, pictures) + 4;
  // buffer.size() is a multiple of 12, so entries never straddle two reads.
  for (uint64_t done = cardEntries ? 0 : markerAt; done < end;) {
    size_t n = size_t(std::min<uint64_t>(buffer.size(), end - done));
    if (read(done, buffer.first(n)) != n) return false;
    for (size_t i = 0; i < n;) {
      uint64_t at = done + i;
      if (at < markerAt) {
        uint32_t offset = loadLE<uint32_t>(&buffer[i]);
        if (offset < dataStart || uint64_t(offset) + recordBytes > dataEnd) return false;
        i += kEntrySize;
      } else if (at == markerAt) {
        if (loadLE<uint32_t>(&buffer[i]) != kEndMarker) return false;
        i += 4;
      } else if (at < picturesEnd) {
        uint32_t offset = loadLE<uint32_t>(&buffer[i]);
        if (offset != 0 && (offset < dataStart || uint64_t(offset) + 4 > dataEnd)) return false;
        i += 4;
      } else {
        break;  // reserved values and passwords are carried, not read
      }
    }
    if (copyTo != nullptr) copyTo->append(buffer.first(n));
    done += n;
  }
  return true;
}

}  // namespace

bool checkTable(FileHandle file, uint64_t position, const CardfileHeader& header, uint32_t dataStart,
                uint32_t recordBytes, std::span<uint8_t> buffer, TableImage* copyTo, uint64_t split,
                uint64_t splitSource, bool cardEntries) {
  const uint64_t splitAt = split == UINT64_MAX ? UINT64_MAX : position + split;
  const TableReader read = [&](uint64_t at, std::span<uint8_t> out) {
    return readSplit(file, splitAt, splitSource, position + at, out);
  };
  return checkTableWith(read, header, dataStart, recordBytes, buffer, copyTo, cardEntries);
}

bool checkTable(const TableImage& table, const CardfileHeader& header, uint32_t dataStart, uint32_t recordBytes,
                std::span<uint8_t> buffer) {
  const TableReader read = [&](uint64_t at, std::span<uint8_t> out) { return table.read(at, out); };
  return checkTableWith(read, header, dataStart, recordBytes, buffer, nullptr, true);
}

uint16_t createTemporaryFile(const std::string& cardfilePath, const char* prefix, FileHandle& fd, std::string& name,
                             unsigned& number) {
  for (unsigned n = 1; n <= 255; ++n) {
    std::string candidate = temporaryFileName(cardfilePath, prefix, n);
    // A name a stopped run left taken is taken up again.
    if (platform::nameTaken(candidate) && !removeStaleWorkFile(candidate)) continue;
    FileError e = platform::openFile(candidate, platform::FileMode::CreateNew, fd);
    if (e == FileError::Exists || e == FileError::Access) continue;
    if (e != FileError::None) return 5;
    // Held while in use, so no other program takes it for a stopped run's.
    if (platform::lockFile(fd) != FileError::None) {
      platform::closeFile(fd);
      continue;
    }
    platform::takeModeOf(cardfilePath, fd);
    name = candidate;
    number = n;
    return 0;
  }
  return 3;
}

bool pictureBlockLength(const CardfileHandle& h, uint32_t offset, uint32_t& length) {
  std::array<uint8_t, kPictureBlockHeaderSize> word{};
  if (readDataArea(h, offset, word) != word.size()) return false;
  length = loadLE<uint32_t>(word.data());
  return pictureBlockLengthFits(length) && insideDataArea(h, offset, length);
}

size_t readTable(const CardfileHandle& h, uint64_t position, std::span<uint8_t> out) {
  if (h.tableImage) return h.tableImage->read(position, out);
  // A clean cardfile read only, or one not changed yet: the table lies
  // whole behind its data area.
  if (!h.readOnly) return readSplit(h.cardfile, 0, h.tableOffset(), position, out);
  const FileHandle f = h.tableFile != platform::kNoFile ? h.tableFile : h.cardfile;
  return readSplit(f, h.tableSplit, h.tableSplitSource, position, out);
}

bool readTableWord(const CardfileHandle& h, uint64_t position, uint32_t& value) {
  std::array<uint8_t, 4> b{};
  if (readTable(h, position, b) != 4) return false;
  value = loadLE<uint32_t>(b.data());
  return true;
}

}  // namespace tv::store::detail

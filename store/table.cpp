// The table file's journal. A table edit first saves the part of the table
// it will overwrite into a scratch area behind the table, then writes a
// journal record (both headers, where the saved bytes lie, their hash) as
// the last bytes of the file, then rewrites the table, then the cardfile
// header, and finally cuts the file back to the new table's end. Recovery
// reads the file's last bytes: with the old header on disk the saved bytes
// go back; with a header torn between old and new, the new one is written.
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

namespace {

// Brings the disk back to the handle's (old) state after a failed edit.
bool repair(CardfileHandle& h) {
  if (!writeDiskHeader(h.cardfile, h.headerBytes)) return false;
  HeaderBytes onDisk{};
  JournalOutcome o = applyJournal(h.cardfile, h.tableFile, onDisk);
  if (o == JournalOutcome::Broken) return false;
  return platform::truncateFile(h.tableFile, tableEnd(h.header())) == FileError::None;
}

}  // namespace

uint16_t prepareChange(CardfileHandle& h) {
  if (h.readOnly) return CardCode::kRefused;
  if (h.needsRepair) {
    if (!repair(h)) return CardCode::kShortWrite;
    h.needsRepair = false;
  }
  if (!h.markedOnDisk) {
    // The table file must hold the table before the header says it does.
    if (platform::flushFile(h.tableFile) != FileError::None) return CardCode::kShortWrite;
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
  const uint64_t oldEnd = tableEnd(h.header());
  if (position + removeBytes > oldEnd) return CardCode::kOther;
  const uint64_t saved = oldEnd - position;
  const uint64_t newEnd = oldEnd - removeBytes + insertBytes;
  const uint64_t scratch = std::max(oldEnd, newEnd);
  WorkBuffer work(h.arena, false);
  if (!work.ok()) return CardCode::kNoMemory;
  std::span<uint8_t> buf = work.bytes();

  HeaderBytes oldDisk = diskHeader(h.headerBytes), newDisk = diskHeader(newHeader);
  std::array<uint8_t, JournalRecord::kSize> recordBytes{};
  auto makeRecord = [&](uint64_t savedHash) {
    JournalRecord r(recordBytes.data(), recordBytes.size());
    r.magic() = kJournalMagic;
    r.position() = position;
    r.removeBytes() = removeBytes;
    r.insertBytes() = uint32_t(insertBytes);
    r.savedBytes() = saved;
    r.scratchPosition() = scratch;
    r.savedHash() = savedHash;
    std::copy(oldDisk.begin(), oldDisk.end(), r.oldHeader().begin());
    std::copy(newDisk.begin(), newDisk.end(), r.newHeader().begin());
    r.recordHash() = recordHash(r);
  };
  if (platform::truncateFile(h.tableFile, oldEnd) != FileError::None) return CardCode::kShortWrite;
  bool written = true;
  const uint64_t newTail = saved - removeBytes;
  if (2 * saved + insertBytes + JournalRecord::kSize <= buf.size()) {
    // A short tail (an insertion near the end): saved bytes and record go
    // out in one write, the new tail in another, all from memory.
    std::span<uint8_t> keep = buf.first(size_t(saved));
    if (platform::readAt(h.tableFile, position, keep).bytes != saved) return CardCode::kOther;
    Hash hash;
    hash.add(keep);
    makeRecord(hash.h);
    std::memcpy(buf.data() + saved, recordBytes.data(), recordBytes.size());
    if (!writeWhole(h.tableFile, scratch, buf.first(size_t(saved) + recordBytes.size()))) {
      platform::truncateFile(h.tableFile, oldEnd);
      return CardCode::kShortWrite;
    }
    uint8_t* out = buf.data() + saved + recordBytes.size();
    const size_t in = size_t(insertBytes);
    written = in == 0 || make({out, in});
    std::memcpy(out + in, buf.data() + removeBytes, size_t(newTail));
    written = written && writeWhole(h.tableFile, position, std::span<const uint8_t>(out, in + size_t(newTail)));
  } else {
    // 1. Save the bytes that will be overwritten, behind the table.
    Hash hash;
    for (uint64_t done = 0; done < saved;) {
      size_t n = size_t(std::min<uint64_t>(buf.size(), saved - done));
      if (platform::readAt(h.tableFile, position + done, buf.first(n)).bytes != n) {
        platform::truncateFile(h.tableFile, oldEnd);
        return CardCode::kOther;
      }
      hash.add(buf.first(n));
      if (!writeWhole(h.tableFile, scratch + done, buf.first(n))) {
        platform::truncateFile(h.tableFile, oldEnd);
        return CardCode::kShortWrite;
      }
      done += n;
    }
    // 2. The journal record, last in the file.
    makeRecord(hash.h);
    if (!writeWhole(h.tableFile, scratch + saved, recordBytes)) {
      platform::truncateFile(h.tableFile, oldEnd);
      return CardCode::kShortWrite;
    }
    // 3. The new table from `position` on: the inserted bytes, then the
    // saved bytes behind the removed ones.
    uint64_t out = position, from = removeBytes;
    size_t fill = 0;
    if (insertBytes + 12 <= buf.size()) {
      // Small insertions go out with the first piece of the tail.
      fill = size_t(insertBytes);
      written = fill == 0 || make(buf.first(fill));
    } else {
      for (uint64_t done = 0; written && done < insertBytes;) {
        const size_t n = size_t(std::min<uint64_t>(buf.size(), insertBytes - done));
        written = make(buf.first(n)) && writeWhole(h.tableFile, out, buf.first(n));
        out += n;
        done += n;
      }
    }
    while (written && (from < saved || fill > 0)) {
      size_t n = size_t(std::min<uint64_t>(buf.size() - fill, saved - from));
      if (n > 0 && platform::readAt(h.tableFile, scratch + from, buf.subspan(fill, n)).bytes != n) {
        written = false;
        break;
      }
      written = writeWhole(h.tableFile, out, buf.first(fill + n));
      out += fill + n;
      from += n;
      fill = 0;
    }
  }
  // 4. The header commits the edit.
  if (written && writeWhole(h.cardfile, 0, newDisk)) {
    h.headerBytes = newHeader;
    // Cutting the record off ends it; should that fail, the next edit
    // starts by cutting the file to the table's end anyway.
    platform::truncateFile(h.tableFile, newEnd);
    return CardCode::kOk;
  }
  // Undo now; if that fails too, the next change (or the next open) does it.
  if (!repair(h)) h.needsRepair = true;
  return CardCode::kShortWrite;
}

bool writeTableBack(CardfileHandle& h) {
  WorkBuffer work(h.arena, true);
  const CardfileHeader hd = h.header();
  if (!copyBytes(h.tableFile, 0, h.cardfile, hd.tableOffset(), tableEnd(hd), work.bytes()) ||
      platform::flushFile(h.cardfile) != FileError::None)
    return false;
  HeaderBytes clean = h.headerBytes;
  CardfileHeader(clean.data(), clean.size()).flags() = uint16_t(h.flags() & ~HeaderFlag::kTableNumberMask);
  return writeDiskHeader(h.cardfile, clean) && platform::flushFile(h.cardfile) == FileError::None;
}

bool checkTable(FileHandle file, uint64_t position, const CardfileHeader& header, uint32_t dataStart,
                uint32_t recordBytes, std::span<uint8_t> buffer, FileHandle copyTo, uint64_t split,
                uint64_t splitSource, bool cardEntries) {
  const uint64_t splitAt = split == UINT64_MAX ? UINT64_MAX : position + split;
  const uint64_t cards = header.cardCount(), pictures = header.pictureCount();
  const uint64_t end = tableEnd(header);
  const uint64_t dataEnd = header.tableOffset();
  const uint64_t markerAt = cards * kEntrySize;
  const uint64_t picturesEnd = pictureEntryPosition(cards, pictures) + 4;
  // buffer.size() is a multiple of 12, so entries never straddle two reads.
  for (uint64_t done = cardEntries ? 0 : markerAt; done < end;) {
    size_t n = size_t(std::min<uint64_t>(buffer.size(), end - done));
    if (readSplit(file, splitAt, splitSource, position + done, buffer.first(n)) != n) return false;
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
    if (copyTo != platform::kNoFile && !writeWhole(copyTo, done, buffer.first(n))) return false;
    done += n;
  }
  return true;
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

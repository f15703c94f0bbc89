// Compaction and the copy of a design into a new cardfile. Both build the
// new file in one pass (records and pictures appended through a buffer,
// entries into the new file's own table file), write its table and header,
// and flush it before it is used; compaction then renames it over the old
// cardfile in one step, so the name always holds a whole cardfile.
#include <algorithm>
#include <cstring>
#include <vector>

#include "cards/card_record.h"
#include "cards/card_validate.h"
#include "store/access.h"
#include "store/card_blocks.h"
#include "store/cardfile.h"
#include "store/private/table.h"
#include "store/work_files.h"

namespace tv::store {
using platform::ArenaRef;
using platform::FileError;
using platform::FileHandle;
using platform::kNoFile;
using platform::kNoRef;

namespace {

// Appends to a file through a buffer.
class Appender {
 public:
  Appender(FileHandle f, uint64_t position, std::span<uint8_t> buffer) : f_(f), pos_(position), buf_(buffer) {}
  uint64_t position() const { return pos_ + fill_; }
  bool append(std::span<const uint8_t> bytes) {
    if (fill_ + bytes.size() > buf_.size() && !flush()) return false;
    if (bytes.size() > buf_.size()) {
      if (!platform::writeAt(f_, pos_, bytes).ok()) return false;
      pos_ += bytes.size();
      return true;
    }
    std::memcpy(buf_.data() + fill_, bytes.data(), bytes.size());
    fill_ += bytes.size();
    return true;
  }
  bool appendWord(uint32_t v) {
    std::array<uint8_t, 4> b{};
    storeLE<uint32_t>(b.data(), v);
    return append(b);
  }
  bool flush() {
    if (fill_ == 0) return true;
    if (!platform::writeAt(f_, pos_, buf_.first(fill_)).ok()) return false;
    pos_ += fill_;
    fill_ = 0;
    return true;
  }

 private:
  FileHandle f_;
  uint64_t pos_;
  std::span<uint8_t> buf_;
  size_t fill_ = 0;
};

class Rebuild {
 public:
  enum class Result { Ok, CannotCreate, Failed };

  Rebuild(CardfileHandle& old) : old_(old), arena_(*old.arena) {}
  ~Rebuild() {
    if (!kept_) {
      platform::closeFile(file_);
      platform::closeFile(table_);
      if (!targetName_.empty()) platform::deleteFile(targetName_);
      if (!tableName_.empty()) platform::deleteFile(tableName_);
    }
  }

  bool createWorkFile(const std::string& target) {
    FileError e = platform::openFile(target, platform::FileMode::CreateNew, file_);
    if (e == FileError::Exists && removeStaleWorkFile(target))
      e = platform::openFile(target, platform::FileMode::CreateNew, file_);
    if (e != FileError::None) return false;
    if (platform::lockFile(file_) == FileError::None) return true;
    platform::closeFile(file_);
    return false;
  }

  // Builds `target`; on success `out` is open on it (its table file made).
  Result run(const std::string& target, bool withCards, CardfileHandle& out) {
    design_.assign(old_.designLength + old_.recordBytes, 0);
    if (platform::readAt(old_.cardfile, kDesignOffset, std::span(design_).first(old_.designLength)).bytes !=
            old_.designLength ||
        !cards::validateCard(design_).ok)
      return Result::Failed;
    const uint32_t oldPictures = old_.pictureCount();
    if (oldPictures > 0) {
      map_ = platform::ArenaBlock::allocate(arena_, platform::paragraphsFor(size_t(oldPictures) * 8));
      if (!map_) return Result::Failed;
      std::memset(map_.data(), 0xFF, size_t(oldPictures) * 4);
    }
    if (withCards) {
      // A work file of ours: made afresh, never through a link planted under
      // its name; one left by a stopped run (a plain file nobody holds) goes.
      if (!createWorkFile(target)) return Result::CannotCreate;
      platform::takeModeOf(old_.cardfileName, file_);
    } else {
      if (platform::openFile(target, platform::FileMode::OpenOrCreate, file_) != FileError::None)
        return Result::CannotCreate;
      if (platform::lockFile(file_) != FileError::None) {
        platform::closeFile(file_);
        return Result::CannotCreate;
      }
    }
    targetName_ = target;
    if (platform::truncateFile(file_, 0) != FileError::None) return Result::Failed;
    unsigned number = 0;
    if (detail::createTemporaryFile(target, "~LW~", table_, tableName_, number) != 0) return Result::Failed;

    detail::WorkBuffer dataBuf(&arena_, true), entriesOutBuf(&arena_, true), pictureBuf(&arena_, true);
    Appender data(file_, kDesignOffset + old_.designLength, dataBuf.bytes());
    Appender entries(table_, 0, entriesOutBuf.bytes());
    pictureBuffer_ = pictureBuf.bytes();
    data_ = &data;

    // Background pictures first, then the cards' pictures in card order.
    cards::Card card(design_.data(), design_.size());
    for (size_t offset : cards::pictureReferenceOffsets(card)) {
      cards::BackgroundItem item = card.backgroundItemAt(offset);
      uint32_t m = 0;
      if (!translate(item.pictureNumber(), m)) return Result::Failed;
      item.pictureNumber() = m;
    }
    std::vector<size_t> pictureValues;
    for (cards::CardObject o : card.objects())
      if (o.kind() == cards::ObjectKind::Picture && size_t(o.valueOffset()) + 4 <= old_.recordBytes)
        pictureValues.push_back(o.valueOffset());

    uint32_t cards = 0;
    if (withCards) {
      std::vector<uint8_t> record(old_.recordBytes);
      const uint32_t count = old_.cardCount();
      CardfileWalk walk(old_);
      CardBlocks& blocks = walk.blocks();
      if (!blocks.ok()) return Result::Failed;
      while (blocks.next()) {
        for (uint32_t i = 0; i < blocks.count(); ++i) {
          const CardEntry e = blocks.entry(i);
          std::memcpy(record.data(), blocks.record(i), record.size());
          for (size_t v : pictureValues) {
            uint32_t m = 0;
            if (!translate(loadLE<uint32_t>(&record[v]), m)) return Result::Failed;
            storeLE<uint32_t>(&record[v], m);
          }
          uint64_t newAt = data.position();
          if (newAt + record.size() > 0xFFFF0000ull) return Result::Failed;
          if (!data.append(record) || !entries.appendWord(uint32_t(newAt)) || !entries.append(e.cardId()))
            return Result::Failed;
        }
      }
      if (blocks.failed()) return Result::Failed;
      cards = count;
    }
    if (!data.flush()) return Result::Failed;
    const uint64_t tableAt = data.position();
    // The table's tail: end marker, picture entries, one reserved value, passwords.
    std::array<uint8_t, kPasswordBlockSize> passwords{};
    if (!readPasswordBlock(old_, passwords)) return Result::Failed;
    if (!entries.appendWord(kEndMarker)) return Result::Failed;
    for (uint32_t i = 0; i < newPictures_; ++i)
      if (!entries.appendWord(newOffsets()[i])) return Result::Failed;
    if (!entries.appendWord(kEndMarker) || !entries.append(passwords) || !entries.flush()) return Result::Failed;

    detail::HeaderBytes header{};
    CardfileHeader hd(header.data(), header.size());
    hd.tableOffset() = uint32_t(tableAt);
    hd.cardCount() = cards;
    hd.pictureCount() = newPictures_;
    hd.magic() = kCardfileMagic;
    hd.flags() = uint16_t(old_.flags() & (HeaderFlag::kProtected | HeaderFlag::kAccessMask));
    // The design always goes back whole, its picture items as they were
    // with the new numbers.
    detail::WorkBuffer copyBuf(&arena_, true);
    if (!platform::writeAt(file_, kDesignOffset, std::span(design_).first(old_.designLength)).ok() ||
        !detail::copyBytes(table_, 0, file_, tableAt, detail::tableEnd(hd), copyBuf.bytes()) ||
        !platform::writeAt(file_, 0, detail::diskHeader(header)).ok() ||
        platform::flushFile(file_) != FileError::None || platform::flushFile(table_) != FileError::None)
      return Result::Failed;

    out = CardfileHandle();
    out.arena = &arena_;
    out.cardfile = file_;
    out.tableFile = table_;
    out.tableFileName = tableName_;
    out.cardfileName = target;
    out.headerBytes = header;
    out.setFlags(uint16_t(hd.flags() | number));
    out.designLength = old_.designLength;
    out.recordBytes = old_.recordBytes;
    out.cardInUse = old_.cardInUse;
    out.callersCard = old_.callersCard;
    out.currentIndex = 0;
    out.currentRecordOffset = cards > 0 ? uint32_t(kDesignOffset + old_.designLength) : uint32_t(tableAt);
    kept_ = true;
    return Result::Ok;
  }

  std::span<const uint8_t> design() const { return design_; }
  void discard() { kept_ = false; }
  // The files now belong to the handle.
  void forget() {
    kept_ = true;
    file_ = table_ = kNoFile;
  }

 private:
  uint32_t* map() { return reinterpret_cast<uint32_t*>(map_.data()); }
  uint32_t* newOffsets() { return map() + old_.pictureCount(); }

  // Old picture number -> new, copying the picture at its first use. A
  // picture that is absent or unreadable becomes 0 (no picture).
  bool translate(uint32_t n, uint32_t& result) {
    result = 0;
    if (n == 0 || n > old_.pictureCount()) return true;
    uint32_t mapped = loadLE<uint32_t>(reinterpret_cast<uint8_t*>(&map()[n - 1]));
    if (mapped != 0xFFFFFFFFu) {
      result = mapped;
      return true;
    }
    auto remember = [&](uint32_t v) { storeLE<uint32_t>(reinterpret_cast<uint8_t*>(&map()[n - 1]), v); };
    const uint32_t offset = pictureBlockOffset(old_, n);
    uint32_t length = 0;
    if (offset == 0 || !detail::pictureBlockLength(old_, offset, length)) {
      remember(0);
      return true;
    }
    uint64_t newAt = data_->position();
    std::span<uint8_t> buf = pictureBuffer_;
    for (uint32_t done = 0; done < length;) {
      size_t k = std::min<size_t>(buf.size(), length - done);
      if (readDataArea(old_, uint64_t(offset) + done, buf.first(k)) != k) return false;
      if (!data_->append(buf.first(k))) return false;
      done += uint32_t(k);
    }
    storeLE<uint32_t>(reinterpret_cast<uint8_t*>(&newOffsets()[newPictures_]), uint32_t(newAt));
    ++newPictures_;
    remember(newPictures_);
    result = newPictures_;
    return true;
  }

  CardfileHandle& old_;
  platform::Arena& arena_;
  std::vector<uint8_t> design_;
  platform::ArenaBlock map_;
  uint32_t newPictures_ = 0;
  FileHandle file_ = kNoFile, table_ = kNoFile;
  std::string targetName_, tableName_;
  bool kept_ = false;
  std::span<uint8_t> pictureBuffer_;
  Appender* data_ = nullptr;
};

}  // namespace

bool switchToRebuiltCardfile(CardfileHandle& h, CardfileHandle& rebuilt, const std::string& fileName) {
  if (!h.isOpen() || !rebuilt.isOpen()) return false;
  if (rebuilt.needsRepair && detail::prepareChange(rebuilt) != 0) return false;
  if (rebuilt.markedOnDisk) {
    // Whole on disk first. The session goes on with the same table file.
    if (!detail::writeTableBack(rebuilt)) return false;
    rebuilt.markedOnDisk = false;
  }
  if (platform::flushFile(rebuilt.cardfile) != FileError::None ||
      platform::flushFile(rebuilt.tableFile) != FileError::None)
    return false;
  if (platform::renameFile(rebuilt.cardfileName, fileName) != FileError::None) return false;
  platform::flushFolderOf(fileName);
  platform::closeFile(h.tableFile);
  platform::deleteFile(h.tableFileName);
  // The session's table file takes the old one's name: the cardfile on
  // disk is whole and names no table file, so a stop from here on leaves
  // only the name the next open takes up again.
  const uint16_t oldNumber = uint16_t(h.flags() & HeaderFlag::kTableNumberMask);
  if (oldNumber != 0 && !h.tableFileName.empty() &&
      platform::renameFile(rebuilt.tableFileName, h.tableFileName) == FileError::None) {
    rebuilt.tableFileName = h.tableFileName;
    rebuilt.setFlags(uint16_t((rebuilt.flags() & ~HeaderFlag::kTableNumberMask) | oldNumber));
  }
  platform::closeFile(h.cardfile);
  rebuilt.setFlags(uint16_t((rebuilt.flags() & ~HeaderFlag::kOwnsDesign) | (h.flags() & HeaderFlag::kOwnsDesign)));
  rebuilt.callersCard = h.callersCard;
  rebuilt.cardfileName = fileName;
  h = std::move(rebuilt);
  // The table into memory now, so browsing copies share it; without it
  // the table is read behind the data area until the first change.
  if (!h.tableImage) static_cast<void>(detail::loadTableImage(h));
  return true;
}

namespace {
CompactResult compactInto(CardfileHandle& h, const std::string& fileName);
}

CompactResult compactCardfile(CardfileHandle& h, const std::string& fileName) {
  if (!h.isOpen()) return CompactResult::kNotOpen;
  if (CheckAccess(h, 2) != 0) return CompactResult::kRefused;
  platform::clearDiskFullSeen();
  const CompactResult failed = compactInto(h, fileName);
  if (failed == CompactResult::kFailed && platform::diskFullSeen()) return CompactResult::kDiskFull;
  return failed;
}

namespace {
CompactResult compactInto(CardfileHandle& h, const std::string& fileName) {
  if (!settleCardfile(h)) return CompactResult::kFailed;
  const uint32_t savedNumber = h.currentIndex + 1;
  const std::string target = fileName.empty() ? h.cardfileName : fileName;
  for (unsigned k = 1; k <= 9; ++k) {
    std::string name = folderPart(h.tableFileName) + "~LC~" + char('0' + k);
    Rebuild rebuild(h);
    CardfileHandle fresh;
    Rebuild::Result r = rebuild.run(name, true, fresh);
    if (r == Rebuild::Result::CannotCreate) continue;
    if (r == Rebuild::Result::Failed) return CompactResult::kFailed;
    // The switch: the whole new file replaces the old name in one rename.
    if (!switchToRebuiltCardfile(h, fresh, target)) {
      fresh.cardfile = fresh.tableFile = kNoFile;
      rebuild.discard();
      return CompactResult::kFailed;  // the rebuild's destructor removes the new files
    }
    rebuild.forget();
    // The open design takes the new picture numbers.
    if (h.cardInUse != kNoRef) {
      cards::Card inUse = cards::cardInArena(*h.arena, h.cardInUse);
      if (inUse.valueOffset() == h.designLength) {
        // Only the picture numbers change: the card stays where it was placed,
        // or its hot spots would no longer lie under what is drawn.
        const uint8_t row = inUse.row(), column = inUse.column();
        std::memcpy(inUse.data(), rebuild.design().data(), h.designLength);
        inUse.row() = row;
        inUse.column() = column;
      }
    }
    MoveToCard(h, MoveMode::kNumber, savedNumber);
    rereadCurrentCard(h);
    return CompactResult::kDone;
  }
  return CompactResult::kFailed;
}
}  // namespace

CompactResult copyDesignToNewCardfile(CardfileHandle& h, CardfileHandle& newHandle, const std::string& newFileName) {
  if (!h.isOpen()) return CompactResult::kNotOpen;
  if (newHandle.isOpen()) closeUnchecked(newHandle);
  Rebuild rebuild(h);
  CardfileHandle fresh;
  platform::clearDiskFullSeen();
  if (rebuild.run(newFileName, false, fresh) != Rebuild::Result::Ok)
    return platform::diskFullSeen() ? CompactResult::kDiskFull : CompactResult::kFailed;
  rebuild.forget();
  newHandle = std::move(fresh);
  return CompactResult::kDone;
}

}  // namespace tv::store

// Opening, creating and closing cardfiles.
#include "store/cardfile.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "cards/card_record.h"
#include "cards/card_validate.h"
#include "store/access.h"
#include "store/open_hooks.h"
#include "store/private/table.h"

namespace tv::store {
using platform::ArenaRef;
using platform::FileError;
using platform::FileHandle;
using platform::kNoFile;
using platform::kNoRef;

uint8_t openResultOf(uint16_t code) {
  static constexpr uint8_t kTable[16] = {1, 2, 3, 4, 5, 4, 6, 10, 10, 7, 8, 10, 9, 9, 10, 10};
  return code < 16 ? kTable[code] : 10;
}

uint8_t cardResultOf(uint16_t code) {
  switch (code) {
    case 0: return 1;
    case 2: return 2;
    case 6: return 3;
    case 7: return 4;
    case 8: return 5;
    case 9: return 6;
    default: return 8;
  }
}

uint8_t closeResultOf(uint16_t code) { return code == 0 ? 1 : code == 6 ? 3 : 6; }

// Internal codes of OpenCardfile.
namespace OpenCode {
constexpr uint16_t kOk = 0, kNotFound = 1, kDiskFull = 2, kNotCardfile = 3, kMismatch = 4, kTableFile = 5,
                   kNoMemory = 6, kOther = 7, kPassword = 9, kExists = 10, kTableMissing = 12;
}

CardfileHandle::~CardfileHandle() {
  platform::closeFile(cardfile);
  platform::closeFile(tableFile);
}

CardfileHandle::CardfileHandle(CardfileHandle&& o) noexcept { *this = std::move(o); }

CardfileHandle& CardfileHandle::operator=(CardfileHandle&& o) noexcept {
  if (this == &o) return *this;
  platform::closeFile(cardfile);
  platform::closeFile(tableFile);
  cardfile = std::exchange(o.cardfile, kNoFile);
  tableFile = std::exchange(o.tableFile, kNoFile);
  currentRecordOffset = o.currentRecordOffset;
  currentIndex = o.currentIndex;
  headerBytes = o.headerBytes;
  cardInUse = o.cardInUse;
  callersCard = o.callersCard;
  tableFileName = std::move(o.tableFileName);
  cardfileName = std::move(o.cardfileName);
  arena = o.arena;
  openHooks = o.openHooks;
  designLength = o.designLength;
  recordBytes = o.recordBytes;
  markedOnDisk = o.markedOnDisk;
  needsRepair = o.needsRepair;
  unreadRecordOffset = o.unreadRecordOffset;
  readOnly = o.readOnly;
  tableSplit = o.tableSplit;
  tableSplitSource = o.tableSplitSource;
  return *this;
}

std::span<uint8_t> CardfileHandle::valueArea() const {
  if (arena == nullptr || cardInUse == kNoRef) return {};
  cards::Card card = cards::cardInArena(*arena, cardInUse);
  return card.bytes().subspan(card.valueOffset(), card.totalSize() - card.valueOffset());
}

std::array<uint8_t, kHandleImageSize> CardfileHandle::image() const {
  std::array<uint8_t, kHandleImageSize> b{};
  HandleImage v(b.data(), b.size());
  v.cardfile() = uint16_t(cardfile);
  v.tableFile() = uint16_t(tableFile);
  v.currentRecordOffset() = currentRecordOffset;
  v.currentIndex() = currentIndex;
  std::copy_n(headerBytes.begin(), kHeaderCopySize, v.headerCopy().begin());
  v.flags() = flags();
  v.cardInUse() = cardInUse;
  v.callersCard() = callersCard;
  size_t n = std::min(tableFileName.size(), kTableNameFieldSize - 1);
  std::copy_n(tableFileName.begin(), n, v.tableFileName().begin());
  return b;
}

uint32_t TableSize(const CardfileHandle& h) {
  if (!h.isOpen()) return 0;
  return uint32_t(tableBytes(h.cardCount(), h.pictureCount(), h.header().reservedCount()));
}

namespace {

void resetHandle(CardfileHandle& h) {
  platform::closeFile(h.cardfile);
  platform::closeFile(h.tableFile);
  h.currentIndex = 0;
  h.currentRecordOffset = 0;
  h.markedOnDisk = false;
  h.needsRepair = false;
  h.readOnly = false;
  h.tableSplit = UINT64_MAX;
  h.tableSplitSource = 0;
}

// Frees the design a mode-5 open took into its own block (bit 12), and
// empties the caller's indirect card that stood for it.
void releaseOwnedDesign(CardfileHandle& h) {
  if (!(h.flags() & HeaderFlag::kOwnsDesign) || h.arena == nullptr) return;
  h.arena->free(h.cardInUse);
  if (h.callersCard != kNoRef) {
    cards::Card callers = cards::cardInArena(*h.arena, h.callersCard);
    if (callers.isIndirect()) cards::setIndirectTarget(callers, kNoRef);
  }
  h.cardInUse = kNoRef;
  h.setFlags(uint16_t(h.flags() & ~HeaderFlag::kOwnsDesign));
}

// Fails an open after the table file was made: it goes, the handle closes.
void failOpen(CardfileHandle& h, bool deleteTable) {
  platform::closeFile(h.tableFile);
  if (deleteTable && !h.tableFileName.empty()) platform::deleteFile(h.tableFileName);
  releaseOwnedDesign(h);
  resetHandle(h);
}

// Design comparison of modes 1 and 2: the same record size and, Buttons
// skipped on either side, the same kinds, list flags, value offsets and
// check-box forms, pairwise to the end.
bool designsMatch(const cards::Card& stored, const cards::Card& given) {
  if (stored.totalSize() - stored.valueOffset() != given.totalSize() - given.valueOffset()) return false;
  int a = 0, b = 0;
  const int na = stored.objectCount(), nb = given.objectCount();
  for (;;) {
    while (a < na && stored.object(a).kind() == cards::ObjectKind::Button) ++a;
    while (b < nb && given.object(b).kind() == cards::ObjectKind::Button) ++b;
    if (a == na || b == nb) return a == na && b == nb;
    cards::CardObject x = stored.object(a++), y = given.object(b++);
    if (x.kindByte() != y.kindByte()) return false;
    if ((x.displayFlags() ^ y.displayFlags()) & cards::DisplayFlag::kList) return false;
    if (x.valueOffset() != y.valueOffset()) return false;
    if (x.kind() == cards::ObjectKind::CheckBoxes &&
        ((x.displayFlags() ^ y.displayFlags()) & cards::DisplayFlag::kManyBoxes))
      return false;
  }
}

// Reads and checks the stored design into `bytes` (totalSize long, the
// value area zero). Code 0, 3 (not a cardfile).
uint16_t readStoredDesign(FileHandle f, uint64_t fileBytes, std::vector<uint8_t>& bytes) {
  std::array<uint8_t, cards::kCardHeaderSize> head{};
  if (platform::readAt(f, kDesignOffset, head).bytes != head.size()) return OpenCode::kNotCardfile;
  const cards::Card stored(head.data(), head.size());
  uint16_t total = stored.totalSize(), valueOffset = stored.valueOffset();
  if (total >= cards::kCardSizeLimit || valueOffset < cards::kFirstObjectOffset || valueOffset > total)
    return OpenCode::kNotCardfile;
  if (kDesignOffset + uint64_t(valueOffset) > fileBytes) return OpenCode::kNotCardfile;
  bytes.assign(total, 0);
  if (platform::readAt(f, kDesignOffset, std::span(bytes).first(valueOffset)).bytes != valueOffset)
    return OpenCode::kNotCardfile;
  if (!cards::validateCard(bytes).ok) return OpenCode::kNotCardfile;
  return OpenCode::kOk;
}

// A header read from a file into the handle. Bit 12 is the handle's own:
// whatever the file holds there is ignored, `memoryBits` kept.
void takeHeader(CardfileHandle& h, const detail::HeaderBytes& bytes, uint16_t memoryBits) {
  h.headerBytes = bytes;
  h.setFlags(uint16_t((h.flags() & ~HeaderFlag::kOwnsDesign) | memoryBits));
}

// Step 7 for a handle that only reads: the table where it lies, in the
// cardfile or, for a cardfile changed and not closed, in its table file
// with an unfinished change set aside as recovery would, all without a
// write. Its card entries are checked where they are read (every reader
// of records does), not all at the open: a find or an export then reads
// the table once.
uint16_t openTableToRead(CardfileHandle& h, uint64_t fileBytes, uint16_t memoryBits, std::span<uint8_t> buffer) {
  CardfileHeader hd = h.header();
  const unsigned number = hd.flags() & HeaderFlag::kTableNumberMask;
  if (number == 0) {
    if (hd.tableOffset() < h.dataStart() || hd.tableOffset() + detail::tableEnd(hd) > fileBytes ||
        !detail::checkTable(h.cardfile, hd.tableOffset(), hd, h.dataStart(), h.recordBytes, buffer, kNoFile,
                            UINT64_MAX, 0, false)) {
      failOpen(h, false);
      return OpenCode::kTableFile;
    }
    h.tableSplit = 0;
    h.tableSplitSource = hd.tableOffset();
    return OpenCode::kOk;
  }
  h.tableFileName = temporaryFileName(h.cardfileName, "~LW~", number);
  if (platform::openFile(h.tableFileName, platform::FileMode::Read, h.tableFile) != FileError::None)
    return OpenCode::kTableMissing;
  detail::HeaderBytes state{};
  uint64_t split = 0, source = 0;
  const detail::JournalOutcome o = detail::readJournalState(h.cardfile, h.tableFile, state, split, source);
  if (o == detail::JournalOutcome::Broken) {
    failOpen(h, false);
    return OpenCode::kTableFile;
  }
  takeHeader(h, state, memoryBits);
  hd = h.header();
  if (o == detail::JournalOutcome::RolledBack) {
    h.tableSplit = split;
    h.tableSplitSource = source;
  }
  if (hd.tableOffset() < h.dataStart() || hd.tableOffset() > fileBytes ||
      !detail::checkTable(h.tableFile, 0, hd, h.dataStart(), h.recordBytes, buffer, kNoFile, h.tableSplit,
                          h.tableSplitSource, false)) {
    failOpen(h, false);
    return OpenCode::kTableFile;
  }
  return OpenCode::kOk;
}

// Step 7: the header into the handle, the table file made (and filled) or
// found (and recovered), the table checked.
uint16_t openTable(CardfileHandle& h, uint64_t fileBytes) {
  detail::HeaderBytes disk{};
  if (platform::readAt(h.cardfile, 0, disk).bytes != disk.size()) return OpenCode::kNotCardfile;
  const uint16_t memoryBits = h.flags() & HeaderFlag::kOwnsDesign;
  takeHeader(h, disk, memoryBits);
  CardfileHeader hd = h.header();
  const unsigned number = hd.flags() & HeaderFlag::kTableNumberMask;
  h.currentIndex = 0;
  detail::WorkBuffer work(h.arena, true);
  if (number == 0 && !h.readOnly &&
      (hd.tableOffset() < h.dataStart() || hd.tableOffset() + detail::tableEnd(hd) > fileBytes)) {
    failOpen(h, false);
    return OpenCode::kNotCardfile;
  }
  // A protected cardfile asks for its password before its table file is
  // made or set right, with the table read as it stands: a password that
  // grants viewing only opens it to be read, nothing made or set right
  // beside it.
  bool passwordChecked = false, tableRead = false;
  uint16_t granted = 0;
  if (h.isProtected() && !h.readOnly) {
    h.readOnly = true;
    uint16_t code = openTableToRead(h, fileBytes, memoryBits, work.bytes());
    if (code != OpenCode::kOk) return code;
    code = runPasswordCheck(h);
    if (code != 0) {
      failOpen(h, false);
      return OpenCode::kPassword;
    }
    passwordChecked = true;
    if (h.accessLevel() == Access::kViewing) {
      platform::lockFileShared(h.cardfile);
      tableRead = true;
    } else {
      granted = uint16_t(h.flags() & HeaderFlag::kAccessMask);
      platform::closeFile(h.tableFile);
      h.readOnly = false;
      h.tableSplit = UINT64_MAX;
      h.tableSplitSource = 0;
      takeHeader(h, disk, memoryBits);
    }
  }
  if (tableRead) {
    // Read as it stands, above.
  } else if (h.readOnly) {
    const uint16_t code = openTableToRead(h, fileBytes, memoryBits, work.bytes());
    if (code != OpenCode::kOk) return code;
  } else if (number == 0) {
    unsigned n = 0;
    uint16_t code = detail::createTemporaryFile(h.cardfileName, "~LW~", h.tableFile, h.tableFileName, n);
    if (code == 3) return OpenCode::kDiskFull;
    if (code != 0) return OpenCode::kTableFile;
    h.setFlags(uint16_t((hd.flags() & ~(HeaderFlag::kTableNumberMask | HeaderFlag::kOwnsDesign)) | n | memoryBits));
    h.markedOnDisk = false;
    if (!detail::checkTable(h.cardfile, hd.tableOffset(), hd, h.dataStart(), h.recordBytes, work.bytes(),
                            h.tableFile)) {
      failOpen(h, true);
      return OpenCode::kTableFile;
    }
  } else {
    h.tableFileName = temporaryFileName(h.cardfileName, "~LW~", number);
    if (platform::openFile(h.tableFileName, platform::FileMode::ReadWrite, h.tableFile) != FileError::None)
      return OpenCode::kTableMissing;
    platform::lockFile(h.tableFile);  // in use: not a stopped run's to remove
    h.markedOnDisk = true;
    // An edit cut off by a stop is finished or undone before the table is read.
    if (detail::applyJournal(h.cardfile, h.tableFile, disk) == detail::JournalOutcome::Broken) {
      failOpen(h, false);
      return OpenCode::kTableFile;
    }
    takeHeader(h, disk, memoryBits);
    hd = h.header();
    uint64_t tableFileBytes = 0;
    platform::fileSize(h.tableFile, tableFileBytes);
    if (hd.tableOffset() < h.dataStart() || hd.tableOffset() > fileBytes || detail::tableEnd(hd) > tableFileBytes ||
        !detail::checkTable(h.tableFile, 0, hd, h.dataStart(), h.recordBytes, work.bytes(), kNoFile)) {
      failOpen(h, false);
      return OpenCode::kTableFile;
    }
  }
  // The level the password granted before the table file was made or set right.
  if (passwordChecked && !h.readOnly) h.setFlags(uint16_t((h.flags() & ~HeaderFlag::kAccessMask) | granted));
  uint32_t first = kEndMarker;
  detail::readTableWord(h, 0, first);
  h.currentRecordOffset = first == kEndMarker ? h.header().tableOffset() : first;
  if (h.isProtected() && !passwordChecked) {
    uint16_t code = runPasswordCheck(h);
    if (code != 0) {
      failOpen(h, number == 0 && !h.readOnly);
      return OpenCode::kPassword;
    }
  }
  return OpenCode::kOk;
}

// Writes `design` (its first valueOffset bytes) into a new file with an
// empty table. Code 0 or 2.
uint16_t writeNewCardfile(FileHandle f, const cards::Card& design) {
  uint16_t valueOffset = design.valueOffset();
  std::vector<uint8_t> bytes(kHeaderSize + valueOffset + kEmptyTableBytes, 0);
  CardfileHeader hd(bytes.data(), kHeaderSize);
  hd.tableOffset() = kDesignOffset + valueOffset;
  hd.magic() = kCardfileMagic;
  std::memcpy(&bytes[kHeaderSize], design.data(), valueOffset);
  std::memset(&bytes[kHeaderSize + valueOffset], 0xFF, 8);
  if (platform::truncateFile(f, 0) != FileError::None) return OpenCode::kDiskFull;
  return platform::writeAt(f, 0, bytes).ok() ? OpenCode::kOk : OpenCode::kDiskFull;
}

// Imports the design's referenced background pictures into the new file;
// false when the design could not be written back.
bool importPictures(CardfileHandle& h, cards::Card design) {
  const PictureImporter importer = h.openHooks ? h.openHooks->importPicture : PictureImporter{};
  bool changed = false;
  for (size_t offset : cards::pictureReferenceOffsets(design)) {
    cards::BackgroundItem item = design.backgroundItemAt(offset);
    uint32_t number = 0;
    if (importer) {
      size_t itemBytes = std::min<size_t>(item.length(), design.valueOffset() - offset);
      const platform::ArenaBlock block(*h.arena,
                                       importer(*h.arena, design.bytes().subspan(offset, itemBytes), h.cardfileName));
      if (block && AddPicture(h, h.arena->block(block.get()), number) != 0) number = 0;
    }
    if (item.pictureNumber() != number) {
      item.pictureNumber() = number;
      changed = true;
    }
  }
  return !changed || platform::writeAt(h.cardfile, kDesignOffset, design.bytes().first(design.valueOffset())).ok();
}

uint8_t openCardfile(uint16_t mode, CardfileHandle& h, const std::string& fileName, platform::Arena& arena,
                     ArenaRef card, bool readOnly) {
  // A handle still open is closed first: overwriting it would leak the
  // files and their lock and leave the old cardfile marked as not closed.
  if (h.isOpen()) CloseCardfile(h);
  h.arena = &arena;
  h.cardInUse = h.callersCard = card;
  h.headerBytes = {};
  h.tableFileName.clear();
  h.cardfileName = fileName;
  resetHandle(h);
  if (mode < 1 || mode > 5) return openResultOf(OpenCode::kOther);
  h.readOnly = readOnly;

  // The card every service works on: an indirect card's target.
  cards::Card given;
  if (card != kNoRef) {
    given = cards::followIndirect(arena, cards::cardInArena(arena, card));
    h.cardInUse = arena.refOf(given.data());
  }
  bool create = mode == OpenMode::kCreateReplace;
  FileError e = FileError::None;
  if (!create) {
    e = platform::openFile(fileName, readOnly ? platform::FileMode::Read : platform::FileMode::ReadWrite, h.cardfile);
    if (e != FileError::None) {
      if (mode == OpenMode::kOpenMatching || mode == OpenMode::kOpenWithDesign)
        return openResultOf(e == FileError::NotFound ? OpenCode::kNotFound : OpenCode::kOther);
      create = true;
    } else if (mode == OpenMode::kCreateNew) {
      resetHandle(h);
      return openResultOf(OpenCode::kExists);
    }
  }

  if (create) {
    if (card == kNoRef || (given.isIndirect() && given.indirectSlot() == 0)) {
      resetHandle(h);
      return openResultOf(OpenCode::kMismatch);
    }
    FileHandle replaced = kNoFile;
    std::string madeAs = fileName;
    if (mode == OpenMode::kCreateReplace && platform::fileExists(fileName)) {
      // A file being replaced stays whole until the new one is: the new
      // cardfile is written under a temporary name and renamed over it.
      // One that is open elsewhere (locked) is not replaced.
      if (platform::openFile(fileName, platform::FileMode::Read, replaced) == FileError::None &&
          platform::lockFile(replaced) != FileError::None) {
        platform::closeFile(replaced);
        resetHandle(h);
        return openResultOf(OpenCode::kOther);
      }
      unsigned n = 0;
      if (detail::createTemporaryFile(fileName, "~LC~", h.cardfile, madeAs, n) != 0) {
        platform::closeFile(replaced);
        return openResultOf(OpenCode::kExists);
      }
    } else {
      e = platform::openFile(fileName, mode == OpenMode::kCreateReplace ? platform::FileMode::OpenOrCreate
                                                                         : platform::FileMode::CreateNew,
                             h.cardfile);
      if (e != FileError::None) return openResultOf(OpenCode::kExists);
    }
    if (platform::lockFile(h.cardfile) != FileError::None) {
      platform::closeFile(replaced);
      resetHandle(h);
      return openResultOf(OpenCode::kOther);
    }
    bool made = writeNewCardfile(h.cardfile, given) == OpenCode::kOk;
    // The new file is whole on disk before it takes the name; the folder
    // flush makes the rename itself last.
    if (made && madeAs != fileName) {
      made = platform::flushFile(h.cardfile) == FileError::None &&
             platform::renameFile(madeAs, fileName) == FileError::None;
      if (made) platform::flushFolderOf(fileName);
    }
    platform::closeFile(replaced);
    if (!made) {
      resetHandle(h);
      platform::deleteFile(madeAs);
      return openResultOf(OpenCode::kDiskFull);
    }
    h.designLength = given.valueOffset();
    h.recordBytes = uint32_t(given.totalSize() - given.valueOffset());
    uint64_t bytes = kHeaderSize + h.designLength + kEmptyTableBytes;
    uint16_t code = openTable(h, bytes);
    if (code != OpenCode::kOk) {
      resetHandle(h);
      platform::deleteFile(fileName);
      return openResultOf(code);
    }
    if (!importPictures(h, given)) {
      failOpen(h, true);
      platform::deleteFile(fileName);
      return openResultOf(OpenCode::kDiskFull);
    }
    return openResultOf(OpenCode::kOk);
  }

  // An existing file. Readers share it; a writer has it alone.
  if ((readOnly ? platform::lockFileShared(h.cardfile) : platform::lockFile(h.cardfile)) != FileError::None) {
    resetHandle(h);
    return openResultOf(OpenCode::kOther);
  }
  uint64_t fileBytes = 0;
  platform::fileSize(h.cardfile, fileBytes);
  std::array<uint8_t, kHeaderSize> head{};
  if (platform::readAt(h.cardfile, 0, head).bytes < 24 || CardfileHeader(head.data(), head.size()).magic() != kCardfileMagic) {
    resetHandle(h);
    return openResultOf(OpenCode::kNotCardfile);
  }
  std::vector<uint8_t> stored;
  uint16_t code = readStoredDesign(h.cardfile, fileBytes, stored);
  if (code != OpenCode::kOk) {
    resetHandle(h);
    return openResultOf(code);
  }
  cards::Card storedCard(stored.data(), stored.size());
  h.designLength = storedCard.valueOffset();
  h.recordBytes = uint32_t(storedCard.totalSize() - storedCard.valueOffset());
  if (mode == OpenMode::kOpenWithDesign) {
    ArenaRef block = arena.allocate(uint32_t(stored.size() / platform::kParagraph + 1));
    if (block == kNoRef) {
      resetHandle(h);
      return openResultOf(OpenCode::kNoMemory);
    }
    std::memcpy(arena.ptr(block), stored.data(), stored.size());
    h.cardInUse = block;
    h.setFlags(HeaderFlag::kOwnsDesign);
    if (card != kNoRef) {
      cards::Card callers = cards::cardInArena(arena, card);
      if (callers.isIndirect() && callers.totalSize() >= callers.valueOffset() + cards::kIndirectSlotSize)
        cards::setIndirectTarget(callers, block);
    }
  } else if (card == kNoRef || !designsMatch(storedCard, given)) {
    resetHandle(h);
    return openResultOf(OpenCode::kMismatch);
  }
  code = openTable(h, fileBytes);
  if (code != OpenCode::kOk) {
    if (mode == OpenMode::kOpenWithDesign) {
      releaseOwnedDesign(h);
      h.setFlags(0);
    }
    resetHandle(h);
    return openResultOf(code);
  }
  return openResultOf(OpenCode::kOk);
}

}  // namespace

uint8_t OpenCardfile(uint16_t mode, CardfileHandle& h, const std::string& fileName, platform::Arena& arena,
                     ArenaRef card) {
  return openCardfile(mode, h, fileName, arena, card, false);
}

uint8_t OpenCardfileToRead(uint16_t mode, CardfileHandle& h, const std::string& fileName, platform::Arena& arena,
                           ArenaRef card) {
  if (mode != OpenMode::kOpenMatching && mode != OpenMode::kOpenWithDesign) {
    if (h.isOpen()) CloseCardfile(h);
    return openResultOf(OpenCode::kOther);
  }
  return openCardfile(mode, h, fileName, arena, card, true);
}

uint8_t OpenCardfileOrRead(uint16_t mode, CardfileHandle& h, const std::string& fileName, platform::Arena& arena,
                           ArenaRef card) {
  const bool opening = mode == OpenMode::kOpenMatching || mode == OpenMode::kOpenWithDesign;
  if (opening && platform::fileExists(fileName) && !platform::writableInPlace(fileName))
    return OpenCardfileToRead(mode, h, fileName, arena, card);
  return OpenCardfile(mode, h, fileName, arena, card);
}

bool copyForBrowsing(const CardfileHandle& open, ArenaRef design, CardfileHandle& copy) {
  CloseCardfile(copy);
  if (!open.isOpen() || design == kNoRef) return false;
  if (platform::reopenForReading(open.cardfile, copy.cardfile) != FileError::None) return false;
  // A handle that only reads may have no table file: its table lies in the cardfile.
  if (open.tableFile != kNoFile && platform::reopenForReading(open.tableFile, copy.tableFile) != FileError::None) {
    platform::closeFile(copy.cardfile);
    return false;
  }
  copy.currentRecordOffset = open.currentRecordOffset;
  copy.currentIndex = open.currentIndex;
  copy.headerBytes = open.headerBytes;
  // The design block is the caller's, never the copy's to release.
  copy.setFlags(uint16_t(open.flags() & ~HeaderFlag::kOwnsDesign));
  copy.cardInUse = copy.callersCard = design;
  copy.tableFileName.clear();
  copy.cardfileName = open.cardfileName;
  copy.arena = open.arena;
  copy.designLength = open.designLength;
  copy.recordBytes = open.recordBytes;
  copy.markedOnDisk = false;
  copy.needsRepair = false;
  copy.readOnly = true;
  copy.tableSplit = open.tableSplit;
  copy.tableSplitSource = open.tableSplitSource;
  return true;
}

uint8_t CloseCardfile(CardfileHandle& h) {
  if (!h.isOpen()) return closeResultOf(6);
  uint16_t code = 0;
  if (h.needsRepair) code = detail::prepareChange(h) == 0 ? 0 : 5;
  if (code == 0 && h.markedOnDisk && !detail::writeTableBack(h)) code = 5;
  platform::closeFile(h.tableFile);
  // The table file goes only once the cardfile no longer needs it (and
  // never after a read: it belongs to the change that was not closed).
  if (code == 0 && !h.readOnly && !h.tableFileName.empty()) platform::deleteFile(h.tableFileName);
  platform::closeFile(h.cardfile);
  releaseOwnedDesign(h);
  h.setFlags(uint16_t(h.flags() & ~(HeaderFlag::kTableNumberMask | HeaderFlag::kOwnsDesign)));
  resetHandle(h);
  return closeResultOf(code);
}

void discardCardfile(CardfileHandle& h) {
  if (!h.isOpen()) return;
  platform::closeFile(h.tableFile);
  platform::closeFile(h.cardfile);
  platform::deleteFile(h.tableFileName);
  platform::deleteFile(h.cardfileName);
  releaseOwnedDesign(h);
  resetHandle(h);
}

}  // namespace tv::store

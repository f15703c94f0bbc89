// Opening, creating and closing cardfiles.
#include "store/cardfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "cards/card_record.h"
#include "cards/card_validate.h"
#include "store/access.h"
#include "store/deleted_cards.h"
#include "store/open_hooks.h"
#include "store/private/table.h"

namespace tv::store {
using platform::ArenaRef;
using platform::FileError;
using platform::FileHandle;
using platform::kNoFile;
using platform::kNoRef;

OpenResult openResultOf(uint16_t code) {
  using R = OpenResult;
  static constexpr OpenResult kTable[16] = {R::kSuccess,
                                            R::kNotFound,
                                            R::kDiskFull,
                                            R::kNotCardfile,
                                            R::kDesignMismatch,
                                            R::kNotCardfile,
                                            R::kNoMemory,
                                            R::kOther,
                                            R::kOther,
                                            R::kPasswordFailed,
                                            R::kExists,
                                            R::kOther,
                                            R::kTableFileMissing,
                                            R::kTableFileMissing,
                                            R::kOther,
                                            R::kOther};
  return code < 16 ? kTable[code] : R::kOther;
}

CardResult cardResultOf(uint16_t code) {
  switch (code) {
    case CardCode::kOk: return CardResult::kSuccess;
    case CardCode::kShortWrite: return CardResult::kDiskFull;
    case CardCode::kNoMemory: return CardResult::kNoMemory;
    case CardCode::kNoCard: return CardResult::kNoCurrentCard;
    case CardCode::kNotOpen: return CardResult::kNotOpen;
    case CardCode::kRefused: return CardResult::kRefused;
    default: return CardResult::kOther;
  }
}

CloseResult closeResultOf(uint16_t code) {
  return code == 0 ? CloseResult::kSuccess : code == 6 ? CloseResult::kNoMemory : CloseResult::kFailed;
}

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
  deletedLog = std::move(o.deletedLog);
  readOnly = o.readOnly;
  tableSplit = o.tableSplit;
  tableSplitSource = o.tableSplitSource;
  tableImage = std::move(o.tableImage);
  logEnd = o.logEnd;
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
  h.tableImage.reset();
  h.logEnd = 0;
  h.deletedLog.clear();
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
        !detail::checkTable(h.cardfile, hd.tableOffset(), hd, h.dataStart(), h.recordBytes, buffer, nullptr, UINT64_MAX,
                            0, false)) {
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
  detail::TableFileState state;
  if (!detail::readChangedTable(h.cardfile, h.tableFile, state)) {
    failOpen(h, false);
    return OpenCode::kTableFile;
  }
  takeHeader(h, state.header, memoryBits);
  hd = h.header();
  h.tableImage = std::move(state.image);
  if (hd.tableOffset() < h.dataStart() || hd.tableOffset() > fileBytes ||
      !detail::checkTable(*h.tableImage, hd, h.dataStart(), h.recordBytes, buffer)) {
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
    // The table goes into memory; the table file receives it at the first change.
    auto image = std::make_shared<detail::TableImage>();
    if (!detail::checkTable(h.cardfile, hd.tableOffset(), hd, h.dataStart(), h.recordBytes, work.bytes(),
                            image.get())) {
      failOpen(h, true);
      return OpenCode::kTableFile;
    }
    h.tableImage = std::move(image);
    platform::clearDiskFullSeen();
    if (!detail::writeBase(h)) {
      failOpen(h, true);
      // A sound table whose copy could not be written: the disk is full.
      return platform::diskFullSeen() ? OpenCode::kDiskFull : OpenCode::kTableFile;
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
    uint64_t tableFileBytes = 0;
    platform::fileSize(h.tableFile, tableFileBytes);
    detail::TableFileState state;
    const detail::TableReader read = [&](uint64_t at, std::span<uint8_t> out) {
      return platform::readAt(h.tableFile, at, out).bytes;
    };
    if (!detail::readTableFile(read, tableFileBytes, disk, state) ||
        (state.headerToWrite && !platform::writeAt(h.cardfile, 0, state.header).ok())) {
      failOpen(h, false);
      return OpenCode::kTableFile;
    }
    // What follows the last whole edit is an edit cut short: it goes.
    if (!state.plain && state.logEnd < tableFileBytes) platform::truncateFile(h.tableFile, state.logEnd);
    takeHeader(h, state.header, memoryBits);
    hd = h.header();
    h.tableImage = std::move(state.image);
    h.logEnd = state.logEnd;
    if (hd.tableOffset() < h.dataStart() || hd.tableOffset() > fileBytes ||
        !detail::checkTable(*h.tableImage, hd, h.dataStart(), h.recordBytes, work.bytes())) {
      failOpen(h, false);
      return OpenCode::kTableFile;
    }
    // A table file as an earlier program kept it (the table alone): the
    // table goes back into the cardfile, which is whole again, and the
    // next change starts the table file afresh.
    if (state.plain) {
      if (!detail::writeTableBack(h)) {
        failOpen(h, false);
        return OpenCode::kTableFile;
      }
      h.markedOnDisk = false;
      h.logEnd = 0;  // the next change writes the table file afresh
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

// Undoes what a failed open did, on every way out but success: the handle's
// files closed, a design it took into its own block released, and what the
// open made on disk (the new cardfile, its table file) deleted.
class OpenUndo {
 public:
  explicit OpenUndo(CardfileHandle& h) : h_(h) {}
  OpenUndo(const OpenUndo&) = delete;
  OpenUndo& operator=(const OpenUndo&) = delete;
  ~OpenUndo() {
    platform::closeFile(replaced);
    if (kept_) return;
    if (deleteTableFile) failOpen(h_, true);
    if (tookDesign) {
      releaseOwnedDesign(h_);
      h_.setFlags(0);
    }
    resetHandle(h_);
    if (!madeFile.empty()) platform::deleteFile(madeFile);
  }
  OpenResult succeed() {
    kept_ = true;
    return OpenResult::kSuccess;
  }

  FileHandle replaced = kNoFile;  // a cardfile being replaced, locked until the new one has its name
  std::string madeFile;           // a file this open made
  bool deleteTableFile = false;   // the table file this open made
  bool tookDesign = false;        // the stored design, in a block of its own

 private:
  CardfileHandle& h_;
  bool kept_ = false;
};

// Modes 3, and 1 and 4 for a missing file: a new cardfile with the design
// of `given`.
OpenResult createCardfile(uint16_t mode, CardfileHandle& h, const std::string& fileName, const cards::Card& given,
                          ArenaRef card) {
  OpenUndo undo(h);
  if (card == kNoRef || (given.isIndirect() && given.indirectSlot() == 0)) return openResultOf(OpenCode::kMismatch);
  std::string madeAs = fileName;
  if (mode == OpenMode::kCreateReplace && platform::fileExists(fileName)) {
    // A file being replaced stays whole until the new one is: the new
    // cardfile is written under a temporary name and renamed over it.
    // One that is open elsewhere (locked) is not replaced.
    if (platform::openFile(fileName, platform::FileMode::Read, undo.replaced) == FileError::None &&
        platform::lockFile(undo.replaced) != FileError::None)
      return openResultOf(OpenCode::kOther);
    unsigned n = 0;
    if (detail::createTemporaryFile(fileName, "~LC~", h.cardfile, madeAs, n) != 0)
      return openResultOf(OpenCode::kExists);
  } else {
    const FileError e = platform::openFile(
        fileName, mode == OpenMode::kCreateReplace ? platform::FileMode::OpenOrCreate : platform::FileMode::CreateNew,
        h.cardfile);
    if (e != FileError::None) return openResultOf(OpenCode::kExists);
  }
  if (platform::lockFile(h.cardfile) != FileError::None) return openResultOf(OpenCode::kOther);
  undo.madeFile = madeAs;
  if (writeNewCardfile(h.cardfile, given) != OpenCode::kOk) return openResultOf(OpenCode::kDiskFull);
  // The new file is whole on disk before it takes the name; the folder
  // flush makes the rename itself last.
  if (madeAs != fileName) {
    if (platform::flushFile(h.cardfile) != FileError::None || platform::renameFile(madeAs, fileName) != FileError::None)
      return openResultOf(OpenCode::kDiskFull);
    undo.madeFile = fileName;
    platform::flushFolderOf(fileName);
  }
  platform::closeFile(undo.replaced);
  h.designLength = given.valueOffset();
  h.recordBytes = uint32_t(given.totalSize() - given.valueOffset());
  const uint16_t code = openTable(h, kHeaderSize + h.designLength + kEmptyTableBytes);
  if (code != OpenCode::kOk) return openResultOf(code);
  undo.deleteTableFile = true;
  if (!importPictures(h, given)) return openResultOf(OpenCode::kDiskFull);
  return undo.succeed();
}

// Modes 1, 2 and 5 for the file open in `h.cardfile`; mode 4 finds it
// there already.
OpenResult openExistingCardfile(uint16_t mode, CardfileHandle& h, platform::Arena& arena, const cards::Card& given,
                                ArenaRef card) {
  OpenUndo undo(h);
  if (mode == OpenMode::kCreateNew) return openResultOf(OpenCode::kExists);
  // Readers share it; a writer has it alone.
  if ((h.readOnly ? platform::lockFileShared(h.cardfile) : platform::lockFile(h.cardfile)) != FileError::None)
    return openResultOf(OpenCode::kOther);
  uint64_t fileBytes = 0;
  platform::fileSize(h.cardfile, fileBytes);
  std::array<uint8_t, kHeaderSize> head{};
  if (platform::readAt(h.cardfile, 0, head).bytes < 24 ||
      CardfileHeader(head.data(), head.size()).magic() != kCardfileMagic)
    return openResultOf(OpenCode::kNotCardfile);
  std::vector<uint8_t> stored;
  uint16_t code = readStoredDesign(h.cardfile, fileBytes, stored);
  if (code != OpenCode::kOk) return openResultOf(code);
  cards::Card storedCard(stored.data(), stored.size());
  h.designLength = storedCard.valueOffset();
  h.recordBytes = uint32_t(storedCard.totalSize() - storedCard.valueOffset());
  if (mode == OpenMode::kOpenWithDesign) {
    ArenaRef block = arena.allocate(uint32_t(stored.size() / platform::kParagraph + 1));
    if (block == kNoRef) return openResultOf(OpenCode::kNoMemory);
    std::memcpy(arena.ptr(block), stored.data(), stored.size());
    h.cardInUse = block;
    h.setFlags(HeaderFlag::kOwnsDesign);
    undo.tookDesign = true;
    if (card != kNoRef) {
      cards::Card callers = cards::cardInArena(arena, card);
      if (callers.isIndirect() && callers.totalSize() >= callers.valueOffset() + cards::kIndirectSlotSize)
        cards::setIndirectTarget(callers, block);
    }
  } else if (card == kNoRef || !designsMatch(storedCard, given)) {
    return openResultOf(OpenCode::kMismatch);
  }
  code = openTable(h, fileBytes);
  if (code != OpenCode::kOk) return openResultOf(code);
  // Only a cleanly closed cardfile has its log behind its table.
  if ((CardfileHeader(head.data(), head.size()).flags() & HeaderFlag::kTableNumberMask) == 0)
    detail::readDeletedLog(h, fileBytes);
  return undo.succeed();
}

OpenResult openCardfile(uint16_t mode, CardfileHandle& h, const std::string& fileName, platform::Arena& arena,
                        ArenaRef card, bool readOnly) {
  // A handle still open is closed first: overwriting it would leak the
  // files and their lock and leave the old cardfile marked as not closed.
  if (h.isOpen()) closeUnchecked(h);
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
  if (mode == OpenMode::kCreateReplace) return createCardfile(mode, h, fileName, given, card);
  const FileError e =
      platform::openFile(fileName, readOnly ? platform::FileMode::Read : platform::FileMode::ReadWrite, h.cardfile);
  if (e == FileError::None) return openExistingCardfile(mode, h, arena, given, card);
  if (mode == OpenMode::kOpenMatching || mode == OpenMode::kOpenWithDesign)
    return openResultOf(e == FileError::NotFound ? OpenCode::kNotFound : OpenCode::kOther);
  return createCardfile(mode, h, fileName, given, card);
}

}  // namespace

OpenResult OpenCardfile(uint16_t mode, CardfileHandle& h, const std::string& fileName, platform::Arena& arena,
                        ArenaRef card) {
  return openCardfile(mode, h, fileName, arena, card, false);
}

OpenResult OpenCardfileToRead(uint16_t mode, CardfileHandle& h, const std::string& fileName, platform::Arena& arena,
                              ArenaRef card) {
  if (mode != OpenMode::kOpenMatching && mode != OpenMode::kOpenWithDesign) {
    if (h.isOpen()) closeUnchecked(h);
    return openResultOf(OpenCode::kOther);
  }
  return openCardfile(mode, h, fileName, arena, card, true);
}

OpenResult OpenCardfileOrRead(uint16_t mode, CardfileHandle& h, const std::string& fileName, platform::Arena& arena,
                              ArenaRef card) {
  const bool opening = mode == OpenMode::kOpenMatching || mode == OpenMode::kOpenWithDesign;
  if (opening && platform::fileExists(fileName) && !platform::writableInPlace(fileName))
    return OpenCardfileToRead(mode, h, fileName, arena, card);
  return OpenCardfile(mode, h, fileName, arena, card);
}

bool copyForBrowsing(const CardfileHandle& open, ArenaRef design, CardfileHandle& copy) {
  closeUnchecked(copy);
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
  copy.tableImage = open.tableImage;
  if (!open.tableImage && !open.readOnly) {
    // Not loaded yet: the table lies whole behind the data area.
    copy.tableSplit = 0;
    copy.tableSplitSource = open.tableOffset();
  }
  return true;
}

bool readChangedCardfileTable(FileHandle cardfile, FileHandle tableFile, std::vector<uint8_t>& table) {
  detail::TableFileState state;
  if (!detail::readChangedTable(cardfile, tableFile, state)) return false;
  table.resize(size_t(state.image->size()));
  return state.image->read(0, table) == table.size();
}

CloseResult CloseCardfile(CardfileHandle& h) {
  if (!h.isOpen()) return closeResultOf(6);
  uint16_t code = 0;
  if (h.needsRepair) code = detail::prepareChange(h) == 0 ? 0 : 5;
  if (code == 0 && h.markedOnDisk) {
    if (!detail::writeTableBack(h)) code = 5;
    // Behind the table, where nothing else reads: a log cut short is only
    // not found at the next open.
    else if (!detail::writeDeletedLog(h))
      std::fprintf(stderr, "tallyvane: the list of deleted cards could not be kept in %s\n", h.cardfileName.c_str());
  }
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

void closeUnchecked(CardfileHandle& h) {
  // Whatever the close reports, what follows is the same; see the header.
  static_cast<void>(CloseCardfile(h));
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

#pragma once
// Open cardfiles and their cards.
//
// A CardfileHandle is the block through which every cardfile operation
// reaches an open cardfile. While the cardfile is open its table lives in a
// temporary table file beside it ("~LW~n"); changes go to that copy and to
// the end of the data area, and the close copies the table back.
//
// Every change is ordered so that a program stopped at any moment, or a
// write that fails, leaves a cardfile that opens again with every card whose
// insertion had returned: see docs/cardfile-format.md ("Durability").
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cards/card_display.h"
#include "platform/arena.h"
#include "platform/files.h"
#include "store/format.h"
#include "store/open_hooks.h"

namespace tv::store::detail {
class TableImage;
}

namespace tv::store {

// OpenCardfile modes.
namespace OpenMode {
constexpr uint16_t kOpenOrCreate = 1;  // design must match; made when missing
constexpr uint16_t kOpenMatching = 2;  // design must match
constexpr uint16_t kCreateReplace = 3;
constexpr uint16_t kCreateNew = 4;
constexpr uint16_t kOpenWithDesign = 5;  // the file's design goes into a new block
}  // namespace OpenMode

// The result byte of an open (OpenCardfile, OpenCardfileToRead).
enum class [[nodiscard]] OpenResult : uint8_t{
    kNoResult = 0,  // never stored: the open service refused its arguments
    kSuccess = 1,  kNotFound = 2,       kDiskFull = 3, kNotCardfile = 4,      kDesignMismatch = 5,
    kNoMemory = 6, kPasswordFailed = 7, kExists = 8,   kTableFileMissing = 9, kOther = 10,
};

// The result byte of the card services.
enum class [[nodiscard]] CardResult : uint8_t{
    kNoResult = 0,  // never stored: a card service refused its arguments
    kSuccess = 1,  kDiskFull = 2, kNoMemory = 3, kNoCurrentCard = 4, kNotOpen = 5, kRefused = 6, kOther = 8,
};

// The result byte of CloseCardfile.
enum class [[nodiscard]] CloseResult : uint8_t{
    kSuccess = 1, kNoMemory = 3,
    kFailed = 6,  // not open, or the table could not be copied back
};

// The byte a service stores for a result.
constexpr uint8_t resultByte(OpenResult r) { return uint8_t(r); }
constexpr uint8_t resultByte(CardResult r) { return uint8_t(r); }
constexpr uint8_t resultByte(CloseResult r) { return uint8_t(r); }

// Internal failure codes of the card services (CardResult via cardResultOf).
namespace CardCode {
constexpr uint16_t kOk = 0;
constexpr uint16_t kShortWrite = 2;
constexpr uint16_t kNoMemory = 6;
constexpr uint16_t kNoCard = 7;
constexpr uint16_t kNotOpen = 8;
constexpr uint16_t kRefused = 9;
constexpr uint16_t kOther = 10;  // a table that does not hold together, a read that failed
}  // namespace CardCode

[[nodiscard]] OpenResult openResultOf(uint16_t internalCode);    // the 16-entry table
[[nodiscard]] CardResult cardResultOf(uint16_t internalCode);    // 0->1, 2->2, 6->3, 7->4, 8->5, 9->6, else 8
[[nodiscard]] CloseResult closeResultOf(uint16_t internalCode);  // 0->1, 6->3, else 6

// A card entry removed this session or logged behind the table at the last
// close (store/deleted_cards.h).
struct DeletedEntry {
  uint32_t recordOffset = 0;
  CardId id{};
};

class CardfileHandle final : public cards::CardfileView {
 public:
  CardfileHandle() = default;
  ~CardfileHandle();  // closes the files without writing anything (a crash, to the file)
  CardfileHandle(const CardfileHandle&) = delete;
  CardfileHandle& operator=(const CardfileHandle&) = delete;
  CardfileHandle(CardfileHandle&& other) noexcept;
  CardfileHandle& operator=(CardfileHandle&& other) noexcept;

  bool isOpen() const { return cardfile != platform::kNoFile; }

  platform::FileHandle cardfile = platform::kNoFile;
  platform::FileHandle tableFile = platform::kNoFile;
  uint32_t currentRecordOffset = 0;
  uint32_t currentIndex = 0;
  // The whole 26-byte header as this program last wrote or read it; bytes
  // 0..19 are the header copy, 24..25 the flags (bit 12 in memory only).
  std::array<uint8_t, kHeaderSize> headerBytes{};
  platform::ArenaRef cardInUse = platform::kNoRef;
  platform::ArenaRef callersCard = platform::kNoRef;
  std::string tableFileName;
  std::string cardfileName;
  platform::Arena* arena = nullptr;
  // The password check and picture importer its opens use (none: a
  // protected cardfile is refused, pictures are not imported).
  const OpenHooks* openHooks = nullptr;

  CardfileHeader header() const { return CardfileHeader(const_cast<uint8_t*>(headerBytes.data()), kHeaderSize); }
  uint32_t cardCount() const { return header().cardCount(); }
  uint32_t pictureCount() const { return header().pictureCount(); }
  uint32_t tableOffset() const { return header().tableOffset(); }
  uint16_t flags() const { return header().flags(); }
  void setFlags(uint16_t f) { header().flags() = f; }
  uint8_t accessLevel() const { return uint8_t((flags() & HeaderFlag::kAccessMask) >> HeaderFlag::kAccessShift); }
  bool isProtected() const { return (flags() & HeaderFlag::kProtected) != 0; }
  bool ownsDesign() const override { return (flags() & HeaderFlag::kOwnsDesign) != 0; }
  // The stored design's length (its valueOffset) and one record's size.
  uint32_t designLength = 0;
  uint32_t recordBytes = 0;
  uint32_t dataStart() const { return kDesignOffset + designLength; }
  // The value area of the card in use: one card's record.
  std::span<uint8_t> valueArea() const;
  // The 112-byte image of the handle in the stored layout (card identities
  // are made from it).
  std::array<uint8_t, kHandleImageSize> image() const;

  // --- durability state (store internals) ---
  bool markedOnDisk = false;  // the header on disk names the table file
  bool needsRepair = false;   // a failed change left the table file to be set right
  // The table while the cardfile is open to change (and for a read of one
  // changed and not closed); shared with the handle's browsing copies.
  std::shared_ptr<detail::TableImage> tableImage;
  uint64_t logEnd = 0;  // where the table file's next edit record goes
  // The record whose last ReadCard failed: the value area holds nothing of
  // it, and WriteCard does not write that over it.
  uint32_t unreadRecordOffset = kNoRecordOffset;
  static constexpr uint32_t kNoRecordOffset = 0xFFFFFFFFu;
  // The entries of deleted cards, oldest first, for putting them back with
  // their identities.
  std::vector<DeletedEntry> deletedLog;

  // --- read-only opens (OpenCardfileToRead) ---
  // Nothing is written, and the table is read where it lies: table bytes
  // from `tableSplit` on are at `tableSplitSource` + (position - tableSplit)
  // of the table file, or of the cardfile when there is no table file.
  bool readOnly = false;
  uint64_t tableSplit = UINT64_MAX;
  uint64_t tableSplitSource = 0;
};

// Runtime service 20h. `card` is the caller's Card in the arena (for mode 5
// it may be kNoRef, or an indirect card whose slot receives the design).
// Returns the OpenResult.
OpenResult OpenCardfile(uint16_t mode, CardfileHandle& handle, const std::string& fileName, platform::Arena& arena,
                        platform::ArenaRef card);
// Opens an existing cardfile only to read it (modes 2 and 5 as for
// OpenCardfile): nothing is written, neither to the file nor beside it, and
// no table file is made. A cardfile changed and not closed is read through
// its table file as the next read-write open would see it (an unfinished
// change is set aside in the reading, not repaired on disk). The handle
// grants viewing only. Returns the OpenResult.
OpenResult OpenCardfileToRead(uint16_t mode, CardfileHandle& handle, const std::string& fileName,
                              platform::Arena& arena, platform::ArenaRef card);
// As OpenCardfile, but a cardfile that cannot be written where it lies (the
// file or its folder may not be written, read-only media) opens only to
// read, with OpenCardfileToRead (modes 2 and 5).
OpenResult OpenCardfileOrRead(uint16_t mode, CardfileHandle& handle, const std::string& fileName,
                              platform::Arena& arena, platform::ArenaRef card);
// Runtime service 21h: 1 success, 6 not open or the table could not be
// copied back (the table file then stays). The copy never lacks memory: it
// falls back on a small buffer of its own, so result 3 does not arise.
CloseResult CloseCardfile(CardfileHandle& handle);
// CloseCardfile where its result cannot change what follows: a handle about
// to be reused, or let go after a failure that is reported already. A close
// that fails leaves the table file, from which the next open recovers.
void closeUnchecked(CardfileHandle& handle);

// Sets right on disk what an earlier failed change left, so that the
// table reads as the handle's counts say; true when nothing was left or
// it is set right.
bool settleCardfile(CardfileHandle& handle);

// Gives up a cardfile made for a moment (a rebuild that failed): both of
// its files are closed without writing anything and deleted.
void discardCardfile(CardfileHandle& handle);

// A copy of an open cardfile's handle for reading its cards without
// disturbing it (the link chooser browses the open cardfile this way): the
// same position and table, `design` (a block of the design's totalSize) as
// its card in use, and descriptors of its own that only read. Moving and
// reading through the copy leave `open`, its position and its table file
// as they were; the copy names no table file, so closing it (or letting it
// go) deletes and writes nothing. False when `open` is not open or the
// files cannot be opened again.
bool copyForBrowsing(const CardfileHandle& open, platform::ArenaRef design, CardfileHandle& copy);

// The table of a cardfile changed and not closed, made from its table file
// (the table at the session's first change and a record of every edit
// since; an edit cut short is set aside as recovery would), read without a
// write. False when the table file holds no table for the cardfile's header.
bool readChangedCardfileTable(platform::FileHandle cardfile, platform::FileHandle tableFile,
                              std::vector<uint8_t>& table);

// Runtime service 22h: both 0 when nothing is open.
void GetCardCounts(const CardfileHandle& handle, uint32_t& total, uint32_t& current);
// Runtime service 23h. `cardNumber` is read by mode 5, `key` by modes 0
// and 6 and above. Returns current index + 1.
uint32_t MoveToCard(CardfileHandle& handle, uint16_t mode, uint32_t cardNumber = 0, const CardId* key = nullptr);
namespace MoveMode {
constexpr uint16_t kFind = 0;
constexpr uint16_t kNext = 1;
constexpr uint16_t kPrevious = 2;
constexpr uint16_t kFirst = 3;
constexpr uint16_t kEnd = 4;
constexpr uint16_t kNumber = 5;
}  // namespace MoveMode

// Card services 24h..29h; each returns the CardResult.
CardResult InsertCard(CardfileHandle& handle);
CardResult DeleteCard(CardfileHandle& handle);
CardResult ReadCard(CardfileHandle& handle);
CardResult WriteCard(CardfileHandle& handle);
CardResult ReadCardId(CardfileHandle& handle, CardId& id);
// Reads the current card again, if there is one, after a change that went
// through the cards and came back to it. Its result needs no look: a card
// that cannot be read is left empty and marked so that WriteCard does not
// write over it, and the caller's next ReadCard reports it.
void rereadCurrentCard(CardfileHandle& handle);

// Inserts many cards before the current card, in order, as one change:
// `records` holds them side by side (recordBytes each). One write appends
// the records and one journalled table edit adds their entries, so a stop
// or a failed write leaves either all of them or none, as InsertCard does
// for one. `ids`, when not empty, gives each card its identity (a rebuild
// keeps its cards'); otherwise new ones are made. The current position
// moves past the inserted cards, so batch after batch at the end appends
// in order. Returns the CardResult.
CardResult InsertCards(CardfileHandle& handle, std::span<const uint8_t> records, std::span<const CardId> ids = {});

// Gives the current card another identity (a rebuild keeps the old
// cards' identities this way). Returns the CardResult.
CardResult WriteCardId(CardfileHandle& handle, const CardId& id);

// Runtime service 42h. `block` is a picture block (u32 total length first);
// it is only read. Returns 0 or the internal code (2 short write, 8 not
// open, 9 refused, 10 a block whose length does not fit its bytes).
uint16_t AddPicture(CardfileHandle& handle, std::span<const uint8_t> block, uint32_t& pictureNumber);

// Copies picture `oldNumber` of `from` into `to` as a new picture (the
// stored block as it is, piece by piece). `newNumber` receives its number
// there, or 0 when `from` has no such picture or cannot read it back.
// Returns 0 or the internal code (2 short write, 6 no memory, 8 not open,
// 9 refused, 10 a read that failed).
uint16_t copyPicture(CardfileHandle& from, uint32_t oldNumber, CardfileHandle& to, uint32_t& newNumber);

// Reads picture n's data (behind the block's length word) into a new arena
// block of ((length - 5) / 16) + 1 paragraphs.
enum class PictureRead : uint8_t { Ok, NotOpen, NoPicture, Unreadable, NoMemory };
PictureRead readPicture(CardfileHandle& handle, uint32_t number, platform::ArenaRef& data, uint32_t& dataBytes);
// The picture block's offset in the cardfile, 0 when absent (or n out of range).
uint32_t pictureBlockOffset(CardfileHandle& handle, uint32_t number);

// Reads the bytes [offset, offset + out.size()) of the data area (a record,
// records lying side by side, a picture) into `out`. Returns the number of
// bytes read: 0 when the span does not lie wholly inside the data area,
// fewer than asked when the read came short. The readers of records and
// pictures go through here, so a bad entry cannot lead one outside it.
size_t readDataArea(const CardfileHandle& handle, uint64_t offset, std::span<uint8_t> out);

// Runtime service 3Bh.
uint32_t TableSize(const CardfileHandle& handle);

// The password block of the open cardfile (in its table file).
bool readPasswordBlock(CardfileHandle& handle, std::span<uint8_t, kPasswordBlockSize> out);
bool writePasswordBlock(CardfileHandle& handle, std::span<const uint8_t, kPasswordBlockSize> block);
// Writes the handle's header (bytes 0..25) to the cardfile.
bool writeHeader(CardfileHandle& handle);
// Writes the design of the card in use over the stored one (picture
// numbers of its background items changed); false on a short write or
// when the design is not the stored one's length.
bool writeDesign(CardfileHandle& handle);

// Reads `count` entries from position `first` of the table into `out`
// (12 bytes each); false on a short read or beyond the card count. Writes
// entries back in place (a reordering: the sort); false, with nothing
// written, when an entry names no record inside the data area. Use these rather than the
// table file itself: the store keeps the table consistent for a crash.
bool readTableEntries(CardfileHandle& handle, uint32_t first, uint32_t count, std::span<uint8_t> out);
bool writeTableEntries(CardfileHandle& handle, uint32_t first, std::span<const uint8_t> entries);
// Puts all card entries in a new order in one journalled table edit: a
// failure or a stop at any write leaves the old order or the new, every
// card in it once. `next` fills each span it is given with the next entries
// (whole entries, in order; the edit asks for the card count in all) or
// returns false. Returns 0, 2 a write failed, 6 no memory for the edit, 8
// nothing open, 10 `next` failed or made an entry naming no record; after
// a failure the table is as it was.
using EntryMaker = std::function<bool(std::span<uint8_t> entries)>;
uint16_t replaceCardEntries(CardfileHandle& handle, const EntryMaker& next);

// Puts a rebuilt cardfile in the place of the open one: `rebuilt` (open,
// under a temporary name beside it) is made whole on disk and renamed over
// `fileName` in one step, the old cardfile and its table file are closed
// and the table file deleted, and `handle` takes over the rebuilt one (with
// the old handle's design ownership and caller's card). False, with both
// handles as they were, when the rename cannot be done.
bool switchToRebuiltCardfile(CardfileHandle& handle, CardfileHandle& rebuilt, const std::string& fileName);

// The result byte of a compaction or a copy of the design.
enum class [[nodiscard]] CompactResult : uint8_t{
    kDone = 1,
    kFailed = 3,  // the open cardfile is as it was; a copy's new file is deleted
    kNotOpen = 4,
    kRefused = 5,   // by the protection
    kDiskFull = 6,  // failed for want of room; the open cardfile is as it was
};
constexpr uint8_t resultByte(CompactResult r) { return uint8_t(r); }

// Compaction ("Compact CardFile").
CompactResult compactCardfile(CardfileHandle& handle, const std::string& fileName);
// A new empty cardfile with the open cardfile's design and the pictures the
// design shows; `newHandle` is left open on it. Done, failed or not open.
CompactResult copyDesignToNewCardfile(CardfileHandle& handle, CardfileHandle& newHandle,
                                      const std::string& newFileName);

// The open cardfile behind a card engine context: the store makes every one.
inline CardfileHandle* handleOf(cards::CardfileContext context) { return static_cast<CardfileHandle*>(context); }

}  // namespace tv::store

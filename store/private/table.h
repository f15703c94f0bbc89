#pragma once
// Store internals: work buffers, the journalled table edit, recovery and
// table checks.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/arena.h"
#include "platform/files.h"
#include "store/cardfile.h"

namespace tv::store::detail {

constexpr size_t kMaxWorkBytes = 65520;  // a multiple of 12 and of 16
constexpr size_t kFallbackWorkBytes = 252;

// Tests fold the table file's record of edits in sooner (the default: once
// it holds 16 MB and twice the table).
void setFoldLimit(uint64_t bytes);

// Tests make work buffers small to run the piecewise paths.
void setWorkBufferLimit(size_t bytes);  // kMaxWorkBytes restores

// The largest arena block up to kMaxWorkBytes (rounded to whole entries),
// or, when `fallback` allows, a small buffer of its own.
class WorkBuffer {
 public:
  WorkBuffer(platform::Arena* arena, bool fallback);
  ~WorkBuffer();
  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;
  bool ok() const { return !bytes_.empty(); }
  std::span<uint8_t> bytes() const { return bytes_; }

 private:
  platform::Arena* arena_ = nullptr;
  platform::ArenaBlock block_;
  std::array<uint8_t, kFallbackWorkBytes> small_{};
  std::span<uint8_t> bytes_;
};

using HeaderBytes = std::array<uint8_t, kHeaderSize>;

// The table of a cardfile open to change, held in memory in pieces of a
// few tens of kilobytes, so that inserting or removing an entry moves one
// piece, not the rest of the table.
class TableImage {
 public:
  uint64_t size() const { return size_; }
  size_t read(uint64_t position, std::span<uint8_t> out) const;  // bytes read
  // Replaces `removeBytes` at `position` (position + removeBytes <= size()).
  void replace(uint64_t position, uint64_t removeBytes, std::span<const uint8_t> insert);
  void append(std::span<const uint8_t> bytes) { replace(size_, 0, bytes); }
  // Calls `each` with the pieces in order until it returns false.
  bool forEachPiece(const std::function<bool(std::span<const uint8_t>)>& each) const;

 private:
  struct Place {
    size_t chunk;
    size_t offset;
  };
  Place locate(uint64_t position) const;
  void settle(size_t chunk);
  std::vector<std::vector<uint8_t>> chunks_;
  uint64_t size_ = 0;
  // The last piece found, with its start: walks through the table go on from it.
  mutable size_t lastChunk_ = 0;
  mutable uint64_t lastStart_ = 0;
};

// Reads `out.size()` bytes of a file (or of a view of one) at a position;
// the number read.
using TableReader = std::function<size_t(uint64_t position, std::span<uint8_t> out)>;

// What a table file holds, as recovery settles it: the table, the header
// that goes with it, and where the table file's record of edits ends.
struct TableFileState {
  std::shared_ptr<TableImage> image;
  HeaderBytes header{};
  uint64_t logEnd = 0;
  bool headerToWrite = false;  // a header write cut short: the edit stands, its header is written
  bool plain = false;          // the table alone, as an earlier program left it (no record of edits)
};
// Reads a table file of `fileBytes` bytes against the cardfile's header on
// disk. False when it does not hold a table for that header.
bool readTableFile(const TableReader& read, uint64_t fileBytes, const HeaderBytes& diskHeader, TableFileState& state);
// The table of a cardfile changed and not closed, read from its table file
// without a write, as recovery will settle it (an older journal included).
bool readChangedTable(platform::FileHandle cardfile, platform::FileHandle tableFile, TableFileState& state);

// The header as it goes to disk: the magic in place, bit 12 clear.
HeaderBytes diskHeader(const HeaderBytes& memory);
uint64_t tableEnd(const CardfileHeader& header);  // table size + password block

// Before a change: sets right what an earlier failure left, and marks the
// cardfile on disk as changed (its header names the table file). Code 0 or 2.
uint16_t prepareChange(CardfileHandle& h);

// Replaces `removeBytes` at `position` of the table with `insert`, shifting
// the rest, and then writes `newHeader`. Journalled: an interruption at any
// point leaves either the old table and header or the new ones. On failure
// the handle keeps its old counts; returns 0, 2, 6 or 10.
uint16_t editTable(CardfileHandle& h, uint64_t position, uint32_t removeBytes, std::span<const uint8_t> insert,
                   const HeaderBytes& newHeader);
// The same with the inserted bytes made piece by piece, in order, into the
// edit's own buffer (`make` fills the whole span, or returns false and the
// edit is undone). The bytes need not exist in memory all at once.
using InsertMaker = std::function<bool(std::span<uint8_t> out)>;
uint16_t editTable(CardfileHandle& h, uint64_t position, uint32_t removeBytes, uint64_t insertBytes,
                   const InsertMaker& make, const HeaderBytes& newHeader);

enum class JournalOutcome { None, RolledBack, RolledForward, Stale, Broken };
// Looks for an unfinished table edit in `tableFile` and completes or undoes
// it against the cardfile's header (read from disk and updated).
JournalOutcome applyJournal(platform::FileHandle cardfile, platform::FileHandle tableFile, HeaderBytes& header);
// The same decision without a write: `header` as it stands once the edit is
// completed or undone; for an undone edit (RolledBack) the table from
// `split` on is at `splitSource` of the table file (the saved bytes); for
// a completed one `split` is the new table's end (0 when unknown).
JournalOutcome readJournalState(platform::FileHandle cardfile, platform::FileHandle tableFile, HeaderBytes& header,
                                uint64_t& split, uint64_t& splitSource);

// Writes the table in memory as the table file's base (preamble, table,
// nothing behind); the record of edits starts after it, at `h.logEnd`.
bool writeBase(CardfileHandle& h);

// Loads the table of a handle that has none in memory yet from where it
// lies whole, behind the cardfile's data area. Code 0, 6 or 10.
uint16_t loadTableImage(CardfileHandle& h);

// Copies the table file's table back behind the data area and then writes
// a header that names no table file, each flushed: the cardfile is whole
// on its own again. False when a write failed (the table file is still
// needed).
bool writeTableBack(CardfileHandle& h);

// Copies `count` bytes from one file to another through `buffer`.
bool copyBytes(platform::FileHandle from, uint64_t fromPos, platform::FileHandle to, uint64_t toPos, uint64_t count,
               std::span<uint8_t> buffer);

// Checks a table (at `position` of `file`) against a header: the end
// marker, every record and picture offset inside the data area. When `copyTo`
// is given, the table is copied into it on the way. The table's bytes
// from `split` on lie at `splitSource` of the file (an undone edit's saved
// bytes, read without putting them back). Without `cardEntries` only the
// end marker and the picture entries are checked (no copy then): a reader
// that checks every card entry it uses need not read them all first.
bool checkTable(platform::FileHandle file, uint64_t position, const CardfileHeader& header, uint32_t dataStart,
                uint32_t recordBytes, std::span<uint8_t> buffer, TableImage* copyTo, uint64_t split = UINT64_MAX,
                uint64_t splitSource = 0, bool cardEntries = true);
// The same for a table in memory.
bool checkTable(const TableImage& table, const CardfileHeader& header, uint32_t dataStart, uint32_t recordBytes,
                std::span<uint8_t> buffer);

// Makes a new temporary file beside `cardfilePath` (prefix "~LW~"), trying
// numbers 1..255. Returns 0, 3 (all taken) or 5 (another failure).
uint16_t createTemporaryFile(const std::string& cardfilePath, const char* prefix, platform::FileHandle& fd,
                             std::string& name, unsigned& number);

// [offset, offset + bytes) lies inside the data area (behind the design,
// before the table).
inline bool insideDataArea(const CardfileHandle& h, uint64_t offset, uint64_t bytes) {
  return offset >= h.dataStart() && offset + bytes <= h.tableOffset() && offset + bytes >= offset;
}

// The total length (length word included) of the picture block at
// `offset`; false when the block does not lie whole inside the data area
// or has a length no picture block can have.
bool pictureBlockLength(const CardfileHandle& h, uint32_t offset, uint32_t& length);

// Reads table bytes from `position` (of the table file, or where a
// read-only handle finds them); the number of bytes read.
size_t readTable(const CardfileHandle& h, uint64_t position, std::span<uint8_t> out);
// Reads a u32 of the table; false on a short read.
bool readTableWord(const CardfileHandle& h, uint64_t position, uint32_t& value);

}  // namespace tv::store::detail

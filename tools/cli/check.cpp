// `info` and `check`: both read the cardfile's bytes themselves rather than
// opening it, so that they never change the file, work on a file that
// another program has open, and can say what is wrong with a file the store
// would refuse.
#include <algorithm>
#include <cstring>
#include <istream>
#include <optional>
#include <ostream>
#include <vector>

#include "cards/card_record.h"
#include "cards/card_validate.h"
#include "dialogs/picture_format.h"
#include "platform/files.h"
#include "store/card_blocks.h"
#include "store/cardfile.h"
#include "store/format.h"
#include "store/protection.h"
#include "store/work_files.h"
#include "tools/cli/card_text.h"
#include "tools/cli/commands.h"
#include "tools/cli/session.h"

namespace tv::tools {

using store::CardfileHeader;

namespace {

// Limits the lines printed, not the problems counted, so the exit code and the closing line still
// reflect them all.
constexpr size_t kMaxProblemLines = 200;

// An open file with bounded reads, used for the cardfile and for its table file. It owns the
// handle and closes it when destroyed, so pass it by reference: a copy would close the same handle
// twice.
struct FileBytes {
  platform::FileHandle fd = platform::kNoFile;
  uint64_t size = 0;
  ~FileBytes() { platform::closeFile(fd); }
  bool open(const std::string& path, std::string& problem) {
    const platform::FileError e = platform::openFile(path, platform::FileMode::Read, fd);
    if (e != platform::FileError::None) {
      problem = path + ": cannot be opened (" + platform::fileErrorName(e) + ")";
      return false;
    }
    // The size is taken once, here, and later reads are held to it even if another program
    // lengthens the file meanwhile.
    platform::fileSize(fd, size);
    return true;
  }
  bool read(uint64_t at, std::span<uint8_t> out) const {
    // Compares by subtraction because at + out.size() could wrap round for a huge offset. With a
    // size of 100, 20 bytes at 90 are refused, since 20 is more than the 10 left.
    if (at > size || out.size() > size - at) return false;
    if (held) {
      std::copy_n(held->begin() + std::ptrdiff_t(at), out.size(), out.begin());
      return true;
    }
    // A short read counts as a failure, so callers get the whole stretch or false.
    return platform::readAt(fd, at, out).bytes == out.size();
  }
  // A table file holds the table as at the session's first change and a
  // record of the edits since: what is read is the table they make. A file
  // that holds none is read as it is, for the checks to name its faults.
  void takeChangedTable(platform::FileHandle cardfile) {
    std::vector<uint8_t> table;
    if (!store::readChangedCardfileTable(cardfile, fd, table)) return;
    // From here on read() serves the rebuilt table from memory. The size has to change with it, as
    // the bounds test would otherwise use the length of the file on disk.
    held = std::move(table);
    size = held->size();
  }
  std::optional<std::vector<uint8_t>> held;
};

// Prints problems as they are found and counts them. It keeps references to the path and the
// stream, so both must outlive it.
class Problems {
 public:
  Problems(const std::string& path, std::ostream& out) : path_(path), out_(out) {}
  void add(const std::string& what) {
    // With 205 problems the first 200 are printed, and finish() reports 5 more.
    if (count_++ < kMaxProblemLines) out_ << shownText(path_) << ": " << shownText(what) << "\n";
  }
  size_t count() const { return count_; }
  void finish() {
    if (count_ > kMaxProblemLines)
      out_ << shownText(path_) << ": ... and " << (count_ - kMaxProblemLines) << " more problems\n";
  }

 private:
  const std::string& path_;
  std::ostream& out_;
  size_t count_ = 0;
};

// Eight digits, highest first, with leading zeros kept: 0xF00 gives 0x00000F00.
std::string hex32(uint32_t v) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string s = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) s.push_back(kHex[(v >> shift) & 15]);
  return s;
}

// A stretch of the data area taken by a picture block (picture `number`,
// from 1) or by the records of cards `number` on, one after another.
struct Extent {
  // The end is exclusive, so two stretches that touch do not overlap.
  uint64_t begin, end;
  uint32_t number;
  bool picture;
  // What lies at `offset` of the stretch.
  std::string what(uint64_t offset, uint32_t recordBytes) const {
    if (picture) return "picture " + std::to_string(number) + "'s block";
    // With records of 100 bytes and a stretch that begins at 1000 with card 5, offset 1250 lies in
    // the third record: card 5 + 250 / 100 = 7. A design without value bytes has records of size
    // 0, hence the test before dividing.
    const uint64_t card = number + (recordBytes ? (offset - begin) / recordBytes : 0);
    return "card " + std::to_string(card) + "'s record";
  }
};

// Card `number`'s record at `at`: it lengthens the last stretch when it
// follows that stretch's last record in the file and in the table (the
// usual layout), so that a cardfile needs few stretches.
void addRecord(std::vector<Extent>& extents, uint64_t at, uint32_t recordBytes, uint32_t number) {
  if (!extents.empty()) {
    Extent& last = extents.back();
    // A stretch from 1000 to 1300 that starts with card 5 and has 100-byte records holds cards 5
    // to 7, so card 8 at 1300 joins it. Were the number not compared, another card at 1300 would
    // join too, and what() would name the wrong one.
    if (!last.picture && last.end == at && recordBytes &&
        last.number + (last.end - last.begin) / recordBytes == number) {
      last.end += recordBytes;
      return;
    }
  }
  extents.push_back({at, at + recordBytes, number, false});
}

// The cardfile and its table as the block reader reads them.
class FileRecords : public store::RecordSource {
 public:
  // Holds references to both files, which must outlive it; they may be the same object when the
  // table is still in the cardfile.
  FileRecords(const FileBytes& file, const FileBytes& table, uint64_t tableAt, uint32_t cards, uint32_t recordSize,
              uint32_t dataBegin, uint32_t dataEnd)
      : file_(file),
        table_(table),
        tableAt_(tableAt),
        cards_(cards),
        recordSize_(recordSize),
        dataBegin_(dataBegin),
        dataEnd_(dataEnd) {}
  uint32_t cardCount() const override { return cards_; }
  uint32_t recordSize() const override { return recordSize_; }
  uint32_t dataBegin() const override { return dataBegin_; }
  uint32_t dataEnd() const override { return dataEnd_; }
  // Offsets here count from the start of the table, those of readCardfile from the start of the
  // file. Both return the full length or 0, never a part.
  size_t readTable(uint64_t offset, uint8_t* dst, size_t length) override {
    return table_.read(tableAt_ + offset, {dst, length}) ? length : 0;
  }
  size_t readCardfile(uint64_t offset, uint8_t* dst, size_t length) override {
    return file_.read(offset, {dst, length}) ? length : 0;
  }

 private:
  const FileBytes& file_;
  const FileBytes& table_;
  uint64_t tableAt_;
  uint32_t cards_, recordSize_, dataBegin_, dataEnd_;
};

std::string stateText(const std::string& path, uint16_t flags) {
  // The low bits of the flags hold the number of the table file; zero means that the table is in
  // the cardfile itself.
  const unsigned n = flags & store::HeaderFlag::kTableNumberMask;
  if (n == 0) return "clean (closed and saved)";
  return "changed and not closed (its table is in " + store::temporaryFileName(path, "~LW~", n) + ")";
}

}  // namespace

int runInfo(const Args& args, ToolIo io) {
  std::string path;
  bool passwordFromStdin = false;
  for (const std::string& a : args) {
    if (a == "--password-stdin") {
      passwordFromStdin = true;
    } else if (path.empty() && !a.starts_with("--")) {
      // The first argument that does not begin with two dashes is the path; a second one, or an
      // unknown option, is a usage error.
      path = a;
    } else {
      io.err << "info: unexpected argument \"" << a << "\" (see tallyvane-tool info --help)\n";
      return Exit::kUsage;
    }
  }
  if (path.empty()) {
    io.err << "usage: tallyvane-tool info FILE [--password-stdin] (see tallyvane-tool info --help)\n";
    return Exit::kUsage;
  }
  FileBytes f;
  std::string problem;
  if (!f.open(path, problem)) {
    io.err << shownText(problem) << "\n";
    return Exit::kFailed;
  }
  std::array<uint8_t, store::kHeaderSize> bytes{};
  // The header object is a view of the array and may be made before the read fills it. The
  // condition below reads first and then looks at the magic.
  const CardfileHeader h(bytes.data(), bytes.size());
  if (!f.read(0, bytes) || h.magic() != store::kCardfileMagic) {
    io.err << shownText(openFailureText(path, store::OpenResult::kNotCardfile)) << "\n";
    return Exit::kFailed;
  }
  const uint64_t tableSize = store::tableBytes(h.cardCount(), h.pictureCount(), h.reservedCount());
  const uint64_t fileSize = store::reportedFileBytes(h);
  std::string protection(store::protectStatusText(store::ProtectStatus::kUnprotected));
  if (h.flags() & store::HeaderFlag::kProtected) {
    protection = "The Cardfile is protected by passwords";
    if (passwordFromStdin) {
      // The status a password grants, from the block at the table's end
      // (in the ~LW~ file while the cardfile is open).
      std::string typed;
      std::getline(io.in, typed);
      // A line that ends in CR LF leaves its CR behind, which would otherwise count as part of the
      // password.
      if (!typed.empty() && typed.back() == '\r') typed.pop_back();
      const unsigned n = h.flags() & store::HeaderFlag::kTableNumberMask;
      FileBytes tableFile;
      const FileBytes* source = &f;
      // The password block follows the table. In the cardfile that is the table offset plus the
      // table's size; in a table file the table starts at 0, so its size alone is the place.
      uint64_t at = h.tableOffset() + tableSize;
      if (n != 0 && tableFile.open(store::temporaryFileName(path, "~LW~", n), problem)) {
        tableFile.takeChangedTable(f.fd);
        source = &tableFile;
        at = tableSize;
      }
      std::array<uint8_t, store::kPasswordBlockSize> block{};
      // A block that cannot be read ends the same way as a password that grants nothing: a level
      // below zero.
      const int level = source->read(at, block) ? store::grantedLevel(block, typed, store::interactiveKdfLimits()) : -1;
      std::fill(typed.begin(), typed.end(), '\0');
      // Levels count up from view only, so level 0 gives that status and higher ones give those
      // that follow it in the enumeration.
      protection = level < 0 ? "The password grants no access"
                             : std::string(store::protectStatusText(uint8_t(store::ProtectStatus::kViewOnly + level)));
    }
  }
  io.out << "Name: " << shownText(path) << "\n"
         << "Protection Status: " << protection << "\n"
         << "Total Cards: " << h.cardCount() << "\n"
         << "File Size: " << fileSize << "\n"
         << "Unused: " << h.unusedBytes() << "\n"
         << "Total Number of Images: " << h.pictureCount() << "\n"
         << "State: " << shownText(stateText(path, h.flags())) << "\n";
  return Exit::kOk;
}

// Goes through the file in order: header, design, table, cards, pictures, reserved entries, then
// the space they take together. A fault that would make later offsets or sizes meaningless ends
// the check at once; others are noted and the check goes on, so that one run can report several.
int runCheck(const Args& args, ToolIo io) {
  if (args.size() != 1) {
    io.err << "usage: tallyvane-tool check FILE (see tallyvane-tool check --help)\n";
    return Exit::kUsage;
  }
  const std::string& path = args[0];
  FileBytes f;
  std::string openProblem;
  if (!f.open(path, openProblem)) {
    io.err << shownText(openProblem) << "\n";
    return Exit::kFailed;
  }
  Problems problems(path, io.out);
  // Once the file is open, each return goes through this, so that the count of unprinted problems
  // is written and the exit code matches what was found.
  auto done = [&] {
    problems.finish();
    return problems.count() ? Exit::kProblems : Exit::kOk;
  };

  // Header.
  std::array<uint8_t, store::kHeaderSize> headerBytes{};
  const CardfileHeader h(headerBytes.data(), headerBytes.size());
  if (!f.read(0, headerBytes)) {
    problems.add("the file is " + std::to_string(f.size) + " bytes, shorter than the 26-byte header");
    return done();
  }
  if (h.magic() != store::kCardfileMagic) {
    problems.add("wrong magic " + hex32(h.magic()) + " at offset 20 (a cardfile has " + hex32(store::kCardfileMagic) +
                 "): not a cardfile");
    return done();
  }
  if (h.flags() & 0x0F00) problems.add("header flags bits 8 to 11 are not zero (" + hex32(h.flags()) + ")");

  // Design.
  std::array<uint8_t, cards::kCardHeaderSize> cardHead{};
  if (!f.read(store::kDesignOffset, cardHead)) {
    problems.add("the file ends inside the design's header");
    return done();
  }
  const uint16_t totalSize = loadLE<uint16_t>(&cardHead[4]), valueOffset = loadLE<uint16_t>(&cardHead[6]);
  // What follows depends on these limits: the value offset is used as a length within the design
  // buffer and is subtracted from the total size to get the record size.
  if (totalSize >= cards::kCardSizeLimit || valueOffset < cards::kFirstObjectOffset || valueOffset > totalSize) {
    problems.add("the design's sizes do not hold together (totalSize " + std::to_string(totalSize) + ", valueOffset " +
                 std::to_string(valueOffset) + ")");
    return done();
  }
  // The buffer has the full card size, but the file supplies just the part before the values; the
  // rest stays zero. The view of the design made further down spans both.
  std::vector<uint8_t> design(totalSize, 0);
  if (!f.read(store::kDesignOffset, std::span(design).first(valueOffset))) {
    problems.add("the file ends inside the design (" + std::to_string(valueOffset) + " bytes from offset 26)");
    return done();
  }
  const cards::CardProblem designProblem = cards::validateCard(std::span(design).first(valueOffset));
  // A faulty design does not end the check. The places of the records are still examined, but
  // their values are not, as they would be judged by that design.
  if (!designProblem.ok) problems.add("the design: " + designProblem.what);
  const uint32_t recordBytes = uint32_t(totalSize - valueOffset);
  // With a total size of 300 and a value offset of 220, each record has 80 bytes and the data area
  // begins 220 bytes after the design's offset.
  const uint64_t dataStart = store::kDesignOffset + uint64_t(valueOffset);

  // Table: in the cardfile, or in the table file while it is open.
  const unsigned tableNumber = h.flags() & store::HeaderFlag::kTableNumberMask;
  FileBytes tableFile;
  const FileBytes* tableSource = &f;
  uint64_t tableAt = h.tableOffset();
  // Ensures that the data area does not end before it begins, on which the unsigned subtraction
  // near the end relies.
  if (h.tableOffset() < dataStart) {
    problems.add("the table offset " + std::to_string(h.tableOffset()) + " lies inside the design (data begins at " +
                 std::to_string(dataStart) + ")");
    return done();
  }
  if (h.tableOffset() > f.size) {
    problems.add("the table offset " + std::to_string(h.tableOffset()) + " lies beyond the end of the file (" +
                 std::to_string(f.size) + " bytes)");
    return done();
  }
  if (tableNumber != 0) {
    const std::string name = store::temporaryFileName(path, "~LW~", tableNumber);
    std::string p;
    if (!platform::fileExists(name) || !tableFile.open(name, p)) {
      problems.add("the cardfile was changed and not closed, and its table file " + name + " is missing");
      return done();
    }
    // Needs the cardfile open as well, and comes before the table's size is compared below, since
    // it may replace that size.
    tableFile.takeChangedTable(f.fd);
    tableSource = &tableFile;
    tableAt = 0;
  }
  const uint64_t tableSize = store::tableBytes(h.cardCount(), h.pictureCount(), h.reservedCount());
  const uint64_t tableEnd = tableAt + tableSize + store::kPasswordBlockSize;
  // The counts come from the header and can be anything. Testing them against the real size first
  // keeps the buffers below in proportion to what the file holds.
  if (tableEnd > tableSource->size) {
    problems.add("the table (" + std::to_string(tableSize + store::kPasswordBlockSize) + " bytes for " +
                 std::to_string(h.cardCount()) + " cards and " + std::to_string(h.pictureCount()) +
                 " pictures) runs past the end of the " + (tableNumber ? "table file" : "file"));
    return done();
  }
  // The cards through the block reader; past a card it cannot read, that
  // card is looked at alone and the walk goes on behind it.
  const uint64_t dataEnd = h.tableOffset();
  std::vector<Extent> extents;
  const cards::Card designCard = cards::cardView(design);
  FileRecords source(f, *tableSource, tableAt, h.cardCount(), recordBytes, uint32_t(dataStart), uint32_t(dataEnd));
  // Made of 64-bit words so that the block memory is aligned, with one word more than the division
  // gives so that a remainder fits: 1000 bytes make 126 words.
  std::vector<uint64_t> memory(store::CardBlocks::usefulBytes(h.cardCount(), recordBytes, size_t(1) << 20) / 8 + 1);
  // Each turn starts a new block reader at the first card not yet dealt with. It ends when a
  // reader stops without a failure or when no cards are left.
  for (uint32_t next = 0; next < h.cardCount();) {
    store::CardBlocks blocks(source, {reinterpret_cast<uint8_t*>(memory.data()), memory.size() * 8}, next);
    while (blocks.next()) {
      for (uint32_t i = 0; i < blocks.count(); ++i) {
        // The reader counts cards from 0 and messages count from 1: with a first card of 40, index
        // 2 is card 43.
        const uint32_t number = blocks.first() + i + 1;
        const uint64_t at = blocks.entry(i).recordOffset();
        addRecord(extents, at, recordBytes, number);
        if (!designProblem.ok) continue;
        if (cards::CardProblem p = cards::validateCardValues(designCard, {blocks.record(i), recordBytes}); !p.ok)
          problems.add("card " + std::to_string(number) + ": " + p.what);
      }
      // Keeps the place behind the last block that was read, so after a failure this is the card
      // the reader stopped at.
      next = blocks.first() + blocks.count();
    }
    if (!blocks.failed()) break;
    std::array<uint8_t, store::kEntrySize> entryBytes{};
    if (source.readTable(uint64_t(next) * store::kEntrySize, entryBytes.data(), entryBytes.size()) == 0) {
      problems.add("the table cannot be read");
      return done();
    }
    const uint64_t at = store::CardEntry(entryBytes.data(), entryBytes.size()).recordOffset();
    const std::string card = "card " + std::to_string(uint64_t(next) + 1);
    // A record outside the data area is reported but takes no part in the overlap and space
    // checks. One inside it that cannot be read still does, because it occupies its place.
    if (at < dataStart || at + recordBytes > dataEnd) {
      problems.add(card + ": its record at offset " + std::to_string(at) + " lies outside the data area (" +
                   std::to_string(dataStart) + " to " + std::to_string(dataEnd) + ")");
    } else {
      addRecord(extents, at, recordBytes, next + 1);
      problems.add(card + ": its record cannot be read");
    }
    // Stepping over the bad card is what lets the loop advance; a new reader would otherwise stop
    // at the same card again.
    ++next;
  }
  // The table behind the card entries: end marker, pictures, reserved values.
  const uint64_t tailAt = uint64_t(h.cardCount()) * store::kEntrySize;
  // Holds the table from the end marker on, so positions in it count from there. That is why the
  // picture positions below are asked for as if there were no cards.
  std::vector<uint8_t> table(size_t(tableSize - tailAt), 0);
  if (!tableSource->read(tableAt + tailAt, table)) {
    problems.add("the table cannot be read");
    return done();
  }
  if (loadLE<uint32_t>(&table[0]) != store::kEndMarker)
    problems.add("the table's end marker behind the last card entry is " + hex32(loadLE<uint32_t>(&table[0])) +
                 ", not 0xFFFFFFFF");
  for (uint32_t n = 1; n <= h.pictureCount(); ++n) {
    const uint32_t at = loadLE<uint32_t>(&table[size_t(store::pictureEntryPosition(0, n))]);
    // An entry of 0 means that the picture has no block, which is not a fault.
    if (at == 0) continue;
    const std::string picture = "picture " + std::to_string(n);
    std::array<uint8_t, 4> lengthBytes{};
    // The sum is made in 64 bits, as an offset near the top of the 32-bit range would otherwise
    // wrap round to a small one and pass.
    if (at < dataStart || uint64_t(at) + 4 > dataEnd || !f.read(at, lengthBytes)) {
      problems.add(picture + ": its block at offset " + std::to_string(at) + " lies outside the data area");
      continue;
    }
    const uint32_t length = loadLE<uint32_t>(lengthBytes.data());
    // The length includes its own 4 bytes: a block of 104 at 5000 ends at 5104 and has 100 bytes
    // of data. This test must come before the buffer is made, because 4 is subtracted from the
    // length there.
    if (!store::pictureBlockLengthFits(length) || uint64_t(at) + length > dataEnd) {
      problems.add(picture + ": its block's length " + std::to_string(length) + " does not fit the data area");
      continue;
    }
    extents.push_back({at, uint64_t(at) + length, n, true});
    std::vector<uint8_t> data(length - 4);
    if (!f.read(uint64_t(at) + 4, data)) {
      problems.add(picture + ": its block cannot be read");
    } else if (!dialogs::pictureDataSound(data)) {
      problems.add(picture + ": its picture data (lines, width, planes) does not match its block");
    }
  }
  // The reserved entries begin where the next picture's entry would be. The loop runs up to and
  // including the count, so it looks at one entry more than the header states.
  const size_t reservedAt = size_t(store::pictureEntryPosition(0, uint64_t(h.pictureCount()) + 1));
  for (uint64_t k = 0; k <= h.reservedCount(); ++k)
    if (loadLE<uint32_t>(&table[reservedAt + size_t(k) * 4]) != store::kEndMarker)
      problems.add("reserved table entry " + std::to_string(k + 1) + " is not 0xFFFFFFFF");

  // Sorted by begin so that each stretch can be compared with the one before it. Stretches with
  // the same begin keep the order in which they were added, cards ahead of pictures.
  std::stable_sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) { return a.begin < b.begin; });
  uint64_t used = 0;
  for (size_t i = 0; i < extents.size(); ++i) {
    used += extents[i].end - extents[i].begin;
    // Both are named at the later one's begin: with stretches 1000 to 1300 and 1250 to 1400, the
    // earlier is asked what lies at 1250, which picks out the card that is hit and not the first
    // of its stretch.
    if (i > 0 && extents[i].begin < extents[i - 1].end)
      problems.add(extents[i].what(extents[i].begin, recordBytes) + " overlaps " +
                   extents[i - 1].what(extents[i].begin, recordBytes));
  }
  const uint64_t dataBytes = dataEnd - dataStart;
  // Overlapping bytes are counted twice in the used total, which can then exceed the data area;
  // the first test keeps the subtraction from wrapping. With 1000 bytes of data and 900 used, a
  // count of up to 100 is accepted, and a smaller one is no fault.
  if (used <= dataBytes && h.unusedBytes() > dataBytes - used)
    problems.add("the unused byte count " + std::to_string(h.unusedBytes()) +
                 " is larger than the data area left by the cards and pictures (" + std::to_string(dataBytes - used) +
                 ")");
  if (problems.count() == 0)
    io.out << shownText(path) << ": sound (" << h.cardCount() << " cards, " << h.pictureCount() << " pictures, "
           << shownText(stateText(path, h.flags())) << ")\n";
  // Not a fault of this file, but worth knowing: what stopped runs left in its folder.
  for (const std::string& stray : store::staleWorkFiles(store::folderPart(path)))
    io.out << shownText(store::folderPart(path) + stray)
           << ": a work file left by a run that stopped; nothing needs it\n";
  // The work files listed above are not added to the problems, so they leave the exit code as it
  // is.
  return done();
}

}  // namespace tv::tools

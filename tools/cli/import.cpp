#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>

#include "cards/card_builder.h"
#include "cards/card_fill.h"
#include "cards/card_record.h"
#include "cards/card_validate.h"
#include "platform/files.h"
#include "store/access.h"
#include "store/cardfile.h"
#include "store/work_files.h"
#include "tools/cli/card_text.h"
#include "tools/cli/commands.h"
#include "tools/cli/csv.h"
#include "tools/cli/layout.h"
#include "tools/cli/session.h"

namespace tv::tools {

namespace {

constexpr size_t kMaxLayoutBytes = size_t(1) << 20;
// Cards go to the store in batches of about this many bytes of records:
// large enough that a batch's one table edit costs little beside its
// records, small enough to keep memory bounded.
constexpr size_t kBatchBytes = size_t(4) << 20;
constexpr size_t kPieceBytes = size_t(1) << 20;

// The CSV file, read from the start in pieces as often as it is needed.
class CsvInput {
 public:
  ~CsvInput() { platform::closeFile(fd_); }
  bool open(const std::string& path, std::string& problem) {
    const platform::FileError e = platform::openFile(path, platform::FileMode::Read, fd_);
    if (e != platform::FileError::None) {
      problem = path + ": cannot be opened (" + platform::fileErrorName(e) + ")";
      return false;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
      problem = path + ": is not a regular file (it is read twice)";
      return false;
    }
    std::array<uint8_t, 3> bom{};
    if (platform::readAt(fd_, 0, bom).bytes == 3 && bom == std::array<uint8_t, 3>{0xEF, 0xBB, 0xBF})
      start_ = 3;  // a UTF-8 byte order mark
    return true;
  }
  CsvReader reader() {
    uint64_t at = start_;
    return CsvReader(
        [this, at](char* dst, size_t room) mutable -> long {
          const platform::IoResult r = platform::readAt(fd_, at, {reinterpret_cast<uint8_t*>(dst), room});
          if (!r.ok()) return -1;
          at += r.bytes;
          return long(r.bytes);
        },
        kPieceBytes);
  }

 private:
  platform::FileHandle fd_ = platform::kNoFile;
  uint64_t start_ = 0;
};

// A cell as the card takes it: CRLF inside a quoted field as a line break,
// "\n" escapes unescaped; `raw` itself when neither is there, else the
// text in `scratch`. False for a backslash before anything else.
bool cellText(const std::string& raw, std::string& scratch, std::string_view& cell) {
  if (std::none_of(raw.begin(), raw.end(), [](char c) { return c == '\r' || c == '\\'; })) {
    cell = raw;
    return true;
  }
  std::string plain = raw;
  for (size_t at; (at = plain.find("\r\n")) != std::string::npos;) plain.erase(at, 1);
  cell = {};
  if (!unescapeLines(plain, scratch)) return false;
  cell = scratch;
  return true;
}

const char* cardResultCause(store::CardResult result) {
  switch (result) {
    case store::CardResult::kDiskFull: return "the disk is full";
    case store::CardResult::kNoMemory: return "not enough memory";
    case store::CardResult::kRefused: return "the protection does not allow adding";
    default: return "the file could not be written";
  }
}

constexpr char kHeldElsewhere[] = "it is open in another program; close it there first";

// Whether another program holds the cardfile's lock; when not, `held` keeps
// the lock (and the file open) until the caller closes it.
bool heldElsewhere(const std::string& path, platform::FileHandle& held) {
  if (platform::openFile(path, platform::FileMode::Read, held) != platform::FileError::None) return false;
  if (platform::lockFile(held) == platform::FileError::None) return false;
  platform::closeFile(held);
  return true;
}

// The new cardfile under a temporary name beside its final one; removed
// again unless it was put in place.
class PendingCardfile {
 public:
  explicit PendingCardfile(const std::string& finalName) : finalName_(finalName) {}
  ~PendingCardfile() { discard(); }

  // A free temporary name ("~LI~n") in the final name's folder.
  bool chooseName() {
    for (unsigned n = 1; n <= 255; ++n) {
      std::string name = store::temporaryFileName(finalName_, "~LI~", n);
      // A link, even one to nowhere, takes the name; a stopped import's file is taken up again.
      if (!platform::nameTaken(name) || store::removeStaleWorkFile(name)) {
        name_ = name;
        return true;
      }
    }
    return false;
  }
  const std::string& name() const { return name_; }
  store::CardfileHandle& handle() { return handle_; }

  // Closes it and renames it over the final name.
  std::string commit() {
    const std::string tableName = handle_.tableFileName;
    if (store::CloseCardfile(handle_) != store::CloseResult::kSuccess) {
      if (!tableName.empty()) platform::deleteFile(tableName);
      return finalName_ + ": the new cardfile could not be written completely";
    }
    // A cardfile being replaced keeps its permissions and group, and one
    // that a running program holds (its lock) is not replaced under it.
    platform::FileHandle held = platform::kNoFile, fresh = platform::kNoFile;
    if (platform::fileExists(finalName_)) {
      if (heldElsewhere(finalName_, held)) return finalName_ + ": " + kHeldElsewhere;
      if (platform::openFile(name_, platform::FileMode::ReadWrite, fresh) == platform::FileError::None) {
        platform::takeModeOf(finalName_, fresh);
        platform::closeFile(fresh);
      }
    }
    const bool renamed = platform::renameFile(name_, finalName_) == platform::FileError::None;
    platform::closeFile(held);
    if (!renamed) return finalName_ + ": the new cardfile could not be put in place";
    platform::flushFolderOf(finalName_);
    name_.clear();
    return {};
  }

  void discard() {
    if (handle_.isOpen()) {
      const std::string tableName = handle_.tableFileName;
      store::closeUnchecked(handle_);  // the file and its table file go either way
      if (!tableName.empty() && platform::fileExists(tableName)) platform::deleteFile(tableName);
    }
    if (!name_.empty()) platform::deleteFile(name_);
    name_.clear();
  }

 private:
  std::string finalName_;
  std::string name_;
  store::CardfileHandle handle_;
};

// Why the cardfile at `path` may not be replaced: a protected cardfile
// only with its Master password. Empty when it may (a file that is no
// cardfile at all is replaced as any other file).
std::string replaceRefusal(const std::string& path, const PasswordSource& password) {
  Session existing;
  if (existing.open(path, password, true).empty()) {
    const store::CardfileHandle& h = existing.handle();
    if (!h.isProtected() || h.accessLevel() >= store::Access::kMaster) return {};
  } else if (existing.openResult() != store::OpenResult::kPasswordFailed) {
    return {};
  }
  return "it is protected by passwords, and replacing it needs its Master password (give it with --password-stdin)";
}

std::string baseCardName(const std::string& path) {
  std::string base = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  const size_t dot = base.find('.');
  if (dot != std::string::npos) base.resize(dot);
  std::string name;
  for (char c : base)
    if (uint8_t(c) >= 32 && uint8_t(c) < 127) name.push_back(c);
  if (name.empty()) name = "Card";
  return name.substr(0, cards::kCardNameSize);
}

std::string objectList(const cards::Card& card) {
  std::string names;
  for (cards::CardObject o : card.objects()) {
    if (!hasExportedValue(o) || o.name().empty()) continue;
    if (!names.empty()) names += ", ";
    names += utf8FromCp437(o.name());
  }
  return names.empty() ? "none" : names;
}

}  // namespace

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

int runImport(const Args& args, ToolIo io) {
  std::string target, csvPath, designPath, layoutPath;
  bool replace = false;
  PasswordSource password{false, &io.in};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--csv" && i + 1 < args.size()) {
      csvPath = args[++i];
    } else if (a == "--design" && i + 1 < args.size()) {
      designPath = args[++i];
    } else if (a == "--layout" && i + 1 < args.size()) {
      layoutPath = args[++i];
    } else if (a == "--replace") {
      replace = true;
    } else if (a == "--password-stdin") {
      password.fromStdin = true;
    } else if (target.empty() && !a.starts_with("--")) {
      target = a;
    } else {
      io.err << "import: unexpected argument \"" << a << "\" (see tallyvane-tool import --help)\n";
      return Exit::kUsage;
    }
  }
  if (target.empty() || csvPath.empty() || (!designPath.empty() && !layoutPath.empty())) {
    io.err << "usage: tallyvane-tool import NEW.tyf --csv DATA.csv [--design EXISTING.tyf | --layout FILE] "
              "[--replace] (see tallyvane-tool import --help)\n";
    return Exit::kUsage;
  }
  if (!replace && platform::fileExists(target)) {
    io.err << target << ": the file already exists (give --replace to replace it)\n";
    return Exit::kFailed;
  }
  if (platform::FileHandle held = platform::kNoFile; heldElsewhere(target, held)) {
    io.err << target << ": " << kHeldElsewhere << "\n";
    return Exit::kFailed;
  } else {
    platform::closeFile(held);
  }
  // One line of standard input serves both the cardfile being replaced and
  // the one whose design is taken.
  std::istringstream typedTwice;
  if (password.fromStdin) {
    std::string typed;
    std::getline(io.in, typed);
    typedTwice.str(typed + "\n" + typed + "\n");
    std::fill(typed.begin(), typed.end(), '\0');
    password.in = &typedTwice;
  }
  if (replace && platform::fileExists(target)) {
    if (std::string why = replaceRefusal(target, password); !why.empty()) {
      io.err << target << ": " << why << "; it is left as it was\n";
      return Exit::kFailed;
    }
  }

  // The input is read in pieces: once to choose the columns' kinds when
  // the design is made from it, then once to make the cards. Nothing is
  // written in the target's place until the whole input has gone in.
  std::string problem;
  CsvInput input;
  if (!input.open(csvPath, problem)) {
    io.err << problem << "\n";
    return Exit::kFailed;
  }
  auto csvFault = [&](const CsvReader& reader) {
    io.err << csvPath << " line " << reader.error().line << ": " << reader.error().what << "\n";
    return Exit::kFailed;
  };
  auto badCell = [&](int line, const std::string& column) {
    io.err << csvPath << " line " << line << ", column \"" << column
           << "\": a backslash must be followed by n (a line break) or another backslash\n";
    return Exit::kFailed;
  };
  CsvReader reader = input.reader();
  CsvRecord record;
  if (!reader.next(record)) {
    if (reader.failed()) return csvFault(reader);
    io.err << csvPath << " line 1: the input is empty; it needs a header line naming the columns\n";
    return Exit::kFailed;
  }
  const std::vector<std::string> header = record.fields;
  const int headerLine = record.line;
  for (size_t c = 0; c < header.size(); ++c) {
    if (header[c].empty()) {
      io.err << csvPath << " line " << headerLine << ": column " << (c + 1) << " has no name\n";
      return Exit::kFailed;
    }
    for (size_t d = 0; d < c; ++d)
      if (sameName(header[c], header[d])) {
        io.err << csvPath << " line " << headerLine << ": two columns are named \"" << header[c] << "\"\n";
        return Exit::kFailed;
      }
  }
  std::string scratch;
  std::string_view cell;
  const bool automatic = designPath.empty() && layoutPath.empty();
  std::vector<ColumnSample> columns(header.size());
  if (automatic) {
    for (size_t c = 0; c < header.size(); ++c) columns[c].name = header[c];
    while (reader.next(record)) {
      for (size_t c = 0; c < record.fields.size(); ++c) {
        if (!cellText(record.fields[c], scratch, cell)) return badCell(record.line, header[c]);
        columns[c].add(cell);
      }
    }
    if (reader.failed()) return csvFault(reader);
    reader = input.reader();
    reader.next(record);  // the header again
  }

  // The design.
  Session source;  // the existing cardfile of --design, or only the arena
  platform::Arena& arena = source.arena();
  PendingCardfile pending(target);
  if (!pending.chooseName()) {
    io.err << target << ": no free temporary name beside it\n";
    return Exit::kFailed;
  }
  if (!designPath.empty()) {
    if (std::string p = source.open(designPath, password, true); !p.empty()) {
      io.err << p << "\n";
      return Exit::kFailed;
    }
    if (const store::CompactResult r =
            store::copyDesignToNewCardfile(source.handle(), pending.handle(), pending.name());
        r != store::CompactResult::kDone) {
      io.err << target << ": the new cardfile could not be made beside it"
             << (r == store::CompactResult::kDiskFull ? " (the disk is full)" : "") << "\n";
      return Exit::kFailed;
    }
  } else {
    DesignResult design;
    if (!layoutPath.empty()) {
      std::string layout;
      if (!readWholeFile(layoutPath, kMaxLayoutBytes, layout, problem)) {
        io.err << problem << "\n";
        return Exit::kFailed;
      }
      design = designFromLayout(layout);
      if (!design.ok) {
        io.err << layoutPath;
        if (design.line) io.err << " line " << design.line;
        io.err << ": " << design.problem << "\n";
        return Exit::kFailed;
      }
    } else {
      std::vector<ColumnSample> cpColumns = columns;
      for (ColumnSample& c : cpColumns) {
        std::string cp;
        if (!cp437FromUtf8(c.name, cp, problem) || cp.size() > cards::kObjectNameSize - 1 ||
            std::any_of(cp.begin(), cp.end(), [](char ch) { return uint8_t(ch) < 32; })) {
          io.err << csvPath << " line " << headerLine << ": the column name \"" << c.name
                 << "\" cannot name an object (at most 21 characters of the card character set)\n";
          return Exit::kFailed;
        }
        c.name = cp;
      }
      design = automaticDesign(baseCardName(target), cpColumns);
      if (!design.ok) {
        io.err << csvPath << ": " << design.problem << "\n";
        return Exit::kFailed;
      }
    }
    const platform::ArenaRef cardRef = cards::copyCardToArena(arena, design.card);
    if (cardRef == platform::kNoRef) {
      io.err << target << ": not enough memory for the design\n";
      return Exit::kFailed;
    }
    const store::OpenResult r =
        store::OpenCardfile(store::OpenMode::kCreateNew, pending.handle(), pending.name(), arena, cardRef);
    if (r != store::OpenResult::kSuccess) {
      io.err << openFailureText(target, r) << "\n";
      return Exit::kFailed;
    }
  }
  store::CardfileHandle& h = pending.handle();
  const cards::Card card = cards::cardInArena(arena, h.cardInUse);

  // Columns to objects, by name without regard to case.
  std::vector<int> objectOf(header.size(), -1);
  for (size_t c = 0; c < header.size(); ++c) {
    std::string cp;
    cp437FromUtf8(header[c], cp, problem);
    for (int i = 0; i < card.objectCount(); ++i) {
      const cards::CardObject o = card.object(i);
      if (hasExportedValue(o) && sameName(o.name(), cp)) objectOf[c] = i;
    }
    if (objectOf[c] < 0) {
      io.err << csvPath << " line " << headerLine << ": the column \"" << header[c]
             << "\" matches no object of the design (its objects: " << objectList(card) << ")\n";
      return Exit::kFailed;
    }
  }

  store::MoveToCard(h, store::MoveMode::kEnd);
  const size_t perBatch = std::max<size_t>(1, kBatchBytes / std::max<uint32_t>(h.recordBytes, 1));
  std::vector<uint8_t> batch;
  batch.reserve(perBatch * h.recordBytes);
  size_t cardsMade = 0, batchFirst = 1;
  auto addBatch = [&]() {
    const store::CardResult result = store::InsertCards(h, batch);
    if (result != store::CardResult::kSuccess) {
      io.err << target << ": cards " << batchFirst << " to " << cardsMade << " could not be added ("
             << cardResultCause(result) << ")\n";
      return false;
    }
    batch.clear();
    batchFirst = cardsMade + 1;
    return true;
  };
  const std::span<const uint8_t> values = card.valueArea();
  while (reader.next(record)) {
    cards::clearCardValues(source.rt(), &card);
    for (size_t c = 0; c < header.size(); ++c) {
      if (!cellText(record.fields[c], scratch, cell)) return badCell(record.line, header[c]);
      const cards::CardObject o = card.object(objectOf[c]);
      if (std::string p = storeValueText(card, o, cell, h.pictureCount()); !p.empty()) {
        io.err << csvPath << " line " << record.line << ", column \"" << header[c] << "\": " << p << "\n";
        return Exit::kFailed;
      }
    }
    if (cards::CardProblem p = cards::validateCardValues(card, card.valueArea()); !p.ok) {
      io.err << csvPath << " line " << record.line << ": " << p.what << "\n";
      return Exit::kFailed;
    }
    batch.insert(batch.end(), values.begin(), values.end());
    ++cardsMade;
    if (batch.size() >= perBatch * h.recordBytes && !addBatch()) return Exit::kFailed;
  }
  if (reader.failed()) return csvFault(reader);
  if (!batch.empty() && !addBatch()) return Exit::kFailed;
  if (std::string p = pending.commit(); !p.empty()) {
    io.err << p << "\n";
    return Exit::kFailed;
  }
  io.out << target << ": " << cardsMade << (cardsMade == 1 ? " card" : " cards") << " imported\n";
  return Exit::kOk;
}

}  // namespace tv::tools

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
#include "driver/transliterate.h"
#include "platform/files.h"
#include "store/access.h"
#include "store/cardfile.h"
#include "store/work_files.h"
#include "tools/cli/card_text.h"
#include "tools/cli/commands.h"
#include "tools/cli/csv.h"
#include "tools/cli/layout.h"
#include "tools/cli/records.h"
#include "tools/cli/session.h"

namespace tv::tools {

namespace {

constexpr size_t kMaxLayoutBytes = size_t(1) << 20;
// Cards go to the store in batches of about this many bytes of records:
// large enough that a batch's one table edit costs little beside its
// records, small enough to keep memory bounded.
constexpr size_t kBatchBytes = size_t(4) << 20;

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
  // A file that cannot be opened, such as one that does not exist yet, counts as not held, and
  // `held` then has no lock to keep. A failure to lock counts as held elsewhere, whatever its
  // cause.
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
  // The early returns in runImport rely on this to remove the temporary file.
  ~PendingCardfile() { discard(); }

  // A free temporary name ("~LI~n") in the final name's folder.
  bool chooseName() {
    for (unsigned n = 1; n <= 255; ++n) {
      std::string name = store::temporaryFileName(finalName_, "~LI~", n);
      // A link, even one to nowhere, takes the name; a stopped import's file is taken up again.
      if (!platform::nameTaken(name) || store::removeStaleWorkFile(name)) {
        // The name is recorded once it is known to be free. discard() deletes whatever name_
        // holds, so a name taken by another file must not get in here.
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

// Takes the part after the last '/' up to its first dot, so "/data/My.cards.tyf" gives "My".
// Characters outside printable ASCII are dropped, and a name with nothing left, as from ".tyf",
// becomes "Card". The result is cut to kCardNameSize.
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

// Lists the objects a column could have named, for the message about one that matches none. Names
// are stored in the card's character set and go back to UTF-8 for output.
std::string objectList(const cards::Card& card) {
  std::string names;
  for (cards::CardObject o : card.objects()) {
    if (!hasExportedValue(o) || o.name().empty()) continue;
    if (!names.empty()) names += ", ";
    names += utf8FromCp437(o.name());
  }
  return names.empty() ? "none" : names;
}

// Up to this many line numbers are listed where a message names lines.
constexpr size_t kLinesListed = 5;

// Lines of the input for a message: "lines 2, 4 and 9" (the first few, then "...").
class LineList {
 public:
  void add(int line) {
    if (lines_.size() < kLinesListed) lines_.push_back(line);
    ++count_;
  }
  size_t count() const { return count_; }
  std::string text() const {
    std::string out = count_ == 1 ? "line " : "lines ";
    for (size_t i = 0; i < lines_.size(); ++i) {
      if (i) out += i + 1 == lines_.size() && count_ == lines_.size() ? " and " : ", ";
      out += std::to_string(lines_[i]);
    }
    if (count_ > lines_.size()) out += ", ...";
    return out;
  }

 private:
  std::vector<int> lines_;
  size_t count_ = 0;
};

struct ImportOptions {
  std::string target, inputPath, designPath, layoutPath;
  InputFormat format = InputFormat::Csv;
  bool replace = false, transliterate = false;
};

}  // namespace

// Folds the ASCII letters alone: "NAME" equals "name", but accented letters must agree byte for
// byte. Both sides have to be in the same character set, which is why callers convert a UTF-8 name
// before comparing it with an object's.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

int runImport(const Args& args, ToolIo io) {
  ImportOptions opt;
  int inputs = 0;
  PasswordSource password{false, &io.in};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if ((a == "--csv" || a == "--json" || a == "--vcard") && i + 1 < args.size()) {
      opt.inputPath = args[++i];
      opt.format = a == "--csv" ? InputFormat::Csv : a == "--json" ? InputFormat::Json : InputFormat::Vcard;
      ++inputs;
    } else if (a == "--design" && i + 1 < args.size()) {
      opt.designPath = args[++i];
    } else if (a == "--layout" && i + 1 < args.size()) {
      opt.layoutPath = args[++i];
    } else if (a == "--replace") {
      opt.replace = true;
    } else if (a == "--transliterate") {
      opt.transliterate = true;
    } else if (a == "--password-stdin") {
      password.fromStdin = true;
    } else if (opt.target.empty() && !a.starts_with("--")) {
      opt.target = a;
    } else {
      io.err << "import: unexpected argument \"" << a << "\" (see tallyvane-tool import --help)\n";
      return Exit::kUsage;
    }
  }
  const std::string& target = opt.target;
  const std::string& inputPath = opt.inputPath;
  if (target.empty() || inputs != 1 || (!opt.designPath.empty() && !opt.layoutPath.empty())) {
    io.err << "usage: tallyvane-tool import NEW.tyf --csv DATA.csv | --json DATA.json | --vcard DATA.vcf\n"
              "       [--design EXISTING.tyf | --layout FILE] [--transliterate] [--replace]"
              " (see tallyvane-tool import --help)\n";
    return Exit::kUsage;
  }
  if (!opt.replace && platform::fileExists(target)) {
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
  if (opt.replace && platform::fileExists(target)) {
    if (std::string why = replaceRefusal(target, password); !why.empty()) {
      io.err << target << ": " << why << "; it is left as it was\n";
      return Exit::kFailed;
    }
  }

  // The input is read in pieces: once for its header (and, when the design
  // is made from it, to choose the columns' kinds), then once to make the
  // cards. Nothing is written in the target's place until the whole input
  // has gone in, and not at all when any of it was refused.
  std::string problem;
  InputFile file;
  if (!file.open(inputPath, problem)) {
    io.err << problem << "\n";
    return Exit::kFailed;
  }
  const std::unique_ptr<RecordInput> input = recordInput(opt.format, [&file] { return file.source(); });
  auto readFault = [&](const ReadFault& f) {
    io.err << inputPath << " line " << f.line << ": " << f.what << "\n";
    return Exit::kFailed;
  };
  // A text as the card is to take it: with --transliterate, the characters
  // the code page lacks in their nearest form.
  std::string translitScratch;
  auto cardForm = [&](const std::string& text, size_t* changed) -> const std::string& {
    if (!opt.transliterate) return text;
    translitScratch = driver::transliterateForCp437(text, changed);
    return translitScratch;
  };

  const bool automatic = opt.designPath.empty() && opt.layoutPath.empty();
  std::vector<std::string> header;
  int headerLine = 0;
  // Each column sampled as it is and, for a CSV, with the escapes of a
  // list undone: a column is a list where a value has a line break, or
  // where values have "\n" and no backslash that is not an escape (so
  // that a Windows path stays one line).
  std::vector<ColumnSample> columns, unescapedColumns;  // the second from a column's first backslash on
  std::vector<bool> sawBackslash, loneBackslash;
  bool gotHeader = false;
  ReadFault fault = input->read([&](const CsvRecord& r, std::string_view) {
    if (!gotHeader) {
      gotHeader = true;
      header = r.fields;
      headerLine = r.line;
      columns.resize(header.size());
      for (size_t c = 0; c < header.size(); ++c) columns[c].name = header[c];
      unescapedColumns.resize(header.size());
      sawBackslash.assign(header.size(), false);
      loneBackslash.assign(header.size(), false);
      return automatic;
    }
    for (size_t c = 0; c < r.fields.size() && c < columns.size(); ++c) {
      const std::string& cell = cardForm(r.fields[c], nullptr);
      if (input->oneLineValues() && cell.find('\\') != std::string::npos) {
        if (!sawBackslash[c]) unescapedColumns[c] = columns[c];
        sawBackslash[c] = true;
        loneBackslash[c] = loneBackslash[c] || hasLoneBackslash(cell);
        unescapedColumns[c].add(unescapeLines(cell));
      } else if (sawBackslash[c]) {
        unescapedColumns[c].add(cell);
      }
      columns[c].add(cell);
    }
    return true;
  });
  if (fault.failed) return readFault(fault);
  for (size_t c = 0; c < columns.size(); ++c)
    if (sawBackslash[c] && (columns[c].mostLines > 1 || (unescapedColumns[c].mostLines > 1 && !loneBackslash[c])))
      columns[c] = unescapedColumns[c];
  if (!gotHeader) {
    io.err << inputPath << " line 1: the input is empty; it needs a header line naming the columns\n";
    return Exit::kFailed;
  }
  for (size_t c = 0; c < header.size(); ++c) {
    if (header[c].empty()) {
      io.err << inputPath << " line " << headerLine << ": column " << (c + 1) << " has no name\n";
      return Exit::kFailed;
    }
    for (size_t d = 0; d < c; ++d)
      if (sameName(header[c], header[d])) {
        io.err << inputPath << " line " << headerLine << ": two columns are named \"" << shownText(header[c]) << "\"\n";
        return Exit::kFailed;
      }
  }

  // The design.
  Session source;  // the existing cardfile of --design, or only the arena
  platform::Arena& arena = source.arena();
  PendingCardfile pending(target);
  if (!pending.chooseName()) {
    io.err << target << ": no free temporary name beside it\n";
    return Exit::kFailed;
  }
  if (!opt.designPath.empty()) {
    if (std::string p = source.open(opt.designPath, password, true); !p.empty()) {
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
    if (!opt.layoutPath.empty()) {
      std::string layout;
      if (!readWholeFile(opt.layoutPath, kMaxLayoutBytes, layout, problem)) {
        io.err << problem << "\n";
        return Exit::kFailed;
      }
      design = designFromLayout(layout);
      if (!design.ok) {
        io.err << opt.layoutPath;
        if (design.line) io.err << " line " << design.line;
        io.err << ": " << design.problem << "\n";
        return Exit::kFailed;
      }
    } else {
      std::vector<ColumnSample> cpColumns = columns;
      for (ColumnSample& c : cpColumns) {
        std::string cp;
        if (!cp437FromUtf8(cardForm(c.name, nullptr), cp, problem) || cp.size() > cards::kObjectNameSize - 1 ||
            std::any_of(cp.begin(), cp.end(), [](char ch) { return uint8_t(ch) < 32; })) {
          io.err << inputPath << " line " << headerLine << ": the column name \"" << shownText(c.name)
                 << "\" cannot name an object (at most 21 characters of the card character set)\n";
          return Exit::kFailed;
        }
        c.name = cp;
      }
      design = automaticDesign(baseCardName(target), cpColumns);
      if (!design.ok) {
        io.err << inputPath << ": " << design.problem << "\n";
        return Exit::kFailed;
      }
      // A Number cannot be empty: such a column was made a Text, and says so.
      for (const ColumnSample& c : columns)
        if (c.numbersWithEmptyCells())
          io.err << "column " << shownText(c.name) << ": empty cells, made a Text; a layout can make it a Number\n";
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
    cp437FromUtf8(cardForm(header[c], nullptr), cp, problem);
    for (int i = 0; i < card.objectCount(); ++i) {
      const cards::CardObject o = card.object(i);
      if (hasExportedValue(o) && sameName(o.name(), cp)) objectOf[c] = i;
    }
    if (objectOf[c] < 0) {
      io.err << inputPath << " line " << headerLine << ": the column \"" << shownText(header[c])
             << "\" matches no object of the design (its objects: " << objectList(card) << ")\n";
      return Exit::kFailed;
    }
  }

  store::MoveToCard(h, store::MoveMode::kEnd);
  const size_t perBatch = std::max<size_t>(1, kBatchBytes / std::max<uint32_t>(h.recordBytes, 1));
  std::vector<uint8_t> batch;
  batch.reserve(perBatch * h.recordBytes);
  size_t cardsMade = 0, batchFirst = 1;
  bool storeFailed = false;
  auto addBatch = [&]() {
    const store::CardResult result = store::InsertCards(h, batch);
    if (result != store::CardResult::kSuccess) {
      io.err << target << ": cards " << batchFirst << " to " << cardsMade << " could not be added ("
             << cardResultCause(result) << ")\n";
      storeFailed = true;
      return false;
    }
    batch.clear();
    batchFirst = cardsMade + 1;
    return true;
  };
  // Every line that cannot be taken is reported, the input read to its end;
  // once one is, no more cards go to the store.
  LineList refused, transliterated;
  size_t valuesChanged = 0;
  std::vector<LineList> emptyNumbers(header.size());
  std::string unescaped;
  const std::span<const uint8_t> values = card.valueArea();
  bool atHeader = true;
  fault = input->read([&](const CsvRecord& r, std::string_view recordProblem) {
    if (atHeader) {
      atHeader = false;
      return true;
    }
    bool bad = false;
    if (!recordProblem.empty()) {
      io.err << inputPath << " line " << r.line << ": " << shownText(recordProblem) << "\n";
      bad = true;
    }
    cards::clearCardValues(source.rt(), &card);
    bool changedHere = false;
    for (size_t c = 0; c < header.size() && c < r.fields.size(); ++c) {
      const cards::CardObject o = card.object(objectOf[c]);
      const std::string* text = &r.fields[c];
      if (input->oneLineValues() && holdsLines(o) && text->find('\\') != std::string::npos) {
        unescaped = unescapeLines(*text);
        text = &unescaped;
      }
      size_t changed = 0;
      const std::string& cell = cardForm(*text, &changed);
      changedHere = changedHere || changed > 0;
      valuesChanged += changed > 0;
      if (cell.empty() && !o.isList() && cards::isNumberKind(o.kind())) emptyNumbers[c].add(r.line);
      if (std::string p = storeValueText(card, o, cell, h.pictureCount()); !p.empty()) {
        io.err << inputPath << " line " << r.line << ", column \"" << shownText(header[c]) << "\": " << shownText(p)
               << "\n";
        bad = true;
      }
    }
    if (!bad) {
      if (cards::CardProblem p = cards::validateCardValues(card, card.valueArea()); !p.ok) {
        io.err << inputPath << " line " << r.line << ": " << p.what << "\n";
        bad = true;
      }
    }
    if (changedHere) transliterated.add(r.line);
    if (bad) refused.add(r.line);
    if (bad || refused.count() > 0) return true;
    batch.insert(batch.end(), values.begin(), values.end());
    ++cardsMade;
    if (batch.size() >= perBatch * h.recordBytes && !addBatch()) return false;
    return true;
  });
  if (fault.failed) return readFault(fault);
  if (storeFailed) return Exit::kFailed;
  if (refused.count() > 0) {
    io.err << inputPath << ": " << refused.count() << (refused.count() == 1 ? " record" : " records")
           << " refused; no cardfile was made\n";
    return Exit::kFailed;
  }
  if (!batch.empty() && !addBatch()) return Exit::kFailed;
  if (std::string p = pending.commit(); !p.empty()) {
    io.err << p << "\n";
    return Exit::kFailed;
  }
  if (transliterated.count() > 0)
    io.err << inputPath << ": " << valuesChanged << (valuesChanged == 1 ? " value" : " values")
           << " transliterated to the card character set, on " << transliterated.text() << "\n";
  for (size_t c = 0; c < header.size(); ++c)
    if (emptyNumbers[c].count() > 0 && (!automatic || !columns[c].numbersWithEmptyCells()))
      io.err << "column " << shownText(header[c]) << ": " << emptyNumbers[c].count()
             << (emptyNumbers[c].count() == 1 ? " empty cell" : " empty cells") << " of a Number became 0 ("
             << emptyNumbers[c].text() << ")\n";
  io.out << target << ": " << cardsMade << (cardsMade == 1 ? " card" : " cards") << " imported\n";
  return Exit::kOk;
}

}  // namespace tv::tools

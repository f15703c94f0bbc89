#include "cards/printing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "cards/list_value.h"
#include "cards/numbers.h"
#include "driver/glyphs.h"
#include "driver/screen.h"
#include "platform/directory.h"
#include "runtime/error_box.h"
#include "runtime/runtime.h"
#include "runtime/windows.h"

namespace tv::cards {

using platform::ArenaRef;
using platform::kNoRef;
namespace ps = platform::printer_status;

// --- the card grid ------------------------------------------------------------

namespace {

// Writes into the grid with every position checked: nothing a card says can
// reach outside it.
class GridWriter {
 public:
  GridWriter(std::span<uint8_t> grid, int widthCells, int heightCells)
      : grid_(grid), width_(widthCells), height_(heightCells) {}
  void put(int row, int column, uint8_t ch) {
    if (row < 0 || column < 0 || row >= height_ || column >= width_) return;
    size_t at = size_t(row) * size_t(width_) + size_t(column);
    if (at < grid_.size()) grid_[at] = ch;
  }
  void put(int row, int column, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) put(row, column + int(i), uint8_t(text[i]));
  }

 private:
  std::span<uint8_t> grid_;
  int width_, height_;
};

void layOutBackgroundText(GridWriter& out, const BackgroundItem& item) {
  std::string_view text = item.text();
  int row = item.row(), column = item.column();
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t ch = uint8_t(text[i]);
    if (ch == kCr) {
      ++row;
      column = item.column();
    } else if (ch == kLf) {
      continue;
    } else if (ch == 9) {
      if (i + 1 < text.size()) column += uint8_t(text[++i]);
    } else {
      out.put(row, column++, ch);
    }
  }
}

void layOutNumber(GridWriter& out, const Card& card, const CardObject& object) {
  uint8_t kind = object.kindByte();
  size_t size = numberKindSize(kind);
  uint8_t flags = conversionFlagsFor(object.numberFormat());
  if (!object.isList()) {
    out.put(object.row(), object.column(), FormatNumber(card.valueOf(object).first(size), kind, flags, 1));
    return;
  }
  ListHeader header = card.listHeaderOf(object);
  std::span<uint8_t> items = card.listItemsOf(object);
  int lines = std::min<int>(object.height(), header.lineCount());
  for (int i = 0; i < lines && (size_t(i) + 1) * size <= items.size(); ++i)
    out.put(object.row() + i, object.column(), FormatNumber(items.subspan(size_t(i) * size, size), kind, flags, 1));
}

void layOutText(GridWriter& out, const Card& card, const CardObject& object) {
  std::span<const uint8_t> text = object.isList() ? card.listItemsOf(object) : card.valueOf(object);
  int lines = 1;
  if (object.isList()) {
    ListHeader header = card.listHeaderOf(object);
    text = text.first(std::min<size_t>(text.size(), header.dataLength()));
    lines = header.lineCount() == 0 ? 0 : std::min<int>(object.height(), int(countTextLines(text)));
  }
  int row = object.row(), column = object.column(), line = 0;
  for (uint8_t ch : text) {
    if (line >= lines || ch == 0) break;
    if (ch == kCr) {
      ++line;
      ++row;
      column = object.column();
    } else if (ch != kLf) {
      out.put(row, column++, ch);
    }
  }
}

void layOutCheckBoxes(GridWriter& out, const Card& card, const CardObject& object) {
  std::span<uint8_t> value = card.valueOf(object);
  int columns = std::max<int>(1, object.columns());
  for (int i = 0; i < object.count(); ++i) {
    bool checked = isBoxChecked(object, value, i + 1);
    int column = object.column() + (i % columns) * (object.width() + object.columnGap());
    int row = object.row() + (i / columns) * (object.rowGap() + 1);
    out.put(row, column, checked ? "[X]" : "[ ]");
  }
}

}  // namespace

void layOutCard(const Card& card, std::span<uint8_t> grid) {
  GridWriter out(grid, card.width(), card.height());
  for (BackgroundItem item : card.backgroundItems())
    if (item.kind() == BackgroundKind::Text && !item.isLabel()) layOutBackgroundText(out, item);
  for (CardObject object : card.objects()) {
    // Pixel-placed objects (pictures, buttons) have no cell position.
    if (object.hasDisplay(DisplayFlag::kInvisible) || object.usesPixelGeometry()) continue;
    switch (object.kind()) {
      case ObjectKind::LongNumber:
      case ObjectKind::ShortNumber:
      case ObjectKind::DecimalNumber: layOutNumber(out, card, object); break;
      case ObjectKind::Text: layOutText(out, card, object); break;
      case ObjectKind::CheckBoxes: layOutCheckBoxes(out, card, object); break;
      default: break;
    }
  }
}

std::string cardGridText(const Card& card) {
  size_t width = card.width(), height = card.height();
  std::vector<uint8_t> grid(width * height, ' ');
  layOutCard(card, grid);
  std::string text;
  for (size_t r = 0; r < height; ++r) {
    for (size_t c = 0; c < width; ++c) text += char(grid[r * width + c] == 0 ? ' ' : grid[r * width + c]);
    text += "\r\n";
  }
  return text;
}

// --- state ----------------------------------------------------------------------

namespace {

void resetLine(PrintState& s) {
  s.line.fill(' ');
  s.line[kReportLineColumns] = 0;
  s.column = 0;
}

}  // namespace

PrintState::PrintState() { resetLine(*this); }

PrintState::~PrintState() {
  // Whatever was printed and not yet handed over still goes out.
  if (printer) printer->endJob();
}

namespace {

PrintState& stateOf(runtime::Runtime& rt) { return rt.state<PrintState>(); }

bool isError(uint8_t status) { return ps::isError(status); }

// Cards hold code page 437; a printer of today reads UTF-8. Each character
// from 128 up goes out as its UTF-8 bytes, and so does a control character
// of a card's text (ESC, BEL), as its glyph: the printer shows it instead of
// taking it as a command. The job's own CR, LF and form feeds go as they are.
// The status is the first error, else the last status.
class Utf8Printer : public platform::Printer {
 public:
  explicit Utf8Printer(std::unique_ptr<platform::Printer> inner) : inner_(std::move(inner)) {}
  ~Utf8Printer() override { inner_->endJob(); }
  uint8_t status() override { return inner_->status(); }
  uint8_t initialise() override { return inner_->initialise(); }
  uint8_t send(uint8_t byte) override {
    const bool jobControl = byte == kCr || byte == kLf || byte == kFormFeed;
    if ((byte >= 0x20 && byte < 0x7F) || jobControl) return inner_->send(byte);
    uint8_t status = 0;
    for (char b : driver::glyphToUtf8(driver::GlyphCode(byte))) {
      status = inner_->send(uint8_t(b));
      if (ps::isError(status)) break;
    }
    return status;
  }
  bool endJob() override { return inner_->endJob(); }
  void discardJob() override { inner_->discardJob(); }

 private:
  std::unique_ptr<platform::Printer> inner_;
};

// TALLYVANE_PRINTER_CHARSET=cp437 keeps the card's bytes for a printer
// that wants them; anything else prints UTF-8.
bool printsRawBytes() {
  const char* v = std::getenv("TALLYVANE_PRINTER_CHARSET");
  return v && (std::string_view(v) == "cp437" || std::string_view(v) == "CP437");
}

}  // namespace

platform::Printer& printerOf(runtime::Runtime& rt) {
  PrintState& s = stateOf(rt);
  if (!s.printer) {
    const platform::PrinterSettings settings = platform::printerSettingsFromEnvironment();
    std::unique_ptr<platform::Printer> made = platform::makePrinter(settings, platform::currentFolder());
    if (auto* file = dynamic_cast<platform::FilePrinter*>(made.get()))
      s.destination = std::filesystem::path(file->path()).filename().string();
    else if (auto* command = dynamic_cast<platform::CommandPrinter*>(made.get()); command && !command->argv().empty())
      s.destination = std::filesystem::path(command->argv().front()).filename().string();
    // Without a spooler the jobs go to a file the user never named: say where, once.
    if (auto* file = dynamic_cast<platform::FilePrinter*>(made.get())) {
      s.file = file;
      file->setModeModel(s.modeModel);
      if (settings.destination == platform::PrinterSettings::Destination::Automatic) s.unnamedFile = file->path();
    }
    s.printer = printsRawBytes() ? std::move(made) : std::make_unique<Utf8Printer>(std::move(made));
  }
  return *s.printer;
}

std::string printDestination(runtime::Runtime& rt) {
  static_cast<void>(printerOf(rt));
  return stateOf(rt).destination;
}

void setPrinter(runtime::Runtime& rt, std::unique_ptr<platform::Printer> printer) {
  PrintState& s = stateOf(rt);
  if (s.printer) s.printer->endJob();
  s.printer = std::move(printer);
  s.file = nullptr;
  s.destination.clear();
}

void setPrintFileModel(runtime::Runtime& rt, const std::string& cardfilePath) {
  PrintState& s = stateOf(rt);
  s.modeModel = cardfilePath;
  if (s.file) s.file->setModeModel(cardfilePath);
}

std::string_view reportLine(runtime::Runtime& rt) { return {stateOf(rt).line.data(), kReportLineColumns}; }
int reportColumn(runtime::Runtime& rt) { return stateOf(rt).column; }

namespace {

// Status once the printer is no longer busy; a printer busy beyond the poll
// limit is taken as timed out rather than waited for for ever.
uint8_t statusWhenNotBusy(platform::Printer& p) {
  for (int i = 0; i < kBusyPollLimit; ++i) {
    uint8_t s = p.status();
    if (s & ps::kNotBusy) return s;
  }
  return ps::kTimeOut;
}

// Sends one character, asking the user while the printer refuses it. False
// when the user cancelled.
bool sendWithRetry(runtime::Runtime& rt, platform::Printer& p, uint8_t ch) {
  while (isError(p.send(ch)))
    if (!runtime::askTryAgain(rt)) return false;
  return true;
}

// Sends the report line up to its first character of code 13 or less; a
// form feed goes alone, any other end gets CR LF. A refused character ends
// the line silently.
bool sendLine(platform::Printer& p, std::string_view line) {
  for (char c : line) {
    uint8_t ch = uint8_t(c);
    if (ch <= 13) {
      if (ch == kFormFeed) return !isError(p.send(kFormFeed));
      break;
    }
    if (isError(p.send(ch))) return false;
  }
  return !isError(p.send(kCr)) && !isError(p.send(kLf));
}

}  // namespace

bool printerIsReady(runtime::Runtime& rt) {
  platform::Printer& p = printerOf(rt);
  uint8_t s = p.status();
  if ((s & ps::kNotBusy) && isError(s)) s = p.initialise();
  return (s & ps::kNotBusy) && !isError(s);
}

bool makePrinterReady(runtime::Runtime& rt) {
  platform::Printer& p = printerOf(rt);
  for (;;) {
    uint8_t s = statusWhenNotBusy(p);
    if (!isError(s)) return true;
    if (!isError(p.initialise())) return true;
    if (!runtime::askTryAgain(rt)) return false;
  }
}

bool endPrintJob(runtime::Runtime& rt) {
  platform::Printer& p = printerOf(rt);
  if (p.endJob()) {
    PrintState& s = stateOf(rt);
    if (!s.unnamedFile.empty()) {
      const std::string note = "no print spooler (lp) is installed; printing to " + s.unnamedFile;
      if (driver::Screen* screen = rt.display(); screen && screen->presenter())
        screen->presenter()->note(note);  // the window's title, or standard error
      else std::fprintf(stderr, "tallyvane: %s\n", note.c_str());
      s.unnamedFile.clear();
    }
    return true;
  }
  for (;;) {
    if (!runtime::askTryAgain(rt)) {
      p.discardJob();
      return false;
    }
    // Initialising a printer whose job was refused hands the job over again.
    if (!isError(p.initialise())) return true;
  }
}

bool PrintCard(runtime::Runtime& rt, const Card& given) {
  Card card = given;
  if (given.isIndirect()) {
    card = followIndirect(rt.arena(), given);
    if (card.data() == given.data()) return false;  // empty slot
  }
  if (card.itemCount() == 0) return false;
  size_t width = card.width(), height = card.height();
  size_t cells = width * height;
  const platform::ArenaBlock block(rt.arena(),
                                   cells ? runtime::allocateParagraphs(rt, platform::paragraphsFor(cells)) : kNoRef);
  if (!block) return false;
  std::span<uint8_t> grid(block.data(), cells);
  std::fill(grid.begin(), grid.end(), uint8_t(' '));
  layOutCard(card, grid);

  bool printed = makePrinterReady(rt);
  platform::Printer& p = printerOf(rt);
  for (size_t r = 0; printed && r < height; ++r) {
    for (size_t c = 0; printed && c < width; ++c) {
      uint8_t ch = grid[r * width + c];
      printed = sendWithRetry(rt, p, ch == 0 ? uint8_t(' ') : ch);
    }
    printed = printed && sendWithRetry(rt, p, kCr) && sendWithRetry(rt, p, kLf);
  }
  return printed;
}

bool PrintLine(runtime::Runtime& rt) {
  PrintState& s = stateOf(rt);
  bool ok = makePrinterReady(rt) && sendLine(printerOf(rt), {s.line.data(), kReportLineColumns});
  resetLine(s);
  return ok;
}

bool PrintPageBreak(runtime::Runtime& rt) {
  PrintState& s = stateOf(rt);
  bool ok = PrintLine(rt);
  if (!ok) return false;
  s.line[0] = char(kFormFeed);
  return PrintLine(rt) && endPrintJob(rt);
}

namespace {

int startColumn(const PrintState& s, uint8_t column) {
  if (column == 0) return s.column;
  return std::min<int>(column, kReportLineColumns) - 1;
}

// Copies one line into the report line from `column` on, cut at column 80;
// right-justified it ends at `column` and loses its front when too long.
void placeLine(PrintState& s, std::string_view text, int column, bool rightJustify) {
  int start = rightJustify ? column - int(text.size()) + 1 : column;
  for (size_t i = 0; i < text.size(); ++i) {
    int at = start + int(i);
    if (at >= 0 && at < kReportLineColumns) s.line[size_t(at)] = text[i];
  }
  int end = rightJustify ? column + 1 : start + int(text.size());
  s.column = std::clamp(end, 0, kReportLineColumns - 1);
}

// The first line of a text: LFs before it skipped, up to the first
// character of code 13 or less; when that is a CR, `rest` is what follows.
struct TextLine {
  std::string_view text;
  bool endedByCr = false;
  std::string_view rest;
};
TextLine firstLine(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == char(kLf)) ++i;
  size_t end = i;
  while (end < text.size() && uint8_t(text[end]) > 13) ++end;
  TextLine line;
  line.text = text.substr(i, end - i);
  if (end < text.size() && text[end] == char(kCr)) {
    line.endedByCr = true;
    line.rest = text.substr(end + 1);
  }
  return line;
}

void putLines(runtime::Runtime& rt, std::string_view text, uint8_t columnByte, bool rightJustify) {
  PrintState& s = stateOf(rt);
  int column = startColumn(s, columnByte);
  for (;;) {
    TextLine line = firstLine(text);
    placeLine(s, line.text, column, rightJustify);
    if (!line.endedByCr) return;
    PrintLine(rt);
    text = line.rest;
  }
}

}  // namespace

void PutText(runtime::Runtime& rt, std::string_view text, uint8_t column) {
  if (size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  putLines(rt, text, column, false);
}

void PutValue(runtime::Runtime& rt, std::span<const uint8_t> value, uint8_t kind, uint16_t option, uint8_t column) {
  // Bits 13 and 14 share the high byte with the numberFormat's three bits.
  uint8_t numberFormat =
      uint8_t(option >> 8) & (NumberFormat::kRightJustify | NumberFormat::kCommas | NumberFormat::kDollarSign);
  std::string text;
  if (kind >= kNumberInt32 && kind <= kNumberDouble) {
    text = FormatNumber(value, kind, conversionFlagsFor(numberFormat), option & 0xFF);
  } else if (kind == kValueText) {
    for (uint8_t ch : value) {
      if (ch <= 13 || text.size() >= size_t(kReportLineColumns)) break;
      text += char(ch);
    }
  } else {
    return;
  }
  uint8_t at = (option & kPutValueAtColumn) ? column : 0;
  putLines(rt, text, at, (numberFormat & NumberFormat::kRightJustify) != 0);
  if (option & kPutValuePrintLine) PrintLine(rt);
}

// --- service entries ------------------------------------------------------------

runtime::Flag printCardService(runtime::Runtime& rt, runtime::ServiceArgs& a) {
  std::optional<Card> card = wholeCardAt(rt.arena(), rt.resolve(a.ref[0]));
  if (!card) return runtime::Flag::Set;
  return runtime::flagFrom(PrintCard(rt, *card));
}

runtime::Flag printLineService(runtime::Runtime& rt, runtime::ServiceArgs&) { return runtime::flagFrom(PrintLine(rt)); }

runtime::Flag printPageBreakService(runtime::Runtime& rt, runtime::ServiceArgs&) {
  return runtime::flagFrom(PrintPageBreak(rt));
}

runtime::Flag putTextService(runtime::Runtime& rt, runtime::ServiceArgs& a) {
  // A text longer than a few lines of the report line is not meant for it;
  // 4 KiB bounds the scan for its NUL.
  std::span<uint8_t> bytes = runtime::argBytesUpTo(rt, a, 0, 4096);
  if (bytes.empty()) return runtime::Flag::Set;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  PutText(rt, text, uint8_t(a.value[0]));
  return runtime::Flag::Clear;
}

runtime::Flag putValueService(runtime::Runtime& rt, runtime::ServiceArgs& a) {
  uint8_t kind = uint8_t(a.value[0]);
  size_t size = kind == kValueText ? size_t(kReportLineColumns) : numberKindSize(kind);
  if (size == 0) return runtime::Flag::Set;
  std::span<uint8_t> bytes = runtime::argBytesUpTo(rt, a, 0, size);
  if (bytes.empty() || (kind != kValueText && bytes.size() < size)) return runtime::Flag::Set;
  PutValue(rt, bytes, kind, uint16_t(a.value[1]), uint8_t(a.value[2]));
  return runtime::Flag::Clear;
}

}  // namespace tv::cards

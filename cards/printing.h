#pragma once
// Printing cards as plain text, and the report line.
//
// A card is laid out as a grid of characters, one per cell of the card
// (background texts, Numbers, Texts and Check Boxes; nothing else has a text
// form), and the grid is sent row by row to the printer of platform/printer.h.
// Anything that would fall outside the grid is cut off.
//
// The report line is 80 characters kept between calls with a current column;
// PutText and PutValue fill it, PrintLine and PrintPageBreak send it.
//
// Before a card or a line the printer is made ready: asked until it is not
// busy; on a time-out or I/O error it is initialised, and if the error stays
// the error box shows message 4 with Try Again and Cancel.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "cards/card_record.h"
#include "platform/printer.h"
#include "runtime/services.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::cards {

constexpr int kReportLineColumns = 80;
constexpr uint8_t kFormFeed = 0x0C;
// Status polls a busy printer is given before it counts as timed out.
constexpr int kBusyPollLimit = 100000;

// --- the card grid (no printer involved) ------------------------------------

// Lays `card` out into `grid` (card width x height bytes, row after row),
// which the caller has filled with blanks. The card itself is printed: the
// caller follows an indirect card.
void layOutCard(const Card& card, std::span<uint8_t> grid);

// The grid of `card` as the printer receives it: each row's characters (a
// NUL as a blank) followed by CR LF. Empty for a card with no cells.
std::string cardGridText(const Card& card);

// --- the printer and the report line ------------------------------------------

// Printing state kept on the runtime.
struct PrintState {
  std::unique_ptr<platform::Printer> printer;  // made on first use
  std::array<char, kReportLineColumns + 1> line{};
  int column = 0;  // 0..79
  // The file jobs go to when no printer was named and no spooler is
  // installed, until the first job has said so.
  std::string unnamedFile;
  // The print file made by printerOf, when jobs go to one, and the cardfile
  // whose mode a new print file takes.
  platform::FilePrinter* file = nullptr;
  std::string modeModel;
  // Where the jobs go, as the status line names it: the file's name, or
  // the print command's ("" for a printer installed by setPrinter).
  std::string destination;
  PrintState();
  ~PrintState();
};

// The runtime's printer: the one installed by setPrinter (which gets the
// bytes as they are), else one made from TALLYVANE_PRINTER and the current
// folder (platform/printer.h) that prints UTF-8, or the card's code page 437
// bytes with TALLYVANE_PRINTER_CHARSET=cp437.
platform::Printer& printerOf(runtime::Runtime& rt);
void setPrinter(runtime::Runtime& rt, std::unique_ptr<platform::Printer> printer);
// A print file made from now on is no more readable than `cardfilePath`.
void setPrintFileModel(runtime::Runtime& rt, const std::string& cardfilePath);
// The report line as it stands (80 characters) and its column.
std::string_view reportLine(runtime::Runtime& rt);
int reportColumn(runtime::Runtime& rt);

// The printer test of the printing commands, without any box and without
// waiting: not busy and no error (a printer that is not busy but reports an
// error is initialised once and asked again).
bool printerIsReady(runtime::Runtime& rt);
// Makes the printer ready, showing message 4 while it is not; false when the
// user chose Cancel.
bool makePrinterReady(runtime::Runtime& rt);
// Hands what was printed so far to the spooler or file as one job. The
// printing commands call it when they are done; a page break ends a job too.
// When the job is refused, message 4: Try Again hands it over again, Cancel
// drops it (false).
bool endPrintJob(runtime::Runtime& rt);
// Where the printer's jobs go (PrintState::destination), the printer made
// if it was not yet.
std::string printDestination(runtime::Runtime& rt);

// 34h, 35h: lays the card out and prints it. False when nothing was printed
// in full: an empty indirect slot, no items, no memory for the grid, the
// printer not made ready, or a character refused and the print cancelled.
bool PrintCard(runtime::Runtime& rt, const Card& card);
// 2Dh: prints the report line, then resets it. False when the printer was
// not made ready or refused a character.
bool PrintLine(runtime::Runtime& rt);
// 2Eh: prints the report line, then a line of a form feed alone.
bool PrintPageBreak(runtime::Runtime& rt);
// 2Fh: puts the text into the report line at `column` (1 to 80, larger
// counts as 80, 0 continues at the current column); each CR in the text
// prints the line and goes on with the next line at the same column.
void PutText(runtime::Runtime& rt, std::string_view text, uint8_t column);
// 30h: puts a value into the report line. Kinds 4 to 6 are formatted with
// the option's high byte as a numberFormat and its low byte as the minimum
// digits; kind 7 is text. Option bit 13 places it at `column`, else at the
// current column; numberFormat bit 0 makes it end there instead of start;
// option bit 14 prints the line afterwards.
constexpr uint16_t kPutValueAtColumn = 0x2000;
constexpr uint16_t kPutValuePrintLine = 0x4000;
void PutValue(runtime::Runtime& rt, std::span<const uint8_t> value, uint8_t kind, uint16_t option, uint8_t column);

// --- service entries (ServiceFn) ------------------------------------------------
// 34h, 35h: ref[0] the card.
runtime::Flag printCardService(runtime::Runtime& rt, runtime::ServiceArgs& args);
// 2Dh, 2Eh: no arguments.
runtime::Flag printLineService(runtime::Runtime& rt, runtime::ServiceArgs& args);
runtime::Flag printPageBreakService(runtime::Runtime& rt, runtime::ServiceArgs& args);
// 2Fh: ref[0] the text, value[0] the column byte.
runtime::Flag putTextService(runtime::Runtime& rt, runtime::ServiceArgs& args);
// 30h: ref[0] the value, value[0] the kind, value[1] the option word,
// value[2] the column.
runtime::Flag putValueService(runtime::Runtime& rt, runtime::ServiceArgs& args);

}  // namespace tv::cards

#pragma once
// The shell's variables, laid out at fixed offsets in the program's main
// data area (Runtime::mainDataArea(), an arena block of
// Runtime::kMainDataBytes). Condition and expression records name them by
// these offsets (area slot 0 = the main data area), so the offsets are part
// of the program's data and never change: the layout sits here, beside the
// command table that names it, and the shell owns the values. Code names a
// variable by a string literal that the compiler checks (ShellVariableName).
//
// Types are those of the event conditions: choice = one byte 1..n, text n =
// n characters and a NUL (n + 1 bytes), event = a 25-byte EventRecord,
// identity = 8 bytes, integers little-endian.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "data/condition_records.h"
#include "platform/bytes.h"

namespace tv::data {

constexpr uint16_t kEventBytes = 25;
constexpr uint16_t kNameChars = 80;              // text 80
constexpr uint16_t kNameBytes = kNameChars + 1;  // with its NUL

// Events (25 bytes each).
constexpr uint16_t kCurrentEvent = 0;
constexpr uint16_t kPreviousCardEvent = 25;
constexpr uint16_t kNextCardEvent = 50;
constexpr uint16_t kCardEvent = 75;
constexpr uint16_t kPositionEvent = 100;
constexpr uint16_t kDeleteEvent = 125;
constexpr uint16_t kSameDesignEvent = 150;
constexpr uint16_t kReplaceEvent = 175;
constexpr uint16_t kSearchEvent = 200;
constexpr uint16_t kSortEvent = 225;
// Choices (one byte each).
constexpr uint16_t kCardfileState = 256;
constexpr uint16_t kSearchState = 257;
constexpr uint16_t kLinkState = 258;
constexpr uint16_t kProtectStatus = 259;
constexpr uint16_t kOpenResult = 260;
constexpr uint16_t kEventClass = 261;
constexpr uint16_t kOptionsResult = 262;
constexpr uint16_t kChooserResult = 263;
constexpr uint16_t kDesignResult = 264;
constexpr uint16_t kCopyResult = 265;
constexpr uint16_t kPrinterReady = 266;
constexpr uint16_t kSearchResult = 267;
constexpr uint16_t kSortResult = 268;
// 32-bit integers.
constexpr uint16_t kCardCount = 272;
constexpr uint16_t kCardNumber = 276;
constexpr uint16_t kPrintPosition = 280;
constexpr uint16_t kFoundPosition = 284;
// 16-bit integers.
constexpr uint16_t kHelpTopic = 288;
constexpr uint16_t kEventScan = 290;
constexpr uint16_t kEventChar = 292;
constexpr uint16_t kCardWidth = 294;
constexpr uint16_t kCardHeight = 296;
constexpr uint16_t kCardRow = 298;
constexpr uint16_t kCardColumn = 300;
constexpr uint16_t kPrinterNumber = 302;
constexpr uint16_t kCopyState = 304;
// Identities (8 bytes).
constexpr uint16_t kLinkCardId = 320;
constexpr uint16_t kReturnCardId = 328;
// Texts of 80 characters (81 bytes).
constexpr uint16_t kCardfileName = 336;
constexpr uint16_t kChosenName = 417;
constexpr uint16_t kLinkCardfileName = 498;
constexpr uint16_t kReturnCardfileName = 579;

// Area slots: 32-bit words of the main data area that hold the arena base
// of another data area. A value reference or an event literal whose area
// slot is non-zero names one of these offsets (slot 0 = main data area).
constexpr uint16_t kAreaSlotFirst = 672;
constexpr uint16_t kAreaSlotCount = 16;
constexpr uint16_t kAreaSlotBytes = 4;
constexpr uint16_t areaSlot(int i) { return uint16_t(kAreaSlotFirst + i * kAreaSlotBytes); }
// The area in which the program's own cards lie (set by the shell at start).
constexpr uint16_t kProgramCardsSlot = areaSlot(0);

// The menu bar text (NUL-terminated) and the pull-down menu block, which the
// display reads and the menu update rewrites in place.
constexpr uint16_t kMenuBarTextOffset = 768;
constexpr uint16_t kMenuBarTextBytes = 64;
constexpr uint16_t kMenuBlock = 832;
constexpr uint16_t kMenuBlockBytes = 1024;

// The main loop's command table: its condition records, one after another.
constexpr uint16_t kCommandTable = 1856;
constexpr uint16_t kCommandTableBytes = 1024;

constexpr uint16_t kShellVariablesEnd = kCommandTable + kCommandTableBytes;  // 2880
static_assert(kReturnCardfileName + kNameBytes <= kAreaSlotFirst);
static_assert(kAreaSlotFirst + kAreaSlotCount * kAreaSlotBytes <= kMenuBarTextOffset);
static_assert(kShellVariablesEnd <= 4096, "the main data area is 4096 bytes");

struct ShellVariable {
  std::string_view name;
  uint16_t offset;
  uint8_t valueType;
  uint8_t size;  // the size a value reference gives (255 for a choice, as stored)
};

// Every shell variable, for building value references by name (through
// ShellVariableName, below).
inline constexpr std::array<ShellVariable, 51> kShellVariables{{
    {"CurrentEvent", kCurrentEvent, kTypeEvent, 25},
    {"PreviousCardEvent", kPreviousCardEvent, kTypeEvent, 25},
    {"NextCardEvent", kNextCardEvent, kTypeEvent, 25},
    {"CardEvent", kCardEvent, kTypeEvent, 25},
    {"PositionEvent", kPositionEvent, kTypeEvent, 25},
    {"DeleteEvent", kDeleteEvent, kTypeEvent, 25},
    {"SameDesignEvent", kSameDesignEvent, kTypeEvent, 25},
    {"ReplaceEvent", kReplaceEvent, kTypeEvent, 25},
    {"SearchEvent", kSearchEvent, kTypeEvent, 25},
    {"SortEvent", kSortEvent, kTypeEvent, 25},
    {"CardfileState", kCardfileState, kTypeChoice, 255},
    {"SearchState", kSearchState, kTypeChoice, 255},
    {"LinkState", kLinkState, kTypeChoice, 255},
    {"ProtectStatus", kProtectStatus, kTypeChoice, 255},
    {"OpenResult", kOpenResult, kTypeChoice, 255},
    {"EventClass", kEventClass, kTypeChoice, 255},
    {"OptionsResult", kOptionsResult, kTypeChoice, 255},
    {"ChooserResult", kChooserResult, kTypeChoice, 255},
    {"DesignResult", kDesignResult, kTypeChoice, 255},
    {"CopyResult", kCopyResult, kTypeChoice, 255},
    {"PrinterReady", kPrinterReady, kTypeChoice, 255},
    {"SearchResult", kSearchResult, kTypeChoice, 255},
    {"SortResult", kSortResult, kTypeChoice, 255},
    {"CardCount", kCardCount, kTypeInt32, 4},
    {"CardNumber", kCardNumber, kTypeInt32, 4},
    {"PrintPosition", kPrintPosition, kTypeInt32, 4},
    {"FoundPosition", kFoundPosition, kTypeInt32, 4},
    {"HelpTopic", kHelpTopic, kTypeInt16, 2},
    {"EventScan", kEventScan, kTypeInt16, 2},
    {"EventChar", kEventChar, kTypeInt16, 2},
    {"CardWidth", kCardWidth, kTypeInt16, 2},
    {"CardHeight", kCardHeight, kTypeInt16, 2},
    {"CardRow", kCardRow, kTypeInt16, 2},
    {"CardColumn", kCardColumn, kTypeInt16, 2},
    {"PrinterNumber", kPrinterNumber, kTypeInt16, 2},
    {"CopyState", kCopyState, kTypeInt16, 2},
    {"LinkCardId", kLinkCardId, kTypeIdentity, 8},
    {"ReturnCardId", kReturnCardId, kTypeIdentity, 8},
    {"CardfileName", kCardfileName, kTypeText, kNameChars},
    {"ChosenName", kChosenName, kTypeText, kNameChars},
    {"LinkCardfileName", kLinkCardfileName, kTypeText, kNameChars},
    {"ReturnCardfileName", kReturnCardfileName, kTypeText, kNameChars},
    // Area slots that condition records may name.
    {"ProgramCardsSlot", kProgramCardsSlot, kTypeInt32, 4},
    {"AreaSlot1", areaSlot(1), kTypeInt32, 4},
    {"AreaSlot2", areaSlot(2), kTypeInt32, 4},
    {"AreaSlot3", areaSlot(3), kTypeInt32, 4},
    {"AreaSlot4", areaSlot(4), kTypeInt32, 4},
    {"AreaSlot5", areaSlot(5), kTypeInt32, 4},
    {"AreaSlot6", areaSlot(6), kTypeInt32, 4},
    {"AreaSlot7", areaSlot(7), kTypeInt32, 4},
    {"MenuBlock", kMenuBlock, kTypeText, 255},
}};

// Every entry has a name of its own (an empty one would be an entry the
// array's fixed size left over).
consteval bool shellVariableNamesDistinct() {
  for (size_t i = 0; i < kShellVariables.size(); ++i) {
    if (kShellVariables[i].name.empty()) return false;
    for (size_t j = i + 1; j < kShellVariables.size(); ++j)
      if (kShellVariables[i].name == kShellVariables[j].name) return false;
  }
  return true;
}
static_assert(shellVariableNamesDistinct(), "every shell variable needs a name of its own");

// Not constexpr: a constant evaluation that reaches it does not compile,
// which is what makes an unknown variable name a build error.
inline void noShellVariableHasThisName() {}

// A shell variable named in the code, checked when the program is built: a
// string literal that names no entry of kShellVariables does not compile.
class ShellVariableName {
 public:
  consteval ShellVariableName(const char* name) : index_(indexOf(name)) {}  // NOLINT: written as a literal
  constexpr const ShellVariable& variable() const { return kShellVariables[index_]; }

 private:
  static consteval size_t indexOf(std::string_view name) {
    for (size_t i = 0; i < kShellVariables.size(); ++i)
      if (kShellVariables[i].name == name) return i;
    noShellVariableHasThisName();
    return 0;
  }
  size_t index_;
};

// Typed view of the main data area.
struct ShellVariablesView : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kSize = kShellVariablesEnd;
  TV_BYTES(currentEvent, kCurrentEvent, kEventBytes)
  TV_BYTES(previousCardEvent, kPreviousCardEvent, kEventBytes)
  TV_BYTES(nextCardEvent, kNextCardEvent, kEventBytes)
  TV_BYTES(cardEvent, kCardEvent, kEventBytes)
  TV_BYTES(positionEvent, kPositionEvent, kEventBytes)
  TV_BYTES(deleteEvent, kDeleteEvent, kEventBytes)
  TV_BYTES(sameDesignEvent, kSameDesignEvent, kEventBytes)
  TV_BYTES(replaceEvent, kReplaceEvent, kEventBytes)
  TV_BYTES(searchEvent, kSearchEvent, kEventBytes)
  TV_BYTES(sortEvent, kSortEvent, kEventBytes)
  TV_FIELD(uint8_t, cardfileState, kCardfileState)
  TV_FIELD(uint8_t, searchState, kSearchState)
  TV_FIELD(uint8_t, linkState, kLinkState)
  TV_FIELD(uint8_t, protectStatus, kProtectStatus)
  TV_FIELD(uint8_t, openResult, kOpenResult)
  TV_FIELD(uint8_t, eventClass, kEventClass)
  TV_FIELD(uint8_t, optionsResult, kOptionsResult)
  TV_FIELD(uint8_t, chooserResult, kChooserResult)
  TV_FIELD(uint8_t, designResult, kDesignResult)
  TV_FIELD(uint8_t, copyResult, kCopyResult)
  TV_FIELD(uint8_t, printerReady, kPrinterReady)
  TV_FIELD(uint8_t, searchResult, kSearchResult)
  TV_FIELD(uint8_t, sortResult, kSortResult)
  TV_FIELD(int32_t, cardCount, kCardCount)
  TV_FIELD(int32_t, cardNumber, kCardNumber)
  TV_FIELD(int32_t, printPosition, kPrintPosition)
  TV_FIELD(int32_t, foundPosition, kFoundPosition)
  TV_FIELD(int16_t, helpTopic, kHelpTopic)
  TV_FIELD(int16_t, eventScan, kEventScan)
  TV_FIELD(int16_t, eventChar, kEventChar)
  TV_FIELD(int16_t, cardWidth, kCardWidth)
  TV_FIELD(int16_t, cardHeight, kCardHeight)
  TV_FIELD(int16_t, cardRow, kCardRow)
  TV_FIELD(int16_t, cardColumn, kCardColumn)
  TV_FIELD(int16_t, printerNumber, kPrinterNumber)
  TV_FIELD(int16_t, copyState, kCopyState)
  TV_BYTES(linkCardId, kLinkCardId, 8)
  TV_BYTES(returnCardId, kReturnCardId, 8)
  TV_BYTES(cardfileName, kCardfileName, kNameBytes)
  TV_BYTES(chosenName, kChosenName, kNameBytes)
  TV_BYTES(linkCardfileName, kLinkCardfileName, kNameBytes)
  TV_BYTES(returnCardfileName, kReturnCardfileName, kNameBytes)
  TV_FIELD(uint32_t, programCardsSlot, kProgramCardsSlot)
  TV_BYTES(menuBarText, kMenuBarTextOffset, kMenuBarTextBytes)
  TV_BYTES(menuBlock, kMenuBlock, kMenuBlockBytes)
};

}  // namespace tv::data

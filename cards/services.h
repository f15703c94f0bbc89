#pragma once
// The card engine's numbers in the runtime's service table: numbers
// (00h-06h), waiting (11h, 12h), cards (0Fh, 10h, 13h, 14h, 25h), lists
// (1Ch-1Fh, 41h) and printing (2Dh-30h, 34h, 35h).
//
// Beside them, one typed call per number: it packs the arguments, goes
// through the dispatcher and unpacks the results. References are plain
// references (runtime::PlainRef, kNoArgRef for none) into the data area the
// call runs with; a "context" is a cardfile handle number, or kNoArgRef.
#include <cstdint>

#include "cards/numbers.h"
#include "runtime/services.h"

namespace tv::cards {

void installCardServices();

namespace service {

using runtime::CallArea;
using runtime::PlainRef;

// 00h-02h: the 8-byte number at `a` becomes a op b; ok false
// when a reference is none or outside the arena.
struct NumberResult {
  bool ok = false;
  NumberStatus status{};
};
NumberResult addNumbers(runtime::Runtime& rt, PlainRef a, PlainRef b, CallArea area = CallArea::Main);
NumberResult multiplyNumbers(runtime::Runtime& rt, PlainRef a, PlainRef b, CallArea area = CallArea::Main);
NumberResult divideNumbers(runtime::Runtime& rt, PlainRef a, PlainRef b, CallArea area = CallArea::Main);
// 03h: `value` into the number at `out`.
bool integerToNumber(runtime::Runtime& rt, int32_t value, PlainRef out, CallArea area = CallArea::Main);
// 04h: the number at `in` as a 32-bit integer (0 when `in` is none).
int32_t numberToInteger(runtime::Runtime& rt, PlainRef in, CallArea area = CallArea::Main);
// 05h: the number at `in` as scientific text into `out`, a buffer of
// `outBytes` (0: 32) bytes.
bool scientificText(runtime::Runtime& rt, PlainRef in, PlainRef out, uint32_t outBytes, CallArea area = CallArea::Main);
// 06h: reads a number from the text at `text` into `out`; ok false when no
// number was read.
struct ScanResult {
  bool ok = false;
  uint32_t endOffset = 0;
};
ScanResult scanNumber(runtime::Runtime& rt, PlainRef text, PlainRef out, CallArea area = CallArea::Main);

// 0Fh: draws a card.
bool drawCard(runtime::Runtime& rt, PlainRef card, uint32_t context, CallArea area = CallArea::Main);
// 10h: lets the user fill in a card; the ending event into `event` (or
// none). Returns the fill-in's word (0 when the card was refused).
uint32_t fillCard(runtime::Runtime& rt, PlainRef card, PlainRef event, uint8_t fillFlags, uint32_t context,
                  CallArea area = CallArea::Main);
// 11h: waits for a menu choice or a key, the event into `event`.
bool waitForCommand(runtime::Runtime& rt, PlainRef event, uint16_t mode, CallArea area = CallArea::Main);
// 12h: waits for a key, the event into `event`; the x, y, buttons, second
// and first key words into the five references (each may be none).
struct KeyWords {
  PlainRef x = runtime::kNoArgRef, y = runtime::kNoArgRef, buttons = runtime::kNoArgRef;
  PlainRef key2 = runtime::kNoArgRef, key1 = runtime::kNoArgRef;
};
bool waitForKey(runtime::Runtime& rt, PlainRef event, const KeyWords& words, uint16_t mode,
                CallArea area = CallArea::Main);
// 13h: presents a card (none: nothing happens, success), the ending event
// into `event`. False when it could not be presented.
struct PresentOptions {
  uint16_t options = 0;
  uint16_t waitOptions = 0;
  uint16_t drawOptions = 0;
};
bool presentCard(runtime::Runtime& rt, PlainRef event, PlainRef card, PresentOptions options, uint32_t context,
                 CallArea area = CallArea::Main);
// 14h: draws a card with the option word (none: nothing happens).
bool drawCardWithOptions(runtime::Runtime& rt, PlainRef card, uint16_t option, uint32_t context,
                         CallArea area = CallArea::Main);
// 25h: clears a card's values.
bool clearCardValues(runtime::Runtime& rt, PlainRef card, CallArea area = CallArea::Main);

// 1Ch: a list block for the 4-byte variable record at `record`; kNoRef when
// it could not be made.
platform::ArenaRef makeListBlock(runtime::Runtime& rt, PlainRef record, uint8_t kind, uint32_t count,
                                 CallArea area = CallArea::Main);
// 1Dh: a list's current item and count into two words.
bool listPosition(runtime::Runtime& rt, PlainRef header, PlainRef current, PlainRef count,
                  CallArea area = CallArea::Main);
// 1Eh, 1Fh, 41h: the list at `list` (a block, or a list inside values of
// `itemBytes` bytes, 0: as far as its capacity), its item `item`.
struct ListArg {
  PlainRef list = runtime::kNoArgRef;
  uint8_t kind = 0;
  uint32_t itemBytes = 0;
};
bool listInsertItem(runtime::Runtime& rt, ListArg list, uint32_t item, CallArea area = CallArea::Main);
bool listDeleteItem(runtime::Runtime& rt, ListArg list, uint32_t item, CallArea area = CallArea::Main);
struct ListItemPlace {
  bool ok = false;
  uint32_t offset = 0, length = 0;
};
ListItemPlace locateListItem(runtime::Runtime& rt, ListArg list, uint32_t item, CallArea area = CallArea::Main);

// 2Dh, 2Eh: the printer ends the line, the page.
bool printerEndLine(runtime::Runtime& rt, CallArea area = CallArea::Main);
bool printerEndPage(runtime::Runtime& rt, CallArea area = CallArea::Main);
// 2Fh: a text at the column byte.
bool printerPutText(runtime::Runtime& rt, PlainRef text, uint8_t column, CallArea area = CallArea::Main);
// 30h: a value of `kind` with the option word, at `column` (cards/printing.h).
bool printerPutValue(runtime::Runtime& rt, PlainRef value, uint8_t kind, uint16_t option, uint8_t column,
                     CallArea area = CallArea::Main);
// 34h, 35h: prints a card.
bool printCard(runtime::Runtime& rt, PlainRef card, CallArea area = CallArea::Main);
bool printCardByRef(runtime::Runtime& rt, PlainRef card, CallArea area = CallArea::Main);

}  // namespace service

}  // namespace tv::cards

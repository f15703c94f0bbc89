/*
 * Puts card, number, list and printer operations behind numbered services, and offers typed
 * functions that call them by those numbers. A typed function packs references and plain values
 * into a ServiceArgs and goes through callService; the handler installed under that number unpacks
 * them, works on the bytes the references lead to, leaves scalars in `result` and answers with a
 * flag, where Clear means success. The two ends agree only by position in `ref`, `value` and
 * `result`, so a slot moved on one side must move on the other. installCardServices has to run
 * before the typed functions can reach these handlers.
 */
#include "cards/services.h"

#include <cstring>
#include <string>

#include "cards/card_fill_services.h"
#include "cards/list_value.h"
#include "cards/numbers.h"
#include "cards/printing.h"
#include "cards/waiting.h"
#include "runtime/runtime.h"
#include "runtime/services.h"

namespace tv::cards {

namespace {

using platform::ArenaRef;
using platform::kNoRef;
using runtime::argBytes;
using runtime::Flag;
using runtime::flagFrom;
using runtime::Runtime;
using runtime::ServiceArgs;
using runtime::textArg;

// --- 0..4: numbers -----------------------------------------------------------
template <NumberStatus (*Op)(double&, double)>
Flag numberOp(Runtime& rt, ServiceArgs& a) {
  // The first operand is also the destination. Both references are checked before anything is
  // written, so a bad second one leaves the first number as it was.
  uint8_t* pa = argBytes(rt, a, 0, 8);
  uint8_t* pb = argBytes(rt, a, 1, 8);
  if (!pa || !pb) return Flag::Set;
  double x = loadLE<double>(pa);
  // The second operand is read before the store below, so both references may name the same
  // number: 3 added to itself leaves 6 there.
  NumberStatus st = Op(x, loadLE<double>(pb));
  storeLE<double>(pa, x);
  // The outcome of the arithmetic goes out as a status, not in the flag: Clear says only that both
  // operands could be reached.
  a.result[0] = uint32_t(st);
  return Flag::Clear;
}
Flag integerToNumber(Runtime& rt, ServiceArgs& a) {
  uint8_t* out = argBytes(rt, a, 0, 8);
  if (!out) return Flag::Set;
  // The value slot is unsigned, so the cast brings the sign back: FFFFFFFFh becomes -1 before the
  // conversion.
  storeLE<double>(out, numberFromInteger(int32_t(a.value[0])));
  return Flag::Clear;
}
Flag numberToInteger(Runtime& rt, ServiceArgs& a) {
  uint8_t* in = argBytes(rt, a, 0, 8);
  if (!in) return Flag::Set;
  a.result[0] = uint32_t(integerFromNumber(loadLE<double>(in)));
  return Flag::Clear;
}

// --- 5, 6: a number's scientific text, and reading a number -----------------------
Flag svcScientificText(Runtime& rt, ServiceArgs& a) {
  uint8_t* in = argBytes(rt, a, 0, 8);
  // A size of 0 stands for a 32-byte buffer, so a caller who passes 0 must really have 32 bytes
  // there.
  size_t room = a.value[0] ? size_t(a.value[0]) : 32;
  uint8_t* out = argBytes(rt, a, 1, room);
  if (!in || !out || room == 0) return Flag::Set;
  std::string text = scientificText(loadLE<double>(in));
  // The closing NUL needs room too: 32 bytes take a text of at most 31 characters. A longer one is
  // refused whole, with nothing written, rather than cut.
  if (text.size() + 1 > room) return Flag::Set;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return Flag::Clear;
}
Flag svcScanNumber(Runtime& rt, ServiceArgs& a) {
  uint8_t* out = argBytes(rt, a, 1, 8);
  // `terminated` is not looked at afterwards, so a missing NUL is no reason to refuse the text.
  if (rt.resolve(a.ref[0]) == kNoRef || !out) return Flag::Set;
  bool terminated = false;
  NumberScan scan = scanNumber(textArg(rt, a, 0, 255, terminated));
  // The value and the end offset are stored before the flag is decided, so they are overwritten
  // even when the text held no number. A caller that wants to keep its old value has to save it
  // first.
  storeLE<double>(out, scan.value);
  a.result[0] = uint32_t(scan.endOffset);
  return flagFrom(!scan.noNumber);
}

// --- 11h, 12h: waiting -------------------------------------------------------
Flag svcWaitForCommand(Runtime& rt, ServiceArgs& a) {
  uint8_t* result = argBytes(rt, a, 0, kEventRecordSize);
  if (!result) return Flag::Set;
  return flagFrom(waitForCommand(rt, EventRecord(result, kEventRecordSize), uint16_t(a.value[0])));
}
Flag svcWaitForKey(Runtime& rt, ServiceArgs& a) {
  uint8_t* result = argBytes(rt, a, 0, kEventRecordSize);
  if (!result) return Flag::Set;
  KeyWaitResult k = waitForKey(rt, EventRecord(result, kEventRecordSize), uint16_t(a.value[0]));
  // Five word references, in order: x, y, buttons, second key, first key.
  const uint16_t words[5] = {uint16_t(k.xPixels), uint16_t(k.yPixels), uint16_t(k.buttons), k.character, k.character};
  // The first three words are the pointer's and stay untouched when the wait has no position to
  // store. A reference that yields no two bytes is passed over, so a caller can leave out words it
  // does not want. Both key words receive the same character.
  for (int i = 0; i < 5; ++i) {
    if (i < 3 && !k.storePointer) continue;
    if (uint8_t* w = argBytes(rt, a, 1 + i, 2)) storeLE<uint16_t>(w, words[i]);
  }
  return Flag::Clear;
}

// --- 1Ch..1Fh, 41h: list values ------------------------------------------------
Flag svcMakeListBlock(Runtime& rt, ServiceArgs& a) {
  uint8_t* record = argBytes(rt, a, 0, ListVariableRecord::kSize);
  if (!record) return Flag::Set;
  ArenaRef block =
      makeListBlock(rt.arena(), ListVariableRecord(record, ListVariableRecord::kSize), uint8_t(a.value[0]), a.value[1]);
  // The reference is stored before success is judged, so after a failure the result holds kNoRef
  // and not an old value.
  a.result[0] = block;
  return flagFrom(block != kNoRef);
}
Flag svcListPosition(Runtime& rt, ServiceArgs& a) {
  uint8_t* header = argBytes(rt, a, 0, kListHeaderSize);
  uint8_t* current = argBytes(rt, a, 1, 2);
  uint8_t* count = argBytes(rt, a, 2, 2);
  // Unlike the key wait, both output words are required here: if either cannot be reached, neither
  // is written.
  if (!header || !current || !count) return Flag::Set;
  uint16_t c = 0, n = 0;
  listPosition(ListHeader(header, kListHeaderSize), c, n);
  storeLE<uint16_t>(current, c);
  storeLE<uint16_t>(count, n);
  return Flag::Clear;
}
// The list value at r0 with kind v0: a list block as a whole; a list inside
// a card's values as far as its header's capacity reaches (v2 bytes when
// the caller gives them), never past the arena.
ListValue listArg(Runtime& rt, const ServiceArgs& a) {
  // The header must lie wholly inside the arena before its capacity is read below. Failures come
  // back as an empty ListValue, which the list handlers detect with valid().
  ArenaRef ref = rt.resolve(a.ref[0]);
  uint8_t kind = uint8_t(a.value[0]);
  if (ref == kNoRef || !rt.arena().contains(ref, kListHeaderSize)) return {};
  // A list that is its own block takes its extent from the block, so the caller's byte count in v2
  // is ignored on this path.
  if (rt.arena().isBlock(ref)) return ListValue::inBlock(rt.arena(), ref, kind);
  ListHeader header(rt.arena().ptr(ref), kListHeaderSize);
  // With v2 at 0, a capacity of 10 and an item size of 8 give 80 bytes after the header. The
  // product is computed as size_t, so it does not wrap at 16 bits.
  size_t itemBytes = a.value[2] ? size_t(a.value[2]) : size_t(header.capacity()) * listItemSizeForKind(kind);
  if (!rt.arena().contains(ref + ArenaRef(kListHeaderSize), itemBytes)) return {};
  // The value points at the arena bytes themselves, which is why the insert and delete handlers
  // have nothing to copy back.
  return {
      header, {rt.arena().ptr(ref) + kListHeaderSize, itemBytes}, !isNumberListKind(kind), listItemSizeForKind(kind)};
}
Flag svcListInsert(Runtime& rt, ServiceArgs& a) {
  ListValue list = listArg(rt, a);
  if (!list.valid()) return Flag::Set;
  return flagFrom(insertEmptyListItem(list, a.value[1]));
}
Flag svcListDelete(Runtime& rt, ServiceArgs& a) {
  ListValue list = listArg(rt, a);
  if (!list.valid()) return Flag::Set;
  deleteListItem(list, a.value[1]);
  // Clear tells the caller that the list was valid, not that an item was removed.
  return Flag::Clear;
}
Flag svcLocateListItem(Runtime& rt, ServiceArgs& a) {
  ListValue list = listArg(rt, a);
  if (!list.valid()) return Flag::Set;
  ListItemSpan item = locateListItem(list, a.value[1]);
  a.result[0] = uint32_t(item.offset);
  a.result[1] = uint32_t(item.length);
  return Flag::Clear;
}

}  // namespace

void installCardServices() {
  using namespace runtime;
  // The template makes one handler per arithmetic function, so the three share their operand
  // checks and status reporting.
  installService(kServiceAddNumbers, numberOp<addNumbers>);
  installService(kServiceMultiplyNumbers, numberOp<multiplyNumbers>);
  installService(kServiceDivideNumbers, numberOp<divideNumbers>);
  // The plain name picks the handler above; the typed function of the same name lives in the
  // nested `service` namespace.
  installService(kServiceIntegerToNumber, integerToNumber);
  installService(kServiceNumberToInteger, numberToInteger);
  installService(kServiceNumber5, svcScientificText);
  installService(kServiceNumber6, svcScanNumber);
  installService(kServiceDrawCard, serviceDrawCard);
  installService(kServiceFillCard, serviceFillCard);
  installService(kServiceWaitForCommand, svcWaitForCommand);
  installService(kServiceWaitForKey, svcWaitForKey);
  installService(kServicePresentCard, servicePresentCard);
  installService(kServiceDrawCardWithOptions, serviceShowCard);
  installService(kServiceMakeListBlock, svcMakeListBlock);
  installService(kServiceListPosition, svcListPosition);
  installService(kServiceListInsertItem, svcListInsert);
  installService(kServiceListDeleteItem, svcListDelete);
  installService(kServiceLocateListItem, svcLocateListItem);
  installService(kServiceClearCardValues, serviceClearCardValues);
  // The line, page, text and value services work on one report line kept on the runtime, so what
  // the put services placed stays there until a line is printed.
  installService(kServicePrinterEndLine, printLineService);
  installService(kServicePrinterEndPage, printPageBreakService);
  installService(kServicePrinterPutText, putTextService);
  installService(kServicePrinterPutValue, putValueService);
  // Both card numbers lead to one handler, which follows an indirect card itself.
  installService(kServicePrintCard, printCardService);
  installService(kServicePrintCardByRef, printCardService);
}

namespace service {

using runtime::callService;
using runtime::succeeded;

namespace {
// The status has meaning only when `ok` is true, because the handler leaves result[0] alone when
// an operand cannot be reached.
template <uint16_t Number>
NumberResult numberCall(Runtime& rt, PlainRef a, PlainRef b, CallArea area) {
  ServiceArgs args;
  args.ref[0] = a;
  args.ref[1] = b;
  const bool ok = succeeded(callService(rt, Number, args, area));
  return {ok, NumberStatus(args.result[0])};
}
// The order kind, item, byte count is the one listArg and the list handlers read. A byte count of
// 0 makes listArg work out the extent from the header's capacity.
ServiceArgs listArgs(ListArg list, uint32_t item) {
  ServiceArgs args;
  args.ref[0] = list.list;
  args.value = {list.kind, item, list.itemBytes};
  return args;
}
}  // namespace

// The sum replaces the number at `a`, so a caller that still needs the old operand must copy it
// first. Multiplying and dividing work the same way.
NumberResult addNumbers(Runtime& rt, PlainRef a, PlainRef b, CallArea area) {
  return numberCall<runtime::kServiceAddNumbers>(rt, a, b, area);
}
NumberResult multiplyNumbers(Runtime& rt, PlainRef a, PlainRef b, CallArea area) {
  return numberCall<runtime::kServiceMultiplyNumbers>(rt, a, b, area);
}
NumberResult divideNumbers(Runtime& rt, PlainRef a, PlainRef b, CallArea area) {
  return numberCall<runtime::kServiceDivideNumbers>(rt, a, b, area);
}
bool integerToNumber(Runtime& rt, int32_t value, PlainRef out, CallArea area) {
  ServiceArgs args;
  args.value[0] = uint32_t(value);
  args.ref[0] = out;
  return succeeded(callService(rt, runtime::kServiceIntegerToNumber, args, area));
}
// Only the number comes back, not the flag, so `in` must already be known to refer to eight
// readable bytes.
int32_t numberToInteger(Runtime& rt, PlainRef in, CallArea area) {
  ServiceArgs args;
  args.ref[0] = in;
  callService(rt, runtime::kServiceNumberToInteger, args, area);
  return int32_t(args.result[0]);
}
bool scientificText(Runtime& rt, PlainRef in, PlainRef out, uint32_t outBytes, CallArea area) {
  ServiceArgs args;
  args.ref[0] = in;
  args.ref[1] = out;
  args.value[0] = outBytes;
  return succeeded(callService(rt, runtime::kServiceNumber5, args, area));
}
// A false `ok` covers both a reference that cannot be used and a text without a number; the end
// offset is filled in only in the second case.
ScanResult scanNumber(Runtime& rt, PlainRef text, PlainRef out, CallArea area) {
  ServiceArgs args;
  args.ref[0] = text;
  args.ref[1] = out;
  const bool ok = succeeded(callService(rt, runtime::kServiceNumber6, args, area));
  return {ok, args.result[0]};
}

bool drawCard(Runtime& rt, PlainRef card, uint32_t context, CallArea area) {
  ServiceArgs args;
  args.ref[0] = card;
  args.value[0] = context;
  return succeeded(callService(rt, runtime::kServiceDrawCard, args, area));
}
uint32_t fillCard(Runtime& rt, PlainRef card, PlainRef event, uint8_t fillFlags, uint32_t context, CallArea area) {
  ServiceArgs args;
  args.ref[0] = card;
  args.ref[1] = event;
  // The context sits in value[1] here, but in value[0] for drawCard and value[3] for presentCard.
  args.value = {fillFlags, context};
  callService(rt, runtime::kServiceFillCard, args, area);
  return args.result[0];
}
bool waitForCommand(Runtime& rt, PlainRef event, uint16_t mode, CallArea area) {
  ServiceArgs args;
  args.ref[0] = event;
  args.value[0] = mode;
  return succeeded(callService(rt, runtime::kServiceWaitForCommand, args, area));
}
bool waitForKey(Runtime& rt, PlainRef event, const KeyWords& words, uint16_t mode, CallArea area) {
  ServiceArgs args;
  // The second key comes before the first, matching the order in which svcWaitForKey stores its
  // five words.
  args.ref = {event, words.x, words.y, words.buttons, words.key2, words.key1};
  args.value[0] = mode;
  return succeeded(callService(rt, runtime::kServiceWaitForKey, args, area));
}
bool presentCard(Runtime& rt, PlainRef event, PlainRef card, PresentOptions options, uint32_t context, CallArea area) {
  ServiceArgs args;
  // The event comes before the card here, the reverse of fillCard.
  args.ref[0] = event;
  args.ref[1] = card;
  args.value = {options.options, options.waitOptions, options.drawOptions, context};
  return succeeded(callService(rt, runtime::kServicePresentCard, args, area));
}
bool drawCardWithOptions(Runtime& rt, PlainRef card, uint16_t option, uint32_t context, CallArea area) {
  ServiceArgs args;
  args.ref[0] = card;
  args.value = {option, context};
  return succeeded(callService(rt, runtime::kServiceDrawCardWithOptions, args, area));
}
bool clearCardValues(Runtime& rt, PlainRef card, CallArea area) {
  ServiceArgs args;
  args.ref[0] = card;
  return succeeded(callService(rt, runtime::kServiceClearCardValues, args, area));
}

ArenaRef makeListBlock(Runtime& rt, PlainRef record, uint8_t kind, uint32_t count, CallArea area) {
  ServiceArgs args;
  args.ref[0] = record;
  args.value = {kind, count};
  return succeeded(callService(rt, runtime::kServiceMakeListBlock, args, area)) ? ArenaRef(args.result[0]) : kNoRef;
}
bool listPosition(Runtime& rt, PlainRef header, PlainRef current, PlainRef count, CallArea area) {
  ServiceArgs args;
  args.ref[0] = header;
  args.ref[1] = current;
  args.ref[2] = count;
  return succeeded(callService(rt, runtime::kServiceListPosition, args, area));
}
bool listInsertItem(Runtime& rt, ListArg list, uint32_t item, CallArea area) {
  ServiceArgs args = listArgs(list, item);
  return succeeded(callService(rt, runtime::kServiceListInsertItem, args, area));
}
bool listDeleteItem(Runtime& rt, ListArg list, uint32_t item, CallArea area) {
  ServiceArgs args = listArgs(list, item);
  return succeeded(callService(rt, runtime::kServiceListDeleteItem, args, area));
}
ListItemPlace locateListItem(Runtime& rt, ListArg list, uint32_t item, CallArea area) {
  ServiceArgs args = listArgs(list, item);
  const bool ok = succeeded(callService(rt, runtime::kServiceLocateListItem, args, area));
  return {ok, args.result[0], args.result[1]};
}

// The report line is blanked even when printing fails, so calling again after false sends 80
// blanks, not the lost text.
bool printerEndLine(Runtime& rt, CallArea area) {
  ServiceArgs args;
  return succeeded(callService(rt, runtime::kServicePrinterEndLine, args, area));
}
// A failure on the pending line returns before the form feed is sent. On success this also hands
// over the print job, which printerEndLine does not do.
bool printerEndPage(Runtime& rt, CallArea area) {
  ServiceArgs args;
  return succeeded(callService(rt, runtime::kServicePrinterEndPage, args, area));
}
// True means the text could be read. Lines printed on the way, at CRs inside it, do not report
// their own failures here.
bool printerPutText(Runtime& rt, PlainRef text, uint8_t column, CallArea area) {
  ServiceArgs args;
  args.ref[0] = text;
  args.value[0] = column;
  return succeeded(callService(rt, runtime::kServicePrinterPutText, args, area));
}
bool printerPutValue(Runtime& rt, PlainRef value, uint8_t kind, uint16_t option, uint8_t column, CallArea area) {
  ServiceArgs args;
  args.ref[0] = value;
  // An option of 6002h combines 2000h, 4000h and 2: place the value at `column`, print the line
  // afterwards, use at least two digits. Without 2000h the column is ignored.
  args.value = {kind, option, column};
  return succeeded(callService(rt, runtime::kServicePrinterPutValue, args, area));
}
// Printing a card does not end the job, so several cards gather in one until a page break or
// endPrintJob hands it over.
bool printCard(Runtime& rt, PlainRef card, CallArea area) {
  ServiceArgs args;
  args.ref[0] = card;
  return succeeded(callService(rt, runtime::kServicePrintCard, args, area));
}
bool printCardByRef(Runtime& rt, PlainRef card, CallArea area) {
  ServiceArgs args;
  args.ref[0] = card;
  return succeeded(callService(rt, runtime::kServicePrintCardByRef, args, area));
}

}  // namespace service

}  // namespace tv::cards

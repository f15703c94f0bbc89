#include "runtime/services.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "cards/card_fill_services.h"
#include "cards/list_value.h"
#include "cards/numbers.h"
#include "cards/printing.h"
#include "cards/waiting.h"
#include "dialogs/file_chooser.h"
#include "dialogs/help_viewer.h"
#include "dialogs/pictures.h"
#include "runtime/cardfile_handles.h"
#include "runtime/error_box.h"
#include "runtime/runtime.h"
#include "runtime/windows.h"
#include "shell/conditions.h"
#include "store/access.h"
#include "store/cardfile.h"
#include "store/file_helpers.h"

namespace tv::runtime {

namespace {

using platform::ArenaRef;
using platform::kNoRef;

// A service whose subsystem is not built: it does nothing and says so.
Flag notBuilt(Runtime&, ServiceArgs&) { return Flag::Set; }
Flag nothing(Runtime&, ServiceArgs& a) { return a.flag; }

// Reference argument i as bytes in the arena, or nullptr when it is none or
// does not leave `length` bytes inside the arena.
uint8_t* argBytes(Runtime& rt, const ServiceArgs& a, int i, size_t length) {
  ArenaRef ref = rt.resolve(a.ref[i]);
  if (ref == kNoRef || !rt.arena().contains(ref, length)) return nullptr;
  return rt.arena().ptr(ref);
}

// --- 0..4: numbers -----------------------------------------------------------
template <cards::NumberStatus (*Op)(double&, double)>
Flag numberOp(Runtime& rt, ServiceArgs& a) {
  uint8_t* pa = argBytes(rt, a, 0, 8);
  uint8_t* pb = argBytes(rt, a, 1, 8);
  if (!pa || !pb) return Flag::Set;
  double x = loadLE<double>(pa);
  cards::NumberStatus st = Op(x, loadLE<double>(pb));
  storeLE<double>(pa, x);
  a.result[0] = uint32_t(st);
  return Flag::Clear;
}
Flag integerToNumber(Runtime& rt, ServiceArgs& a) {
  uint8_t* out = argBytes(rt, a, 0, 8);
  if (!out) return Flag::Set;
  storeLE<double>(out, cards::numberFromInteger(int32_t(a.value[0])));
  return Flag::Clear;
}
Flag numberToInteger(Runtime& rt, ServiceArgs& a) {
  uint8_t* in = argBytes(rt, a, 0, 8);
  if (!in) return Flag::Set;
  a.result[0] = uint32_t(cards::integerFromNumber(loadLE<double>(in)));
  return Flag::Clear;
}

// --- 7..0Eh, 1Bh, 37h, 38h: windows and memory --------------------------------
CellPos unpack(uint32_t packed) { return {int(int8_t(packed >> 8)), int(int8_t(packed & 0xFF))}; }

Flag svcPushFrame(Runtime& rt, ServiceArgs& a) {
  return flagFrom(pushFrame(rt, unpack(a.value[0]), unpack(a.value[1])));
}
Flag svcPopFrame(Runtime& rt, ServiceArgs&) {
  popFrame(rt);
  return Flag::Clear;
}
Flag svcSetWindow(Runtime& rt, ServiceArgs& a) {
  CellWindow w = setWindow(rt, uint16_t(a.value[0]), int8_t(a.value[1] >> 8), int8_t(a.value[1]),
                           int8_t(a.value[2] >> 8), int8_t(a.value[2]));
  a.result[0] = uint32_t(w.top);
  return Flag::Clear;
}
Flag svcSetPixelRect(Runtime& rt, ServiceArgs& a) {
  PixelRect p = setPixelRect(rt, uint16_t(a.value[0]), int16_t(a.value[1]), int16_t(a.value[2]),
                             int16_t(a.value[3]), int16_t(a.value[4]));
  a.result[0] = uint32_t(p.top);
  return Flag::Clear;
}
Flag svcAllocSaveArea(Runtime& rt, ServiceArgs& a) {
  return flagFrom(allocSaveArea(rt, int(a.value[0]), int(a.value[1])));
}
Flag svcAllocBlock(Runtime& rt, ServiceArgs& a) {
  bool ok = allocBlock(rt, a.value[0]);
  a.result[0] = ok ? rt.windows.saveAreas[rt.windows.saveAreaCount - 1] : kNoRef;
  return flagFrom(ok);
}
Flag svcAllocUpTo(Runtime& rt, ServiceArgs& a) {
  BlockGrant g = allocUpTo(rt, a.value[0]);
  a.result[0] = g.block;
  a.result[1] = g.paragraphs;
  return flagFrom(g.block != kNoRef);
}
Flag svcFreeTopBlock(Runtime& rt, ServiceArgs&) {
  freeTopBlock(rt);
  return Flag::Clear;
}
Flag svcResizeBlock(Runtime& rt, ServiceArgs& a) {
  ResizeResult r = resizeBlock(rt, ArenaRef(a.value[0]), a.value[1], a.value[2] != 0);
  a.result[0] = r.block;
  return flagFrom(r.ok);
}
Flag svcOpenWindow(Runtime& rt, ServiceArgs& a) {
  return flagFrom(openWindow(rt, unpack(a.value[0]), int(a.value[1]), int(a.value[2])));
}
Flag svcCloseWindow(Runtime& rt, ServiceArgs& a) {
  closeWindow(rt, unpack(a.value[0]), int(a.value[1]), int(a.value[2]));
  return Flag::Clear;
}

// --- 11h, 12h: waiting -------------------------------------------------------
Flag svcWaitForCommand(Runtime& rt, ServiceArgs& a) {
  uint8_t* result = argBytes(rt, a, 0, cards::kEventRecordSize);
  if (!result) return Flag::Set;
  return flagFrom(cards::waitForCommand(rt, cards::EventRecord(result, cards::kEventRecordSize),
                                        uint16_t(a.value[0])));
}
Flag svcWaitForKey(Runtime& rt, ServiceArgs& a) {
  uint8_t* result = argBytes(rt, a, 0, cards::kEventRecordSize);
  if (!result) return Flag::Set;
  cards::KeyWaitResult k =
      cards::waitForKey(rt, cards::EventRecord(result, cards::kEventRecordSize), uint16_t(a.value[0]));
  // Five word references, in order: x, y, buttons, second key, first key.
  const uint16_t words[5] = {uint16_t(k.xPixels), uint16_t(k.yPixels), uint16_t(k.buttons), k.character,
                             k.character};
  for (int i = 0; i < 5; ++i) {
    if (i < 3 && !k.storePointer) continue;
    if (uint8_t* w = argBytes(rt, a, 1 + i, 2)) storeLE<uint16_t>(w, words[i]);
  }
  return Flag::Clear;
}

// --- 1Ch..1Fh, 41h: list values ------------------------------------------------
Flag svcMakeListBlock(Runtime& rt, ServiceArgs& a) {
  uint8_t* record = argBytes(rt, a, 0, cards::ListVariableRecord::kSize);
  if (!record) return Flag::Set;
  ArenaRef block = cards::makeListBlock(rt.arena(), cards::ListVariableRecord(record, cards::ListVariableRecord::kSize),
                                        uint8_t(a.value[0]), a.value[1]);
  a.result[0] = block;
  return flagFrom(block != kNoRef);
}
Flag svcListPosition(Runtime& rt, ServiceArgs& a) {
  uint8_t* header = argBytes(rt, a, 0, cards::kListHeaderSize);
  uint8_t* current = argBytes(rt, a, 1, 2);
  uint8_t* count = argBytes(rt, a, 2, 2);
  if (!header || !current || !count) return Flag::Set;
  uint16_t c = 0, n = 0;
  cards::listPosition(cards::ListHeader(header, cards::kListHeaderSize), c, n);
  storeLE<uint16_t>(current, c);
  storeLE<uint16_t>(count, n);
  return Flag::Clear;
}
// The list value at r0 with kind v0: a list block as a whole; a list inside
// a card's values as far as its header's capacity reaches (v2 bytes when
// the caller gives them), never past the arena.
cards::ListValue listArg(Runtime& rt, const ServiceArgs& a) {
  ArenaRef ref = rt.resolve(a.ref[0]);
  uint8_t kind = uint8_t(a.value[0]);
  if (ref == kNoRef || !rt.arena().contains(ref, cards::kListHeaderSize)) return {};
  if (rt.arena().isBlock(ref)) return cards::ListValue::inBlock(rt.arena(), ref, kind);
  cards::ListHeader header(rt.arena().ptr(ref), cards::kListHeaderSize);
  size_t itemBytes = a.value[2] ? size_t(a.value[2]) : size_t(header.capacity()) * cards::listItemSizeForKind(kind);
  if (!rt.arena().contains(ref + ArenaRef(cards::kListHeaderSize), itemBytes)) return {};
  return {header, {rt.arena().ptr(ref) + cards::kListHeaderSize, itemBytes}, !cards::isNumberListKind(kind),
          cards::listItemSizeForKind(kind)};
}
Flag svcListInsert(Runtime& rt, ServiceArgs& a) {
  cards::ListValue list = listArg(rt, a);
  if (!list.valid()) return Flag::Set;
  return flagFrom(cards::insertEmptyListItem(list, a.value[1]));
}
Flag svcListDelete(Runtime& rt, ServiceArgs& a) {
  cards::ListValue list = listArg(rt, a);
  if (!list.valid()) return Flag::Set;
  cards::deleteListItem(list, a.value[1]);
  return Flag::Clear;
}
Flag svcLocateListItem(Runtime& rt, ServiceArgs& a) {
  cards::ListValue list = listArg(rt, a);
  if (!list.valid()) return Flag::Set;
  cards::ListItemSpan item = cards::locateListItem(list, a.value[1]);
  a.result[0] = uint32_t(item.offset);
  a.result[1] = uint32_t(item.length);
  return Flag::Clear;
}

// --- 5, 6: a number's scientific text, and reading a number -----------------------
Flag svcScientificText(Runtime& rt, ServiceArgs& a) {
  uint8_t* in = argBytes(rt, a, 0, 8);
  size_t room = a.value[0] ? size_t(a.value[0]) : 32;
  uint8_t* out = argBytes(rt, a, 1, room);
  if (!in || !out || room == 0) return Flag::Set;
  std::string text = cards::scientificText(loadLE<double>(in));
  if (text.size() + 1 > room) return Flag::Set;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return Flag::Clear;
}
// The text at reference argument i up to its NUL, at most `limit` bytes and
// never past the arena; `terminated` says whether the NUL came within them.
std::string textArg(Runtime& rt, const ServiceArgs& a, int i, size_t limit, bool& terminated) {
  ArenaRef ref = rt.resolve(a.ref[i]);
  std::string text;
  terminated = false;
  for (size_t k = 0; k < limit && ref != kNoRef && rt.arena().contains(ref + ArenaRef(k), 1); ++k) {
    char c = char(*rt.arena().ptr(ref + ArenaRef(k)));
    if (c == 0) {
      terminated = true;
      break;
    }
    text.push_back(c);
  }
  return text;
}

Flag svcScanNumber(Runtime& rt, ServiceArgs& a) {
  uint8_t* out = argBytes(rt, a, 1, 8);
  if (rt.resolve(a.ref[0]) == kNoRef || !out) return Flag::Set;
  bool terminated = false;
  cards::NumberScan scan = cards::scanNumber(textArg(rt, a, 0, 255, terminated));
  storeLE<double>(out, scan.value);
  a.result[0] = uint32_t(scan.endOffset);
  return flagFrom(!scan.noNumber);
}

// --- 31h, 32h: conditions and assignments --------------------------------------
// A record argument: value `lengthSlot` gives its length (0: up to the end of
// the arena, the evaluator reading no further than the record's own lengths).
std::span<const uint8_t> recordArg(Runtime& rt, const ServiceArgs& a, int refIndex, int lengthSlot) {
  ArenaRef ref = rt.resolve(a.ref[refIndex]);
  size_t end = size_t(rt.arena().budgetParagraphs() + 1) * platform::kParagraph;
  if (ref == kNoRef || !rt.arena().contains(ref, 1)) return {};
  size_t length = a.value[lengthSlot] ? size_t(a.value[lengthSlot]) : end - ref;
  if (!rt.arena().contains(ref, length)) return {};
  return {rt.arena().ptr(ref), length};
}
Flag svcTestCondition(Runtime& rt, ServiceArgs& a) {
  std::span<const uint8_t> record = recordArg(rt, a, 0, 0);
  if (record.empty()) return Flag::Set;
  return flagFrom(shell::testCondition(record, shell::dataAreasOf(rt.arena(), rt.mainDataArea(),
                                                                    rt.currentDataArea())));
}
Flag svcAssign(Runtime& rt, ServiceArgs& a) {
  std::span<const uint8_t> record = recordArg(rt, a, 0, 4);
  if (record.empty() || a.ref[1] == kNoArgRef) return Flag::Set;
  data::AssignTarget target;
  target.offset = uint16_t(a.ref[1]);
  target.valueType = uint8_t(a.value[0]);
  target.size = uint16_t(a.value[1]);
  target.itemNumber = uint16_t(a.value[2]);
  if (a.ref[1] > 0xFFFF) return Flag::Set;
  return flagFrom(shell::assignExpression(
      record, target, shell::dataAreasOf(rt.arena(), rt.mainDataArea(), rt.currentDataArea())));
}

// --- 20h..29h, 2Ah..2Ch, 3Bh, 3Ch, 42h: the cardfile store ------------------------
// value[0] is the handle number in every service that takes a cardfile.
// A NUL-terminated name argument. A name without its NUL within `limit`
// bytes is refused (empty) rather than cut, so that nothing is ever opened
// or written under a shortened name.
std::string nameArg(Runtime& rt, const ServiceArgs& a, int i, size_t limit = 4096) {
  bool terminated = false;
  std::string name = textArg(rt, a, i, limit, terminated);
  return terminated ? name : std::string();
}
void putResultByte(Runtime& rt, const ServiceArgs& a, int i, uint8_t value) {
  if (uint8_t* p = argBytes(rt, a, i, 1)) *p = value;
}

Flag svcOpenCardfile(Runtime& rt, ServiceArgs& a) {
  store::CardfileHandle* h = cardfileHandle(rt, a.value[0]);
  if (!h) return Flag::Set;
  ArenaRef card = rt.resolve(a.ref[1]);
  std::string name = nameArg(rt, a, 0);
  if (name.empty()) return Flag::Set;
  // A cardfile the program may not write opens to be read (viewing only).
  uint8_t r = store::OpenCardfileOrRead(uint16_t(a.value[1]), *h, name, rt.arena(), card);
  a.result[0] = r;
  putResultByte(rt, a, 2, r);
  return flagFrom(r == store::OpenResult::kSuccess);
}
Flag svcCloseCardfile(Runtime& rt, ServiceArgs& a) {
  store::CardfileHandle* h = cardfileHandle(rt, a.value[0]);
  if (!h) return Flag::Set;
  a.result[0] = store::CloseCardfile(*h);
  return flagFrom(a.result[0] == 1);
}
Flag svcGetCardCounts(Runtime& rt, ServiceArgs& a) {
  store::CardfileHandle* h = cardfileHandle(rt, a.value[0]);
  uint32_t total = 0, current = 0;
  if (h) store::GetCardCounts(*h, total, current);
  a.result[0] = total;
  a.result[1] = current;
  if (uint8_t* p = argBytes(rt, a, 0, 4)) storeLE<uint32_t>(p, total);
  if (uint8_t* p = argBytes(rt, a, 1, 4)) storeLE<uint32_t>(p, current);
  return flagFrom(h != nullptr);
}
Flag svcMoveToCard(Runtime& rt, ServiceArgs& a) {
  store::CardfileHandle* h = cardfileHandle(rt, a.value[0]);
  if (!h) return Flag::Set;
  store::CardId key{};
  const store::CardId* keyPtr = nullptr;
  if (uint8_t* p = argBytes(rt, a, 0, sizeof key)) {
    std::memcpy(&key, p, sizeof key);
    keyPtr = &key;
  }
  a.result[0] = store::MoveToCard(*h, uint16_t(a.value[1]), a.value[2], keyPtr);
  return Flag::Clear;
}
template <uint8_t (*Op)(store::CardfileHandle&)>
Flag cardOp(Runtime& rt, ServiceArgs& a) {
  store::CardfileHandle* h = cardfileHandle(rt, a.value[0]);
  if (!h) return Flag::Set;
  a.result[0] = Op(*h);
  putResultByte(rt, a, 0, uint8_t(a.result[0]));
  return flagFrom(a.result[0] == store::CardResult::kSuccess);
}
Flag svcReadCardId(Runtime& rt, ServiceArgs& a) {
  store::CardfileHandle* h = cardfileHandle(rt, a.value[0]);
  uint8_t* out = argBytes(rt, a, 0, sizeof(store::CardId));
  if (!h || !out) return Flag::Set;
  store::CardId id{};
  a.result[0] = store::ReadCardId(*h, id);
  std::memcpy(out, &id, sizeof id);
  return flagFrom(a.result[0] == store::CardResult::kSuccess);
}
// A link's identity and its name (NUL-terminated, in kLinkValueBytes - 8 + 1
// bytes) into the caller's buffers.
void putLinkParts(uint8_t* id, uint8_t* name, const store::CardId& cid, std::string text) {
  std::memcpy(id, &cid, sizeof cid);
  text.resize(std::min(text.size(), store::kLinkValueBytes - 8));
  std::memcpy(name, text.c_str(), text.size() + 1);
}
Flag svcSplitLinkValue(Runtime& rt, ServiceArgs& a) {
  uint8_t* link = argBytes(rt, a, 0, store::kLinkValueBytes);
  uint8_t* id = argBytes(rt, a, 1, sizeof(store::CardId));
  uint8_t* name = argBytes(rt, a, 2, store::kLinkValueBytes - 8 + 1);
  if (!link || !id || !name) return Flag::Set;
  store::CardId cid{};
  std::string text;
  store::SplitLinkValue(std::span<const uint8_t, store::kLinkValueBytes>(link, store::kLinkValueBytes), cid, text);
  putLinkParts(id, name, cid, text);
  return Flag::Clear;
}
Flag svcJoinLinkValue(Runtime& rt, ServiceArgs& a) {
  uint8_t* link = argBytes(rt, a, 0, store::kLinkValueBytes);
  uint8_t* id = argBytes(rt, a, 1, sizeof(store::CardId));
  if (!link || !id) return Flag::Set;
  store::CardId cid{};
  std::memcpy(&cid, id, sizeof cid);
  store::JoinLinkValue(std::span<uint8_t, store::kLinkValueBytes>(link, store::kLinkValueBytes), cid,
                       nameArg(rt, a, 2, store::kLinkValueBytes - 8 + 1));
  return Flag::Clear;
}
Flag svcGetLinkTarget(Runtime& rt, ServiceArgs& a) {
  uint8_t* id = argBytes(rt, a, 0, sizeof(store::CardId));
  uint8_t* name = argBytes(rt, a, 1, store::kLinkValueBytes - 8 + 1);
  if (!id || !name) return Flag::Set;
  store::CardId cid{};
  std::string text;
  store::GetLinkTarget(cid, text);
  putLinkParts(id, name, cid, text);
  return Flag::Clear;
}
Flag svcTableSize(Runtime& rt, ServiceArgs& a) {
  store::CardfileHandle* h = cardfileHandle(rt, a.value[0]);
  if (!h) return Flag::Set;
  a.result[0] = store::TableSize(*h);
  return Flag::Clear;
}
Flag svcCheckAccess(Runtime& rt, ServiceArgs& a) {
  store::CardfileHandle* h = cardfileHandle(rt, a.value[0]);
  if (!h) return Flag::Set;
  a.result[0] = store::CheckAccess(*h, uint8_t(a.value[1]));
  return flagFrom(a.result[0] == 0);
}
Flag svcAddPicture(Runtime& rt, ServiceArgs& a) {
  store::CardfileHandle* h = cardfileHandle(rt, a.value[0]);
  uint8_t* head = argBytes(rt, a, 0, store::kPictureBlockHeaderSize);
  if (!h || !head) return Flag::Set;
  uint32_t length = store::PictureBlock(head, store::kPictureBlockHeaderSize).length();
  uint8_t* block = argBytes(rt, a, 0, length);
  if (!block) return Flag::Set;
  uint32_t number = 0;
  a.result[1] = store::AddPicture(*h, {block, length}, number);
  a.result[0] = number;
  return flagFrom(a.result[1] == 0);
}

// --- 3Dh..40h: file blocks --------------------------------------------------------
// The file is one of a registered cardfile's own two (v0 the handle number,
// v1 0 its cardfile, 1 its table file): no service reaches any other file.
platform::FileHandle fileArg(Runtime& rt, const ServiceArgs& a) {
  store::CardfileHandle* h = cardfileHandle(rt, a.value[0]);
  if (!h) return platform::kNoFile;
  return a.value[1] == 0 ? h->cardfile : a.value[1] == 1 ? h->tableFile : platform::kNoFile;
}
// The file and the r0 buffer of `bytes` bytes a file-block service works
// on; no file when either is missing.
struct FileBlockArgs {
  platform::FileHandle file = platform::kNoFile;
  std::span<uint8_t> buffer;
};
FileBlockArgs fileBlockArgs(Runtime& rt, const ServiceArgs& a, uint32_t bytes) {
  platform::FileHandle f = fileArg(rt, a);
  uint8_t* buffer = argBytes(rt, a, 0, bytes);
  if (f == platform::kNoFile || !buffer) return {};
  return {f, {buffer, bytes}};
}
Flag svcReadFileBlock(Runtime& rt, ServiceArgs& a) {
  FileBlockArgs f = fileBlockArgs(rt, a, a.value[2]);
  if (f.file == platform::kNoFile) return Flag::Set;
  return flagFrom(store::ReadFileBlock(f.file, a.value[2], f.buffer));
}
Flag svcWriteFileBlock(Runtime& rt, ServiceArgs& a) {
  FileBlockArgs f = fileBlockArgs(rt, a, a.value[2]);
  if (f.file == platform::kNoFile) return Flag::Set;
  return flagFrom(store::WriteFileBlock(f.file, a.value[2], f.buffer));
}
Flag svcOpenFileGap(Runtime& rt, ServiceArgs& a) {
  FileBlockArgs f = fileBlockArgs(rt, a, a.value[4]);
  if (f.file == platform::kNoFile) return Flag::Set;
  a.result[0] = store::OpenFileGap(f.file, a.value[2], uint16_t(a.value[3]), f.buffer);
  return flagFrom(a.result[0] == 0);
}
Flag svcCloseFileGap(Runtime& rt, ServiceArgs& a) {
  FileBlockArgs f = fileBlockArgs(rt, a, a.value[4]);
  if (f.file == platform::kNoFile) return Flag::Set;
  a.result[0] = store::CloseFileGap(f.file, a.value[2], a.value[3], f.buffer);
  return flagFrom(a.result[0] == 0);
}

// --- 33h, 36h, 43h, 44h ---------------------------------------------------------
Flag svcStop(Runtime& rt, ServiceArgs&) {
  stopRuntime(rt);
  return Flag::Clear;
}
Flag svcRunBlackBoxFile(Runtime& rt, ServiceArgs& a) {
  // The display layer runs no programs: composing the command is all that
  // can be done, and the call reports failure.
  return Flag::Set;
}
Flag svcReserveSaveArea(Runtime& rt, ServiceArgs& a) {
  a.result[0] = rt.reserveSaveArea;
  return flagFrom(rt.reserveSaveArea != kNoRef);
}
Flag svcProgramPrefix(Runtime& rt, ServiceArgs& a) {
  a.result[0] = rt.commandLineBlock;
  return flagFrom(rt.commandLineBlock != kNoRef);
}

struct Entry {
  ServiceFn fn;
  const char* role;
};

// The table, by index. Entries of subsystems not built yet are notBuilt.
const Entry kTable[kServiceCount] = {
    /*00*/ {numberOp<cards::addNumbers>, "add two numbers"},
    /*01*/ {numberOp<cards::multiplyNumbers>, "multiply two numbers"},
    /*02*/ {numberOp<cards::divideNumbers>, "divide two numbers"},
    /*03*/ {integerToNumber, "convert a 32-bit integer into a number"},
    /*04*/ {numberToInteger, "convert a number into a 32-bit integer"},
    /*05*/ {svcScientificText, "a number in scientific text"},
    /*06*/ {svcScanNumber, "read a number from a text"},
    /*07*/ {svcPushFrame, "push a reference frame"},
    /*08*/ {svcPopFrame, "pop a reference frame"},
    /*09*/ {svcSetWindow, "set the current window"},
    /*0A*/ {svcSetPixelRect, "set the current pixel rectangle"},
    /*0B*/ {svcAllocSaveArea, "allocate a save area for a window"},
    /*0C*/ {svcAllocBlock, "allocate a block as the current save area"},
    /*0D*/ {svcAllocUpTo, "allocate a block of up to a size"},
    /*0E*/ {svcFreeTopBlock, "free the top block of the save-area stack"},
    /*0F*/ {cards::serviceDrawCard, "draw a card"},
    /*10*/ {cards::serviceFillCard, "fill in a card"},
    /*11*/ {svcWaitForCommand, "wait for a menu choice or a key"},
    /*12*/ {svcWaitForKey, "wait for a key"},
    /*13*/ {cards::servicePresentCard, "present a card"},
    /*14*/ {cards::serviceShowCard, "draw a card with drawing options"},
    /*15*/ {dialogs::pictureChooserService, "picture services"},
    /*16*/ {dialogs::drawPictureService, "draw a picture clipped to a rectangle"},
    /*17*/ {notBuilt, "show a value"},
    /*18*/ {dialogs::showHelpService, "open the help viewer"},
    /*19*/ {dialogs::installHelpService, "open the help file"},
    /*1A*/ {nothing, "nothing"},
    /*1B*/ {svcResizeBlock, "resize a memory block"},
    /*1C*/ {svcMakeListBlock, "make a list block"},
    /*1D*/ {svcListPosition, "list position"},
    /*1E*/ {svcListInsert, "insert an empty list item"},
    /*1F*/ {svcListDelete, "delete a list item"},
    /*20*/ {svcOpenCardfile, "OpenCardfile"},
    /*21*/ {svcCloseCardfile, "CloseCardfile"},
    /*22*/ {svcGetCardCounts, "GetCardCounts"},
    /*23*/ {svcMoveToCard, "MoveToCard"},
    /*24*/ {cardOp<store::InsertCard>, "InsertCard"},
    /*25*/ {cards::serviceClearCardValues, "clear the values of a card"},
    /*26*/ {cardOp<store::DeleteCard>, "DeleteCard"},
    /*27*/ {cardOp<store::ReadCard>, "ReadCard"},
    /*28*/ {cardOp<store::WriteCard>, "WriteCard"},
    /*29*/ {svcReadCardId, "ReadCardId"},
    /*2A*/ {svcSplitLinkValue, "SplitLinkValue"},
    /*2B*/ {svcJoinLinkValue, "JoinLinkValue"},
    /*2C*/ {svcGetLinkTarget, "GetLinkTarget"},
    /*2D*/ {cards::printLineService, "printer: end the line"},
    /*2E*/ {cards::printPageBreakService, "printer: end the page"},
    /*2F*/ {cards::putTextService, "printer: put a text"},
    /*30*/ {cards::putValueService, "printer: put a value"},
    /*31*/ {svcTestCondition, "test a condition list"},
    /*32*/ {svcAssign, "evaluate and assign an expression"},
    /*33*/ {svcStop, "stop the runtime"},
    /*34*/ {cards::printCardService, "print a card"},
    /*35*/ {cards::printCardService, "print a card given by reference"},
    /*36*/ {svcRunBlackBoxFile, "run a BlackBox file"},
    /*37*/ {svcOpenWindow, "open a window with a save area"},
    /*38*/ {svcCloseWindow, "close a window with a save area"},
    /*39*/ {dialogs::chooseFileToOpenService, "file chooser: open"},
    /*3A*/ {dialogs::chooseFileToSaveService, "file chooser: save"},
    /*3B*/ {svcTableSize, "TableSize"},
    /*3C*/ {svcCheckAccess, "CheckAccess"},
    /*3D*/ {svcReadFileBlock, "ReadFileBlock"},
    /*3E*/ {svcWriteFileBlock, "WriteFileBlock"},
    /*3F*/ {svcOpenFileGap, "OpenFileGap"},
    /*40*/ {svcCloseFileGap, "CloseFileGap"},
    /*41*/ {svcLocateListItem, "locate a list item"},
    /*42*/ {svcAddPicture, "AddPicture"},
    /*43*/ {svcReserveSaveArea, "location of the reserve save area"},
    /*44*/ {svcProgramPrefix, "the program prefix"},
};

}  // namespace

Flag callService(Runtime& rt, uint16_t number, ServiceArgs& args) {
  uint16_t index = number & 0x7FFF;
  if (index >= kServiceCount || !rt.started()) {
    args.flag = Flag::Set;
    return args.flag;
  }
  ArenaRef callerArea = rt.currentDataArea();
  if (number & kMainDataFlag) rt.setCurrentDataArea(rt.mainDataArea());
  args.flag = kTable[index].fn(rt, args);
  rt.setCurrentDataArea(callerArea);
  return args.flag;
}

bool serviceImplemented(uint16_t number) {
  uint16_t index = number & 0x7FFF;
  return index < kServiceCount && kTable[index].fn != notBuilt && index != kServiceRunBlackBoxFile;
}

const char* serviceRole(uint16_t number) {
  uint16_t index = number & 0x7FFF;
  return index < kServiceCount ? kTable[index].role : "no such service";
}

}  // namespace tv::runtime

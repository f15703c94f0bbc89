#pragma once
// The numbered runtime services and their dispatcher.
//
// Program code outside the runtime (the shell, the designer) reaches the
// runtime only through callService(), by the typed call of each service
// (below): a 16-bit service number whose bits 0-14 index the table of 69
// services (00h..44h) and whose bit 15 is the main-data flag. Inside the
// runtime, services call one another directly.
//
// The runtime serves its own numbers (windows, memory blocks, the stop, the
// reserve save area, the program prefix) and knows nothing of the others:
// each subsystem above it installs the handlers for its numbers
// (installService) before a runtime starts, the program's wiring
// (frontends/wiring.h) doing so once for every subsystem.
//
// Every service reports its outcome in one status flag: Set = failure or
// "no", Clear = success or "yes". The dispatcher returns exactly the flag the
// service left. Numbers above 44h are refused (flag Set, nothing runs).
//
// Arguments travel in a ServiceArgs: a fixed set of small values (bytes and
// words, packed coordinates) and references. A reference argument is a plain
// offset into the current data area (see Runtime::currentDataArea): with the
// main-data flag set the main data area is current for the call, otherwise
// the caller's area stays current. Use Runtime::plainRef() to turn an arena
// reference into such an offset and Runtime::resolve() to turn it back.
// kNoArgRef stands for "no reference".
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/arena.h"
#include "runtime/windows.h"

namespace tv::runtime {

class Runtime;

enum class Flag : uint8_t { Clear = 0, Set = 1 };
constexpr bool succeeded(Flag f) { return f == Flag::Clear; }
constexpr Flag flagFrom(bool ok) { return ok ? Flag::Clear : Flag::Set; }

constexpr uint16_t kMainDataFlag = 0x8000;
constexpr uint16_t kServiceCount = 0x45;  // 69 services, 00h..44h
constexpr uint32_t kNoArgRef = 0xFFFFFFFFu;

// Service numbers (the index; OR kMainDataFlag to run in the main data area).
constexpr uint16_t kServiceAddNumbers = 0x00;
constexpr uint16_t kServiceMultiplyNumbers = 0x01;
constexpr uint16_t kServiceDivideNumbers = 0x02;
constexpr uint16_t kServiceIntegerToNumber = 0x03;
constexpr uint16_t kServiceNumberToInteger = 0x04;
constexpr uint16_t kServiceNumber5 = 0x05;
constexpr uint16_t kServiceNumber6 = 0x06;
constexpr uint16_t kServicePushFrame = 0x07;
constexpr uint16_t kServicePopFrame = 0x08;
constexpr uint16_t kServiceSetWindow = 0x09;
constexpr uint16_t kServiceSetPixelRect = 0x0A;
constexpr uint16_t kServiceAllocSaveArea = 0x0B;
constexpr uint16_t kServiceAllocBlock = 0x0C;
constexpr uint16_t kServiceAllocUpTo = 0x0D;
constexpr uint16_t kServiceFreeTopBlock = 0x0E;
constexpr uint16_t kServiceDrawCard = 0x0F;
constexpr uint16_t kServiceFillCard = 0x10;
constexpr uint16_t kServiceWaitForCommand = 0x11;
constexpr uint16_t kServiceWaitForKey = 0x12;
constexpr uint16_t kServicePresentCard = 0x13;
constexpr uint16_t kServiceDrawCardWithOptions = 0x14;
constexpr uint16_t kServicePictures = 0x15;
constexpr uint16_t kServiceDrawPictureClipped = 0x16;
constexpr uint16_t kServiceShowValue = 0x17;
constexpr uint16_t kServiceOpenHelpViewer = 0x18;
constexpr uint16_t kServiceOpenHelpFile = 0x19;
constexpr uint16_t kServiceNothing = 0x1A;
constexpr uint16_t kServiceResizeBlock = 0x1B;
constexpr uint16_t kServiceMakeListBlock = 0x1C;
constexpr uint16_t kServiceListPosition = 0x1D;
constexpr uint16_t kServiceListInsertItem = 0x1E;
constexpr uint16_t kServiceListDeleteItem = 0x1F;
constexpr uint16_t kServiceOpenCardfile = 0x20;
constexpr uint16_t kServiceCloseCardfile = 0x21;
constexpr uint16_t kServiceGetCardCounts = 0x22;
constexpr uint16_t kServiceMoveToCard = 0x23;
constexpr uint16_t kServiceInsertCard = 0x24;
constexpr uint16_t kServiceClearCardValues = 0x25;
constexpr uint16_t kServiceDeleteCard = 0x26;
constexpr uint16_t kServiceReadCard = 0x27;
constexpr uint16_t kServiceWriteCard = 0x28;
constexpr uint16_t kServiceReadCardId = 0x29;
constexpr uint16_t kServiceSplitLinkValue = 0x2A;
constexpr uint16_t kServiceJoinLinkValue = 0x2B;
constexpr uint16_t kServiceGetLinkTarget = 0x2C;
constexpr uint16_t kServicePrinterEndLine = 0x2D;
constexpr uint16_t kServicePrinterEndPage = 0x2E;
constexpr uint16_t kServicePrinterPutText = 0x2F;
constexpr uint16_t kServicePrinterPutValue = 0x30;
constexpr uint16_t kServiceTestCondition = 0x31;
constexpr uint16_t kServiceAssign = 0x32;
constexpr uint16_t kServiceStop = 0x33;
constexpr uint16_t kServicePrintCard = 0x34;
constexpr uint16_t kServicePrintCardByRef = 0x35;
constexpr uint16_t kServiceRunBlackBoxFile = 0x36;
constexpr uint16_t kServiceOpenWindow = 0x37;
constexpr uint16_t kServiceCloseWindow = 0x38;
constexpr uint16_t kServiceChooseFileToOpen = 0x39;
constexpr uint16_t kServiceChooseFileToSave = 0x3A;
constexpr uint16_t kServiceTableSize = 0x3B;
constexpr uint16_t kServiceCheckAccess = 0x3C;
constexpr uint16_t kServiceReadFileBlock = 0x3D;
constexpr uint16_t kServiceWriteFileBlock = 0x3E;
constexpr uint16_t kServiceOpenFileGap = 0x3F;
constexpr uint16_t kServiceCloseFileGap = 0x40;
constexpr uint16_t kServiceLocateListItem = 0x41;
constexpr uint16_t kServiceAddPicture = 0x42;
constexpr uint16_t kServiceReserveSaveArea = 0x43;
constexpr uint16_t kServiceProgramPrefix = 0x44;

// Arguments and results of one call, by slot: value (bytes, words, packed
// coordinates), ref (plain references) and result. What each service takes
// in which slot is written once, in the typed call of its layer, which packs
// and unpacks them:
//   runtime::service (below)  07-0E, 1A, 1B, 33, 36, 37, 38, 43, 44
//   cards::service            00-06, 0F-14, 1C-1F, 25, 2D-30, 34, 35, 41 (cards/services.h)
//   store::service            20-2C, 3B-40, 42 (store/services.h)
//   dialogs::service          15, 16, 18, 19, 39, 3A (dialogs/services.h)
//   shell::service            31, 32 (shell/services.h)
// Beside the handlers, only tests of a handler or of the dispatcher fill
// slots by hand.
struct ServiceArgs {
  static constexpr int kValues = 8;
  static constexpr int kRefs = 6;
  static constexpr int kResults = 4;
  std::array<uint32_t, kValues> value{};  // bytes, words, packed coordinates
  std::array<uint32_t, kRefs> ref{kNoArgRef, kNoArgRef, kNoArgRef, kNoArgRef, kNoArgRef, kNoArgRef};
  std::array<uint32_t, kResults> result{};  // small results handed back
  Flag flag = Flag::Clear;                  // the flag on entry; on return, as the service left it
};

using ServiceFn = Flag (*)(Runtime&, ServiceArgs&);

// The dispatcher: runs service `number & 0x7FFF` (the main data area current
// when bit 15 is set), restores the caller's current data area and returns
// the status flag the service left (also in args.flag). A number whose index
// is above 44h, or a call before the runtime has started, returns Set.
Flag callService(Runtime& rt, uint16_t number, ServiceArgs& args);
inline Flag callService(Runtime& rt, uint16_t number) {
  ServiceArgs args;
  return callService(rt, number, args);
}

// A plain reference argument (see above); kNoArgRef for none.
using PlainRef = uint32_t;

// Which data area a typed call runs with: the main one (the main-data flag,
// as program code calls), or the caller's current one.
enum class CallArea : uint8_t { Main, Caller };
// The dispatcher with the area as a parameter, for the typed calls.
inline Flag callService(Runtime& rt, uint16_t number, ServiceArgs& args, CallArea area) {
  return callService(rt, uint16_t(area == CallArea::Main ? number | kMainDataFlag : number & 0x7FFF), args);
}

// Puts a subsystem's handler in the table for `number` (bits 0-14); numbers
// outside the table and a null handler are ignored. Not for use while a
// service runs.
void installService(uint16_t number, ServiceFn fn);

// Whether a service of this number does its work (false for numbers no
// subsystem has installed: they only report Set).
bool serviceImplemented(uint16_t number);
// Short role of a service, for diagnostics ("push a reference frame").
const char* serviceRole(uint16_t number);

// Reading the arguments, for the handlers of every subsystem.
// Reference argument i as bytes in the arena, or nullptr when it is none or
// does not leave `length` bytes inside the arena.
uint8_t* argBytes(Runtime& rt, const ServiceArgs& a, int i, size_t length);
// Reference argument i as `limit` bytes, or fewer where the arena ends
// first; empty when it is none or lies outside the arena.
std::span<uint8_t> argBytesUpTo(Runtime& rt, const ServiceArgs& a, int i, size_t limit);
// The text at reference argument i up to its NUL, at most `limit` bytes and
// never past the arena; `terminated` says whether the NUL came within them.
std::string textArg(Runtime& rt, const ServiceArgs& a, int i, size_t limit, bool& terminated);
// A NUL-terminated name argument. A name without its NUL within `limit`
// bytes is refused (empty) rather than cut, so that nothing is ever opened
// or written under a shortened name.
std::string nameArg(Runtime& rt, const ServiceArgs& a, int i, size_t limit = 4096);
// Stores a result byte through reference argument i, when it is one.
void putResultByte(Runtime& rt, const ServiceArgs& a, int i, uint8_t value);

// The runtime's own services as typed calls. A cell position is a row and a
// column (each a signed byte on the way), a corner offset signed rows and
// columns from the base the selector word names.
namespace service {

// 07h: pushes the reference frame with these corners.
bool pushFrame(Runtime& rt, CellPos topLeft, CellPos bottomRight, CallArea area = CallArea::Main);
// 08h
void popFrame(Runtime& rt, CallArea area = CallArea::Main);
// 09h: sets the current window from the selector word and two corner
// offsets; returns its top row.
int setWindow(Runtime& rt, uint16_t selector, CellPos topLeftOffset, CellPos bottomRightOffset,
              CallArea area = CallArea::Main);
// 0Ah: sets the current pixel rectangle; returns its top.
int setPixelRect(Runtime& rt, uint16_t selector, int left, int top, int right, int bottom,
                 CallArea area = CallArea::Main);
// 0Bh: a save area for a window of width x height cells.
bool allocSaveArea(Runtime& rt, int width, int height, CallArea area = CallArea::Main);
// 0Ch: a block of `paragraphs` as the current save area (kNoRef when short).
platform::ArenaRef allocBlock(Runtime& rt, uint32_t paragraphs, CallArea area = CallArea::Main);
// 0Dh: a block of up to `wantedParagraphs` (block kNoRef when none).
BlockGrant allocUpTo(Runtime& rt, uint32_t wantedParagraphs, CallArea area = CallArea::Main);
// 0Eh
void freeTopBlock(Runtime& rt, CallArea area = CallArea::Main);
// 1Ah: leaves the flag as it came (Set when `flag` is).
bool nothing(Runtime& rt, Flag flag = Flag::Clear, CallArea area = CallArea::Main);
// 1Bh: resizes an arena block to `size` paragraphs, all or nothing when asked.
ResizeResult resizeBlock(Runtime& rt, platform::ArenaRef block, uint32_t size, bool allOrNothing,
                         CallArea area = CallArea::Main);
// 33h
void stop(Runtime& rt, CallArea area = CallArea::Main);
// 36h: always fails in this program.
bool runBlackBoxFile(Runtime& rt, CallArea area = CallArea::Main);
// 37h, 38h: a window of width x height cells at topLeft, with its save area.
bool openWindow(Runtime& rt, CellPos topLeft, int width, int height, CallArea area = CallArea::Main);
void closeWindow(Runtime& rt, CellPos topLeft, int width, int height, CallArea area = CallArea::Main);
// 43h: the reserve save area (kNoRef when none).
platform::ArenaRef reserveSaveArea(Runtime& rt, CallArea area = CallArea::Main);
// 44h: the command tail block (count, text, CR), kNoRef when none.
platform::ArenaRef programPrefix(Runtime& rt, CallArea area = CallArea::Main);

}  // namespace service

}  // namespace tv::runtime

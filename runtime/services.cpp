/*
 * Routes numbered service calls through one table shared by all runtimes. A typed wrapper in the
 * service namespace packs its arguments into a ServiceArgs and passes it to callService, which
 * checks the number and the runtime's state, picks the data area and calls the table entry. The
 * svc functions unpack the values, do the work through the window, memory and runtime functions,
 * and leave results and a flag for the wrapper to unpack. Numbers that other subsystems provide
 * hold a failing stub until installService replaces it. The helpers at the top let a service reach
 * memory that its caller names by plain reference.
 */
#include "runtime/services.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>

#include "runtime/error_box.h"
#include "runtime/runtime.h"
#include "runtime/windows.h"

namespace tv::runtime {

using platform::ArenaRef;
using platform::kNoRef;

// The reference is resolved against the current data area, so the answer depends on the area
// callService has set for this call. A missing reference, or a range of length bytes that is not
// wholly in the arena, gives nullptr.
uint8_t* argBytes(Runtime& rt, const ServiceArgs& a, int i, size_t length) {
  ArenaRef ref = rt.resolve(a.ref[i]);
  if (ref == kNoRef || !rt.arena().contains(ref, length)) return nullptr;
  return rt.arena().ptr(ref);
}

// Unlike argBytes, this shortens the range instead of failing: with 100 bytes left in the arena
// and a limit of 256, the span has 100 bytes. An empty span means the reference itself was
// unusable.
std::span<uint8_t> argBytesUpTo(Runtime& rt, const ServiceArgs& a, int i, size_t limit) {
  ArenaRef ref = rt.resolve(a.ref[i]);
  size_t arenaBytes =
      (size_t(rt.arena().budgetParagraphs()) + 1) * platform::kParagraph;  // paragraph 0 is never handed out
  // The comparison with arenaBytes must come before the subtraction below, which would wrap for a
  // reference past the end.
  if (ref == kNoRef || !rt.arena().contains(ref, 1) || ref >= arenaBytes) return {};
  size_t n = std::min(limit, arenaBytes - ref);
  if (!rt.arena().contains(ref, n)) return {};
  return {rt.arena().ptr(ref), n};
}

std::string textArg(Runtime& rt, const ServiceArgs& a, int i, size_t limit, bool& terminated) {
  ArenaRef ref = rt.resolve(a.ref[i]);
  std::string text;
  terminated = false;
  // Checking one byte at a time lets a short text near the end of the arena be read even when
  // limit reaches beyond it. The NUL counts towards limit: with a limit of 13, a text of 12
  // characters is terminated and one of 13 is not.
  for (size_t k = 0; k < limit && ref != kNoRef && rt.arena().contains(ref + ArenaRef(k), 1); ++k) {
    char c = char(*rt.arena().ptr(ref + ArenaRef(k)));
    if (c == 0) {
      terminated = true;
      break;
    }
    text.push_back(c);
  }
  // When terminated is false, this holds the characters read before the limit or the arena's end,
  // so callers must look at the flag before using it as a whole text.
  return text;
}

// A text with no NUL within limit gives an empty string, so a cut-off name is not mistaken for a
// real one. The caller cannot tell this from a name that was empty.
std::string nameArg(Runtime& rt, const ServiceArgs& a, int i, size_t limit) {
  bool terminated = false;
  std::string name = textArg(rt, a, i, limit, terminated);
  return terminated ? name : std::string();
}

void putResultByte(Runtime& rt, const ServiceArgs& a, int i, uint8_t value) {
  // An absent or out-of-range reference drops the value silently, which lets a caller leave out a
  // result it does not want.
  if (uint8_t* p = argBytes(rt, a, i, 1)) *p = value;
}

namespace {

// A number no subsystem has installed: it does nothing and says so.
Flag notInstalled(Runtime&, ServiceArgs&) { return Flag::Set; }
// Returning the incoming flag matters because callService overwrites args.flag with the return
// value; this way it comes back unchanged.
Flag nothing(Runtime&, ServiceArgs& a) { return a.flag; }

// --- 7..0Eh, 1Bh, 37h, 38h: windows and memory --------------------------------
CellPos unpack(uint32_t packed) { return {int(int8_t(packed >> 8)), int(int8_t(packed & 0xFF))}; }

// Each corner travels in one value, row in bits 8 to 15 and column in bits 0 to 7, both signed.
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
  // Only the top row is returned. A negative row survives the unsigned slot because the wrapper
  // converts it back through int32_t.
  a.result[0] = uint32_t(w.top);
  return Flag::Clear;
}
Flag svcSetPixelRect(Runtime& rt, ServiceArgs& a) {
  // The coordinates are cut to 16 signed bits, so they must lie in -32768 to 32767; FFFFFFFDh
  // arrives as -3.
  PixelRect p = setPixelRect(rt, uint16_t(a.value[0]), int16_t(a.value[1]), int16_t(a.value[2]), int16_t(a.value[3]),
                             int16_t(a.value[4]));
  a.result[0] = uint32_t(p.top);
  return Flag::Clear;
}
Flag svcAllocSaveArea(Runtime& rt, ServiceArgs& a) {
  return flagFrom(allocSaveArea(rt, int(a.value[0]), int(a.value[1])));
}
Flag svcAllocBlock(Runtime& rt, ServiceArgs& a) {
  bool ok = allocBlock(rt, a.value[0]);
  // allocBlock reports only success, so the reference is read from the top of the save-area stack.
  // It must be read only when ok is true, since a count of 0 would index before the first entry.
  a.result[0] = ok ? rt.windows.saveAreas[rt.windows.saveAreaCount - 1] : kNoRef;
  return flagFrom(ok);
}
Flag svcAllocUpTo(Runtime& rt, ServiceArgs& a) {
  BlockGrant g = allocUpTo(rt, a.value[0]);
  a.result[0] = g.block;
  // The granted size goes back beside the block because it may be smaller than the size asked for.
  a.result[1] = g.paragraphs;
  return flagFrom(g.block != kNoRef);
}
Flag svcFreeTopBlock(Runtime& rt, ServiceArgs&) {
  freeTopBlock(rt);
  return Flag::Clear;
}
Flag svcResizeBlock(Runtime& rt, ServiceArgs& a) {
  ResizeResult r = resizeBlock(rt, ArenaRef(a.value[0]), a.value[1], a.value[2] != 0);
  // The block reference is stored on failure too; the flag alone tells whether the resize
  // succeeded.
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

// --- 33h, 36h, 43h, 44h ---------------------------------------------------------
Flag svcStop(Runtime& rt, ServiceArgs&) {
  // This leaves the runtime Stopped, so callService refuses every later call, a second stop
  // included.
  stopRuntime(rt);
  return Flag::Clear;
}
Flag svcRunBlackBoxFile(Runtime& rt, ServiceArgs& a) {
  // The display layer runs no programs: composing the command is all that
  // can be done, and the call reports failure.
  return Flag::Set;
}
Flag svcReserveSaveArea(Runtime& rt, ServiceArgs& a) {
  // This is an arena reference, not a plain offset, so the caller must not pass it through
  // resolve. It is kNoRef, with the flag set, when the start could not take the reserve.
  a.result[0] = rt.reserveSaveArea;
  return flagFrom(rt.reserveSaveArea != kNoRef);
}
Flag svcProgramPrefix(Runtime& rt, ServiceArgs& a) {
  a.result[0] = rt.commandLineBlock;
  return flagFrom(rt.commandLineBlock != kNoRef);
}

// An entry's position in the table is its service number, so entries must not be reordered or left
// out. Installing a service replaces fn and keeps role.
struct Entry {
  ServiceFn fn;
  const char* role;
};

// The table, by index: the runtime's own services, and the numbers that the
// subsystems above fill in (installService) before a runtime starts.
std::array<Entry, kServiceCount> table = {{
    /*00*/ {notInstalled, "add two numbers"},
    /*01*/ {notInstalled, "multiply two numbers"},
    /*02*/ {notInstalled, "divide two numbers"},
    /*03*/ {notInstalled, "convert a 32-bit integer into a number"},
    /*04*/ {notInstalled, "convert a number into a 32-bit integer"},
    /*05*/ {notInstalled, "a number in scientific text"},
    /*06*/ {notInstalled, "read a number from a text"},
    /*07*/ {svcPushFrame, "push a reference frame"},
    /*08*/ {svcPopFrame, "pop a reference frame"},
    /*09*/ {svcSetWindow, "set the current window"},
    /*0A*/ {svcSetPixelRect, "set the current pixel rectangle"},
    /*0B*/ {svcAllocSaveArea, "allocate a save area for a window"},
    /*0C*/ {svcAllocBlock, "allocate a block as the current save area"},
    /*0D*/ {svcAllocUpTo, "allocate a block of up to a size"},
    /*0E*/ {svcFreeTopBlock, "free the top block of the save-area stack"},
    /*0F*/ {notInstalled, "draw a card"},
    /*10*/ {notInstalled, "fill in a card"},
    /*11*/ {notInstalled, "wait for a menu choice or a key"},
    /*12*/ {notInstalled, "wait for a key"},
    /*13*/ {notInstalled, "present a card"},
    /*14*/ {notInstalled, "draw a card with drawing options"},
    /*15*/ {notInstalled, "picture services"},
    /*16*/ {notInstalled, "draw a picture clipped to a rectangle"},
    /*17*/ {notInstalled, "show a value"},
    /*18*/ {notInstalled, "open the help viewer"},
    /*19*/ {notInstalled, "open the help file"},
    /*1A*/ {nothing, "nothing"},
    /*1B*/ {svcResizeBlock, "resize a memory block"},
    /*1C*/ {notInstalled, "make a list block"},
    /*1D*/ {notInstalled, "list position"},
    /*1E*/ {notInstalled, "insert an empty list item"},
    /*1F*/ {notInstalled, "delete a list item"},
    /*20*/ {notInstalled, "OpenCardfile"},
    /*21*/ {notInstalled, "CloseCardfile"},
    /*22*/ {notInstalled, "GetCardCounts"},
    /*23*/ {notInstalled, "MoveToCard"},
    /*24*/ {notInstalled, "InsertCard"},
    /*25*/ {notInstalled, "clear the values of a card"},
    /*26*/ {notInstalled, "DeleteCard"},
    /*27*/ {notInstalled, "ReadCard"},
    /*28*/ {notInstalled, "WriteCard"},
    /*29*/ {notInstalled, "ReadCardId"},
    /*2A*/ {notInstalled, "SplitLinkValue"},
    /*2B*/ {notInstalled, "JoinLinkValue"},
    /*2C*/ {notInstalled, "GetLinkTarget"},
    /*2D*/ {notInstalled, "printer: end the line"},
    /*2E*/ {notInstalled, "printer: end the page"},
    /*2F*/ {notInstalled, "printer: put a text"},
    /*30*/ {notInstalled, "printer: put a value"},
    /*31*/ {notInstalled, "test a condition list"},
    /*32*/ {notInstalled, "evaluate and assign an expression"},
    /*33*/ {svcStop, "stop the runtime"},
    /*34*/ {notInstalled, "print a card"},
    /*35*/ {notInstalled, "print a card given by reference"},
    /*36*/ {svcRunBlackBoxFile, "run a BlackBox file"},
    /*37*/ {svcOpenWindow, "open a window with a save area"},
    /*38*/ {svcCloseWindow, "close a window with a save area"},
    /*39*/ {notInstalled, "file chooser: open"},
    /*3A*/ {notInstalled, "file chooser: save"},
    /*3B*/ {notInstalled, "TableSize"},
    /*3C*/ {notInstalled, "CheckAccess"},
    /*3D*/ {notInstalled, "ReadFileBlock"},
    /*3E*/ {notInstalled, "WriteFileBlock"},
    /*3F*/ {notInstalled, "OpenFileGap"},
    /*40*/ {notInstalled, "CloseFileGap"},
    /*41*/ {notInstalled, "locate a list item"},
    /*42*/ {notInstalled, "AddPicture"},
    /*43*/ {svcReserveSaveArea, "location of the reserve save area"},
    /*44*/ {svcProgramPrefix, "the program prefix"},
}};

}  // namespace

// The top bit is dropped, so 8020h and 0020h name the same entry. A number out of range or an
// empty function is ignored without notice, and a later installation replaces an earlier one.
void installService(uint16_t number, ServiceFn fn) {
  uint16_t index = number & 0x7FFF;
  if (index < kServiceCount && fn) table[index].fn = fn;
}

Flag callService(Runtime& rt, uint16_t number, ServiceArgs& args) {
  uint16_t index = number & 0x7FFF;
  // Testing the index first keeps the table access below in bounds. The started test also turns
  // away calls made before the start has finished.
  if (index >= kServiceCount || !rt.started()) {
    args.flag = Flag::Set;
    return args.flag;
  }
  // The caller's area is kept so that a call made against the main data area does not change how
  // the caller's own plain references resolve afterwards. A service that itself changes the
  // current area has that change undone on return.
  ArenaRef callerArea = rt.currentDataArea();
  if (number & kMainDataFlag) rt.setCurrentDataArea(rt.mainDataArea());
  args.flag = table[index].fn(rt, args);
  rt.setCurrentDataArea(callerArea);
  return args.flag;
}

bool serviceImplemented(uint16_t number) {
  uint16_t index = number & 0x7FFF;
  // Service 36h has a function in the table but can only fail, so it is excluded by number.
  // Service 1Ah counts as implemented although it does nothing.
  return index < kServiceCount && table[index].fn != notInstalled && index != kServiceRunBlackBoxFile;
}

// The role is given whether or not the service has been installed, so it suits messages about a
// missing one.
const char* serviceRole(uint16_t number) {
  uint16_t index = number & 0x7FFF;
  return index < kServiceCount ? table[index].role : "no such service";
}

namespace service {

namespace {
// Narrowing through uint8_t stops sign extension: row 5, column -2 packs to 05FEh, whereas a
// widened -2 would set every bit above the column and destroy the row. Both must lie in -128 to
// 127 to come back unchanged.
uint32_t packCell(CellPos p) { return uint32_t(uint8_t(int8_t(p.row))) << 8 | uint32_t(uint8_t(int8_t(p.column))); }
}  // namespace

// As with the other wrappers that return bool, false can mean either that the service failed or
// that the runtime is not started. The order of the values must match what svcPushFrame reads.
bool pushFrame(Runtime& rt, CellPos topLeft, CellPos bottomRight, CallArea area) {
  ServiceArgs a;
  a.value[0] = packCell(topLeft);
  a.value[1] = packCell(bottomRight);
  return succeeded(callService(rt, kServicePushFrame, a, area));
}
void popFrame(Runtime& rt, CallArea area) {
  ServiceArgs a;
  callService(rt, kServicePopFrame, a, area);
}
int setWindow(Runtime& rt, uint16_t selector, CellPos topLeftOffset, CellPos bottomRightOffset, CallArea area) {
  ServiceArgs a;
  a.value[0] = selector;
  a.value[1] = packCell(topLeftOffset);
  a.value[2] = packCell(bottomRightOffset);
  callService(rt, kServiceSetWindow, a, area);
  return int(int32_t(a.result[0]));
}
int setPixelRect(Runtime& rt, uint16_t selector, int left, int top, int right, int bottom, CallArea area) {
  ServiceArgs a;
  // The order is selector, left, top, right, bottom, as svcSetPixelRect expects. Negative
  // coordinates pass through uint32_t and regain their sign when cut to 16 bits there.
  a.value = {selector, uint32_t(left), uint32_t(top), uint32_t(right), uint32_t(bottom)};
  callService(rt, kServiceSetPixelRect, a, area);
  return int(int32_t(a.result[0]));
}
bool allocSaveArea(Runtime& rt, int width, int height, CallArea area) {
  ServiceArgs a;
  a.value[0] = uint32_t(width);
  a.value[1] = uint32_t(height);
  return succeeded(callService(rt, kServiceAllocSaveArea, a, area));
}
// The new block becomes the top of the save-area stack, where freeTopBlock finds it. On failure
// kNoRef replaces whatever the result slot holds.
ArenaRef allocBlock(Runtime& rt, uint32_t paragraphs, CallArea area) {
  ServiceArgs a;
  a.value[0] = paragraphs;
  return succeeded(callService(rt, kServiceAllocBlock, a, area)) ? ArenaRef(a.result[0]) : kNoRef;
}
// The caller must work with the paragraph count returned, not with wantedParagraphs.
BlockGrant allocUpTo(Runtime& rt, uint32_t wantedParagraphs, CallArea area) {
  ServiceArgs a;
  a.value[0] = wantedParagraphs;
  if (!succeeded(callService(rt, kServiceAllocUpTo, a, area))) return {};
  return {ArenaRef(a.result[0]), a.result[1]};
}
// No block is named here, so blocks have to be released in the reverse order of their allocation.
void freeTopBlock(Runtime& rt, CallArea area) {
  ServiceArgs a;
  callService(rt, kServiceFreeTopBlock, a, area);
}
// Sends the flag through the table and back: on a started runtime the answer reflects the flag
// passed in, otherwise the call is refused and the answer is false.
bool nothing(Runtime& rt, Flag flag, CallArea area) {
  ServiceArgs a;
  a.flag = flag;
  return succeeded(callService(rt, kServiceNothing, a, area));
}
ResizeResult resizeBlock(Runtime& rt, ArenaRef block, uint32_t size, bool allOrNothing, CallArea area) {
  ServiceArgs a;
  a.value = {block, size, allOrNothing ? 1u : 0u};
  const bool ok = succeeded(callService(rt, kServiceResizeBlock, a, area));
  // The call is made in a statement of its own above so that result[0] is filled before it is read
  // here.
  return {ArenaRef(a.result[0]), ok};
}
void stop(Runtime& rt, CallArea area) {
  ServiceArgs a;
  callService(rt, kServiceStop, a, area);
}
bool runBlackBoxFile(Runtime& rt, CallArea area) {
  ServiceArgs a;
  return succeeded(callService(rt, kServiceRunBlackBoxFile, a, area));
}
bool openWindow(Runtime& rt, CellPos topLeft, int width, int height, CallArea area) {
  ServiceArgs a;
  a.value = {packCell(topLeft), uint32_t(width), uint32_t(height)};
  return succeeded(callService(rt, kServiceOpenWindow, a, area));
}
// Takes the same three values as openWindow, packed the same way; no failure is reported to the
// caller.
void closeWindow(Runtime& rt, CellPos topLeft, int width, int height, CallArea area) {
  ServiceArgs a;
  a.value = {packCell(topLeft), uint32_t(width), uint32_t(height)};
  callService(rt, kServiceCloseWindow, a, area);
}
ArenaRef reserveSaveArea(Runtime& rt, CallArea area) {
  ServiceArgs a;
  return succeeded(callService(rt, kServiceReserveSaveArea, a, area)) ? ArenaRef(a.result[0]) : kNoRef;
}
// The block has the CommandTail layout: a count byte, the text, then a carriage return. kNoRef
// means that the start could not allocate it or that the runtime is not running.
ArenaRef programPrefix(Runtime& rt, CallArea area) {
  ServiceArgs a;
  return succeeded(callService(rt, kServiceProgramPrefix, a, area)) ? ArenaRef(a.result[0]) : kNoRef;
}

}  // namespace service

}  // namespace tv::runtime

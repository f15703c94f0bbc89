/*
 * Connects the cardfile store to the runtime's numbered service table from both ends. The handlers
 * in the first half take a ServiceArgs, turn handle numbers and references into store handles and
 * byte buffers, call the store, and leave their outcome in result[] and in the returned flag,
 * where Set means refused or failed. The functions in namespace service go the other way: they
 * pack the same slots, dispatch by number through callService and unpack result[]. The two halves
 * agree only through the slot layout, so a slot moved in a handler must move in its typed call
 * too. installStoreServices fills the table, and its start hook prepares a runtime as it starts.
 */
#include "store/services.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "cards/card_fill.h"
#include "runtime/error_box.h"
#include "runtime/runtime.h"
#include "runtime/services.h"
#include "store/access.h"
#include "store/cardfile.h"
#include "store/cardfile_handles.h"
#include "store/file_blocks.h"
#include "store/link_values.h"
#include "store/protection.h"

namespace tv::store {

namespace {

using platform::ArenaRef;
using platform::kNoRef;
using runtime::argBytes;
using runtime::Flag;
using runtime::flagFrom;
using runtime::nameArg;
using runtime::putResultByte;
using runtime::Runtime;
using runtime::ServiceArgs;

// --- 20h..29h, 2Ah..2Ch, 3Bh, 3Ch, 42h: the cardfile store ------------------------
// value[0] is the handle number in every service that takes a cardfile.
Flag svcOpenCardfile(Runtime& rt, ServiceArgs& a) {
  // An unknown handle number gives null, and the service is refused before any result is written.
  CardfileHandle* h = cardfileHandle(rt, a.value[0]);
  if (!h) return Flag::Set;
  ArenaRef card = rt.resolve(a.ref[1]);
  std::string name = nameArg(rt, a, 0);
  if (name.empty()) return Flag::Set;
  // The handle keeps a pointer to the runtime's hooks, not a copy. It is set before the open so
  // that the hooks are in place while the open runs.
  h->openHooks = &openHooks(rt);
  // A cardfile the program may not write opens to be read (viewing only).
  const OpenResult r = OpenCardfileOrRead(uint16_t(a.value[1]), *h, name, rt.arena(), card);
  a.result[0] = resultByte(r);
  // The code goes out twice: in result[0] for the typed call, and into the byte at ref[2] for a
  // caller that reads it from its data area.
  putResultByte(rt, a, 2, resultByte(r));
  return flagFrom(r == OpenResult::kSuccess);
}
Flag svcCloseCardfile(Runtime& rt, ServiceArgs& a) {
  CardfileHandle* h = cardfileHandle(rt, a.value[0]);
  if (!h) return Flag::Set;
  const CloseResult r = CloseCardfile(*h);
  a.result[0] = resultByte(r);
  // The flag tells only success from failure; which CloseResult it was stays in result[0].
  return flagFrom(r == CloseResult::kSuccess);
}
Flag svcGetCardCounts(Runtime& rt, ServiceArgs& a) {
  CardfileHandle* h = cardfileHandle(rt, a.value[0]);
  // Unlike its neighbours, this handler does not return early on an unknown handle: the counts
  // stay 0, both words are still written, and only the flag reports the failure.
  uint32_t total = 0, current = 0;
  if (h) GetCardCounts(*h, total, current);
  a.result[0] = total;
  a.result[1] = current;
  // Either word may be absent. A reference that gives no four bytes is skipped and does not fail
  // the service.
  if (uint8_t* p = argBytes(rt, a, 0, 4)) storeLE<uint32_t>(p, total);
  if (uint8_t* p = argBytes(rt, a, 1, 4)) storeLE<uint32_t>(p, current);
  return flagFrom(h != nullptr);
}
Flag svcMoveToCard(Runtime& rt, ServiceArgs& a) {
  CardfileHandle* h = cardfileHandle(rt, a.value[0]);
  if (!h) return Flag::Set;
  CardId key{};
  const CardId* keyPtr = nullptr;
  // The key is optional. When ref[0] gives no whole CardId, keyPtr stays null, which is how
  // MoveToCard learns that no key came. The bytes are copied into a local because a position in
  // the data area need not be aligned for CardId.
  if (uint8_t* p = argBytes(rt, a, 0, sizeof key)) {
    std::memcpy(&key, p, sizeof key);
    keyPtr = &key;
  }
  // The mode is the low 16 bits of value[1], so 0x10002 arrives as 2. The flag is clear whatever
  // position comes back: it says only that the handle was known.
  a.result[0] = MoveToCard(*h, uint16_t(a.value[1]), a.value[2], keyPtr);
  return Flag::Clear;
}
// One handler body for the store operations that take just a handle. Op is a template argument, so
// each use is a plain function without state and fits the service table like the handlers written
// out by hand.
template <CardResult (*Op)(CardfileHandle&)>
Flag cardOp(Runtime& rt, ServiceArgs& a) {
  CardfileHandle* h = cardfileHandle(rt, a.value[0]);
  if (!h) return Flag::Set;
  const CardResult r = Op(*h);
  a.result[0] = resultByte(r);
  putResultByte(rt, a, 0, resultByte(r));
  return flagFrom(r == CardResult::kSuccess);
}
Flag svcReadCardId(Runtime& rt, ServiceArgs& a) {
  CardfileHandle* h = cardfileHandle(rt, a.value[0]);
  uint8_t* out = argBytes(rt, a, 0, sizeof(CardId));
  // Both arguments are checked before the store is asked, so a refused call leaves the buffer
  // untouched.
  if (!h || !out) return Flag::Set;
  CardId id{};
  const CardResult r = ReadCardId(*h, id);
  a.result[0] = resultByte(r);
  // The id is copied out even when the read failed. It starts as zeros, so the caller's buffer
  // then holds whatever ReadCardId left in it; the result must be checked before the id is used.
  std::memcpy(out, &id, sizeof id);
  return flagFrom(r == CardResult::kSuccess);
}
// A link's identity and its name (NUL-terminated, in kLinkValueBytes - 8 + 1
// bytes) into the caller's buffers.
void putLinkParts(uint8_t* id, uint8_t* name, const CardId& cid, std::string text) {
  // The callers have already checked both buffers for their full sizes; nothing here checks them
  // again.
  std::memcpy(id, &cid, sizeof cid);
  // Leaves room for the NUL. With the 81-byte name buffer a text of 100 characters is cut to 80,
  // and the copy below writes 81 bytes. A text of 5 writes 6 bytes and leaves the other 75 as they
  // were.
  text.resize(std::min(text.size(), kLinkValueBytes - 8));
  std::memcpy(name, text.c_str(), text.size() + 1);
}
Flag svcSplitLinkValue(Runtime& rt, ServiceArgs& a) {
  uint8_t* link = argBytes(rt, a, 0, kLinkValueBytes);
  uint8_t* id = argBytes(rt, a, 1, sizeof(CardId));
  uint8_t* name = argBytes(rt, a, 2, kLinkValueBytes - 8 + 1);
  // All three buffers are checked before the first write, so a refusal changes none of them.
  if (!link || !id || !name) return Flag::Set;
  CardId cid{};
  std::string text;
  // The parts go into locals first. The link is read to its end before id or name is written, so
  // the buffers may overlap.
  SplitLinkValue(std::span<const uint8_t, kLinkValueBytes>(link, kLinkValueBytes), cid, text);
  putLinkParts(id, name, cid, text);
  return Flag::Clear;
}
Flag svcJoinLinkValue(Runtime& rt, ServiceArgs& a) {
  uint8_t* link = argBytes(rt, a, 0, kLinkValueBytes);
  uint8_t* id = argBytes(rt, a, 1, sizeof(CardId));
  // Only the link and the id are required. The name is not checked here, so an empty one is joined
  // as it is, where the open service refuses it.
  if (!link || !id) return Flag::Set;
  CardId cid{};
  std::memcpy(&cid, id, sizeof cid);
  JoinLinkValue(std::span<uint8_t, kLinkValueBytes>(link, kLinkValueBytes), cid,
                nameArg(rt, a, 2, kLinkValueBytes - 8 + 1));
  return Flag::Clear;
}
Flag svcGetLinkTarget(Runtime& rt, ServiceArgs& a) {
  uint8_t* id = argBytes(rt, a, 0, sizeof(CardId));
  uint8_t* name = argBytes(rt, a, 1, kLinkValueBytes - 8 + 1);
  if (!id || !name) return Flag::Set;
  CardId cid{};
  std::string text;
  // The target belongs to the runtime, not to a cardfile, so no handle number is read. The flag is
  // clear either way; if GetLinkTarget fills nothing in, the caller gets a zero id and an empty
  // name.
  GetLinkTarget(rt, cid, text);
  putLinkParts(id, name, cid, text);
  return Flag::Clear;
}
Flag svcTableSize(Runtime& rt, ServiceArgs& a) {
  CardfileHandle* h = cardfileHandle(rt, a.value[0]);
  if (!h) return Flag::Set;
  a.result[0] = TableSize(*h);
  return Flag::Clear;
}
Flag svcCheckAccess(Runtime& rt, ServiceArgs& a) {
  CardfileHandle* h = cardfileHandle(rt, a.value[0]);
  if (!h) return Flag::Set;
  // Code 0 means the level is granted; any other code sets the flag. An unknown handle also sets
  // the flag, but returns above without writing a code.
  a.result[0] = CheckAccess(*h, uint8_t(a.value[1]));
  return flagFrom(a.result[0] == 0);
}
Flag svcAddPicture(Runtime& rt, ServiceArgs& a) {
  CardfileHandle* h = cardfileHandle(rt, a.value[0]);
  // The block tells its own length, so it is fetched in two steps: first just the header, then the
  // whole block from the same reference.
  uint8_t* head = argBytes(rt, a, 0, kPictureBlockHeaderSize);
  if (!h || !head) return Flag::Set;
  uint32_t length = PictureBlock(head, kPictureBlockHeaderSize).length();
  // The length comes from the caller's data, so the whole range has to be checked again before
  // AddPicture may read that far.
  uint8_t* block = argBytes(rt, a, 0, length);
  if (!block) return Flag::Set;
  uint32_t number = 0;
  // Here the code is in result[1], because result[0] carries the new picture's number.
  a.result[1] = AddPicture(*h, {block, length}, number);
  a.result[0] = number;
  return flagFrom(a.result[1] == 0);
}

// --- 3Dh..40h: file blocks --------------------------------------------------------
// The file is one of a registered cardfile's own two (v0 the handle number,
// v1 0 its cardfile, 1 its table file): no service reaches any other file.
platform::FileHandle fileArg(Runtime& rt, const ServiceArgs& a) {
  CardfileHandle* h = cardfileHandle(rt, a.value[0]);
  if (!h) return platform::kNoFile;
  // A value[1] of 2 or more names no file. A table file that is not open gives kNoFile as well, so
  // the callers need only one test.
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
  // A missing file and a missing buffer give the same empty answer, so the handlers test only
  // `file`.
  if (f == platform::kNoFile || !buffer) return {};
  return {f, {buffer, bytes}};
}
Flag svcReadFileBlock(Runtime& rt, ServiceArgs& a) {
  // value[2] is both the byte count and the buffer size, so the span handed to the store is
  // exactly as long as the count.
  FileBlockArgs f = fileBlockArgs(rt, a, a.value[2]);
  if (f.file == platform::kNoFile) return Flag::Set;
  return flagFrom(ReadFileBlock(f.file, a.value[2], f.buffer));
}
Flag svcWriteFileBlock(Runtime& rt, ServiceArgs& a) {
  FileBlockArgs f = fileBlockArgs(rt, a, a.value[2]);
  if (f.file == platform::kNoFile) return Flag::Set;
  return flagFrom(WriteFileBlock(f.file, a.value[2], f.buffer));
}
Flag svcOpenFileGap(Runtime& rt, ServiceArgs& a) {
  // The work buffer's size is in value[4], since value[2] and value[3] describe the gap.
  FileBlockArgs f = fileBlockArgs(rt, a, a.value[4]);
  if (f.file == platform::kNoFile) return Flag::Set;
  // The gap size is cut to 16 bits: 0x10001 would arrive as 1. The typed call takes a uint16_t, so
  // nothing is lost on that way.
  a.result[0] = OpenFileGap(f.file, a.value[2], uint16_t(a.value[3]), f.buffer);
  return flagFrom(a.result[0] == 0);
}
Flag svcCloseFileGap(Runtime& rt, ServiceArgs& a) {
  FileBlockArgs f = fileBlockArgs(rt, a, a.value[4]);
  if (f.file == platform::kNoFile) return Flag::Set;
  // Here value[3] is a position in the file, so it passes at its full 32 bits.
  a.result[0] = CloseFileGap(f.file, a.value[2], a.value[3], f.buffer);
  return flagFrom(a.result[0] == 0);
}

// What the store sets up on a runtime as it starts, and takes back as it stops.
void attachToRuntime(Runtime& rt) {
  // A protected cardfile asks for its password when it is opened.
  installPasswordCheck(rt);
  // Card services name their cardfile by its handle number.
  cards::cardChooserHooks(rt).resolveContext = [](Runtime& r, uint32_t number) -> cards::CardfileContext {
    // The number is looked up when a card service asks, in the runtime that asks, so the answer
    // follows the handles as they stand then. An unknown number gives a null context.
    return cardfileHandle(r, number);
  };
  // Registered along with the install above, so a runtime that was given the password check gives
  // it up as it stops.
  rt.addStopHook([](Runtime& r) { removePasswordCheck(r); });
}

}  // namespace

// Works on the shared service table and takes no runtime; what belongs to a single runtime waits
// for attachToRuntime, which runs from the start hook. Each number must be paired with the handler
// whose slots its typed call below packs.
void installStoreServices() {
  using namespace runtime;
  installService(kServiceOpenCardfile, svcOpenCardfile);
  installService(kServiceCloseCardfile, svcCloseCardfile);
  installService(kServiceGetCardCounts, svcGetCardCounts);
  installService(kServiceMoveToCard, svcMoveToCard);
  installService(kServiceInsertCard, cardOp<InsertCard>);
  installService(kServiceDeleteCard, cardOp<DeleteCard>);
  installService(kServiceReadCard, cardOp<ReadCard>);
  installService(kServiceWriteCard, cardOp<WriteCard>);
  installService(kServiceReadCardId, svcReadCardId);
  installService(kServiceSplitLinkValue, svcSplitLinkValue);
  installService(kServiceJoinLinkValue, svcJoinLinkValue);
  installService(kServiceGetLinkTarget, svcGetLinkTarget);
  installService(kServiceTableSize, svcTableSize);
  installService(kServiceCheckAccess, svcCheckAccess);
  installService(kServiceReadFileBlock, svcReadFileBlock);
  installService(kServiceWriteFileBlock, svcWriteFileBlock);
  installService(kServiceOpenFileGap, svcOpenFileGap);
  installService(kServiceCloseFileGap, svcCloseFileGap);
  installService(kServiceAddPicture, svcAddPicture);
  runtime::addStartHook(attachToRuntime);
}

namespace service {

using runtime::callService;
using runtime::succeeded;

namespace {
// Puts the handle number in value[0], where the handlers look it up.
ServiceArgs handleArgs(uint32_t handle) {
  ServiceArgs args;
  args.value[0] = handle;
  return args;
}
// The typed side of cardOp. The flag is not passed on: the result code is the answer, and a call
// refused for its handle leaves result[0] as it was packed.
CardResultCode cardCall(Runtime& rt, uint16_t number, uint32_t handle, PlainRef resultByte, CallArea area) {
  ServiceArgs args = handleArgs(handle);
  args.ref[0] = resultByte;
  callService(rt, number, args, area);
  return CardResult{uint8_t(args.result[0])};
}
}  // namespace

// Packs the slots svcOpenCardfile reads: the mode in value[1], and the name, card and result byte
// in ref[0] to ref[2]. The flag is dropped in favour of the code.
OpenResultCode openCardfile(Runtime& rt, uint32_t handle, uint16_t mode, PlainRef name, PlainRef card,
                            PlainRef resultByte, CallArea area) {
  ServiceArgs args = handleArgs(handle);
  args.value[1] = mode;
  args.ref[0] = name;
  args.ref[1] = card;
  args.ref[2] = resultByte;
  callService(rt, runtime::kServiceOpenCardfile, args, area);
  return OpenResult{uint8_t(args.result[0])};
}
bool closeCardfile(Runtime& rt, uint32_t handle, CallArea area) {
  ServiceArgs args = handleArgs(handle);
  // Only the flag is returned, so a caller learns that the close failed but not which CloseResult
  // it gave.
  return succeeded(callService(rt, runtime::kServiceCloseCardfile, args, area));
}
CardCounts getCardCounts(Runtime& rt, uint32_t handle, PlainRef total, PlainRef current, CallArea area) {
  ServiceArgs args = handleArgs(handle);
  args.ref[0] = total;
  args.ref[1] = current;
  const bool ok = succeeded(callService(rt, runtime::kServiceGetCardCounts, args, area));
  return {ok, args.result[0], args.result[1]};
}
uint32_t moveToCard(Runtime& rt, uint32_t handle, uint16_t mode, uint32_t cardNumber, PlainRef key, CallArea area) {
  ServiceArgs args = handleArgs(handle);
  args.value[1] = mode;
  args.value[2] = cardNumber;
  args.ref[0] = key;
  callService(rt, runtime::kServiceMoveToCard, args, area);
  // The flag could report only an unknown handle and is not passed on; the position is the whole
  // answer.
  return args.result[0];
}
CardResultCode insertCard(Runtime& rt, uint32_t handle, PlainRef resultByte, CallArea area) {
  return cardCall(rt, runtime::kServiceInsertCard, handle, resultByte, area);
}
CardResultCode deleteCard(Runtime& rt, uint32_t handle, PlainRef resultByte, CallArea area) {
  return cardCall(rt, runtime::kServiceDeleteCard, handle, resultByte, area);
}
CardResultCode readCard(Runtime& rt, uint32_t handle, PlainRef resultByte, CallArea area) {
  return cardCall(rt, runtime::kServiceReadCard, handle, resultByte, area);
}
CardResultCode writeCard(Runtime& rt, uint32_t handle, PlainRef resultByte, CallArea area) {
  return cardCall(rt, runtime::kServiceWriteCard, handle, resultByte, area);
}
CardResultCode readCardId(Runtime& rt, uint32_t handle, PlainRef id, CallArea area) {
  ServiceArgs args = handleArgs(handle);
  args.ref[0] = id;
  callService(rt, runtime::kServiceReadCardId, args, area);
  return CardResult{uint8_t(args.result[0])};
}
namespace {
// The link services work on buffers alone, so no handle is packed. The order of the references is
// the handler's own: link, id, name for split and join, but id, name for the link target.
bool linkCall(Runtime& rt, uint16_t number, PlainRef r0, PlainRef r1, PlainRef r2, CallArea area) {
  ServiceArgs args;
  args.ref[0] = r0;
  args.ref[1] = r1;
  args.ref[2] = r2;
  return succeeded(callService(rt, number, args, area));
}
}  // namespace
bool splitLinkValue(Runtime& rt, PlainRef link, PlainRef id, PlainRef name, CallArea area) {
  return linkCall(rt, runtime::kServiceSplitLinkValue, link, id, name, area);
}
bool joinLinkValue(Runtime& rt, PlainRef link, PlainRef id, PlainRef name, CallArea area) {
  // The same order as in splitLinkValue, though here the link is the buffer written and the id and
  // name are read.
  return linkCall(rt, runtime::kServiceJoinLinkValue, link, id, name, area);
}
bool getLinkTarget(Runtime& rt, PlainRef id, PlainRef name, CallArea area) {
  // svcGetLinkTarget reads two references, so the third slot is filled with none.
  return linkCall(rt, runtime::kServiceGetLinkTarget, id, name, runtime::kNoArgRef, area);
}
CodeResult tableSize(Runtime& rt, uint32_t handle, CallArea area) {
  ServiceArgs args = handleArgs(handle);
  const bool ok = succeeded(callService(rt, runtime::kServiceTableSize, args, area));
  return {ok, args.result[0]};
}
CodeResult checkAccess(Runtime& rt, uint32_t handle, uint8_t level, CallArea area) {
  ServiceArgs args = handleArgs(handle);
  args.value[1] = level;
  const bool ok = succeeded(callService(rt, runtime::kServiceCheckAccess, args, area));
  return {ok, args.result[0]};
}
namespace {
// Fills all the value slots a file service reads. Closing a gap on handle 3's table file from 200
// to 100 with 4096 work bytes gives {3, 1, 100, 200, 4096}. The numbers of FileOf are part of this
// layout, since fileArg compares them with 0 and 1.
ServiceArgs fileArgs(uint32_t handle, FileOf file, uint32_t v2, uint32_t v3, WorkBuffer work) {
  ServiceArgs args;
  args.value = {handle, uint32_t(file), v2, v3, work.bytes};
  args.ref[0] = work.buffer;
  return args;
}
}  // namespace
bool readFileBlock(Runtime& rt, uint32_t handle, FileOf file, uint32_t count, PlainRef buffer, CallArea area) {
  // The work size is left 0, because the handler takes the buffer's size from the count in
  // value[2].
  ServiceArgs args = fileArgs(handle, file, count, 0, {buffer, 0});
  return succeeded(callService(rt, runtime::kServiceReadFileBlock, args, area));
}
bool writeFileBlock(Runtime& rt, uint32_t handle, FileOf file, uint32_t count, PlainRef buffer, CallArea area) {
  ServiceArgs args = fileArgs(handle, file, count, 0, {buffer, 0});
  return succeeded(callService(rt, runtime::kServiceWriteFileBlock, args, area));
}
CodeResult openFileGap(Runtime& rt, uint32_t handle, FileOf file, uint32_t position, uint16_t gapSize, WorkBuffer work,
                       CallArea area) {
  ServiceArgs args = fileArgs(handle, file, position, gapSize, work);
  const bool ok = succeeded(callService(rt, runtime::kServiceOpenFileGap, args, area));
  // With ok false, a nonzero code comes from the gap operation itself; a call refused for its
  // handle, file or buffer sets no code.
  return {ok, args.result[0]};
}
CodeResult closeFileGap(Runtime& rt, uint32_t handle, FileOf file, uint32_t destination, uint32_t source,
                        WorkBuffer work, CallArea area) {
  // The destination goes before the source, in the order svcCloseFileGap hands them on.
  ServiceArgs args = fileArgs(handle, file, destination, source, work);
  const bool ok = succeeded(callService(rt, runtime::kServiceCloseFileGap, args, area));
  return {ok, args.result[0]};
}
PictureAdded addPicture(Runtime& rt, uint32_t handle, PlainRef block, CallArea area) {
  ServiceArgs args = handleArgs(handle);
  args.ref[0] = block;
  const bool ok = succeeded(callService(rt, runtime::kServiceAddPicture, args, area));
  // The number comes first and the code second, as svcAddPicture stores them. The number is to be
  // used only when ok is true.
  return {ok, args.result[0], args.result[1]};
}

}  // namespace service

}  // namespace tv::store

#pragma once
// The store's numbers in the runtime's service table: the cardfile
// services (20h-2Ch, 3Bh, 3Ch, 42h) and the file blocks (3Dh-40h). When a
// runtime starts, the store reports through its error box, asks for the
// password of a protected cardfile, and turns the card services' context
// numbers into its open cardfiles.
//
// Beside them, one typed call per number: it packs the arguments, goes
// through the dispatcher and unpacks the results. A handle is a cardfile
// handle number (store/cardfile_handles.h); references are plain references
// (runtime::PlainRef, kNoArgRef for none) into the data area the call runs
// with.
#include <cstdint>

#include "runtime/services.h"

namespace tv::store {

void installStoreServices();

namespace service {

using runtime::CallArea;
using runtime::PlainRef;

// The result of an open (an OpenResult byte) and of a card service (a
// CardResult byte); 0 when the service refused its arguments.
using OpenResultCode = uint8_t;
using CardResultCode = uint8_t;

// 20h: opens the NUL-terminated file name at `name` in `mode` (OpenMode)
// with the design at `card`; the result also into the byte at `resultByte`.
OpenResultCode openCardfile(runtime::Runtime& rt, uint32_t handle, uint16_t mode, PlainRef name, PlainRef card,
                            PlainRef resultByte = runtime::kNoArgRef, CallArea area = CallArea::Main);
// 21h: true when the cardfile closed cleanly.
bool closeCardfile(runtime::Runtime& rt, uint32_t handle, CallArea area = CallArea::Main);
// 22h: the total and the current card number, also into the 32-bit words
// at `total` and `current` (each may be none).
struct CardCounts {
  bool ok = false;
  uint32_t total = 0, current = 0;
};
CardCounts getCardCounts(runtime::Runtime& rt, uint32_t handle, PlainRef total = runtime::kNoArgRef,
                         PlainRef current = runtime::kNoArgRef, CallArea area = CallArea::Main);
// 23h: moves in `mode` (MoveMode) to card `cardNumber`, or to the card of
// the 8-byte key at `key`; returns the new position.
uint32_t moveToCard(runtime::Runtime& rt, uint32_t handle, uint16_t mode, uint32_t cardNumber = 0,
                    PlainRef key = runtime::kNoArgRef, CallArea area = CallArea::Main);
// 24h, 26h-28h: the card services on the current card; the result also
// into the byte at `resultByte`.
CardResultCode insertCard(runtime::Runtime& rt, uint32_t handle, PlainRef resultByte = runtime::kNoArgRef,
                          CallArea area = CallArea::Main);
CardResultCode deleteCard(runtime::Runtime& rt, uint32_t handle, PlainRef resultByte = runtime::kNoArgRef,
                          CallArea area = CallArea::Main);
CardResultCode readCard(runtime::Runtime& rt, uint32_t handle, PlainRef resultByte = runtime::kNoArgRef,
                        CallArea area = CallArea::Main);
CardResultCode writeCard(runtime::Runtime& rt, uint32_t handle, PlainRef resultByte = runtime::kNoArgRef,
                         CallArea area = CallArea::Main);
// 29h: the current card's 8-byte id into `id`.
CardResultCode readCardId(runtime::Runtime& rt, uint32_t handle, PlainRef id, CallArea area = CallArea::Main);
// 2Ah: a link value into its id and its 81-byte name buffer; 2Bh back.
bool splitLinkValue(runtime::Runtime& rt, PlainRef link, PlainRef id, PlainRef name, CallArea area = CallArea::Main);
bool joinLinkValue(runtime::Runtime& rt, PlainRef link, PlainRef id, PlainRef name, CallArea area = CallArea::Main);
// 2Ch: the target of the last pressed link into an id and an 81-byte name.
bool getLinkTarget(runtime::Runtime& rt, PlainRef id, PlainRef name, CallArea area = CallArea::Main);

// A service's own code beside its flag (0: none).
struct CodeResult {
  bool ok = false;
  uint32_t code = 0;
};
// 3Bh: the size of the table (ok false for an unknown handle).
CodeResult tableSize(runtime::Runtime& rt, uint32_t handle, CallArea area = CallArea::Main);
// 3Ch: whether the cardfile grants `level`; the code says why not.
CodeResult checkAccess(runtime::Runtime& rt, uint32_t handle, uint8_t level, CallArea area = CallArea::Main);

// 3Dh-40h: one of a registered cardfile's two files.
enum class FileOf : uint8_t { Cardfile = 0, TableFile = 1 };
bool readFileBlock(runtime::Runtime& rt, uint32_t handle, FileOf file, uint32_t count, PlainRef buffer,
                   CallArea area = CallArea::Main);
bool writeFileBlock(runtime::Runtime& rt, uint32_t handle, FileOf file, uint32_t count, PlainRef buffer,
                    CallArea area = CallArea::Main);
// A work buffer of `bytes` bytes at `buffer`.
struct WorkBuffer {
  PlainRef buffer = runtime::kNoArgRef;
  uint32_t bytes = 0;
};
CodeResult openFileGap(runtime::Runtime& rt, uint32_t handle, FileOf file, uint32_t position, uint16_t gapSize,
                       WorkBuffer work, CallArea area = CallArea::Main);
CodeResult closeFileGap(runtime::Runtime& rt, uint32_t handle, FileOf file, uint32_t destination, uint32_t source,
                        WorkBuffer work, CallArea area = CallArea::Main);

// 42h: adds the picture block at `block`; its number when added.
struct PictureAdded {
  bool ok = false;
  uint32_t number = 0;
  uint32_t code = 0;
};
PictureAdded addPicture(runtime::Runtime& rt, uint32_t handle, PlainRef block, CallArea area = CallArea::Main);

}  // namespace service

}  // namespace tv::store

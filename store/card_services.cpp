// The card services: moving through the table, reading and writing
// records, inserting and deleting cards, pictures.
#include <algorithm>
#include <cstring>
#include <vector>

#include "cards/card_record.h"
#include "cards/card_validate.h"
#include "platform/clock.h"
#include "store/access.h"
#include "store/cardfile.h"
#include "store/deleted_cards.h"
#include "store/private/table.h"

namespace tv::store {
using platform::ArenaRef;
using platform::kNoRef;

namespace {

// Loads the entry at the current index: its record offset, or the end of
// the data area at the end marker (or an entry that cannot be read).
void loadCurrent(CardfileHandle& h) {
  uint32_t offset = kEndMarker;
  if (h.currentIndex < h.cardCount()) detail::readTableWord(h, uint64_t(h.currentIndex) * kEntrySize, offset);
  // At the end marker the offset becomes the table's own, which is also where insertCard appends
  // the next record.
  h.currentRecordOffset = offset == kEndMarker ? h.tableOffset() : offset;
}

// Finds `key` from position 0 up, reading the table in blocks.
bool findEntry(CardfileHandle& h, const CardId& key, uint32_t& index) {
  detail::WorkBuffer work(h.arena, true);
  std::span<uint8_t> buf = work.bytes();
  const uint32_t count = h.cardCount();
  // Whole entries only, so that an identity never straddles two reads.
  const uint32_t perRead = uint32_t(buf.size() / kEntrySize);
  for (uint32_t first = 0; first < count; first += perRead) {
    uint32_t n = std::min(perRead, count - first);
    // A block that cannot be read ends the search as not found, with `index` untouched.
    if (!readTableEntries(h, first, n, buf)) return false;
    for (uint32_t i = 0; i < n; ++i)
      if (std::equal(key.begin(), key.end(), buf.begin() + i * kEntrySize + 4)) {
        index = first + i;
        return true;
      }
  }
  return false;
}

// Writes at the table offset, just behind the last data byte, and leaves the header alone. Until
// editTable gets a header with a larger table offset, the bytes belong to no card or picture.
// Callers run prepareChange first.
uint16_t appendBytes(CardfileHandle& h, std::span<const uint8_t> bytes) {
  // Offsets are 32 bits wide, so the sum is taken in 64 and has to stay 1 MiB below the top. The
  // largest end allowed is 0xFFEFFFFF: from 0xFFEFFFF0, 15 bytes still fit and 16 are refused.
  if (uint64_t(h.tableOffset()) + bytes.size() > 0xFFFFFFFFull - (1u << 20)) return CardCode::kShortWrite;
  return platform::writeAt(h.cardfile, h.tableOffset(), bytes).ok() ? CardCode::kOk : CardCode::kShortWrite;
}

// A picture block of `length` bytes written at the append point `at`
// gets its entry behind the last picture entry; the header follows.
uint16_t enterPicture(CardfileHandle& h, uint32_t at, uint32_t length, uint32_t& number) {
  std::array<uint8_t, 4> entry{};
  storeLE<uint32_t>(entry.data(), at);
  // The new offset and count go into a copy, which editTable gets together with the entry, so that
  // table and header change in one call.
  detail::HeaderBytes next = h.headerBytes;
  CardfileHeader nh(next.data(), next.size());
  nh.tableOffset() = at + length;
  nh.pictureCount() = h.pictureCount() + 1;
  uint16_t code =
      detail::editTable(h, pictureEntryPosition(h.cardCount(), uint64_t(h.pictureCount()) + 1), 0, entry, next);
  if (code != 0) return code;
  // Picture numbers start at 1, so the count after the edit is the new picture's number.
  number = h.pictureCount();
  return CardCode::kOk;
}

// Appends the value area as a record and puts its entry at the current index, pushing the entries
// from there on back by one. With 40 cards and index 5 the new card is number 6 and the old number
// 6 becomes 7; at the end marker it goes behind the last.
uint16_t insertCard(CardfileHandle& h) {
  uint16_t code = CheckAccess(h, 1);
  if (code != 0) return code;
  // One more would wrap the 32-bit card count to 0.
  if (h.cardCount() == 0xFFFFFFFFu) return CardCode::kOther;
  std::span<uint8_t> record = h.valueArea();
  if (record.size() != h.recordBytes) return CardCode::kOther;
  code = detail::prepareChange(h);
  if (code != 0) return code;
  const uint32_t at = h.tableOffset();
  // The record is written before its entry, so a failed write leaves no entry that names a
  // half-written record.
  if ((code = appendBytes(h, record)) != 0) return code;
  std::array<uint8_t, kEntrySize> entry{};
  CardEntry e(entry.data(), entry.size());
  e.recordOffset() = at;
  // Made from the handle as it stands before the insertion, with the old card count; insertCards
  // imitates this state for each card of a batch.
  CardId id = makeCardId(h.image(), h.cardCount(), platform::currentDateTime());
  std::copy(id.begin(), id.end(), e.cardId().begin());
  detail::HeaderBytes next = h.headerBytes;
  CardfileHeader nh(next.data(), next.size());
  nh.tableOffset() = at + h.recordBytes;
  nh.cardCount() = h.cardCount() + 1;
  code = detail::editTable(h, uint64_t(h.currentIndex) * kEntrySize, 0, entry, next);
  if (code != 0) return code;
  // The index stays and now names the new card, so only the record offset has to follow.
  h.currentRecordOffset = at;
  return CardCode::kOk;
}

// Inserts a batch with one append and one table edit. Unlike insertCard it ends behind the new
// cards: with index 5 and 3 records the entries land at 5, 6 and 7, the index becomes 8, and the
// card that was current is current again.
uint16_t insertCards(CardfileHandle& h, std::span<const uint8_t> records, std::span<const CardId> ids) {
  uint16_t code = CheckAccess(h, 1);
  if (code != 0) return code;
  // The zero test has to come first, since the remainder would divide by it.
  if (h.recordBytes == 0 || records.size() % h.recordBytes != 0) return CardCode::kOther;
  const uint64_t count = records.size() / h.recordBytes;
  if (count == 0) return CardCode::kOk;
  // Identities are given for all the records or for none; with none, they are made here.
  if (!ids.empty() && ids.size() != count) return CardCode::kOther;
  if (uint64_t(h.cardCount()) + count >= 0xFFFFFFFFull) return CardCode::kOther;
  code = detail::prepareChange(h);
  if (code != 0) return code;
  const uint32_t at = h.tableOffset();
  if ((code = appendBytes(h, records)) != 0) return code;
  std::vector<uint8_t> entries(size_t(count) * kEntrySize);
  // Identities as one insertion after another would have made them: each
  // from the handle as it would stand before that card.
  std::array<uint8_t, kHandleImageSize> image = h.image();
  // Both views write into the local image: `copy` lies over the header copy inside it. The loop
  // can so advance the state that makeCardId sees without touching the handle.
  HandleImage view(image.data(), image.size());
  CardfileHeader copy(view.headerCopy().data(), kHeaderCopySize);
  const platform::DateTime now = platform::currentDateTime();
  for (uint64_t i = 0; i < count; ++i) {
    CardEntry e(&entries[size_t(i) * kEntrySize], kEntrySize);
    const uint32_t offset = uint32_t(at + i * h.recordBytes);
    e.recordOffset() = offset;
    CardId id;
    if (ids.empty()) {
      view.currentIndex() = uint32_t(h.currentIndex + i);
      copy.tableOffset() = offset;
      // With 40 cards at the start, the third new card (i = 2) is made as if 42 were there.
      copy.cardCount() = uint32_t(h.cardCount() + i);
      id = makeCardId(image, uint32_t(h.cardCount() + i), now);
      // Set only after the identity is made, as insertCard does with the handle, so that card i's
      // identity still sees the offset of card i - 1.
      view.currentRecordOffset() = offset;
    } else {
      id = ids[size_t(i)];
    }
    std::copy(id.begin(), id.end(), e.cardId().begin());
  }
  detail::HeaderBytes next = h.headerBytes;
  CardfileHeader nh(next.data(), next.size());
  // Fits in 32 bits, because appendBytes has already refused a larger end.
  nh.tableOffset() = uint32_t(at + records.size());
  nh.cardCount() = uint32_t(h.cardCount() + count);
  code = detail::editTable(h, uint64_t(h.currentIndex) * kEntrySize, 0, entries, next);
  if (code != 0) return code;
  h.currentIndex = uint32_t(h.currentIndex + count);
  loadCurrent(h);
  return CardCode::kOk;
}

}  // namespace

CardResult InsertCards(CardfileHandle& h, std::span<const uint8_t> records, std::span<const CardId> ids) {
  return cardResultOf(insertCards(h, records, ids));
}

// `current` counts from 1, so at the end marker it is one more than `total`: 41 with 40 cards.
// Both are 0 when nothing is open.
void GetCardCounts(const CardfileHandle& h, uint32_t& total, uint32_t& current) {
  if (!h.isOpen()) {
    total = current = 0;
    return;
  }
  total = h.cardCount();
  current = h.currentIndex + 1;
}

// Returns the new position counted from 1. Positions run from 0 to the card count, the last being
// the end marker. With 40 cards, number 3 gives index 2, number 0 gives index 0, and number 99
// gives index 40, returned as 41.
uint32_t MoveToCard(CardfileHandle& h, uint16_t mode, uint32_t cardNumber, const CardId* key) {
  if (!h.isOpen()) return h.currentIndex + 1;
  const uint32_t count = h.cardCount();
  uint32_t index = h.currentIndex;
  switch (mode) {
    case MoveMode::kNext: index = std::min(index + 1, count); break;
    case MoveMode::kPrevious: index = index == 0 ? 0 : index - 1; break;
    case MoveMode::kFirst: index = 0; break;
    case MoveMode::kEnd: index = count; break;
    case MoveMode::kNumber: index = cardNumber == 0 ? 0 : std::min(cardNumber - 1, count); break;
    default:
      // Any other mode searches by identity; without a key, or without a match, the position
      // stays.
      if (key != nullptr) findEntry(h, *key, index);
      break;
  }
  h.currentIndex = std::min(index, count);
  loadCurrent(h);
  return h.currentIndex + 1;
}

CardResult InsertCard(CardfileHandle& h) { return cardResultOf(insertCard(h)); }

// Takes the card's entry out of the table and leaves its record bytes in the data area. The index
// stays, so the following card becomes current, or the end marker if the last card went.
CardResult DeleteCard(CardfileHandle& h) {
  uint16_t code = CheckAccess(h, 1);
  if (code == 0 && h.currentIndex >= h.cardCount()) code = CardCode::kNoCard;
  // The entry goes into the deleted-card log, so that the card can be put
  // back with its identity.
  std::array<uint8_t, kEntrySize> entry{};
  // Read before the edit, which removes the entry that the log needs.
  if (code == 0 && detail::readTable(h, uint64_t(h.currentIndex) * kEntrySize, entry) != entry.size())
    code = CardCode::kOther;
  if (code == 0) {
    detail::HeaderBytes next = h.headerBytes;
    CardfileHeader nh(next.data(), next.size());
    nh.cardCount() = h.cardCount() - 1;
    nh.unusedBytes() = h.header().unusedBytes() + h.recordBytes;
    code = detail::editTable(h, uint64_t(h.currentIndex) * kEntrySize, kEntrySize, {}, next);
  }
  // Logged only once the edit has succeeded, so that the log does not name a card still in the
  // table.
  if (code == 0) {
    const CardEntry e(entry.data(), entry.size());
    CardId id{};
    std::copy(e.cardId().begin(), e.cardId().end(), id.begin());
    detail::logDeletedEntry(h, e.recordOffset(), id);
  }
  // Done after a failure too, so that the record offset matches the index either way.
  if (h.isOpen()) loadCurrent(h);
  return cardResultOf(code);
}

// Reads the current record into the value area. On a failed read or check the area is zeroed and
// the record's offset remembered, which makes WriteCard refuse to put those zeros over the record.
CardResult ReadCard(CardfileHandle& h) {
  if (!h.isOpen()) return cardResultOf(CardCode::kNotOpen);
  if (h.currentIndex >= h.cardCount()) return cardResultOf(CardCode::kNoCard);
  loadCurrent(h);
  std::span<uint8_t> values = h.valueArea();
  if (values.size() != h.recordBytes) return cardResultOf(CardCode::kOther);
  // A record is outside input too: one the card engine could not trust is
  // not handed on.
  cards::Card design = cards::cardInArena(*h.arena, h.cardInUse);
  // The values are checked only when the whole record came; readDataArea gives 0 for a record
  // outside the data area.
  if (readDataArea(h, h.currentRecordOffset, values) != values.size() ||
      !cards::validateCardValues(design, values).ok) {
    std::fill(values.begin(), values.end(), 0);
    h.unreadRecordOffset = h.currentRecordOffset;
    return cardResultOf(CardCode::kOther);
  }
  h.unreadRecordOffset = CardfileHandle::kNoRecordOffset;
  return cardResultOf(CardCode::kOk);
}

// Overwrites the current record in place, leaving table and header as they are; at the end marker
// the value area becomes a new card instead.
CardResult WriteCard(CardfileHandle& h) {
  uint16_t code = CheckAccess(h, 1);
  if (code != 0) return cardResultOf(code);
  if (h.currentIndex >= h.cardCount()) return cardResultOf(insertCard(h));
  loadCurrent(h);
  std::span<uint8_t> values = h.valueArea();
  if (values.size() != h.recordBytes || !detail::insideDataArea(h, h.currentRecordOffset, values.size()) ||
      h.currentRecordOffset == h.unreadRecordOffset)
    return cardResultOf(CardCode::kOther);
  // An overwrite moves nothing, so prepareChange is needed only while a repair is pending; the
  // appending services call it each time.
  if (h.needsRepair && (code = detail::prepareChange(h)) != 0) return cardResultOf(code);
  bool ok = platform::writeAt(h.cardfile, h.currentRecordOffset, values).ok();
  return cardResultOf(ok ? CardCode::kOk : CardCode::kShortWrite);
}

// Does nothing at the end marker. The result is dropped, so a caller learns of a failure only from
// the handle.
void rereadCurrentCard(CardfileHandle& h) {
  if (h.currentIndex < h.cardCount()) static_cast<void>(ReadCard(h));
}

CardResult ReadCardId(CardfileHandle& h, CardId& id) {
  if (!h.isOpen()) return cardResultOf(CardCode::kNotOpen);
  if (h.currentIndex >= h.cardCount()) return cardResultOf(CardCode::kNoCard);
  // The identity lies behind the entry's 4-byte record offset.
  if (detail::readTable(h, uint64_t(h.currentIndex) * kEntrySize + 4, id) != id.size())
    return cardResultOf(CardCode::kOther);
  return cardResultOf(CardCode::kOk);
}

CardResult WriteCardId(CardfileHandle& h, const CardId& id) {
  uint16_t code = CheckAccess(h, 1);
  if (code == 0 && h.currentIndex >= h.cardCount()) code = CardCode::kNoCard;
  if (code == 0) {
    // Counts and offsets do not change, so the edit gets the header as it is.
    detail::HeaderBytes same = h.headerBytes;
    code = detail::editTable(h, uint64_t(h.currentIndex) * kEntrySize + 4, kCardIdSize, id, same);
  }
  return cardResultOf(code);
}

// The block starts with its own length, which counts those 4 bytes too. Only that many bytes are
// stored: a 1000-byte span whose length word says 900 adds 900.
uint16_t AddPicture(CardfileHandle& h, std::span<const uint8_t> block, uint32_t& number) {
  uint16_t code = CheckAccess(h, 1);
  if (code != 0) return code;
  if (block.size() < kPictureBlockHeaderSize) return CardCode::kOther;
  const uint32_t length = loadLE<uint32_t>(block.data());
  if (!pictureBlockLengthFits(length) || length > block.size()) return CardCode::kOther;
  if ((code = detail::prepareChange(h)) != 0) return code;
  const uint32_t at = h.tableOffset();
  if ((code = appendBytes(h, block.first(length))) != 0) return code;
  return enterPicture(h, at, length, number);
}

// A picture that is missing or whose length cannot be read is no error: the result is kOk with
// `newNumber` 0, so callers have to look at the number as well.
uint16_t copyPicture(CardfileHandle& from, uint32_t oldNumber, CardfileHandle& to, uint32_t& newNumber) {
  newNumber = 0;
  uint16_t code = CheckAccess(to, 1);
  if (code != 0) return code;
  if (!from.isOpen()) return CardCode::kNotOpen;
  const uint32_t offset = pictureBlockOffset(from, oldNumber);
  uint32_t length = 0;
  if (offset == 0 || !detail::pictureBlockLength(from, offset, length)) return CardCode::kOk;
  if ((code = detail::prepareChange(to)) != 0) return code;
  const uint32_t at = to.tableOffset();
  // The same limit as in appendBytes, tested before the first piece because this copy writes
  // without it.
  if (uint64_t(at) + length > 0xFFFFFFFFull - (1u << 20)) return CardCode::kShortWrite;
  {
    // The block goes over piece by piece, its length word with it.
    detail::WorkBuffer work(to.arena, true);
    std::span<uint8_t> buf = work.bytes();
    for (uint32_t done = 0; done < length;) {
      const size_t k = std::min<size_t>(buf.size(), length - done);
      // Stopping midway leaves the pieces behind the data area with no entry, as enterPicture has
      // not run yet.
      if (readDataArea(from, uint64_t(offset) + done, buf.first(k)) != k) return CardCode::kOther;
      if (!platform::writeAt(to.cardfile, uint64_t(at) + done, buf.first(k)).ok()) return CardCode::kShortWrite;
      done += uint32_t(k);
    }
  }
  return enterPicture(to, at, length, newNumber);
}

// 0 stands for no picture: a number outside 1 to the picture count, or an entry that cannot be
// read.
uint32_t pictureBlockOffset(CardfileHandle& h, uint32_t number) {
  if (!h.isOpen() || number == 0 || number > h.pictureCount()) return 0;
  uint32_t offset = 0;
  if (!detail::readTableWord(h, pictureEntryPosition(h.cardCount(), number), offset)) return 0;
  return offset;
}

// Gives the picture without its length word in an arena block that the caller owns on Ok. On any
// other result `data` is kNoRef and `dataBytes` 0.
PictureRead readPicture(CardfileHandle& h, uint32_t number, ArenaRef& data, uint32_t& dataBytes) {
  data = kNoRef;
  dataBytes = 0;
  if (!h.isOpen()) return PictureRead::NotOpen;
  if (number == 0 || number > h.pictureCount()) return PictureRead::NoPicture;
  uint32_t offset = pictureBlockOffset(h, number);
  if (offset == 0) return PictureRead::NoPicture;
  uint32_t length = 0;
  if (!detail::pictureBlockLength(h, offset, length)) return PictureRead::Unreadable;
  // Rounds length - 4 bytes up to whole paragraphs. With 16-byte paragraphs, length 36 (32 bytes)
  // takes 31 / 16 + 1 = 2, and length 37 takes 3.
  platform::ArenaBlock block = platform::ArenaBlock::allocate(*h.arena, (length - 5) / platform::kParagraph + 1);
  if (!block) return PictureRead::NoMemory;
  std::span<uint8_t> dest(block.data(), length - 4);
  if (readDataArea(h, uint64_t(offset) + 4, dest) != dest.size()) return PictureRead::Unreadable;
  // Released only after a full read; on the return above, the block still owns its memory and
  // frees it.
  data = block.release();
  dataBytes = length - 4;
  return PictureRead::Ok;
}

bool readPasswordBlock(CardfileHandle& h, std::span<uint8_t, kPasswordBlockSize> out) {
  if (!h.isOpen()) return false;
  // The password block lies directly behind the table's entries, so the table's size is its
  // position.
  return detail::readTable(h, TableSize(h), out) == out.size();
}

bool writePasswordBlock(CardfileHandle& h, std::span<const uint8_t, kPasswordBlockSize> block) {
  if (!h.isOpen()) return false;
  detail::HeaderBytes same = h.headerBytes;
  return detail::editTable(h, TableSize(h), kPasswordBlockSize, block, same) == 0;
}

bool writeHeader(CardfileHandle& h) {
  if (!h.isOpen()) return false;
  if (detail::prepareChange(h) != 0) return false;
  detail::HeaderBytes d = detail::diskHeader(h.headerBytes);
  return platform::writeAt(h.cardfile, 0, d).ok();
}

bool settleCardfile(CardfileHandle& h) { return !h.needsRepair || detail::prepareChange(h) == 0; }

bool writeDesign(CardfileHandle& h) {
  if (!h.isOpen() || h.cardInUse == kNoRef) return false;
  const cards::Card design = cards::cardInArena(*h.arena, h.cardInUse);
  // The design is written over the old one in place, so its length has to be the one the cardfile
  // was laid out with; a longer one would run into what follows.
  if (design.valueOffset() != h.designLength) return false;
  return platform::writeAt(h.cardfile, kDesignOffset, design.bytes().first(h.designLength)).ok();
}

// A range that is not wholly inside the data area gives 0, not the part that fits. Inside it a
// short read gives the bytes that came, so callers compare the result with the size they asked
// for.
size_t readDataArea(const CardfileHandle& h, uint64_t offset, std::span<uint8_t> out) {
  if (!h.isOpen() || !detail::insideDataArea(h, offset, out.size())) return 0;
  const platform::IoResult r = platform::readAt(h.cardfile, offset, out);
  return r.ok() ? r.bytes : 0;
}

bool readTableEntries(CardfileHandle& h, uint32_t first, uint32_t count, std::span<uint8_t> out) {
  if (!h.isOpen() || uint64_t(first) + count > h.cardCount() || out.size() < size_t(count) * kEntrySize) return false;
  size_t bytes = size_t(count) * kEntrySize;
  return detail::readTable(h, uint64_t(first) * kEntrySize, out.first(bytes)) == bytes;
}

// Replaces entries one for one, so the card count stays. All of them are checked before the edit,
// and one bad entry refuses the whole call.
bool writeTableEntries(CardfileHandle& h, uint32_t first, std::span<const uint8_t> entries) {
  if (!h.isOpen() || entries.size() % kEntrySize != 0 || uint64_t(first) + entries.size() / kEntrySize > h.cardCount())
    return false;
  // An entry naming no record would make the table fail its check at the
  // next open, and the cardfile with it.
  for (size_t at = 0; at < entries.size(); at += kEntrySize)
    if (!detail::insideDataArea(h, loadLE<uint32_t>(&entries[at]), h.recordBytes)) return false;
  detail::HeaderBytes same = h.headerBytes;
  return detail::editTable(h, uint64_t(first) * kEntrySize, uint32_t(entries.size()), entries, same) == 0;
}

// Rewrites the entries of all cards with what `next` supplies piece by piece, so that the new
// table need not be in memory at once.
uint16_t replaceCardEntries(CardfileHandle& h, const EntryMaker& next) {
  if (!h.isOpen()) return CardCode::kNotOpen;
  const uint64_t bytes = uint64_t(h.cardCount()) * kEntrySize;
  if (bytes > 0xFFFFFFFFull) return CardCode::kOther;
  bool refused = false;
  // The edit's buffers hold whole entries, so it asks for whole entries.
  const detail::InsertMaker make = [&](std::span<uint8_t> out) {
    // `next` is not asked when the piece is not whole entries. The outcome is kept outside the
    // lambda for the return below.
    refused = out.size() % kEntrySize != 0 || !next(out);
    for (size_t e = 0; !refused && e < out.size(); e += kEntrySize)
      refused = !detail::insideDataArea(h, loadLE<uint32_t>(&out[e]), h.recordBytes);
    return !refused;
  };
  const detail::HeaderBytes same = h.headerBytes;
  const uint16_t code = detail::editTable(h, 0, uint32_t(bytes), bytes, make, same);
  // A refusal by `next` or by the offset check is reported as kOther, whatever editTable made of
  // it; its other failures keep their own code.
  return code != CardCode::kOk && refused ? CardCode::kOther : code;
}

}  // namespace tv::store

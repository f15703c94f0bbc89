#pragma once
// Cards deleted since the last compaction, and putting a card back.
//
// A deleted card's record stays in the data area as unused bytes until
// compaction, but nothing names it any more: it is found as a whole record
// in the space that no card entry and no picture block takes. Its identity
// is not in the record; the handle keeps a log of the entries deleted
// (record offset and CardId), which the close writes behind the table
// ("deleted-card log" in docs/cardfile-format.md) and the next open reads
// back, so that a card put back after a restart keeps its identity too.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cards/card_record.h"
#include "store/cardfile.h"

namespace tv::store {

// A record no entry names: where it lies and, when the log knows it, the
// identity its card had.
struct DeletedCard {
  uint32_t recordOffset = 0;
  CardId id{};
  bool idKnown = false;
};

// The most entries the log keeps; the oldest go first.
constexpr size_t kMaxDeletedLog = 4096;

// The records of deleted cards still in the data area, newest deletion
// first (those the log does not know after them, the last appended first).
// Each is a whole record that passes the card validator's value check.
// Empty when nothing is open or the table cannot be read.
std::vector<DeletedCard> findDeletedCards(CardfileHandle& handle);

// Puts a card entry for the deleted record at `recordOffset` back into the
// table before the current card, with identity `id`, as one journalled
// table edit: a stop at any write leaves the card out or in, never half.
// The unused bytes shrink by one record. The put-back card becomes the
// current card. Refused (kOther) when the offset is not a deleted record
// findDeletedCards would give. Needs the right to add cards.
CardResult putBackCard(CardfileHandle& handle, uint32_t recordOffset, const CardId& id);

// Restore a Deleted Card: `card` back behind the last card, with its old
// identity when the log knows it and no card holds it, else a new one
// (`id` receives the one it got). The put-back card becomes current.
CardResult restoreAtEnd(CardfileHandle& handle, const DeletedCard& card, CardId& id);

// Whether some card of the open cardfile has identity `id`.
bool cardIdInUse(CardfileHandle& handle, const CardId& id);

// An identity for a card put back now whose old one is taken or unknown,
// made as an insertion would make it.
CardId newCardId(const CardfileHandle& handle);

// How a list shows a card: its first text values (those not empty), joined
// by ", ", cut to `maxChars`. `record` is one record of `design`.
std::string cardSummary(const cards::Card& design, std::span<const uint8_t> record, size_t maxChars);

namespace detail {
// The log behind a closed cardfile's table, read at open (nothing when it
// is missing or does not hold together), written at close.
void readDeletedLog(CardfileHandle& handle, uint64_t fileBytes);
bool writeDeletedLog(CardfileHandle& handle);
// The entry just deleted goes into the log (the oldest out when full).
void logDeletedEntry(CardfileHandle& handle, uint32_t recordOffset, const CardId& id);
}  // namespace detail

}  // namespace tv::store

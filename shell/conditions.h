#pragma once
// Event conditions and assignments: the shell's tests and assignments are
// byte-coded records evaluated here, condition lists by service 31h and
// expression records by service 32h. Their format is data/condition_records.h.
//
// Records are the program's own data, but nothing is read beyond a record's
// own lengths or a data area: a record that does not follow the format stops
// its evaluation with failure (the condition is false, nothing is assigned).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "data/condition_records.h"
#include "platform/arena.h"

namespace tv::shell {

// Where the references of a record lead. Plain references (area slot 0) are
// taken in `current`; a non-zero area slot is the offset in `main` of a
// 32-bit word holding the arena reference of another area's block. An event
// literal's card slot 0 means `main` itself.
struct DataAreas {
  std::span<uint8_t> current;
  std::span<uint8_t> main;
  platform::Arena* arena = nullptr;  // without it, non-zero slots fail
};

// The areas of arena blocks `main` and `current` (the same block when the
// caller runs in the main data area).
DataAreas dataAreasOf(platform::Arena& arena, platform::ArenaRef main, platform::ArenaRef current);

// Service 31h. The outcome of a condition list, or nullopt when the record is
// malformed.
std::optional<bool> evaluateConditionList(std::span<const uint8_t> record, const DataAreas& areas);
// The status-flag form: true (flag clear) only when the list holds.
inline bool testCondition(std::span<const uint8_t> record, const DataAreas& areas) {
  return evaluateConditionList(record, areas).value_or(false);
}

// Evaluations go through a scratch buffer of this many bytes; a text is
// therefore at most 80 characters whatever the target's size.
constexpr size_t kScratchBytes = 81;

// Service 32h: evaluates the record's operand and stores it in the target
// (numbers converted for 16- and 32-bit integer targets, rounding toward
// minus infinity). False when nothing was stored: a malformed record, a
// target outside the data area, or a list item that cannot be located.
bool assignExpression(std::span<const uint8_t> record, const data::AssignTarget& target, const DataAreas& areas);

}  // namespace tv::shell

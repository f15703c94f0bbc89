#pragma once
// Event conditions and assignments: the shell's tests and assignments are
// byte-coded records evaluated here, condition lists by service 31h and
// expression records by service 32h.
//
// Byte formats (words little-endian):
//   ConditionRecord  = Comparison connector { Comparison connector } with the
//                      connector 0x1D and, any other non-zero byte or, and 0
//                      or the word FFFFh ending the list; evaluated strictly
//                      left to right, every comparison evaluated.
//   Comparison       = a:word operandA operator:byte b:word operandB, where a
//                      is the distance from the comparison's start to the
//                      operator and b from b's own first byte to the end.
//   ExpressionRecord = length:word operand (length counts the whole record).
//   Operand          = kind:byte items... 0xFF (an event literal has no end).
//   ValueReference   = tag(0|1) type size areaSlot:word offset:word, and for
//                      tag 1 an index: 05h item:word, or a tag-0 reference to
//                      a 16-bit integer holding the item number.
//
// Records are the program's own data, but nothing is read beyond a record's
// own lengths or a data area: a record that does not follow the format stops
// its evaluation with failure (the condition is false, nothing is assigned).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/arena.h"
#include "shell/shell_variables.h"

namespace tv::shell {

// Operand kinds.
constexpr uint8_t kOperandNumber = 1;
constexpr uint8_t kOperandText = 2;
constexpr uint8_t kOperandChoices = 4;
constexpr uint8_t kOperandEvent = 5;

// Item tags.
namespace item {
constexpr uint8_t kVariable = 0x00;       // ValueReference, 7 bytes
constexpr uint8_t kListItem = 0x01;       // ValueReference with index, 10 or 14 bytes
constexpr uint8_t kInt16 = 0x04;          // signed 16-bit literal
constexpr uint8_t kUint16 = 0x05;         // unsigned 16-bit literal; also the index form
constexpr uint8_t kDouble = 0x06;         // 8-byte double literal (number operands)
constexpr uint8_t kEventLiteral = 0x06;   // event literal (event operands)
constexpr uint8_t kText = 0x07;           // length byte n, n characters
constexpr uint8_t kSmall = 0x08;          // one byte: a choice, or a character
constexpr uint8_t kFunction = 0x09;       // code byte, argument, close; codes are
                                          // cards::NumberFunction: 0 sine, 1 cosine,
                                          // 2 tangent, 3 e^x, 4 ln, 5 log10, 6 sqrt
constexpr uint8_t kOpenGroup = 0x0A;
constexpr uint8_t kCloseGroup = 0x0B;
constexpr uint8_t kPlus = 0x0D;  // in a text: concatenation, skipped
constexpr uint8_t kMinus = 0x0E;
constexpr uint8_t kTimes = 0x0F;
constexpr uint8_t kDivide = 0x10;
constexpr uint8_t kEnd = 0xFF;
}  // namespace item

// Event literal types (the byte after kEventLiteral); 2 and above give
// {eventKind t, eventValue w}.
constexpr uint8_t kEventLiteralEmpty = 0;
constexpr uint8_t kEventLiteralObject = 1;
constexpr uint8_t kEventLiteralMenu = 2;

// Comparison operators.
enum class CompareOp : uint8_t {
  Equal = 0x12,
  NotEqual = 0x13,
  LessOrEqual = 0x14,
  Less = 0x15,
  GreaterOrEqual = 0x16,
  Greater = 0x17,
  Contains = 0x18,     // text A contains text B
  ContainedIn = 0x19,  // text B contains text A
  IncludesAll = 0x1A,  // choices: every choice of B is in A
  SharesAny = 0x1B,
  SharesNone = 0x1C,
};

constexpr uint8_t kConnectorAnd = 0x1D;
constexpr uint8_t kConnectorOr = 0x1E;
constexpr uint8_t kConnectorEnd = 0x00;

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

// The target of an assignment: a variable of the current data area, with
// the value type and size the caller gives, and an item number for one item
// of a list variable.
constexpr uint16_t kWholeVariable = 0xFFFF;
struct AssignTarget {
  uint16_t offset = 0;
  uint8_t valueType = 0;
  uint16_t size = 0;
  uint16_t itemNumber = kWholeVariable;
};

// Evaluations go through a scratch buffer of this many bytes; a text is
// therefore at most 80 characters whatever the target's size.
constexpr size_t kScratchBytes = 81;

// Service 32h: evaluates the record's operand and stores it in the target
// (numbers converted for 16- and 32-bit integer targets, rounding toward
// minus infinity). False when nothing was stored: a malformed record, a
// target outside the data area, or a list item that cannot be located.
bool assignExpression(std::span<const uint8_t> record, const AssignTarget& target, const DataAreas& areas);

}  // namespace tv::shell

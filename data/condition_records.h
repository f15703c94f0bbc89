#pragma once
// The format of condition and expression records: the shell's tests and
// assignments, byte-coded, built by data/condition_builder.h and evaluated
// by services 31h and 32h (shell/conditions.h).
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
#include <cstdint>

namespace tv::data {

// Value types as condition records name them.
constexpr uint8_t kTypeInt32 = 0x04;
constexpr uint8_t kTypeInt16 = 0x05;
constexpr uint8_t kTypeDouble = 0x06;
constexpr uint8_t kTypeText = 0x07;
constexpr uint8_t kTypeIdentity = 0x0A;
constexpr uint8_t kTypeChoiceSet = 0x0B;
constexpr uint8_t kTypeChoice = 0x0C;
constexpr uint8_t kTypeEvent = 0x0D;

// Operand kinds.
constexpr uint8_t kOperandNumber = 1;
constexpr uint8_t kOperandText = 2;
constexpr uint8_t kOperandChoices = 4;
constexpr uint8_t kOperandEvent = 5;

// Item tags.
namespace item {
constexpr uint8_t kVariable = 0x00;      // ValueReference, 7 bytes
constexpr uint8_t kListItem = 0x01;      // ValueReference with index, 10 or 14 bytes
constexpr uint8_t kInt16 = 0x04;         // signed 16-bit literal
constexpr uint8_t kUint16 = 0x05;        // unsigned 16-bit literal; also the index form
constexpr uint8_t kDouble = 0x06;        // 8-byte double literal (number operands)
constexpr uint8_t kEventLiteral = 0x06;  // event literal (event operands)
constexpr uint8_t kText = 0x07;          // length byte n, n characters
constexpr uint8_t kSmall = 0x08;         // one byte: a choice, or a character
constexpr uint8_t kFunction = 0x09;      // code byte, argument, close; codes are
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

}  // namespace tv::data

#pragma once
// Builds condition and expression records (data/condition_records.h) from
// readable pieces, so that tables of conditions are written as what they
// test. In namespace tv::data (data/command_table.cpp):
//
//   using namespace build;
//   Bytes r = Condition(menuChoiceIs(shellVar("CurrentEvent"), 4, 1)).record();
//   Bytes r = Condition(varIs(shellVar("CardfileState"), CompareOp::Equal, choice(1)))
//                 .orElse(varIs(shellVar("CardCount"), CompareOp::Equal, number(0)))
//                 .record();
//   Assignment a = assign(shellVar("HelpTopic"), number(Number(20)));
//
// a.record and a.target are what service 32h takes (shell::assignExpression).
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "cards/numbers.h"
#include "data/condition_records.h"
#include "data/shell_variables.h"

namespace tv::data::build {

using Bytes = std::vector<uint8_t>;

// A variable as a value reference names it.
struct Var {
  uint8_t type = 0;
  uint8_t size = 0;
  uint16_t offset = 0;
  uint16_t areaSlot = 0;  // 0: the current data area
};

// A shell variable by its name (data/shell_variables.h); an unknown name
// does not compile.
constexpr Var shellVar(ShellVariableName name) {
  const ShellVariable& v = name.variable();
  return Var{v.valueType, v.size, v.offset, 0};
}

Var int32Var(uint16_t offset, uint16_t areaSlot = 0);
Var int16Var(uint16_t offset, uint16_t areaSlot = 0);
Var doubleVar(uint16_t offset, uint16_t areaSlot = 0);
Var textVar(uint16_t offset, uint8_t maxChars, uint16_t areaSlot = 0);
Var choiceVar(uint16_t offset, uint16_t areaSlot = 0);
Var choiceSetVar(uint16_t offset, uint8_t choiceCount, uint16_t areaSlot = 0);
Var eventVar(uint16_t offset, uint16_t areaSlot = 0);

// ValueReference items.
Bytes reference(const Var& v);
Bytes listItemReference(const Var& list, uint16_t itemNumber);
Bytes listItemReference(const Var& list, const Var& itemNumberVar);

// A number expression, written in infix and grouped as the C++ expression
// is: Number(2) + Number(3) * 4 gives the items 2 + 3 x 4, and
// (Number(2) + 3) * 4 puts 2 + 3 into a group.
class Number {
 public:
  // Integers in the 16-bit ranges become integer literals, others doubles.
  Number(double value);  // NOLINT: literals read naturally
  static Number doubleLiteral(double value);
  static Number of(const Var& v);
  static Number item(const Var& list, uint16_t itemNumber);
  static Number item(const Var& list, const Var& itemNumberVar);
  // Items exactly as given (for leading signs and hand-made sequences).
  static Number raw(Bytes items);
  // One of the number functions, applied to its argument.
  static Number function(cards::NumberFunction f, const Number& argument);

  const Bytes& items() const { return items_; }

  friend Number operator+(const Number& a, const Number& b);
  friend Number operator-(const Number& a, const Number& b);
  friend Number operator*(const Number& a, const Number& b);
  friend Number operator/(const Number& a, const Number& b);

 private:
  Number() = default;
  static Number combine(const Number& a, uint8_t op, const Number& b);
  Bytes items_;
  int binding_ = 0;  // 0 a single value, 1 plus/minus, 2 times/divided by
};

// Operands: the kind byte, the items and the end item.
struct Operand {
  Bytes bytes;
};
Operand number(const Number& n);
Operand text(std::string_view literal);  // at most 255 characters
Operand textOf(const Var& v);
// Several text items, concatenated (each a reference or literal item).
Operand textItems(std::initializer_list<Bytes> items);
Bytes textLiteralItem(std::string_view literal);
Bytes characterItem(uint8_t c);
Operand choice(uint8_t n);
Operand choices(std::initializer_list<uint8_t> ns);
Operand choicesOf(const Var& v);
Operand emptyEvent();
Operand menuChoice(uint8_t menu, uint8_t menuItem);
Operand objectEvent(uint16_t objectOffset, uint16_t cardSlot, uint16_t cardOffset);
Operand eventLiteral(uint8_t kind, uint16_t value);  // kind 2 or above
Operand eventOf(const Var& v);
// The variable itself, as an operand of the kind its type calls for.
Operand valueOf(const Var& v);

struct Comparison {
  Operand a;
  CompareOp op = CompareOp::Equal;
  Operand b;
  size_t paddingBytes = 0;  // never-read bytes after each operand
};
Comparison compare(Operand a, CompareOp op, Operand b);
Comparison varIs(const Var& v, CompareOp op, Operand b);
Comparison menuChoiceIs(const Var& event, uint8_t menu, uint8_t menuItem);
Comparison padded(Comparison c, size_t bytes);

// A condition list, evaluated left to right without precedence.
class Condition {
 public:
  Condition(Comparison first);  // NOLINT: a single comparison is a list
  Condition& andAlso(Comparison next);
  Condition& orElse(Comparison next);
  // The record, ended by the byte 0 (or by the word FFFFh).
  Bytes record(bool endWithWordFFFF = false) const;

 private:
  Bytes bytes_;
};

Bytes comparisonBytes(const Comparison& c);
Bytes expressionRecord(const Operand& value);

struct Assignment {
  Bytes record;
  AssignTarget target;
};
Assignment assign(const Var& target, const Operand& value);
Assignment assignItem(const Var& list, uint16_t itemNumber, const Operand& value);

}  // namespace tv::data::build

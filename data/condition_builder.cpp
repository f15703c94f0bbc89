/*
 * Turns variables, literals and C++ expressions into the byte records that the shell's tests and
 * assignments are stored as. Variables and literals become item bytes, operands wrap items behind
 * a kind byte, and operands are then joined into comparisons or put behind a length word as
 * expressions. Number carries, beside its items, how tightly they bind, so that combining two of
 * them can add the groups the C++ expression implies. Nothing here evaluates a record or checks
 * that the two operands of a comparison are of matching kinds.
 */
#include "data/condition_builder.h"

#include <cmath>

#include "platform/bytes.h"

namespace tv::data::build {
namespace {

void putWord(Bytes& b, uint16_t w) {
  b.push_back(uint8_t(w));
  b.push_back(uint8_t(w >> 8));
}

void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// The record wants the slot word ahead of the offset word, the reverse of the field order in Var.
Bytes referenceWithTag(uint8_t tag, const Var& v) {
  Bytes b{tag, v.type, v.size};
  putWord(b, v.areaSlot);
  putWord(b, v.offset);
  return b;
}

Operand operandOf(uint8_t kind, const Bytes& items) {
  Operand o;
  o.bytes.push_back(kind);
  append(o.bytes, items);
  o.bytes.push_back(item::kEnd);
  return o;
}

int bindingOf(uint8_t op) { return op == item::kTimes || op == item::kDivide ? 2 : 1; }

Bytes grouped(const Bytes& items) {
  Bytes b{item::kOpenGroup};
  append(b, items);
  b.push_back(item::kCloseGroup);
  return b;
}

}  // namespace

// The initialisers fill Var by position: type, size, offset, slot. Size is the byte width for a
// number, but the character limit for a text and the number of choices for a choice set.
Var int32Var(uint16_t offset, uint16_t slot) { return {kTypeInt32, 4, offset, slot}; }
Var int16Var(uint16_t offset, uint16_t slot) { return {kTypeInt16, 2, offset, slot}; }
Var doubleVar(uint16_t offset, uint16_t slot) { return {kTypeDouble, 8, offset, slot}; }
Var textVar(uint16_t offset, uint8_t maxChars, uint16_t slot) { return {kTypeText, maxChars, offset, slot}; }
Var choiceVar(uint16_t offset, uint16_t slot) { return {kTypeChoice, 255, offset, slot}; }
Var choiceSetVar(uint16_t offset, uint8_t count, uint16_t slot) { return {kTypeChoiceSet, count, offset, slot}; }
Var eventVar(uint16_t offset, uint16_t slot) { return {kTypeEvent, 25, offset, slot}; }

Bytes reference(const Var& v) { return referenceWithTag(item::kVariable, v); }

Bytes listItemReference(const Var& list, uint16_t itemNumber) {
  Bytes b = referenceWithTag(item::kListItem, list);
  b.push_back(item::kUint16);
  putWord(b, itemNumber);
  return b;
}

// The index is a full tag-0 reference, which makes the item 14 bytes long. itemNumberVar has to be
// a 16-bit integer variable; its type is not checked here.
Bytes listItemReference(const Var& list, const Var& itemNumberVar) {
  Bytes b = referenceWithTag(item::kListItem, list);
  append(b, reference(itemNumberVar));
  return b;
}

// --- numbers -------------------------------------------------------------------

Number::Number(double value) {
  // Minus zero is kept out of the integer forms because a 16-bit 0 would lose its sign. NaN fails
  // the first test and infinity the range tests below, so both end up as doubles.
  bool integral = std::trunc(value) == value && !(value == 0 && std::signbit(value));
  // The signed form is tried first: 20 becomes an Int16 item, 40000 a Uint16 item, and 70000,
  // -40000 or 2.5 a double.
  if (integral && value >= -32768 && value <= 32767) {
    items_ = {item::kInt16};
    putWord(items_, uint16_t(int16_t(value)));
  } else if (integral && value > 0 && value <= 65535) {
    items_ = {item::kUint16};
    putWord(items_, uint16_t(value));
  } else {
    *this = doubleLiteral(value);
  }
}

Number Number::doubleLiteral(double value) {
  Number n;
  n.items_ = {item::kDouble};
  n.items_.resize(9);
  storeLE<double>(n.items_.data() + 1, value);
  return n;
}

Number Number::of(const Var& v) {
  Number n;
  n.items_ = reference(v);
  return n;
}

Number Number::item(const Var& list, uint16_t itemNumber) {
  Number n;
  n.items_ = listItemReference(list, itemNumber);
  return n;
}

Number Number::item(const Var& list, const Var& itemNumberVar) {
  Number n;
  n.items_ = listItemReference(list, itemNumberVar);
  return n;
}

// The items are taken unchecked. Binding 1 puts them into a group to the right of an operator and
// to the left of times or divide; to the left of plus or minus they go in as they are.
Number Number::raw(Bytes items) {
  Number n;
  n.items_ = std::move(items);
  n.binding_ = 1;  // grouped whenever it is combined
  return n;
}

// The function item opens its own bracket, so the argument needs no group whatever its binding,
// and the result counts as a single value.
Number Number::function(cards::NumberFunction f, const Number& argument) {
  Number n;
  n.items_ = {item::kFunction, uint8_t(f)};
  append(n.items_, argument.items_);
  n.items_.push_back(item::kCloseGroup);
  return n;
}

Number Number::combine(const Number& a, uint8_t op, const Number& b) {
  const int bind = bindingOf(op);
  Number n;
  // Grouped as written: a looser left side, and a right side that does not
  // bind tighter, go into groups.
  n.items_ = a.binding_ != 0 && a.binding_ < bind ? grouped(a.items_) : a.items_;
  n.items_.push_back(op);
  // An equal binding needs a group on the right but not on the left: 8 - (3 - 1) must keep its
  // group, since 8 - 3 - 1 read from left to right gives 4 instead of 6.
  append(n.items_, b.binding_ != 0 && b.binding_ <= bind ? grouped(b.items_) : b.items_);
  n.binding_ = bind;
  return n;
}

Number operator+(const Number& a, const Number& b) { return Number::combine(a, item::kPlus, b); }
Number operator-(const Number& a, const Number& b) { return Number::combine(a, item::kMinus, b); }
Number operator*(const Number& a, const Number& b) { return Number::combine(a, item::kTimes, b); }
Number operator/(const Number& a, const Number& b) { return Number::combine(a, item::kDivide, b); }

// --- operands ------------------------------------------------------------------

Operand number(const Number& n) { return operandOf(kOperandNumber, n.items()); }

Bytes textLiteralItem(std::string_view literal) {
  // The length has to fit in one byte, so a longer literal silently loses its tail.
  if (literal.size() > 255) literal = literal.substr(0, 255);
  Bytes b{item::kText, uint8_t(literal.size())};
  b.insert(b.end(), literal.begin(), literal.end());
  return b;
}

Bytes characterItem(uint8_t c) { return {item::kSmall, c}; }

Operand text(std::string_view literal) { return operandOf(kOperandText, textLiteralItem(literal)); }
Operand textOf(const Var& v) { return operandOf(kOperandText, reference(v)); }

Operand textItems(std::initializer_list<Bytes> items) {
  Bytes all;
  for (const Bytes& i : items) append(all, i);
  return operandOf(kOperandText, all);
}

Operand choice(uint8_t n) { return operandOf(kOperandChoices, {item::kSmall, n}); }

// Each choice gets its own tag: {1, 3} gives 04 08 01 08 03 FF. An empty list leaves just the kind
// and end bytes.
Operand choices(std::initializer_list<uint8_t> ns) {
  Bytes all;
  for (uint8_t n : ns) append(all, {item::kSmall, n});
  return operandOf(kOperandChoices, all);
}

Operand choicesOf(const Var& v) { return operandOf(kOperandChoices, reference(v)); }

// Event literals carry no end item.
Operand emptyEvent() { return {{kOperandEvent, item::kEventLiteral, kEventLiteralEmpty}}; }

Operand eventLiteral(uint8_t kind, uint16_t value) {
  Operand o{{kOperandEvent, item::kEventLiteral, kind}};
  putWord(o.bytes, value);
  return o;
}

// The menu goes into the high byte of the value, so menu 6, item 2 is the word 0602h, stored as 02
// 06.
Operand menuChoice(uint8_t menu, uint8_t menuItem) {
  return eventLiteral(kEventLiteralMenu, uint16_t(menu << 8 | menuItem));
}

Operand objectEvent(uint16_t objectOffset, uint16_t cardSlot, uint16_t cardOffset) {
  Operand o{{kOperandEvent, item::kEventLiteral, kEventLiteralObject}};
  putWord(o.bytes, objectOffset);
  putWord(o.bytes, cardSlot);
  putWord(o.bytes, cardOffset);
  return o;
}

Operand eventOf(const Var& v) { return operandOf(kOperandEvent, reference(v)); }

// Types without a case of their own, the three number types among them, become number operands.
Operand valueOf(const Var& v) {
  switch (v.type) {
    case kTypeText: return textOf(v);
    case kTypeChoice:
    case kTypeChoiceSet: return choicesOf(v);
    case kTypeEvent: return eventOf(v);
    default: return number(Number::of(v));
  }
}

// --- comparisons and records ---------------------------------------------------

Comparison compare(Operand a, CompareOp op, Operand b) { return Comparison{std::move(a), op, std::move(b), 0}; }

Comparison varIs(const Var& v, CompareOp op, Operand b) { return compare(valueOf(v), op, std::move(b)); }

Comparison menuChoiceIs(const Var& event, uint8_t menu, uint8_t menuItem) {
  return compare(eventOf(event), CompareOp::Equal, menuChoice(menu, menuItem));
}

Comparison padded(Comparison c, size_t bytes) {
  c.paddingBytes = bytes;
  return c;
}

// Each length counts its own two bytes, the operand and the padding, so a reader can step over the
// padding to the operator or the next connector. A choice variable compared with choice(1) has
// operands of 9 and 4 bytes, giving lengths 11 and 6 and 18 bytes in all.
Bytes comparisonBytes(const Comparison& c) {
  Bytes b;
  const size_t pad = c.paddingBytes;
  putWord(b, uint16_t(2 + c.a.bytes.size() + pad));
  append(b, c.a.bytes);
  b.insert(b.end(), pad, 0xEE);
  b.push_back(uint8_t(c.op));
  putWord(b, uint16_t(2 + c.b.bytes.size() + pad));
  append(b, c.b.bytes);
  b.insert(b.end(), pad, 0xEE);
  return b;
}

Condition::Condition(Comparison first) : bytes_(comparisonBytes(first)) {}

// Order matters, as there is no precedence: a.orElse(b).andAlso(c) tests (a or b) and c.
Condition& Condition::andAlso(Comparison next) {
  bytes_.push_back(kConnectorAnd);
  append(bytes_, comparisonBytes(next));
  return *this;
}

Condition& Condition::orElse(Comparison next) {
  bytes_.push_back(kConnectorOr);
  append(bytes_, comparisonBytes(next));
  return *this;
}

// The end mark goes onto a copy, so the condition can still be extended and asked for another
// record afterwards.
Bytes Condition::record(bool endWithWordFFFF) const {
  Bytes b = bytes_;
  if (endWithWordFFFF) putWord(b, 0xFFFF);
  else b.push_back(kConnectorEnd);
  return b;
}

// The length includes its own word: number(Number(20)) is the 5 bytes 01 04 14 00 FF, and the
// record starts with 07 00.
Bytes expressionRecord(const Operand& value) {
  Bytes b;
  putWord(b, uint16_t(2 + value.bytes.size()));
  append(b, value.bytes);
  return b;
}

// The target carries no area slot, so it must be a variable of the current data area, whatever
// target.areaSlot holds.
Assignment assign(const Var& target, const Operand& value) {
  return {expressionRecord(value), AssignTarget{target.offset, target.type, target.size, kWholeVariable}};
}

// Item number FFFFh cannot name an item, because it equals kWholeVariable.
Assignment assignItem(const Var& list, uint16_t itemNumber, const Operand& value) {
  return {expressionRecord(value), AssignTarget{list.offset, list.type, list.size, itemNumber}};
}

}  // namespace tv::data::build

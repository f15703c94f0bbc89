// Records that do not follow the format stop cleanly with failure and never
// read past the record or the data area (run under the address sanitizer).
#include <gtest/gtest.h>

#include <random>

#include "shell_conditions_fixture.h"

namespace tv::shell::conditions_test {
namespace {

using namespace build;

// Well-formed records touching every item kind.
std::vector<Bytes> sampleConditions() {
  const Var event = shellVar("CurrentEvent");
  // These records serve two tests, which cut them short or change their bytes. They must be valid
  // as they stand, so that a failure can be put down to the damage. The third is ended by the word
  // FFFFh. The last compares a text with an event, which is still a well-formed comparison and
  // gives a result.
  return {
      Condition(menuChoiceIs(event, 4, 1)).record(),
      Condition(compare(eventOf(event), CompareOp::Equal, objectEvent(0x50, 0, kCardAt)))
          .orElse(menuChoiceIs(event, 6, 2))
          .record(),
      Condition(
          varIs(textVarAt(kTextAt, 80), CompareOp::Contains, textItems({textLiteralItem("mi"), characterItem('t')})))
          .andAlso(varIs(boxesVar(), CompareOp::SharesAny, choices({1, 3})))
          .record(true),
      Condition(compare(number((Number(2) + Number::of(shellVar("CardCount"))) *
                               Number::function(cards::NumberFunction::SquareRoot, 9)),
                        CompareOp::Less, number(Number::item(numberListVar(), shellVar("HelpTopic")))))
          .record(),
      Condition(compare(textItems({listItemReference(textListVar(), 2)}), CompareOp::NotEqual, emptyEvent())).record(),
  };
}

TEST(ConditionMalformedTest, EveryTruncationFails) {
  MainArea m;
  m.setText(kTextAt, "Smith");
  for (const Bytes& full : sampleConditions()) {
    // The whole record must work first, or the failure of its prefixes would prove nothing.
    ASSERT_TRUE(m.evaluate(full).has_value());
    // Starts at 0, so an empty record has to fail as well and does not count as an empty list that
    // holds.
    for (size_t n = 0; n < full.size(); ++n) {
      Bytes prefix(full.begin(), full.begin() + n);
      // The last byte of a list ended by the word FFFFh may go: a lone FFh
      // then reads as "or" with nothing behind it.
      EXPECT_EQ(m.evaluate(prefix), std::nullopt) << "prefix " << n << " of " << full.size();
    }
  }
  Assignment a = assign(doubleVarAt(kDoubleAt), number(Number(1) + Number::item(numberListVar(), 2) * 3));
  // As with the conditions, the uncut record has to run before its prefixes can be expected to
  // fail.
  ASSERT_TRUE(m.run(a));
  for (size_t n = 0; n < a.record.size(); ++n) {
    // The target stays valid throughout, which leaves the shortened record as the sole reason for
    // failure.
    EXPECT_FALSE(m.run({Bytes(a.record.begin(), a.record.begin() + n), a.target})) << n;
  }
}

TEST(ConditionMalformedTest, BrokenPieces) {
  const Var event = shellVar("CurrentEvent");
  // Puts a comparison together by hand, since the operands to be tested are broken. The layout is
  // the length of a, a, the operator, the length of b, b, and a zero byte that ends the list. Each
  // length counts its own two bytes as well, hence the size plus 2.
  auto comparisonOf = [](Bytes a, uint8_t op, Bytes b) {
    Bytes r;
    r.push_back(uint8_t(a.size() + 2));
    r.push_back(0);
    r.insert(r.end(), a.begin(), a.end());
    r.push_back(op);
    r.push_back(uint8_t(b.size() + 2));
    r.push_back(0);
    r.insert(r.end(), b.begin(), b.end());
    r.push_back(0);
    return r;
  };
  // A valid operand for the other side, so that a row fails because of its broken part alone.
  const Bytes one = number(1).bytes;
  Bytes deep;
  deep.push_back(kOperandNumber);
  for (int i = 0; i < 200; ++i) deep.push_back(item::kOpenGroup);
  deep.insert(deep.end(), {item::kInt16, 1, 0});
  for (int i = 0; i < 200; ++i) deep.push_back(item::kCloseGroup);
  deep.push_back(item::kEnd);

  // The first rows are written out in bytes because their lengths are what is wrong. A length of 1
  // is less than the two bytes of the length itself, and 200 points far behind the record's end.
  // Most other rows keep the frame and break an operand.
  struct Row {
    const char* what;
    Bytes record;
  } rows[] = {
      {"a below 2", {1, 0, 0x12, 2, 0, 0}},
      {"a beyond the record", {200, 0, 1, 0xFF, 0x12, 4, 0, 1, 0xFF, 0}},
      {"b beyond the record", {5, 0, 1, 0xFF, 0xEE, 0x12, 200, 0, 1, 0xFF, 0}},
      {"empty operand", comparisonOf({}, 0x12, one)},
      {"operand without its end", comparisonOf({kOperandNumber, item::kInt16, 1, 0}, 0x12, one)},
      {"two values in a row",
       comparisonOf({kOperandNumber, item::kInt16, 1, 0, item::kInt16, 2, 0, item::kEnd}, 0x12, one)},
      {"operator without a right value",
       comparisonOf({kOperandNumber, item::kInt16, 1, 0, item::kPlus, item::kEnd}, 0x12, one)},
      {"two operators",
       comparisonOf({kOperandNumber, item::kInt16, 1, 0, item::kPlus, item::kTimes, item::kInt16, 1, 0, item::kEnd},
                    0x12, one)},
      {"unknown item", comparisonOf({kOperandNumber, 0x42, item::kEnd}, 0x12, one)},
      {"function code 7",
       comparisonOf({kOperandNumber, item::kFunction, 7, item::kInt16, 1, 0, item::kCloseGroup, item::kEnd}, 0x12,
                    one)},
      {"groups nested too deep", comparisonOf(deep, 0x12, one)},
      {"double literal cut short", comparisonOf({kOperandNumber, item::kDouble, 0, 0, item::kEnd}, 0x12, one)},
      {"text literal longer than its operand",
       comparisonOf({kOperandText, item::kText, 50, 'a', item::kEnd}, 0x12, text("a").bytes)},
      {"reference cut short",
       comparisonOf({kOperandText, item::kVariable, kTypeText, 80, 0, item::kEnd}, 0x12, text("a").bytes)},
      {"variable beyond the area", comparisonOf(textOf(textVarAt(4090, 80)).bytes, 0x12, text("a").bytes)},
      {"number beyond the area", comparisonOf(number(Number::of(doubleVarAt(4092))).bytes, 0x12, one)},
      {"event beyond the area", comparisonOf(eventOf(eventVar(4080)).bytes, 0x12, emptyEvent().bytes)},
      {"set beyond the area", comparisonOf(choicesOf(choiceSetVar(4095, 32)).bytes, 0x12, choice(1).bytes)},
      {"list header beyond the area", comparisonOf(number(Number::item(int16Var(4090), 1)).bytes, 0x12, one)},
      {"index variable beyond the area",
       comparisonOf(number(Number::item(numberListVar(), int16Var(4095))).bytes, 0x12, one)},
      {"event literal cut short", comparisonOf(eventOf(event).bytes, 0x12, {kOperandEvent, item::kEventLiteral, 2, 1})},
      {"object literal cut short",
       comparisonOf(eventOf(event).bytes, 0x12, {kOperandEvent, item::kEventLiteral, 1, 0x50, 0, 0, 0})},
      {"object literal's card beyond the area",
       comparisonOf(eventOf(event).bytes, 0x12, objectEvent(0x50, 0, 4070).bytes)},
      {"unknown item in an event",
       comparisonOf(eventOf(event).bytes, 0x12, {kOperandEvent, item::kSmall, 1, item::kEnd})},
      {"connector at the very end",
       [] {
         Bytes r = Condition(compare(number(1), CompareOp::Equal, number(1))).record();
         // The last byte was the zero that ends the list. As "and" it promises another comparison
         // where the record is already over.
         r.back() = kConnectorAnd;
         return r;
       }()},
  };
  MainArea m;
  // Expects a failure, not false: a caller has to be able to tell a broken record from a condition
  // that does not hold.
  for (const Row& r : rows) EXPECT_EQ(m.evaluate(r.record), std::nullopt) << r.what;

  // Expression records: a length below the operand or beyond the record.
  Bytes tooShort = {2, 0};
  // The record is just its length word, 2, with no operand behind it.
  EXPECT_FALSE(m.run({tooShort, AssignTarget{kDoubleAt, kTypeDouble, 8}}));
  Bytes overlong = expressionRecord(number(5));
  overlong[0] = 0xFF;  // the record's length is taken only up to its end
  EXPECT_TRUE(m.run({overlong, AssignTarget{kDoubleAt, kTypeDouble, 8}}));
  // Shows that the value really was stored, and leaves the 5 that the last check relies on.
  EXPECT_EQ(m.getDouble(kDoubleAt), 5);
  Bytes shortened = expressionRecord(number(Number(5) + 6));
  shortened[0] = 6;  // cuts the operand before its end item
  EXPECT_FALSE(m.run({shortened, AssignTarget{kDoubleAt, kTypeDouble, 8}}));
  // The failed run must not have touched the target: it still holds the 5 of the run before, and
  // neither 11 nor a partial result.
  EXPECT_EQ(m.getDouble(kDoubleAt), 5);
}

TEST(ConditionMalformedTest, RandomMutationsStayInBounds) {
  // A fixed seed gives the same sequence in each run, so a failure can be repeated.
  std::mt19937 rng(31);
  // One area is kept for all rounds. Assignments that succeed change it, so later records also
  // meet list headers, texts and numbers that no longer look as they were set up.
  MainArea m;
  m.setText(kTextAt, "Smith");
  std::vector<Bytes> samples = sampleConditions();
  // The targets cover a double, a text, a line of a text list and a set, which store their values
  // in different ways.
  std::vector<Assignment> assignments = {
      assign(doubleVarAt(kDoubleAt), number(Number(1) + Number::item(numberListVar(), 2) * 3)),
      assign(textVarAt(kTextAt, 80), textItems({textLiteralItem("abc"), reference(textVarAt(kShortTextAt, 10))})),
      assignItem(textListVar(), 2, text("line")),
      assign(boxesVar(), choices({1, 2, 12})),
  };
  for (int round = 0; round < 20000; ++round) {
    // Works on a copy, so damage does not pile up over the rounds and most of the record's
    // structure stays intact.
    Bytes r = samples[rng() % samples.size()];
    int edits = 1 + int(rng() % 4);
    for (int e = 0; e < edits; ++e) r[rng() % r.size()] = uint8_t(rng());
    // About one round in four also cuts the record, to anything from nothing to one byte less.
    // This has to follow the edits, because an empty record would leave them dividing by a size of
    // zero.
    if (rng() % 4 == 0) r.resize(rng() % r.size());
    (void)m.evaluate(r);

    Assignment a = assignments[rng() % assignments.size()];
    for (int e = 0; e < edits; ++e) a.record[rng() % a.record.size()] = uint8_t(rng());
    // About one round in eight moves the target to any offset in the area, including the last
    // bytes, where it may not fit.
    if (rng() % 8 == 0) a.target.offset = uint16_t(rng() % MainArea::kBytes);
    (void)m.run(a);
  }
  // The results are ignored, as a changed record may still be valid. The test passes by getting
  // here without the address sanitizer stopping it.
  SUCCEED();
}

}  // namespace
}  // namespace tv::shell::conditions_test

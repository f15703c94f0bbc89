// Evaluating condition lists (service 31h) and assignments (service 32h).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/arena.h"
#include "shell_conditions_fixture.h"

namespace tv::shell::conditions_test {
namespace {

using namespace build;

// Checks the evaluator by building records with the condition builder, running them against the
// bytes of a data area and comparing what comes back. Results of the table tests are turned into
// strings, so that one table can hold truth values, numbers and texts side by side. Numeric
// expressions have no direct result here: they are assigned to a double in the area and read back
// from it. Where a test keeps one area over several steps, later steps build on what earlier ones
// stored, so their order matters. The last test replaces the plain area with arena blocks, to
// follow references from one block into another.
std::string truth(bool b) { return b ? "true" : "false"; }
std::string number(double v) {
  // Seventeen significant digits identify a double exactly, so equal strings mean equal values,
  // and -0 prints differently from 0. The longest output, such as -1.7976931348623157e+308, has 24
  // characters and fits with its NUL.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

const Var kEvent = shellVar("CurrentEvent");

// Runs an assignment to a double and reports the value stored.
std::string evaluated(const MainArea& m, const Number& n) {
  // An ASSERT cannot stand in a function that returns a value, so a failed run is only recorded
  // here. The function then goes on and returns whatever the double held before.
  EXPECT_TRUE(m.run(assign(doubleVarAt(kDoubleAt), build::number(n))));
  return number(m.getDouble(kDoubleAt));
}

struct Case {
  const char* what;
  // Receives an area whose bytes are still zero, puts the row's data into it and returns the
  // result as text. The area is const, but its bytes can still be written through it.
  std::function<std::string(const MainArea&)> got;
  std::string expected;
};

TEST(ConditionEvalTest, EdgeCases) {
  // The records are built once and shared by the rows below. They hold the operands and not the
  // event, so the same bytes can be evaluated against whatever event a row sets.
  const Bytes retrieve = Condition(menuChoiceIs(kEvent, 4, 1)).record();
  const Bytes notLeave = Condition(compare(eventOf(kEvent), CompareOp::NotEqual, menuChoice(6, 2))).record();
  // The literal names the object 50h and the place of a card, not the card's name. The name is
  // read when the record is evaluated, so a row may place the card after this record has been
  // built.
  const Bytes isNoYesCancelButton =
      Condition(compare(eventOf(kEvent), CompareOp::Equal, objectEvent(0x50, 0, kCardAt))).record();
  // The same comparison with the card taken from the second place, so a row can give that card a
  // name that differs from the event's.
  const Bytes isOtherCardButton =
      Condition(compare(eventOf(kEvent), CompareOp::Equal, objectEvent(0x50, 0, kOtherCardAt))).record();
  const Var state = shellVar("CardfileState");
  const Var boxes = boxesVar();
  const Var text = textVarAt(kTextAt, 80);
  // Captures the variable by reference and reads the text only when the record is evaluated. A row
  // must therefore set the text before it calls holds, not before it builds the record.
  auto textIs = [&](CompareOp op, const char* literal) {
    return Condition(varIs(text, op, build::text(literal))).record();
  };
  auto doublesCompare = [](double a, CompareOp op, double b) {
    return Condition(compare(build::number(Number::doubleLiteral(a)), op, build::number(Number::doubleLiteral(b))))
        .record();
  };

  // The lambdas refer to the records and variables above, so the table must be run before this
  // test returns.
  const Case cases[] = {
      // The command table's condition for (4, 1).
      {"(4,1) against (4,1)",
       [&](const MainArea& m) {
         // A menu event is kind 2 with the menu in the high byte and the item in the low byte:
         // (4,1) becomes the word 0401h.
         m.setMenuEvent(4, 1);
         return truth(m.holds(retrieve));
       },
       "true"},
      {"(4,1) against (4,2)",
       [&](const MainArea& m) {
         m.setMenuEvent(4, 2);
         return truth(m.holds(retrieve));
       },
       "false"},
      {"(4,1) against a key with the same word",
       [&](const MainArea& m) {
         // The word 0401h is that of (4,1), but the kind is 3 instead of 2. Comparing the word
         // alone would wrongly report a match.
         m.setEvent(kCurrentEvent, 3, 0x0401);
         return truth(m.holds(retrieve));
       },
       "false"},
      {"(4,1) against a key",
       [&](const MainArea& m) {
         m.setEvent(kCurrentEvent, 3, 0x1C0D);
         return truth(m.holds(retrieve));
       },
       "false"},
      // Not equal to (6, 2).
      {"not (6,2): empty event",
       [&](const MainArea& m) {
         // Kind and word both differ from the literal. An event with nothing in it still gives an
         // answer to "not equal" and is not treated as a failure.
         m.setEvent(kCurrentEvent, 0, 0);
         return truth(m.holds(notLeave));
       },
       "true"},
      {"not (6,2): Esc",
       [&](const MainArea& m) {
         m.setEvent(kCurrentEvent, 0, 0x011B);
         return truth(m.holds(notLeave));
       },
       "true"},
      {"not (6,2): (6,1)",
       [&](const MainArea& m) {
         m.setMenuEvent(6, 1);
         return truth(m.holds(notLeave));
       },
       "true"},
      {"not (6,2): object",
       [&](const MainArea& m) {
         // 0602h is the word of (6,2), so the kind alone makes this event unequal.
         m.setEvent(kCurrentEvent, 1, 0x0602);
         return truth(m.holds(notLeave));
       },
       "true"},
      {"not (6,2): (6,2)",
       [&](const MainArea& m) {
         // The one event that "not equal" must reject, as both its kind and its word match the
         // literal.
         m.setMenuEvent(6, 2);
         return truth(m.holds(notLeave));
       },
       "false"},
      // Object events and the card's name.
      {"object of No Yes Cancel",
       [&](const MainArea& m) {
         m.placeCard(kCardAt, "No Yes Cancel");
         m.setEvent(kCurrentEvent, 1, 0x50, "No Yes Cancel");
         return truth(m.holds(isNoYesCancelButton));
       },
       "true"},
      {"same card, another object",
       [&](const MainArea& m) {
         m.placeCard(kCardAt, "No Yes Cancel");
         // The name matches and the object does not: 80h against 50h. Both have to agree.
         m.setEvent(kCurrentEvent, 1, 0x80, "No Yes Cancel");
         return truth(m.holds(isNoYesCancelButton));
       },
       "false"},
      {"card sharing its first bytes",
       [&](const MainArea& m) {
         // The two names share "No " and part at the fourth byte, so a comparison of just the
         // first bytes would be fooled.
         m.placeCard(kOtherCardAt, "No Cards Msg");
         m.setEvent(kCurrentEvent, 1, 0x50, "No Yes Cancel");
         return truth(m.holds(isOtherCardButton));
       },
       "false"},
      {"card differing in one byte",
       [&](const MainArea& m) {
         // Only the byte at index 11 differs, "a" for "e", near the end of the 13 characters.
         m.placeCard(kOtherCardAt, "No Yes Cancal");
         m.setEvent(kCurrentEvent, 1, 0x50, "No Yes Cancel");
         return truth(m.holds(isOtherCardButton));
       },
       "false"},
      {"name bytes after the NUL count",
       [&](const MainArea& m) {
         m.placeCard(kCardAt, "No Yes Cancel");
         // The name field starts 16 bytes into the card and is 16 bytes long, so this is its last
         // byte. The name ends at index 12, yet the x at index 15 makes the fields unequal: the
         // comparison covers the whole field and does not stop at the NUL. It has to be written
         // after placeCard, which clears these bytes.
         m.at(kCardAt + 16 + 15)[0] = 'x';
         m.setEvent(kCurrentEvent, 1, 0x50, "No Yes Cancel");
         return truth(m.holds(isNoYesCancelButton));
       },
       "false"},
      // Choices.
      {"single choice 2 = 2",
       [&](const MainArea& m) {
         // A single-choice variable holds the number of the choice itself, here 2, while a set
         // holds one bit for each choice.
         m.vars().cardfileState() = 2;
         return truth(m.holds(Condition(varIs(state, CompareOp::Equal, choice(2))).record()));
       },
       "true"},
      {"single choice 2 = 1",
       [&](const MainArea& m) {
         m.vars().cardfileState() = 2;
         return truth(m.holds(Condition(varIs(state, CompareOp::Equal, choice(1))).record()));
       },
       "false"},
      {"{1,3} includes 3",
       [&](const MainArea& m) {
         *m.at(kBoxesAt) = 0b101;
         // Choice n is bit n - 1, so 101b is the set {1,3} and choice 3 asks for 100b, which is
         // contained in it.
         return truth(m.holds(Condition(varIs(boxes, CompareOp::IncludesAll, choice(3))).record()));
       },
       "true"},
      {"{1,3} shares with {3,4}",
       [&](const MainArea& m) {
         *m.at(kBoxesAt) = 0b101;
         // 101b and 1100b have bit 2 in common. One shared choice is enough, even though 4 is
         // missing from the variable.
         return truth(m.holds(Condition(varIs(boxes, CompareOp::SharesAny, choices({3, 4}))).record()));
       },
       "true"},
      {"{1,3} = {3}",
       [&](const MainArea& m) {
         *m.at(kBoxesAt) = 0b101;
         // Equality wants the same set: 101b is not 100b, although it includes it.
         return truth(m.holds(Condition(varIs(boxes, CompareOp::Equal, choice(3))).record()));
       },
       "false"},
      // Texts.
      {"Smith = SMITH",
       [&](const MainArea& m) {
         m.setText(kTextAt, "Smith");
         return truth(m.holds(textIs(CompareOp::Equal, "SMITH")));
       },
       "true"},
      {"Smith contains MIT",
       [&](const MainArea& m) {
         m.setText(kTextAt, "Smith");
         return truth(m.holds(textIs(CompareOp::Contains, "MIT")));
       },
       "true"},
      {"A[ = a{",
       [&](const MainArea& m) {
         // "[" is 5Bh and "{" is 7Bh, 20h apart just like "A" and "a". Folding case by that bit
         // alone would make these texts equal; only letters may be folded.
         m.setText(kTextAt, "A[");
         return truth(m.holds(textIs(CompareOp::Equal, "a{")));
       },
       "false"},
      {"A[ <> a{",
       [&](const MainArea& m) {
         m.setText(kTextAt, "A[");
         return truth(m.holds(textIs(CompareOp::NotEqual, "a{")));
       },
       "true"},
      // Numbers.
      {"-4 < -2", [&](const MainArea& m) { return truth(m.holds(doublesCompare(-4, CompareOp::Less, -2))); }, "true"},
      {"-4 > -2", [&](const MainArea& m) { return truth(m.holds(doublesCompare(-4, CompareOp::Greater, -2))); },
       "false"},
      {"7 - 2 - 1", [&](const MainArea& m) { return evaluated(m, Number(7) - 2 - 1); }, "4"},
      {"2 + 3 x 4", [&](const MainArea& m) { return evaluated(m, Number(2) + Number(3) * 4); }, "14"},
      {"8 / 2 / 2", [&](const MainArea& m) { return evaluated(m, Number(8) / 2 / 2); }, "2"},
      // Assignments converting to integers.
      {"7.9 to a 16-bit integer",
       [&](const MainArea& m) {
         // This row and the next fix the rounding: towards minus infinity, not towards zero. 7.9
         // gives 7 and -7.1 gives -8, where a plain C++ cast would give -7.
         EXPECT_TRUE(m.run(assign(shellVar("HelpTopic"), build::number(7.9))));
         return std::to_string(m.vars().helpTopic());
       },
       "7"},
      {"-7.1 to a 16-bit integer",
       [&](const MainArea& m) {
         EXPECT_TRUE(m.run(assign(shellVar("HelpTopic"), build::number(-7.1))));
         return std::to_string(m.vars().helpTopic());
       },
       "-8"},
      {"100 characters into a text of 80",
       [&](const MainArea& m) {
         std::string hundred;
         for (int i = 0; i < 100; ++i) hundred += char('A' + i % 26);
         // The text occupies 81 bytes, with characters at 0 to 79 and the NUL at 80. The area
         // starts zeroed, so without this mark a stray zero written behind the variable would go
         // unnoticed.
         m.at(kTextAt + 81)[0] = 0x5A;  // the byte behind the variable
         EXPECT_TRUE(m.run(assign(text, build::text(hundred))));
         EXPECT_EQ(m.at(kTextAt)[80], 0);  // its own terminator stays
         EXPECT_EQ(m.at(kTextAt)[81], 0x5A);
         return std::string(reinterpret_cast<const char*>(m.at(kTextAt)));
       },
       [] {
         // Runs at once while the table is built and gives the first 80 of the same 100 letters.
         std::string s;
         for (int i = 0; i < 80; ++i) s += char('A' + i % 26);
         return s;
       }()},
  };
  for (const Case& c : cases) {
    // A new zeroed area for each row, so no row sees the event, card or text of another.
    MainArea m;
    EXPECT_EQ(c.got(m), c.expected) << c.what;
  }
}

TEST(ConditionEvalTest, ConnectorsLeftToRightWithoutShortCut) {
  MainArea m;
  auto yes = [] { return compare(build::number(1), CompareOp::Equal, build::number(1)); };
  auto no = [] { return compare(build::number(1), CompareOp::Equal, build::number(2)); };
  // ((true or false) and false) = false; with precedence it would be true.
  EXPECT_EQ(m.evaluate(Condition(yes()).orElse(no()).andAlso(no()).record()), false);
  // ((false and true) or true) = true.
  EXPECT_EQ(m.evaluate(Condition(no()).andAlso(yes()).orElse(yes()).record()), true);
  // Any non-zero byte but 1Dh is or; the word FFFFh ends the list.
  Bytes r = Condition(no()).andAlso(yes()).record(true);
  // The byte behind the first comparison is its connector. As "and" the list would give false and
  // true = false; with 42h in its place the result is true, so the byte was taken as "or".
  r[comparisonBytes(no()).size()] = 0x42;
  EXPECT_EQ(m.evaluate(r), true);
  // Every comparison is evaluated: a malformed one behind a false "and"
  // still fails the list.
  Bytes broken =
      Condition(no()).andAlso(compare(build::number(1), CompareOp::Equal, Operand{{1, 0x11, 0xFF}})).record();
  // This needs evaluate and not holds: holds turns a failure into false, which is also what a
  // skipped second comparison would give.
  EXPECT_EQ(m.evaluate(broken), std::nullopt);
}

TEST(ConditionEvalTest, PaddingIsNeverRead) {
  MainArea m;
  m.setMenuEvent(2, 7);
  // The second comparison is found only if the padding of the first has been stepped over
  // correctly. The two lengths, 5 and 3, differ so that no fixed step can work for both.
  EXPECT_TRUE(
      m.holds(Condition(padded(menuChoiceIs(kEvent, 2, 7), 5)).orElse(padded(menuChoiceIs(kEvent, 1, 1), 3)).record()));
  EXPECT_FALSE(m.holds(Condition(padded(menuChoiceIs(kEvent, 2, 8), 5)).record()));
}

TEST(ConditionEvalTest, TextRules) {
  struct Row {
    const char* a;
    CompareOp op;
    const char* b;
    bool expected;
  } rows[] = {
      {"Smith", CompareOp::NotEqual, "SMITH", false},
      {"Smith", CompareOp::Less, "Smyth", true},  // unequal texts: every code below 18h but 12h
      {"Smith", CompareOp::Greater, "Smyth", true},
      {"Smith", CompareOp::IncludesAll, "Smyth", false},
      {"Smith", CompareOp::Less, "smith", false},  // equal: only 12h
      {"blacksmith", CompareOp::Contains, "SMI", true},
      {"blacksmith", CompareOp::ContainedIn, "SMI", false},
      {"SMI", CompareOp::ContainedIn, "blacksmith", true},
      {"smsmith", CompareOp::Contains, "smi", true},  // resumes after a false start
      {"Smith", CompareOp::Contains, "Smith", true},
      {"Smith", CompareOp::Contains, "Smithy", false},
      {"Smith", CompareOp::Contains, "", true},
      {"", CompareOp::Contains, "a", false},
      {"x{y", CompareOp::Contains, "[Y", false},  // no case folding outside the letters
      {"x@y", CompareOp::Contains, "`", false},
      {"Ab", CompareOp::Equal, "Ab ", false},
      {"", CompareOp::Equal, "", true},
  };
  // One area serves the whole table because the rows compare literals and take nothing from the
  // area.
  MainArea m;
  for (const Row& r : rows) {
    EXPECT_EQ(m.holds(Condition(compare(text(r.a), r.op, text(r.b))).record()), r.expected)
        << r.a << " " << int(r.op) << " " << r.b;
  }
  // Operands under test are cut at 79 characters.
  EXPECT_TRUE(
      m.holds(Condition(compare(text(std::string(79, 'q') + "A"), CompareOp::Equal, text(std::string(79, 'q') + "B")))
                  .record()));
  // Items of a text: references, characters, literals; other items skipped.
  m.setText(kShortTextAt, "ab");
  // The reference gives "ab", the character "-" and the literal "cd". The plus sign and the number
  // 300 between them add nothing but must be stepped over by their proper lengths, or "cd" would
  // be lost. Equality ignores case, so "ab-cd" matches "AB-CD".
  Operand joined = textItems({reference(textVarAt(kShortTextAt, 10)),
                              characterItem('-'),
                              {item::kPlus},
                              Number(300).items(),
                              textLiteralItem("cd")});
  EXPECT_TRUE(m.holds(Condition(compare(joined, CompareOp::Equal, text("AB-CD"))).record()));
  // A one-character variable gives exactly that character.
  m.setText(kShortTextAt, "xyz");
  // Behind the x comes a y and no NUL, so the declared length of 1 has to end the text.
  EXPECT_TRUE(m.holds(Condition(compare(textOf(textVarAt(kShortTextAt, 1)), CompareOp::Equal, text("x"))).record()));
}

// These rules differ from the C++ operators. Equality goes by the bytes, so 0.0 and -0.0 are
// unequal and are ordered by their sign, while a NaN equals an identical NaN. Containment has no
// meaning for numbers and gives false.
TEST(ConditionEvalTest, NumberRules) {
  struct Row {
    double a;
    CompareOp op;
    double b;
    bool expected;
  } rows[] = {
      {0.0, CompareOp::Equal, -0.0, false},
      {0.0, CompareOp::NotEqual, -0.0, true},
      {0.0, CompareOp::Greater, -0.0, true},
      {-0.0, CompareOp::Less, 0.0, true},
      {-0.0, CompareOp::GreaterOrEqual, 0.0, false},
      {3, CompareOp::LessOrEqual, 3, true},
      {3, CompareOp::GreaterOrEqual, 3, true},
      {NAN, CompareOp::Equal, NAN, true},  // identical bytes
      {NAN, CompareOp::Less, 1, false},
      {NAN, CompareOp::NotEqual, 1, true},
      {1, CompareOp::Contains, 1, false},
  };
  MainArea m;
  for (const Row& r : rows) {
    // Double literals carry the sign of a zero and the bytes of a NaN, which an integer item could
    // not hold.
    Bytes rec =
        Condition(compare(build::number(Number::doubleLiteral(r.a)), r.op, build::number(Number::doubleLiteral(r.b))))
            .record();
    EXPECT_EQ(m.holds(rec), r.expected) << r.a << " " << int(r.op) << " " << r.b;
  }
  // Integer variables are read by their size and compared as doubles.
  m.vars().cardCount() = 70000;
  // A negative value shows that the sign is kept: the same two bytes read as unsigned would be
  // 65533.
  m.vars().helpTopic() = -3;
  EXPECT_TRUE(m.holds(
      Condition(varIs(shellVar("CardCount"), CompareOp::Greater, build::number(Number::of(shellVar("HelpTopic")))))
          .record()));
  EXPECT_TRUE(m.holds(Condition(varIs(shellVar("CardCount"), CompareOp::Equal, build::number(70000))).record()));
  EXPECT_TRUE(m.holds(Condition(varIs(shellVar("HelpTopic"), CompareOp::Equal, build::number(-3))).record()));
}

TEST(ConditionEvalTest, NumberExpressions) {
  using F = cards::NumberFunction;
  struct Row {
    const char* what;
    // Written with C++ operators, an expression is grouped by C++ precedence. Leading signs, the
    // empty expression and other unusual orders are given as raw items instead. For 1 + 2 x 3 - 4
    // / 2 the evaluator has to reach 1 + 6 - 2 = 5.
    Number expr;
    double expected;
  } rows[] = {
      {"(2 + 3) x 4", (Number(2) + 3) * 4, 20},
      {"2 x (3 + 4) - 1", Number(2) * (Number(3) + 4) - 1, 13},
      {"7 - (2 - 1)", Number(7) - (Number(2) - 1), 6},
      {"1 + 2 x 3 - 4 / 2", Number(1) + Number(2) * 3 - Number(4) / 2, 5},
      {"leading minus: -2 x 3", Number::raw({item::kMinus, item::kInt16, 2, 0, item::kTimes, item::kInt16, 3, 0}), -6},
      {"leading minus: -2 + 3", Number::raw({item::kMinus, item::kInt16, 2, 0, item::kPlus, item::kInt16, 3, 0}), 1},
      {"leading plus", Number::raw({item::kPlus, item::kInt16, 5, 0}), 5},
      {"unsigned literal", Number(60000), 60000},
      {"signed literal", Number(-32768), -32768},
      {"double literal", Number(0.25), 0.25},
      {"sqrt(16) + 1", Number::function(F::SquareRoot, 16) + 1, 5},
      {"2 x ln(e)", Number(2) * Number::function(F::NaturalLog, Number(M_E)), 2},
      {"log10(10 x 10)", Number::function(F::Log10, Number(10) * 10), 2},
      {"cos(0)", Number::function(F::Cosine, 0), 1},
      {"1 / 0", Number(1) / 0, INFINITY},
      {"empty expression", Number::raw({}), 0},
      {"5 - 0 stays 5", Number(5) - 0, 5},
  };
  for (const Row& r : rows) {
    MainArea m;
    EXPECT_EQ(evaluated(m, r.expr), number(r.expected)) << r.what;
  }
  // 0 - 0 is +0: the zero is not negated.
  MainArea m;
  // The left value is -0.0 to tell two ways of subtracting apart. Adding a negated zero would give
  // -0.0 + -0.0 = -0.0; leaving the zero as it is gives -0.0 + 0.0 = +0.0.
  m.setDouble(kSecondDoubleAt, -0.0);
  evaluated(m, Number::of(doubleVarAt(kSecondDoubleAt)) - 0);
  // The sign bit has to be asked for, since -0.0 == 0.0 is true in C++.
  EXPECT_FALSE(std::signbit(m.getDouble(kDoubleAt)));
  // A close item at the top ends the expression; the rest is not read.
  EXPECT_EQ(evaluated(m, Number::raw({item::kInt16, 9, 0, item::kCloseGroup, 0x77})), "9");
}

TEST(ConditionEvalTest, AssignmentTargets) {
  MainArea m;
  // A single choice receives the byte; a set its bits.
  ASSERT_TRUE(m.run(assign(shellVar("LinkState"), choice(3))));
  EXPECT_EQ(m.vars().linkState(), 3);
  ASSERT_TRUE(m.run(assign(boxesVar(), choices({1, 9, 12}))));
  // Choice 1 is bit 0 of the first byte. Choices 9 and 12 are bits 0 and 3 of the second, together
  // 09h.
  EXPECT_EQ(m.at(kBoxesAt)[0], 0x01);
  EXPECT_EQ(m.at(kBoxesAt)[1], 0x09);
  // A choice above the set's size is taken as its last choice.
  ASSERT_TRUE(m.run(assign(boxesVar(), choice(40))));
  // The set has 12 choices, so 40 becomes 12, which is bit 3 of the second byte. The 01h left by
  // choice 9 is gone: an assignment replaces the set and does not add to it.
  EXPECT_EQ(m.at(kBoxesAt)[1], 0x08);
  // A set into a single choice: its first byte.
  ASSERT_TRUE(m.run(assign(shellVar("SearchState"), choicesOf(boxesVar()))));
  EXPECT_EQ(m.vars().searchState(), 0x00);
  *m.at(kBoxesAt) = 0x05;
  ASSERT_TRUE(m.run(assign(shellVar("SearchState"), choicesOf(boxesVar()))));
  // The byte is copied as it is. 05h, the set {1,3}, is not turned back into a choice number.
  EXPECT_EQ(m.vars().searchState(), 0x05);
  // A single-choice variable into a set.
  m.vars().protectStatus() = 4;
  ASSERT_TRUE(m.run(assign(boxesVar(), choicesOf(shellVar("ProtectStatus")))));
  // In this direction the number is converted: choice 4 becomes bit 3, or 08h.
  EXPECT_EQ(m.at(kBoxesAt)[0], 0x08);

  // Events: literals and copies.
  ASSERT_TRUE(m.run(assign(shellVar("NextCardEvent"), menuChoice(2, 1))));
  EXPECT_EQ(m.at(kNextCardEvent)[0], 2);
  // The word follows the kind byte with its low byte first, so menu 2, item 1 reads back as 0201h.
  EXPECT_EQ(loadLE<uint16_t>(m.at(kNextCardEvent + 1)), 0x0201);
  ASSERT_TRUE(m.run(assign(kEvent, eventOf(shellVar("NextCardEvent")))));
  EXPECT_EQ(std::memcmp(m.at(kCurrentEvent), m.at(kNextCardEvent), 25), 0);

  // 32-bit targets keep all 32 bits; beyond the range they saturate.
  ASSERT_TRUE(m.run(assign(shellVar("CardNumber"), build::number(Number(70000) * 3 + 0.5))));
  // 70000 x 3 + 0.5 is 210000.5, which is rounded down and is too large for 16 bits.
  EXPECT_EQ(m.vars().cardNumber(), 210000);
  ASSERT_TRUE(m.run(assign(shellVar("CardNumber"), build::number(Number(1e10)))));
  EXPECT_EQ(m.vars().cardNumber(), 2147483647);
  // 16-bit targets keep the low 16 bits.
  ASSERT_TRUE(m.run(assign(shellVar("HelpTopic"), build::number(40000))));
  // 40000 is 9C40h; taken as a signed 16-bit value this is 40000 - 65536 = -25536. Unlike the
  // wider target, this one wraps.
  EXPECT_EQ(m.vars().helpTopic(), -25536);

  // A text target larger than the scratch buffer gets 80 characters and the NUL.
  std::memset(m.at(kTextAt), 'z', 120);
  ASSERT_TRUE(m.run({expressionRecord(text(std::string(200, 'k'))), AssignTarget{kTextAt, kTypeText, 200}}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.at(kTextAt))), std::string(80, 'k'));
  EXPECT_EQ(m.at(kTextAt)[81], 'z');

  // Targets outside the area store nothing.
  EXPECT_FALSE(m.run({expressionRecord(build::number(1)), AssignTarget{MainArea::kBytes - 4, kTypeDouble, 8}}));
  EXPECT_FALSE(m.run({expressionRecord(build::number(1)), AssignTarget{0xFFFF, kTypeInt16, 2}}));
  // A target of no bytes, even in a data area of none, takes nothing.
  const build::Bytes record = expressionRecord(text("abc"));
  for (uint8_t type : {kTypeText, kTypeDouble, kTypeInt32})
    EXPECT_TRUE(assignExpression(record, AssignTarget{0, type, 0}, DataAreas{{}, m.span(), nullptr}));
}

TEST(ConditionEvalTest, ListItems) {
  MainArea m;
  // A 16-bit number list: 3 items of capacity 6.
  cards::ListHeader numbers(m.at(kNumberListAt), 16);
  // The count and the capacity are in items and the data length is in bytes: 3 items of 2 bytes
  // make 6. The items start behind the 16-byte header.
  numbers.lineCount() = 3;
  numbers.dataLength() = 6;
  numbers.capacity() = 6;
  for (int i = 0; i < 3; ++i) storeLE<int16_t>(m.at(kNumberListAt + 16 + 2 * i), int16_t(10 * (i + 1)));
  const Var list = numberListVar();
  EXPECT_EQ(evaluated(m, Number::item(list, 2)), "20");
  EXPECT_EQ(evaluated(m, Number::item(list, 0)), "10");  // item 0 is item 1
  EXPECT_EQ(evaluated(m, Number::item(list, 5)), "0");   // beyond the last
  m.vars().helpTopic() = 3;
  EXPECT_EQ(evaluated(m, Number::item(list, shellVar("HelpTopic"))), "30");
  // An index of neither form: item 1, seven bytes long.
  Bytes odd = listItemReference(list, 2);
  odd.resize(7);
  EXPECT_EQ(evaluated(m, Number::raw(odd)), "10");

  // Assigning item 5 extends the list with empty items first.
  ASSERT_TRUE(m.run(assignItem(list, 5, build::number(-7.5))));
  // The list had 3 items. Item 4 is added as 0 and item 5 takes -7.5 rounded down to -8, so count
  // and data length become 5 and 10.
  EXPECT_EQ(numbers.lineCount(), 5);
  EXPECT_EQ(numbers.dataLength(), 10);
  EXPECT_EQ(loadLE<int16_t>(m.at(kNumberListAt + 16 + 8)), -8);
  EXPECT_EQ(loadLE<int16_t>(m.at(kNumberListAt + 16 + 6)), 0);
  EXPECT_FALSE(m.run(assignItem(list, 7, build::number(1))));  // beyond capacity

  // A text list: lines of one text.
  cards::ListHeader lines(m.at(kTextListAt), 16);
  // The first break is two bytes long and the second is one, and both must end a line. With the
  // closing NUL, which the data length includes, the text has 18 bytes.
  const char kText[] = "alpha\n\rbeta\rgamma";
  std::memcpy(m.at(kTextListAt + 16), kText, sizeof kText);
  lines.lineCount() = 3;
  lines.dataLength() = sizeof kText;
  lines.capacity() = 4;
  const Var tlist = textListVar();
  // Reads the item back through the evaluator instead of looking at the raw bytes, so the line
  // splitting is tested too. The comparison ignores case.
  auto itemIs = [&](uint16_t n, const char* t) {
    return m.holds(Condition(compare(textItems({listItemReference(tlist, n)}), CompareOp::Equal, text(t))).record());
  };
  EXPECT_TRUE(itemIs(1, "alpha"));
  EXPECT_TRUE(itemIs(2, "beta"));
  EXPECT_TRUE(itemIs(3, "gamma"));
  // A line beyond the last reads as an empty text and is not a failure.
  EXPECT_TRUE(itemIs(4, ""));
  ASSERT_TRUE(m.run(assignItem(tlist, 2, text("BE\rTA"))));  // cut at the line break
  EXPECT_TRUE(itemIs(2, "BE"));
  EXPECT_TRUE(itemIs(3, "gamma"));
  ASSERT_TRUE(m.run(assignItem(tlist, 4, text("delta"))));
  EXPECT_EQ(lines.lineCount(), 4);
  EXPECT_TRUE(itemIs(3, "gamma"));
  EXPECT_TRUE(itemIs(4, "delta"));
  // The stored length has to follow the edits and still count the NUL.
  EXPECT_EQ(lines.dataLength(), std::strlen(reinterpret_cast<const char*>(m.at(kTextListAt + 16))) + 1);
  EXPECT_FALSE(m.run(assignItem(tlist, 5, text("x"))));  // beyond capacity
  // Lines are cut at the list's width; a text that would outgrow the list's
  // room (capacity x (width + 1)) is refused and the list left as it was.
  const std::string full(20, 'w');
  ASSERT_TRUE(m.run(assignItem(tlist, 1, text(full + "xyz"))));
  EXPECT_TRUE(itemIs(1, full.c_str()));
  ASSERT_TRUE(m.run(assignItem(tlist, 2, text(full))));
  ASSERT_TRUE(m.run(assignItem(tlist, 3, text(full))));
  uint16_t before = lines.dataLength();
  // The room is 4 x (20 + 1) = 84 bytes. Four full lines take 80, which leaves 4 for three line
  // breaks and the NUL; one break of two bytes is already too much.
  EXPECT_FALSE(m.run(assignItem(tlist, 4, text(full))));
  EXPECT_EQ(lines.dataLength(), before);
  EXPECT_TRUE(itemIs(4, "delta"));
}

TEST(ConditionEvalTest, AreaSlotsLeadIntoOtherBlocks) {
  platform::Arena arena(64 * 1024);
  platform::ArenaRef main = arena.allocate(256);
  platform::ArenaRef cardsBlock = arena.allocate(16);
  platform::ArenaRef module = arena.allocate(4);
  ASSERT_NE(main, platform::kNoRef);
  // The module becomes the current area, while slots are still looked up in the main area.
  DataAreas areas = dataAreasOf(arena, main, module);
  storeLE<uint32_t>(arena.ptr(main) + kProgramCardsSlot, cardsBlock);
  // The object literal below points at offset 0 of this block, and a card's name lies 16 bytes
  // into the card.
  std::memcpy(arena.ptr(cardsBlock) + 16, "welcome card", 12);

  // An object literal finds its card through the slot.
  cards::EventRecord e(arena.ptr(main) + kCurrentEvent, 25);
  e.eventKind() = 1;
  e.eventValue() = 32;
  std::memcpy(e.cardName().data(), "welcome card", 12);
  Var event = shellVar("CurrentEvent");
  event.areaSlot = areaSlot(1);  // the main area seen from the module
  // The main area holds a reference to itself in this slot. That is how a reference evaluated with
  // the module as current area gets back to the event.
  storeLE<uint32_t>(arena.ptr(main) + areaSlot(1), main);
  // Follows two slots in one comparison, one to the event in the main area and one to the card in
  // its own block.
  Bytes rec = Condition(compare(eventOf(event), CompareOp::Equal, objectEvent(32, kProgramCardsSlot, 0))).record();
  EXPECT_EQ(evaluateConditionList(rec, areas), true);

  // Plain references are taken in the current area (here the module's).
  storeLE<int16_t>(arena.ptr(module) + 6, 42);
  EXPECT_EQ(evaluateConditionList(Condition(varIs(int16Var(6), CompareOp::Equal, build::number(42))).record(), areas),
            true);
  // A slot that holds no block, or lies outside the main area, fails.
  storeLE<uint32_t>(arena.ptr(main) + areaSlot(2), 12345);
  // The result must be a failure and not false, because nothing could be read to compare with 0.
  EXPECT_EQ(evaluateConditionList(
                Condition(varIs(int16Var(6, areaSlot(2)), CompareOp::Equal, build::number(0))).record(), areas),
            std::nullopt);
  EXPECT_EQ(
      evaluateConditionList(Condition(varIs(int16Var(6, 4095), CompareOp::Equal, build::number(0))).record(), areas),
      std::nullopt);
  // Without an arena no slot can be followed.
  DataAreas bare{areas.current, areas.main, nullptr};
  // The record and the areas are those that gave true above; the missing arena alone makes it
  // fail.
  EXPECT_EQ(evaluateConditionList(rec, bare), std::nullopt);
}

}  // namespace
}  // namespace tv::shell::conditions_test

// The field editor's editing models without a screen: word wrap forward,
// pull back, refusing a key as a whole, hard breaks, number work text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/field_editor_model.h"
#include "cards/list_value.h"
#include "driver/keys.h"

namespace tv::cards {
namespace {

// Fixture notation: '|' is a CR, '~' an LF ("ab~|" is a line ended by Enter).
std::vector<uint8_t> room(std::string_view text, size_t bytes) {
  std::vector<uint8_t> r(bytes, 0);
  for (size_t i = 0; i < text.size(); ++i)
    r[i] = text[i] == '|' ? kCharCr : text[i] == '~' ? kCharLf : uint8_t(text[i]);
  return r;
}

std::string show(const TextEditModel& m) {
  std::string s;
  for (size_t i = 0; i < m.textLength(); ++i) {
    uint8_t b = m.bytes()[i];
    s += b == kCharCr ? '|' : b == kCharLf ? '~' : char(b);
  }
  return s;
}

void typeAll(TextEditModel& m, std::string_view text) {
  for (char c : text) m.type(uint8_t(c));
}

TEST(TextEditModel, SingleFieldOfWidthTenTakesNineCharacters) {
  auto bytes = room("", 11);
  TextEditModel m(bytes, 10, 1);
  typeAll(m, "abcdefghi");
  EXPECT_EQ(m.type('j'), EditResult::Refused);
  EXPECT_EQ(show(m), "abcdefghi");
  EXPECT_EQ(m.cursor(), 9u);
  // A space as the tenth character breaks at the end of the line, which
  // needs a second line: refused as well.
  EXPECT_EQ(m.type(' '), EditResult::Refused);
  EXPECT_EQ(show(m), "abcdefghi");
}

TEST(TextEditModel, TypingWrapsWordsForwardAndCursorFollows) {
  auto bytes = room("", 5 * 11);
  TextEditModel m(bytes, 10, 5);
  typeAll(m, "the quick brown fox jumps");
  EXPECT_EQ(show(m), "the quick |brown fox |jumps|");
  EXPECT_EQ(m.lineCount(), 3);
  EXPECT_EQ(m.cursorLine(), 2);
  EXPECT_EQ(m.cursorColumn(), 5);
  // A word longer than the line breaks at width - 1.
  auto bytes2 = room("", 3 * 11);
  TextEditModel w(bytes2, 10, 3);
  typeAll(w, "abcdefghijkl");
  EXPECT_EQ(show(w), "abcdefghi|jkl");
}

struct RefusalCase {
  const char* name;
  const char* text;
  size_t cursor;
  int lineLimit;
  bool insert;
  uint8_t key;
};

class TextRefusal : public ::testing::TestWithParam<RefusalCase> {};

// The key is refused as a whole: the text, every line break the wrapping had
// moved and the cursor are exactly as before.
TEST_P(TextRefusal, LeavesTextExactlyAsBefore) {
  const RefusalCase& c = GetParam();
  auto bytes = room(c.text, size_t(c.lineLimit) * 11);
  const auto before = bytes;
  TextEditModel m(bytes, 10, c.lineLimit);
  m.insertMode = c.insert;
  m.setCursor(c.cursor);
  EXPECT_EQ(m.type(c.key), EditResult::Refused);
  EXPECT_EQ(bytes, before);
  EXPECT_EQ(m.cursor(), c.cursor);
  EXPECT_EQ(m.lineCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(FullList, TextRefusal,
                         ::testing::Values(RefusalCase{"LastLineFull", "aaaa bbbb |cccc dddd", 20, 2, false, 'x'},
                                           // The first line's break had already moved when the last line overflowed.
                                           RefusalCase{"CascadeUndone", "aaaa bbbb |cccc dddd", 10, 2, true, 'x'},
                                           RefusalCase{"OverwriteInFullLine", "aaaa bbbb |cccc ddddd", 13, 2, false,
                                                       'y'}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(TextEditModel, DeletingACrJoinsAndRewraps) {
  auto bytes = room("aaaa|bbbb cccc", 3 * 11);
  TextEditModel m(bytes, 10, 3);
  m.setCursor(4);
  m.del();
  EXPECT_EQ(show(m), "aaaabbbb |cccc");
  EXPECT_EQ(m.lineCount(), 2);
  EXPECT_EQ(m.cursor(), 4u);
}

TEST(TextEditModel, DeletingPullsWordsBack) {
  auto bytes = room("the quick |brown fox |jumps", 5 * 11);
  TextEditModel m(bytes, 10, 5);
  m.setCursor(4);
  for (int i = 0; i < 6; ++i) m.del();
  EXPECT_EQ(show(m), "the brown |fox jumps");
  EXPECT_EQ(m.cursor(), 4u);
}

TEST(TextEditModel, EnterInsertsHardBreakThatPullingBackNeverJoins) {
  auto bytes = room("hello world", 4 * 11 + 10);
  TextEditModel m(bytes, 20, 4);
  m.setCursor(5);
  EXPECT_EQ(m.enter(), EditResult::Done);
  EXPECT_EQ(show(m), "hello~| world");
  EXPECT_TRUE(m.hardBreak(0));
  EXPECT_EQ(m.cursorLine(), 1);
  EXPECT_EQ(m.cursorColumn(), 0);
  EXPECT_EQ(m.lineText(0), "hello");
  // End stops before the LF; deleting there turns the break soft and the
  // line below joins.
  m.up();
  m.end();
  EXPECT_EQ(m.cursor(), 5u);
  m.del();
  EXPECT_EQ(show(m), "hello world");
}

TEST(TextEditModel, EnterAtLineLimit) {
  auto bytes = room("one~|two", 2 * 11);
  TextEditModel m(bytes, 10, 2);
  m.setCursor(1);
  EXPECT_EQ(m.enter(), EditResult::Done);  // not the last line: to the next line's start
  EXPECT_EQ(m.cursor(), 5u);
  EXPECT_EQ(m.enter(), EditResult::AtEdge);
  EXPECT_EQ(show(m), "one~|two");
}

// A full list as the importer writes it (every line ended by LF CR, the last
// included) has as many lines as it has CRs: no empty line after the final
// CR, so no key can take it beyond its capacity.
struct FullListCase {
  const char* name;
  const char* text;
  size_t cursor;
  std::vector<std::string> keys;  // "<" Left, ">" Right, "v" Down, "^" Up, "E" Enter, else typed
  const char* after;
  EditResult lastResult;
};

class FullImportedList : public ::testing::TestWithParam<FullListCase> {};

TEST_P(FullImportedList, StaysWithinItsCapacity) {
  const FullListCase& c = GetParam();
  auto bytes = room(c.text, 3 * 11);
  TextEditModel m(bytes, 10, 3);
  EXPECT_EQ(m.lineCount(), 3);
  m.setCursor(c.cursor);
  EditResult r = EditResult::Done;
  for (const std::string& k : c.keys) {
    if (k == "v") r = m.down();
    else if (k == "^") r = m.up();
    else if (k == ">") r = m.right();
    else if (k == "E") r = m.enter();
    else r = m.type(uint8_t(k[0]));
  }
  EXPECT_EQ(r, c.lastResult);
  EXPECT_EQ(show(m), c.after);
  EXPECT_EQ(m.lineCount(), 3);
  EXPECT_EQ(countTextLines(m.bytes().first(m.textLength())), 3u);
  EXPECT_LE(m.cursorLine(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FullImportedList,
    ::testing::Values(
        FullListCase{"Overtype", "a~|b~|c~|", 0, {"Z"}, "Z~|b~|c~|", EditResult::Done},
        FullListCase{"DownDownEnter", "a~|b~|c~|", 0, {"v", "v", "E"}, "a~|b~|c~|", EditResult::AtEdge},
        FullListCase{"DownPastLast", "a~|b~|c~|", 0, {"v", "v", "v"}, "a~|b~|c~|", EditResult::AtEdge},
        FullListCase{"RightPastLast", "a~|b~|c~|", 6, {">", ">", ">"}, "a~|b~|c~|", EditResult::Done},
        FullListCase{"TypePastFullLastLine", "a~|b~|ccccccccc|", 15, {"x"}, "a~|b~|ccccccccc|", EditResult::Refused},
        FullListCase{"TypeAtEndOfLastLine", "a~|b~|c~|", 7, {"d"}, "a~|b~|cd~|", EditResult::Done}),
    [](const auto& c) { return std::string(c.param.name); });

// Below its capacity the last line's CR stays the last byte: Enter there
// adds one line, ended by the CR that was there.
TEST(TextEditModel, EnterOnLastLineEndedByCr) {
  auto bytes = room("a~|b~|", 3 * 11);
  TextEditModel m(bytes, 10, 3);
  EXPECT_EQ(m.lineCount(), 2);
  m.setCursor(100);
  EXPECT_EQ(m.cursor(), 4u);  // before the LF of the last line
  EXPECT_EQ(m.enter(), EditResult::Done);
  EXPECT_EQ(show(m), "a~|b~|~|");
  EXPECT_EQ(m.lineCount(), 3);
  EXPECT_EQ(m.cursorLine(), 2);
  m.del();  // turns the last break soft: still three lines
  EXPECT_EQ(m.lineCount(), 3);
}

// A line ended by Enter that grows to `width` keeps its LF directly before
// its CR: the part behind the break becomes a line of its own.
TEST(TextEditModel, HardLineGrowingToWidthStaysWellFormed) {
  auto bytes = room("abcdefgh~|x", 4 * 11);
  TextEditModel m(bytes, 10, 4);
  m.setCursor(8);
  m.type('i');
  EXPECT_EQ(show(m), "abcdefghi|~|x");
  auto bytes2 = room("abc defg~|x", 4 * 11);
  TextEditModel w(bytes2, 10, 4);
  w.setCursor(8);
  w.insertMode = true;
  w.type('h');
  EXPECT_EQ(show(w), "abc |defgh~|x");
  EXPECT_EQ(w.cursorLine(), 1);
  EXPECT_TRUE(w.hardBreak(1));
}

TEST(TextEditModel, CursorMovesBetweenLinesKeepingColumn) {
  auto bytes = room("abcdefgh |ab|abcdef", 3 * 11);
  TextEditModel m(bytes, 10, 3);
  m.setCursor(6);
  EXPECT_EQ(m.down(), EditResult::Done);
  EXPECT_EQ(m.cursorColumn(), 2);  // the shorter line's end
  EXPECT_EQ(m.down(), EditResult::Done);
  EXPECT_EQ(m.cursorColumn(), 2);
  EXPECT_EQ(m.down(), EditResult::AtEdge);
  m.home();
  m.left();
  EXPECT_EQ(m.cursorLine(), 1);
  EXPECT_EQ(m.cursorColumn(), 2);
  m.right();
  EXPECT_EQ(m.cursorLine(), 2);
  EXPECT_EQ(m.cursorColumn(), 0);
  m.end();
  EXPECT_EQ(m.right(), EditResult::Done);  // end of the value: nothing
  EXPECT_EQ(m.cursorColumn(), 6);
}

TEST(TextEditModel, UnterminatedRoomAndControlCharactersAreSafe) {
  std::vector<uint8_t> bytes(11, 'z');
  TextEditModel m(bytes, 10, 1);
  EXPECT_EQ(m.textLength(), 10u);
  EXPECT_EQ(bytes.back(), 0);
  auto withLf = room("ab|~~cd", 22);
  TextEditModel d(withLf, 10, 2);
  EXPECT_EQ(d.lineText(1), "cd");
}

TEST(TextEditModel, DroppedInsertionInFullRoomMovesCursor) {
  auto bytes = room("abc|def", 8);  // 7 characters and the NUL fill the room
  TextEditModel m(bytes, 10, 2);
  m.setCursor(1);
  m.insertMode = true;
  EXPECT_EQ(m.type('x'), EditResult::Done);
  EXPECT_EQ(show(m), "abc|def");
  EXPECT_EQ(m.cursor(), 2u);
}

// ----------------------------------------------------------- numbers ---

struct NumberCase {
  const char* name;
  FieldKind kind;
  uint8_t format;
  const char* start;
  size_t cursor;
  bool insert;
  const char* typed;
  const char* expected;
};

class NumberTyping : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberTyping, ProducesText) {
  const NumberCase& c = GetParam();
  NumberEditModel m(c.start, c.kind, c.format, 12);
  m.insertMode = c.insert;
  m.setCursorColumn(int(c.cursor));
  for (const char* p = c.typed; *p; ++p) m.type(uint8_t(*p));
  EXPECT_EQ(m.text(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, NumberTyping,
    ::testing::Values(
        NumberCase{"DigitsAppend", FieldKind::Int32, 0, "", 0, false, "123", "123"},
        NumberCase{"MinusAtFirstPosition", FieldKind::Int32, 0, "", 0, false, "-12", "-12"},
        NumberCase{"MinusReplacesLeadingSign", FieldKind::Int32, 0, "+5", 0, true, "-", "-5"},
        NumberCase{"MinusInsertsInInsertMode", FieldKind::Int32, 0, "5", 0, true, "-", "-5"},
        NumberCase{"MinusOverwritesFirst", FieldKind::Int32, 0, "55", 0, false, "-", "-5"},
        NumberCase{"MinusElsewhereIgnored", FieldKind::Int32, 0, "55", 1, false, "-", "55"},
        NumberCase{"DigitReplacesLeadingSignInInsertMode", FieldKind::Int32, 0, "-5", 0, true, "3", "35"},
        NumberCase{"DotRefusedForIntegers", FieldKind::Int32, 0, "12", 2, false, ".", "12"},
        NumberCase{"DotMovesToCursor", FieldKind::Double, 0, "12.5", 1, true, ".", "1.25"},
        NumberCase{"DotAppends", FieldKind::Double, 0, "125", 3, false, ".", "125."},
        NumberCase{"DotReplacesLeadingSign", FieldKind::Double, 0, "-5", 0, true, ".", ".5"},
        NumberCase{"DollarNeedsFormat", FieldKind::Double, 0, "12", 0, true, "$", "12"},
        NumberCase{"DollarAtFirstPosition", FieldKind::Double, NumberFormat::kDollarSign, "12", 0, true, "$", "$12"},
        NumberCase{"CommaNeedsFormat", FieldKind::Int32, 0, "1", 1, false, ",", "1"},
        NumberCase{"CommaWithFormat", FieldKind::Int32, NumberFormat::kCommas, "1", 1, false, ",234", "1,234"},
        NumberCase{"LettersIgnored", FieldKind::Int16, 0, "", 0, false, "a1b", "1"},
        NumberCase{"NoTypingOnRightColumn", FieldKind::Int32, 0, "", 0, false, "123456789012345", "12345678901"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(NumberEditModel, InsertionsNearLeftEdgeStopAtTheField) {
  NumberEditModel m("1", FieldKind::Int32, 0, 6);
  m.insertMode = true;
  for (int i = 0; i < 20; ++i) {
    m.home();
    m.type('9');
  }
  EXPECT_EQ(m.text(), "99991");  // five characters left of the right column
  NumberEditModel wide("1", FieldKind::Int32, 0, 200);
  wide.insertMode = true;
  for (int i = 0; i < 200; ++i) {
    wide.setCursorColumn(1);
    wide.type('9');
  }
  EXPECT_EQ(wide.text().size(), NumberEditModel::kBufferBytes - 1);
}

TEST(NumberEditModel, ChangedComparesWithShownText) {
  NumberEditModel m("42", FieldKind::Int32, 0, 10);
  EXPECT_FALSE(m.changed());
  m.end();
  m.type('1');
  EXPECT_TRUE(m.changed());
  m.backspace();
  EXPECT_FALSE(m.changed());
  m.home();
  m.del();
  m.del();
  EXPECT_EQ(m.del(), EditResult::Refused);
}

}  // namespace
}  // namespace tv::cards

namespace tv::cards {
namespace {

// Any run of keys leaves the text well-formed: inside its room, within the
// line limit, no line longer than the width, every LF directly before a CR.
struct RandomRun {
  int width, lines;
  uint32_t seed;
  const char* start = "";  // the text at the start, in the fixture notation
};

class TextRandomKeys : public ::testing::TestWithParam<RandomRun> {};

TEST_P(TextRandomKeys, KeepTextWellFormed) {
  const int kWidth = GetParam().width, kLines = GetParam().lines;
  auto bytes = room(GetParam().start, size_t(kWidth + 1) * size_t(kLines));
  TextEditModel m(bytes, kWidth, kLines);
  uint32_t seed = GetParam().seed;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int step = 0; step < 20000; ++step) {
    const uint32_t r = next() % 100;
    if (r < 45) m.type(uint8_t("abcdefgh  "[next() % 10]));
    else if (r < 52) m.enter();
    else if (r < 60) m.del();
    else if (r < 67) m.backspace();
    else if (r < 72) m.left();
    else if (r < 77) m.right();
    else if (r < 82) m.up();
    else if (r < 87) m.down();
    else if (r < 90) m.home();
    else if (r < 93) m.end();
    else if (r < 96) m.insertMode = !m.insertMode;
    else m.setCursor(next() % (m.textLength() + 1));
    ASSERT_LT(m.textLength(), bytes.size()) << step;
    ASSERT_EQ(bytes[m.textLength()], 0) << step;
    ASSERT_LE(m.cursor(), m.textLength()) << step;
    ASSERT_LE(countTextLines(m.bytes()), size_t(kLines)) << step << " " << show(m);
    ASSERT_LT(m.cursorLine(), m.lineCount()) << step << " " << show(m);
    for (int l = 0; l < m.lineCount(); ++l) ASSERT_LE(m.lineLength(l), kWidth) << step << " " << show(m);
    for (size_t i = 0; i < m.textLength(); ++i) {
      if (bytes[i] == kCharLf) { ASSERT_EQ(bytes[i + 1], kCharCr) << step << " " << show(m); }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, TextRandomKeys,
                         ::testing::Values(RandomRun{12, 6, 12345}, RandomRun{5, 4, 1}, RandomRun{30, 10, 777},
                                           RandomRun{10, 1, 99}, RandomRun{3, 12, 4242}, RandomRun{2, 8, 6},
                                           RandomRun{1, 3, 5},
                                           // Full lists as the importer writes them.
                                           RandomRun{10, 3, 31, "a~|b~|c~|"}, RandomRun{4, 2, 8, "abc|d~|"}));

}  // namespace
}  // namespace tv::cards

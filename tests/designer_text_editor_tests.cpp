// The background-text editor's model: typing, wrapping, the stored form.
#include <gtest/gtest.h>

#include <string>

#include "designer/text_editor.h"
#include "driver/keys.h"

namespace {

using tv::designer::TextEditor;
namespace k = tv::driver;

// Each byte goes in as a key of its own; the cast keeps a byte above 127 from turning negative
// where char is signed.
void type(TextEditor& e, const std::string& text) {
  for (char c : text) e.key(k::keyForCharacter(uint8_t(c)));
}

TEST(TextEditor, TwoLinesEndedByEnterAreStoredWithLineFeedAndCarriageReturns) {
  TextEditor e(20, 10);
  type(e, "line one");
  e.key(k::kKeyEnter);
  type(e, "line two");
  // Enter is stored as LF CR, the end of the text as CR and a zero byte. The zero is added apart
  // because a literal converted to std::string stops at its first zero.
  EXPECT_EQ(e.stored(), std::string("line one\n\rline two\r") + '\0');
  EXPECT_EQ(e.lineCount(), 2);
}

TEST(TextEditor, WordsWrapAndAWordLongerThanTheLineBreaksAtTheEdge) {
  TextEditor e(10, 5);
  type(e, "the quick brown");
  EXPECT_EQ(e.shownLine(0), "the quick ");
  EXPECT_EQ(e.shownLine(1), "brown");
  // "the quick " fills all 10 columns, its space included, so "brown" moves down. A wrap is stored
  // as a lone CR, which tells it from an Enter's LF CR.
  EXPECT_EQ(e.stored(), std::string("the quick \rbrown\r") + '\0');
  TextEditor longWord(4, 5);
  type(longWord, "abcdefghij");
  EXPECT_EQ(longWord.lineCount(), 3);
  EXPECT_EQ(longWord.shownLine(0), "abcd");
  EXPECT_EQ(longWord.shownLine(2), "ij");
}

TEST(TextEditor, AChangeThatNeedsOneLineTooManyIsUndone) {
  TextEditor e(5, 2);
  type(e, "abcde");
  type(e, "fghij");
  EXPECT_EQ(e.lineCount(), 2);
  type(e, "k");  // a third line: taken back
  EXPECT_EQ(e.stored(), std::string("abcde\rfghij\r") + '\0');
  // Both lines are in use, so Enter would need a third as well and is undone like the letter.
  e.key(k::kKeyEnter);
  EXPECT_EQ(e.lineCount(), 2);
}

TEST(TextEditor, AcceptingUnchangedTextGivesTheSameBytes) {
  // The texts hold a wrap's lone CR, an Enter's LF CR and a TAB with its width byte. They go in
  // without the closing zero, which stored() adds.
  for (const std::string& stored :
       {std::string("the quick \rbrown\r"), std::string("a\n\rb\r"), std::string("x\t\x03y\r")}) {
    TextEditor e(10, 5, stored);
    EXPECT_EQ(e.stored(), stored + '\0') << stored;
  }
}

TEST(TextEditor, OverwriteModeReplacesAppendsAtTheEndAndTabsToStopsOfFive) {
  TextEditor e(30, 3, "abc\r");
  type(e, "X");
  EXPECT_EQ(e.stored(), std::string("Xbc\r") + '\0');  // overwrite
  e.key(k::kKeyCtrlEnd);
  type(e, "d");
  EXPECT_EQ(e.stored(), std::string("Xbcd\r") + '\0');  // at the end: appended
  e.key(k::kKeyHome);
  e.key(k::kKeyTab);
  // The stop after column 0 is 5, but "Xbcd" is only 4 long, so one space is appended.
  EXPECT_EQ(e.cursorColumn(), 5);  // past the line's end: spaces take it there
  EXPECT_EQ(e.shownLine(0), "Xbcd ");
  e.key(k::kKeyTab);
  EXPECT_EQ(e.cursorColumn(), 10);
  e.key(k::kKeyShiftTab);
  EXPECT_EQ(e.cursorColumn(), 5);
  e.key(k::kKeyIns);
  EXPECT_TRUE(e.insertMode());
  e.key(k::kKeyHome);
  type(e, "Y");
  EXPECT_EQ(e.shownLine(0).substr(0, 3), "YXb");  // insert
}

TEST(TextEditor, MovingByWordsLinesAndTheWholeText) {
  TextEditor e(20, 5);
  type(e, "one two");
  e.key(k::kKeyEnter);
  type(e, "three");
  e.key(k::kKeyCtrlHome);
  EXPECT_EQ(e.cursorLine(), 0);
  e.key(k::kKeyCtrlRight);
  EXPECT_EQ(e.cursorColumn(), 4);
  e.key(k::kKeyDown);
  EXPECT_EQ(e.cursorLine(), 1);
  EXPECT_EQ(e.cursorColumn(), 4);
  // Back to the start of "three", the place from which Backspace takes away the line break.
  e.key(k::kKeyCtrlLeft);
  EXPECT_EQ(e.cursorColumn(), 0);
  e.key(k::kKeyBackspace);  // joins the lines
  EXPECT_EQ(e.lineCount(), 1);
  EXPECT_EQ(e.key(tv::designer::kAcceptTextKey), TextEditor::Outcome::Accepted);
  EXPECT_EQ(e.key(k::kKeyEsc), TextEditor::Outcome::Cancelled);
}

TEST(TextEditor, AClickPlacesTheCursorAsNearTheClickedCellAsTheTextAllows) {
  // {0, 15} ends up behind the 7 characters of "one two"; {4, 2} lies below the text and goes to
  // the last line, keeping its column.
  struct Case {
    int line, column, cursorLine, cursorColumn;
  } cases[] = {{1, 3, 1, 3}, {0, 15, 0, 7}, {4, 2, 1, 2}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    TextEditor e(20, 5);
    type(e, "one two");
    e.key(k::kKeyEnter);
    type(e, "three");
    e.placeCursor(c.line, c.column);
    EXPECT_EQ(e.cursorLine(), c.cursorLine) << c.line << "," << c.column;
    EXPECT_EQ(e.cursorColumn(), c.cursorColumn) << c.line << "," << c.column;
  }
  TextEditor e(20, 5);
  type(e, "three");
  e.placeCursor(0, 3);
  type(e, "X");  // overwrite mode
  EXPECT_EQ(e.shownLine(0), "thrXe");
}

}  // namespace

namespace {

// The literals are split after the width byte because c and e are hex digits and would be read
// into the \x escape. Replacing a TAB takes out both of its bytes.
TEST(TextEditor, OverwritingATabReplacesItExceptFourColumnsIntoAnEight) {
  // "ab", a TAB of 3, "c": the TAB lies at column 2.
  TextEditor at2(20, 3,
                 std::string("ab\t\x03"
                             "c\r"));
  at2.key(k::kKeyHome);
  at2.key(k::kKeyRight);
  at2.key(k::kKeyRight);
  type(at2, "X");
  EXPECT_EQ(at2.stored(), std::string("abXc\r") + '\0');
  // "abcd", a TAB: the TAB at column 4 is kept and the character goes before it.
  TextEditor at4(20, 3,
                 std::string("abcd\t\x02"
                             "e\r"));
  at4.key(k::kKeyHome);
  for (int i = 0; i < 4; ++i) at4.key(k::kKeyRight);
  type(at4, "X");
  EXPECT_EQ(at4.stored(), std::string("abcdX\t\x02"
                                      "e\r") +
                              '\0');
}

}  // namespace

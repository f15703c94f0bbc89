/*
 * Builds small cards as byte vectors, prints them and compares the characters that reach the
 * printer. In the fixture a Runtime owns a MemoryPrinter that records what is sent, so a case can
 * compare the recorded text with the rows it expects or make the printer fail. Cards go out
 * through PrintCard, while PutText and PutValue fill an 80-column report line kept by the Runtime
 * until something prints it. A printer has to be set before anything prints, and a job stays open
 * until a page break or endPrintJob closes it. The last test repeats this with a real file as the
 * printer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cards/card_builder.h"
#include "cards/numbers.h"
#include "cards/printing.h"
#include "driver/screen.h"
#include "platform/printer.h"
#include "runtime/runtime.h"

namespace {

using namespace tv::cards;
using tv::platform::MemoryPrinter;
namespace ps = tv::platform::printer_status;

std::vector<uint8_t> doubleBytes(double v) {
  std::vector<uint8_t> b(8);
  tv::storeLE<double>(b.data(), v);
  return b;
}

// A Text list value: header and lines, for a list of `capacity` lines of
// `width` cells.
std::vector<uint8_t> textListValue(std::string_view lines, int lineCount, int capacity, int width) {
  // Each line gets width + 1 bytes behind the header, so capacity 6 and width 9 give 60 bytes of
  // text space. The copy below has no bounds check, so the caller keeps the text shorter than
  // that.
  std::vector<uint8_t> v(kListHeaderSize + size_t(capacity) * size_t(width + 1), 0);
  ListHeader h(v.data(), kListHeaderSize);
  // The length counts the terminating zero, which the zero-filled vector already supplies: 25
  // characters of text give 26.
  h.dataLength() = uint16_t(lines.size() + 1);
  h.lineCount() = uint16_t(lineCount);
  h.capacity() = uint16_t(capacity);
  std::memcpy(v.data() + kListHeaderSize, lines.data(), lines.size());
  return v;
}

std::string rows(std::initializer_list<std::string> lines, size_t width) {
  std::string out;
  for (std::string line : lines) {
    // Works on a copy of the line, since resize changes it. It pads short lines with blanks and
    // would also cut longer ones to the width.
    line.resize(width, ' ');
    out += line + "\r\n";
  }
  return out;
}

class PrintingTest : public ::testing::Test {
 protected:
  PrintingTest() : rt_(settings()) {
    auto printer = std::make_unique<MemoryPrinter>();
    // The raw pointer is taken before the move because the Runtime owns the printer afterwards. A
    // test that sets another printer needs its own pointer and must leave printer_ alone.
    printer_ = printer.get();
    setPrinter(rt_, std::move(printer));
  }
  static tv::runtime::RuntimeSettings settings() {
    tv::runtime::RuntimeSettings s;
    s.memoryBytes = 1 << 20;
    return s;
  }
  // The card of the printing examples: background text with a TAB, a
  // decimal Number with commas, a Text list of 5 lines in 3 rows, three
  // check boxes with the second checked, and things that are not printed.
  std::vector<uint8_t> exampleCard() {
    CardBuilder b("Print Me");
    // The position 2, 3 has no effect on the printout: expectedExample starts at column 0 and row
    // 0 of the card itself.
    b.at(2, 3).size(24, 6);
    b.backgroundText(0, 0, 10, 1, "Total:");
    // The literal is split after \x02 because a following b would be read as another hex digit.
    // TAB and its count byte come out as two blanks, and the CR puts "cd" at column 12 of the next
    // row.
    b.backgroundText(12, 4, 12, 2,
                     "a\t\x02"
                     "b\rcd");
    auto ok = b.labels({" OK"});
    b.button("OK").at(18, 0).size(4, 1).label(ok);
    std::vector<uint8_t> total = doubleBytes(1234.5);
    b.object(ObjectKind::DecimalNumber, "Total")
        .at(7, 0)
        .size(10, 1)
        .numberFormat(NumberFormat::kCommas)
        .initialValue(total);
    // Lines may end in CR alone or in LF CR, and both are mixed here. The object is 3 rows high,
    // so "four" and "five" are in the value but not in the printout.
    std::vector<uint8_t> lines = textListValue("one\rtwo\n\rthree\rfour\rfive\r", 5, 6, 9);
    b.text("Lines", 9).at(0, 1).size(9, 3).list(6).initialValue(lines);
    // One bit per box, lowest bit first: 2 is binary 010, which checks the second of the three.
    uint8_t second = 2;
    b.checkBoxes("Boxes", 3, false).at(12, 1).size(3, 1).grid(3, 3, 1, 0).initialValue({&second, 1});
    b.text("Hidden", 5).at(0, 5).size(5, 1).display(DisplayFlag::kInvisible).initialText("gone");
    return buildOrDie(b);
  }
  std::string expectedExample() {
    // Six rows of 24 cells plus CR LF make 156 characters. Neither the OK button at column 18 nor
    // the invisible "gone" leaves a trace.
    return rows({"Total: 1,234.5", "one         [ ] [X] [ ]", "two", "three", "            a  b", "            cd"},
                24);
  }

  tv::runtime::Runtime rt_;
  MemoryPrinter* printer_ = nullptr;
};

TEST_F(PrintingTest, CardPrintsItsTextFormRowByRow) {
  std::vector<uint8_t> bytes = exampleCard();
  EXPECT_EQ(cardGridText(cardView(bytes)), expectedExample());
  // Read after the direct cardGridText call, so PrintCard is the only work between the two
  // readings.
  uint32_t freeBefore = rt_.arena().freeParagraphs();
  ASSERT_TRUE(PrintCard(rt_, cardView(bytes)));
  EXPECT_EQ(printer_->printed(), expectedExample());
  EXPECT_EQ(rt_.arena().freeParagraphs(), freeBefore);  // the grid's block went back
}

TEST_F(PrintingTest, ManyBoxesAndIntegerListsFollowTheirValues) {
  CardBuilder b("Boxes");
  b.size(20, 4);
  uint8_t bits[2] = {0x01, 0x01};  // boxes 1 and 9
  b.checkBoxes("Many", 9, true).at(0, 0).size(3, 1).grid(5, 9, 0, 1).initialValue(bits);
  std::vector<uint8_t> numbers(kListHeaderSize + 4 * 4, 0);
  // Three of the four slots are used, so the data length is 3 * 4 = 12. The object is 2 rows high,
  // which leaves 9999 out of the printout.
  ListHeader h(numbers.data(), kListHeaderSize);
  h.lineCount() = 3;
  h.dataLength() = 12;
  tv::storeLE<int32_t>(numbers.data() + 16, -5);
  tv::storeLE<int32_t>(numbers.data() + 20, 70);
  tv::storeLE<int32_t>(numbers.data() + 24, 9999);
  b.object(ObjectKind::LongNumber, "Ns").at(16, 0).size(4, 2).list(4).initialValue(numbers);
  std::vector<uint8_t> bytes = buildOrDie(b);
  // Rows of boxes lie rowGap + 1 rows apart; a number list shows min(height, lineCount) items.
  EXPECT_EQ(cardGridText(cardView(bytes)),
            rows({"[X][ ][ ][ ][ ] -5", "                70", "[ ][ ][ ][X]"}, 20) + rows({""}, 20));
}

TEST_F(PrintingTest, WhatRunsPastTheGridIsCut) {
  CardBuilder b("Small");
  b.size(6, 2);
  // Starting at column 3 of a 6-cell card, only "abc" fits. "next" and "more" would land on rows 2
  // and 3, below the last row, and are dropped rather than wrapped.
  b.backgroundText(3, 1, 10, 3, "abcdefgh\rnext\rmore");
  b.text("T", 20).at(4, 0).size(20, 1).initialText("overflowing");
  std::vector<uint8_t> bytes = buildOrDie(b);
  EXPECT_EQ(cardGridText(cardView(bytes)), rows({"    ov", "   abc"}, 6));
}

TEST_F(PrintingTest, PicturesAndButtonsLeaveOnlyTheBackgroundText) {
  CardBuilder b("Pictures");
  b.size(8, 3);
  b.object(ObjectKind::Picture, "P").pixels({0, 0, 64, 24});
  auto go = b.labels({" Go"});
  b.button("Go").at(0, 2).size(4, 1).label(go);
  b.object(ObjectKind::LinkButton, "L").at(4, 2).size(4, 1);
  b.backgroundText(2, 1, 6, 1, "only");
  std::vector<uint8_t> bytes = buildOrDie(b);
  ASSERT_TRUE(PrintCard(rt_, cardView(bytes)));
  // Rows without any text are still sent as blanks, so the printout keeps the full card height of
  // three rows.
  EXPECT_EQ(printer_->printed(), rows({"", "  only", ""}, 8));
}

TEST_F(PrintingTest, CardsWithNothingToPrintSendNothing) {
  CardBuilder none("Empty");
  none.size(10, 2);
  std::vector<uint8_t> empty = buildOrDie(none);
  // A card with nothing to print returns false and sends no blank rows, unlike the picture card
  // above, whose one background text is enough to print all its rows.
  EXPECT_FALSE(PrintCard(rt_, cardView(empty)));

  CardBuilder ind("Current Card");
  ind.indirect();
  std::vector<uint8_t> indirect = buildOrDie(ind);
  EXPECT_FALSE(PrintCard(rt_, cardView(indirect)));  // empty slot
  EXPECT_EQ(printer_->printed(), "");
}

TEST_F(PrintingTest, IndirectCardPrintsItsTarget) {
  std::vector<uint8_t> target = exampleCard();
  tv::platform::ArenaRef ref = copyCardToArena(rt_.arena(), target);
  ASSERT_NE(ref, tv::platform::kNoRef);
  CardBuilder ind("Current Card");
  ind.indirect();
  std::vector<uint8_t> indirect = buildOrDie(ind);
  // The slot is written through a view into the vector, so the second cardView taken for PrintCard
  // sees the new target.
  setIndirectTarget(cardView(indirect), ref);
  ASSERT_TRUE(PrintCard(rt_, cardView(indirect)));
  EXPECT_EQ(printer_->printed(), expectedExample());
}

TEST_F(PrintingTest, NoMemoryForTheGridPrintsNothing) {
  std::vector<uint8_t> bytes = exampleCard();
  // Armed after the card is built. The card's bytes lie in a vector, so the failure hits the arena
  // block PrintCard needs for the grid.
  rt_.arena().failAllocationAfter(1);
  EXPECT_FALSE(PrintCard(rt_, cardView(bytes)));
  EXPECT_EQ(printer_->printed(), "");
}

TEST_F(PrintingTest, PrinterThatStaysInErrorFailsThePrintAndPrintsNothing) {
  // Without a screen the error box answers Cancel at once.
  struct Case {
    const char* what;
    uint8_t status;
  } cases[] = {{"time-out", uint8_t(ps::kNotBusy | ps::kTimeOut)}, {"I/O error", uint8_t(ps::kNotBusy | ps::kIoError)}};
  std::vector<uint8_t> bytes = exampleCard();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No status is set for after an initialise, so the error outlasts every attempt to clear it.
    printer_->setStatus(c.status);
    int before = printer_->initialiseCount();
    EXPECT_FALSE(printerIsReady(rt_));
    EXPECT_FALSE(PrintCard(rt_, cardView(bytes)));
    EXPECT_FALSE(PrintLine(rt_));
    EXPECT_GT(printer_->initialiseCount(), before);
    EXPECT_EQ(printer_->printed(), "");
  }
}

TEST_F(PrintingTest, ErrorClearedByInitialisingAndBusySpellsDoNotStopThePrint) {
  std::vector<uint8_t> bytes = exampleCard();
  printer_->setStatus(ps::kNotBusy | ps::kIoError);
  // The first initialise clears the I/O error, so no error box is needed. The busy polls then only
  // delay the characters: the full text must still arrive.
  printer_->setStatusAfterInitialise(ps::kReady);
  printer_->setBusyPolls(5);
  ASSERT_TRUE(PrintCard(rt_, cardView(bytes)));
  EXPECT_EQ(printer_->printed(), expectedExample());
}

// Ready once it has been initialised `failures` + 1 times.
class StubbornPrinter : public MemoryPrinter {
 public:
  explicit StubbornPrinter(int failures) : failures_(failures) { setStatus(ps::kNotBusy | ps::kTimeOut); }
  uint8_t initialise() override {
    // The old count is tested before it drops. With failures 1 the first call sees 1 and stays in
    // error, the second sees 0 and turns ready. The status is set before the base call so that
    // this same call already finds the printer ready.
    if (failures_-- <= 0) setStatus(ps::kReady);
    return MemoryPrinter::initialise();
  }

 private:
  int failures_;
};

TEST_F(PrintingTest, TryAgainInTheErrorBoxPrintsOnceThePrinterIsBack) {
  tv::driver::Screen screen(tv::driver::ScreenSettings{}, &rt_.arena());
  tv::driver::QueuePresenter input;
  screen.setPresenter(&input);
  rt_.setDisplay(&screen);
  auto stubborn = std::make_unique<StubbornPrinter>(1);
  StubbornPrinter* printer = stubborn.get();
  setPrinter(rt_, std::move(stubborn));
  // The key is queued beforehand because the error box reads its input while PrintCard is still
  // running.
  input.pushKey(tv::driver::kKeyEnter);  // " Try Again"
  std::vector<uint8_t> bytes = exampleCard();
  ASSERT_TRUE(PrintCard(rt_, cardView(bytes)));
  EXPECT_EQ(printer->printed(), expectedExample());
  EXPECT_EQ(printer->initialiseCount(), 2);
  // An empty queue proves that the box really came up and took the key.
  EXPECT_EQ(input.pending(), 0u);

  auto dead = std::make_unique<StubbornPrinter>(100);
  StubbornPrinter* deadPrinter = dead.get();
  setPrinter(rt_, std::move(dead));
  input.pushKey(tv::driver::kKeyEsc);  // Esc answers Cancel
  EXPECT_FALSE(PrintLine(rt_));
  EXPECT_EQ(deadPrinter->printed(), "");
  EXPECT_EQ(input.pending(), 0u);
  // The screen is a local and is destroyed before the fixture's Runtime, so the Runtime must let
  // go of it first.
  rt_.setDisplay(nullptr);
}

TEST_F(PrintingTest, RefusedCharacterCancelledStopsTheWholePrint) {
  std::vector<uint8_t> bytes = exampleCard();
  printer_->failSendAfter(30);
  EXPECT_FALSE(PrintCard(rt_, cardView(bytes)));
  // The 30th character is refused, so 29 arrive: the first row with its CR LF takes 26, and "one"
  // of the second row makes 29.
  EXPECT_EQ(printer_->printed(), expectedExample().substr(0, 29));
}

TEST_F(PrintingTest, ReportLinePlacesTextsAndValues) {
  // Columns count from 1, so column 3 is index 2 of the line. Column 0 in the next call means
  // "where the last text ended".
  PutText(rt_, "Name", 3);
  PutText(rt_, ":", 0);         // continues behind the last text
  PutText(rt_, "\n\nend", 79);  // leading LFs skipped, cut at column 80
  EXPECT_EQ(reportLine(rt_).substr(0, 8), "  Name: ");
  EXPECT_EQ(reportLine(rt_).substr(76), "  en");
  uint8_t n[4];
  // The nine characters of "1,234,567" end at column 20 and so begin at column 12. That is why the
  // slice from index 10 starts with one blank.
  tv::storeLE<int32_t>(n, 1234567);
  // numberFormat in the high byte: commas, right-justified to end at column 20.
  PutValue(rt_, n, kNumberInt32,
           uint16_t((NumberFormat::kCommas | NumberFormat::kRightJustify) << 8 | 1) | kPutValueAtColumn, 20);
  EXPECT_EQ(reportLine(rt_).substr(10, 10), " 1,234,567");
  const uint8_t text[] = {'a', 'b', 13, 'c'};
  PutValue(rt_, text, kValueText, kPutValueAtColumn | kPutValuePrintLine, 200);  // 200 counts as 80
  std::string first(80, ' ');
  first.replace(2, 5, "Name:");
  first.replace(10, 10, " 1,234,567");
  // Column 80 has room only for the "a", which overwrites the "n" of the earlier "en". The CR
  // inside the value causes no second printed line.
  first.replace(78, 2, "ea");
  EXPECT_EQ(printer_->printed(), first + "\r\n");
  EXPECT_EQ(reportLine(rt_), std::string(80, ' '));
  EXPECT_EQ(reportColumn(rt_), 0);
}

TEST_F(PrintingTest, RightJustifiedValueLosesItsFront) {
  double v = -1234567.25;
  std::vector<uint8_t> b = doubleBytes(v);
  PutValue(rt_, b, kNumberDouble, uint16_t(NumberFormat::kRightJustify << 8) | kPutValueAtColumn, 4);
  // The text is laid out backwards from column 4, so its last four characters stay and the sign
  // and leading digits fall off the left edge.
  EXPECT_EQ(reportLine(rt_).substr(0, 5), "7.25 ");
}

TEST_F(PrintingTest, CrInAPutTextPrintsTheLineAndGoesOnAtTheSameColumn) {
  // Only the line ended by the CR is sent. "cd" waits in the report line, again from column 5,
  // until something prints it.
  PutText(rt_, "ab\rcd", 5);
  EXPECT_EQ(printer_->printed(), "    ab" + std::string(74, ' ') + "\r\n");
  EXPECT_EQ(reportLine(rt_).substr(0, 7), "    cd ");
}

TEST_F(PrintingTest, PageBreakSendsTheLineThenAFormFeedAloneAndEndsTheJob) {
  std::vector<uint8_t> bytes = exampleCard();
  ASSERT_TRUE(PrintCard(rt_, cardView(bytes)));
  ASSERT_TRUE(PrintPageBreak(rt_));
  ASSERT_TRUE(PrintCard(rt_, cardView(bytes)));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(PrintLine(rt_));
  // An untouched report line is still sent at its full width, as 80 blanks.
  std::string blankLine = std::string(80, ' ') + "\r\n";
  std::string expected = expectedExample() + blankLine + "\f" + expectedExample();
  for (int i = 0; i < 4; ++i) expected += blankLine;
  EXPECT_EQ(printer_->printed(), expected);
  // Only the page break has closed a job so far. The second card and the four lines sit in an open
  // job until endPrintJob, though printed() already shows them.
  ASSERT_EQ(printer_->jobs().size(), 1u);
  EXPECT_EQ(printer_->jobs()[0], expectedExample() + blankLine + "\f");
  EXPECT_TRUE(endPrintJob(rt_));
  EXPECT_EQ(printer_->jobs().size(), 2u);
}

}  // namespace

namespace {

TEST(PrintingToAFile, RefusedJobIsReportedAndDroppedOnCancel) {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "tv-print-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs the writable buffer of tmpl and not a constant
  // string.
  std::string dir = mkdtemp(tmpl.data());
  tv::runtime::RuntimeSettings settings;
  settings.memoryBytes = 1 << 20;
  tv::runtime::Runtime rt(settings);
  // The folder "later" does not exist yet, which makes the first hand-over fail.
  std::string out = dir + "/later/print.txt";
  setPrinter(rt, std::make_unique<tv::platform::FilePrinter>(out));
  CardBuilder b("One");
  b.size(3, 1);
  b.backgroundText(0, 0, 3, 1, "abc");
  std::vector<uint8_t> bytes = buildOrDie(b);

  ASSERT_TRUE(PrintCard(rt, cardView(bytes)));  // collected, not yet handed over
  EXPECT_FALSE(endPrintJob(rt));                // no folder: message 4, Cancel without a screen
  EXPECT_TRUE(printerIsReady(rt));              // the refused job went with the Cancel
  fs::create_directory(dir + "/later");
  ASSERT_TRUE(PrintCard(rt, cardView(bytes)));
  ASSERT_TRUE(PrintPageBreak(rt));
  std::ifstream in(out, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // A single "abc" shows that the cancelled job was not kept and written along with the second
  // one.
  EXPECT_EQ(text.str(), "abc\r\n" + std::string(80, ' ') + "\r\n\f");
  fs::remove_all(dir);
}

}  // namespace

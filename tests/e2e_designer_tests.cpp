// The card designer end to end: the real program, run headless from an
// empty folder, designing a card from New CardFile and filling it in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "cards/card_builder.h"
#include "cards/card_record.h"
#include "cards/card_validate.h"
#include "cards/dialog_builder.h"
#include "platform/arena.h"
#include "store/cardfile.h"
#include "tests/support/design_script.h"
#include "tests/support/e2e.h"
#include "tests/support/fixture_cardfiles.h"

namespace {

namespace fs = std::filesystem;
namespace fx = tv::testsupport;
using fx::contains;
using tv::data::ShellCommand;
using namespace tv::cards;

std::string saveAs(const std::string& name) { return "type " + name + "\nkey Enter\n"; }

struct ToolRun {
  int exitCode = -1;
  std::string out;
};

ToolRun tool(const std::string& arguments) {
  ToolRun r;
  const std::string command = std::string(TV_BINARY_DIR) + "/tallyvane-tool " + arguments + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
  const int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The design of a cardfile, read through the store.
struct StoredDesign {
  std::vector<uint8_t> bytes;
  uint32_t cards = 0;
  Card card() { return cardView(std::span<uint8_t>(bytes.data(), bytes.size())); }
};
std::optional<StoredDesign> designOf(const std::string& path) {
  tv::platform::Arena arena(size_t(4) << 20);
  tv::store::CardfileHandle h;
  if (tv::store::OpenCardfile(tv::store::OpenMode::kOpenWithDesign, h, path, arena, tv::platform::kNoRef) !=
      tv::store::OpenResult::kSuccess)
    return std::nullopt;
  const Card c = cardInArena(arena, h.cardInUse);
  StoredDesign d{std::vector<uint8_t>(c.data(), c.data() + c.totalSize()), h.cardCount()};
  tv::store::closeUnchecked(h);
  return d;
}

class DesignerEndToEnd : public fx::EndToEndTest {
 protected:
  const std::string kNewCardfile = fx::menuPick(ShellCommand::NewCardfile);
  const std::string kNewCard = fx::menuPick(ShellCommand::NewCard);
  const std::string kFirstCard = fx::menuPick(ShellCommand::FirstCard);
  const std::string kNextCard = fx::menuPick(ShellCommand::NextCard);
  const std::string kFindCard = fx::menuPick(ShellCommand::FindCard, {5});
  const std::string kPrintCardfile = fx::menuPick(ShellCommand::PrintCardfile);
  const std::string kShowInfo = fx::menuPick(ShellCommand::ShowCardfileInfo);
};

// The book card: one object of each kind the designer makes without pictures.
fx::DesignScript bookDesign() {
  fx::DesignScript d;
  d.backgroundText({"Book list", "of mine"}, 40, 1, 20);
  d.number("Price", 3, 2, {2, 3}, 0, 1, 3, 10);
  d.screen("placed.txt");
  d.textObject("Title", 0, 1, 5, 30);
  d.number("Scores", 2, 0, {}, 3, 1, 7, 8, 3);
  d.textObject("Notes", 10, 21, 7, 20, 4);
  d.checkBoxes("Tags", true, {"Red", "Green", "Blue", "Cyan", "Pink"}, 2, 3, 0, 1, 12);
  d.button("Related", true, 2, 1, 16);
  d.button("Done", false, 1, 21, 16);
  d.button("Quit", false, 2, 36, 16);
  d.screen("designed.txt");
  return d;
}

TEST_F(DesignerEndToEnd, NewCardfileDesignedFromScratchThenFilledInAndBrowsed) {
  fx::DesignScript d = bookDesign();
  d.png(path("designed.png"));
  d.finish("Book Card", true, true, true, 50, 18, 0, 0);
  const std::string fill1 =
      "type 12.50\nkey Tab\ntype Dune\nkey Tab\ntype 7\nkey Enter\ntype 9\nkey Tab\ntype good\n"
      "key Tab\nkey Space\nkey Down\nkey Space\nkey Tab\nkey Tab\nkey Enter\nkey Enter\n";
  // A new card's fill resumes on the button that ended the last one; back
  // on Price the field keeps its "0.00" until it is deleted.
  const std::string fill2 =
      "key ShiftTab\nkey ShiftTab\nkey ShiftTab\nkey ShiftTab\nkey ShiftTab\nkey ShiftTab\n"
      "key Del\nkey Del\nkey Del\nkey Del\ntype 8\nkey Tab\ntype Emma\nkey Tab\ntype 3\nkey Tab\ntype fine\nkey "
      "Tab\nkey Down\n"
      "key Space\nkey Tab\nkey Tab\nscreen f2a.txt\nkey Enter\nscreen f2b.txt\nkey Down\nkey Enter\n";
  fx::HeadlessOptions o;
  o.png = true;
  const std::string script = std::string(fx::kContinue) + kNewCardfile + saveAs("BOOKS") + "screen designer.txt\n" +
                             d.text + "screen made.txt\n" + kNewCard + fill1 + kNewCard + fill2 + kFirstCard +
                             "screen first.txt\n" + kNextCard + "screen second.txt\n" + kFirstCard + kFindCard +
                             "key Tab\ntype Emma\n" +
                             "key Tab\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nkey Enter\nscreen found.txt\n" +
                             kPrintCardfile + "screen printed.txt\n" + kShowInfo + "screen info.txt\n";
  const std::string printed = path("printed.txt");
  setenv("TALLYVANE_PRINTER", ("file:" + printed).c_str(), 1);
  auto r = run({}, script, o);
  unsetenv("TALLYVANE_PRINTER");
  // Find, print and show info work on the designed card.
  EXPECT_TRUE(contains(shot(r, "found.txt"), "Emma") && contains(shot(r, "found.txt"), "$8.00"))
      << shot(r, "found.txt");
  const std::string paper = fx::readText(printed);
  EXPECT_TRUE(contains(paper, "Dune") && contains(paper, "Emma") && contains(paper, "[X] Red")) << paper;
  EXPECT_TRUE(contains(shot(r, "info.txt"), "Total Cards:            2")) << shot(r, "info.txt");
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;

  EXPECT_TRUE(contains(shot(r, "designer.txt"), "Design A Card")) << shot(r, "designer.txt");
  EXPECT_TRUE(contains(shot(r, "designer.txt"), "Add Object"));
  EXPECT_TRUE(contains(shot(r, "placed.txt"), "$0.00")) << shot(r, "placed.txt");
  const std::string designed = shot(r, "designed.txt");
  for (const char* shown : {"Book list", "of mine", "Red", "Pink", "Related", "Done", "Quit"})
    EXPECT_TRUE(contains(designed, shown)) << shown << "\n" << designed;
  EXPECT_TRUE(contains(shot(r, "made.txt"), "There are no cards in this CardFile.")) << shot(r, "made.txt");
  const std::string first = shot(r, "first.txt"), second = shot(r, "second.txt");
  EXPECT_TRUE(contains(first, "Dune") && contains(first, "$12.50") && contains(first, "good")) << first;
  EXPECT_TRUE(contains(second, "Emma") && contains(second, "$8.00"));

  // The file: sound, two cards, every value typed.
  const std::string file = inRun("BOOKS.TYF");
  const ToolRun check = tool("check " + file);
  EXPECT_EQ(check.exitCode, 0) << check.out;
  EXPECT_TRUE(contains(tool("info " + file).out, "Total Cards: 2"));
  const std::string json = tool("export " + file + " --format json").out;
  for (const char* value : {"Dune", "Emma", "12.5", "good", "fine"})
    EXPECT_TRUE(contains(json, value)) << value << json;

  std::optional<StoredDesign> stored = designOf(file);
  ASSERT_TRUE(stored);
  const Card c = stored->card();
  EXPECT_EQ(validateCard(std::span<const uint8_t>(stored->bytes)).ok, true);
  EXPECT_EQ(c.name(), "Book Card");
  EXPECT_TRUE(c.hasFlag(CardFlag::kPutInBox) && c.hasFlag(CardFlag::kAutoSelect) && c.hasFlag(CardFlag::kArrowButtons));
  ASSERT_EQ(c.objectCount(), 10);  // eight objects and the two arrows
  EXPECT_EQ(c.object(0).kind(), ObjectKind::DecimalNumber);
  EXPECT_EQ(c.object(0).decimalPlaces(), 2);
  EXPECT_EQ(c.object(0).numberFormat(), NumberFormat::kCommas | NumberFormat::kDollarSign);
  EXPECT_TRUE(c.object(3).hasScrollBar());   // 10 items in 4 rows
  EXPECT_FALSE(c.object(2).hasScrollBar());  // 3 items in 3 rows
  EXPECT_EQ(c.object(4).columns(), 2);
  EXPECT_EQ(c.object(4).count(), 5);
  EXPECT_TRUE(c.object(5).hasDisplay(DisplayFlag::kSameFileLink));
  EXPECT_EQ(c.object(7).cancelButton(), 1);
  EXPECT_TRUE(c.object(8).isArrowButton() && c.object(9).isArrowButton());
  // Put in a box, the whole card moved one cell right, or Price's box
  // would be drawn on the card's frame; the rows stay.
  EXPECT_EQ(c.object(0).column(), 2);
  EXPECT_EQ(c.object(0).row(), 3);
  EXPECT_EQ(c.object(8).column(), 51);
  EXPECT_EQ(c.object(9).column(), 61);
  EXPECT_EQ(stored->cards, 2u);

  // The picture of the designed card, for the README.
  if (const char* docs = std::getenv("TV_WRITE_DOCS"))
    fs::copy_file(path("designed.png"), docs, fs::copy_options::overwrite_existing);
}

}  // namespace

namespace {

std::string click(int column, int row) {
  return "click " + std::to_string(column * 8 + 4) + " " + std::to_string(row * 8 + 4) + "\n";
}

TEST_F(DesignerEndToEnd, ACardDesignedWithTheMouse) {
  // Only names and texts are typed; every choice is a click, every place a
  // press, a move and a release on the design area.
  std::string s = std::string(fx::kContinue) + kNewCardfile + saveAs("CLICKS");
  s += click(69, 10);                                         // Add Object
  s += click(18, 9);                                          // Number
  s += "type Count\n" + click(12, 21);                        // the Number dialog's Continue
  s += click(28, 19);                                         // the display options' Continue
  s += "press 64 48\nmove 139 51\nrelease 139 51\n";          // cells 8 to 17 on row 6
  s += click(69, 10) + click(37, 12);                         // Add Object, Button
  s += "type Done\n" + click(26, 21);                         // the Button dialog's Continue
  s += click(28, 15) + "screen width.txt\n" + click(47, 15);  // the text as it is; Accept
  s += "press 240 144\nrelease 240 144\n";                    // its place: cell 30, row 18
  // A text list of 10 items in 4 rows.
  s += click(69, 10) + click(37, 9) + "type Notes\n" + click(8, 10) + click(30, 21);
  s += "screen list.txt\n" + click(42, 8) + "type 10\n" + click(25, 20) + click(28, 19);
  s += "press 200 64\nmove 355 95\nrelease 355 95\n";  // cells 25 to 44, rows 8 to 11
  // Check boxes, many, three options.
  s += click(69, 10) + click(56, 9) + "type Tags\n" + click(23, 12) + click(30, 18);
  s += "type Red\n" + click(15, 15) + "type Blue\n" + click(15, 15) + "type Pink\n" + click(27, 15);
  s += click(30, 15) + click(30, 15) + click(28, 19);  // one column, no lines
  s += "press 40 112\nrelease 40 112\n";               // cell 5, row 14
  // A link to a card in the same file.
  s += click(69, 10) + click(56, 12) + "type Related\n" + click(8, 12) + click(28, 21);
  s += click(28, 15) + click(47, 15) + "press 400 144\nrelease 400 144\n";  // cell 50, row 18
  // Background text marked with the mouse.
  s += click(69, 10) + click(37, 15) + click(23, 11);
  s += "press 320 40\nmove 431 40\nrelease 431 40\ntype By mouse\n";  // cells 40 to 53, row 5
  s += "screen editing.txt\n" + click(40, 5) + "type b\n";            // the cursor to the B, overwritten
  s += click(20, 5);                                                  // done: a click beside the text
  s += "screen designed.txt\n";
  s += click(69, 7);                           // Continue
  s += "type Clicked\n" + click(28, 15);       // the card dialog's Continue
  s += "screen arrows.txt\n" + click(46, 14);  // no arrows
  s += "screen made.txt\n";
  auto r = run({}, s);
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  EXPECT_TRUE(contains(shot(r, "width.txt"), "The Current width of the Button is: 4")) << shot(r, "width.txt");
  EXPECT_TRUE(contains(shot(r, "list.txt"), "Number of Items in the List")) << shot(r, "list.txt");
  EXPECT_TRUE(contains(shot(r, "editing.txt"), "F10 or click beside it: done")) << shot(r, "editing.txt");
  EXPECT_TRUE(contains(shot(r, "designed.txt"), "by mouse")) << shot(r, "designed.txt");
  EXPECT_TRUE(contains(shot(r, "designed.txt"), "Pink")) << shot(r, "designed.txt");
  EXPECT_TRUE(contains(shot(r, "arrows.txt"), "Would you like these arrow buttons?")) << shot(r, "arrows.txt");
  EXPECT_TRUE(contains(shot(r, "made.txt"), "There are no cards in this CardFile.")) << shot(r, "made.txt");
  std::optional<StoredDesign> stored = designOf(inRun("CLICKS.TYF"));
  ASSERT_TRUE(stored);
  const Card c = stored->card();
  EXPECT_EQ(c.name(), "Clicked");
  ASSERT_EQ(c.objectCount(), 5);
  EXPECT_EQ(c.object(0).name(), "Count");
  EXPECT_EQ(c.object(0).column(), 8 - 3);
  EXPECT_EQ(c.object(0).row(), 6 - 4);
  EXPECT_EQ(c.object(0).width(), 10);
  EXPECT_EQ(c.object(1).column(), 30 - 3);
  EXPECT_EQ(c.object(1).row(), 18 - 4);
  const CardObject notes = c.object(2), tags = c.object(3), link = c.object(4);
  EXPECT_TRUE(notes.isList() && notes.hasScrollBar());
  EXPECT_EQ(notes.listCapacity(), 10);
  EXPECT_EQ(notes.width(), 20);
  EXPECT_EQ(notes.height(), 4);
  EXPECT_TRUE(tags.hasDisplay(DisplayFlag::kManyBoxes));
  EXPECT_EQ(tags.count(), 3);
  EXPECT_TRUE(link.hasDisplay(DisplayFlag::kSameFileLink));
  EXPECT_EQ(c.backgroundItemCount(), 4);  // Done's and Related's labels, the option texts, the text
  EXPECT_FALSE(c.hasFlag(CardFlag::kArrowButtons));
  EXPECT_EQ(tool("check " + inRun("CLICKS.TYF")).exitCode, 0);
}

// A press on one cell, a move to another and the release there.
std::string drag(int fromColumn, int fromRow, int toColumn, int toRow) {
  const std::string to = std::to_string(toColumn * 8 + 3) + " " + std::to_string(toRow * 8 + 3) + "\n";
  return "press " + std::to_string(fromColumn * 8) + " " + std::to_string(fromRow * 8) + "\nmove " + to + "release " +
         to;
}
std::string clickPlace(int column, int row) { return drag(column, row, column, row); }

// The book card of the keyboard test, made with the mouse: every choice a
// click on a dialog's box or button, every place a press, move and release
// on the design area (screen cells: the card origin is column 3, row 4).
// Only names, texts and numbers are typed.
std::string bookDesignByMouse() {
  const std::string add = click(69, 10), displayContinue = click(28, 19);
  const std::string textContinue = click(28, 15), widthAccept = click(47, 15);
  const std::string optionContinue = click(15, 15), numberContinue = click(30, 15);
  std::string s;
  // Background text: two lines in cells 43 to 62, ended by a click beside it.
  s += add + click(37, 15) + click(23, 11) + drag(43, 5, 62, 5) + "type Book list\nkey Enter\ntype of mine\n";
  s += click(10, 6);
  // Price: decimal places 2, commas and dollar.
  s += add + click(18, 9) + "type Price\n" + click(8, 14) + click(69, 14) + "key Backspace\ntype 2\n";
  s += click(44, 18) + click(44, 20) + click(12, 21) + displayContinue + drag(4, 7, 13, 7);
  s += "screen placed.txt\n";
  // Title: a text of 30 cells.
  s += add + click(37, 9) + "type Title\n" + click(30, 21) + displayContinue + drag(4, 9, 33, 9);
  // Scores: a list of 3 numbers in 3 rows.
  s += add + click(18, 9) + "type Scores\n" + click(8, 18) + click(12, 21);
  s += click(42, 8) + "type 3\n" + click(25, 20) + displayContinue + drag(4, 11, 11, 13);
  // Notes: a text list of 10 in 4 rows.
  s += add + click(37, 9) + "type Notes\n" + click(8, 10) + click(30, 21);
  s += click(42, 8) + "type 10\n" + click(25, 20) + displayContinue + drag(24, 11, 43, 14);
  // Tags: many boxes, five options in 2 columns 3 spaces apart, no lines.
  s += add + click(56, 9) + "type Tags\n" + click(23, 12) + click(30, 18);
  for (const char* o : {"Red", "Green", "Blue", "Cyan"}) s += "type " + std::string(o) + "\n" + optionContinue;
  s += "type Pink\n" + click(27, 15);  // Finish
  s += "key Backspace\ntype 2\n" + numberContinue + "key Backspace\ntype 3\n" + numberContinue + numberContinue;
  s += displayContinue + clickPlace(4, 16);
  // Related: a link to the same file; Done; Quit, a Cancel button.
  s += add + click(56, 12) + "type Related\n" + click(8, 12) + click(28, 21) + textContinue + widthAccept;
  s += clickPlace(4, 20);
  s += add + click(37, 12) + "type Done\n" + click(28, 21) + textContinue + widthAccept + clickPlace(24, 20);
  s += add + click(37, 12) + "type Quit\n" + click(8, 12) + click(28, 21) + textContinue + widthAccept;
  s += clickPlace(39, 20) + "screen designed.txt\n";
  // Continue: the name, both options, arrows "Yes", each put in its place.
  s += click(69, 7) + "type Book Card\n" + click(18, 10) + click(18, 12) + click(28, 15);
  s += "screen arrows.txt\n" + click(28, 14) + clickPlace(53, 22) + clickPlace(63, 22);
  return s;
}

TEST_F(DesignerEndToEnd, TheBookCardDesignedWithTheMouseIsTheOneTheKeysMake) {
  fx::DesignScript keys = bookDesign();
  keys.finish("Book Card", true, true, true, 50, 18, 0, 0);
  auto k = run({}, std::string(fx::kContinue) + kNewCardfile + saveAs("BOOKS") + keys.text);
  ASSERT_EQ(k.exitCode, 2) << k.stderrText;
  // Past the welcome, CardFiles, New CardFile, the name, Continue: clicks too.
  const std::string newCardfile = click(42, 18) + click(37, 0) + click(32, 3) + "type CLICKS\n" + click(12, 19);
  auto r = run({}, newCardfile + "screen designer.txt\n" + bookDesignByMouse() + "screen made.txt\n");
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  EXPECT_TRUE(contains(shot(r, "designer.txt"), "Design A Card")) << shot(r, "designer.txt");
  EXPECT_TRUE(contains(shot(r, "placed.txt"), "$0.00")) << shot(r, "placed.txt");
  const std::string designed = shot(r, "designed.txt");
  for (const char* shown : {"Book list", "of mine", "Red", "Pink", "Related", "Done", "Quit"})
    EXPECT_TRUE(contains(designed, shown)) << shown << "\n" << designed;
  EXPECT_TRUE(contains(shot(r, "arrows.txt"), "Would you like these arrow buttons?")) << shot(r, "arrows.txt");
  EXPECT_TRUE(contains(shot(r, "made.txt"), "There are no cards in this CardFile.")) << shot(r, "made.txt");
  // Every cell was reachable with the mouse, so nothing may differ: not a
  // flag, an offset, a label's spaces nor a place.
  std::optional<StoredDesign> byKeys = designOf(inRun("BOOKS.TYF")), byMouse = designOf(inRun("CLICKS.TYF"));
  ASSERT_TRUE(byKeys && byMouse);
  EXPECT_EQ(byMouse->card().objectCount(), 10);
  EXPECT_EQ(byMouse->bytes, byKeys->bytes);
  for (size_t i = 0; i < std::min(byMouse->bytes.size(), byKeys->bytes.size()); ++i)
    if (byMouse->bytes[i] != byKeys->bytes[i]) {
      ADD_FAILURE() << "first difference at byte " << i;
      break;
    }
  EXPECT_EQ(tool("check " + inRun("CLICKS.TYF")).exitCode, 0);
  // The tool sees the same cardfile but for its name.
  auto info = [&](const std::string& file) {
    const std::string out = tool("info " + inRun(file)).out;
    return out.substr(std::min(out.size(), out.find('\n')));
  };
  EXPECT_EQ(info("CLICKS.TYF"), info("BOOKS.TYF"));
}

}  // namespace

namespace {

TEST_F(DesignerEndToEnd, ChangeCardFileDesignRebuildsTheCardfileWithTheFinishedDesign) {
  fx::makeCardfile(inRun("PEOPLE.TYF"), fx::fixtureDesign(), {"Ann", "Bob"});
  // Continue at once, the name and options as they are, no arrows.
  const std::string script = std::string(fx::kContinue) + fx::menuPick(ShellCommand::ChangeCardfileDesign) +
                             "screen frame.txt\nkey Up\nkey Enter\nscreen card.txt\nkey Tab\nkey Tab\nkey Enter\n"
                             "key Right\nkey Enter\nscreen after.txt\n";
  auto r = run({inRun("PEOPLE.TYF")}, script);
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  EXPECT_TRUE(contains(shot(r, "frame.txt"), "Design A Card")) << shot(r, "frame.txt");
  EXPECT_TRUE(contains(shot(r, "card.txt"), "Name of the Card: Fixture Card")) << shot(r, "card.txt");
  EXPECT_TRUE(contains(shot(r, "after.txt"), "Ann")) << shot(r, "after.txt");
  // The cardfile keeps its cards, in the design without the arrows.
  EXPECT_EQ(fx::readCardNames(inRun("PEOPLE.TYF")), (std::vector<std::string>{"Ann", "Bob"}));
  std::optional<StoredDesign> stored = designOf(inRun("PEOPLE.TYF"));
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->card().hasFlag(CardFlag::kArrowButtons));
}

TEST_F(DesignerEndToEnd, TheDesignersMessagesShowInItsBoxCentredOnEveryScreenHeight) {
  fx::DesignScript d;
  d.addObject(0).type("N").keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Enter", "Tab", "Tab", "Enter", "Enter", "Enter"});
  d.screen("small.txt").keys({"Right", "Enter"});  // message 13: Cancel
  d.number("Alone", 2, 0, {}, 0, 0, 0, 6);
  d.keys({"Up", "Enter"}).screen("exit.txt").keys({"Enter"});  // message 18
  for (int rows : {25, 30, 43, 50, 60}) {
    fx::HeadlessOptions o;
    o.rows = rows;
    auto r = run({}, std::string(fx::kContinue) + kNewCardfile + saveAs("MSG" + std::to_string(rows)) + d.text, o);
    EXPECT_EQ(r.exitCode, 2) << r.stderrText;
    const std::string small = shot(r, "small.txt"), exit = shot(r, "exit.txt");
    EXPECT_TRUE(contains(small, "The area you have specified is too small.") && contains(small, "Try Again")) << small;
    EXPECT_TRUE(contains(exit, "Cancel button for a friendlier system.")) << exit;
    // The message's first line on row 9, moved down by rows / 2 - 12.
    size_t line = 0, at = 0;
    const size_t found = exit.find("You have not added a button to allow the user");
    ASSERT_NE(found, std::string::npos) << rows;
    while ((at = exit.find('\n', at)) != std::string::npos && at < found) ++line, ++at;
    EXPECT_EQ(int(line), 9 + rows / 2 - 12) << rows;
  }
}

}  // namespace

namespace {

TEST_F(DesignerEndToEnd, TheHundredAndTwentyEighthObjectIsRefusedWithTwoTones) {
  fx::DesignScript d;
  // Each in a place of its own, 18 to a row.
  for (int i = 0; i < 126; ++i) d.number("N" + std::to_string(i + 1), 2, 0, {}, 0, i % 18 * 4, i / 18, 2);
  d.button("Done", false, 1, 0, 16);        // the 127th
  d.keys({"Enter"}).screen("refused.txt");  // Add Object: back at the menu at once
  d.finish("Full", false, false, true, 20, 17, 30, 17);
  // The program opens it and fills a card of it in.
  auto r = run({}, std::string(fx::kContinue) + kNewCardfile + saveAs("FULL") + d.text + "screen made.txt\n" +
                       kNewCard + "type 5\nscreen filling.txt\n");
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  EXPECT_TRUE(contains(shot(r, "made.txt"), "There are no cards in this CardFile.")) << shot(r, "made.txt");
  EXPECT_TRUE(contains(shot(r, "filling.txt"), "[Done]")) << shot(r, "filling.txt");
  ASSERT_EQ(r.tones.size(), 2u);
  EXPECT_EQ(r.tones[0], r.tones[1]);
  EXPECT_TRUE(contains(shot(r, "refused.txt"), "Add Object")) << shot(r, "refused.txt");
  std::optional<StoredDesign> stored = designOf(inRun("FULL.TYF"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->card().objectCount(), 129);  // with the two arrows
  const ToolRun check = tool("check " + inRun("FULL.TYF"));
  EXPECT_EQ(check.exitCode, 0) << check.out;
}

}  // namespace

namespace {

TEST_F(DesignerEndToEnd, AlterAndEraseObjectsBeforeTheCardfileIsMade) {
  fx::DesignScript d;
  d.number("Count", 2, 0, {}, 0, 0, 0, 6);
  d.textObject("Scratch", 0, 0, 2, 10);
  d.button("Done", false, 1, 0, 6);
  // Erase Object, "No" (an object): Count, Done, Scratch; the third.
  d.keys({"Down", "Down", "Enter", "Right", "Enter"})
      .screen("names.txt")
      .keys({"Down", "Down", "Enter", "Left", "Enter"});
  // Alter Object, "No", Count: a long number called Total.
  d.keys({"Up", "Enter", "Right", "Enter", "Enter"}).screen("alter.txt");
  d.repeat("Backspace", 5).type("Total").keys({"Tab", "Space", "Tab", "Tab", "Tab", "Tab", "Enter"});
  d.keys({"Tab", "Tab", "Enter", "Enter", "Enter"});
  d.menuFocus = 3;
  d.finish("Altered", false, false, false);
  auto r = run({}, std::string(fx::kContinue) + kNewCardfile + saveAs("ALTER") + d.text);
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  const std::string names = shot(r, "names.txt");
  EXPECT_TRUE(contains(names, "Choose the desired object")) << names;
  EXPECT_LT(names.find("· Count"), names.find("· Scratch")) << names;
  EXPECT_TRUE(contains(shot(r, "alter.txt"), "Name of Number Object  Count")) << shot(r, "alter.txt");
  std::optional<StoredDesign> stored = designOf(inRun("ALTER.TYF"));
  ASSERT_TRUE(stored);
  const Card c = stored->card();
  ASSERT_EQ(c.objectCount(), 2);
  EXPECT_EQ(c.object(0).name(), "Total");
  EXPECT_EQ(c.object(0).kind(), ObjectKind::LongNumber);
  EXPECT_EQ(c.object(1).name(), "Done");
  EXPECT_EQ(tool("check " + inRun("ALTER.TYF")).exitCode, 0);
}

}  // namespace

namespace {

// Arrow buttons are shown only while browsing: while a card is filled in
// (New Card, Edit this Card) Tab and Shift-Tab pass them by. Here they lie
// behind the last button in reading order: Tab three times from the field,
// Shift-Tab once, must be back on the field, so the 7 typed then lands in it.
TEST_F(DesignerEndToEnd, TabPassesTheHiddenArrowButtonsByWhileACardIsFilledIn) {
  fx::DesignScript d;
  d.number("Count", 2, 0, {}, 0, 1, 1, 6);
  d.button("Done", false, 1, 1, 3);
  d.finish("Arrows", true, false, true, 1, 6, 11, 6);
  const std::string tabs = "key Tab\nkey Tab\nkey Tab\nkey ShiftTab\ntype 7\nkey Tab\nkey Enter\n";
  const std::string addAtEnd = click(30, 14);  // "Add to the End of the CardFile"
  std::string s = std::string(fx::kContinue) + kNewCardfile + saveAs("ARROWS") + d.text;
  s += kNewCard + "type 1\nkey Tab\nkey Enter\n" + addAtEnd;
  s += kNewCard + "key Del\ntype 2\nkey Tab\nkey Enter\n" + addAtEnd;
  // Browsing shows the arrows (and lets them take the focus); New Card from there.
  s += kFirstCard + "screen browsing.txt\n" + kNewCard + "key Del\ntype 3\n" + tabs + addAtEnd;
  // Edit this Card on card 2.
  s += kFirstCard + kNextCard + fx::menuPick(ShellCommand::EditCard) + "key Del\n" + tabs;
  auto r = run({}, s);
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  EXPECT_TRUE(contains(shot(r, "browsing.txt"), "◄─") && contains(shot(r, "browsing.txt"), "─►"))
      << shot(r, "browsing.txt");
  EXPECT_EQ(designOf(inRun("ARROWS.TYF"))->cards, 3u);
  const std::string json = tool("export " + inRun("ARROWS.TYF") + " --format json").out;
  // The 7 replaced the 2 of the edited card and the 3 of the new one: on an
  // arrow it would have been lost.
  EXPECT_TRUE(contains(json, "{\"Count\": 1},\n  {\"Count\": 7},\n  {\"Count\": 7}")) << json;
}

}  // namespace

namespace {

// "Put Card in Box" frames the card on its own first and last rows and
// columns: what the user placed at the design area's first row or column
// must still show inside the frame when the card is browsed.
TEST_F(DesignerEndToEnd, ACardPutInABoxKeepsWhatLiesOnItsFirstRowAndColumnInsideTheFrame) {
  fx::DesignScript d;
  d.backgroundText({"Corner"}, 0, 0, 8);
  d.number("Count", 2, 0, {}, 0, 0, 2, 6);
  d.button("Done", false, 1, 0, 4);
  d.finish("Boxed", true, true, false);
  auto r = run({}, std::string(fx::kContinue) + kNewCardfile + saveAs("BOXED") + d.text + kNewCard +
                       "type 42\nkey Tab\nkey Enter\n" + click(30, 14) + kFirstCard + "screen browsed.txt\n");
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  const std::string browsed = shot(r, "browsed.txt");
  const fx::CellAt corner = fx::findOnScreen(browsed, "┌"), text = fx::findOnScreen(browsed, "Corner"),
                   count = fx::findOnScreen(browsed, "42");
  ASSERT_GE(corner.row, 0) << browsed;
  ASSERT_GE(text.row, 0) << browsed;
  ASSERT_GE(count.row, 0) << browsed;
  EXPECT_GT(text.row, corner.row) << browsed;
  EXPECT_GT(text.column, corner.column) << browsed;
  EXPECT_GT(count.column, corner.column) << browsed;
  EXPECT_EQ(tool("check " + inRun("BOXED.TYF")).exitCode, 0);
}

}  // namespace

namespace {

// The texts of the background items, in order.
std::vector<std::string> itemTexts(Card c) {
  std::vector<std::string> texts;
  for (BackgroundItem item : c.backgroundItems())
    if (item.kind() == BackgroundKind::Text) texts.emplace_back(item.text());
  return texts;
}
int optionItemCount(Card c) {
  int n = 0;
  for (BackgroundItem item : c.backgroundItems())
    if (item.itemFlags() & ItemFlag::kOptionText) ++n;
  return n;
}
size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Down presses from the top of the designer's object list to `name`: the
// names sorted without regard to case, the arrow buttons left out.
int listDowns(Card c, const std::string& name) {
  auto lower = [](std::string s) {
    for (char& ch : s) ch = char(std::tolower(uint8_t(ch)));
    return s;
  };
  std::vector<std::string> names;
  for (CardObject o : c.objects())
    if (!o.isArrowButton()) names.push_back(lower(std::string(o.name())));
  std::stable_sort(names.begin(), names.end());
  return int(std::find(names.begin(), names.end(), lower(name)) - names.begin());
}

std::string repeat(const char* key, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::string("key ") + key + "\n";
  return s;
}

// The designer as a new user meets it: no work lost unasked, no typing
// ignored, no item erased that the object did not own, and the menu panel
// out of the way of what is being worked on.
class DesignerCareEndToEnd : public DesignerEndToEnd {
 protected:
  const std::string kChange = fx::menuPick(ShellCommand::ChangeCardfileDesign);
  // From the menu's Add Object: Erase Object or Alter Object of an object
  // (not the background), the object `downs` down the list.
  static std::string eraseObject(int downs) {
    return "key Down\nkey Down\nkey Enter\nkey Right\nkey Enter\n" + repeat("Down", downs) + "key Enter\n";
  }
  static std::string alterObject(int downs) {
    return "key Down\nkey Enter\nkey Right\nkey Enter\n" + repeat("Down", downs) + "key Enter\n";
  }
  // Continue from menu entry `focus`, the name and options as they are, the
  // arrows where they were.
  static std::string finishAsItWas(int focus) {
    return repeat("Up", focus - 1) + "key Enter\nkey Tab\nkey Tab\nkey Enter\nkey Enter\nkey Enter\nkey Enter\n";
  }
};

// A cardfile imported before the tool wrote check boxes as the designer
// does: one option-text item per option, the object's labelOffset left 0
// (where the "Name:" label lies).
std::vector<uint8_t> oldImportDesign() {
  CardBuilder b("Old Import");
  b.backgroundLine(2, 1, "Name:");
  b.text("Name", 21).at(15, 1).display(DisplayFlag::kBox);
  b.backgroundLine(2, 3, "Tags:");
  const std::vector<std::string> options = {"Red", "Green", "Blue"};
  const int itemWidth = 5 + 1 + 5;  // the longest, plus 1, plus 5
  b.checkBoxes("Tags", 3, true).at(14, 3).size(itemWidth, 1).grid(3, 3, 1, 0);
  for (int i = 0; i < 3; ++i)
    b.backgroundText(14 + i * (itemWidth + 1), 3, itemWidth - 1, 1, "\t\x04" + options[size_t(i)],
                     ItemFlag::kOptionText);
  continueCancel(b, 20, 6, 6);
  b.fitSize(2, 1);
  return buildOrDie(b);
}

TEST_F(DesignerCareEndToEnd, TheSamplesCategoriesErasedKeepsEveryOtherBackgroundItem) {
  fs::copy_file(fx::sampleCardfile(), inRun("SAMPLE.TYF"));
  std::optional<StoredDesign> before = designOf(inRun("SAMPLE.TYF"));
  ASSERT_TRUE(before);
  // The tool writes the options as the designer does: one item, the label.
  EXPECT_EQ(optionItemCount(before->card()), 1);
  const std::string script =
      std::string(fx::kContinue) + kChange + eraseObject(listDowns(before->card(), "Categories")) +
      "screen ask.txt\nkey Left\nkey Enter\nscreen erased.txt\n" + finishAsItWas(4) + "screen after.txt\n";
  auto r = run({inRun("SAMPLE.TYF")}, script);
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  EXPECT_TRUE(contains(shot(r, "ask.txt"), "Erase the object \"Categories\"?")) << shot(r, "ask.txt");
  std::optional<StoredDesign> after = designOf(inRun("SAMPLE.TYF"));
  ASSERT_TRUE(after);
  const Card c = after->card();
  EXPECT_TRUE(validateCard(std::span<const uint8_t>(after->bytes)).ok);
  EXPECT_FALSE(c.findObject("Categories"));
  EXPECT_EQ(c.objectCount(), before->card().objectCount() - 1);
  // Every other item stays: the labels, "First Name:" first.
  std::vector<std::string> expected;
  for (const std::string& t : itemTexts(before->card()))
    if (!contains(t, "Family")) expected.push_back(t);
  EXPECT_EQ(itemTexts(c), expected);
  EXPECT_TRUE(contains(shot(r, "after.txt"), "First Name:")) << shot(r, "after.txt");
  EXPECT_FALSE(contains(shot(r, "after.txt"), "Family")) << shot(r, "after.txt");
}

// The menu's Undo, appended after Cancel, takes back the last Erase: the
// design finished afterwards is the one it started from.
TEST_F(DesignerCareEndToEnd, UndoInTheDesignMenuTakesBackAnErase) {
  fs::copy_file(fx::sampleCardfile(), inRun("SAMPLE.TYF"));
  std::optional<StoredDesign> before = designOf(inRun("SAMPLE.TYF"));
  ASSERT_TRUE(before);
  // From Erase Object: Down past Cancel to Undo; then Continue from Undo.
  const std::string script = std::string(fx::kContinue) + kChange +
                             eraseObject(listDowns(before->card(), "Categories")) +
                             "key Left\nkey Enter\nscreen erased.txt\nkey Down\nkey Down\nkey Enter\n"
                             "screen undone.txt\n" +
                             finishAsItWas(6);
  auto r = run({inRun("SAMPLE.TYF")}, script);
  EXPECT_FALSE(contains(shot(r, "erased.txt"), "Family")) << shot(r, "erased.txt");
  EXPECT_TRUE(contains(shot(r, "undone.txt"), "Family")) << shot(r, "undone.txt");
  std::optional<StoredDesign> after = designOf(inRun("SAMPLE.TYF"));
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->card().findObject("Categories"));
  EXPECT_EQ(after->card().objectCount(), before->card().objectCount());
  EXPECT_EQ(itemTexts(after->card()), itemTexts(before->card()));
}

TEST_F(DesignerCareEndToEnd, TheSamplesCategoriesAlteredStartFromTheirOptionsAndAreDrawnOnce) {
  fs::copy_file(fx::sampleCardfile(), inRun("SAMPLE.TYF"));
  std::optional<StoredDesign> before = designOf(inRun("SAMPLE.TYF"));
  ASSERT_TRUE(before);
  // The dialog as it is, the four options as they are (the fifth prompt
  // empty: Finish), four columns and the spaces as they were, the display
  // options as they are, the place as it was.
  const std::string alter = alterObject(listDowns(before->card(), "Categories")) +
                            "key Tab\nkey Tab\nkey Tab\nkey Enter\nscreen option1.txt\nkey Enter\n"
                            "screen option2.txt\nkey Enter\nkey Enter\nkey Enter\nscreen option5.txt\n"
                            "key Tab\nkey Right\nkey Enter\nkey Enter\nkey Enter\nkey Tab\nkey Tab\nkey Enter\n"
                            "key Enter\nscreen altered.txt\n";
  auto r = run({inRun("SAMPLE.TYF")},
               std::string(fx::kContinue) + kChange + alter + finishAsItWas(3) + "screen after.txt\n");
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  EXPECT_TRUE(contains(shot(r, "option1.txt"), "text for Option #1:")) << shot(r, "option1.txt");
  EXPECT_TRUE(contains(shot(r, "option1.txt"), "Family")) << shot(r, "option1.txt");
  EXPECT_TRUE(contains(shot(r, "option2.txt"), "Friends")) << shot(r, "option2.txt");
  EXPECT_TRUE(contains(shot(r, "option5.txt"), "text for Option #5:")) << shot(r, "option5.txt");
  std::optional<StoredDesign> after = designOf(inRun("SAMPLE.TYF"));
  ASSERT_TRUE(after);
  const Card c = after->card();
  EXPECT_TRUE(validateCard(std::span<const uint8_t>(after->bytes)).ok);
  EXPECT_EQ(optionItemCount(c), 1);
  std::vector<std::string> labels = itemTexts(c);
  EXPECT_EQ(labels.size(), itemTexts(before->card()).size());
  EXPECT_TRUE(std::find(labels.begin(), labels.end(), "First Name:\r") != labels.end() ||
              std::find(labels.begin(), labels.end(), "First Name:") != labels.end());
  // Drawn once while designed (the panel gone to the left, clear of the
  // options) and once on the card the rebuild shows.
  for (const std::string name : {"altered.txt", "after.txt"}) {
    const std::string screen = shot(r, name);
    EXPECT_EQ(occurrences(screen, "Family"), 1u) << screen;
    EXPECT_EQ(occurrences(screen, "Club"), 1u) << screen;
  }
  EXPECT_TRUE(contains(shot(r, "after.txt"), "First Name:")) << shot(r, "after.txt");
}

// A cardfile of the old form alters and erases as one of the designer's.
TEST_F(DesignerCareEndToEnd, CheckBoxesImportedOneItemPerOptionAlterAndEraseWhole) {
  fx::makeCardfile(inRun("OLD.TYF"), oldImportDesign(), {"Ann"});
  std::optional<StoredDesign> before = designOf(inRun("OLD.TYF"));
  ASSERT_TRUE(before);
  const int tags = listDowns(before->card(), "Tags");
  // Altered: the three options as they were, Finish, columns 3, spaces 1.
  const std::string alter = alterObject(tags) +
                            "key Tab\nkey Tab\nkey Tab\nkey Enter\nscreen option1.txt\nkey Enter\nkey Enter\nkey "
                            "Enter\nkey Tab\nkey Right\nkey Enter\nkey Enter\nkey Enter\nkey Tab\nkey Tab\nkey "
                            "Enter\nkey Enter\nscreen altered.txt\n";
  auto r = run({inRun("OLD.TYF")}, std::string(fx::kContinue) + kChange + alter + finishAsItWas(3));
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  EXPECT_TRUE(contains(shot(r, "option1.txt"), "Red")) << shot(r, "option1.txt");
  EXPECT_EQ(occurrences(shot(r, "altered.txt"), "Green"), 1u) << shot(r, "altered.txt");
  std::optional<StoredDesign> altered = designOf(inRun("OLD.TYF"));
  ASSERT_TRUE(altered);
  EXPECT_EQ(optionItemCount(altered->card()), 1);
  EXPECT_TRUE(contains(itemTexts(altered->card()).front(), "Name:"));
  EXPECT_EQ(itemTexts(altered->card()).size(), 3u);  // Name:, Tags: and the options
  // Erased from a fresh copy of the old form: "Name:" and "Tags:" stay.
  fx::makeCardfile(inRun("OLD.TYF"), oldImportDesign(), {"Ann"});
  auto e = run({inRun("OLD.TYF")},
               std::string(fx::kContinue) + kChange + eraseObject(tags) + "key Left\nkey Enter\n" + finishAsItWas(4));
  EXPECT_EQ(e.exitCode, 2) << e.stderrText;
  std::optional<StoredDesign> erased = designOf(inRun("OLD.TYF"));
  ASSERT_TRUE(erased);
  EXPECT_EQ(optionItemCount(erased->card()), 0);
  const std::vector<std::string> left = itemTexts(erased->card());
  EXPECT_TRUE(std::any_of(left.begin(), left.end(), [](const std::string& t) { return contains(t, "Name:"); }));
  EXPECT_TRUE(std::any_of(left.begin(), left.end(), [](const std::string& t) { return contains(t, "Tags:"); }));
  EXPECT_TRUE(validateCard(std::span<const uint8_t>(erased->bytes)).ok);
}

TEST_F(DesignerCareEndToEnd, TypingStraightAfterNewCardOnANewlyDesignedCardIsStored) {
  fx::DesignScript d;
  d.number("Count", 2, 0, {}, 0, 0, 0, 6);
  d.textObject("Note", 0, 0, 2, 12);
  d.button("Done", false, 1, 0, 4);
  d.finish("Typed", false, false, false);  // "Automatically select" left off
  const std::string addAtEnd = click(30, 14);
  auto r = run({}, std::string(fx::kContinue) + kNewCardfile + saveAs("TYPED") + d.text + kNewCard +
                       "type 42\nkey Tab\ntype hello\nkey Tab\nkey Enter\n" + addAtEnd);
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  std::optional<StoredDesign> stored = designOf(inRun("TYPED.TYF"));
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->card().hasFlag(CardFlag::kAutoSelect));
  const std::string json = tool("export " + inRun("TYPED.TYF") + " --format json").out;
  EXPECT_TRUE(contains(json, "\"Count\": 42") && contains(json, "\"Note\": \"hello\"")) << json;
}

TEST_F(DesignerCareEndToEnd, EveryOptionOfTheNumberAndTextDialogsIsStoredAsItWasLastSet) {
  fx::DesignScript d;
  // Number: all three formats checked, then Display Commas unchecked.
  d.addObject(0).type("Amount").keys({"Tab", "Down", "Space", "Tab", "Tab"});
  d.keys({"Space", "Down", "Space", "Down", "Space", "Up", "Space", "Tab", "Tab", "Enter"});
  d.keys({"Tab", "Tab", "Enter"}).place(0, 0, 7, 0);
  // Text: word wrapping unchecked, the special format checked, spaces
  // forbidden and allowed again.
  d.addObject(1).type("Words").keys({"Tab", "Tab", "Space", "Down", "Space", "Down", "Space", "Space"});
  d.keys({"Tab", "Enter", "Tab", "Tab", "Enter"}).place(0, 2, 9, 0);
  d.button("Done", false, 1, 0, 4);
  // Altered: word wrapping checked again on Words (one click in the list
  // chooses it: the third name, after Amount and Done).
  d.keys({"Down", "Enter", "Right", "Enter"}).text += click(30, 10);
  d.keys({"Tab", "Tab", "Space", "Tab", "Enter", "Tab", "Tab", "Enter", "Enter", "Enter"});
  d.menuFocus = 3;
  d.finish("Options", true, false, false);
  auto r = run({}, std::string(fx::kContinue) + kNewCardfile + saveAs("OPTIONS") + d.text);
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  std::optional<StoredDesign> stored = designOf(inRun("OPTIONS.TYF"));
  ASSERT_TRUE(stored);
  const Card c = stored->card();
  ASSERT_EQ(c.objectCount(), 3);
  const std::optional<CardObject> amount = c.findObject("Amount"), words = c.findObject("Words");
  ASSERT_TRUE(amount && words);
  EXPECT_EQ(amount->numberFormat(), NumberFormat::kRightJustify | NumberFormat::kDollarSign);
  EXPECT_EQ(words->textOptions(), TextOption::kWordWrap | TextOption::kSpecialFormat);
  EXPECT_FALSE(words->hasDisplay(DisplayFlag::kNoSpaces));
}

TEST_F(DesignerCareEndToEnd, EscapeWithObjectsAsksBeforeTheDesignGoesAndTheScreenComesBack) {
  fx::DesignScript d;
  d.number("First", 2, 0, {}, 0, 0, 0, 6);
  d.number("Second", 2, 0, {}, 0, 0, 2, 6);
  d.keys({"Esc"}).screen("ask.txt").keys({"Enter"}).screen("kept.txt");  // No, the default
  d.keys({"Esc", "Left", "Enter"}).screen("after.txt");
  auto r = run({}, std::string(fx::kContinue) + kNewCardfile + saveAs("GONE") + d.text);
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  EXPECT_TRUE(contains(shot(r, "ask.txt"), "Discard this design?")) << shot(r, "ask.txt");
  EXPECT_TRUE(contains(shot(r, "kept.txt"), "Objects: 2")) << shot(r, "kept.txt");
  const std::string after = shot(r, "after.txt");
  EXPECT_FALSE(contains(after, "Design A Card")) << after;
  EXPECT_FALSE(contains(after, "Objects:")) << after;
  EXPECT_FALSE(fs::exists(inRun("GONE.TYF")));
  // An empty design goes without a question; Continue on it says why.
  auto e = run({}, std::string(fx::kContinue) + kNewCardfile + saveAs("EMPTY") +
                       "key Up\nkey Enter\nscreen nothing.txt\nkey Enter\nscreen ended.txt\n");
  EXPECT_TRUE(contains(shot(e, "nothing.txt"), "There is nothing to save")) << shot(e, "nothing.txt");
  EXPECT_FALSE(contains(shot(e, "ended.txt"), "Design A Card")) << shot(e, "ended.txt");
}

TEST_F(DesignerCareEndToEnd, TheMenuPanelKeepsClearOfTheObjectPlacedAndTheAreaOfTheFrame) {
  fx::DesignScript d;
  d.textObject("Far", 0, 60, 1, 8);
  d.screen("menu.txt");
  // As far right as it goes: the area ends one cell inside the frame.
  d.textObject("Edge", 0, 70, 3, 10);
  d.button("Done", false, 1, 0, 4);
  // Continue, the name, the arrows "Yes", each where it is offered.
  d.repeat("Up", d.menuFocus - 1).keys({"Enter"}).type("Panel");
  d.keys({"Tab", "Down", "Tab", "Enter", "Enter", "Enter", "Enter"});
  auto r = run({}, std::string(fx::kContinue) + kNewCardfile + saveAs("PANEL") + d.text);
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  const std::string menu = shot(r, "menu.txt");
  const fx::CellAt far = fx::findOnScreen(menu, "Far"), panel = fx::findOnScreen(menu, "Objects: 1");
  EXPECT_EQ(far.column, 3 + 60) << menu;
  ASSERT_GE(panel.row, 0) << menu;
  EXPECT_LT(panel.column, 20) << menu;
  std::optional<StoredDesign> stored = designOf(inRun("PANEL.TYF"));
  ASSERT_TRUE(stored);
  const Card c = stored->card();
  const std::optional<CardObject> edge = c.findObject("Edge");
  ASSERT_TRUE(edge);
  EXPECT_EQ(3 + edge->column() + edge->width() - 1, 76);
  // The arrows start on the first free row, the second beside the first.
  ASSERT_TRUE(c.hasFlag(CardFlag::kArrowButtons));
  const CardObject first = c.object(c.objectCount() - 2), second = c.object(c.objectCount() - 1);
  EXPECT_EQ(int(first.column()), 0);
  const std::optional<CardObject> done = c.findObject("Done");
  ASSERT_TRUE(done);
  EXPECT_GE(int(first.row()), done->row() + done->height());  // below Done, the lowest object
  EXPECT_LE(int(first.row()), done->row() + done->height() + 1);
  EXPECT_EQ(int(second.row()), int(first.row()));
  EXPECT_EQ(int(second.column()), int(first.column()) + 10);
}

}  // namespace

namespace {

TEST_F(DesignerCareEndToEnd, PlacingOverAnotherObjectAsksFirst) {
  fx::DesignScript d;
  d.number("First", 2, 0, {}, 0, 0, 0, 6);
  // Second over First: "No" moves it again, ten cells on; Third over First: "Yes".
  d.number("Second", 2, 0, {}, 0, 2, 0, 6).screen("over.txt").keys({"Enter"});
  d.place(10, 0, 5, 0);
  d.number("Third", 2, 0, {}, 0, 0, 0, 6).keys({"Left", "Enter"});
  d.button("Done", false, 1, 0, 4);
  d.finish("Over", false, false, false);
  auto r = run({}, std::string(fx::kContinue) + kNewCardfile + saveAs("OVER") + d.text);
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  EXPECT_TRUE(contains(shot(r, "over.txt"), "Over \"First\": put it there?")) << shot(r, "over.txt");
  std::optional<StoredDesign> stored = designOf(inRun("OVER.TYF"));
  ASSERT_TRUE(stored);
  const Card c = stored->card();
  const std::optional<CardObject> second = c.findObject("Second"), third = c.findObject("Third");
  ASSERT_TRUE(second && third);
  EXPECT_EQ(int(second->column()), 2 + 10);
  EXPECT_EQ(int(third->column()), 0);
}

}  // namespace

namespace {

TEST_F(DesignerCareEndToEnd, LabelItWithItsNamePutsTheNameLeftOfTheField) {
  // Each box clicked in its dialog; Continue, the display options' Continue.
  std::string s = std::string(fx::kContinue) + kNewCardfile + saveAs("LABELS");
  s += click(69, 10) + click(18, 9) + "type Total\n" + click(7, 23) + "screen number.txt\n" + click(12, 21) +
       click(28, 19);
  fx::DesignScript place;
  place.place(40, 3, 5, 0);
  s += place.text;
  s += click(69, 10) + click(37, 9) + "type Memo\n" + click(8, 23) + click(28, 21) + click(28, 19);
  fx::DesignScript placeText;
  placeText.place(2, 5, 9, 0);  // no room at its left: the name goes above it
  fx::DesignScript rest;
  rest.button("Done", false, 1, 0, 8);
  rest.menuFocus = 2;
  rest.finish("Labels", false, false, false);
  s += placeText.text + rest.text;
  auto r = run({}, s);
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  EXPECT_TRUE(contains(shot(r, "number.txt"), "Label it with its name")) << shot(r, "number.txt");
  std::optional<StoredDesign> stored = designOf(inRun("LABELS.TYF"));
  ASSERT_TRUE(stored);
  const Card c = stored->card();
  std::vector<std::pair<std::string, std::pair<int, int>>> texts;
  for (BackgroundItem item : c.backgroundItems())
    if (item.kind() == BackgroundKind::Text && !(item.itemFlags() & ItemFlag::kLabel))
      texts.push_back({std::string(item.text()), {item.column(), item.row()}});
  using Placed = std::pair<std::string, std::pair<int, int>>;
  EXPECT_EQ(texts, (std::vector<Placed>{{"Total:\r", {40 - 6 - 2, 3}}, {"Memo:\r", {2, 4}}}));
}

}  // namespace

namespace {

// Enter in the name field moves on to the number kind; a second Enter there
// keeps the kind the object has (a new Number: the short one).
TEST_F(DesignerCareEndToEnd, EnterInTheNameFieldMovesOnWithoutChangingTheNextOption) {
  fx::DesignScript d;
  d.addObject(0).type("Kept").keys({"Enter", "Enter", "Tab", "Tab", "Tab", "Tab", "Enter"});
  d.keys({"Tab", "Tab", "Enter"}).place(0, 0, 5, 0);
  d.button("Done", false, 1, 0, 4);
  d.finish("Kinds", false, false, false);
  auto r = run({}, std::string(fx::kContinue) + kNewCardfile + saveAs("KINDS") + d.text);
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  std::optional<StoredDesign> stored = designOf(inRun("KINDS.TYF"));
  ASSERT_TRUE(stored);
  const std::optional<CardObject> kept = stored->card().findObject("Kept");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->kind(), ObjectKind::ShortNumber);
}

}  // namespace

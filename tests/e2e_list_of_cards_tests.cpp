// List of Cards on the bundled sample, headless: the rows, the filter as
// Find matches, choosing a row, ordering by a heading, and the tool's rows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace {

namespace fs = std::filesystem;
namespace fx = tv::testsupport;

const std::string kTool = std::string(TV_BINARY_DIR) + "/tallyvane-tool";

// The card numbers of the table's rows on a screen: the lines inside the
// frame that begin with a number.
std::vector<int> rowNumbers(const std::string& screen) {
  std::vector<int> numbers;
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) {
    const size_t bar = line.find("\u2502");
    if (bar == std::string::npos || fx::contains(line, " cards")) continue;  // not the status line
    std::istringstream cells(line.substr(bar + 3));
    int n = 0;
    if (cells >> n) numbers.push_back(n);
  }
  return numbers;
}

class E2eListOfCards : public fx::EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    fs::copy_file(fx::sampleCardfile(), inRun("SAMPLE.TYF"));
  }
  std::string tool(const std::string& args) const {
    const std::string out = path("tool.txt");
    std::system(("'" + kTool + "' " + args + " > '" + out + "'").c_str());
    return fx::readText(out);
  }
};

TEST_F(E2eListOfCards, RowsFilterChooseAndOrderOnTheSample) {
  const std::string sample = inRun("SAMPLE.TYF");
  std::string script = std::string(fx::kContinue) + "key F4\nscreen all.txt\nkey End\nscreen end.txt\n";
  script += "type ash\nscreen ash.txt\nkey Down\nkey Enter\nscreen chosen.txt\n";
  auto run = EndToEndTest::run({sample}, script);
  const std::string all = shot(run, "all.txt"), end = shot(run, "end.txt"), ash = shot(run, "ash.txt");

  // 36 rows with first and last names; End reaches the last.
  EXPECT_TRUE(fx::contains(all, "List of Cards")) << all;
  EXPECT_TRUE(fx::contains(all, "36 cards")) << all;
  EXPECT_TRUE(fx::contains(all, "First Name") && fx::contains(all, "Last Name")) << all;
  EXPECT_TRUE(fx::contains(all, "Ada") && fx::contains(all, "Abernathy")) << all;
  EXPECT_EQ(rowNumbers(all).front(), 1) << all;
  EXPECT_EQ(rowNumbers(end).back(), 36) << end;

  // "ash" keeps the cards Find finds with it in any text field.
  std::string fields;
  for (const char* f : {"First Name", "Last Name", "Street", "City", "Phone", "Email", "Notes"})
    fields += " --field '" + std::string(f) + "=ash'";
  std::vector<int> found;
  std::istringstream numbers(tool("find '" + sample + "'" + fields));
  for (int n = 0; numbers >> n;) found.push_back(n);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(rowNumbers(ash), found) << ash;
  EXPECT_TRUE(fx::contains(ash, std::to_string(found.size()) + " of 36 cards")) << ash;

  // Enter on the second row shows that card; the list has closed.
  EXPECT_EQ(run.title, "Tallyvane - SAMPLE.TYF - card " + std::to_string(found[1]) + " of 36");
  EXPECT_FALSE(fx::contains(shot(run, "chosen.txt"), "List of Cards"));
}

TEST_F(E2eListOfCards, AHeadingClickOrdersTheRowsAndEscKeepsTheCard) {
  const std::string sample = inRun("SAMPLE.TYF");
  auto first = EndToEndTest::run({sample}, std::string(fx::kContinue) + "key F4\nscreen all.txt\n");
  const fx::CellAt heading = fx::findOnScreen(shot(first, "all.txt"), "Last Name");
  ASSERT_GE(heading.row, 0);
  std::string script = std::string(fx::kContinue) + "key PgDn\nkey F4\n" + fx::clickCell(heading) + "screen up.txt\n";
  script += fx::clickCell(heading) +
            "key Home\nscreen down.txt\ntype zz\nscreen none.txt\nkey Esc\nkey Esc\nscreen left.txt\n";
  auto run = EndToEndTest::run({sample}, script);
  const std::string up = shot(run, "up.txt"), down = shot(run, "down.txt"), none = shot(run, "none.txt");
  // Abernathy (cards 1 and 29) first, then the other way round: Zennor first.
  const std::vector<int> ascending = rowNumbers(up), descending = rowNumbers(down);
  ASSERT_GE(ascending.size(), 2u) << up;
  EXPECT_EQ(ascending[0], 1) << up;
  EXPECT_EQ(ascending[1], 29) << up;
  EXPECT_TRUE(fx::contains(down, "Zennor")) << down;
  EXPECT_EQ(descending.front(), 25) << down;
  EXPECT_TRUE(fx::contains(none, "0 of 36 cards")) << none;
  // Esc clears the filter, then leaves: the card shown before stays.
  EXPECT_FALSE(fx::contains(shot(run, "left.txt"), "List of Cards"));
  EXPECT_EQ(run.title, "Tallyvane - SAMPLE.TYF - card 2 of 36");
}

// The current card is highlighted when the list opens; the keys, the wheel
// and the scroll bar move through the rows.
TEST_F(E2eListOfCards, MovingThroughTheRows) {
  const std::string sample = inRun("SAMPLE.TYF");
  const std::string lastCard = fx::menuPick(tv::data::ShellCommand::LastCard);
  std::string script = std::string(fx::kContinue) + lastCard + "key F4\nscreen last.txt\nkey Home\nscreen home.txt\n";
  script += "key PgDn\nscreen page.txt\nkey Home\nwheel down\nwheel down\nscreen wheel.txt\nwheel up\nscreen up.txt\n";
  script += "key Home\n";
  auto first = run({sample}, script + "screen before.txt\n");
  const fx::CellAt down = fx::findOnScreen(shot(first, "before.txt"), "\u25bc");  // the scroll bar's lower arrow
  ASSERT_GE(down.row, 0);
  auto r = run({sample}, script + fx::clickCell(down) + "screen arrow.txt\nkey Esc\n");
  EXPECT_EQ(rowNumbers(shot(r, "last.txt")).back(), 36);
  EXPECT_EQ(rowNumbers(shot(r, "home.txt")).front(), 1);
  const std::vector<int> home = rowNumbers(shot(r, "home.txt"));
  const int shown = int(home.size());
  EXPECT_EQ(rowNumbers(shot(r, "page.txt")).front(), std::min(1 + shown, 36 - shown + 1));
  EXPECT_EQ(rowNumbers(shot(r, "wheel.txt")).front(), 7);  // three rows a step
  EXPECT_EQ(rowNumbers(shot(r, "up.txt")).front(), 4);
  EXPECT_EQ(rowNumbers(shot(r, "arrow.txt")).front(), 1);  // the selection moved one down, still on show
  // Esc leaves the card as it was: the last one.
  EXPECT_EQ(r.title, "Tallyvane - SAMPLE.TYF - card 36 of 36");
}

// "Sort the CardFile this way" sorts the cardfile by the column the rows are
// ordered by; the open list then shows the cardfile's new order.
TEST_F(E2eListOfCards, SortTheCardFileThisWay) {
  const std::string sample = inRun("SAMPLE.TYF");
  auto first = run({sample}, std::string(fx::kContinue) + "key F4\n");
  const fx::CellAt heading = fx::findOnScreen(first.screenText, "Last Name");
  ASSERT_GE(heading.row, 0);
  auto r = run({sample}, std::string(fx::kContinue) + "key F4\n" + fx::clickCell(heading) +
                             "screen ordered.txt\nkey Alt+S\nkey Home\nscreen sorted.txt\n");
  EXPECT_TRUE(fx::contains(r.title, "CardFile sorted")) << r.title;
  // The same names top to bottom, now numbered 1, 2, 3 ...
  const std::string ordered = shot(r, "ordered.txt"), sorted = shot(r, "sorted.txt");
  EXPECT_EQ(rowNumbers(sorted).front(), 1);
  EXPECT_EQ(rowNumbers(sorted)[1], 2);
  const std::string rows = tool("list '" + sample + "'");
  std::istringstream lines(rows);
  std::string line;
  std::getline(lines, line);
  for (int i = 0; i < 3 && std::getline(lines, line); ++i) EXPECT_TRUE(fx::contains(sorted, line)) << line << sorted;
  EXPECT_TRUE(fx::contains(rows, "  1 Ada                   Abernathy")) << rows;
  EXPECT_TRUE(fx::contains(rows, "  2 Caspar                Abernathy")) << rows;
  EXPECT_TRUE(fx::contains(ordered, " 29 Caspar")) << ordered;

  // With a filter typed: after the sort the rows are the cards that hold it
  // at their new places, as Find finds them in the sorted cardfile.
  auto filtered = run({sample}, std::string(fx::kContinue) + "key F4\ntype ash\n" + fx::clickCell(heading) +
                                    "key Alt+S\nscreen filtered.txt\n");
  std::string fields;
  for (const char* f : {"First Name", "Last Name", "Street", "City", "Phone", "Email", "Notes"})
    fields += " --field '" + std::string(f) + "=ash'";
  std::vector<int> found;
  std::istringstream numbers(tool("find '" + sample + "'" + fields));
  for (int n = 0; numbers >> n;) found.push_back(n);
  EXPECT_EQ(rowNumbers(shot(filtered, "filtered.txt")), found) << shot(filtered, "filtered.txt");
}

// Columns...: Last Name hidden and Phone moved before Street; the choice is
// kept for this cardfile in window.conf and used when the list opens again.
TEST_F(E2eListOfCards, ColumnsAreChosenAndKeptPerCardfile) {
  const std::string sample = inRun("SAMPLE.TYF");
  std::string script = std::string(fx::kContinue) + "key F4\nkey Alt+C\nscreen chooser.txt\n";
  script += "key Down\nkey Space\nkey Down\nkey Down\nkey Down\nkey Space\nkey Left\nkey Left\nkey Enter\n";
  script += "screen chosen.txt\nkey Esc\nkey F4\nscreen again.txt\n";
  auto r = run({sample}, script);
  EXPECT_TRUE(fx::contains(shot(r, "chooser.txt"), "[X] Last Name")) << shot(r, "chooser.txt");
  for (const char* name : {"chosen.txt", "again.txt"}) {
    const std::string screen = shot(r, name);
    const fx::CellAt first = fx::findOnScreen(screen, "First Name"), phone = fx::findOnScreen(screen, "Phone"),
                     street = fx::findOnScreen(screen, "Street");
    EXPECT_FALSE(fx::contains(screen, "Last Name")) << screen;
    ASSERT_GE(phone.row, 0) << screen;
    EXPECT_EQ(phone.row, first.row) << screen;
    EXPECT_LT(phone.column, street.column) << screen;
    EXPECT_TRUE(fx::contains(screen, "555-0100")) << screen;
  }
  EXPECT_TRUE(fx::contains(fx::readText(dir / "config" / "tallyvane" / "window.conf"), "list-columns "));
}

TEST_F(E2eListOfCards, TheToolPrintsTheRowsTheListShows) {
  const std::string sample = inRun("SAMPLE.TYF");
  const std::string rows = tool("list '" + sample + "' --filter ash");
  auto run = EndToEndTest::run({sample}, std::string(fx::kContinue) + "key F4\ntype ash\nscreen ash.txt\n");
  const std::string ash = shot(run, "ash.txt");
  std::istringstream lines(rows);
  std::string line;
  std::getline(lines, line);
  EXPECT_TRUE(line.starts_with("#   First Name")) << rows;
  int printed = 0;
  while (std::getline(lines, line)) {
    EXPECT_TRUE(fx::contains(ash, line)) << line << "\n" << ash;
    ++printed;
  }
  EXPECT_EQ(printed, int(rowNumbers(ash).size())) << rows;
}

TEST_F(E2eListOfCards, AnEmptyCardfileSaysSo) {
  const std::string file = path("EMPTY.TYF");
  ASSERT_EQ(std::system(("printf 'Name\\n' > '" + path("e.csv") + "' && '" + kTool + "' import '" + file + "' --csv '" +
                         path("e.csv") + "' > /dev/null")
                            .c_str()),
            0);
  auto run = EndToEndTest::run({file}, std::string(fx::kContinue) + "key F4\nscreen empty.txt\n");
  const std::string empty = shot(run, "empty.txt");
  EXPECT_TRUE(fx::contains(empty, "There are no cards in this CardFile.")) << empty;
  EXPECT_TRUE(fx::contains(empty, "0 cards")) << empty;
}

}  // namespace

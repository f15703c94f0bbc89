// The real program in --terminal mode on a pseudo-terminal, read back
// through a terminal emulator and compared with the headless run of the
// same keys.
#include <filesystem>
#include <map>
#include <sstream>

#include "tests/support/e2e.h"
#include "tests/support/pty_terminal.h"

namespace tv::testsupport {
namespace {

namespace fs = std::filesystem;

// What an xterm sends for the script's key names (keypad transmit mode,
// which curses turns on).
std::string terminalBytes(const std::string& line) {
  static const std::map<std::string, std::string> kKeys = {
      {"Alt", "\x1b[21~"}, {"F10", "\x1b[21~"}, {"Enter", "\r"},     {"Esc", "\x1b"},    {"Tab", "\t"},
      {"Up", "\x1bOA"},    {"Down", "\x1bOB"},  {"Right", "\x1bOC"}, {"Left", "\x1bOD"}, {"PgDn", "\x1b[6~"},
      {"PgUp", "\x1b[5~"}, {"Home", "\x1bOH"},  {"End", "\x1bOF"},
  };
  if (line.rfind("key ", 0) == 0) {
    auto it = kKeys.find(line.substr(4));
    EXPECT_NE(it, kKeys.end()) << "no terminal bytes for " << line;
    return it == kKeys.end() ? "" : it->second;
  }
  if (line.rfind("type ", 0) == 0) return line.substr(5);
  return "";
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Splits UTF-8 text into characters.
std::vector<std::string> characters(const std::string& line) {
  std::vector<std::string> out;
  for (size_t i = 0; i < line.size();) {
    size_t n = 1;
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (c >= 0xF0) n = 4;
    else if (c >= 0xE0) n = 3;
    else if (c >= 0xC0) n = 2;
    out.push_back(line.substr(i, n));
    i += n;
  }
  return out;
}

// Every character the headless dump shows is on the terminal at the same
// cell; where the dump is blank (pixels only: field frames) the terminal
// may show a line or shade.
bool sameCells(const std::string& terminal, const std::string& dump, std::string* why = nullptr) {
  std::vector<std::string> t = lines(terminal), d = lines(dump);
  if (t.size() < d.size()) return false;
  for (size_t r = 0; r < d.size(); ++r) {
    std::vector<std::string> tc = characters(t[r]), dc = characters(d[r]);
    for (size_t c = 0; c < dc.size(); ++c) {
      if (dc[c] == " ") continue;
      if (c >= tc.size() || tc[c] != dc[c]) {
        if (why)
          *why = "row " + std::to_string(r) + " column " + std::to_string(c) + ": terminal \"" + t[r] +
                 "\" against \"" + d[r] + "\"";
        return false;
      }
    }
  }
  return true;
}

class TerminalEndToEnd : public EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    fs::create_directories(dir / "pty");
    for (const char* where : {"run", "pty"})
      fs::copy_file(std::string(TV_BINARY_DIR) + "/data/SAMPLE.TYF", dir / where / "SAMPLE.TYF");
  }
  bool startTerminal(PtyTerminal& term) {
    return term.start({tallyvaneBinary(), "--terminal", "SAMPLE.TYF"},
                      {"TERM=xterm-256color", "LANG=C.UTF-8", "XDG_CONFIG_HOME=" + (dir / "config").string(),
                       "TALLYVANE_DATA_DIR=" + (dir / "data").string()},
                      (dir / "pty").string());
  }
  // Types the script's keys, a little apart so a lone Esc is not read as Alt.
  void type(PtyTerminal& term, const std::string& script) {
    for (const std::string& line : lines(script)) {
      term.send(terminalBytes(line));
      term.waitFor([](const std::string&) { return false; }, 60);
    }
  }
  void expectScreen(PtyTerminal& term, const std::string& dump) {
    std::string why;
    bool same = term.waitFor([&](const std::string& s) { return sameCells(s, dump); });
    sameCells(term.text(), dump, &why);
    EXPECT_TRUE(same) << why << "\n--- terminal\n" << term.text() << "--- headless\n" << dump;
  }
};

TEST_F(TerminalEndToEnd, BrowsingAndFindShowTheSameCellsAsHeadless) {
  const std::string toNext = std::string(kContinue) + menuPick(data::ShellCommand::NextCard);
  const std::string toFind = menuPick(data::ShellCommand::FindCard);
  HeadlessRun headless = run({"SAMPLE.TYF"}, toNext + "screen next.txt\n" + toFind + "screen find.txt\n");
  ASSERT_EQ(headless.exitCode, 2) << headless.stderrText;
  const std::string next = shot(headless, "next.txt"), find = shot(headless, "find.txt");
  ASSERT_TRUE(contains(next, "Bram")) << next;

  PtyTerminal term(25, 80);
  ASSERT_TRUE(startTerminal(term));
  ASSERT_TRUE(term.waitFor([](const std::string& s) { return contains(s, "Tallyvane"); })) << term.text();
  type(term, toNext);
  expectScreen(term, next);
  // The terminal's title bar says where the user is.
  EXPECT_NE(term.title().find("SAMPLE.TYF - card 2 of"), std::string::npos) << term.title();
  // The field frames that only pixels draw become box lines.
  EXPECT_TRUE(contains(term.text(), "┌───")) << term.text();
  // The picture of a terminal that the README shows.
  EXPECT_TRUE(term.writePng(std::string(TV_BINARY_DIR) + "/terminal-screenshot.png"));
  type(term, toFind);
  expectScreen(term, find);
  type(term, "key Esc\n" + leaveScript());
  EXPECT_EQ(term.waitExit(), 0);
}

// A character the code page lacks is typed as its nearest form, as paste
// and import --transliterate give it.
TEST_F(TerminalEndToEnd, TypedCharactersTheCardLacksComeAsTheirNearestForm) {
  const std::string toFind = std::string(kContinue) + menuPick(data::ShellCommand::FindCard);
  HeadlessRun headless = run({"SAMPLE.TYF"}, toFind + "type Sao EUR5\nscreen typed.txt\n");
  ASSERT_EQ(headless.exitCode, 2) << headless.stderrText;
  const std::string typed = shot(headless, "typed.txt");
  ASSERT_TRUE(contains(typed, "Sao EUR5")) << typed;
  PtyTerminal term(25, 80);
  ASSERT_TRUE(startTerminal(term));
  ASSERT_TRUE(term.waitFor([](const std::string& s) { return contains(s, "Tallyvane"); })) << term.text();
  type(term, toFind);
  term.send(
      "S\xC3\xA3o \xE2\x82\xAC"
      "5");
  expectScreen(term, typed);
}

TEST_F(TerminalEndToEnd, AClickOnTheNextArrowGoesToTheNextCard) {
  HeadlessRun headless = run({"SAMPLE.TYF"}, std::string(kContinue) + "click 132 172\n");
  ASSERT_EQ(headless.exitCode, 2);
  PtyTerminal term(25, 80);
  ASSERT_TRUE(startTerminal(term));
  ASSERT_TRUE(term.waitFor([](const std::string& s) { return contains(s, "Tallyvane"); }));
  type(term, kContinue);
  ASSERT_TRUE(term.waitFor([](const std::string& s) { return contains(s, "Ada"); })) << term.text();
  // Cell (row 21, column 16), 1-based in the report: the centre of that cell is pixel (132, 172).
  term.send("\x1b[<0;17;22M\x1b[<0;17;22m");
  expectScreen(term, headless.screenText);
}

TEST_F(TerminalEndToEnd, TheDesignersFocusFrameIsDrawnWithBoxCorners) {
  // The object-type menu opens on "Number", with a focus frame drawn just
  // outside the button: its corners lie a pixel or two from their cells' edges.
  const std::string toMenu =
      std::string(kContinue) + menuPick(data::ShellCommand::ChangeCardfileDesign) + "key Enter\n";
  HeadlessRun headless = run({"SAMPLE.TYF"}, toMenu);
  ASSERT_EQ(headless.exitCode, 2) << headless.stderrText;
  ASSERT_TRUE(contains(headless.screenText, "What type of object would you like:")) << headless.screenText;
  const CellAt number = findOnScreen(headless.screenText, "[    Number    ]");
  ASSERT_GE(number.row, 1);

  PtyTerminal term(25, 80);
  ASSERT_TRUE(startTerminal(term));
  ASSERT_TRUE(term.waitFor([](const std::string& s) { return contains(s, "Tallyvane"); })) << term.text();
  type(term, toMenu);
  expectScreen(term, headless.screenText);
  const std::vector<std::string> rows = lines(term.text());
  ASSERT_GT(rows.size(), size_t(number.row + 1));
  for (int r : {number.row - 1, number.row + 1}) {
    const std::vector<std::string> row = characters(rows[size_t(r)]);
    ASSERT_GT(row.size(), size_t(number.column + 16));
    const std::string left = row[size_t(number.column - 1)], right = row[size_t(number.column + 16)];
    EXPECT_EQ(left + right, r < number.row ? "┌┐" : "└┘") << term.text();
  }
}

TEST_F(TerminalEndToEnd, AMessageBoxShowsItsWholeDoubleFrame) {
  // A Text object without a name: the designer's message box.
  const std::string toMessage = std::string(kContinue) + menuPick(data::ShellCommand::ChangeCardfileDesign) +
                                "key Enter\nkey Right\nkey Enter\nkey Tab\nkey Tab\nkey Tab\nkey Enter\n";
  HeadlessRun headless = run({"SAMPLE.TYF"}, toMessage);
  ASSERT_EQ(headless.exitCode, 2) << headless.stderrText;
  ASSERT_TRUE(contains(headless.screenText, "You have not entered a name.")) << headless.screenText;
  ASSERT_TRUE(contains(headless.screenText, "╝")) << headless.screenText;

  PtyTerminal term(25, 80);
  ASSERT_TRUE(startTerminal(term));
  ASSERT_TRUE(term.waitFor([](const std::string& s) { return contains(s, "Tallyvane"); })) << term.text();
  type(term, toMessage);
  expectScreen(term, headless.screenText);
}

TEST_F(TerminalEndToEnd, ATooSmallTerminalShowsANoticeAndALargerOneCentresTheScreen) {
  PtyTerminal term(20, 60);
  ASSERT_TRUE(startTerminal(term));
  EXPECT_TRUE(term.waitFor([](const std::string& s) { return contains(s, "at least 80 x 24"); })) << term.text();
  term.resize(31, 100);
  ASSERT_TRUE(term.waitFor([](const std::string& s) { return contains(s, "Tallyvane"); })) << term.text();
  std::vector<std::string> rows = lines(term.text());
  // 6 spare rows and 20 spare columns: the screen starts at row 3, column 10.
  ASSERT_GT(rows.size(), 3u);
  EXPECT_EQ(characters(rows[3]).size(), 100u);
  EXPECT_EQ(characters(rows[3])[10] + characters(rows[3])[11] + characters(rows[3])[12], " ..") << term.text();
}

// The usual 80 x 24 terminal shows the 25-row screen without a row that
// holds nothing: the sample card and the menu bar whole, row 1 left out;
// a click lands on the cell shown under the pointer.
TEST_F(TerminalEndToEnd, An80By24TerminalShowsTheScreenWithoutAnEmptyRow) {
  HeadlessRun headless = run({"SAMPLE.TYF"}, std::string(kContinue) + "screen card.txt\nclick 132 172\n");
  ASSERT_EQ(headless.exitCode, 2) << headless.stderrText;
  auto withoutRow1 = [](const std::string& dump) {
    std::vector<std::string> rows = lines(dump);
    EXPECT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[1].find_first_not_of(' '), std::string::npos) << dump;
    rows.erase(rows.begin() + 1);
    std::string out;
    for (const std::string& r : rows) out += r + "\n";
    return out;
  };
  PtyTerminal term(24, 80);
  ASSERT_TRUE(startTerminal(term));
  // The welcome card's title is text here, and names the terminal's menu key.
  ASSERT_TRUE(term.waitFor([](const std::string& s) { return contains(s, "Press F1 for Help"); })) << term.text();
  EXPECT_FALSE(contains(term.text(), "at least")) << term.text();
  EXPECT_TRUE(contains(term.text(), "T a l l y v a n e")) << term.text();
  EXPECT_TRUE(contains(term.text(), "Press F10 for menu selection")) << term.text();
  EXPECT_FALSE(contains(term.text(), "\u2591")) << term.text();  // no shade scraps of a pixel title
  type(term, kContinue);
  expectScreen(term, withoutRow1(shot(headless, "card.txt")));
  EXPECT_TRUE(contains(lines(term.text())[0], "Tallyvane   Find   Cards   CardFiles   Options   Quit")) << term.text();
  EXPECT_TRUE(contains(term.text(), "Abernathy")) << term.text();
  EXPECT_TRUE(contains(lines(term.text())[23], "└")) << term.text();  // the card's bottom frame, row 24
  // Screen row 21, column 16 (the next arrow) is terminal row 20: 1-based 21.
  term.send("\x1b[<0;17;21M\x1b[<0;17;21m");
  expectScreen(term, withoutRow1(headless.screenText));
  type(term, leaveScript());
  EXPECT_EQ(term.waitExit(), 0);
}

TEST_F(TerminalEndToEnd, AHangUpClosesTheProgramAsLeavingDoes) {
  PtyTerminal term(25, 80);
  ASSERT_TRUE(startTerminal(term));
  ASSERT_TRUE(term.waitFor([](const std::string& s) { return contains(s, "Tallyvane"); }));
  type(term, kContinue);
  ASSERT_TRUE(term.waitFor([](const std::string& s) { return contains(s, "Ada"); }));
  term.hangUp();
  EXPECT_EQ(term.waitExit(), 0);
  // Closed properly: no temporary table file is left beside the cardfile.
  for (const auto& entry : fs::directory_iterator(dir / "pty"))
    EXPECT_EQ(entry.path().filename().string().find("~LW~"), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace tv::testsupport

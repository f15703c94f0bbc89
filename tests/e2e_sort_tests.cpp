// Sort CardFile in the running program, headless, on the bundled address
// book: the keys are moved into the sort list with Enter, " Sort File"
// sorts, the cards then come in that order (and stay so in the closed
// file), the card number shown stays; Esc sorts nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace {

namespace fs = std::filesystem;
using namespace tv;

const std::string kTool = std::string(TV_BINARY_DIR) + "/tallyvane-tool";
const std::string kSample = std::string(TV_BINARY_DIR) + "/data/SAMPLE.TYF";

struct Person {
  std::string first, last;
  bool operator==(const Person&) const = default;
};

std::string upper(std::string s) {
  for (char& c : s) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
  return s;
}

class E2eSort : public testsupport::EndToEndTest {
 protected:
  // The names of the cards in file order, through the tool's export.
  std::vector<Person> exported(const std::string& file) const {
    const std::string out = (dir / "export.csv").string();
    EXPECT_EQ(std::system(("'" + kTool + "' export --escape-line-breaks '" + file + "' > '" + out + "'").c_str()), 0);
    std::istringstream csv(testsupport::readText(out));
    std::vector<Person> people;
    std::string line;
    std::getline(csv, line);  // the column names: First Name, Last Name, ...
    while (std::getline(csv, line)) {
      const size_t a = line.find(','), b = line.find(',', a + 1);
      people.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1)});
    }
    return people;
  }

  // "Sort CardFile", then Last Name and First Name into the sort list: the
  // object list is in alphabetical order (Categories, City, Email, First
  // Name, Last Name, ...); Enter moves an item over and the focus on.
  static std::string sortByLastThenFirst() {
    return testsupport::menuPick(data::ShellCommand::SortCardfile) +
           "key Down\nkey Down\nkey Down\nkey Down\nkey Enter\n"
           "key ShiftTab\nkey Up\nkey Enter\n"
           "screen chosen.txt\n";
  }
};

TEST_F(E2eSort, SortByLastNameThenFirstName) {
  ASSERT_TRUE(fs::exists(kSample)) << "build the sample first";
  const std::string file = path("SAMPLE.TYF");
  fs::copy_file(kSample, file);
  const std::vector<Person> before = exported(file);
  ASSERT_GT(before.size(), 10u);
  std::vector<Person> expected = before;
  std::stable_sort(expected.begin(), expected.end(), [](const Person& a, const Person& b) {
    return std::pair(upper(a.last), upper(a.first)) < std::pair(upper(b.last), upper(b.first));
  });
  ASSERT_NE(expected, before);

  // From card 3: the number stays, the card now third is shown.
  const std::string next = testsupport::menuPick(data::ShellCommand::NextCard, {5});
  std::string script = std::string(testsupport::kContinue) + next + next;
  script += sortByLastThenFirst() + "key Tab\nkey Enter\nscreen third.txt\n";
  for (int i = 3; i < 6; ++i) script += next + "screen card" + std::to_string(i + 1) + ".txt\n";
  script += testsupport::leaveScript();
  const auto r = run({file}, script);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText << r.screenText;

  const std::string chosen = shot(r, "chosen.txt");
  EXPECT_TRUE(testsupport::contains(chosen, "Objects to Sort with:")) << chosen;
  const size_t last = chosen.find("Last Name", chosen.find("Objects to Sort with:"));
  EXPECT_NE(last, std::string::npos) << chosen;

  const auto shows = [](const std::string& screen, const Person& p) {
    return testsupport::contains(screen, p.first) && testsupport::contains(screen, p.last);
  };
  EXPECT_TRUE(shows(shot(r, "third.txt"), expected[2])) << shot(r, "third.txt");
  for (int i = 3; i < 6; ++i) {
    const std::string screen = shot(r, "card" + std::to_string(i + 1) + ".txt");
    EXPECT_TRUE(shows(screen, expected[size_t(i)])) << "card " << i + 1 << "\n" << screen;
  }
  EXPECT_EQ(exported(file), expected);
  for (const auto& e : fs::directory_iterator(dir / "run"))
    EXPECT_FALSE(e.path().filename().string().starts_with("~LS~")) << e.path();
}

TEST_F(E2eSort, CancelAndEscSortNothing) {
  const std::string file = path("SAMPLE.TYF");
  fs::copy_file(kSample, file);
  const std::vector<Person> before = exported(file);
  std::string script = std::string(testsupport::kContinue);
  script += sortByLastThenFirst() + "key Tab\nkey Tab\nkey Enter\nscreen cancelled.txt\n";  // " Cancel"
  script += sortByLastThenFirst() + "key Esc\nscreen escaped.txt\n";
  script += testsupport::leaveScript();
  const auto r = run({file}, script);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText << r.screenText;
  for (const char* screen : {"cancelled.txt", "escaped.txt"}) {
    const std::string s = shot(r, screen);
    EXPECT_FALSE(testsupport::contains(s, "Objects to Sort with:")) << s;
    EXPECT_TRUE(testsupport::contains(s, before[0].first) && testsupport::contains(s, before[0].last)) << s;
  }
  EXPECT_EQ(exported(file), before);
}

// The cards look the same whether or not a sort ran: the title says which,
// and why not.
TEST_F(E2eSort, TheTitleSaysWhetherTheCardsWereSorted) {
  const std::string file = path("SAMPLE.TYF");
  const std::string card1 = "Tallyvane - SAMPLE.TYF - card 1 of 36 - ";
  const std::string open =
      std::string(testsupport::kContinue) + testsupport::menuPick(data::ShellCommand::SortCardfile);
  // Run on a copy: a stopped run leaves its work file beside the cardfile.
  fs::copy_file(kSample, file);
  const testsupport::CellAt sortFile = testsupport::findOnScreen(run({file}, open).screenText, "Sort File");
  ASSERT_GE(sortFile.row, 0);
  struct Case {
    const char* what;
    std::string script;
    std::string notice;
  } cases[] = {
      {"sorted", std::string(testsupport::kContinue) + sortByLastThenFirst() + "key Tab\nkey Enter\n",
       "CardFile sorted"},
      {"no key chosen", open + testsupport::clickCell(sortFile),
       "CardFile not sorted: no object to sort with was chosen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(file);
    fs::copy_file(kSample, file);
    EXPECT_EQ(run({file}, c.script).title, card1 + c.notice);
  }
}

}  // namespace

namespace {

// One click on a line of the card's objects adds it to the sort list,
// whichever list had the focus before: three clicks, three items, in order.
TEST_F(E2eSort, OneClickAddsAnObject) {
  const std::string file = path("SAMPLE.TYF");
  fs::copy_file(kSample, file);
  const std::string open =
      std::string(testsupport::kContinue) + testsupport::menuPick(data::ShellCommand::SortCardfile);
  const std::string shown = run({file}, open + "screen shown.txt\n").screenText;
  std::string script = open;
  for (const char* name : {"Last Name", "First Name", "City"}) {
    const testsupport::CellAt at = testsupport::findOnScreen(shown, name);
    ASSERT_GE(at.row, 0) << name << "\n" << shown;
    script += testsupport::clickCell(at);
  }
  const auto r = run({file}, script + "screen chosen.txt\n");
  // The sort list: the right half of its rows, top down.
  std::istringstream lines(shot(r, "chosen.txt"));
  std::vector<std::string> sortList;
  for (std::string line; std::getline(lines, line);) {
    std::u32string cells;
    for (size_t i = 0; i < line.size(); ++i)
      if ((uint8_t(line[i]) & 0xC0) != 0x80) cells += char32_t(uint8_t(line[i]));
    if (cells.size() < 70) continue;
    std::string right;
    for (size_t c = 44; c < 68; ++c) right += cells[c] < 0x80 ? char(cells[c]) : ' ';
    const size_t end = right.find_last_not_of(' ');
    if (end != std::string::npos && right.find_first_not_of(' ') != std::string::npos)
      sortList.push_back(right.substr(right.find_first_not_of(' '), end + 1 - right.find_first_not_of(' ')));
  }
  auto has = [&](const std::string& name) {
    return std::find(sortList.begin(), sortList.end(), name) != sortList.end();
  };
  EXPECT_TRUE(has("Last Name") && has("First Name") && has("City")) << shot(r, "chosen.txt");
  const auto at = [&](const std::string& name) { return std::find(sortList.begin(), sortList.end(), name); };
  EXPECT_TRUE(at("Last Name") < at("First Name") && at("First Name") < at("City")) << shot(r, "chosen.txt");
}

}  // namespace

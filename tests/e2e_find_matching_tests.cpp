// Find as users expect, end to end: a number among a Number list's items,
// accented capitals found by small letters, and accents optional only with
// the switch of Set Preferences on; the tool's find agrees with the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace {

namespace fx = tv::testsupport;
using tv::data::ShellCommand;

const std::string kTool = std::string(TV_BINARY_DIR) + "/tallyvane-tool";

class E2eFindMatching : public fx::EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    writeFile("people.layout",
              "card name=\"People\" width=60 height=12 autoselect\n"
              "label at=2,1 text=\"Name:\"\n"
              "text name=Name at=12,1 width=21 box\n"
              "label at=2,3 text=\"Numbers:\"\n"
              "number name=Numbers at=12,3 width=8 kind=long items=4 lines=3 scrollbar box\n"
              "buttons at=2,8\n");
    writeFile("people.csv", "Name,Numbers\nAnn,1\n\xc3\x89mile,3\\n17\\n42\nZo\xc3\xab,5\nBob,18\n");
    file = inRun("PEOPLE.TYF");
    EXPECT_EQ(std::system(("'" + kTool + "' import '" + file + "' --csv '" + path("people.csv") + "' --layout '" +
                           path("people.layout") + "' > /dev/null")
                              .c_str()),
              0);
  }
  void writeFile(const std::string& name, const std::string& text) const {
    std::FILE* f = std::fopen(path(name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  // The card numbers the tool's find prints.
  std::string toolFinds(const std::string& field, bool foldAccents = false) const {
    const std::string out = path("found.txt");
    std::system(("'" + kTool + "' find '" + file + "' --field '" + field + "'" +
                 (foldAccents ? " --fold-accents" : "") + " > '" + out + "'")
                    .c_str());
    std::string numbers = fx::readText(out);
    while (!numbers.empty() && numbers.back() == '\n') numbers.pop_back();
    return numbers;
  }
  // The card the program shows after Find a Card with `fill` typed into the
  // search card ("" when nothing matched), with `before` run first.
  std::string programFinds(const std::string& fill, const std::string& before = "") const {
    const std::string findCard = fx::menuPick(ShellCommand::FindCard, {5});  // no link followed
    const fx::HeadlessRun shown = run({file}, std::string(fx::kContinue) + findCard);
    const fx::CellAt go = fx::findOnScreen(shown.screenText, "Continue");
    EXPECT_GE(go.row, 0) << shown.screenText;
    const fx::HeadlessRun r = run({file}, std::string(fx::kContinue) + before + findCard + fill + fx::clickCell(go));
    if (fx::contains(r.title, "no card matched")) return "";
    const std::string prefix = "card ";
    const size_t at = r.title.find(prefix);
    return at == std::string::npos ? "?" : r.title.substr(at + prefix.size(), r.title.find(' ', at + 5) - at - 5);
  }
  std::string file;
};

TEST_F(E2eFindMatching, ANumberAmongTheItemsOfANumberList) {
  // Focus starts in Name; Tab goes on to the list.
  EXPECT_EQ(programFinds("key Tab\ntype 17\n"), "2");
  EXPECT_EQ(toolFinds("Numbers=17"), "2");
  EXPECT_EQ(programFinds("key Tab\ntype 18\n"), "4");  // Bob's single 18, not card 2
  EXPECT_EQ(toolFinds("Numbers=18"), "4");
  EXPECT_EQ(programFinds("key Tab\ntype 99\n"), "");
}

TEST_F(E2eFindMatching, AccentedCapitalsAndOptionalAccents) {
  // "émile" finds "Émile" with the switch off.
  EXPECT_EQ(programFinds("type \xc3\xa9mile\n"), "2");
  EXPECT_EQ(toolFinds("Name=\xc3\xa9mile"), "2");
  // "zoe" finds "Zoë" only with the switch on.
  EXPECT_EQ(programFinds("type zoe\n"), "");
  EXPECT_EQ(toolFinds("Name=zoe"), "");
  // Set Preferences: the fifth line, "Letters match with or without accents".
  const std::string switchOn = fx::menuPick(ShellCommand::SetPreferences) +
                               "key Down\nkey Down\nkey Down\nkey Down\nkey Enter\nkey Tab\nkey Enter\n";
  EXPECT_EQ(programFinds("type zoe\n", switchOn), "3");
  EXPECT_EQ(toolFinds("Name=zoe", true), "3");
  // The switch is kept in window.conf and stays on in the next run; the
  // option file does not hold it.
  EXPECT_TRUE(fx::contains(fx::readText(dir / "config" / "tallyvane" / "window.conf"), "fold-accents=on"));
  EXPECT_EQ(programFinds("type zoe\n"), "3");
}

}  // namespace

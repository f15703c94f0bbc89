// Change CardFile Design end to end on the bundled sample: the real program,
// run headless, adds a Number and erases a Text in the designer, and the
// cardfile is rebuilt with every other value, identity and link kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cards/card_builder.h"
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
using Row = std::vector<std::string>;

// `tallyvane-tool export FILE` as rows of fields (the header row first).
std::vector<Row> exported(const std::string& file) {
  const std::string command = std::string(TV_BINARY_DIR) + "/tallyvane-tool export " + file + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  size_t n = 0;
  while (p && (n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  if (p) pclose(p);
  std::vector<Row> rows(1);
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < out.size(); ++i) {
    const char ch = out[i];
    if (quoted) {
      if (ch == '"' && i + 1 < out.size() && out[i + 1] == '"') field += out[++i];
      else if (ch == '"') quoted = false;
      else field += ch;
    } else if (ch == '"') {
      quoted = true;
    } else if (ch == ',' || ch == '\n') {
      rows.back().push_back(field);
      field.clear();
      if (ch == '\n') rows.emplace_back();
    } else if (ch != '\r') {
      field += ch;
    }
  }
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// The rows without column `name`; its values in `dropped`.
std::vector<Row> without(std::vector<Row> rows, const std::string& name, std::vector<std::string>* dropped = nullptr) {
  if (rows.empty()) return rows;
  const auto at = std::find(rows[0].begin(), rows[0].end(), name);
  if (at == rows[0].end()) return rows;
  const size_t column = size_t(at - rows[0].begin());
  for (size_t r = 0; r < rows.size(); ++r) {
    if (column >= rows[r].size()) continue;
    if (dropped && r > 0) dropped->push_back(rows[r][column]);
    rows[r].erase(rows[r].begin() + long(column));
  }
  return rows;
}

std::vector<tv::store::CardId> identities(const std::string& file) {
  tv::platform::Arena arena(size_t(4) << 20);
  tv::store::CardfileHandle h;
  std::vector<tv::store::CardId> ids;
  if (tv::store::OpenCardfile(tv::store::OpenMode::kOpenWithDesign, h, file, arena, tv::platform::kNoRef) !=
      tv::store::OpenResult::kSuccess)
    return ids;
  for (tv::store::MoveToCard(h, tv::store::MoveMode::kFirst); h.currentIndex < h.cardCount();
       tv::store::MoveToCard(h, tv::store::MoveMode::kNext)) {
    tv::store::CardId id{};
    if (tv::store::ReadCardId(h, id) != tv::store::CardResult::kSuccess) break;  // the caller sees too few
    ids.push_back(id);
  }
  tv::store::closeUnchecked(h);
  return ids;
}

class RebuildEndToEnd : public fx::EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    fs::copy_file(fx::sampleCardfile(), dir / "run" / "SAMPLE.TYF");
  }
};

TEST_F(RebuildEndToEnd, ChangeCardFileDesignAddsANumberAndErasesATextOnTheSample) {
  const std::string sample = inRun("SAMPLE.TYF");
  const std::vector<Row> before = exported(sample);
  ASSERT_GT(before.size(), 30u);
  const std::vector<tv::store::CardId> ids = identities(sample);
  ASSERT_EQ(ids.size(), before.size() - 1);
  // Another cardfile links to the fifth card of the sample.
  fx::FixtureDesignOptions linked;
  linked.withLink = true;
  fx::makeCardfile(inRun("HOME.TYF"), fx::fixtureDesign(linked), {"Start"});
  ASSERT_TRUE(fx::setLink(inRun("HOME.TYF"), 0, ids[4], sample));
  const std::string fifth = before[5][1];  // its Last Name

  // On the third card: Change CardFile Design; Erase Object, an object,
  // Email; Add Object, a Number "Age" at the right of Phone; Continue with
  // the card's name and options as they are, and the arrows where they were.
  fx::DesignScript d;
  d.keys({"Down", "Down", "Enter", "Right", "Enter"}).screen("names.txt");
  d.keys({"Down", "Down", "Down", "Enter", "Left", "Enter"});  // and "Yes" to the question
  d.menuFocus = 4;
  d.number("Age", 1, 0, {}, 0, 40, 7, 6);
  d.repeat("Up", d.menuFocus - 1).keys({"Enter"}).screen("card.txt").keys({"Tab", "Tab", "Enter"});
  d.keys({"Enter", "Enter", "Enter"});
  const std::string script = std::string(fx::kContinue) + fx::menuPick(ShellCommand::NextCard) +
                             fx::menuPick(ShellCommand::NextCard) + fx::menuPick(ShellCommand::ChangeCardfileDesign) +
                             "screen frame.txt\n" + d.text + "screen after.txt\n";
  fx::HeadlessOptions o;
  o.rows = 30;
  auto r = run({sample}, script, o);
  ASSERT_EQ(r.exitCode, 2) << r.stderrText;
  EXPECT_TRUE(contains(shot(r, "names.txt"), "Choose the desired object")) << shot(r, "names.txt");
  EXPECT_TRUE(contains(shot(r, "card.txt"), "Name of the Card: Address Book")) << shot(r, "card.txt");

  // The card shown is the one that was current, in the new design.
  const std::string shown = shot(r, "after.txt");
  EXPECT_TRUE(contains(shown, "Celia") && contains(shown, "Castellane")) << shown;
  EXPECT_TRUE(contains(r.title, "card 3 of")) << r.title;
  // Every card keeps its other values; the new Number is empty on every card.
  const std::vector<Row> after = exported(sample);
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(std::count(after[0].begin(), after[0].end(), "Email"), 0);
  std::vector<std::string> ages;
  EXPECT_EQ(without(after, "Age", &ages), without(before, "Email"));
  EXPECT_EQ(ages, std::vector<std::string>(before.size() - 1, "0"));
  EXPECT_EQ(identities(sample), ids);
  // No rebuild file is left (the table file of the cardfile still open
  // when the script ran out stays, as after any stop).
  for (const auto& e : fs::directory_iterator(dir / "run"))
    EXPECT_NE(e.path().filename().string().rfind("~LC~", 0), 0u) << e.path();
  // The link from the other cardfile still finds its card.
  auto followed = run({inRun("HOME.TYF")}, std::string(fx::kContinue) + "key Enter\n");
  EXPECT_TRUE(contains(followed.screenText, fifth)) << followed.screenText;
  EXPECT_FALSE(contains(followed.screenText, "could not be")) << followed.screenText;
}

// A Number made 16-bit where a card holds 40,000: Continue first says how
// many cards lose values. Cancel goes back to the design (and Cancel there
// leaves the cardfile as it was); Continue clamps the value.
TEST_F(RebuildEndToEnd, ContinueSaysHowManyCardsLoseValuesBeforeTheRebuild) {
  tv::cards::CardBuilder b("Counts");
  b.at(2, 2).size(40, 8);
  b.object(tv::cards::ObjectKind::LongNumber, "Count").at(1, 1).size(10, 1);
  tv::cards::ItemRef label = b.labels({" Done"});
  b.button("Done").at(1, 4).size(8, 2).label(label);
  const std::vector<uint8_t> design = tv::cards::buildOrDie(b);
  const std::string file = inRun("COUNTS.TYF");
  {
    tv::platform::Arena arena(size_t(4) << 20);
    tv::store::CardfileHandle h;
    ASSERT_EQ(tv::store::OpenCardfile(tv::store::OpenMode::kCreateNew, h, file, arena,
                                      tv::cards::copyCardToArena(arena, design)),
              tv::store::OpenResult::kSuccess);
    for (int32_t v : {40000, 5}) {
      tv::storeLE<int32_t>(h.valueArea().data(), v);
      tv::store::MoveToCard(h, tv::store::MoveMode::kEnd);
      ASSERT_EQ(tv::store::InsertCard(h), tv::store::CardResult::kSuccess);
    }
    ASSERT_EQ(tv::store::CloseCardfile(h), tv::store::CloseResult::kSuccess);
  }
  // Alter Object, an object, Count: the 16-bit kind; display options and
  // area as they are; Continue with the name and options as they are, no
  // arrows.
  fx::DesignScript d;
  d.keys({"Down", "Enter", "Right", "Enter", "Enter"});
  d.keys({"Tab", "Down", "Space", "Tab", "Tab", "Tab", "Tab", "Enter"}).keys({"Tab", "Tab", "Enter", "Enter", "Enter"});
  d.keys({"Up", "Up", "Enter", "Tab", "Tab", "Enter", "Right", "Enter"}).screen("question.txt");
  struct Case {
    const char* what;
    std::string answer;
    bool backToDesign;
    std::vector<std::string> counts;
  } cases[] = {
      // Cancel: the design again; its own Cancel ends the run.
      {"back to the design", "key Right\nkey Enter\nscreen design.txt\nkey Esc\n", true, {"40000", "5"}},
      {"Continue", "key Enter\n", false, {"32767", "5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string script = std::string(fx::kContinue) + fx::menuPick(ShellCommand::ChangeCardfileDesign) + d.text +
                               c.answer + "screen after.txt\n";
    auto r = run({file}, script);
    ASSERT_EQ(r.exitCode, 2) << r.stderrText;
    EXPECT_TRUE(contains(shot(r, "question.txt"), "1 card holds values that do not fit the"))
        << shot(r, "question.txt");
    const std::vector<Row> rows = exported(file);
    std::vector<std::string> counts;
    for (size_t i = 1; i < rows.size(); ++i) counts.push_back(rows[i].at(0));
    EXPECT_EQ(counts, c.counts);
    if (c.backToDesign) { EXPECT_TRUE(contains(shot(r, "design.txt"), "Design A Card")) << shot(r, "design.txt"); }
  }
}

}  // namespace

// Find a Card and Find Next Card in the running program, headless: the
// search card is filled in and the cards found are the ones shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cards/card_builder.h"
#include "tests/support/e2e.h"
#include "tests/support/fixture_cardfiles.h"

namespace {

namespace fs = std::filesystem;
using namespace tv;

// A cardfile of named cards; its design has a button that ends a fill-in.
std::string makePeopleCardfile(const fs::path& dir, const std::vector<std::string>& names) {
  cards::CardBuilder b("People");
  b.at(10, 6).size(50, 8).flags(cards::CardFlag::kPutInBox);
  b.text("Name", 30).at(2, 2);
  b.button("Find").at(2, 5).size(10, 2).label(b.labels({"  Find"}));
  const std::string path = (dir / "PEOPLE.TYF").string();
  EXPECT_EQ(testsupport::makeCardfile(path, cards::buildOrDie(b), names).size(), names.size());
  return path;
}

class E2eFind : public testsupport::EndToEndTest {
 protected:
  // No link has been followed: Previous Linked Card (item 5) is greyed.
  const std::string kFindCard = testsupport::menuPick(data::ShellCommand::FindCard, {5});
  const std::string kFindNext = testsupport::menuPick(data::ShellCommand::FindNextCard, {5});
};

TEST_F(E2eFind, FindACardThenFindNextCard) {
  const std::string file = makePeopleCardfile(dir, {"Jones", "Smith", "Brown", "Blacksmith", "Evans"});
  const std::string fillIn = "key Enter\ntype smi\nkey Enter\nkey Tab\nkey Enter\n";  // the name, then " Find"
  std::string script = "key Enter\n";                                                 // the welcome card
  script += kFindCard + fillIn + "screen found.txt\n";
  script += kFindNext + "screen next.txt\n";
  script += kFindNext + "screen stays.txt\n";
  script += kFindCard + "key Enter\ntype jon\nkey Enter\nkey Esc\nscreen escaped.txt\n";
  auto run = EndToEndTest::run({file}, script);
  ASSERT_EQ(run.exitCode, 2) << run.stderrText << run.screenText;

  // Counted from the first card: Smith, then Blacksmith; then no wrap.
  const std::string found = shot(run, "found.txt"), next = shot(run, "next.txt"), stays = shot(run, "stays.txt");
  EXPECT_NE(found.find("Smith"), std::string::npos) << found;
  EXPECT_EQ(found.find("Blacksmith"), std::string::npos) << found;
  EXPECT_NE(next.find("Blacksmith"), std::string::npos) << next;
  EXPECT_NE(stays.find("Blacksmith"), std::string::npos) << stays;
  // Esc in the search card: no search, the card that was current again.
  const std::string escaped = shot(run, "escaped.txt");
  EXPECT_NE(escaped.find("Blacksmith"), std::string::npos) << escaped;
}

// The search card is the design without its arrow buttons, as New Card
// and Edit this Card show it; the browsed card shows them.
TEST_F(E2eFind, TheSearchCardShowsNoArrowButtons) {
  const std::string file = (dir / "ARROWS.TYF").string();
  ASSERT_EQ(testsupport::makeCardfile(file, testsupport::fixtureDesign(), {"Ann", "Bob"}).size(), 2u);
  auto run = EndToEndTest::run({file}, "key Enter\nscreen browsed.txt\n" + kFindCard + "screen search.txt\n");
  const std::string browsed = shot(run, "browsed.txt"), search = shot(run, "search.txt");
  EXPECT_NE(browsed.find("\u25c4"), std::string::npos) << browsed;  // the left arrow's glyph
  EXPECT_NE(search.find("Name:"), std::string::npos) << search;
  EXPECT_EQ(search.find("\u25c4"), std::string::npos) << search;
  EXPECT_EQ(search.find("\u25ba"), std::string::npos) << search;
}

}  // namespace

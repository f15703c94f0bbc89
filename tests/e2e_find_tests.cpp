// Find a Card and Find Next Card in the running program, headless: the
// search card is filled in and the cards found are the ones shown.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cards/card_builder.h"
#include "platform/arena.h"
#include "store/cardfile.h"
#include "tests/support/headless.h"

namespace {

namespace fs = std::filesystem;
using namespace tv;

// A cardfile of named cards; its design has a button that ends a fill-in.
std::string makePeopleCardfile(const fs::path& dir, const std::vector<std::string>& names) {
  cards::CardBuilder b("People");
  b.at(10, 6).size(50, 8).flags(cards::CardFlag::kPutInBox);
  b.text("Name", 30).at(2, 2);
  b.button("Find").at(2, 5).size(10, 2).label(b.labels({"  Find"}));
  std::vector<uint8_t> design = cards::buildOrDie(b);

  platform::Arena arena(1 << 20);
  const platform::ArenaRef card = cards::copyCardToArena(arena, design);
  const std::string path = (dir / "PEOPLE.TYF").string();
  store::CardfileHandle handle;
  EXPECT_EQ(store::OpenCardfile(store::OpenMode::kCreateReplace, handle, path, arena, card), 1);
  const cards::Card c = cards::cardInArena(arena, card);
  for (const std::string& name : names) {
    std::memset(c.valueArea().data(), 0, c.valueArea().size());
    std::memcpy(c.valueOf(c.object(0)).data(), name.data(), name.size());
    store::MoveToCard(handle, store::MoveMode::kEnd);
    EXPECT_EQ(store::InsertCard(handle), 1);
  }
  EXPECT_EQ(store::CloseCardfile(handle), 1);
  return path;
}

// Alt, the Find menu, and its item `item` (from 1; the separator is passed
// over by the menu).
std::string findMenu(int item) {
  std::string s = "key Alt\nkey Right\nkey Down\n";
  for (int i = 1; i < item; ++i)
    if (i != 6) s += "key Down\n";
  return s + "key Enter\n";
}

TEST(E2eFind, FindACardThenFindNextCard) {
  const fs::path dir = fs::temp_directory_path() / ("tv_e2e_find_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = makePeopleCardfile(dir, {"Jones", "Smith", "Brown", "Blacksmith", "Evans"});

  testsupport::HeadlessOptions options;
  options.args = {path};
  options.workDir = (dir / "run").string();
  fs::create_directories(options.workDir);
  // The program writes its option file at the end: into the test's folder.
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  const std::string fillIn = "key Enter\ntype smi\nkey Enter\nkey Tab\nkey Enter\n";  // the name, then " Find"
  std::string script = "key Enter\n";  // the welcome card
  script += findMenu(7) + fillIn + "screen found.txt\n";
  script += findMenu(8) + "screen next.txt\n";
  script += findMenu(8) + "screen stays.txt\n";
  script += findMenu(7) + "key Enter\ntype jon\nkey Enter\nkey Esc\nscreen escaped.txt\n";
  auto run = testsupport::runHeadless(script, options);
  ASSERT_EQ(run.exitCode, 2) << run.stderrText << run.screenText;

  auto screen = [&](const char* name) {
    std::ifstream in(fs::path(run.workDir) / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Counted from the first card: Smith, then Blacksmith; then no wrap.
  const std::string found = screen("found.txt"), next = screen("next.txt"), stays = screen("stays.txt");
  EXPECT_NE(found.find("Smith"), std::string::npos) << found;
  EXPECT_EQ(found.find("Blacksmith"), std::string::npos) << found;
  EXPECT_NE(next.find("Blacksmith"), std::string::npos) << next;
  EXPECT_NE(stays.find("Blacksmith"), std::string::npos) << stays;
  // Esc in the search card: no search, the card that was current again.
  const std::string escaped = screen("escaped.txt");
  EXPECT_NE(escaped.find("Blacksmith"), std::string::npos) << escaped;
  fs::remove_all(dir);
}

}  // namespace

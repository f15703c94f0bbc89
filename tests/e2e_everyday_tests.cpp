// Everyday use of the bundled sample, end to end: what a new user meets
// after the commands of the menus.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/arena.h"
#include "store/cardfile.h"
#include "tests/support/e2e.h"
#include "tests/support/fixture_cardfiles.h"

namespace {

namespace fs = std::filesystem;
namespace fx = tv::testsupport;
using fx::contains;
using fx::kContinue;
using tv::data::ShellCommand;

class EverydayEndToEnd : public fx::EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    fs::copy_file(fx::sampleCardfile(), dir / "run" / "SAMPLE.TYF");
    setenv("TALLYVANE_PRINTER", ("file:" + path("printed.txt")).c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TALLYVANE_PRINTER");
    EndToEndTest::TearDown();
  }
  fx::HeadlessRun run(const std::string& script, fx::HeadlessOptions o = {}) const {
    return EndToEndTest::run({inRun("SAMPLE.TYF")}, script, o);
  }
};

// After each command the card's spots must still lie under what is drawn:
// the drawn Next arrow goes on, and a click on the drawn label beside it
// does nothing.
TEST_F(EverydayEndToEnd, ClicksHitWhatIsDrawnAfterEveryCommand) {
  const fx::HeadlessRun first = run(kContinue);
  const fx::CellAt next = fx::findOnScreen(first.screenText, "─►");
  const fx::CellAt label = fx::findOnScreen(first.screenText, "Categories:");
  ASSERT_GE(next.row, 0) << first.screenText;
  ASSERT_GE(label.row, 0);
  ASSERT_TRUE(contains(first.screenText, "Abernathy"));
  const std::string find = std::string(kContinue) + fx::menuPick(ShellCommand::FindCard, {5}) + "type Zzyzx\n";
  const fx::CellAt findContinue = fx::findOnScreen(run(find).screenText, "Continue");
  ASSERT_GE(findContinue.row, 0);
  struct Case {
    const char* what;
    std::string script;
    std::string printer;  // empty: the file printer of SetUp
  } cases[] = {
      {"nothing", "", ""},
      {"Compact CardFile", fx::menuPick(ShellCommand::CompactCardfile), ""},
      {"Show CardFile Info", fx::menuPick(ShellCommand::ShowCardfileInfo) + "key Esc\n", ""},
      {"CardFile Protection", fx::menuPick(ShellCommand::CardfileProtection) + "key Esc\n", ""},
      {"Print Card", fx::menuPick(ShellCommand::PrintCard), ""},
      {"Print CardFile", fx::menuPick(ShellCommand::PrintCardfile), ""},
      {"a message box", fx::menuPick(ShellCommand::PrintCard) + "key Esc\n", "file:" + path("missing/printed.txt")},
      {"Find a Card that finds nothing",
       fx::menuPick(ShellCommand::FindCard, {5}) + "type Zzyzx\n" + fx::clickCell(findContinue), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.printer.empty()) setenv("TALLYVANE_PRINTER", c.printer.c_str(), 1);
    const fx::HeadlessRun onLabel =
        run(std::string(kContinue) + c.script + "screen before.txt\n" + fx::clickCell(label));
    EXPECT_TRUE(contains(onLabel.screenText, "Abernathy")) << onLabel.screenText;
    const fx::HeadlessRun onArrow = run(std::string(kContinue) + c.script + fx::clickCell(next));
    EXPECT_TRUE(contains(onArrow.screenText, "Bellweather")) << onArrow.screenText;
    setenv("TALLYVANE_PRINTER", ("file:" + path("printed.txt")).c_str(), 1);
  }
}

// The ending event of one fill-in is not where the next starts: a New Card
// or Edit this Card after a card ended with Continue takes typing in its
// first field.
TEST_F(EverydayEndToEnd, NewCardAndEditStartAtTheFirstField) {
  const std::string newCard = fx::menuPick(ShellCommand::NewCard), edit = fx::menuPick(ShellCommand::EditCard);
  const fx::CellAt done = fx::findOnScreen(run(std::string(kContinue) + newCard).screenText, "Continue");
  ASSERT_GE(done.row, 0);
  // The first new card, ended with Continue and inserted at the current place.
  const std::string added = std::string(kContinue) + newCard + "type Zed\n" + fx::clickCell(done) + "key Enter\n";
  struct Case {
    const char* what;
    std::string script;
    std::string firstName;
  } cases[] = {
      {"a second New Card", added + newCard + "type Yan\n", "Yan"},
      {"Edit this Card", added + edit + "key End\ntype ko\n", "Zedko"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fx::HeadlessRun r = run(c.script);
    const int row = r.rowContaining("First Name:");
    ASSERT_GE(row, 0) << r.screenText;
    EXPECT_TRUE(contains(r.rows[size_t(row)], "First Name:  " + c.firstName + " ")) << r.screenText;
  }
}

// A list longer than its box scrolls while the card is only viewed, by its
// scroll bar and by keys, and the card stays the one shown.
TEST_F(EverydayEndToEnd, ViewingScrollsALongList) {
  const std::string csv =
      "First Name,Last Name,Street,City,Phone,Email,Notes,Categories\r\n"
      "Ann,Long,1 Road,Town,555,a@b,one\\ntwo\\nthree\\nfour\\nfive\\nsix,1\r\n"
      "Bob,Next,2 Road,Town,556,b@b,,2\r\n";
  std::ofstream(path("long.csv"), std::ios::binary) << csv;
  const std::string tool = std::string(TV_BINARY_DIR) + "/tallyvane-tool";
  const std::string layout = std::string(TV_SOURCE_DIR) + "/data/sample/SAMPLE.layout";
  ASSERT_EQ(std::system((tool + " import " + inRun("LONG.TYF") + " --csv " + path("long.csv") + " --layout " + layout +
                         " >/dev/null")
                            .c_str()),
            0);
  auto runLong = [&](const std::string& script) { return EndToEndTest::run({inRun("LONG.TYF")}, script); };
  const fx::HeadlessRun first = runLong(kContinue);
  const fx::CellAt up = fx::findOnScreen(first.screenText, "▲"), down = fx::findOnScreen(first.screenText, "▼"),
                   label = fx::findOnScreen(first.screenText, "Notes:       one");
  ASSERT_GE(down.row, 0) << first.screenText;
  ASSERT_EQ(label.row, up.row);
  const fx::CellAt text{label.row, label.column + 14};
  struct Case {
    const char* what;
    std::string script;
    const char* topLine;
  } cases[] = {
      {"nothing", "", "one"},
      {"the down arrow twice", fx::clickCell(down) + fx::clickCell(down), "three"},
      {"down, down, up", fx::clickCell(down) + fx::clickCell(down) + fx::clickCell(up), "two"},
      {"past the end", fx::clickCell(down) + fx::clickCell(down) + fx::clickCell(down) + fx::clickCell(down), "four"},
      {"a click in the list, then Down", fx::clickCell(text) + "key Down\n", "two"},
      {"Shift-Tab, Enter, PgDn", "key ShiftTab\nkey Enter\nkey PgDn\n", "four"},
      {"End then Home", fx::clickCell(text) + "key End\nkey Home\n", "one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fx::HeadlessRun r = runLong(std::string(kContinue) + c.script);
    ASSERT_GT(r.rows.size(), size_t(text.row));
    EXPECT_TRUE(contains(r.rows[size_t(text.row)], std::string("Notes:       ") + c.topLine + " ")) << r.screenText;
    EXPECT_TRUE(contains(r.screenText, "First Name:  Ann ")) << r.screenText;
  }
}

// The CUA clipboard keys in the field editor: pasted text is typed through
// the same checks as keys, a character the card cannot hold comes as its
// nearest form, or "?" with a tone where it has none.
TEST_F(EverydayEndToEnd, ClipboardKeysCopyCutAndPasteInAField) {
  const std::string newCard = std::string(kContinue) + fx::menuPick(ShellCommand::NewCard);
  struct Case {
    const char* what;
    std::string keys;
    const char* firstName;
    const char* lastName;
    size_t tones;
  } cases[] = {
      {"paste", "clipboard Zo\xC3\xAB\nkey Shift+Ins\n", "Zoë", "", 0},
      {"characters the card lacks, in their nearest form",
       "clipboard S\xC3\xA3o \xE2\x82\xAC"
       "5\nkey Shift+Ins\n",
       "Sao EUR5", "", 0},
      {"a character with no nearest form", "clipboard Zo\xE6\x9D\xB1\nkey Shift+Ins\n", "Zo?", "", 1},
      {"only the first line in a single field", "clipboard Ann\\nBob\nkey Shift+Ins\n", "Ann", "", 0},
      {"no more than the field holds", "clipboard " + std::string(40, 'x') + "\nkey Shift+Ins\n",
       "xxxxxxxxxxxxxxxxxxxx", "", 0},  // as typing 40 gives
      {"copy, then paste in the next field", "type Ann\nkey Ctrl+Ins\nkey Tab\nkey Shift+Ins\n", "Ann", "Ann", 0},
      {"cut, then paste in the next field", "type Ann\nkey Shift+Del\nkey Tab\nkey Shift+Ins\n", "", "Ann", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fx::HeadlessRun r = run(newCard + c.keys);
    const int row = r.rowContaining("First Name:");
    ASSERT_GE(row, 0) << r.screenText;
    const std::string& line = r.rows[size_t(row)];
    EXPECT_TRUE(contains(line, std::string("First Name:  ") + c.firstName + " ")) << line;
    EXPECT_TRUE(contains(line, std::string("Last Name:  ") + c.lastName + " ")) << line;
    EXPECT_EQ(r.tones.size(), c.tones);
  }
}

// Browsing keys of every card program, and Alt with a menu's letter.
TEST_F(EverydayEndToEnd, PageKeysMoveBetweenCardsAndAltLettersOpenMenus) {
  struct Case {
    const char* what;
    std::string keys;
    std::string title;
  } cases[] = {
      {"PgDn twice", "key PgDn\nkey PgDn\n", "card 3 of 36"},
      {"PgDn, PgUp", "key PgDn\nkey PgUp\n", "card 1 of 36"},
      {"PgUp on the first card", "key PgUp\n", "card 1 of 36"},
      {"Ctrl+End", "key Ctrl+End\n", "card 36 of 36"},
      {"Ctrl+End, Ctrl+Home", "key Ctrl+End\nkey Ctrl+Home\n", "card 1 of 36"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run(std::string(kContinue) + c.keys).title, "Tallyvane - SAMPLE.TYF - " + c.title);
  }
  struct Menu {
    const char* key;
    const char* firstItem;
  } menus[] = {{"Alt+T", "Help For Tallyvane"}, {"Alt+F", "Next Card"},       {"Alt+C", "New Card"},
               {"Alt+A", "Retrieve CardFile"},  {"Alt+O", "Set Preferences"}, {"Alt+Q", "No - Continue"}};
  for (const Menu& m : menus) {
    SCOPED_TRACE(m.key);
    const fx::HeadlessRun r = run(std::string(kContinue) + "key " + m.key + "\n");
    EXPECT_EQ(r.rowContaining(m.firstItem), 2) << r.screenText;
  }
  // A letter no menu has does nothing.
  EXPECT_EQ(run(std::string(kContinue) + "key Alt+Z\n").rowContaining("Next Card"), -1);
}

// The title says where the user is, kept current, and what a command that
// shows nothing of its own came to, until the next command.
TEST_F(EverydayEndToEnd, TheTitleNamesTheFileTheCardAndWhatACommandDid) {
  const std::string next = fx::menuPick(ShellCommand::NextCard);
  const fx::CellAt findContinue = fx::findOnScreen(
      run(std::string(kContinue) + fx::menuPick(ShellCommand::FindCard, {5}) + "type Zzyzx\n").screenText, "Continue");
  ASSERT_GE(findContinue.row, 0);
  const std::string noMatch = fx::menuPick(ShellCommand::FindCard, {5}) + "type Zzyzx\n" + fx::clickCell(findContinue);
  const std::string card1 = "Tallyvane - SAMPLE.TYF - card 1 of 36", card2 = "Tallyvane - SAMPLE.TYF - card 2 of 36";
  struct Case {
    const char* what;
    std::string script;
    std::string title;
  } cases[] = {
      {"the first card", "", card1},
      {"the next", next, card2},
      {"the last", fx::menuPick(ShellCommand::LastCard), "Tallyvane - SAMPLE.TYF - card 36 of 36"},
      {"a Find that matches nothing", noMatch, card1 + " - no card matched"},
      {"until the next command", noMatch + next, card2},
      {"Compact CardFile", fx::menuPick(ShellCommand::CompactCardfile), card1 + " - CardFile compacted"},
      {"Print CardFile", fx::menuPick(ShellCommand::PrintCardfile), card1 + " - CardFile printed"},
      {"Print Card after Print CardFile",
       fx::menuPick(ShellCommand::PrintCardfile) + fx::menuPick(ShellCommand::PrintCard),
       card1 + " - Printed to printed.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run(std::string(kContinue) + c.script).title, c.title);
  }
  // No cardfile, and one without cards.
  EXPECT_EQ(EndToEndTest::run({}, kContinue).title, "Tallyvane");
  ASSERT_EQ(fx::makeCardfile(inRun("EMPTY.TYF"), fx::fixtureDesign(), {}).size(), 0u);
  EXPECT_EQ(EndToEndTest::run({inRun("EMPTY.TYF")}, kContinue).title, "Tallyvane - EMPTY.TYF - no cards");
}

// The screen's messages stay as they are; standard error (the title in a
// window) names the file and why it did not open.
TEST_F(EverydayEndToEnd, AFileThatDoesNotOpenIsNamedWithItsCause) {
  std::ofstream(inRun("JUNK.TYF"), std::ios::binary) << "not a cardfile at all, just some text";
  fs::create_directory(inRun("DIR.TYF"));
  // Held open, and so locked, by another program: here the test itself.
  tv::platform::Arena arena(size_t(1) << 20);
  tv::store::CardfileHandle held;
  ASSERT_EQ(tv::store::OpenCardfile(tv::store::OpenMode::kOpenWithDesign, held, inRun("SAMPLE.TYF"), arena,
                                    tv::platform::kNoRef),
            tv::store::OpenResult::kSuccess);
  struct Case {
    std::string file;
    const char* message;
    const char* cause;
  } cases[] = {
      {inRun("MISSING.TYF"), "The Cardfile required could not be", "not found"},
      {inRun("JUNK.TYF"), "TALLYV", "not a cardfile"},
      {inRun("SAMPLE.TYF"), "This File could not be retrieved.", "locked by another program"},
      {inRun("DIR.TYF"), "", "it is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fx::HeadlessRun r = EndToEndTest::run({c.file}, kContinue);
    EXPECT_TRUE(contains(r.screenText, c.message)) << r.screenText;
    const std::string line = c.file + ": " + c.cause;
    EXPECT_TRUE(contains(r.stderrText, "tallyvane: " + line + "\n")) << r.stderrText;
    EXPECT_EQ(r.title, "Tallyvane - " + line);
  }
  tv::store::closeUnchecked(held);
}

// A program stopped by SIGTERM or SIGHUP while it holds a cardfile closes
// and saves it as Quit does: no table file is left beside it.
TEST_F(EverydayEndToEnd, AStopSignalClosesAndSavesTheCardfile) {
  const std::string file = inRun("SAMPLE.TYF");
  const auto names = fx::readCardNames(file);
  ASSERT_TRUE(names);
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    fx::HeadlessOptions o;
    o.whileRunning = [&](int pid) {
      // Sent once the cardfile is open: its table file is there.
      for (int i = 0; i < 3000 && !fs::exists(inRun("~LW~1")); ++i) usleep(10000);
      kill(pid, signal);
    };
    auto r = run(std::string(kContinue) + "wait 60000\n", o);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_FALSE(fs::exists(inRun("~LW~1")));
    EXPECT_EQ(fx::readCardNames(file), names);
  }
}

}  // namespace

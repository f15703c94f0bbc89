// Print Card and Print CardFile end to end: the real program, run headless
// with its printer set to a file (TALLYVANE_PRINTER=file:PATH), checked on
// the text that reaches the file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cards/card_record.h"
#include "cards/printing.h"
#include "data/program_cards.h"
#include "platform/arena.h"
#include "platform/printer.h"
#include "store/cardfile.h"
#include "tests/support/e2e.h"
#include "tests/support/fixture_cardfiles.h"

namespace {

namespace fs = std::filesystem;
namespace fx = tv::testsupport;
using fx::kContinue;
using fx::readText;
using tv::data::ShellCommand;

constexpr char kPrinterMessage[] = "The printer could not be accessed.";

// What separates printed cards: four blank report lines, or a blank line
// and a form feed on its own.
const std::string kBlankLine = std::string(80, ' ') + "\r\n";
const std::string kFourLines = kBlankLine + kBlankLine + kBlankLine + kBlankLine;
const std::string kPageBreak = kBlankLine + "\f";

// A fixture card with its "Name" as the printer receives it.
std::string printedCard(const std::string& name) {
  std::vector<uint8_t> card = fx::fixtureDesign();
  const tv::cards::Card c = tv::cards::cardView(card);
  const std::span<uint8_t> value = c.valueOf(*c.findObject("Name"));
  std::memcpy(value.data(), name.data(), std::min(name.size(), value.size() - 1));
  return tv::cards::cardGridText(c);
}

class PrintingEndToEnd : public fx::EndToEndTest {
 protected:
  // Made when the test runs: the shell's menu tables are not ready while
  // this file's globals are initialised.
  const std::string kNext = fx::menuPick(ShellCommand::NextCard);
  const std::string kPrintCard = fx::menuPick(ShellCommand::PrintCard);
  const std::string kPrintCardfile = fx::menuPick(ShellCommand::PrintCardfile);
  const std::string kLeave = fx::leaveScript();

  void SetUp() override {
    EndToEndTest::SetUp();
    printed = dir / "printed.txt";
    setenv("TALLYVANE_PRINTER", ("file:" + printed.string()).c_str(), 1);
    ASSERT_EQ(fx::makeCardfile(path("PEOPLE.TYF"), fx::fixtureDesign(), {"Ann", "Bob", "Cy"}).size(), 3u);
  }
  void TearDown() override {
    unsetenv("TALLYVANE_PRINTER");
    EndToEndTest::TearDown();
  }

  // The option file as the program leaves it, with "Print Cards One to a
  // Page" checked besides "Confirm all Deletions".
  void preferOneCardAPage() {
    const std::string file = optionFile();
    fs::create_directories(fs::path(file).parent_path());
    tv::platform::Arena arena(size_t(1) << 20);
    const tv::platform::ArenaRef card =
        tv::cards::copyCardToArena(arena, tv::data::programCard(tv::data::ProgramCard::kPreferenceCard));
    ASSERT_NE(card, tv::platform::kNoRef);
    tv::store::CardfileHandle h;
    ASSERT_EQ(tv::store::OpenCardfile(tv::store::OpenMode::kCreateReplace, h, file, arena, card),
              tv::store::OpenResult::kSuccess);
    const tv::cards::Card c = tv::cards::cardInArena(arena, card);
    c.valueOf(*c.findObject("Preference Options"))[0] = 0x03;
    ASSERT_EQ(tv::store::InsertCard(h), tv::store::CardResult::kSuccess);
    ASSERT_EQ(tv::store::CloseCardfile(h), tv::store::CloseResult::kSuccess);
  }

  fx::HeadlessRun run(const std::string& script) const { return EndToEndTest::run({path("PEOPLE.TYF")}, script); }

  fs::path printed;
};

TEST_F(PrintingEndToEnd, PrintCardfilePrintsEveryCardAndStaysOnTheCurrentOne) {
  struct Case {
    const char* what;
    bool oneCardAPage;
    std::string separator;
  } cases[] = {
      {"four blank lines between cards", false, kFourLines},
      {"one card to a page", true, kPageBreak},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(printed);
    if (c.oneCardAPage) preferOneCardAPage();
    auto r = run(std::string(kContinue) + kNext + kPrintCardfile + "screen after.txt\n" + kLeave);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    const std::string expected =
        printedCard("Ann") + c.separator + printedCard("Bob") + c.separator + printedCard("Cy") + c.separator;
    EXPECT_EQ(readText(printed), expected);
    // Back on card 2, where the print started.
    const std::string after = shot(r, "after.txt");
    EXPECT_NE(after.find("Bob"), std::string::npos) << after;
  }
}

// Little memory: the cards of the address book still print, every one,
// and the title says so (the block reader once took the memory every
// card's print grid needed: nothing printed, or only the blank lines
// between cards under "CardFile printed").
TEST_F(PrintingEndToEnd, PrintCardfileWithLittleMemoryPrintsEveryCard) {
  const std::string sample = path("SAMPLE.TYF");
  fs::copy_file(std::string(TV_BINARY_DIR) + "/data/SAMPLE.TYF", sample);
  for (const char* memory : {"48K", "60000", "70000"}) {
    SCOPED_TRACE(memory);
    fs::remove(printed);
    auto r = EndToEndTest::run({"--memory", memory, sample}, std::string(kContinue) + kPrintCardfile);
    const std::string text = readText(printed);
    size_t cards = 0;
    for (size_t at = text.find("First Name:"); at != std::string::npos; at = text.find("First Name:", at + 1)) ++cards;
    EXPECT_EQ(cards, 36u);
    EXPECT_NE(text.find("Abernathy"), std::string::npos);
    EXPECT_EQ(r.title, "Tallyvane - SAMPLE.TYF - card 1 of 36 - CardFile printed");
  }
}

TEST_F(PrintingEndToEnd, PrintCardPrintsTheCurrentCardOnly) {
  auto r = run(std::string(kContinue) + kNext + kPrintCard + kLeave);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(readText(printed), printedCard("Bob") + kFourLines);
}

// Cards keep code page 437; the printer gets UTF-8 unless told otherwise,
// with the line ends as they were, and a card's control characters (ESC,
// BEL) as their glyphs, so that the printer does not take them as commands.
TEST_F(PrintingEndToEnd, PrintsUtf8OrTheCardsOwnBytes) {
  struct Case {
    const char* charset;  // "" leaves it unset
    std::string card, printed;
  } cases[] = {{"", "Zo\x89", "Zo\xC3\xAB"},
               {"utf-8", "Zo\x89", "Zo\xC3\xAB"},
               {"cp437", "Zo\x89", "Zo\x89"},
               {"", "Zo\x1b\x07", "Zo\xE2\x86\x90\xE2\x80\xA2"},
               {"cp437", "Zo\x1b\x07", "Zo\x1b\x07"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.charset) + " " + c.card);
    fs::remove(path("PEOPLE.TYF"));
    ASSERT_EQ(fx::makeCardfile(path("PEOPLE.TYF"), fx::fixtureDesign(), {c.card}).size(), 1u);
    fs::remove(printed);
    if (*c.charset) setenv("TALLYVANE_PRINTER_CHARSET", c.charset, 1);
    auto r = run(std::string(kContinue) + kPrintCard + kLeave);
    unsetenv("TALLYVANE_PRINTER_CHARSET");
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    std::string expected = printedCard(c.card) + kFourLines;
    expected.replace(expected.find(c.card), c.card.size(), c.printed);
    EXPECT_EQ(readText(printed), expected);
  }
}

// With no printer named and no spooler, the first job says where it went.
TEST_F(PrintingEndToEnd, WithoutASpoolerTheFirstJobNamesItsFile) {
  unsetenv("TALLYVANE_PRINTER");
  const char* oldPath = std::getenv("PATH");
  const std::string keep = oldPath ? oldPath : "";
  setenv("PATH", path("no-programs").c_str(), 1);
  auto r = run(std::string(kContinue) + kPrintCard + kPrintCard + kLeave);
  setenv("PATH", keep.c_str(), 1);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  const fs::path file = fs::path(r.workDir) / "TALLYV.PRN";
  EXPECT_EQ(readText(file), printedCard("Ann") + kFourLines + printedCard("Ann") + kFourLines);
  EXPECT_EQ(r.stderrText, "tallyvane: no print spooler (lp) is installed; printing to " + file.string() + "\n");
}

// The print file of a private cardfile is private; one planted as a hard
// link to another file is not written.
TEST_F(PrintingEndToEnd, ThePrintFileIsNoMoreReadableThanTheCardfileAndNeverALink) {
  const mode_t oldMask = umask(022);
  fs::permissions(path("PEOPLE.TYF"), fs::perms::owner_read | fs::perms::owner_write);
  auto r = run(std::string(kContinue) + kPrintCard + kLeave);
  umask(oldMask);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(fs::status(printed).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  fs::remove(printed);
  { std::ofstream(dir / "victim") << "precious"; }
  fs::create_hard_link(dir / "victim", printed);
  run(std::string(kContinue) + kPrintCard + "screen after.txt\n");
  EXPECT_EQ(readText(dir / "victim"), "precious");
}

TEST_F(PrintingEndToEnd, AnEmptyOrUnclosedPrintCommandIsSaidAtStart) {
  for (const char* setting : {"command:", "command:lp 'office", "file:"}) {
    SCOPED_TRACE(setting);
    setenv("TALLYVANE_PRINTER", setting, 1);
    auto r = run(std::string(kContinue) + kLeave);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.stderrText.find("TALLYVANE_PRINTER"), std::string::npos) << r.stderrText;
  }
}

TEST_F(PrintingEndToEnd, APrinterThatIsNotReadyShowsTheMessageAndPrintsNothing) {
  // A print command that is not installed is not ready before any job.
  const std::string target = (dir / "printed.txt").string();
  setenv("TALLYVANE_PRINTER", ("command:" + (dir / "no-such-printer").string() + " " + target).c_str(), 1);
  for (const std::string& command : {kPrintCard, kPrintCardfile}) {
    SCOPED_TRACE(command);
    auto r = run(std::string(kContinue) + kNext + "screen before.txt\n" + command +
                 "screen message.txt\nkey Enter\nscreen after.txt\n" + kLeave);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_NE(shot(r, "message.txt").find(kPrinterMessage), std::string::npos);
    // The card under the box is back as it was.
    EXPECT_EQ(shot(r, "after.txt"), shot(r, "before.txt"));
    EXPECT_FALSE(fs::exists(target));
  }
}

// A print command that takes part of the job and exits has not printed it:
// the device message with Try Again and Cancel, as for any failed print.
TEST_F(PrintingEndToEnd, ACommandThatTakesPartOfTheJobIsAFailedPrint) {
  setenv("TALLYVANE_PRINTER", "command:head -c 100", 1);
  auto r = run(std::string(kContinue) + kPrintCard + "screen message.txt\nkey Esc\nscreen after.txt\n" + kLeave);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  const std::string message = shot(r, "message.txt");
  EXPECT_NE(message.find("An error has occurred while trying to access"), std::string::npos) << message;
  EXPECT_NE(message.find("Try Again"), std::string::npos) << message;
  EXPECT_EQ(shot(r, "after.txt").find("Try Again"), std::string::npos);
}

}  // namespace

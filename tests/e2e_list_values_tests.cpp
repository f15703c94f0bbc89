// Text lists end to end: a full list made by the tool is edited in the
// program and stays readable; a card that cannot be read is never shown as
// a blank card that could be saved over it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cards/card_record.h"
#include "platform/arena.h"
#include "store/cardfile.h"
#include "tests/support/e2e.h"

namespace {

namespace fs = std::filesystem;
namespace fx = tv::testsupport;
using fx::contains;
using fx::kContinue;
using tv::data::ShellCommand;

const std::string kTool = std::string(TV_BINARY_DIR) + "/tallyvane-tool";

// A Text list of capacity 3 showing all 3 lines, and the Continue / Cancel buttons.
constexpr char kLayout[] =
    "card name=\"Notes Card\" width=40 height=10\n"
    "text name=Notes at=2,2 width=20 items=3 lines=3\n"
    "buttons at=2,7\n";

class ListValuesEndToEnd : public fx::EndToEndTest {
 protected:
  // NOTES.TYF made afresh by the tool: two cards of three lines each.
  void makeNotes() const {
    fs::remove(path("NOTES.TYF"));
    write("notes.layout", kLayout);
    write("notes.csv", std::string("Notes\r\n") + kFirstCard + "\r\nd\\ne\\nf\r\n");
    ASSERT_EQ(tool("import " + path("NOTES.TYF") + " --csv " + path("notes.csv") + " --layout " + path("notes.layout")),
              0);
  }
  static constexpr char kFirstCard[] = "alpha\\nbeta\\ngamma";
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  // The tool's exit code; its output goes to dir/tool.out.
  int tool(const std::string& args) const {
    const int status = std::system((kTool + " " + args + " > " + path("tool.out") + " 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string exported() const {
    return tool("export --escape-line-breaks " + path("NOTES.TYF")) == 0 ? fx::readText(dir / "tool.out")
                                                                         : "<export failed>";
  }
  fx::HeadlessRun edit(const std::string& keys) const {
    return run({path("NOTES.TYF")}, std::string(kContinue) + fx::menuPick(ShellCommand::EditCard) + keys +
                                        "screen edited.txt\n" + fx::leaveScript());
  }
};

// The field is edited after an Enter on it; Tab leaves it, and Tab, Enter
// from there choose the card's " Continue". However the full list is
// edited, it keeps three lines and the card reads back.
TEST_F(ListValuesEndToEnd, EditingAFullListKeepsItReadable) {
  // A line holds width - 1 characters, the LF of its hard break included.
  const std::string past = "gamma" + std::string(13, 'x');
  const struct Case {
    const char* name;
    std::string keys;
    std::string firstCard;
  } cases[] = {
      {"overtype", "key Enter\ntype Z\nkey Tab\nkey Enter\n", "Zlpha\\nbeta\\ngamma"},
      {"down down enter", "key Enter\nkey Down\nkey Down\nkey Enter\nkey Tab\nkey Enter\n", kFirstCard},
      {"type past the last line",
       "key Enter\nkey Down\nkey Down\nkey End\ntype " + std::string(25, 'x') + "\nkey Tab\nkey Enter\n",
       "alpha\\nbeta\\n" + past},
  };
  for (const Case& c : cases) {
    makeNotes();
    auto r = edit(c.keys);
    EXPECT_EQ(r.exitCode, 0) << c.name << r.stderrText;
    EXPECT_EQ(tool("check " + path("NOTES.TYF")), 0) << c.name << fx::readText(dir / "tool.out");
    EXPECT_EQ(exported(), "Notes\r\n" + c.firstCard + "\r\nd\\ne\\nf\r\n") << c.name;
    const std::string screen = shot(r, "edited.txt");
    const std::string lastLine = c.firstCard.substr(c.firstCard.rfind('n') + 1);
    EXPECT_TRUE(contains(screen, lastLine)) << c.name << screen;
  }
}

// Card 2 made unreadable: its list header claims more lines than the list holds.
bool damageSecondCard(const std::string& path) {
  tv::platform::Arena arena(1 << 20);
  tv::store::CardfileHandle h;
  if (tv::store::OpenCardfile(tv::store::OpenMode::kOpenWithDesign, h, path, arena, tv::platform::kNoRef) !=
      tv::store::OpenResult::kSuccess)
    return false;
  tv::store::MoveToCard(h, tv::store::MoveMode::kNumber, 2);
  bool ok = tv::store::ReadCard(h) == tv::store::CardResult::kSuccess;
  const tv::cards::Card design = tv::cards::cardInArena(arena, h.cardInUse);
  if (ok) {
    design.listHeaderOf(design.object(0)).lineCount() = 9;
    ok = tv::store::WriteCard(h) == tv::store::CardResult::kSuccess;
  }
  return tv::store::CloseCardfile(h) == tv::store::CloseResult::kSuccess && ok;
}

// The store's message instead of a blank card, and Edit this Card never
// writes a blank card over the bytes that could not be read.
TEST_F(ListValuesEndToEnd, AnUnreadableCardIsNeverSavedOver) {
  makeNotes();
  ASSERT_TRUE(damageSecondCard(path("NOTES.TYF")));
  const std::string before = fx::readText(dir / "NOTES.TYF");
  auto r = run({path("NOTES.TYF")}, std::string(kContinue) + fx::menuPick(ShellCommand::NextCard) +
                                        "screen message.txt\nkey Esc\nscreen after.txt\n" +
                                        fx::menuPick(ShellCommand::EditCard) + "screen edit.txt\n" +
                                        "key Enter\ntype Z\nkey Tab\nkey Enter\n" + fx::leaveScript());
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  const std::string message = shot(r, "message.txt");
  EXPECT_TRUE(contains(message, "An error has occurred while trying to access")) << message;
  EXPECT_TRUE(contains(shot(r, "edit.txt"), "An error has occurred while trying to access")) << shot(r, "edit.txt");
  EXPECT_EQ(fx::readText(dir / "NOTES.TYF"), before);
  EXPECT_EQ(tool("export " + path("NOTES.TYF")), 3);
}

}  // namespace

// Undo, Redo and Restore a Deleted Card, end to end on a copy of the
// bundled sample: the cardfile afterwards, values and CardIds, is the one
// before, and the status line says what was done.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/arena.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "shell/undo_history.h"
#include "store/cardfile.h"
#include "tests/support/e2e.h"

namespace {

namespace fs = std::filesystem;
namespace fx = tv::testsupport;
using fx::contains;
using fx::kContinue;
using tv::data::ShellCommand;

// Runs the tool through the shell and returns what it printed, with stderr folded into stdout. The
// exit status is dropped, so callers judge by the text alone. The arguments reach the shell as
// they stand, so a path in them must not need quoting.
std::string toolOutput(const std::string& arguments) {
  std::string out;
  FILE* p = popen((std::string(TV_BINARY_DIR) + "/tallyvane-tool " + arguments + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  // The buffer has no terminating zero, so only the n bytes just read are appended. A read of 0
  // ends the loop.
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

// Every card's identity, in order (empty when the file does not open).
std::vector<tv::store::CardId> cardIds(const std::string& file) {
  tv::platform::Arena arena{size_t(4) << 20};
  tv::store::CardfileHandle h;
  std::vector<tv::store::CardId> ids;
  if (tv::store::OpenCardfileToRead(tv::store::OpenMode::kOpenWithDesign, h, file, arena, tv::platform::kNoRef) !=
      tv::store::OpenResult::kSuccess)
    return ids;
  // The count is tested after each move, so the walk ends once a move leaves currentIndex at
  // cardCount or beyond.
  for (tv::store::MoveToCard(h, tv::store::MoveMode::kFirst); h.currentIndex < h.cardCount();
       tv::store::MoveToCard(h, tv::store::MoveMode::kNext)) {
    tv::store::CardId id{};
    // A card that cannot be read ends the walk with the ids gathered so far, and the shorter list
    // then differs from a full one.
    if (tv::store::ReadCardId(h, id) != tv::store::CardResult::kSuccess) break;
    ids.push_back(id);
  }
  tv::store::closeUnchecked(h);
  return ids;
}

// Each test drives the program with a script of keys and menu picks, lets it leave, and then reads
// the cardfile back from disk. What is compared is therefore what was saved, not what the program
// held in memory.
class UndoEndToEnd : public fx::EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    fs::copy_file(fx::sampleCardfile(), inRun("SAMPLE.TYF"));
  }
  fx::HeadlessRun run(const std::string& script) const {
    // The base's run is named in full because this one hides it. The leave script goes last so
    // that the program closes the cardfile itself. A bad exit code is only an EXPECT, so the test
    // goes on and can still print its screens.
    fx::HeadlessRun r = EndToEndTest::run({inRun("SAMPLE.TYF")}, script + fx::leaveScript());
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    return r;
  }
  // A run that ends where it stands (to find where things are drawn).
  fx::HeadlessRun probe(const std::string& script) const { return EndToEndTest::run({inRun("SAMPLE.TYF")}, script); }
  // The cardfile as the tool exports it, and its cards' identities.
  struct Snapshot {
    std::string exported;
    std::vector<tv::store::CardId> ids;
    // Both members must match. The ids catch a card that came back with the right values but a new
    // identity, and the export catches changed values under the old ids.
    bool operator==(const Snapshot&) const = default;
  };
  Snapshot snapshot() const { return {toolOutput("export " + inRun("SAMPLE.TYF")), cardIds(inRun("SAMPLE.TYF"))}; }
  // The status line is the screen's first row. Without a newline, find gives npos and the whole
  // text is returned.
  static std::string statusOf(const std::string& screen) { return screen.substr(0, screen.find('\n')); }

  const std::string kNext = fx::menuPick(ShellCommand::NextCard), kPrevious = fx::menuPick(ShellCommand::PreviousCard);
  // Picking the menu item does not finish a delete: Right and Enter answer what comes after it.
  const std::string kDelete = fx::menuPick(ShellCommand::DeleteCard) + "key Right\nkey Enter\n";
  const std::string kEdit = fx::menuPick(ShellCommand::EditCard), kNew = fx::menuPick(ShellCommand::NewCard);
  const std::string kUndo = "key Ctrl+Z\n", kRedo = "key Ctrl+Y\n";
};

TEST_F(UndoEndToEnd, DeleteCardThreeThenUndoLeavesTheCardfileAsItWas) {
  const Snapshot before = snapshot();
  // This also guards the comparison at the end: a cardfile that failed to open would give an empty
  // id list both times, and the two would match.
  ASSERT_GT(before.ids.size(), 5u);
  ASSERT_TRUE(contains(before.exported, "Bellweather"));
  const fx::HeadlessRun r = run(std::string(kContinue) + kNext + kNext + "screen third.txt\n" + kDelete +
                                "screen deleted.txt\n" + kUndo + "screen undone.txt\n");
  // Shows that the delete did something; otherwise the undone screen could match third.txt with no
  // card ever removed.
  EXPECT_NE(shot(r, "deleted.txt"), shot(r, "third.txt"));
  // The first row now carries the undo message, so it is checked apart and only the text from the
  // first newline on is compared with third.txt.
  const std::string undone = shot(r, "undone.txt");
  EXPECT_TRUE(contains(statusOf(undone), "Undone: Delete Card 3")) << undone;
  // The card is back, shown, at its place.
  EXPECT_EQ(undone.substr(undone.find('\n')), shot(r, "third.txt").substr(shot(r, "third.txt").find('\n')));
  EXPECT_TRUE(snapshot() == before);
}

TEST_F(UndoEndToEnd, AnEditIsUndoneAndRedone) {
  const Snapshot before = snapshot();
  // The probe stops with the New Card form on screen, which gives the cell of its Continue button.
  // The edit below clicks the same cell, so it relies on both forms drawing the button in the same
  // place.
  const fx::CellAt done = fx::findOnScreen(probe(std::string(kContinue) + kNew).screenText, "Continue");
  ASSERT_GE(done.row, 0);
  // End puts the cursor behind the name in the first field, so typing "ko" turns "Ada" into
  // "Adako", a text the checks can look for.
  const std::string edit = kEdit + "key End\ntype ko\n" + fx::clickCell(done);
  const fx::HeadlessRun undone =
      run(std::string(kContinue) + edit + "screen edited.txt\n" + kUndo + "screen undone.txt\n");
  EXPECT_TRUE(contains(shot(undone, "edited.txt"), "Adako")) << shot(undone, "edited.txt");
  EXPECT_FALSE(contains(shot(undone, "undone.txt"), "Adako")) << shot(undone, "undone.txt");
  EXPECT_TRUE(contains(statusOf(shot(undone, "undone.txt")), "Undone: Edit Card 1"));
  // It matters for the next run too: that one starts from this file and makes the same edit again.
  EXPECT_TRUE(snapshot() == before);

  const fx::HeadlessRun redone = run(std::string(kContinue) + edit + kUndo + kRedo + "screen redone.txt\n");
  EXPECT_TRUE(contains(shot(redone, "redone.txt"), "Adako"));
  EXPECT_TRUE(contains(statusOf(shot(redone, "redone.txt")), "Redone: Edit Card 1"));
  // A redone edit changes values only, so the ids must still equal those from before while the
  // export now holds the new name.
  const Snapshot after = snapshot();
  EXPECT_EQ(after.ids, before.ids);
  EXPECT_TRUE(contains(after.exported, "Adako"));
}

TEST_F(UndoEndToEnd, UndoOfANewCardLeavesTheCountAsBefore) {
  const Snapshot before = snapshot();
  const fx::CellAt done = fx::findOnScreen(probe(std::string(kContinue) + kNew).screenText, "Continue");
  ASSERT_GE(done.row, 0);
  const fx::HeadlessRun r = run(std::string(kContinue) + kNew + "type Zed\n" + fx::clickCell(done) + "key Enter\n" +
                                "screen added.txt\n" + kUndo + "screen undone.txt\n");
  EXPECT_TRUE(contains(shot(r, "added.txt"), "Zed")) << shot(r, "added.txt");
  EXPECT_FALSE(contains(shot(r, "undone.txt"), "Zed"));
  EXPECT_TRUE(contains(statusOf(shot(r, "undone.txt")), "Undone: New Card 1")) << shot(r, "undone.txt");
  EXPECT_TRUE(snapshot() == before);
}

TEST_F(UndoEndToEnd, ThreeDeletesAreUndoneInReverseOrder) {
  const Snapshot before = snapshot();
  // Cards 3, 2 and 1 deleted in that order, then taken back one by one.
  const fx::HeadlessRun r =
      run(std::string(kContinue) + kNext + kNext + kDelete + kPrevious + kDelete + kPrevious + kDelete + kUndo +
          "screen u1.txt\n" + kUndo + "screen u2.txt\n" + kUndo + "screen u3.txt\n" + kUndo + "screen u4.txt\n");
  // The last delete is taken back first. After card 3 is deleted, one step back must reach card 2,
  // and after that delete one more must reach card 1; if a delete left another card shown, these
  // numbers would not match.
  EXPECT_TRUE(contains(statusOf(shot(r, "u1.txt")), "Undone: Delete Card 1")) << shot(r, "u1.txt");
  EXPECT_TRUE(contains(shot(r, "u1.txt"), "Abernathy"));
  EXPECT_TRUE(contains(statusOf(shot(r, "u2.txt")), "Undone: Delete Card 2")) << shot(r, "u2.txt");
  EXPECT_TRUE(contains(shot(r, "u2.txt"), "Bellweather"));
  EXPECT_TRUE(contains(statusOf(shot(r, "u3.txt")), "Undone: Delete Card 3")) << shot(r, "u3.txt");
  // Nothing is left to undo: the item is greyed, Ctrl+Z does nothing.
  EXPECT_EQ(shot(r, "u4.txt"), shot(r, "u3.txt"));
  EXPECT_TRUE(snapshot() == before);
}

TEST_F(UndoEndToEnd, ARestartThenRestoreADeletedCardBringsItBackWithItsIdentity) {
  const Snapshot before = snapshot();
  // The program leaves after the delete, so the next run has no undo steps from this one and must
  // find the deleted card in the cardfile itself.
  run(std::string(kContinue) + kNext + kDelete);
  ASSERT_EQ(cardIds(inRun("SAMPLE.TYF")).size(), before.ids.size() - 1);
  const std::string restore = fx::menuPick(ShellCommand::RestoreDeletedCard, {7, 8});
  const fx::HeadlessRun r = run(std::string(kContinue) + restore + "screen list.txt\nkey Enter\nscreen restored.txt\n");
  const std::string list = shot(r, "list.txt");
  EXPECT_TRUE(contains(list, "Bram, Bellweather, 138 Dovecote Close")) << list;
  // The restored card goes to the end, so its number is the old count: of 6 cards 5 remain after
  // the delete, and the restored one is card 6.
  EXPECT_TRUE(contains(statusOf(shot(r, "restored.txt")), "Restored: card " + std::to_string(before.ids.size())))
      << shot(r, "restored.txt");
  EXPECT_TRUE(contains(shot(r, "restored.txt"), "Bellweather"));
  // At the end, with its values and its old CardId.
  const Snapshot after = snapshot();
  std::vector<tv::store::CardId> expected = before.ids;
  // Moves the second id to the end: A B C D becomes A B C D B, then A C D B. The copy is added
  // before the erase, while index 1 still holds it.
  expected.push_back(expected[1]);
  expected.erase(expected.begin() + 1);
  EXPECT_EQ(after.ids, expected);
  // The cards now stand in another order, so the exports cannot be equal as text, but the same
  // cards give the same length.
  EXPECT_EQ(after.exported.size(), before.exported.size());
  EXPECT_TRUE(contains(after.exported, "Bellweather"));
}

TEST_F(UndoEndToEnd, AfterCompactTheListOfDeletedCardsIsEmpty) {
  // Undo stays available to say why there is nothing to undo; Redo is greyed.
  const std::string restore = fx::menuPick(ShellCommand::RestoreDeletedCard, {8});
  const fx::HeadlessRun r = run(std::string(kContinue) + kDelete + fx::menuPick(ShellCommand::CompactCardfile) + kUndo +
                                "screen undo.txt\n" + restore + "screen list.txt\n");
  EXPECT_TRUE(contains(statusOf(shot(r, "undo.txt")), "Nothing to undo")) << shot(r, "undo.txt");
  EXPECT_TRUE(contains(statusOf(shot(r, "list.txt")), "Nothing to restore")) << shot(r, "list.txt");
  // Since stderr is folded in, an empty result also means that the tool printed no message.
  EXPECT_EQ(toolOutput("deleted " + inRun("SAMPLE.TYF")), "");
}

// The tool lists what Restore would offer and puts one back; the list
// only reads the cardfile.
TEST_F(UndoEndToEnd, TheToolListsAndRestoresDeletedCards) {
  const Snapshot before = snapshot();
  // Deleting card 1 makes the old card 2 the first, so one step on reaches the old card 3, which
  // is the second to go.
  run(std::string(kContinue) + kDelete + kNext + kDelete);
  const std::vector<uint8_t> closed = [&] {
    std::ifstream in(inRun("SAMPLE.TYF"), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }();
  const std::string list = toolOutput("deleted " + inRun("SAMPLE.TYF"));
  // An entry starts with its number and a tab. The newline in the search keeps a "2" inside an
  // entry from matching, and the position found splits the list into its two entries.
  const size_t second = list.find("\n2\t");
  ASSERT_NE(second, std::string::npos) << list;
  EXPECT_TRUE(list.starts_with("1\t")) << list;
  // Newest first: Cy (card 3, the second deleted) before Ada; the old identities.
  EXPECT_TRUE(contains(list.substr(0, second), "Abernathy") == false) << list;
  EXPECT_TRUE(contains(list.substr(second), "Ada, Abernathy")) << list;
  char hex[17];
  // Each pass writes two digits and a zero, and the next pass overwrites that zero. Eight bytes
  // fill 16 characters, and the last zero lands in hex[16].
  for (size_t i = 0; i < 8; ++i) std::snprintf(hex + 2 * i, 3, "%02X", before.ids[0][i]);
  EXPECT_TRUE(contains(list.substr(second), hex)) << list;
  const std::vector<uint8_t> afterList = [&] {
    std::ifstream in(inRun("SAMPLE.TYF"), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }();
  EXPECT_EQ(afterList, closed);

  EXPECT_TRUE(contains(toolOutput("restore " + inRun("SAMPLE.TYF") + " 2"), "restored with its old CardId"));
  const std::vector<tv::store::CardId> ids = cardIds(inRun("SAMPLE.TYF"));
  // Two cards were deleted and one came back, so the count is one below the start.
  ASSERT_EQ(ids.size(), before.ids.size() - 1);
  EXPECT_EQ(ids.back(), before.ids[0]);
  EXPECT_TRUE(contains(toolOutput("check " + inRun("SAMPLE.TYF")), "sound"))
      << toolOutput("check " + inRun("SAMPLE.TYF"));
  // The restored card has left the list, so one entry remains and number 9 is out of range.
  EXPECT_TRUE(contains(toolOutput("restore " + inRun("SAMPLE.TYF") + " 9"), "there are 1 deleted cards"));
}

// A stop at every write of an undo (and of the close after it) leaves the
// cardfile as before the undo or after it, and the tool finds it sound.
TEST_F(UndoEndToEnd, AStopAtEveryWriteOfAnUndoLeavesTheFileBeforeOrAfter) {
  namespace st = tv::store;
  const std::string file = inRun("SAMPLE.TYF");
  // Kept outside the run directory, which each trial wipes before copying this file back in.
  const std::string pristine = path("pristine.tyf");
  fs::copy_file(file, pristine);
  struct Case {
    const char* what;
    tv::shell::UndoKind kind;
  } cases[] = {{"Delete Card", tv::shell::UndoKind::DeleteCard},
               {"Edit this Card", tv::shell::UndoKind::EditCard},
               {"New Card", tv::shell::UndoKind::NewCard}};
  // In a child: the change, then its undo with the program stopped at the
  // undo's n-th write (0: no stop). Exit 0 when stopped, 1 when the undo
  // and the close ran through, 2 when something failed.
  auto trial = [&](tv::shell::UndoKind kind, uint64_t n) {
    // Removing the whole directory also clears anything a stopped child left beside the cardfile,
    // so no trial starts from another's remains.
    fs::remove_all(dir / "run");
    fs::create_directories(dir / "run");
    fs::copy_file(pristine, file);
    const pid_t pid = fork();
    if (pid == 0) {
      // A fixed time keeps the trials alike, so that their results can be compared. It is set in
      // the child and does not reach the test process.
      tv::platform::setClockSource([] { return tv::platform::DateTime{2026, 12, 22, 13, 30, 0, 0}; });
      tv::platform::Arena arena{size_t(4) << 20};
      st::CardfileHandle h;
      if (st::OpenCardfile(st::OpenMode::kOpenWithDesign, h, file, arena, tv::platform::kNoRef) !=
          st::OpenResult::kSuccess)
        _exit(2);
      tv::shell::UndoHistory history;
      tv::shell::UndoStep step;
      step.kind = kind;
      st::MoveToCard(h, st::MoveMode::kNumber, 3);
      if (st::ReadCard(h) != st::CardResult::kSuccess || st::ReadCardId(h, step.id) != st::CardResult::kSuccess)
        _exit(2);
      step.number = 3;
      step.recordOffset = h.currentRecordOffset;
      // Copied before the change, because the edit below overwrites the value area in place.
      step.before.assign(h.valueArea().begin(), h.valueArea().end());
      st::CardResult changed = st::CardResult::kOther;
      if (kind == tv::shell::UndoKind::DeleteCard) {
        changed = st::DeleteCard(h);
      } else if (kind == tv::shell::UndoKind::EditCard) {
        h.valueArea()[0] = 'Q';
        step.after.assign(h.valueArea().begin(), h.valueArea().end());
        changed = st::WriteCard(h);
      } else {
        changed = st::InsertCard(h);
        // The new card has its own id and record, so those read from card 3 are replaced;
        // otherwise the undo would name the wrong card.
        if (st::ReadCardId(h, step.id) != st::CardResult::kSuccess) _exit(2);
        step.recordOffset = h.currentRecordOffset;
      }
      if (changed != st::CardResult::kSuccess) _exit(2);
      history.record(step);
      tv::platform::FileFaultPlan plan;
      // Set only now, after the change, so that the count starts with the undo's first write and
      // runs on through the close.
      plan.hookWrite = n;
      // _exit skips destructors and the close, so the file stays as the writes so far left it.
      plan.hook = [](uint64_t) { _exit(0); };
      if (n > 0) tv::platform::setFileFaults(plan);
      if (!tv::shell::undoLast(h, history).changed) _exit(2);
      if (st::CloseCardfile(h) != st::CloseResult::kSuccess) _exit(2);
      // The child must not return from here, or it would carry on with the test as a second copy
      // of the parent.
      _exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The states before and after the undo, from runs that stop nowhere.
    ASSERT_EQ(trial(c.kind, 0), 1);
    const Snapshot undone = snapshot();
    const Snapshot original{toolOutput("export " + pristine), cardIds(pristine)};
    ASSERT_TRUE(undone == original);
    Snapshot changed;
    // The loop has no fixed bound: it ends when n passes the last write. With 4 writes, n = 1 to 4
    // give 0 and n = 5 gives 1.
    for (uint64_t n = 1;; ++n) {
      const int stopped = trial(c.kind, n);
      ASSERT_TRUE(stopped == 0 || stopped == 1) << "write " << n << ": " << stopped;
      if (stopped == 1) {
        EXPECT_GT(n, 1u);  // the undo wrote
        break;
      }
      const Snapshot now = snapshot();
      if (n == 1) changed = now;  // stopped before anything of the undo was written
      EXPECT_TRUE(now == changed || now == undone) << "write " << n;
      EXPECT_TRUE(contains(toolOutput("check " + file), "sound")) << "write " << n << toolOutput("check " + file);
    }
    // If the two states were equal, the before-or-after check in the loop would tell nothing
    // apart.
    EXPECT_FALSE(changed == undone);
  }
}

}  // namespace

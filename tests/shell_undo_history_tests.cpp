// The undo history without a screen: what it keeps and lets go, and each
// step taken back and done again on a real cardfile, with the cases a
// session can meet (a card gone since, a cardfile opened only to view).
#include "shell/undo_history.h"
#include "store/deleted_cards.h"
#include "store_fixture.h"

namespace tv::shell {
namespace {

using store::testing::StoreTest;
using Names = std::vector<std::string>;

UndoStep editStep(size_t valueBytes) {
  UndoStep s;
  s.kind = UndoKind::EditCard;
  s.before.assign(valueBytes, 1);
  s.after.assign(valueBytes, 2);
  return s;
}

TEST(UndoHistory, KeepsWithinItsBudgetOldestFirstAndANewChangeEndsRedo) {
  UndoHistory h;
  const size_t step = sizeof(UndoStep) + 200;
  h.setBudgetBytes(2 * step);
  for (int i = 1; i <= 3; ++i) {
    UndoStep s = editStep(100);
    s.number = uint32_t(i);
    h.record(std::move(s));
  }
  ASSERT_EQ(h.steps(), 2u);
  EXPECT_EQ(h.nextUndo().number, 3u);
  h.undone();
  EXPECT_TRUE(h.canRedo());
  EXPECT_EQ(h.nextUndo().number, 2u);
  h.record(editStep(100));
  EXPECT_FALSE(h.canRedo());
  EXPECT_LE(h.bytes(), 2 * step);
  h.end("Sort CardFile is not undone");
  EXPECT_FALSE(h.canUndo());
  EXPECT_EQ(h.endedBecause(), "Sort CardFile is not undone");
  EXPECT_EQ(h.bytes(), 0u);
  // A change after the end starts a new history that says nothing of it.
  h.record(editStep(1));
  EXPECT_TRUE(h.endedBecause().empty());
}

class UndoOnCardfileTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    makeCardfile(path("u.tyf"), {"a", "b", "c"});
    ASSERT_EQ(store::OpenCardfile(store::OpenMode::kOpenWithDesign, h, path("u.tyf"), arena, platform::kNoRef),
              store::OpenResult::kSuccess);
  }
  void TearDown() override {
    if (h.isOpen()) store::closeUnchecked(h);
    StoreTest::TearDown();
  }
  // The step a command would record before changing card `number`.
  UndoStep before(UndoKind kind, uint32_t number) {
    store::MoveToCard(h, store::MoveMode::kNumber, number);
    EXPECT_EQ(store::ReadCard(h), store::CardResult::kSuccess);
    UndoStep s;
    s.kind = kind;
    s.number = number;
    s.recordOffset = h.currentRecordOffset;
    EXPECT_EQ(store::ReadCardId(h, s.id), store::CardResult::kSuccess);
    s.before.assign(h.valueArea().begin(), h.valueArea().end());
    return s;
  }
  void editTo(uint32_t number, const std::string& name) {
    UndoStep s = before(UndoKind::EditCard, number);
    setValues(h, name, 9);
    ASSERT_EQ(store::WriteCard(h), store::CardResult::kSuccess);
    s.after.assign(h.valueArea().begin(), h.valueArea().end());
    history.record(std::move(s));
  }
  void remove(uint32_t number) {
    UndoStep s = before(UndoKind::DeleteCard, number);
    ASSERT_EQ(store::DeleteCard(h), store::CardResult::kSuccess);
    history.record(std::move(s));
  }
  store::CardfileHandle h;
  UndoHistory history;
};

TEST_F(UndoOnCardfileTest, EachStepGoesBackAndForthByItsCardId) {
  const std::vector<store::CardId> ids = [&] {
    std::vector<store::CardId> out(3);
    for (uint32_t n = 1; n <= 3; ++n) {
      store::MoveToCard(h, store::MoveMode::kNumber, n);
      EXPECT_EQ(store::ReadCardId(h, out[n - 1]), store::CardResult::kSuccess);
    }
    return out;
  }();
  editTo(2, "B");
  remove(1);  // the edited card is card 1 now: its step finds it by CardId
  editTo(1, "BB");
  EXPECT_EQ(names(h), (Names{"BB", "c"}));
  struct Case {
    bool redo;
    const char* notice;
    Names after;
  } cases[] = {
      {false, "Undone: Edit Card 1", {"B", "c"}},        {false, "Undone: Delete Card 1", {"a", "B", "c"}},
      {false, "Undone: Edit Card 2", {"a", "b", "c"}},   {false, "Nothing to undo", {"a", "b", "c"}},
      {true, "Redone: Edit Card 2", {"a", "B", "c"}},    {true, "Redone: Delete Card 1", {"B", "c"}},
      {false, "Undone: Delete Card 1", {"a", "B", "c"}},
  };
  for (const Case& c : cases) {
    const UndoOutcome out = c.redo ? redoLast(h, history) : undoLast(h, history);
    EXPECT_EQ(out.notice, c.notice);
    EXPECT_EQ(names(h), c.after) << c.notice;
  }
  for (uint32_t n = 1; n <= 3; ++n) {
    store::CardId id{};
    store::MoveToCard(h, store::MoveMode::kNumber, n);
    ASSERT_EQ(store::ReadCardId(h, id), store::CardResult::kSuccess);
    EXPECT_EQ(id, ids[n - 1]) << n;
  }
}

TEST_F(UndoOnCardfileTest, AnEditWhoseCardWasDeletedSinceIsDropped) {
  editTo(2, "B");
  // Deleted outside the history (as by another program's earlier run).
  store::MoveToCard(h, store::MoveMode::kNumber, 2);
  ASSERT_EQ(store::DeleteCard(h), store::CardResult::kSuccess);
  const UndoOutcome out = undoLast(h, history);
  EXPECT_FALSE(out.changed);
  EXPECT_EQ(out.notice, "Not undone: Edit Card 2: its card is no longer in the CardFile");
  EXPECT_FALSE(history.canUndo());
  EXPECT_EQ(names(h), (Names{"a", "c"}));
}

TEST_F(UndoOnCardfileTest, ACardfileOpenOnlyToViewUndoesNothing) {
  remove(2);
  ASSERT_EQ(store::CloseCardfile(h), store::CloseResult::kSuccess);
  ASSERT_EQ(store::OpenCardfileToRead(store::OpenMode::kOpenWithDesign, h, path("u.tyf"), arena, platform::kNoRef),
            store::OpenResult::kSuccess);
  const UndoOutcome out = undoLast(h, history);
  EXPECT_FALSE(out.changed);
  EXPECT_EQ(out.notice, "Not undone: Delete Card 2: the password given does not allow it");
  EXPECT_TRUE(history.canUndo());  // kept for when the rights allow it
  EXPECT_EQ(names(h), (Names{"a", "c"}));
}

}  // namespace
}  // namespace tv::shell

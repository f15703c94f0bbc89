// The search card's copy of the design: made once, released with its pair.
#include <gtest/gtest.h>

#include <cstring>

#include "cards/card_record.h"
#include "data/program_cards.h"
#include "runtime/runtime.h"
#include "shell/find_card_copy.h"
#include "tests/shell_find_fixture.h"

namespace tv::shell {
namespace {

using platform::ArenaRef;
using platform::kNoRef;

// Sets up the state before a search: a design block holding values, a current card that points to
// it, and a search card whose slot is still empty.
struct FindCopyFixture : ::testing::Test {
  runtime::Runtime rt{runtime::RuntimeSettings{1 << 20, ""}};
  find_test::DesignBuilder d;
  ArenaRef design = kNoRef, current = kNoRef, search = kNoRef;

  void SetUp() override {
    d.addText(20);
    d.addNumber32();
    // The text goes in before the block is made, so that comparing the copy with the design also
    // covers values.
    auto bytes = d.card();
    d.setText(bytes, 0, "values of the current card");
    design = cards::copyCardToArena(rt.arena(), bytes);
    current = cards::copyCardToArena(rt.arena(), data::programCard(data::ProgramCard::kCurrentCard));
    search = cards::copyCardToArena(rt.arena(), data::programCard(data::ProgramCard::kSearchCard));
    // Only the current card gets a target. The search card's empty slot is what lets
    // makeSearchCopy go ahead.
    cards::setIndirectTarget(card(current), design);
  }
  cards::Card card(ArenaRef ref) { return cards::cardInArena(rt.arena(), ref); }
  ArenaRef slotOf(ArenaRef ref) { return card(ref).indirectSlot(); }
};

TEST_F(FindCopyFixture, CopiesTheDesignWithItsValuesOnce) {
  ASSERT_EQ(makeSearchCopy(rt, search, current), kCopyDone);
  const ArenaRef copy = slotOf(search);
  ASSERT_NE(copy, kNoRef);
  EXPECT_NE(copy, design);
  EXPECT_EQ(std::memcmp(rt.arena().ptr(copy), rt.arena().ptr(design), d.card().size()), 0);
  // The block is size / 16 + 1 paragraphs, so an exact multiple gets one more: 96 bytes take 7, as
  // 100 do.
  EXPECT_EQ(rt.arena().blockParagraphs(copy), d.card().size() / 16 + 1);
  EXPECT_EQ(makeSearchCopy(rt, search, current), kCopyRefused);  // already has one
  EXPECT_EQ(slotOf(search), copy);
}

TEST_F(FindCopyFixture, Refusals) {
  cards::setIndirectTarget(card(current), kNoRef);
  EXPECT_EQ(makeSearchCopy(rt, search, current), kCopyNoDesign);
  // The design is put back first, so that the next refusal comes from the card passed as search
  // card and not from a missing design.
  cards::setIndirectTarget(card(current), design);
  EXPECT_EQ(makeSearchCopy(rt, design, current), kCopyRefused);  // not an indirect card
  rt.arena().failAllocationAfter(1);
  EXPECT_EQ(makeSearchCopy(rt, search, current), kCopyNoMemory);
  // After a failed allocation the slot must stay empty, or a later call would take the search card
  // as already having a copy.
  EXPECT_EQ(slotOf(search), kNoRef);
}

TEST_F(FindCopyFixture, ReleaseFreesAndEmptiesOnlyARecordedCopy) {
  const uint32_t freeBefore = rt.arena().freeParagraphs();
  ASSERT_EQ(makeSearchCopy(rt, search, current), kCopyDone);
  const ArenaRef copy = slotOf(search);

  // The current card's slot is filled too, but with the design itself. Freeing it here would take
  // away a block still in use.
  releaseSearchCopy(rt, current);  // no copy recorded: left alone
  EXPECT_EQ(slotOf(current), design);

  releaseSearchCopy(rt, search);
  EXPECT_EQ(slotOf(search), kNoRef);
  EXPECT_FALSE(rt.arena().isBlock(copy));
  // The count was taken before the copy was made, so equality shows that the whole block came
  // back.
  EXPECT_EQ(rt.arena().freeParagraphs(), freeBefore);
  EXPECT_EQ(makeSearchCopy(rt, search, current), kCopyDone);  // a new cardfile gets a new copy
}

}  // namespace
}  // namespace tv::shell

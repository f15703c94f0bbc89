// The field editor on a screen: leaving at the edges, lists, scrolling,
// choose-only lists, number lists and the mouse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/card_display.h"
#include "cards/field_editor.h"
#include "cards/list_value.h"
#include "cards_fill_fixture.h"

namespace tv::cards {
namespace {

using namespace tv::driver;
using testing::CardEngineFixture;

// Runs the field editor on one card object at a time and checks which key ended the edit, what the
// object's bytes hold afterwards and what the screen shows. A test builds a card, may fill the
// first object's list with setText, queues its input and then calls the editor, which reads that
// queue until a key ends the edit. The list header inside the card keeps the cursor line, top line
// and offsets, so a second edit of the same card goes on where the first stopped. Several tests
// rely on that by editing twice.
class FieldEditorScreen : public CardEngineFixture {
 protected:
  FieldEditorScreen() {
    const KeyCode keys[] = {kKeyEsc, 0};
    screen.installKeyList(keys);
  }
  // A card at (0, 2) with one object built by `make`.
  template <typename F>
  Card card(F make) {
    CardBuilder b("Fields");
    b.at(0, 2).size(80, 20);
    make(b);
    return place(b);
  }
  // Queues the keys before the editor runs and returns the key that ended the edit. Input a test
  // pushed earlier is read first, and keys behind the ending one stay queued for the next edit.
  KeyCode edit(const Card& c, std::initializer_list<KeyCode> keys, int object = 0) {
    for (KeyCode k : keys) input.pushKey(k);
    return editField(screen, &rt.arena(), editorFieldFor(c, c.object(object), false));
  }
  // Writes the list items of object 0 straight into the card, with the line count and data length
  // that must agree with them. The length counts one byte beyond the text, which is not written
  // here: "one\n\rtwo" copies 8 bytes and stores 9. Use it on a newly built card, with text no
  // longer than the item area.
  static void setText(const Card& c, std::string_view text) {
    CardObject o = c.object(0);
    auto items = c.listItemsOf(o);
    std::copy(text.begin(), text.end(), items.begin());
    ListHeader h = c.listHeaderOf(o);
    h.lineCount() = uint16_t(countTextLines(items.first(text.size())));
    h.dataLength() = uint16_t(text.size() + 1);
  }
};

// With `list` set the object is a two-line list, otherwise a one-line field; a `style` of 0 adds
// no style. `leaves` tells whether `key` itself must end the edit.
struct EdgeCase {
  const char* name;
  bool list;
  uint8_t style;
  KeyCode key;
  bool leaves;
};

class FieldEdges : public FieldEditorScreen, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(FieldEdges, LeaveOrStay) {
  const EdgeCase& p = GetParam();
  Card c = card([&](CardBuilder& b) {
    auto& t = b.text("T", 10).at(2, 1).size(10, p.list ? 2 : 1);
    if (p.list) t.list(2);
    if (p.style) t.style(p.style);
  });
  if (p.list) setText(c, "one\n\rtwo");
  // The Esc behind the key ends the edit when the key does not, so a returned Esc means the editor
  // stayed.
  const KeyCode left = edit(c, {p.key, kKeyEsc});
  EXPECT_EQ(left, p.leaves ? p.key : kKeyEsc);
}

INSTANTIATE_TEST_SUITE_P(Keys, FieldEdges,
                         ::testing::Values(EdgeCase{"EnterLeavesSingleField", false, 0, kKeyEnter, true},
                                           EdgeCase{"UpLeavesSingleField", false, 0, kKeyUp, true},
                                           EdgeCase{"DownLeavesSingleField", false, 0, kKeyDown, true},
                                           EdgeCase{"UpLeavesListWithoutBar", true, 0, kKeyUp, true},
                                           EdgeCase{"UpStaysInListWithBar", true, StyleFlag::kScrollBar, kKeyUp, false},
                                           EdgeCase{"TabLeaves", true, StyleFlag::kScrollBar, kKeyTab, true}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(FieldEditorScreen, EnterAtLineLimitOfListWithBarDoesNothing) {
  Card c = card([](CardBuilder& b) { b.text("T", 10).at(2, 1).size(10, 2).list(2).style(StyleFlag::kScrollBar); });
  setText(c, "one\n\rtwo");
  const std::vector<uint8_t> before(c.valueArea().begin(), c.valueArea().end());
  // Down goes to the second line, the last that list(2) allows, so Enter has no room for a third.
  EXPECT_EQ(edit(c, {kKeyDown, kKeyEnter, kKeyEsc}), kKeyEsc);
  EXPECT_EQ(c.listHeaderOf(c.object(0)).lineCount(), 2);
  // "one" fills bytes 0 to 2, so byte 3 is the LF that ended the first line before the edit.
  EXPECT_EQ(c.listItemsOf(c.object(0))[3], '\n');
}

// A full list as the importer writes it, its last line ended by LF CR:
// neither a list with a scroll bar nor a choose-only list finds a line
// behind the last one.
TEST_F(FieldEditorScreen, AFullImportedListHasNoLineBehindItsLast) {
  // The choose-only style has to come last: Enter ends such a list and leaves the Esc unread,
  // which would end a following edit at once.
  for (uint8_t style : {uint8_t(StyleFlag::kScrollBar), uint8_t(StyleFlag::kChooseOnly)}) {
    SCOPED_TRACE(int(style));
    Card c = card([&](CardBuilder& b) { b.text("T", 10).at(2, 1).size(10, 2).list(3).style(style); });
    setText(c, "a\n\rb\n\rc\n\r");
    const std::vector<uint8_t> items(c.listItemsOf(c.object(0)).begin(), c.listItemsOf(c.object(0)).end());
    edit(c, {kKeyDown, kKeyDown, kKeyDown, kKeyEnter, kKeyEsc});
    ListHeader h = c.listHeaderOf(c.object(0));
    EXPECT_EQ(h.lineCount(), 3);
    EXPECT_EQ(h.cursorLine(), 2);
    EXPECT_EQ(std::vector<uint8_t>(c.listItemsOf(c.object(0)).begin(), c.listItemsOf(c.object(0)).end()), items);
  }
}

TEST_F(FieldEditorScreen, ListScrollsToKeepTheCursorInView) {
  Card c = card([](CardBuilder& b) { b.text("T", 10).at(2, 1).size(10, 3).list(8).style(StyleFlag::kScrollBar); });
  setText(c, "a\rb\rc\rd\re\rf");
  drawCardOn(screen, c);
  edit(c, {kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyEsc});
  ListHeader h = c.listHeaderOf(c.object(0));
  EXPECT_EQ(h.topLine(), 2);
  EXPECT_EQ(h.cursorLine(), 4);
  EXPECT_EQ(h.topOffset(), 4);
  EXPECT_EQ(screen.cell(3, 2), GlyphCode('c'));
  EXPECT_EQ(screen.cell(5, 2), GlyphCode('e'));
  EXPECT_EQ(screen.currentScrollBar().thumb, 2);
  // Reopened, the list starts where it was left.
  edit(c, {kKeyUp, kKeyUp, kKeyUp, kKeyEsc});
  EXPECT_EQ(c.listHeaderOf(c.object(0)).topLine(), 1);
}

TEST_F(FieldEditorScreen, ChooseOnlyListSelectsWithoutChangingItems) {
  Card c = card([](CardBuilder& b) { b.text("T", 10).at(2, 1).size(10, 3).list(5).style(StyleFlag::kChooseOnly); });
  setText(c, "red\rgreen\rblue");
  const std::vector<uint8_t> items(c.listItemsOf(c.object(0)).begin(), c.listItemsOf(c.object(0)).end());
  // The typed character and Del must have no effect on the items, and Enter ends the edit with the
  // line reached by the two Downs.
  EXPECT_EQ(edit(c, {keyForCharacter('x'), kKeyDel, kKeyDown, kKeyDown, kKeyEnter}), kKeyEnter);
  EXPECT_EQ(std::vector<uint8_t>(c.listItemsOf(c.object(0)).begin(), c.listItemsOf(c.object(0)).end()), items);
  ListHeader h = c.listHeaderOf(c.object(0));
  EXPECT_EQ(h.cursorLine(), 2);
  EXPECT_EQ(h.cursorOffset(), 10);
  // Down at the bottom stays in a choose-only list.
  EXPECT_EQ(edit(c, {kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyEsc}), kKeyEsc);
}

TEST_F(FieldEditorScreen, NumberListEnterAddsAndDelRemovesEmptyItems) {
  Card c = card([](CardBuilder& b) { b.object(ObjectKind::LongNumber, "N").at(2, 1).size(10, 4).list(4); });
  // Items are 4-byte little-endian numbers without separators, so item i starts at byte 4 * i.
  auto item = [&](int i) { return loadLE<int32_t>(c.listItemsOf(c.object(0)).data() + 4 * i); };
  input.pushText("12");
  edit(c, {kKeyEnter, keyForCharacter('3'), kKeyEsc});
  ListHeader h = c.listHeaderOf(c.object(0));
  EXPECT_EQ(h.lineCount(), 2);
  EXPECT_EQ(item(0), 12);
  EXPECT_EQ(item(1), 3);
  // Emptied with Del, the first item goes when there are items after it.
  edit(c, {kKeyUp, kKeyHome, kKeyDel, kKeyDel, kKeyDel, kKeyEsc});
  // The edit reopened on the second item, hence the Up. Two Dels take out the digits of 12 and the
  // third meets an empty item; the 3 then moves into the first place.
  EXPECT_EQ(c.listHeaderOf(c.object(0)).lineCount(), 1);
  EXPECT_EQ(item(0), 3);
}

TEST_F(FieldEditorScreen, MouseMovesTheCursorAndScrollArrowsScroll) {
  Card c = card([](CardBuilder& b) { b.text("T", 10).at(2, 1).size(10, 3).list(8).style(StyleFlag::kScrollBar); });
  setText(c, "alpha\rbeta\rgamma\rdelta");
  // Row 2 of the field (screen row 5), column 3: "gamma", cursor after "gam".
  input.pushClick(5 * 8 + 2, 5 * 8 + 3);
  input.pushKey(kKeyEsc);
  editField(screen, &rt.arena(), editorFieldFor(c, c.object(0), false));
  EXPECT_EQ(c.listHeaderOf(c.object(0)).cursorLine(), 2);
  // "alpha\r" and "beta\r" take 6 + 5 = 11 bytes before "gamma".
  EXPECT_EQ(c.listHeaderOf(c.object(0)).cursorOffset(), 11 + 3);
  // The bar's down arrow (bottom cell, columns 12 and 13) moves down a line.
  input.pushClick(12 * 8 + 4, 5 * 8 + 4);
  input.pushClick(12 * 8 + 4, 5 * 8 + 4);
  input.pushKey(kKeyEsc);
  editField(screen, &rt.arena(), editorFieldFor(c, c.object(0), false));
  EXPECT_EQ(c.listHeaderOf(c.object(0)).cursorLine(), 3);
  EXPECT_EQ(c.listHeaderOf(c.object(0)).topLine(), 1);
}

// Random keys in number and text lists stay inside their values (the
// sanitizers watch the bytes) and within the list's capacity.
TEST_F(FieldEditorScreen, RandomKeysInListsStayInBounds) {
  Card c = card([](CardBuilder& b) {
    // Both lists have scroll bars, since Up on the first line of a list without one would end the
    // edit early.
    b.object(ObjectKind::DecimalNumber, "N").at(2, 1).size(12, 3).list(4).style(StyleFlag::kScrollBar);
    b.text("T", 8).at(30, 1).size(8, 3).list(5).style(StyleFlag::kScrollBar);
  });
  const KeyCode keys[] = {keyForCharacter('7'),
                          keyForCharacter('.'),
                          keyForCharacter('-'),
                          kKeyEnter,
                          kKeyDel,
                          kKeyBackspace,
                          kKeyUp,
                          kKeyDown,
                          kKeyLeft,
                          kKeyRight,
                          kKeyHome,
                          kKeyEnd,
                          kKeyIns,
                          keyForCharacter(' '),
                          keyForCharacter('w')};
  // A fixed seed makes a failing run repeatable.
  uint32_t seed = 2024;
  for (int run = 0; run < 60; ++run) {
    for (int k = 0; k < 40; ++k) {
      seed = seed * 1103515245u + 12345u;
      // Takes the upper half of the seed, because the low bits of such a generator repeat after
      // short periods.
      input.pushKey(keys[(seed >> 16) % std::size(keys)]);
    }
    input.pushKey(kKeyEsc);
    // Even runs edit the number list and odd runs the text list. The card is not rebuilt, so a run
    // starts from what the earlier ones left.
    const int object = run % 2;
    editField(screen, &rt.arena(), editorFieldFor(c, c.object(object), false));
    ASSERT_LE(c.listHeaderOf(c.object(object)).lineCount(), object == 0 ? 4 : 5);
    // An empty queue shows that only the final Esc ended the edit; leftover keys would spill into
    // the next run.
    ASSERT_EQ(input.pending(), 0u);
  }
}

TEST_F(FieldEditorScreen, TypedTextWrapsInAList) {
  Card c = card([](CardBuilder& b) { b.text("T", 10).at(2, 1).size(10, 3).list(3); });
  input.pushText("the quick brown fox");
  edit(c, {kKeyEsc});
  // "the quick " fills the ten columns, so the wrap adds a CR there, without the LF that other
  // line ends in these tests carry.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.listItemsOf(c.object(0)).data())), "the quick \rbrown fox\r");
  EXPECT_EQ(c.listHeaderOf(c.object(0)).lineCount(), 2);
  EXPECT_EQ(screen.cell(4, 2), GlyphCode('b'));
}

}  // namespace
}  // namespace tv::cards

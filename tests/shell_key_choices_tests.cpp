// The Ctrl-key tables without a screen: the marks they write into the menu
// block, the translation of a key event, assigning and clearing, and the
// check of a record read from an option file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "cards/card_record.h"
#include "driver/keys.h"
#include "shell/key_choices.h"
#include "shell/menu_bar.h"

namespace tv::shell {
namespace {

using driver::ctrlLetter;

// Checks the Ctrl-key assignments in a PreferenceRecord together with the marks they leave in the
// menu block. Assigning and clearing change both at once, while ApplyKeyMarks writes the marks
// from the record alone, as is needed after setDefaults, which does not touch the block.
// TranslateKeyEvent then turns an assigned key into the menu choice, and isSound checks a record
// against the menus. The fixture starts each test with a fresh block and a zeroed record, and the
// helpers here read an item's text up to its zero byte and its mark from the last two characters.
std::string itemText(std::span<const uint8_t> block, int menu, int item) {
  const int at = menuItemOffset(block, menu, item);
  return at < 0 ? "<none>" : std::string(reinterpret_cast<const char*>(block.data() + at));
}
std::string markOf(std::span<const uint8_t> block, int menu, int item) {
  const std::string t = itemText(block, menu, item);
  return t.substr(t.size() - 2);
}

class KeyTables : public ::testing::Test {
 protected:
  std::vector<uint8_t> block = buildMenuBlock();
  // tables works directly on these bytes, so they must be declared before it, and a copy of them
  // is a copy of the whole record.
  std::array<uint8_t, kPreferenceRecordBytes> bytes{};
  PreferenceRecord tables{bytes.data(), bytes.size()};

  cards::EventRecord keyEvent(uint8_t kind, uint16_t key) {
    // Each event is written over the same array, so an earlier one must not be used after the next
    // call.
    cards::EventRecord e(event.data(), event.size());
    e.eventKind() = kind;
    e.eventValue() = key;
    return e;
  }
  std::array<uint8_t, cards::kEventRecordSize> event{};
};

TEST_F(KeyTables, AssigningWritesTheMarkAndMovingAKeyMovesIt) {
  ASSERT_TRUE(assignControlKey(tables, block, ctrlLetter('N'), menus::kFind, 1));
  EXPECT_EQ(itemText(block, menus::kFind, 1), " Next Card        PgDn ^N");
  EXPECT_EQ(tables.count(), 1);
  EXPECT_EQ(tables.key(1), 0);  // the zero word behind the last key
  // The same letter for First Card: the mark moves, the count stays.
  ASSERT_TRUE(assignControlKey(tables, block, ctrlLetter('N'), menus::kFind, 3));
  EXPECT_EQ(markOf(block, menus::kFind, 1), "  ");
  EXPECT_EQ(markOf(block, menus::kFind, 3), "^N");
  EXPECT_EQ(tables.count(), 1);
  // The letter keeps its place in the table; only the option beside it changes, from item 1 to
  // item 3.
  EXPECT_EQ(tables.option(0), optionWord(menus::kFind, 3));
}

// An item may carry two letters and shows the last; taking one of them
// elsewhere, or clearing the item once, leaves it showing the other.
TEST_F(KeyTables, AnItemWithTwoLettersShowsTheOtherWhenOneGoes) {
  assignControlKey(tables, block, ctrlLetter('A'), menus::kFind, 1);
  assignControlKey(tables, block, ctrlLetter('B'), menus::kFind, 1);
  EXPECT_EQ(markOf(block, menus::kFind, 1), "^B");
  // B's entry now points at item 2. A still points at item 1, so its mark has to be written back
  // there.
  assignControlKey(tables, block, ctrlLetter('B'), menus::kFind, 2);
  EXPECT_EQ(markOf(block, menus::kFind, 1), "^A");
  // Item 1 now has A and C, with B between them in the table. Clearing once takes C, the later
  // one, and must leave B alone.
  assignControlKey(tables, block, ctrlLetter('C'), menus::kFind, 1);
  ASSERT_TRUE(clearControlKeyOf(tables, block, menus::kFind, 1));
  EXPECT_EQ(markOf(block, menus::kFind, 1), "^A");
  EXPECT_EQ(tables.count(), 2);
  EXPECT_EQ(tables.key(0), ctrlLetter('A'));
  EXPECT_EQ(tables.key(1), ctrlLetter('B'));
  // The place C held is zero again, so the keys still end right behind the last one in use.
  EXPECT_EQ(tables.key(2), 0);
  ASSERT_TRUE(clearControlKeyOf(tables, block, menus::kFind, 1));
  EXPECT_EQ(markOf(block, menus::kFind, 1), "  ");
  // Nothing is left to clear on item 1: the call says so and B's assignment to item 2 stays
  // counted.
  EXPECT_FALSE(clearControlKeyOf(tables, block, menus::kFind, 1));
  EXPECT_EQ(tables.count(), 1);
}

// The defaults are the keys the menus show from the first start: Ctrl+S
// Show CardFile Info, Ctrl+K Set Key Choices; Clear all takes them too.
TEST_F(KeyTables, TheDefaultKeysWorkAndClearAllTakesThemWithTheRest) {
  tables.setDefaults();
  EXPECT_TRUE(tables.isSound(block));
  // Needed because the defaults have so far gone only into the record; the menus show nothing
  // until the marks are applied.
  ApplyKeyMarks(block, kMenuCount, tables);
  EXPECT_EQ(itemText(block, menus::kCardFiles, kShowCardfileInfoItem), " Show CardFile Info     ^S");
  EXPECT_EQ(itemText(block, menus::kOptions, kSetKeyChoicesItem), " Set Key Choices ^K");
  for (auto [letter, choice] : {std::pair{'S', menuChoice(menus::kCardFiles, kShowCardfileInfoItem)},
                                {'K', menuChoice(menus::kOptions, kSetKeyChoicesItem)}}) {
    cards::EventRecord e = keyEvent(cards::EventKind::kKey, ctrlLetter(letter));
    ASSERT_TRUE(TranslateKeyEvent(e, tables, block)) << letter;
    EXPECT_EQ(e.eventValue(), choice) << letter;
  }
  assignControlKey(tables, block, ctrlLetter('N'), menus::kFind, 1);
  clearAllControlKeys(tables, block);
  EXPECT_EQ(tables.count(), 0);
  EXPECT_EQ(tables.key(0), 0);
  // Equal to a newly built block, so no mark is left behind and no other text was changed.
  EXPECT_EQ(block, buildMenuBlock());
  EXPECT_FALSE(TranslateKeyEvent(keyEvent(cards::EventKind::kKey, ctrlLetter('S')), tables, block));
}

TEST_F(KeyTables, ClearKeyMarksTakesCaretAndFMarksButNotTextsOrSeparators) {
  auto put = [&](int menu, int item, const char* mark) {
    auto m = itemMark(block, menu, item);
    // Inside the lambda a failed ASSERT leaves only the lambda, not the test.
    ASSERT_TRUE(m);
    (*m)[0] = uint8_t(mark[0]);
    (*m)[1] = uint8_t(mark[1]);
  };
  // These marks go straight into the block with no entry in the tables, so ClearKeyMarks has to
  // know them by their look.
  put(menus::kFind, 1, "^N");
  put(menus::kFind, 2, "F3");
  put(menus::kCards, 1, "xy");                     // not a mark
  EXPECT_FALSE(itemMark(block, menus::kFind, 6));  // a separator has none
  ClearKeyMarks(block, kMenuCount);
  EXPECT_EQ(markOf(block, menus::kFind, 1), "  ");
  EXPECT_EQ(markOf(block, menus::kFind, 2), "  ");
  EXPECT_EQ(markOf(block, menus::kCards, 1), "xy");
  EXPECT_EQ(itemText(block, menus::kFind, 6), std::string(25, '.'));
  // Only the two mark characters become blanks; the key name PgDn in front of them stays.
  EXPECT_EQ(itemText(block, menus::kFind, 1), " Next Card        PgDn   ");
}

TEST_F(KeyTables, ApplyKeyMarksWritesEveryAssignment) {
  std::vector<uint8_t> other = buildMenuBlock();
  // The assignments mark the other block, so this one is still unmarked when ApplyKeyMarks has to
  // reach the same bytes from the tables alone.
  assignControlKey(tables, other, ctrlLetter('N'), menus::kFind, 1);
  assignControlKey(tables, other, ctrlLetter('Z'), menus::kQuit, 2);
  ApplyKeyMarks(block, kMenuCount, tables);
  EXPECT_EQ(block, other);
}

TEST_F(KeyTables, TranslateKeyEvent) {
  assignControlKey(tables, block, ctrlLetter('N'), menus::kFind, 1);
  struct Case {
    const char* what;
    uint8_t kind;
    uint16_t key;
    bool greyed;
    bool translated;
  };
  const Case cases[] = {
      {"a key event", cards::EventKind::kKey, ctrlLetter('N'), false, true},
      {"a key that ended a card", cards::EventKind::kEndingKey, ctrlLetter('N'), false, true},
      {"a key not assigned", cards::EventKind::kKey, ctrlLetter('P'), false, false},
      {"the item greyed", cards::EventKind::kKey, ctrlLetter('N'), true, false},
      {"not a key event", cards::EventKind::kObject, ctrlLetter('N'), false, false},
  };
  for (const Case& c : cases) {
    // A copy for each case, so that an item greyed in one is not still greyed in the next.
    std::vector<uint8_t> b = block;
    if (c.greyed) makeUnavailable(b, menus::kFind, 1);
    cards::EventRecord e = keyEvent(c.kind, c.key);
    EXPECT_EQ(TranslateKeyEvent(e, tables, b), c.translated) << c.what;
    // Kind and value change together or not at all: a key that is not translated must go on as the
    // event it was.
    EXPECT_EQ(e.eventKind(), c.translated ? cards::EventKind::kMenu : c.kind) << c.what;
    EXPECT_EQ(e.eventValue(), c.translated ? menuChoice(menus::kFind, 1) : c.key) << c.what;
  }
  // With no assignments nothing is translated, whatever the table holds.
  tables.totalControlKeys() = 0;
  cards::EventRecord e = keyEvent(cards::EventKind::kKey, ctrlLetter('N'));
  EXPECT_FALSE(TranslateKeyEvent(e, tables, block));
}

TEST(KeyLetters, OnlyLetterKeysGiveACtrlKey) {
  // The high byte is the scan code of the key, the low byte the letter's place in the alphabet: N
  // is scan code 0x31 and letter 14, 0x0E.
  EXPECT_EQ(ctrlKeyFor(driver::keyForCharacter('n')), 0x310E);
  EXPECT_EQ(ctrlKeyFor(driver::keyForCharacter('N')), 0x310E);
  EXPECT_EQ(ctrlKeyFor(ctrlLetter('q')), 0x1011);
  EXPECT_EQ(ctrlKeyFor(driver::altLetter('m')), 0x320D);
  // The bracket is a close case: Ctrl with it gives character 27, one past the 26 letters.
  for (driver::KeyCode k : {driver::keyForCharacter('5'), driver::functionKey(2), driver::kKeyEnter, driver::kKeyEsc,
                            driver::kKeyQuit, driver::keyForCharacter('[')})
    EXPECT_EQ(ctrlKeyFor(k), 0) << std::hex << k;
}

// A record read from an option file is taken only when it holds together.
TEST_F(KeyTables, ARecordThatDoesNotHoldTogetherIsRefused) {
  assignControlKey(tables, block, ctrlLetter('N'), menus::kFind, 1);
  assignControlKey(tables, block, ctrlLetter('K'), menus::kOptions, 2);
  tables.options() = PreferenceOption::kConfirmDeletions | PreferenceOption::kWrapVertically;
  // The record must be sound before the damage, or the refusals below would prove nothing.
  ASSERT_TRUE(tables.isSound(block));
  struct Case {
    const char* what;
    void (*damage)(PreferenceRecord&);
  };
  const Case cases[] = {
      {"a count above 26", [](PreferenceRecord& t) { t.totalControlKeys() = 27; }},
      {"a negative count", [](PreferenceRecord& t) { t.totalControlKeys() = -1; }},
      {"no zero word behind the keys", [](PreferenceRecord& t) { t.totalControlKeys() = 1; }},
      {"a key twice", [](PreferenceRecord& t) { t.setEntry(1, t.key(0), t.option(1)); }},
      {"a key that is not Ctrl and a letter", [](PreferenceRecord& t) { t.setEntry(0, 0x0231, t.option(0)); }},
      {"an item that is not there", [](PreferenceRecord& t) { t.setEntry(0, t.key(0), optionWord(2, 10)); }},
      {"a menu that is not there", [](PreferenceRecord& t) { t.setEntry(0, t.key(0), optionWord(7, 1)); }},
      {"an option bit beyond the four", [](PreferenceRecord& t) { t.options() = 0x11; }},
  };
  for (const Case& c : cases) {
    // Each case damages its own copy, so a refusal comes from that one change.
    std::array<uint8_t, kPreferenceRecordBytes> copy = bytes;
    PreferenceRecord damaged(copy.data(), copy.size());
    c.damage(damaged);
    EXPECT_FALSE(damaged.isSound(block)) << c.what;
  }
  // The same bytes, still holding two assignments and two options: setDefaults must replace them,
  // and the vertical wrap option must be gone.
  PreferenceRecord fresh(bytes.data(), bytes.size());
  fresh.setDefaults();
  EXPECT_TRUE(fresh.isSound(block));
  EXPECT_EQ(fresh.options(), PreferenceOption::kConfirmDeletions);
}

TEST_F(KeyTables, EveryLetterFitsTheTables) {
  // All 26 letters go to one item, which is allowed; the item shows the last one, Z.
  for (char c = 'A'; c <= 'Z'; ++c) ASSERT_TRUE(assignControlKey(tables, block, ctrlLetter(c), menus::kFind, 1)) << c;
  EXPECT_EQ(tables.count(), 26);
  // The table therefore needs 27 places, one more than the letters, for the ending zero.
  EXPECT_EQ(tables.key(26), 0);
  EXPECT_TRUE(tables.isSound(block));
  EXPECT_EQ(markOf(block, menus::kFind, 1), "^Z");
  EXPECT_EQ(endKeyList(tables).size(), 27u);
  // The record's two texts still end within their widths, as a stored card's values must.
  EXPECT_NE(std::find(tables.keyTable().begin(), tables.keyTable().end(), 0), tables.keyTable().end());
  EXPECT_NE(std::find(tables.optionTable().begin(), tables.optionTable().end(), 0), tables.optionTable().end());
}

TEST_F(KeyTables, TheEndKeyListIsTheAssignedKeysEndedByZero) {
  // With no keys the list is not empty but holds the zero that ends it.
  EXPECT_EQ(endKeyList(tables), (std::vector<driver::KeyCode>{0}));
  assignControlKey(tables, block, ctrlLetter('N'), menus::kFind, 1);
  assignControlKey(tables, block, ctrlLetter('F'), menus::kFind, 3);
  // The keys stand in the order they were assigned, N before F, not in alphabetical order.
  EXPECT_EQ(endKeyList(tables), (std::vector<driver::KeyCode>{ctrlLetter('N'), ctrlLetter('F'), 0}));
}

}  // namespace
}  // namespace tv::shell

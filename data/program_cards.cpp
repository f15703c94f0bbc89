/*
 * Builds the shell's own cards, from short messages to the sort and password dialogs, and serves
 * them by name as stored bytes. Each maker describes one card with a CardBuilder, and the kCards
 * table ties it to its name. programCard builds them all on its first call and hands names it
 * lacks to dialogCard, so one entry point covers both sets; programCardNames joins the two name
 * lists in table order. The sort card also carries two BlackBox definitions whose routine numbers
 * and parameter order must agree with data/program_blackboxes.cpp.
 */
#include "data/program_cards.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "cards/card_builder.h"
#include "cards/card_record_blackbox.h"
#include "cards/dialog_builder.h"

namespace tv::data {

using namespace tv::cards;

namespace {

// --- the cards --------------------------------------------------------------

// Indirect cards stand for a design in memory: header, name, the empty
// BlackBox list and the reference slot, 38 bytes.
std::vector<uint8_t> indirectCard(std::string_view name) {
  CardBuilder b(name);
  b.indirect();
  return buildOrDie(b);
}

std::vector<uint8_t> noYesCancel() {
  CardBuilder b(ProgramCard::kNoYesCancel);
  b.at(20, 9).size(35, 7);
  // The labels are added before the buttons because each button needs the ItemRef of its text.
  // Their order, No, Cancel, Yes, differs from that of the buttons, which does no harm as every
  // button names its own label.
  ItemRef no = b.labels({"   No"});
  ItemRef cancel = b.labels({" Cancel"});
  ItemRef yes = b.labels({"   Yes"});
  b.button("No").at(0, 4).size(10, 2).style(0).label(no);
  b.button("Yes").at(12, 4).size(11, 2).style(0).label(yes);
  b.button("Cancel").at(25, 4).size(10, 2).style(0).label(cancel).cancelButton(1);
  return buildOrDie(b);
}

// Background text only: the card has no object to fill in and no button to close it with.
std::vector<uint8_t> noCardsMsg() {
  CardBuilder b(ProgramCard::kNoCardsMsg);
  b.at(18, 10).size(44, 8).flags(CardFlag::kPutInBox);
  caption(b, 4, 1, "There are no cards in this CardFile.");
  caption(b, 3, 3, "Choose \"New Card\" to add to the file.");
  caption(b, 14, 5, "Tallyvane  V1.01");
  return buildOrDie(b);
}

std::vector<uint8_t> addPosition() {
  CardBuilder b(ProgramCard::kAddPosition);
  b.size(49, 13);
  caption(b, 3, 1, "Where would you like to put this new card?");
  // The braces hold column, row, width and height. Buttons two rows high at rows 4, 7 and 10 leave
  // one free row between them and end inside the card's 13 rows.
  labelledButton(b, "Insert in Current", {8, 4, 33, 2}, " Insert in the Current Position");
  labelledButton(b, "Add to End of File", {8, 7, 33, 2}, " Add to the End of the CardFile");
  labelledButton(b, "Cancel the Add", {8, 10, 33, 2}, "  Cancel the Operation").cancelButton(1);
  return buildOrDie(b);
}

std::vector<uint8_t> duplicateCard() {
  CardBuilder b(ProgramCard::kDuplicateCard);
  b.size(53, 14);
  caption(b, 3, 1, "This File already exists!! ");
  captionLines(b, 3, 3, {"Are you sure that you want to", "replace it with the new CardFile", "you have designed?"});
  // The upper pair shares row 8: the first button spans columns 3 to 24 and the second starts at
  // 27, leaving two columns between them.
  labelledButton(b, "Rename the CardFile", {3, 8, 22, 2}, " Rename the CardFile");
  labelledButton(b, "Replace the CardFile", {27, 8, 23, 2}, " Replace the CardFile");
  labelledButton(b, "Cancel", {21, 11, 10, 2}, " Cancel").cancelButton(1);
  return buildOrDie(b);
}

std::vector<uint8_t> cancelButtonCard() {
  CardBuilder b(ProgramCard::kCancelButton);
  b.size(10, 2);
  // The button covers the whole card: both are 10 by 2.
  labelledButton(b, "Cancel", {0, 0, 10, 2}, " Cancel").cancelButton(1);
  return buildOrDie(b);
}

std::vector<uint8_t> welcomeCard() {
  CardBuilder b(ProgramCard::kWelcomeCard);
  b.size(31, 4);
  // Continue first: Enter at the welcome card goes on, as it always has.
  labelledButton(b, "Continue", {9, 0, 11, 2}, " Continue");
  // The object's name, kWelcomeNotAgain, is not the same text as the visible label, so rewording
  // the label leaves lookups by name working.
  onOffBox(b, ProgramCard::kWelcomeNotAgain, 2, 3, "Do not show this again");
  return buildOrDie(b);
}

std::vector<uint8_t> showInfoCard() {
  CardBuilder b(ProgramCard::kShowInfoCard);
  b.size(62, 15);
  // Put on every field of this card, which only reports values.
  constexpr uint8_t kShown = DisplayFlag::kNotEditable;
  caption(b, 0, 1, "Name:");
  b.text("File Name", 55).at(6, 1).display(kShown);
  caption(b, 0, 3, "Protection Status:");
  b.text("Protect Status", 32).at(19, 3).display(kShown);
  struct Row {
    std::string_view label, name;
    int row;
  };
  // The labels in the order the card shows them; objects keep their own order.
  static constexpr Row kRows[] = {{"Total Cards:", "Total Cards", 5},
                                  {"Current Card:", "Current Card", 7},
                                  {"File Size:", "File Size", 9},
                                  {"Unused:", "Unused Amount", 11},
                                  {"Total Number of Images:", "Total Images", 13}};
  // One table row places both the caption and its field, so the two cannot drift apart. The fields
  // start at column 24 because the longest caption, "Total Number of Images:", fills columns 0 to
  // 22.
  for (const Row& r : kRows) {
    caption(b, 0, r.row, r.label);
    numberField(b, ObjectKind::LongNumber, r.name, 24, r.row, 12)
        .display(kShown)
        .numberFormat(NumberFormat::kRightJustify | NumberFormat::kCommas);
  }
  labelledButton(b, "Continue", {48, 12, 11, 2}, " Continue");
  return buildOrDie(b);
}

std::vector<uint8_t> preferenceCard() {
  // The value area (154 bytes) is the record of the option file; its
  // layout must not change or stored option files stop matching. The fifth
  // option shares the options byte while the card is shown; it is kept in
  // window.conf, never in the option file.
  CardBuilder b(ProgramCard::kPreferenceCard);
  b.size(74, 18);
  // The next three objects are invisible, yet they belong here because their values are part of
  // the stored record. Removing, resizing or reordering them would change its layout.
  b.text("Menu Key List", 74).display(DisplayFlag::kInvisible);
  b.text("Option Match List", 75).display(DisplayFlag::kInvisible);
  b.object(ObjectKind::ShortNumber, "Total Control Keys").size(3, 1).display(DisplayFlag::kInvisible);
  caption(b, 16, 2, "Choose the Options you would prefer:");
  // Bit 0 stands for the first option line, and the following lines take 0x02, 0x04, 0x08 and
  // 0x10.
  static constexpr uint8_t kConfirmDeletions = 0x01;
  // Five options use five bits of the single value byte, so three more would fit before the record
  // had to grow. At first only the confirmation of deletions is on.
  choiceGroup(b, "Preference Options", 16, 5,
              {"Confirm all Deletions", "Print Cards One to a Page", "Allow Menus to wrap Horizontally",
               "Allow Menus to wrap Vertically", "Letters match with or without accents"},
              true)
      .display(DisplayFlag::kOnOffSwitch)  // each option is switched on and off
      .initialValue(std::array<uint8_t, 1>{kConfirmDeletions});
  labelledButton(b, "Continue", {18, 15, 11, 2}, " Continue");
  labelledButton(b, "Cancel", {40, 15, 9, 2}, " Cancel").cancelButton(1);
  return buildOrDie(b);
}

// Refers to a list by its object index, so the list must already be in the builder. The routines
// accept parameter types 0 and 1 only, and the object has to be a Text list; otherwise they return
// false and change nothing.
BlackBoxParameter listParameter(const ObjectSpec& list, std::string name) {
  BlackBoxParameter p;
  p.type = 0;
  p.objectIndex = list.index();
  p.name = std::move(name);
  return p;
}

std::vector<uint8_t> sortCard() {
  CardBuilder b(ProgramCard::kSortCard);
  b.at(4, 4).size(71, 20).flags(CardFlag::kAutoSelect | CardFlag::kPutInBox | CardFlag::kReserved5);
  // The two headings are as wide as the lists they head.
  b.backgroundText(4, 1, 25, 1, "Objects on the Card:\r");
  // Has a scroll bar, unlike the sort list: 12 rows stand against list(40) here, 10 rows against
  // list(10) there.
  ObjectSpec& cardVars = b.text("List of Card Vars", 27)
                             .at(5, 3)
                             .size(27, 12)
                             .display(DisplayFlag::kBox)
                             .style(StyleFlag::kScrollBar | StyleFlag::kChooseOnly)
                             .textOptions(TextOption::kWordWrap)
                             .list(40);
  ObjectSpec& sortItems = b.text("List of Sort Items", 25)
                              .at(40, 4)
                              .size(25, 10)
                              .display(DisplayFlag::kBox)
                              .style(StyleFlag::kChooseOnly)
                              .textOptions(TextOption::kWordWrap)
                              .list(10);
  labelledButton(b, "Sort File", {16, 17, 13, 2}, " Sort File");
  labelledButton(b, "Cancel", {40, 17, 10, 2}, " Cancel").cancelButton(1);
  b.backgroundText(39, 2, 30, 1, "Objects to Sort with:\r");

  // Owned by the list of card objects, this routine copies that list's selected line to the sort
  // list. The change shows in a list other than the owner, so refreshing the owner alone would
  // leave the sort list out of date on the screen.
  BlackBoxDefinition transfer;
  transfer.ownerIndex = cardVars.index();
  transfer.refresh = 3;  // the whole card
  transfer.routine = BlackBoxRoutineNumber::kSortMoveToSortList;
  // The order counts: addToSortList reads parameter 0 as the source and parameter 1 as the
  // destination. Swapped, it would copy from the sort list into the card's list.
  transfer.parameters = {listParameter(cardVars, "Source List"), listParameter(sortItems, "Destination List")};
  transfer.routineName = "ADDSLIST";
  transfer.title = "Transfer Card Var to Sort List";
  transfer.description = "Add to Sort List";
  transfer.length = 397;
  b.blackBox(transfer);

  // The sort list is both the owner and the only parameter, so the erased line disappears with a
  // refresh of the owner.
  BlackBoxDefinition remove;
  remove.ownerIndex = sortItems.index();
  remove.refresh = 2;  // the owning list
  remove.routine = BlackBoxRoutineNumber::kSortRemoveFromSortList;
  remove.parameters = {listParameter(sortItems, "SORT LIST TO ERASE FROM")};
  remove.routineName = "ERASE FROM SORT LIST";
  remove.title = "Remove an Item from the Sort List";
  remove.length = 380;
  b.blackBox(remove);
  return buildOrDie(b);
}

std::vector<uint8_t> protectCard() {
  CardBuilder b(ProgramCard::kProtectCard);
  b.at(14, 3).size(52, 19).flags(CardFlag::kPutInBox | CardFlag::kAutoSelect);
  // A one-of group: 1 is unprotected, 2 is protected.
  choiceGroup(b, "Protection", 4, 2, {"Unprotect File", "Protect File"}, false);
  static constexpr std::string_view kFields[] = {"Master Password", "Card Editing Password", "Card Adding Password",
                                                 "Viewing Password"};
  int row = 7;
  // Each string serves as the caption and as the object's name, so changing the wording also
  // changes the name the field is found by. The fields land on rows 7, 9, 11 and 13, which leaves
  // row 15 for the note and row 16 for the buttons.
  for (std::string_view f : kFields) {
    caption(b, 4, row, f);
    textField(b, f, 28, row, 16);
    row += 2;
  }
  // An empty field matches Enter alone at the password prompt.
  caption(b, 4, 15, "No Viewing password: Enter alone opens it.");
  // continueCancel takes no name, so the group gets one afterwards through its record; both
  // buttons are then reached under "Continue".
  continueCancel(b, 9, 16, 8).record().setName("Continue");
  return buildOrDie(b);
}

using Maker = std::vector<uint8_t> (*)();
struct Entry {
  std::string_view name;
  Maker make;
};

// The table's makers take no arguments, so each indirect card needs a small function that supplies
// its name.
std::vector<uint8_t> currentCard() { return indirectCard(ProgramCard::kCurrentCard); }
std::vector<uint8_t> newCard() { return indirectCard(ProgramCard::kNewCard); }
std::vector<uint8_t> searchCard() { return indirectCard(ProgramCard::kSearchCard); }

// Row order is the order programCardNames reports. The array has no fixed bound, so a new card
// needs only its maker and a row here.
constexpr Entry kCards[] = {
    {ProgramCard::kCurrentCard, currentCard},     {ProgramCard::kNewCard, newCard},
    {ProgramCard::kSearchCard, searchCard},       {ProgramCard::kNoCardsMsg, noCardsMsg},
    {ProgramCard::kAddPosition, addPosition},     {ProgramCard::kNoYesCancel, noYesCancel},
    {ProgramCard::kDuplicateCard, duplicateCard}, {ProgramCard::kCancelButton, cancelButtonCard},
    {ProgramCard::kShowInfoCard, showInfoCard},   {ProgramCard::kPreferenceCard, preferenceCard},
    {ProgramCard::kSortCard, sortCard},           {ProgramCard::kWelcomeCard, welcomeCard},
    {ProgramCard::kProtectCard, protectCard},
};

// A compile-time count, needed to size the array in programCardNames, where the length of the span
// from dialogCardNames() could not be used.
constexpr size_t kDesignerDialogCount = kDialogCardCount;

}  // namespace

// The first call builds every card in kCards, whichever one is asked for. The shell's table is
// searched first, so it would win if a designer dialog had the same name. The returned reference
// stays valid for the whole run, and an unknown name ends as dialogCard's empty vector.
const std::vector<uint8_t>& programCard(std::string_view name) {
  // Made once; the program's cards are constants for the whole run.
  static const std::map<std::string_view, std::vector<uint8_t>> cards = [] {
    std::map<std::string_view, std::vector<uint8_t>> m;
    for (const Entry& e : kCards) m.emplace(e.name, e.make());
    return m;
  }();
  auto it = cards.find(name);
  return it == cards.end() ? dialogCard(name) : it->second;
}

std::span<const std::string_view> programCardNames() {
  // The shell's cards, then the designer's; made on first use, after both
  // tables exist.
  static const auto names = [] {
    std::array<std::string_view, std::size(kCards) + kDesignerDialogCount> n{};
    for (size_t i = 0; i < std::size(kCards); ++i) n[i] = kCards[i].name;
    std::span<const std::string_view> dialogs = dialogCardNames();
    // Dialog i goes behind the 13 shell cards, at 13 + i, so the last of the 8 lands at 20. The
    // second bound keeps the loop inside the span should it ever be shorter than the count.
    for (size_t i = 0; i < kDesignerDialogCount && i < dialogs.size(); ++i) n[std::size(kCards) + i] = dialogs[i];
    return n;
  }();
  // The span views the static array, so callers may keep it.
  return names;
}

}  // namespace tv::data

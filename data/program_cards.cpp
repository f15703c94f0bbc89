#include "data/program_cards.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "cards/card_builder.h"
#include "cards/card_record_blackbox.h"

namespace tv::data {

using namespace tv::cards;

namespace {

// --- declaring helpers ------------------------------------------------------

// A line of background text; like the designer's, it ends with CR.
ItemRef caption(CardBuilder& b, int column, int row, std::string_view text) {
  return b.backgroundLine(column, row, text);
}

// Several lines of background text as one item, each line ended by CR.
ItemRef captionLines(CardBuilder& b, int column, int row, std::initializer_list<std::string_view> lines) {
  std::string text;
  size_t width = 0;
  for (std::string_view l : lines) {
    text.append(l).push_back('\r');
    width = std::max(width, l.size());
  }
  return b.backgroundText(column, row, int(width), int(lines.size()), text);
}

// A button with its own label item, the label declared just before it.
ObjectSpec& labelledButton(CardBuilder& b, std::string_view name, CellRect cells, std::string_view label) {
  ItemRef item = b.labels({label});
  return b.button(name).cells(cells).style(0).label(item);
}

// A check-box group laid out as the designer lays one column of options:
// each item is L + 5 cells wide (L = longest option + 1) and the option
// texts follow a TAB advance of 4, rows apart by `linesBetween` + 1.
ObjectSpec& choiceGroup(CardBuilder& b, std::string_view name, int column, int row,
                        std::initializer_list<std::string_view> options, bool many, int linesBetween = 1,
                        uint8_t textFlags = ItemFlag::kOptionText) {
  size_t longest = 0;
  for (std::string_view o : options) longest = std::max(longest, o.size());
  int l = int(longest) + 1;
  std::string text;
  bool first = true;
  for (std::string_view o : options) {
    if (!first) text.append(size_t(linesBetween + 1), '\r');
    first = false;
    text.push_back('\t');
    text.push_back('\x04');
    text.append(o);
  }
  int count = int(options.size());
  b.backgroundText(column, row, l + 4, (count - 1) * (linesBetween + 1) + 1, text, textFlags);
  return b.checkBoxes(name, count, many).at(column, row).size(l + 5, 1).grid(1, count, 0, linesBetween);
}

// One check box that turns something on or off.
ObjectSpec& onOffBox(CardBuilder& b, std::string_view name, int column, int row, std::string_view text) {
  return choiceGroup(b, name, column, row, {text}, false).display(DisplayFlag::kOnOffSwitch);
}

// A one-line Text field of `chars` characters (width chars + 1).
ObjectSpec& textField(CardBuilder& b, std::string_view name, int column, int row, int chars) {
  return b.text(name, chars + 1).at(column, row).display(DisplayFlag::kBox);
}

ObjectSpec& numberField(CardBuilder& b, ObjectKind kind, std::string_view name, int column, int row, int width) {
  return b.object(kind, name).at(column, row).size(width, 1).display(DisplayFlag::kBox);
}

// The designer dialogs' closing pair: the built-in " Continue" and
// "  Cancel", 12 x 2 each, `apart` columns between them; button 2 cancels.
ObjectSpec& continueCancel(CardBuilder& b, int column, int row, int apart) {
  return b.button().at(column, row).size(12, 2).grid(2, 2, apart, 0).style(0).display(DisplayFlag::kBuiltinLabels).cancelButton(2);
}

CardBuilder designerDialog(std::string_view name, int column, int row) {
  CardBuilder b(name);
  b.at(column, row).compact().flags(CardFlag::kPutInBox | CardFlag::kAutoSelect).fitSize();
  return b;
}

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
  ItemRef no = b.labels({"   No"});
  ItemRef cancel = b.labels({" Cancel"});
  ItemRef yes = b.labels({"   Yes"});
  b.button("No").at(0, 4).size(10, 2).style(0).label(no);
  b.button("Yes").at(12, 4).size(11, 2).style(0).label(yes);
  b.button("Cancel").at(25, 4).size(10, 2).style(0).label(cancel).cancelButton(1);
  return buildOrDie(b);
}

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
  labelledButton(b, "Rename the CardFile", {3, 8, 22, 2}, " Rename the CardFile");
  labelledButton(b, "Replace the CardFile", {27, 8, 23, 2}, " Replace the CardFile");
  labelledButton(b, "Cancel", {21, 11, 10, 2}, " Cancel").cancelButton(1);
  return buildOrDie(b);
}

std::vector<uint8_t> cancelButtonCard() {
  CardBuilder b(ProgramCard::kCancelButton);
  b.size(10, 2);
  labelledButton(b, "Cancel", {0, 0, 10, 2}, " Cancel").cancelButton(1);
  return buildOrDie(b);
}

std::vector<uint8_t> welcomeCard() {
  CardBuilder b(ProgramCard::kWelcomeCard);
  b.size(11, 2);
  labelledButton(b, "Continue", {0, 0, 11, 2}, " Continue");
  return buildOrDie(b);
}

std::vector<uint8_t> showInfoCard() {
  CardBuilder b(ProgramCard::kShowInfoCard);
  b.size(62, 15);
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
  static constexpr Row kRows[] = {{"Total Cards:", "Total Cards", 5},   {"Current Card:", "Current Card", 7},
                                  {"File Size:", "File Size", 9},       {"Unused:", "Unused Amount", 11},
                                  {"Total Number of Images:", "Total Images", 13}};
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
  // layout must not change or stored option files stop matching.
  CardBuilder b(ProgramCard::kPreferenceCard);
  b.size(74, 16);
  b.text("Menu Key List", 74).display(DisplayFlag::kInvisible);
  b.text("Option Match List", 75).display(DisplayFlag::kInvisible);
  b.object(ObjectKind::ShortNumber, "Total Control Keys").size(3, 1).display(DisplayFlag::kInvisible);
  caption(b, 16, 2, "Choose the Options you would prefer:");
  static constexpr uint8_t kConfirmDeletions = 0x01;
  choiceGroup(b, "Preference Options", 16, 5,
              {"Confirm all Deletions", "Print Cards One to a Page", "Allow Menus to wrap Horizontally",
               "Allow Menus to wrap Vertically"},
              true)
      .display(DisplayFlag::kOnOffSwitch)  // each option is switched on and off
      .initialValue(std::array<uint8_t, 1>{kConfirmDeletions});
  labelledButton(b, "Continue", {18, 13, 11, 2}, " Continue");
  labelledButton(b, "Cancel", {40, 13, 9, 2}, " Cancel").cancelButton(1);
  return buildOrDie(b);
}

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

  BlackBoxDefinition transfer;
  transfer.ownerIndex = cardVars.index();
  transfer.refresh = 3;  // the whole card
  transfer.routine = BlackBoxRoutineNumber::kSortMoveToSortList;
  transfer.parameters = {listParameter(cardVars, "Source List"), listParameter(sortItems, "Destination List")};
  transfer.routineName = "ADDSLIST";
  transfer.title = "Transfer Card Var to Sort List";
  transfer.description = "Add to Sort List";
  transfer.length = 397;
  b.blackBox(transfer);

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
  choiceGroup(b, "Protection", 4, 2, {"Unprotect File", "Protect File"}, false);
  static constexpr std::string_view kFields[] = {"Master Password", "Card Editing Password", "Card Adding Password",
                                                 "Viewing Password"};
  int row = 7;
  for (std::string_view f : kFields) {
    caption(b, 4, row, f);
    textField(b, f, 28, row, 16);
    row += 2;
  }
  continueCancel(b, 9, 16, 8).record().setName("Continue");
  return buildOrDie(b);
}

// --- the designer's dialogs -------------------------------------------------

std::vector<uint8_t> numberCard() {
  CardBuilder b = designerDialog(ProgramCard::kNumberCard, 4, 5);
  caption(b, 2, 2, "Name of Number Object");
  textField(b, {}, 25, 2, 21);
  choiceGroup(b, {}, 2, 5,
              {"Number between -2 billion and +2 billion", "Number between -32,767 and +32,767",
               "Number with decimal places"},
              false);
  caption(b, 50, 9, "Decimal Places");
  numberField(b, ObjectKind::ShortNumber, {}, 65, 9, 3);
  choiceGroup(b, {}, 38, 11, {"Right-Justify Numbers", "Display Commas", "Show Dollar Sign"}, true);
  onOffBox(b, {}, 2, 13, "A List of Numbers");
  continueCancel(b, 5, 16, 6);
  return buildOrDie(b);
}

std::vector<uint8_t> stringCard() {
  CardBuilder b = designerDialog(ProgramCard::kStringCard, 5, 5);
  caption(b, 4, 2, "Name");
  textField(b, {}, 9, 2, 21);
  onOffBox(b, {}, 2, 5, "A List of Text Items");
  choiceGroup(b, {}, 2, 9,
              {"Allow Word Wrapping from Line to Line", "Use a Special Text Format", "Do Not Allow Spaces"}, true);
  continueCancel(b, 20, 16, 12);
  return buildOrDie(b);
}

std::vector<uint8_t> checksCard() {
  CardBuilder b = designerDialog(ProgramCard::kChecksCard, 17, 5);
  caption(b, 9, 2, "Name:");
  textField(b, {}, 15, 2, 21);
  choiceGroup(b, {}, 5, 5, {"Only one Box can be Checked", "Many Boxes can be Checked"}, false);
  onOffBox(b, {}, 5, 10, "On/Off Switch");
  continueCancel(b, 8, 13, 6);
  return buildOrDie(b);
}

std::vector<uint8_t> imageCard() {
  CardBuilder b = designerDialog(ProgramCard::kImageCard, 10, 8);
  caption(b, 3, 2, "Name of the Picture Object");
  textField(b, {}, 30, 2, 21);
  continueCancel(b, 10, 5, 6);
  return buildOrDie(b);
}

std::vector<uint8_t> actionCard() {
  CardBuilder b = designerDialog(ProgramCard::kActionCard, 5, 5);
  caption(b, 4, 2, "Name");
  textField(b, {}, 9, 2, 21);
  ObjectSpec& role =
      choiceGroup(b, {}, 2, 5, {"A Completion Button", "A Cancel Button", "A BlackBox Button"}, false);
  // The Link Button form starts hidden: its group invisible and its option
  // texts marked as labels, which the background does not draw.
  choiceGroup(b, {}, 2, 5, {"A Link to a Card in Another File", "A Link to a Card in the same File"}, false, 1,
              ItemFlag::kOptionText | ItemFlag::kLabel)
      .display(DisplayFlag::kInvisible)
      .valueAt(0);
  role.valueAt(0);
  choiceGroup(b, {}, 40, 5, {"Regular Button", "Picture", "Transparent Button"}, false);
  onOffBox(b, {}, 40, 12, "Draw Box around Button");
  continueCancel(b, 18, 16, 12);
  return buildOrDie(b);
}

std::vector<uint8_t> cardListCard() {
  CardBuilder b = designerDialog(ProgramCard::kCardListCard, 10, 6);
  caption(b, 3, 2, "Number of Items in the List");
  numberField(b, ObjectKind::ShortNumber, {}, 31, 2, 6);
  choiceGroup(b, {}, 2, 5, {"Allow the User to Change Items in the List", "Allow the User to Choose Items Only"},
              false);
  continueCancel(b, 10, 14, 12);
  return buildOrDie(b);
}

std::vector<uint8_t> displayFlagsCard() {
  CardBuilder b = designerDialog(ProgramCard::kDisplayFlags, 15, 7);
  choiceGroup(b, {}, 5, 2, {"Displayed and editable", "Displayed but not editable", "Invisible"}, false);
  onOffBox(b, {}, 5, 9, "Draw Box around the Object");
  continueCancel(b, 10, 12, 6);
  return buildOrDie(b);
}

std::vector<uint8_t> cardCard() {
  CardBuilder b = designerDialog(ProgramCard::kCardCard, 15, 5);
  caption(b, 2, 2, "Name of the Card:");
  textField(b, {}, 20, 2, 16);
  choiceGroup(b, {}, 2, 5, {"Automatically select Text and Numbers", "Put Card in Box"}, true);
  continueCancel(b, 10, 10, 6);
  return buildOrDie(b);
}

using Maker = std::vector<uint8_t> (*)();
struct Entry {
  std::string_view name;
  Maker make;
};

std::vector<uint8_t> currentCard() { return indirectCard(ProgramCard::kCurrentCard); }
std::vector<uint8_t> newCard() { return indirectCard(ProgramCard::kNewCard); }
std::vector<uint8_t> searchCard() { return indirectCard(ProgramCard::kSearchCard); }

constexpr Entry kCards[] = {
    {ProgramCard::kCurrentCard, currentCard},     {ProgramCard::kNewCard, newCard},
    {ProgramCard::kSearchCard, searchCard},       {ProgramCard::kNoCardsMsg, noCardsMsg},
    {ProgramCard::kAddPosition, addPosition},     {ProgramCard::kNoYesCancel, noYesCancel},
    {ProgramCard::kDuplicateCard, duplicateCard}, {ProgramCard::kCancelButton, cancelButtonCard},
    {ProgramCard::kShowInfoCard, showInfoCard},   {ProgramCard::kPreferenceCard, preferenceCard},
    {ProgramCard::kSortCard, sortCard},           {ProgramCard::kWelcomeCard, welcomeCard},
    {ProgramCard::kProtectCard, protectCard},     {ProgramCard::kNumberCard, numberCard},
    {ProgramCard::kStringCard, stringCard},       {ProgramCard::kChecksCard, checksCard},
    {ProgramCard::kImageCard, imageCard},         {ProgramCard::kActionCard, actionCard},
    {ProgramCard::kCardListCard, cardListCard},   {ProgramCard::kDisplayFlags, displayFlagsCard},
    {ProgramCard::kCardCard, cardCard},
};

constexpr auto kNames = [] {
  std::array<std::string_view, std::size(kCards)> names{};
  for (size_t i = 0; i < std::size(kCards); ++i) names[i] = kCards[i].name;
  return names;
}();

}  // namespace

const std::vector<uint8_t>& programCard(std::string_view name) {
  // Made once; the program's cards are constants for the whole run.
  static const std::map<std::string_view, std::vector<uint8_t>> cards = [] {
    std::map<std::string_view, std::vector<uint8_t>> m;
    for (const Entry& e : kCards) m.emplace(e.name, e.make());
    return m;
  }();
  static const std::vector<uint8_t> kNone;
  auto it = cards.find(name);
  return it == cards.end() ? kNone : it->second;
}

std::span<const std::string_view> programCardNames() { return kNames; }

void showActionCardFor(const Card& actionCard, bool linkButton) {
  CardObject role = actionCard.object(ActionCardObject::kButtonRole);
  CardObject link = actionCard.object(ActionCardObject::kLinkTarget);
  auto setInvisible = [](CardObject o, bool invisible) {
    o.displayFlags() = uint8_t(invisible ? o.displayFlags() | DisplayFlag::kInvisible
                                         : o.displayFlags() & ~DisplayFlag::kInvisible);
  };
  setInvisible(role, linkButton);
  setInvisible(link, !linkButton);
  // The first two option-text items are those of the Button and the Link
  // Button group; a text marked as a label is not drawn with the background.
  int optionText = 0;
  for (BackgroundItem item : actionCard.backgroundItems()) {
    if (!(item.itemFlags() & ItemFlag::kOptionText)) continue;
    if (++optionText > 2) break;
    const bool hidden = optionText == 1 ? linkButton : !linkButton;
    item.itemFlags() = uint8_t(hidden ? item.itemFlags() | ItemFlag::kLabel : item.itemFlags() & ~ItemFlag::kLabel);
  }
}

}  // namespace tv::data

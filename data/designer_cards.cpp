/*
 * Builds the designer's dialog cards as stored card bytes and serves them by name. One maker
 * function per dialog adds captions and objects to a CardBuilder and ends with buildOrDie, and the
 * kDialogs table pairs the maker with its name. The first dialogCard call runs all the makers and
 * keeps their results, so later calls are plain lookups. The order in which a maker adds objects
 * is their numbering, which the header's constants and showActionCardFor rely on; captions take no
 * number. Only showActionCardFor alters a finished card.
 */
#include "data/designer_cards.h"

#include <array>
#include <map>

#include "cards/card_builder.h"
#include "cards/dialog_builder.h"

namespace tv::data {

using namespace tv::cards;

namespace {

// Sets the position and the shared flags only: no maker gives a size, that is left to fitSize().
CardBuilder designerDialog(std::string_view name, int column, int row) {
  CardBuilder b(name);
  b.at(column, row).compact().flags(CardFlag::kPutInBox | CardFlag::kAutoSelect).fitSize();
  return b;
}

// Independent options, each checked and unchecked again on its own.
ObjectSpec& optionsGroup(CardBuilder& b, int column, int row, std::initializer_list<std::string_view> options) {
  // The final true lets several lines be checked at once, one bit per line: with both options of
  // the card dialog checked the value is 1 + 2 = 3.
  return choiceGroup(b, {}, column, row, options, true).display(DisplayFlag::kOnOffSwitch);
}

// Call order gives the numbers in NumberCardObject: name 0, kind 1, decimal places 2, format 3,
// list 4, buttons 5, label box 6. An object inserted anywhere but last shifts those behind it, and
// the constants must follow.
std::vector<uint8_t> numberCard() {
  CardBuilder b = designerDialog(DialogCardName::kNumberCard, 4, 5);
  caption(b, 2, 2, "Name of Number Object");
  textField(b, {}, 25, 2, 21);
  // The final false makes this a one-of group, whose value is the chosen line counted from 1:
  // decimal places is 3.
  choiceGroup(
      b, {}, 2, 5,
      {"Number between -2 billion and +2 billion", "Number between -32,767 and +32,767", "Number with decimal places"},
      false);
  caption(b, 50, 9, "Decimal Places");
  numberField(b, ObjectKind::ShortNumber, {}, 65, 9, 3);
  optionsGroup(b, 38, 11, {"Right-Justify Numbers", "Display Commas", "Show Dollar Sign"});
  onOffBox(b, {}, 2, 13, "A List of Numbers");
  continueCancel(b, 5, 16, 6);
  onOffBox(b, {}, 2, 18, "Label it with its name");  // under the buttons: the Tab order to them stays
  return buildOrDie(b);
}

std::vector<uint8_t> stringCard() {
  CardBuilder b = designerDialog(DialogCardName::kStringCard, 5, 5);
  caption(b, 4, 2, "Name");
  textField(b, {}, 9, 2, 21);
  onOffBox(b, {}, 2, 5, "A List of Text Items");
  optionsGroup(b, 2, 9, {"Allow Word Wrapping from Line to Line", "Use a Special Text Format", "Do Not Allow Spaces"});
  continueCancel(b, 20, 16, 12);
  // Added last so that it becomes object 4 and the buttons keep number 3.
  onOffBox(b, {}, 2, 18, "Label it with its name");
  return buildOrDie(b);
}

std::vector<uint8_t> checksCard() {
  CardBuilder b = designerDialog(DialogCardName::kChecksCard, 17, 5);
  caption(b, 9, 2, "Name:");
  textField(b, {}, 15, 2, 21);
  choiceGroup(b, {}, 5, 5, {"Only one Box can be Checked", "Many Boxes can be Checked"}, false);
  onOffBox(b, {}, 5, 10, "On/Off Switch");
  continueCancel(b, 8, 13, 6);
  return buildOrDie(b);
}

std::vector<uint8_t> imageCard() {
  CardBuilder b = designerDialog(DialogCardName::kImageCard, 10, 8);
  caption(b, 3, 2, "Name of the Picture Object");
  textField(b, {}, 30, 2, 21);
  continueCancel(b, 10, 5, 6);
  return buildOrDie(b);
}

std::vector<uint8_t> actionCard() {
  CardBuilder b = designerDialog(DialogCardName::kActionCard, 5, 5);
  caption(b, 4, 2, "Name");
  // The width 21 is repeated in kSharedValue below, so the two must change together.
  textField(b, {}, 9, 2, 21);
  // The two left groups share the one value behind the name's.
  constexpr uint16_t kSharedValue = 21 + 2;
  // Kept by reference because its value is placed only after the next group has been added. With
  // one shared value, 2 means a Cancel button in one form and a link within the same file in the
  // other.
  ObjectSpec& role = choiceGroup(b, {}, 2, 5, {"A Completion Button", "A Cancel Button", "A BlackBox Button"}, false);
  // The Link Button form starts hidden: its group invisible and its option
  // texts marked as labels, which the background does not draw.
  choiceGroup(b, {}, 2, 5, {"A Link to a Card in Another File", "A Link to a Card in the same File"}, false, 1,
              ItemFlag::kOptionText | ItemFlag::kLabel)
      .display(DisplayFlag::kInvisible)
      .valueAt(kSharedValue);
  role.valueAt(kSharedValue);
  // Has to come after the two left groups: showActionCardFor takes the first two option-text items
  // of the background to be theirs.
  choiceGroup(b, {}, 40, 5, {"Regular Button", "Picture", "Transparent Button"}, false);
  onOffBox(b, {}, 40, 12, "Draw Box around Button");
  continueCancel(b, 18, 16, 12);
  return buildOrDie(b);
}

std::vector<uint8_t> cardListCard() {
  CardBuilder b = designerDialog(DialogCardName::kCardListCard, 10, 6);
  caption(b, 3, 2, "Number of Items in the List");
  numberField(b, ObjectKind::ShortNumber, {}, 31, 2, 6);
  // A one-of group too, so object kChooseOnly holds 2, not 1, when the user may only choose items.
  choiceGroup(b, {}, 2, 5, {"Allow the User to Change Items in the List", "Allow the User to Choose Items Only"},
              false);
  continueCancel(b, 10, 14, 12);
  return buildOrDie(b);
}

std::vector<uint8_t> displayFlagsCard() {
  CardBuilder b = designerDialog(DialogCardName::kDisplayFlags, 15, 7);
  choiceGroup(b, {}, 5, 2, {"Displayed and editable", "Displayed but not editable", "Invisible"}, false);
  onOffBox(b, {}, 5, 9, "Draw Box around the Object");
  continueCancel(b, 10, 12, 6);
  return buildOrDie(b);
}

std::vector<uint8_t> cardCard() {
  CardBuilder b = designerDialog(DialogCardName::kCardCard, 15, 5);
  caption(b, 2, 2, "Name of the Card:");
  textField(b, {}, 20, 2, 16);
  optionsGroup(b, 2, 5, {"Automatically select Text and Numbers", "Put Card in Box"});
  continueCancel(b, 10, 10, 6);
  return buildOrDie(b);
}

using Maker = std::vector<uint8_t> (*)();
struct Entry {
  std::string_view name;
  Maker make;
};

// The bound comes from the header: a ninth row does not compile, but a missing row would leave a
// null maker for dialogCard to call.
constexpr Entry kDialogs[kDialogCardCount] = {
    {DialogCardName::kNumberCard, numberCard},         {DialogCardName::kStringCard, stringCard},
    {DialogCardName::kChecksCard, checksCard},         {DialogCardName::kImageCard, imageCard},
    {DialogCardName::kActionCard, actionCard},         {DialogCardName::kCardListCard, cardListCard},
    {DialogCardName::kDisplayFlags, displayFlagsCard}, {DialogCardName::kCardCard, cardCard},
};

// Filled at compile time from kDialogs, so the names keep the table's order and dialogCardNames
// can return a view that stays valid.
constexpr auto kNames = [] {
  std::array<std::string_view, std::size(kDialogs)> names{};
  for (size_t i = 0; i < std::size(kDialogs); ++i) names[i] = kDialogs[i].name;
  return names;
}();

}  // namespace

// The returned reference stays valid for the whole run, also for an unknown name, which gets the
// one shared empty vector.
const std::vector<uint8_t>& dialogCard(std::string_view name) {
  // Made once; the dialogs are constants for the whole run.
  static const std::map<std::string_view, std::vector<uint8_t>> cards = [] {
    std::map<std::string_view, std::vector<uint8_t>> m;
    for (const Entry& e : kDialogs) m.emplace(e.name, e.make());
    return m;
  }();
  static const std::vector<uint8_t> kNone;
  auto it = cards.find(name);
  return it == cards.end() ? kNone : it->second;
}

std::span<const std::string_view> dialogCardNames() { return kNames; }

// Sets both groups and both texts outright instead of toggling them, so repeating a call changes
// nothing; false restores the state actionCard builds.
void showActionCardFor(const Card& actionCard, bool linkButton) {
  CardObject role = actionCard.object(ActionCardObject::kButtonRole);
  CardObject link = actionCard.object(ActionCardObject::kLinkTarget);
  auto setInvisible = [](CardObject o, bool invisible) {
    o.displayFlags() =
        uint8_t(invisible ? o.displayFlags() | DisplayFlag::kInvisible : o.displayFlags() & ~DisplayFlag::kInvisible);
  };
  setInvisible(role, linkButton);
  setInvisible(link, !linkButton);
  // The first two option-text items are those of the Button and the Link
  // Button group; a text marked as a label is not drawn with the background.
  int optionText = 0;
  for (BackgroundItem item : actionCard.backgroundItems()) {
    if (!(item.itemFlags() & ItemFlag::kOptionText)) continue;
    // The third option text belongs to the style group, which is shown in both forms.
    if (++optionText > 2) break;
    const bool hidden = optionText == 1 ? linkButton : !linkButton;
    item.itemFlags() = uint8_t(hidden ? item.itemFlags() | ItemFlag::kLabel : item.itemFlags() & ~ItemFlag::kLabel);
  }
}

}  // namespace tv::data

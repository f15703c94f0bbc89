// The object property dialogs: each kind's dialog card, its checks, the
// shared list-size and display-options dialogs, and the placement that ends
// them.
#include <algorithm>
#include <cstring>

#include "data/designer_cards.h"
#include "designer/design_ui.h"
#include "designer/designer.h"
#include "designer/messages.h"
#include "designer/placing.h"
#include "designer/private/session.h"
#include "runtime/runtime.h"

namespace tv::designer {

using namespace tv::cards;

namespace {

constexpr int kMaxButtonWidth = 65;
// Budget for all option texts together, checked in enterOptions, which charges each text its
// length plus 3. "Red" and "Green" cost 6 + 8 = 14.
constexpr size_t kMaxOptionBytes = 2170;
// Must stay at or below 255: checkBoxesDialog stores the number of options in one byte.
constexpr int kMaxOptions = 250;
// Cells that the columns of a check box object and the gaps between them may take up together.
constexpr int kLayoutWidth = 74;

// The field is a reference to bytes of the record, so assigning to the parameter changes the
// object itself; the other bits keep their values.
void setBit(LeRef<uint8_t> field, uint8_t bit, bool on) { field = uint8_t(on ? field | bit : field & ~bit); }

// kAgain sends the calling dialog round its loop once more, kCancel makes it return false.
enum class Check { kOk, kAgain, kCancel };

// Empty names and names another object has are refused with a Try Again.
Check checkName(Session& s, const std::string& name, bool button) {
  if (name.empty())
    return designerMessage(s.rt, 16, MessageButtons::kTryAgainCancel) == 0 ? Check::kAgain : Check::kCancel;
  // Buttons skip this test, so several may share a name. An altered object passes its own index,
  // which lets it keep the name it has; -1 stands for an object not on the card yet.
  if (!button && nameTaken(s.work.card(), name, s.altering ? s.alteringIndex : -1))
    return designerMessage(s.rt, 14, MessageButtons::kTryAgainCancel) == 0 ? Check::kAgain : Check::kCancel;
  return Check::kOk;
}

// "List size": the number of items and whether the user may only choose.
bool listSizeDialog(Session& s) {
  // A view on the bytes of s.editing, not a copy: what is set through it here is seen by the
  // caller's own view and ends up in made.record.
  CardObject e = s.editingObject();
  const cards::DialogCard d(s.rt, data::dialogCard(data::DialogCardName::kCardListCard));
  if (!d.ok()) return false;
  // An object that is no list yet starts at 0, which is refused below until a number is entered.
  d.setNumber(data::CardListCardObject::kItemCount, e.isList() ? e.listCapacity() : 0);
  d.setChoice(data::CardListCardObject::kChooseOnly, e.isList() && e.hasStyle(StyleFlag::kChooseOnly) ? 2 : 1);
  // The fields are filled in before the loop, so Try Again presents the dialog without putting the
  // old values back.
  for (;;) {
    drawDesign(s);
    if (!presentDialog(s.rt, d)) return false;
    const int items = d.number(data::CardListCardObject::kItemCount);
    // A list must hold something and still leave the card below its limit.
    const size_t valueBytes = size_t(std::max(items, 0)) * itemValueSize(e) + kListHeaderSize;
    // The size takes at least 0 items, because a negative number cast to size_t would become huge.
    // The room asked for is the record, the list header and one value for each item.
    if (items <= 0 || !s.work.hasRoomFor(kObjectRecordSize + valueBytes)) {
      if (designerMessage(s.rt, 48, MessageButtons::kTryAgainCancel) != 0) return false;
      continue;
    }
    e.setListCapacity(uint16_t(items));
    // kHasStyle goes with kList because the choose-only answer on the next line is kept in the
    // style flags.
    e.displayFlags() = uint8_t(e.displayFlags() | DisplayFlag::kList | DisplayFlag::kHasStyle);
    setBit(e.styleFlags(), StyleFlag::kChooseOnly, d.choice(data::CardListCardObject::kChooseOnly) == 2);
    return true;
  }
}

// Turns two flag bits into one choice of three and back: 1 is neither bit, 2 not editable, 3
// invisible. The box is a separate question. Nothing is written to the object before the dialog is
// accepted.
bool displayOptionsDialog(Session& s) {
  CardObject e = s.editingObject();
  const cards::DialogCard d(s.rt, data::dialogCard(data::DialogCardName::kDisplayFlags));
  if (!d.ok()) return false;
  const uint8_t mode = e.displayFlags() & (DisplayFlag::kNotEditable | DisplayFlag::kInvisible);
  // Compared for equality, not bit by bit: an object with both bits set matches neither test and
  // shows as choice 1.
  d.setChoice(data::DisplayFlagsObject::kMode, mode == DisplayFlag::kInvisible     ? 3
                                               : mode == DisplayFlag::kNotEditable ? 2
                                                                                   : 1);
  d.setChoice(data::DisplayFlagsObject::kBox, e.hasDisplay(DisplayFlag::kBox) ? 1 : 0);
  drawDesign(s);
  if (!presentDialog(s.rt, d)) return false;
  const int chosen = d.choice(data::DisplayFlagsObject::kMode);
  // All three bits are cleared first, so at most one mode bit is set afterwards; the remaining
  // flags, such as kList and kHasStyle, pass through unchanged.
  uint8_t flags =
      uint8_t(e.displayFlags() & ~(DisplayFlag::kNotEditable | DisplayFlag::kInvisible | DisplayFlag::kBox));
  if (chosen == 2) flags |= DisplayFlag::kNotEditable;
  if (chosen == 3) flags |= DisplayFlag::kInvisible;
  if (d.choice(data::DisplayFlagsObject::kBox) == 1) flags |= DisplayFlag::kBox;
  e.displayFlags() = flags;
  return true;
}

// The list question's answer: the list dialog, or the list cleared.
bool listOrNot(Session& s, bool list) {
  CardObject e = s.editingObject();
  // A cancelled size dialog returns false here, and the number and text dialogs then give up as a
  // whole.
  if (list) return listSizeDialog(s);
  // Flag, capacity and the two list styles are cleared together, so that nothing of a former list
  // stays in the record. kHasStyle is left as it was.
  e.displayFlags() = uint8_t(e.displayFlags() & ~DisplayFlag::kList);
  e.setListCapacity(0);
  e.styleFlags() = uint8_t(e.styleFlags() & ~(StyleFlag::kScrollBar | StyleFlag::kChooseOnly));
  return true;
}

// The first other object the editing object would lie over.
std::optional<int> overlapped(Session& s) {
  // A transparent button is meant to lie over what it makes pressable.
  auto transparent = [](const CardObject& o) {
    return o.kind() == ObjectKind::Button && o.usesPixelGeometry() && !o.hasStyle(StyleFlag::kPictureButton);
  };
  const Card c = s.work.card();
  const CardObject editing = s.editingObject();
  // The exception works both ways: a transparent button may be put over anything, and below it is
  // ignored when something else is put over it.
  if (transparent(editing)) return std::nullopt;
  const driver::CellRect here = screenCellsOf(editing);
  // The working card still holds the altered object at its former place; without the index test a
  // small move would count as lying over itself. The search stops at the first hit in card order.
  for (int i = 0; i < c.objectCount(); ++i)
    if (i != s.alteringIndex && !transparent(c.object(i)) && overlaps(here, screenCellsOf(c.object(i)))) return i;
  return std::nullopt;
}

// Placing; an object put over another is accepted only when the user says
// so (a click there would reach one of them only), else it is moved again.
bool place(Session& s, uint8_t mode) {
  // Leaves in three ways: placing cancelled (false), nothing underneath, or the overlap confirmed.
  // A No goes round again to placeObject.
  for (;;) {
    drawDesign(s);
    const bool placed = placeObject(s.rt, mode, s.editingObject());
    drawDesign(s);
    if (!placed) return false;
    // Can only be asked after placeObject, since it reads the position from the editing object.
    // Just one object is named in the question, even when several are covered.
    const std::optional<int> under = overlapped(s);
    if (!under) return true;
    const std::string_view name = s.work.card().object(*under).name();
    const std::string what = name.empty() ? std::string("another object") : "\"" + std::string(name) + "\"";
    if (askYes(s, "Over " + what + ": put it there?")) return true;
  }
}

// The common end of the number, text, check box and picture dialogs. The record is handed over
// only after both steps succeed, so a cancel leaves made.record untouched; s.editing, however,
// keeps what was changed so far.
bool finishFields(Session& s, MadeObject& made, uint8_t placeMode) {
  if (!displayOptionsDialog(s)) return false;
  if (!place(s, placeMode)) return false;
  made.record = s.editing;
  return true;
}

}  // namespace

ObjectBytes objectTemplate(ObjectKind kind) {
  ObjectBytes r{};
  CardObject o(r.data(), r.size());
  // All three number kinds start as ShortNumber; numberDialog sets the kind the user picks. The
  // switch below still goes by the kind that was asked for.
  o.setKind(kind == ObjectKind::LongNumber || kind == ObjectKind::DecimalNumber ? ObjectKind::ShortNumber : kind);
  switch (kind) {
    // Pictures are measured in pixels, so this case returns early and leaves the cell sizes,
    // columns and count at zero.
    case ObjectKind::Picture:
      o.displayFlags() = DisplayFlag::kBox | DisplayFlag::kHasStyle;
      o.styleFlags() = StyleFlag::kPixelGeometry;
      o.widthPixels() = 1;
      o.heightPixels() = 1;
      return r;
    // Falls through to get the same box as the numbers.
    case ObjectKind::Text: o.textOptions() = TextOption::kWordWrap; [[fallthrough]];
    case ObjectKind::LongNumber:
    case ObjectKind::ShortNumber:
    case ObjectKind::DecimalNumber: o.displayFlags() = DisplayFlag::kBox; break;
    default: break;
  }
  // The smallest object measured in cells: one item of one cell.
  o.width() = 1;
  o.height() = 1;
  o.columns() = 1;
  o.count() = 1;
  return r;
}

bool numberDialog(Session& s, MadeObject& made) {
  recordTopic(s, DesignerTopic::kNumber);
  CardObject e = s.editingObject();
  const cards::DialogCard d(s.rt, data::dialogCard(data::DialogCardName::kNumberCard));
  if (!d.ok()) return false;
  // Has to be read before setKind below, because e changes the record in place.
  const ObjectKind oldKind = e.kind();
  d.setText(data::NumberCardObject::kName, e.name());
  // The choices follow the order of the kind bytes, counted from LongNumber as 1. The kind one
  // above LongNumber shows as 2, and the way back gives LongNumber + 2 - 1, the same kind.
  d.setChoice(data::NumberCardObject::kKind, int(e.kindByte()) - int(ObjectKind::LongNumber) + 1);
  d.setNumber(data::NumberCardObject::kDecimalPlaces, e.decimalPlaces());
  for (int bit = 0; bit < 3; ++bit)
    d.setChecked(data::NumberCardObject::kFormat, bit + 1, e.numberFormat() & (1 << bit));
  d.setChoice(data::NumberCardObject::kList, e.isList() ? 1 : 0);
  for (;;) {
    drawDesign(s);
    if (!presentDialog(s.rt, d)) return false;
    const std::string name = d.text(data::NumberCardObject::kName);
    const Check c = checkName(s, name, false);
    if (c == Check::kCancel) return false;
    if (c == Check::kAgain) continue;
    const int kindChoice = std::clamp(d.choice(data::NumberCardObject::kKind), 1, 3);
    const ObjectKind kind = ObjectKind(int(ObjectKind::LongNumber) + kindChoice - 1);
    const int places = d.number(data::NumberCardObject::kDecimalPlaces);
    // Places other than 0 are accepted for DecimalNumber alone; a decimal number with 0 places is
    // fine. A wrong entry gets a tone and the dialog again, without a message.
    if (places < 0 || places > kMaxDecimalPlaces || (places != 0 && kind != ObjectKind::DecimalNumber)) {
      designerTone(s.rt);
      continue;
    }
    // Changing the kind of an object that a black box uses is refused, but only for an altered
    // object with an original offset; one without an offset may change freely.
    if (s.altering && e.originalOffset() != 0 && kind != oldKind && s.work.blackBoxUses(s.alteringIndex, false)) {
      designerMessage(s.rt, 38, MessageButtons::kContinue);
      continue;
    }
    // Every check that can send the user back lies above this line, so a refused entry has not
    // altered the record.
    e.setName(name);
    e.setKind(kind);
    e.decimalPlaces() = uint8_t(places);
    // Built from zero: box 1 is bit 0, box 2 bit 1, box 3 bit 2, so boxes 1 and 3 give 1 + 4 = 5.
    // Bits above these three are dropped.
    uint8_t format = 0;
    for (int bit = 0; bit < 3; ++bit)
      if (d.checked(data::NumberCardObject::kFormat, bit + 1)) format |= uint8_t(1 << bit);
    e.numberFormat() = format;
    made.labelWithName = d.choice(data::NumberCardObject::kLabelIt) == 1;
    // The list question comes before placing, so that the capacity and list flags are settled when
    // the object is shown and moved.
    if (!listOrNot(s, d.choice(data::NumberCardObject::kList) == 1)) return false;
    return finishFields(s, made, 0);
  }
}

bool textDialog(Session& s, MadeObject& made) {
  recordTopic(s, DesignerTopic::kText);
  CardObject e = s.editingObject();
  const cards::DialogCard d(s.rt, data::dialogCard(data::DialogCardName::kStringCard));
  if (!d.ok()) return false;
  d.setText(data::StringCardObject::kName, e.name());
  d.setChoice(data::StringCardObject::kList, e.isList() ? 1 : 0);
  d.setChecked(data::StringCardObject::kOptions, 1, e.textOptions() & TextOption::kWordWrap);
  d.setChecked(data::StringCardObject::kOptions, 2, e.textOptions() & TextOption::kSpecialFormat);
  // The third box of this group is kept in the display flags, not in the text options, and is
  // therefore written back separately with setBit.
  d.setChecked(data::StringCardObject::kOptions, 3, e.hasDisplay(DisplayFlag::kNoSpaces));
  for (;;) {
    drawDesign(s);
    if (!presentDialog(s.rt, d)) return false;
    const std::string name = d.text(data::StringCardObject::kName);
    const Check c = checkName(s, name, false);
    if (c == Check::kCancel) return false;
    if (c == Check::kAgain) continue;
    e.setName(name);
    // Starts from zero, so only the two options asked for here can remain set.
    uint8_t options = 0;
    if (d.checked(data::StringCardObject::kOptions, 1)) options |= TextOption::kWordWrap;
    if (d.checked(data::StringCardObject::kOptions, 2)) options |= TextOption::kSpecialFormat;
    e.textOptions() = options;
    setBit(e.displayFlags(), DisplayFlag::kNoSpaces, d.checked(data::StringCardObject::kOptions, 3));
    made.labelWithName = d.choice(data::StringCardObject::kLabelIt) == 1;
    const bool list = d.choice(data::StringCardObject::kList) == 1;
    if (!listOrNot(s, list)) return false;
    // Undoes the height of a former list; an object that stays a list keeps the height it has.
    if (!list) e.height() = 1;
    return finishFields(s, made, 0);
  }
}

// The option texts one by one, with Continue, Finish, Insert, Delete and
// Cancel; false when cancelled or no option was given.
bool enterOptions(Session& s, std::vector<std::string>& options) {
  // The vector is both input and output: the old texts move aside and are offered one by one, and
  // accepted texts are collected anew. After a false return it may hold only part of them.
  std::vector<std::string> existing = options;
  options.clear();
  size_t next = 0;  // the existing option offered next
  bool inserting = false;
  size_t bytes = 0;
  for (;;) {
    const int n = int(options.size()) + 1;
    // An insertion, or a list that has run out of old texts, starts with an empty line.
    std::string text = !inserting && next < existing.size() ? existing[next] : std::string();
    drawDesign(s);
    const std::optional<int> b = promptLine(s.rt, "Please enter the text for Option #" + std::to_string(n) + ":", text,
                                            60, {"Continue", "Finish", "Insert", "Delete", "Cancel"});
    if (!b || *b == 4) return false;
    // Whatever is on the line is discarded and the number stays the same. With old options A and
    // B, Insert at A and then X gives X as #1, and A is offered again as #2. When adding there are
    // no old options, so this just clears the line.
    if (*b == 2) {  // the next text goes before the current existing option
      inserting = s.altering;
      continue;
    }
    if (*b == 3) {  // the current existing option is dropped
      // Skipping the old text without pushing it is the deletion; the following one is offered
      // under the same number.
      if (s.altering && next < existing.size()) ++next;
      continue;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // Finish takes the text on the line and ends the list there: old options not yet reached are
    // not carried over. On an empty line it ends with the options accepted so far.
    const bool finish = *b == 1;
    if (text.empty()) {
      if (finish) break;
      if (designerMessage(s.rt, 16, MessageButtons::kTryAgainCancel) != 0) return false;
      continue;
    }
    // A text that does not fit is left out. Finish still ends with the earlier options; Continue
    // prompts again, and since next has not moved, the same old text is offered once more.
    if (bytes + text.size() + 3 > kMaxOptionBytes || int(options.size()) >= kMaxOptions) {
      designerMessage(s.rt, 49, MessageButtons::kContinue);
      if (finish) break;
      continue;
    }
    bytes += text.size() + 3;
    options.push_back(text);
    // An inserted text did not use up an old one, so next stays where it is.
    if (inserting) inserting = false;
    else if (next < existing.size()) ++next;
    if (finish) break;
  }
  return !options.empty();
}

bool checkBoxesDialog(Session& s, MadeObject& made) {
  recordTopic(s, DesignerTopic::kCheckBoxes);
  CardObject e = s.editingObject();
  const cards::DialogCard d(s.rt, data::dialogCard(data::DialogCardName::kChecksCard));
  if (!d.ok()) return false;
  d.setText(data::ChecksCardObject::kName, e.name());
  d.setChoice(data::ChecksCardObject::kHowMany, e.hasDisplay(DisplayFlag::kManyBoxes) ? 2 : 1);
  d.setChoice(data::ChecksCardObject::kOnOffSwitch, e.hasDisplay(DisplayFlag::kOnOffSwitch) ? 1 : 0);
  for (;;) {
    drawDesign(s);
    if (!presentDialog(s.rt, d)) return false;
    const std::string name = d.text(data::ChecksCardObject::kName);
    const Check c = checkName(s, name, false);
    if (c == Check::kCancel) return false;
    if (c == Check::kAgain) continue;
    e.setName(name);
    setBit(e.displayFlags(), DisplayFlag::kManyBoxes, d.choice(data::ChecksCardObject::kHowMany) == 2);
    setBit(e.displayFlags(), DisplayFlag::kOnOffSwitch, d.choice(data::ChecksCardObject::kOnOffSwitch) == 1);
    break;
  }
  std::vector<std::string> options;
  // The old texts come from the working card, since the record being edited holds only their
  // number and layout.
  if (s.altering) options = s.work.optionsOf(s.alteringIndex);
  if (!enterOptions(s, options)) return false;
  // The layout questions.
  const int count = int(options.size());
  size_t longest = 0;
  for (const std::string& o : options) longest = std::max(longest, o.size());
  // One cell more than the longest text; a column takes l + 4 cells. With a longest text of 10, l
  // is 11 and each column takes 15.
  const int l = int(longest) + 1;
  int columns = 1, spaces = 0, lines = 0;
  // Asked only when two columns fit. At 15 cells a column, 74 / 15 allows 4, and never more
  // columns than there are options.
  if (count > 1 && 2 * (l + 4) <= kLayoutWidth) {
    drawDesign(s);
    const int current = s.altering ? std::max<int>(1, e.columns()) : 1;
    const int high = std::min(kLayoutWidth / (l + 4), count);
    const std::optional<int> c =
        promptNumber(s.rt, "Enter the number of columns in this object: ", std::min(current, high), 1, high);
    if (!c) return false;
    columns = *c;
  }
  // Rounded up: 7 options in 3 columns need 3 rows.
  const int rows = (count + columns - 1) / columns;
  if (rows > s.rows) {
    designerMessage(s.rt, 47, MessageButtons::kContinue);
    return false;
  }
  if (columns > 1) {
    // The cells left over, shared among the gaps. Three columns of 15 leave 74 - 45 = 29 for two
    // gaps, so at most 14 each. With no room left the question is skipped and the gap is 0.
    const int most = (kLayoutWidth - columns * (l + 4)) / (columns - 1);
    if (most > 0) {
      drawDesign(s);
      const std::optional<int> sp = promptNumber(
          s.rt, "Enter the number of spaces between each column: ", std::min<int>(e.columnGap(), most), 0, most);
      if (!sp) return false;
      spaces = *sp;
    }
  }
  if (rows > 1) {
    drawDesign(s);
    // The same sum downwards: 3 rows on a 25-row screen leave 22 lines for two gaps, so at most
    // 11. The test above ensures that the rows themselves fit, and rows > 1 keeps the divisor from
    // being zero.
    const int most = std::max(0, (s.rows - rows) / (rows - 1));
    const std::optional<int> ln =
        promptNumber(s.rt, "Enter the number of lines between each row: ", std::min<int>(e.rowGap(), most), 0, most);
    if (!ln) return false;
    lines = *ln;
  }
  // The layout is stored only after the last question, so the prompts above could still offer the
  // old gaps and columns as their defaults.
  e.columnGap() = uint8_t(spaces);
  e.rowGap() = uint8_t(lines);
  e.columns() = uint8_t(columns);
  e.count() = uint8_t(count);
  e.width() = uint8_t(l + 5);
  e.height() = 1;
  if (!finishFields(s, made, MarkMode::kPositionOnly)) return false;
  // Must follow the placing: the label item carries the column and row of the object, which are
  // known only from the finished record.
  const CheckBoxLayout layout = layCheckBoxes(options, columns, spaces, lines);
  const CardObject placed(made.record.data(), made.record.size());
  made.label = textItem(ItemFlag::kOptionText, placed.column(), placed.row(), layout.widthCells, layout.heightLines,
                        layout.text);
  return true;
}

bool pictureDialog(Session& s, MadeObject& made) {
  recordTopic(s, DesignerTopic::kPicture);
  CardObject e = s.editingObject();
  const cards::DialogCard d(s.rt, data::dialogCard(data::DialogCardName::kImageCard));
  if (!d.ok()) return false;
  d.setText(data::ImageCardObject::kName, e.name());
  for (;;) {
    drawDesign(s);
    if (!presentDialog(s.rt, d)) return false;
    const std::string name = d.text(data::ImageCardObject::kName);
    const Check c = checkName(s, name, false);
    if (c == Check::kCancel) return false;
    if (c == Check::kAgain) continue;
    e.setName(name);
    // Placed in pixels, matching the pixel geometry that the picture template sets.
    return finishFields(s, made, MarkMode::kPixels);
  }
}

namespace {

// "The Current width of the Button is:" with Increase, Decrease, Accept and
// Cancel; the chosen width, none when cancelled.
std::optional<int> buttonWidth(Session& s, const std::string& text, int width) {
  // The width never goes below the text. The caller must pass at least this much, because a
  // negative pad below would turn into a huge space count.
  const int low = int(text.size());
  int start = 2;
  for (;;) {
    drawDesign(s);
    const int off = s.offset();
    s.screen.drawFramedBox({7 + off, 7, 17 + off, 71});
    s.screen.drawText(9 + off, 10, "The Current width of the Button is: " + std::to_string(width) + "  ");
    // Half of the spare cells go to the left, rounded down: a text of 4 in a width of 11 gets 3.
    // The button is drawn centred on column 39, so it grows to both sides.
    const int pad = (width - low) / 2;
    s.screen.drawPushButton(11 + off, 39 - (width + 2) / 2, width, std::string(size_t(pad), ' ') + text, false);
    const std::vector<PushButton> buttons = {{15 + off, 12, 13, "  Increase"},
                                             {15 + off, 27, 13, "  Decrease"},
                                             {15 + off, 42, 13, "   Accept"},
                                             {15 + off, 57, 13, "   Cancel"}};
    const std::optional<int> b = chooseButton(s.rt, buttons, start);
    if (!b || *b == 3) return std::nullopt;
    if (*b == 2) return width;
    // The button just pressed is offered first next time, so Increase or Decrease can be repeated;
    // the first round starts on Accept.
    start = *b;
    if (*b == 0 && width < kMaxButtonWidth) ++width;
    if (*b == 1 && width > low) --width;
  }
}

}  // namespace

bool buttonDialog(Session& s, MadeObject& made) {
  CardObject e = s.editingObject();
  const bool link = e.kind() == ObjectKind::LinkButton;
  // Where it is now, in cells and in pixels, for a change of style.
  const bool wasPixels = e.usesPixelGeometry();
  // Taken before the style bits change below, because they decide whether the record is read in
  // pixels or in cells.
  const PixelRect oldPixels = objectPixels(e);
  recordTopic(s, link ? DesignerTopic::kLinkButton : DesignerTopic::kButton);
  const cards::DialogCard d(s.rt, data::dialogCard(data::DialogCardName::kActionCard));
  if (!d.ok()) return false;
  data::showActionCardFor(d.card(), link);
  d.setText(data::ActionCardObject::kName, e.name());
  // The two left groups share one value.
  if (link) d.setChoice(data::ActionCardObject::kLinkTarget, e.hasDisplay(DisplayFlag::kSameFileLink) ? 2 : 1);
  else
    d.setChoice(data::ActionCardObject::kButtonRole, e.hasDisplay(DisplayFlag::kBlackBoxButton) ? 3
                                                     : e.cancelButton() == 1                    ? 2
                                                                                                : 1);
  // kPictureButton is tested first: a picture button has the pixel geometry bit as well and would
  // otherwise show as choice 3.
  d.setChoice(data::ActionCardObject::kStyle, e.hasStyle(StyleFlag::kPictureButton)   ? 2
                                              : e.hasStyle(StyleFlag::kPixelGeometry) ? 3
                                                                                      : 1);
  d.setChoice(data::ActionCardObject::kBox, e.hasDisplay(DisplayFlag::kBox) ? 1 : 0);
  std::string name;
  for (;;) {
    drawDesign(s);
    if (!presentDialog(s.rt, d)) return false;
    name = d.text(data::ActionCardObject::kName);
    const Check c = checkName(s, name, true);
    if (c == Check::kCancel) return false;
    if (c == Check::kAgain) continue;
    break;
  }
  // The label item the button had, for the starting text.
  std::string oldText;
  if (s.altering) {
    const Card card = s.work.card();
    const CardObject old = card.object(s.alteringIndex);
    // Leading spaces are the centring put in for the former width; they are removed here and
    // worked out again for the new one.
    if (auto item = card.labelItemOf(old); item && item->kind() == BackgroundKind::Text) {
      oldText = std::string(item->label(0));
      while (!oldText.empty() && oldText.front() == ' ') oldText.erase(oldText.begin());
    }
  }
  e.setName(name);
  if (link) {
    setBit(e.displayFlags(), DisplayFlag::kSameFileLink, d.choice(data::ActionCardObject::kLinkTarget) == 2);
  } else {
    const int role = d.choice(data::ActionCardObject::kButtonRole);
    // The role is spread over a field and a flag; both are written each time, so changing from one
    // role to another leaves nothing of the first.
    e.cancelButton() = role == 2 ? 1 : 0;
    setBit(e.displayFlags(), DisplayFlag::kBlackBoxButton, role == 3);
  }
  const int style = std::clamp(d.choice(data::ActionCardObject::kStyle), 1, 3);
  e.displayFlags() = uint8_t(e.displayFlags() | DisplayFlag::kHasStyle);
  // Style 1 has neither bit, style 2 both, style 3 pixel geometry alone.
  setBit(e.styleFlags(), StyleFlag::kPixelGeometry, style != 1);
  setBit(e.styleFlags(), StyleFlag::kPictureButton, style == 2);
  setBit(e.displayFlags(), DisplayFlag::kBox, d.choice(data::ActionCardObject::kBox) == 1);
  if (style == 2) {
    // The picture, placed by moving, is the button: its label item and its place.
    const uint8_t labelFlags = uint8_t(ItemFlag::kLabel | (link ? ItemFlag::kLinkLabel : 0));
    std::vector<uint8_t> item;
    int width = 0, height = 0;
    if (s.altering) {
      const Card card = s.work.card();
      if (auto old = card.labelItemOf(card.object(s.alteringIndex)); old && old->kind() == BackgroundKind::Picture) {
        // An altered picture button keeps its picture and its place.
        item.assign(old->bytes().begin(), old->bytes().end());
        // Of the old item flags only the embedded bit survives, as it tells how the picture is
        // stored; the label flags are set afresh for this kind of button.
        item[1] = uint8_t((item[1] & ItemFlag::kEmbedded) | labelFlags);
        made.record = s.editing;
        made.label = item;
        return true;
      }
    }
    // Reached when adding, and when an altered button had no picture before. The chooser does the
    // placing itself, so place and its overlap question are not used here.
    if (!chooseBackgroundPicture(s, labelFlags, item, width, height)) return false;
    // The position is read from the new item, at bytes 4 and 6, so that the pressable area lies
    // exactly on the picture.
    e.xPixels() = loadLE<uint16_t>(&item[4]);
    e.yPixels() = loadLE<uint16_t>(&item[6]);
    e.widthPixels() = uint16_t(width);
    e.heightPixels() = uint16_t(height);
    made.record = s.editing;
    made.label = item;
    return true;
  }
  if (style == 3) {
    // A button that already had pixel geometry keeps its numbers as they are. This style makes no
    // label item, so made.label stays empty.
    if (!wasPixels) {
      // A new one starts as a pixel at the origin; a regular one keeps its place.
      const bool isNew = !s.altering;
      e.xPixels() = uint16_t(isNew ? 0 : oldPixels.xPixels);
      e.yPixels() = uint16_t(isNew ? 0 : oldPixels.yPixels);
      e.widthPixels() = uint16_t(isNew ? 1 : oldPixels.widthPixels);
      e.heightPixels() = uint16_t(isNew ? 1 : oldPixels.heightPixels);
    }
    if (!place(s, MarkMode::kPixels)) return false;
    made.record = s.editing;
    return true;
  }
  // Regular: the text, its width, and the label item.
  std::string text = !oldText.empty() ? oldText : name;
  for (;;) {
    drawDesign(s);
    const std::optional<int> b =
        promptLine(s.rt, "Enter the text for the button:", text, kMaxButtonWidth, {"Continue", "Cancel"});
    if (!b || *b == 1) return false;
    const size_t first = text.find_first_not_of(' ');
    // Trimmed at both ends, so that the width counts only the text itself; a line of nothing but
    // spaces becomes empty and is refused.
    text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (!text.empty()) break;
    if (designerMessage(s.rt, 16, MessageButtons::kTryAgainCancel) != 0) return false;
  }
  // The record holds the width plus 2. A stored 14 gives 12 to start with, a new text of 20 raises
  // that to 20, and a button that is new or was in pixels starts at the length of its text.
  const int startWidth = s.altering && !wasPixels ? std::max<int>(0, e.width() - 2) : 0;
  const std::optional<int> width = buttonWidth(s, text, std::max(startWidth, int(text.size())));
  if (!width) return false;
  // Spaces on the left centre the text, as in the preview: 4 letters in a width of 12 get 4.
  const std::string label = std::string(size_t((*width - int(text.size())) / 2), ' ') + text;
  // A regular button is placed in cells, one item of width + 2 by 2.
  e.styleFlags() = uint8_t(e.styleFlags() & ~(StyleFlag::kPixelGeometry | StyleFlag::kPictureButton));
  // The cell fields meant nothing while the button was in pixels, so its place is converted at 8
  // pixels to a cell, rounded down: pixel 100 becomes column 12.
  if (wasPixels) {
    e.column() = uint8_t(oldPixels.xPixels / 8);
    e.row() = uint8_t(oldPixels.yPixels / 8);
  }
  e.width() = uint8_t(*width + 2);
  e.height() = 2;
  e.columns() = 1;
  e.count() = 1;
  // Only the position is open, as the size follows from the width just chosen. Record and label
  // are handed over after this, so cancelling here leaves made without either.
  if (!place(s, MarkMode::kPositionOnly)) return false;
  made.record = s.editing;
  made.label = buttonLabelItem(label, link);
  return true;
}

}  // namespace tv::designer

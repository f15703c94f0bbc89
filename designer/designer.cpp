/*
 * Runs the interactive design of a card, either a new one or a change to the card an open cardfile
 * uses. Both entry points check their preconditions, then open a Session over a working block in
 * the arena, where a menu loop lets the user add, alter, erase and undo. Continue asks for the
 * name and options, then for the arrow buttons, and finishes the card. The real flags wait in the
 * session meanwhile, because the working card runs with its flags cleared. A finished block is
 * shrunk and handed on; otherwise it is dropped and the result says cancelled.
 */
#include "designer/designer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "cards/card_builder.h"
#include "cards/card_display.h"
#include "data/designer_cards.h"
#include "designer/design_ui.h"
#include "designer/messages.h"
#include "designer/placing.h"
#include "designer/private/session.h"
#include "designer/working_card.h"
#include "dialogs/picture_format.h"
#include "platform/bytes.h"
#include "runtime/runtime.h"
#include "runtime/windows.h"
#include "store/access.h"
#include "store/cardfile.h"
#include "store/format.h"

namespace tv::designer {

using namespace tv::cards;
namespace k = tv::driver;

namespace {

// Kept per runtime through rt.state, so the topic outlives a single design session and can be
// asked for from outside with designerHelpTopic.
struct DesignerState {
  int16_t helpTopic = 0;
};

constexpr char kFirstArrowGlyphs[] = "\x6F\xB2\xB3\xB4\xB4";
constexpr char kSecondArrowGlyphs[] = "\x6F\xB4\xB4\xB5\xB6";
constexpr int kArrowWidthCells = 8, kArrowHeightCells = 2;

// The defaults stand when a picture's data is missing or cannot be read, so such an item still has
// an area to frame and click.
struct PixelSize {
  int width = 16, height = 16;
};
// A background picture's size: an embedded picture's data says it; a
// picture referenced in a file by its region's corners.
PixelSize pictureSize(const BackgroundItem& item) {
  const std::span<uint8_t> bytes = item.bytes();
  PixelSize size;
  if (item.itemFlags() & ItemFlag::kEmbedded) {
    // The descriptor offset must lie inside the item before subspan is taken, since subspan with
    // an offset past the end is undefined.
    if (bytes.size() > dialogs::kItemInlineDescriptorOffset)
      if (const auto data = dialogs::inlinePictureOf(bytes.subspan(dialogs::kItemInlineDescriptorOffset));
          !data.empty()) {
        // The height comes first and the width second, both little-endian 16-bit values.
        size.height = loadLE<uint16_t>(&data[0]);
        size.width = loadLE<uint16_t>(&data[2]);
      }
  } else if (bytes.size() > dialogs::kItemReferenceDescriptorOffset) {
    if (const auto ref = dialogs::referenceOf(bytes.subspan(dialogs::kItemReferenceDescriptorOffset))) {
      const dialogs::PictureRect r = ref->rect.normalised();
      size.height = r.lastLine - r.firstLine + 1;
      size.width = r.lastColumn - r.firstColumn + 1;
    }
  }
  // A zero or huge size from the data is brought into 1 to 640 by 1 to 480, so that the last
  // pixel, start + size - 1, never falls before the first.
  size.width = std::clamp(size.width, 1, 640);
  size.height = std::clamp(size.height, 1, 480);
  return size;
}

// The labels of the "Design A Card" menu, centred on 12 cells.
constexpr std::string_view kMenuLabels[] = {"  Continue",   " Add Object", "Alter Object",
                                            "Erase Object", "   Cancel",   "    Undo"};
// Numbered from 1 in the order of kMenuLabels, so an entry minus one is both its label index and
// its button number. Reordering one list means reordering the other.
enum MenuEntry { kContinue = 1, kAdd, kAlter, kErase, kCancel, kUndo };
constexpr int kMenuEntries = 6;
// The design's earlier states Undo keeps (each at most a card's 32 KB).
constexpr size_t kMaxDesignUndoSteps = 16;

// The panel of the "Design A Card" menu: at the frame's right, or at its
// left when what was worked on last lies under the right one.
int menuPanelLeft(const Session& s) {
  const int off = s.offset();
  // The edges are inclusive, in the order top, left, bottom, right. The right panel takes columns
  // 62 to 77 and the left one 2 to 17, both 16 cells wide.
  const k::CellRect right{3 + off, 62, 22 + off, 77};
  return s.workedOn && overlaps(*s.workedOn, right) ? 2 : 62;
}

// Redraws the panel from scratch, so its side and the object count follow the last change. Returns
// a MenuEntry; Escape counts as Cancel, which leads to the discard question in runDesign.
std::optional<int> designMenu(Session& s) {
  k::Screen& sc = s.screen;
  const int off = s.offset();
  const int left = menuPanelLeft(s);
  sc.drawFramedBox({3 + off, left, 22 + off, left + 15});
  sc.drawText(4 + off, left + 2, "Design A Card");
  // How many objects the card has (it takes 127).
  const std::string count = "Objects: " + std::to_string(s.work.card().objectCount());
  // Centres the count in 14 cells: "Objects: 5" has 10 characters, so it starts 2 cells in. The
  // max keeps a longer text from starting left of the panel's inside.
  sc.drawText(5 + off, left + 1 + std::max(0, (14 - int(count.size())) / 2), count);
  std::vector<PushButton> buttons;
  // Undo, appended, sits closer under Cancel in the panel's last rows.
  for (int i = 0; i < kMenuEntries; ++i)
    buttons.push_back({7 + off + std::min(3 * i, 14), left + 1, 14, std::string(kMenuLabels[i])});
  // Buttons count from 0 and menu entries from 1, hence the minus one here and the plus one below.
  // The focus starts on the entry used last.
  const std::optional<int> chosen = chooseButton(s.rt, buttons, s.menuChoice - 1);
  return chosen ? std::optional<int>(*chosen + 1) : std::optional<int>(kCancel);
}

// Message 8 unless the card can grow by `bytes`.
bool roomFor(Session& s, size_t bytes, int message = 8) {
  // Callers must ask before they change the card, since a false answer is meant to leave the
  // design as it was.
  if (s.work.hasRoomFor(bytes)) return true;
  designerMessage(s.rt, message, MessageButtons::kCancel);
  return false;
}

// The chosen dialog fills `made`, which callers use only after true. The three number kinds share
// one dialog, as do the two button kinds. The false after the switch covers a kind value outside
// the enumeration.
bool runKindDialog(Session& s, ObjectKind kind, MadeObject& made) {
  switch (kind) {
    case ObjectKind::LongNumber:
    case ObjectKind::ShortNumber:
    case ObjectKind::DecimalNumber: return numberDialog(s, made);
    case ObjectKind::Text: return textDialog(s, made);
    case ObjectKind::CheckBoxes: return checkBoxesDialog(s, made);
    case ObjectKind::Picture: return pictureDialog(s, made);
    case ObjectKind::Button:
    case ObjectKind::LinkButton: return buttonDialog(s, made);
  }
  return false;
}

// The new object's value size, its label and record, for the size check.
size_t bytesOf(MadeObject& made) {
  // A CardObject works on the record's bytes in place, so `made` must outlive it.
  const CardObject o(made.record.data(), made.record.size());
  return kObjectRecordSize + made.label.size() + valueSizeOf(o);
}

// Room for one more item record (and a label), leaving the two arrow
// buttons their places in the item count.
bool itemRoomFor(const Card& c, int items) { return c.itemCount() + items + 2 <= kMaxItems; }

// "Label it with its name": the name and a colon as background text left
// of the placed object, two cells clear of its box (above it when the left
// has no room); none when it fits neither place.
void addNameLabel(Session& s, const MadeObject& made) {
  if (!made.labelWithName) return;
  // Works on a copy of the record, which is only read here for the name and the box.
  ObjectBytes record = made.record;
  const CardObject o(record.data(), record.size());
  const std::string text = std::string(o.name()) + ":";
  const int length = int(text.size());
  const CellRect at = objectCells(o);
  // With the name "Age" the text is "Age:", 4 long. A box at column 10 puts it at 10 - 4 - 2 = 4,
  // so columns 8 and 9 stay clear. A box at column 3 gives -3, and the text goes to column 3 of
  // the row above instead.
  int column = at.column - length - 2, row = at.row;
  if (column < 0) {
    column = at.column;
    row = at.row - 1;
  }
  // The label is an extra, so when it does not fit it is left out without a message; the object
  // itself is already on the card. The size asked for exceeds the text by more than the closing
  // carriage return added below.
  if (row < 0 || !s.work.hasRoomFor(text.size() + BackgroundItem::kTextHeaderSize + 2) ||
      !itemRoomFor(s.work.card(), 1))
    return;
  s.work.addBackground(textItem(0, column, row, length, 1, text + "\r"));
}

// Reached from the type question in addObject. Button 0 is text, 1 a picture and 2 Cancel. The 0
// passed to both helpers stands where alterObject passes the offset of an existing item.
void addBackground(Session& s) {
  recordTopic(s, DesignerTopic::kObjectMenu);
  const std::optional<int> kind =
      askQuestion(s.rt, {5, 10, 19, 69}, {"What kind of background would you like to add?"}, 6, 12,
                  {{11, 18, 14, "    Text"}, {11, 35, 14, "  Picture"}, {11, 52, 14, "   Cancel"}});
  drawDesign(s);
  if (!kind || *kind == 2) return;
  if (!itemRoomFor(s.work.card(), 1)) {
    designerTone(s.rt);
    designerTone(s.rt);
    return;
  }
  if (*kind == 1) {
    std::vector<uint8_t> picture;
    int width = 0, height = 0;
    if (chooseBackgroundPicture(s, 0, picture, width, height)) s.work.addBackground(picture);
    drawDesign(s);
    return;
  }
  std::vector<uint8_t> item;
  // The dialog builds the whole item first, so its real size can be checked before anything on the
  // card changes.
  if (!backgroundTextDialog(s, 0, item)) return;
  if (!roomFor(s, item.size())) return;
  s.work.addBackground(item);
}

// Works in two stages: the kind's dialog turns a template into a finished record in `made`, and
// only then is the card changed. Cancelling or running out of room before that adds nothing.
void addObject(Session& s) {
  // Two item records are asked for, the object and a possible label, on top of the two places
  // itemRoomFor keeps back for the arrows. A tone is the only answer when they are not there.
  if (s.work.card().objectCount() >= kMaxObjects || !itemRoomFor(s.work.card(), 2)) {
    designerTone(s.rt);
    designerTone(s.rt);
    return;
  }
  recordTopic(s, DesignerTopic::kObjectMenu);
  static constexpr std::string_view kTypes[] = {"    Number", "     Text",   "  Check  Boxes",
                                                "   Picture", "    Button",  " Link Button",
                                                "  BlackBox", " Background", "    Cancel"};
  std::vector<PushButton> buttons;
  // Lays the nine types out in three columns and three rows. Number 4, Button, goes to row 9 + 3 =
  // 12 and column 13 + 19 = 32.
  for (int i = 0; i < 9; ++i) buttons.push_back({9 + 3 * (i / 3), 13 + 19 * (i % 3), 16, std::string(kTypes[i])});
  const std::optional<int> type =
      askQuestion(s.rt, {5, 10, 19, 69}, {"What type of object would you like:"}, 6, 12, buttons);
  drawDesign(s);
  // After this line and the next only 0 to 5 remain, which are exactly the indexes of kKinds. A
  // change to kTypes has to keep these numbers in step.
  if (!type || *type == 8 || *type == 6) return;  // Cancel, Escape; a BlackBox adds nothing
  if (*type == 7) return addBackground(s);
  static constexpr ObjectKind kKinds[] = {ObjectKind::ShortNumber, ObjectKind::Text,   ObjectKind::CheckBoxes,
                                          ObjectKind::Picture,     ObjectKind::Button, ObjectKind::LinkButton};
  const ObjectKind kind = kKinds[*type];
  // The template goes into the session because the dialogs work from there. `altering` and
  // `alteringIndex` are reset so that they treat it as a new object, not as one already on the
  // card.
  s.editing = objectTemplate(kind);
  s.altering = false;
  s.alteringIndex = -1;
  CardObject e = s.editingObject();
  // A new value goes behind the values already there, and a new label behind the present
  // background bytes. Both offsets are taken from the card as it stands, so the card must not
  // change between here and the add below.
  if (kind != ObjectKind::Button) e.valueOffset() = s.work.valueAreaBytes();
  if (kind == ObjectKind::Text || kind == ObjectKind::CheckBoxes || kind == ObjectKind::Button ||
      kind == ObjectKind::LinkButton)
    e.labelOffset() = s.work.backgroundBytes();
  MadeObject made;
  const bool ok = runKindDialog(s, kind, made);
  drawDesign(s);
  if (!ok) return;
  // Byte 1 of the record holds the display flags; a list that does not fit gets its own message,
  // 48, instead of the general 8.
  if (!roomFor(s, bytesOf(made), made.record[1] & DisplayFlag::kList ? 48 : 8)) return;
  s.work.addObject(made.record, made.label);
  // Remembers the cells just used, so that the menu panel moves to the left side when it would
  // cover them.
  s.workedOn = screenCellsOf(CardObject(made.record.data(), made.record.size()));
  // Comes after the object is added, so its room check already counts the object's own bytes.
  addNameLabel(s, made);
}

// Alter and Erase first choose an item: an object (by name) or a background
// item (by its place on the card). -1 for none; `background` says which.
std::optional<int> chooseItem(Session& s, bool& background) {
  // The result is an object index when `background` is false and an index among the background
  // items when it is true; the two numberings are separate. No choice gives an empty optional.
  const Card c = s.work.card();
  if (c.itemCount() == 0) {
    designerTone(s.rt);
    designerTone(s.rt);
    return std::nullopt;
  }
  const bool objects = c.objectCount() > 0, items = c.backgroundItemCount() > 0;
  // With only one sort of item on the card there is nothing to ask, and this default already names
  // the right sort.
  background = !objects;
  if (objects && items) {
    const std::optional<int> a = askQuestion(s.rt, {8, 15, 16, 64}, {"Would you like to alter the card's background?"},
                                             10, 17, {{13, 24, 12, "    Yes"}, {13, 42, 12, "    No"}});
    drawDesign(s);
    if (!a) return std::nullopt;
    background = *a == 0;
  }
  if (!background) {
    const std::optional<int> chosen = chooseObjectByName(s.rt, c);
    drawDesign(s);
    return chosen;
  }
  // Background items that belong to no object, each chosen where it lies.
  struct Spot {
    int index;
    k::CellRect cells;
  };
  std::vector<Spot> spots;
  int index = 0;
  for (BackgroundItem item : c.backgroundItems()) {
    // Counted before the skip below, so labels and option texts use up numbers too. With a label
    // at 0 and a free text at 1, the text's spot keeps index 1, the number backgroundOffsetOf is
    // later given.
    const int i = index++;
    // Labels and option texts belong to an object and change with it, so they are not offered
    // here.
    if (item.itemFlags() & (ItemFlag::kLabel | ItemFlag::kOptionText)) continue;
    if (item.kind() == BackgroundKind::Text) {
      const int top = kOriginRow + item.row(), left = kOriginColumn + item.column();
      // The maxima keep a text of height 0 or width 0 or 1 selectable, as an area one row high and
      // two columns wide.
      spots.push_back(
          {i, {top, left, top + std::max<int>(1, item.height()) - 1, left + std::max<int>(2, item.width()) - 1}});
    } else {
      const PixelSize size = pictureSize(item);
      const int x = kOriginColumn * 8 + item.xPixels(), y = kOriginRow * 8 + item.yPixels();
      // Pixels become inclusive cells by dividing the first and last pixel by 8. A picture 16 wide
      // at pixel 20 ends at pixel 35 and so covers cells 2 to 4, three cells although it is only
      // two wide.
      spots.push_back({i, {y / 8, x / 8, (y + size.height - 1) / 8, (x + size.width - 1) / 8}});
    }
  }
  // Happens when the background consists only of labels and option texts.
  if (spots.empty()) {
    designerMessage(s.rt, 43, MessageButtons::kContinue);
    drawDesign(s);
    return std::nullopt;
  }
  const std::string_view prompt = " Use Tab or the mouse to select the desired background object ";
  s.screen.drawText(2, 40 - int(prompt.size()) / 2, prompt);
  // The items stay readable: the focus frame goes round each in turn.
  k::Screen& sc = s.screen;
  int focus = 0;
  // The loop calls this again at the same spot to take a frame off before the focus moves, so the
  // calls must stay paired. Enter breaks out without the second call, and drawDesign then repaints
  // the screen.
  auto frame = [&](int i) {
    const k::CellRect& r = spots[size_t(i)].cells;
    sc.drawFocusFrame(r.left * 8, r.top * 8, r.widthCells() * 8, r.heightCells() * 8);
  };
  frame(focus);
  sc.showPointer();
  for (;;) {
    const k::InputEvent e = sc.nextInput();
    // A Quit event leaves like Escape, so the loop cannot hold up the program's end.
    if (e.kind == k::InputKind::Quit || (e.kind == k::InputKind::Key && e.key == k::kKeyEsc)) {
      frame(focus);
      drawDesign(s);
      return std::nullopt;
    }
    if (e.kind == k::InputKind::Key && e.key == k::kKeyEnter) break;
    if (e.kind == k::InputKind::Key && (e.key == k::kKeyTab || e.key == k::kKeyShiftTab)) {
      frame(focus);
      const int n = int(spots.size());
      // Wraps both ways. Adding n before subtracting keeps the remainder from going negative: with
      // 3 spots, Shift-Tab from 0 gives (0 + 3 - 1) % 3 = 2.
      focus = e.key == k::kKeyTab ? (focus + 1) % n : (focus + n - 1) % n;
      frame(focus);
    }
    if (e.kind == k::InputKind::MouseRelease) {
      // Where items overlap, the earliest in background order is taken. A click outside the spots
      // is ignored and the choice goes on.
      const auto hit = std::find_if(spots.begin(), spots.end(), [&](const Spot& spot) {
        return spot.cells.contains(e.yPixels / 8, e.xPixels / 8);
      });
      if (hit != spots.end()) {
        frame(focus);
        focus = int(hit - spots.begin());
        break;
      }
    }
  }
  drawDesign(s);
  return spots[size_t(focus)].index;
}

// A background picture keeps its picture when altered: it is moved.
void movePicture(Session& s, size_t at) {
  // The item refers to bytes inside the working card, so the two assignments below change the
  // design directly. The item's length stays the same, and no room check is needed.
  const BackgroundItem item = s.work.card().backgroundItemAt(at);
  const PixelSize size = pictureSize(item);
  const int x = kOriginColumn * 8 + item.xPixels(), y = kOriginRow * 8 + item.yPixels();
  MarkedArea area;
  drawDesign(s);
  const bool placed = markArea(s.rt, MarkMode::kStartGiven | MarkMode::kPixels | MarkMode::kPositionOnly,
                               {x, y, x + size.width - 1, y + size.height - 1}, 1, 1, area);
  if (placed) {
    item.xPixels() = uint16_t(area.xPixels);
    item.yPixels() = uint16_t(area.yPixels);
  }
  drawDesign(s);
}

// An item is rebuilt in a dialog and swapped in only after it is accepted and fits, so backing out
// leaves the card unchanged. Background pictures take the shorter way through movePicture.
void alterObject(Session& s) {
  recordTopic(s, DesignerTopic::kAlterObject);
  bool background = false;
  const std::optional<int> chosen = chooseItem(s, background);
  if (!chosen) return;
  if (background) {
    const size_t at = s.work.backgroundOffsetOf(*chosen);
    if (s.work.card().backgroundItemAt(at).kind() == BackgroundKind::Picture) return movePicture(s, at);
    std::vector<uint8_t> item;
    if (!backgroundTextDialog(s, at, item)) return;
    const size_t oldLength = s.work.card().backgroundItemAt(at).length();
    // The old item's bytes are freed by the change, so only growth needs room: from 30 to 40 bytes
    // asks for 10, and a shorter text asks for none. The old length has to be read before the
    // removal.
    if (item.size() > oldLength && !roomFor(s, item.size() - oldLength)) return;
    s.work.removeBackground(at);
    s.work.addBackground(item);
    return;
  }
  const CardObject o = s.work.card().object(*chosen);
  std::memcpy(s.editing.data(), o.data(), kObjectRecordSize);
  // Without kHasStyle, bytes 2 to 5 of the record do not hold a style, so they are cleared before
  // the dialog sees them.
  if (!(o.displayFlags() & DisplayFlag::kHasStyle)) std::fill(s.editing.begin() + 2, s.editing.begin() + 6, uint8_t(0));
  s.altering = true;
  // Tells the dialogs which object is being edited, as against the -1 of a new one. `altering` is
  // cleared again right after the dialog, whatever its answer.
  s.alteringIndex = *chosen;
  MadeObject made;
  const bool ok = runKindDialog(s, o.kind(), made);
  s.altering = false;
  drawDesign(s);
  if (!ok) return;
  const size_t before = s.work.bytesOwnedBy(*chosen);
  // The record keeps its fixed size, so it is taken out of the sum and just the label and value
  // bytes are compared with what the object owned before.
  const size_t after = bytesOf(made) - kObjectRecordSize;
  if (after > before && !roomFor(s, after - before, made.record[1] & DisplayFlag::kList ? 48 : 8)) return;
  s.work.replaceObject(*chosen, made.record, made.label);
  s.workedOn = screenCellsOf(CardObject(made.record.data(), made.record.size()));
  addNameLabel(s, made);
}

// What Erase Object asks before an item goes, naming it.
std::string eraseQuestion(const Card& c, bool background, int index, size_t itemOffset) {
  if (!background) return "Erase the object \"" + std::string(c.object(index).name()) + "\"?";
  const BackgroundItem item = c.backgroundItemAt(itemOffset);
  if (item.kind() != BackgroundKind::Text) return "Erase this background picture?";
  std::string_view text = item.text();
  // Shows the first line, at most 24 characters. When there is no carriage return, find gives
  // npos, the largest size, and the minimum becomes 24.
  text = text.substr(0, std::min(text.find('\r'), size_t(24)));
  return "Erase the background text \"" + std::string(text) + "\"?";
}

void eraseObject(Session& s) {
  bool background = false;
  const std::optional<int> chosen = chooseItem(s, background);
  if (!chosen) return;
  const size_t at = background ? s.work.backgroundOffsetOf(*chosen) : 0;
  // The check applies only when an existing design is changed. An object the black box uses is
  // then kept, and message 38 is shown instead of the question.
  if (!background && s.changing && s.work.blackBoxUses(*chosen, true)) {
    designerMessage(s.rt, 38, MessageButtons::kContinue);
  } else if (askYes(s, eraseQuestion(s.work.card(), background, *chosen, at))) {
    if (background) s.work.removeBackground(at);
    else s.work.eraseObject(*chosen);
  }
  drawDesign(s);
}

// A link button does not count, nor do the arrow buttons; at least one plain button must be there
// before the design can be finished.
bool hasExitButton(const Card& c) {
  for (CardObject o : c.objects())
    if (o.kind() == ObjectKind::Button && !o.hasDisplay(DisplayFlag::kArrowButton)) return true;
  return false;
}

// The card dialog: the card's name and its two options.
bool cardDialog(Session& s) {
  recordTopic(s, DesignerTopic::kCardDialog);
  const cards::DialogCard d(s.rt, data::dialogCard(data::DialogCardName::kCardCard));
  if (!d.ok()) return false;
  const Card c = s.work.card();
  d.setText(data::CardCardObject::kName, c.name());
  // The options come from the session because makeWorking has cleared the card's own flags.
  d.setChecked(data::CardCardObject::kOptions, 1, s.savedFlags & CardFlag::kAutoSelect);
  d.setChecked(data::CardCardObject::kOptions, 2, s.savedFlags & CardFlag::kPutInBox);
  // The dialog card is built and filled before the loop, so a retry shows what the user typed and
  // not the starting values again.
  for (;;) {
    drawDesign(s);
    if (!presentDialog(s.rt, d)) return false;
    const std::string name = d.text(data::CardCardObject::kName);
    if (name.empty()) {
      if (designerMessage(s.rt, 16, MessageButtons::kTryAgainCancel) != 0) return false;
      continue;
    }
    if (nameTaken(c, name, -1)) {
      if (designerMessage(s.rt, 14, MessageButtons::kTryAgainCancel) != 0) return false;
      continue;
    }
    // Written straight to the working card, so the name stays when a later step returns to the
    // menu.
    c.setName(name);
    // Both bits are cleared first so that an unticked box really turns its option off; the other
    // flags are left alone.
    s.savedFlags = uint8_t(s.savedFlags & ~(CardFlag::kAutoSelect | CardFlag::kPutInBox));
    if (d.checked(data::CardCardObject::kOptions, 1)) s.savedFlags |= CardFlag::kAutoSelect;
    if (d.checked(data::CardCardObject::kOptions, 2)) s.savedFlags |= CardFlag::kPutInBox;
    return true;
  }
}

// The pair is column first, then row. The label stays empty; the glyphs are drawn separately.
ObjectBytes arrowTemplate(std::pair<int, int> cell) {
  ObjectBytes r{};
  CardObject o(r.data(), r.size());
  o.setKind(ObjectKind::Button);
  o.displayFlags() = uint8_t(DisplayFlag::kNotEditable | DisplayFlag::kArrowButton);
  o.column() = uint8_t(cell.first);
  o.row() = uint8_t(cell.second);
  o.width() = kArrowWidthCells;
  o.height() = kArrowHeightCells;
  o.columns() = 1;
  o.count() = 1;
  return r;
}

// The last column an arrow button can start at inside the design area.
constexpr int lastArrowColumn() { return 76 - kOriginColumn - kArrowWidthCells + 1; }

// Where a new design's first arrow starts: at the left, on the first row
// below everything on the card (the last rows that still take it when the
// card reaches the bottom).
std::pair<int, int> firstFreeArrowCell(const Session& s) {
  // The last row at which both arrow rows fit above the bottom frame. On 25 rows the frame is at
  // screen row 24, so an arrow may start at 25 - 2 - 2 + 1 = 22 and cover 22 and 23.
  const int lastRow = s.rows - 2 - kOriginRow - kArrowHeightCells + 1;
  const int row = std::clamp(designExtentCells(s.work.card()).heightCells, 0, std::max(0, lastRow));
  return {0, row};
}

// The arrow question and, for "Yes", both arrows placed. False returns to
// the menu.
bool placeArrows(Session& s) {
  drawDesign(s);
  const std::optional<int> a =
      askQuestion(s.rt, {8, 15, 17, 64},
                  {"When cardfiles are displayed within TALLYV,", "arrows are used to move among the cards.",
                   "Would you like these arrow buttons?"},
                  10, 18, {{14, 24, 12, "    Yes"}, {14, 42, 12, "    No"}});
  drawDesign(s);
  if (!a) return false;
  // "No" is an answer, not a cancel: the flag goes and finishing carries on without arrows.
  if (*a == 1) {
    s.savedFlags = uint8_t(s.savedFlags & ~CardFlag::kArrowButtons);
    return true;
  }
  // When the design already had arrows, both start from their old places; otherwise these are
  // worked out here and in the loop.
  ArrowPositions at = s.arrows;
  if (!at.present) at.cells[0] = firstFreeArrowCell(s);
  std::array<ObjectBytes, 2> arrows{arrowTemplate(at.cells[0]), arrowTemplate(at.cells[1])};
  for (int i = 0; i < 2; ++i) {
    CardObject o(arrows[size_t(i)].data(), kObjectRecordSize);
    if (i == 1) {
      // A new second arrow starts beside the first, where that one went.
      if (!at.present) {
        const CardObject first(arrows[0].data(), kObjectRecordSize);
        // A first arrow at column 10 puts the second at 10 + 8 + 2 = 20, two cells clear of it.
        // Near the right edge the minimum holds it inside the frame.
        o.column() = uint8_t(std::min(int(first.column()) + kArrowWidthCells + 2, lastArrowColumn()));
        o.row() = first.row();
      }
      // The first arrow shows where it went while the second is placed.
      const CardObject first(arrows[0].data(), kObjectRecordSize);
      s.screen.drawPushButton(kOriginRow + first.row(), kOriginColumn + first.column(), 6, kFirstArrowGlyphs, true);
      s.work.card().modeFlags() = uint8_t(s.work.card().modeFlags() | ModeFlag::kArrowsShown);
    }
    const bool placed = placeObject(s.rt, MarkMode::kPositionOnly, o);
    // The mode flag is needed only while the second arrow is being placed, so it is cleared before
    // the answer is looked at and no exit can leave it set.
    s.work.card().modeFlags() = uint8_t(s.work.card().modeFlags() & ~ModeFlag::kArrowsShown);
    if (!placed) {
      drawDesign(s);
      return false;
    }
    if (i == 1) s.screen.drawPushButton(kOriginRow + o.row(), kOriginColumn + o.column(), 6, kSecondArrowGlyphs, true);
  }
  // Nothing is added until both places are settled, so Escape at the second arrow leaves the card
  // with none. They become the last two objects, which continueDesign counts on when it takes them
  // off again.
  for (const ObjectBytes& r : arrows) s.work.addObject(r, {});
  s.savedFlags |= CardFlag::kArrowButtons;
  return true;
}

// kMenu goes on designing; the other two end the run, with the card kept or dropped.
enum class Finish { kMenu, kFinished, kCancelled };

// The card as it is while designed: no flags, empty links shown, at the
// design's origin.
void makeWorking(const Card& w) {
  // The caller must already have saved any flags worth keeping, or read them from the card, since
  // this wipes them.
  w.flags() = 0;
  w.modeFlags() = ModeFlag::kShowEmptyLinks;
  w.column() = kOriginColumn;
  w.row() = kOriginRow;
}

// Runs the closing steps in order and goes back to the menu as soon as one is turned down. The
// exception is a design without objects, which ends the whole run as cancelled.
Finish continueDesign(Session& s) {
  const Card c = s.work.card();
  if (c.objectCount() == 0) {
    designerNotice(s.rt, "\r\rThere is nothing to save: this design\rhas no objects yet.\r");
    return Finish::kCancelled;
  }
  if (!hasExitButton(c)) {
    designerMessage(s.rt, 18, MessageButtons::kContinue);
    return Finish::kMenu;
  }
  c.itemCount() = uint8_t(c.objectCount() + c.backgroundItemCount());
  if (!cardDialog(s)) return Finish::kMenu;
  if (!placeArrows(s)) return Finish::kMenu;
  // Puts the saved flags back into the card, so it has to follow the two dialogs that change them
  // and precede the confirm hook, which is given the finished card.
  s.work.finish(s.savedFlags, s.savedModeFlags);
  const auto& confirm = designerHooks(s.rt).confirmFinish;
  // The hook is asked only when an existing design is changed. A new card, or a runtime without
  // the hook, is finished at once.
  if (!s.changing || !confirm || confirm(s.rt, s.work.card())) return Finish::kFinished;
  // Back to the design: the arrows come off again and the card is the
  // working card once more.
  const Card w = s.work.card();
  // The flag must be read before makeWorking clears it. The last object is erased twice because
  // the count drops in between: with 7 objects, 6 goes and then 5.
  if (w.hasFlag(CardFlag::kArrowButtons)) {
    s.work.eraseObject(w.objectCount() - 1);
    s.work.eraseObject(w.objectCount() - 1);
  }
  makeWorking(w);
  return Finish::kMenu;
}

// The run itself on a started working card: true when finished.
bool runDesign(Session& s) {
  makeWorking(s.work.card());
  std::vector<std::vector<uint8_t>> undoSteps;
  for (;;) {
    drawDesign(s);
    const int choice = designMenu(s).value_or(kCancel);
    drawDesign(s);
    // Cancel is not remembered, so after a declined discard the focus returns to the entry used
    // before it.
    if (choice != kCancel) s.menuChoice = choice;
    switch (choice) {
      case kContinue:
        switch (continueDesign(s)) {
          case Finish::kFinished: return true;
          case Finish::kCancelled: return false;
          case Finish::kMenu: break;
        }
        break;
      case kAdd:
      case kAlter:
      case kErase: {
        // The design as it was, for Undo (only a change is a step).
        std::vector<uint8_t> before(s.work.bytes().begin(), s.work.bytes().end());
        if (choice == kAdd) addObject(s);
        else if (choice == kAlter) alterObject(s);
        else eraseObject(s);
        // Comparing the bytes finds real changes whichever way the action ended, so a cancelled
        // dialog does not use up an undo step.
        if (!std::ranges::equal(before, s.work.bytes())) {
          // At 16 steps the oldest is dropped to make room, so the last 16 changes can be taken
          // back.
          if (undoSteps.size() >= kMaxDesignUndoSteps) undoSteps.erase(undoSteps.begin());
          undoSteps.push_back(std::move(before));
        }
        break;
      }
      case kUndo:
        // The last Add, Alter or Erase of this run taken back.
        if (undoSteps.empty() || !s.work.restore(undoSteps.back())) {
          designerTone(s.rt);
        } else {
          undoSteps.pop_back();
          // The remembered cells may belong to something that has just been undone, so the panel
          // goes back to its usual side.
          s.workedOn.reset();
        }
        break;
      default:
        // Work is not thrown away unasked.
        if (s.work.card().objectCount() == 0 || s.screen.quitting() || askYes(s, "Discard this design?")) return false;
        break;
    }
  }
}

platform::ArenaRef obtainWorkingBlock(runtime::Runtime& rt) {
  return runtime::allocateParagraphs(rt, kWorkingBlockParagraphs);
}

void shrinkToCard(runtime::Runtime& rt, platform::ArenaRef block, const Card& c) {
  // Sizes are in paragraphs of 16 bytes, and the plus one covers the remainder: 1000 bytes give 62
  // + 1 = 63 paragraphs, or 1008 bytes. An exact multiple gets one paragraph more than it needs.
  rt.arena().resizeInPlace(block, uint32_t(c.totalSize() / 16 + 1));
}

// What the screen showed under the design frame, put back whichever way
// the run ends.
class ScreenKept {
 public:
  // Covers the screen from row 1 down, as row 0 is not touched by drawDesign either. The area is
  // sized before saveRect fills it, and saved_ stays false if saving fails, so the destructor then
  // restores nothing.
  explicit ScreenKept(k::Screen& screen)
      : screen_(screen), rect_{1, 0, screen.metrics().rows - 1, screen.metrics().columns - 1} {
    area_.resize(screen.saveBytesFor(rect_.widthCells(), rect_.heightCells()));
    saved_ = screen.saveRect(rect_, area_);
  }
  ~ScreenKept() {
    if (saved_) screen_.restoreRect(area_);
  }
  // A copy would put the saved screen back a second time, possibly over newer output.
  ScreenKept(const ScreenKept&) = delete;
  ScreenKept& operator=(const ScreenKept&) = delete;

 private:
  k::Screen& screen_;
  k::CellRect rect_;
  std::vector<uint8_t> area_;
  bool saved_ = false;
};

// A design run on a fresh working block begun by `start`: the block, shrunk
// to the card, when finished; kNoRef (nothing kept) when not.
template <class Start>
platform::ArenaRef designInBlock(runtime::Runtime& rt, bool changing, Start start) {
  if (!rt.display()) return platform::kNoRef;
  // Owns the block until release, so each early return below gives it back. A failed allocation
  // ends here before the screen is touched.
  platform::ArenaBlock block(rt.arena(), obtainWorkingBlock(rt));
  if (!block) return platform::kNoRef;
  // Declared before the session and so destroyed after it: the old screen returns once the design
  // is over, on success and on cancel alike.
  const ScreenKept kept(*rt.display());
  Session s{rt, *rt.display(), WorkingCard(rt.arena().block(block.get()))};
  s.rows = rt.display()->metrics().rows;
  s.changing = changing;
  // A start that fails looks the same to the caller as a cancelled run. `start` must leave a valid
  // card in s.work, because runDesign draws it straight away.
  if (!start(s) || !runDesign(s)) return platform::kNoRef;
  shrinkToCard(rt, block.get(), s.work.card());
  // From here the caller owns the block and has to attach it, hand it on or free it.
  return block.release();
}

}  // namespace

DesignerHooks& designerHooks(runtime::Runtime& rt) { return rt.state<DesignerHooks>(); }
int16_t designerHelpTopic(runtime::Runtime& rt) { return rt.state<DesignerState>().helpTopic; }

// Stores the topic first and then tells the hook, if one is set, so a hook that asks
// designerHelpTopic gets the new value.
void recordTopic(Session& s, int16_t topic) {
  s.rt.state<DesignerState>().helpTopic = topic;
  if (const auto& set = designerHooks(s.rt).setHelpTopic) set(s.rt, topic);
}

// Repaints everything below row 0 from the working card, which also wipes dialogs, the menu panel
// and focus frames; callers use it for that after each question. The names go on last, over the
// drawn card.
void drawDesign(Session& s) {
  k::Screen& sc = s.screen;
  const int last = s.rows - 1;
  sc.setInverse(false);
  sc.clearCells({1, 0, last, 79});
  sc.drawFramedBox({2, 2, last, 77});
  constexpr std::string_view kTitle = " Design A Card ";
  sc.setInverse(true);
  sc.drawText(2, 40 - int(kTitle.size()) / 2, kTitle);
  sc.setInverse(false);
  const Card c = s.work.card();
  drawCard(s.rt, c);
  // Empty texts and pictures show nothing of their own: their names, greyed,
  // tell the objects apart while designing.
  sc.setDimmed(true);
  for (CardObject o : c.objects()) {
    if (o.hasDisplay(DisplayFlag::kInvisible) || o.name().empty()) continue;
    if (o.kind() != ObjectKind::Text && o.kind() != ObjectKind::Picture) continue;
    const PixelRect p = objectPixels(o);
    const int row = c.row() + p.yPixels / 8, column = c.column() + p.xPixels / 8;
    // Two cells are left for a scroll bar: an object 80 pixels wide with one shows 10 - 2 = 8
    // characters of its name. At least one is always asked for.
    const int width = std::max(1, p.widthPixels / 8 - (o.hasScrollBar() ? 2 : 0));
    sc.drawText(row, column, o.name().substr(0, size_t(width)));
  }
  sc.setDimmed(false);
}

bool overlaps(const k::CellRect& a, const k::CellRect& b) {
  // Edges are inclusive, so rectangles sharing a single column or row overlap: columns 50 to 62
  // meet a panel starting at 62, columns 50 to 61 do not.
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// An object's cells on the screen while it is designed.
k::CellRect screenCellsOf(const CardObject& o) {
  PixelRect p = objectPixels(o);
  // Check boxes take their extent from objectCells, turned into pixels here so that one formula
  // below serves all kinds.
  if (o.kind() == ObjectKind::CheckBoxes) {
    const CellRect c = objectCells(o);
    p = {c.column * 8, c.row * 8, c.widthCells * 8, c.heightCells * 8};
  }
  // The maxima give an object of size 0 one cell. With height 0 at pixel 8 the last row is (8 + 1
  // - 1) / 8 = 1, the same as the first; without the maximum it would be 7 / 8 = 0, above the top.
  return {kOriginRow + p.yPixels / 8, kOriginColumn + p.xPixels / 8,
          kOriginRow + (p.yPixels + std::max(1, p.heightPixels) - 1) / 8,
          kOriginColumn + (p.xPixels + std::max(1, p.widthPixels) - 1) / 8};
}

// A Yes / No question of one line; No is the default, Escape says No.
bool askYes(Session& s, std::string_view question) {
  drawDesign(s);
  const std::optional<int> a =
      askQuestion(s.rt, {8, 15, 16, 64}, {question}, 10, 17, {{13, 24, 12, "    Yes"}, {13, 42, 12, "    No"}}, 1);
  drawDesign(s);
  return a && *a == 0;
}

std::optional<ChosenPicture> choosePictureForDesign(runtime::Runtime& rt) {
  if (const auto& choose = designerHooks(rt).choosePicture) return choose(rt);
  designerNotice(rt, "\r\rChoosing pictures is not available in\rthis version of Tallyvane.\r");
  return std::nullopt;
}

void designNewCard(runtime::Runtime& rt, const Card& indirect, uint8_t& result) {
  // The slot must lie inside the card and still be 0. An indirect card that already has a target
  // is refused, so its present card is not replaced and lost track of.
  if (!indirect.valid() || !indirect.isIndirect() ||
      indirect.totalSize() < indirect.valueOffset() + kIndirectSlotSize || indirect.indirectSlot() != 0) {
    result = DesignResult::kNotStarted;
    return;
  }
  const platform::ArenaRef block = designInBlock(rt, false, [](Session& s) {
    s.work.startNew();
    return true;
  });
  if (block == platform::kNoRef) {
    result = DesignResult::kCancelled;
    return;
  }
  // The indirect card takes over the block here, which is why it is not freed in this function.
  setIndirectTarget(indirect, block);
  result = DesignResult::kFinished;
}

void changeCardDesign(runtime::Runtime& rt, store::CardfileHandle& handle, std::string_view fileName, uint8_t& result,
                      platform::ArenaRef* changed) {
  // Set before the checks, so that the caller finds kNoRef on every path that produces no card.
  if (changed) *changed = platform::kNoRef;
  // Changing needs an open cardfile that owns its design, a card in use and master access. Failing
  // any of these gives kNotStarted, as distinct from a run the user gave up.
  if (!handle.isOpen() || !(handle.flags() & store::HeaderFlag::kOwnsDesign) || handle.cardInUse == platform::kNoRef ||
      store::CheckAccess(handle, store::Access::kMaster) != 0) {
    result = DesignResult::kNotStarted;
    return;
  }
  const platform::ArenaRef block = designInBlock(rt, true, [&](Session& s) {
    const Card design = cardInArena(rt.arena(), handle.cardInUse);
    // Fills s.arrows along with the working card, which is how placeArrows knows where the old
    // arrows were.
    if (!s.work.startFrom(design, s.arrows)) return false;
    // Taken from the original design, since runDesign clears the working card's flags before the
    // first menu. The mode bits that belong to a running card are masked out.
    s.savedFlags = design.flags();
    s.savedModeFlags = uint8_t(design.modeFlags() & ~ModeFlag::kRuntimeBits);
    return true;
  });
  if (block == platform::kNoRef) {
    result = DesignResult::kCancelled;
    return;
  }
  // Takes ownership again so that the block is freed at the end unless the caller asked for it
  // through `changed`.
  platform::ArenaBlock made(rt.arena(), block);
  // The hook's answer becomes the result as it stands; without a hook, the finished design alone
  // counts as success.
  if (const auto& rebuild = designerHooks(rt).rebuild)
    result = rebuild(rt, handle, fileName, cardInArena(rt.arena(), made.get()));
  else result = DesignResult::kFinished;
  // The caller gets the block whatever the rebuild answered, so it must look at `changed` as well
  // as at the result and free what it finds there.
  if (changed) *changed = made.release();
}

}  // namespace tv::designer

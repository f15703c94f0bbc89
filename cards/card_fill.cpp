/*
 * Runs the user's work on a drawn card: it finds the places that take input, moves the focus among
 * them, edits or presses them and reports how it all ended. presentCard is the outer layer, which
 * follows an indirect card, draws it and calls fillCard again when the menu bar was left without a
 * choice. fillCard hands the work to a Fill object, whose run goes through setUp, loop and
 * tearDown. Inside the loop a handler answers with a Handled, which either ends the fill or passes
 * on a key for the next pass. A spot's number is its index in spots_, in rects_ and in the
 * hot-spot table alike, so the three must keep the same order.
 */
#include "cards/card_fill.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "cards/box_chooser.h"
#include "cards/card_record_blackbox.h"
#include "cards/field_editor.h"
#include "cards/waiting.h"
#include "driver/screen.h"
#include "runtime/runtime.h"
#include "runtime/windows.h"

namespace tv::cards {

using driver::KeyCode;
using driver::Screen;

namespace {

constexpr uint8_t kSpotOnArrival = driver::kHotSpotOnArrival;
// Equals the 7 paragraphs per scroll bar that hotSpotTableParagraphs counts; change one and the
// other must follow, or the last area runs past the block.
constexpr size_t kScrollAreaBytes = 112;
constexpr size_t kMaxHotSpots = 256;
constexpr size_t kScrollAreaHandOver = 60;  // the display gets the area from this byte on
// Installed for the length of the fill unless the caller's own key list is kept.
constexpr KeyCode kBuiltinKeys[] = {driver::kKeyShiftTab, driver::kKeyTab, driver::kKeyEsc, 0};

bool isNumberOrText(ObjectKind k) {
  return k == ObjectKind::LongNumber || k == ObjectKind::ShortNumber || k == ObjectKind::DecimalNumber ||
         k == ObjectKind::Text;
}

// Entries the hot-spot table makes room for: one per button of a cell
// button group, one per other object, focusable or not.
uint32_t hotSpotEntryRoom(const Card& card) {
  uint32_t n = 0;
  for (CardObject o : card.objects())
    n += (o.kind() == ObjectKind::Button && !o.usesPixelGeometry()) ? std::max<uint32_t>(1, o.count()) : 1;
  return n;
}

// Cells are 8 pixels each way and the edges are inclusive. With the card at column 2, an item at
// column 3 that is 4 cells wide gets x = 40 and right = 40 + 32 - 1 = 71. A width or height of 0
// counts as one cell, so a spot is never empty.
SpotRect cellSpot(const Card& card, const CellRect& c) {
  const int x = (card.column() + c.column) * 8, y = (card.row() + c.row) * 8;
  return {x, y, x + std::max(1, c.widthCells) * 8 - 1, y + std::max(1, c.heightCells) * 8 - 1};
}

SpotRect pixelSpot(const Card& card, const CardObject& object) {
  const driver::PixelRect p = objectScreenPixels(card, object);
  return {p.left, p.top, p.right, p.bottom};
}

// What a handler did.
struct Handled {
  // When set, kind, value and word become the fill's ending and key is not looked at.
  bool ended = false;
  uint8_t kind = 0;
  uint16_t value = 0;
  uint16_t word = 0;
  KeyCode key = 0;         // a key to process next (0 none)
  bool mouseMode = false;  // the focus loop goes on in mouse mode
};

// One fill of one card, meant for a single run. The hot-spot table lives in an arena block owned
// from setUp to tearDown, and the caller's table and keys are remembered so that they can be put
// back.
class Fill {
 public:
  Fill(runtime::Runtime& rt, Screen& screen, const Card& card, CardfileContext context, EventRecord result,
       uint8_t flags)
      : rt_(rt), s_(screen), card_(card), context_(context), result_(result), flags_(flags) {}

  uint16_t run();
  bool noMemory() const { return noMemory_; }

 private:
  bool setUp();
  void tearDown();
  void loop();
  int initialSpot() const;
  void showMark();
  void hideMark();
  void setBusy(int spot, bool busy);
  Handled handle(int spot, bool mouseMode);
  Handled handleField(int spot);
  Handled handleBoxes(int spot, bool mouseMode, bool afterFieldEnter);
  Handled handleButton(int spot);
  Handled handleLink(int spot);
  void runBlackBoxes(int objectIndex) { runBlackBoxesOf(rt_, card_, objectIndex, context_, table_); }
  // Only notes the ending; run copies kind and value into the event record afterwards and returns
  // the word.
  void end(uint8_t kind, uint16_t value, uint16_t word) {
    endKind_ = kind;
    endValue_ = value;
    endWord_ = word;
    ended_ = true;
  }
  // Offset 0 means the spot has no scroll bar, which works because the table's header sits at the
  // start of the block. The span is worked out from table_ on each call and is valid only while
  // that block is held.
  std::span<uint8_t> scrollArea(const FillSpot& spot) {
    if (!spot.scrollAreaOffset) return {};
    return arena().block(table_).subspan(spot.scrollAreaOffset + kScrollAreaHandOver,
                                         kScrollAreaBytes - kScrollAreaHandOver);
  }
  platform::Arena& arena() { return rt_.arena(); }

  runtime::Runtime& rt_;
  Screen& s_;
  Card card_;
  CardfileContext context_;
  EventRecord result_;
  uint8_t flags_;
  std::vector<FillSpot> spots_;
  // The rectangles of spots_ in the same order, in the form that firstSpot and moveFocus take.
  std::vector<SpotRect> rects_;
  platform::ArenaRef table_ = platform::kNoRef;
  platform::ArenaRef callersTable_ = platform::kNoRef;
  driver::KeyListReport callersKeys_;
  bool focusByPointer_ = false;
  int current_ = kNoSpot;
  bool markShown_ = false;
  KeyCode typedFirst_ = 0;        // the key that starts editing the focused field
  bool enteredByPress_ = false;   // the spot being handled was reached by a left press
  bool afterFieldEnter_ = false;  // the focus moves on from a field left with Enter
  FocusMoves moves_;
  // Kept from one visit of a box group to the next, since runBoxChooser gets it back on each call.
  BoxChoiceEnd boxEnd_;
  bool ended_ = false;
  uint8_t endKind_ = 0;
  uint16_t endValue_ = 0;
  uint16_t endWord_ = 0;
  bool noMemory_ = false;  // no block for the hot-spot table: the card was never filled in
};

// The caller's key list and table are read before anything is replaced. The only failure is the
// allocation, which comes before the screen is touched, so run can leave out tearDown in that
// case.
bool Fill::setUp() {
  callersKeys_ = s_.keyList();
  callersTable_ = s_.hotSpots();
  const bool keepCaller = (flags_ & FillFlag::kKeepCallerKeys) && callersKeys_.mode == 2;
  spots_ = planHotSpots(card_, flags_);
  for (const FillSpot& sp : spots_) rects_.push_back(sp.rect);

  // The table's block is pushed on the save-area stack for the fill.
  if (!runtime::allocBlock(rt_, hotSpotTableParagraphs(card_))) return false;
  table_ = rt_.windows.saveAreas[size_t(rt_.windows.saveAreaCount - 1)];
  auto block = arena().block(table_);
  driver::HotSpotTableHeaderView h(block.first(driver::HotSpotTableHeaderView::kSize));
  // The caller's table is linked behind this one only if its keys stay in force and it has a table
  // at all.
  const bool chain = keepCaller && callersTable_ != platform::kNoRef;
  h.firstEntry() = table_ + uint32_t(driver::HotSpotTableHeaderView::kSize);
  h.chainMark() = chain ? 1 : 0xFFFF;
  h.chained() = chain ? 1 : 0;
  h.previous() = chain ? callersTable_ : platform::kNoRef;
  size_t at = driver::HotSpotTableHeaderView::kSize;
  for (size_t i = 0; i < spots_.size(); ++i, at += driver::kHotSpotEntrySize) {
    const FillSpot& sp = spots_[i];
    driver::HotSpotEntryView e(block.subspan(at, driver::kHotSpotEntrySize));
    e.type() = sp.type;
    e.leftPixels() = uint16_t(sp.rect.left);
    e.topPixels() = uint16_t(sp.rect.top);
    e.rightPixels() = uint16_t(sp.rect.right);
    e.bottomPixels() = uint16_t(sp.rect.bottom);
    // The sixth spot (i = 5) gets code FF05h, and the loop takes the 5 back out of the low byte.
    e.code() = uint16_t(0xFF00 + i);
    e.objectOffset() = uint16_t(card_.objectOffset(sp.objectIndex));
    e.scrollAreaOffset() = sp.scrollAreaOffset;
  }
  // Goes right after the last entry written, which may come well before the reserved room ends,
  // since objects that take no focus have room but no entry.
  block[at] = driver::kHotSpotEnd;
  s_.installHotSpots(table_);
  // Each focusable list's scroll bar is drawn and its state kept in its area.
  for (const FillSpot& sp : spots_) {
    if (!sp.scrollAreaOffset) continue;
    drawObject(s_, card_, sp.objectIndex, context_, &cardPictureHooks(rt_));
    // The call names no list, only the area, so it has to follow directly on the drawing of the
    // list it belongs to.
    s_.storeScrollBar(scrollArea(sp));
  }
  s_.installKeyList(keepCaller ? std::span<const KeyCode>(callersKeys_.keys) : kBuiltinKeys);
  s_.showPointer();
  focusByPointer_ = (s_.pointerState() & 0xFF) != 0;
  return true;
}

// The caller's table goes back on the screen before the block is freed, so the screen never points
// at freed memory. freeTopBlock takes whatever is on top of the save-area stack, so blocks pushed
// during the fill must be gone by now.
void Fill::tearDown() {
  s_.setChooserMode(0);
  s_.installHotSpots(callersTable_);
  s_.hidePointer();
  runtime::freeTopBlock(rt_);
  table_ = platform::kNoRef;
  s_.withdrawKeyList();
  if (callersKeys_.mode == 2) s_.installKeyList(callersKeys_.keys);
}

int Fill::initialSpot() const {
  // Resuming needs a record that names an object on this same card. If that object no longer has a
  // spot, the choice falls through to the ordinary start. A button group resumes on its first
  // button, because all its spots share one object index.
  if ((flags_ & FillFlag::kResume) && result_.valid() && result_.eventKind() == EventKind::kObject &&
      std::equal(result_.cardName().begin(), result_.cardName().end(), card_.nameField().begin())) {
    const int index = card_.objectIndexAt(result_.eventValue());
    for (size_t i = 0; i < spots_.size(); ++i)
      if (index >= 0 && spots_[i].objectIndex == index) return int(i);
  }
  if (flags_ & FillFlag::kViewOnly) {
    // Viewing starts on a button: a list is there to be scrolled when asked.
    std::vector<SpotRect> buttons;
    // Leads from a place among the buttons back to the spot number. With a list as spot 0 and
    // buttons as spots 1 and 2 it holds {1, 2}, so a first button of 0 means spot 1.
    std::vector<int> index;
    for (size_t i = 0; i < spots_.size(); ++i)
      if (!card_.object(spots_[i].objectIndex).isList()) {
        buttons.push_back(spots_[i].rect);
        index.push_back(int(i));
      }
    const int first = firstSpot(buttons);
    if (first != kNoSpot) return index[size_t(first)];
  }
  return firstSpot(rects_);
}

// Shows the focus either by moving the pointer to the middle of the spot or by a frame. The
// pointer way leaves markShown_ false, so hideMark then has nothing to undo.
void Fill::showMark() {
  if (markShown_ || current_ == kNoSpot) return;
  const SpotRect& r = spots_[size_t(current_)].rect;
  if (focusByPointer_) {
    // The 1 makes up for the inclusive edges: from 40 to 71 is 32 pixels, so the middle is 40 + 16
    // = 56.
    s_.movePointer(r.left + (r.right - r.left + 1) / 2, r.top + (r.bottom - r.top + 1) / 2);
    return;
  }
  if (spots_[size_t(current_)].type == kSpotOnArrival) return;
  const SpotRect& m = spots_[size_t(current_)].mark;
  s_.drawFocusFrame(m.left, m.top, m.right - m.left + 1, m.bottom - m.top + 1);
  markShown_ = true;
}

// Drawing the same frame a second time takes it away, so it must be drawn exactly once in between,
// which markShown_ ensures. It uses current_, so call it before current_ changes.
void Fill::hideMark() {
  if (!markShown_) return;
  const SpotRect& r = spots_[size_t(current_)].mark;
  s_.drawFocusFrame(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
  markShown_ = false;
}

// The type is the first byte of an entry, and this changes it directly in the installed table.
// Only the busy bit is touched; the on-arrival type stays.
void Fill::setBusy(int spot, bool busy) {
  uint8_t& type =
      arena().block(table_)[driver::HotSpotTableHeaderView::kSize + size_t(spot) * driver::kHotSpotEntrySize];
  type = busy ? uint8_t(type | driver::kHotSpotBusyBit) : uint8_t(type & ~driver::kHotSpotBusyBit);
}

// The one way into a spot's handler. The mark is removed while current_ still names the old spot,
// and the new spot is flagged busy until its handler returns.
Handled Fill::handle(int spot, bool mouseMode) {
  hideMark();
  current_ = spot;
  setBusy(spot, true);
  // Taken whatever the object's kind, so the note left by a field reaches only the very next spot
  // handled.
  const bool afterFieldEnter = std::exchange(afterFieldEnter_, false);
  Handled h;
  const CardObject object = card_.object(spots_[size_t(spot)].objectIndex);
  switch (object.kind()) {
    case ObjectKind::Picture:
      if (auto& choose = cardChooserHooks(rt_).choosePicture) {
        choose(rt_, card_, object, context_);
        s_.showPointer();
        drawObject(s_, card_, spots_[size_t(spot)].objectIndex, context_, &cardPictureHooks(rt_));
      }
      break;
    case ObjectKind::CheckBoxes: h = handleBoxes(spot, mouseMode, afterFieldEnter); break;
    case ObjectKind::LinkButton: h = handleLink(spot); break;
    case ObjectKind::Button: h = handleButton(spot); break;
    default: h = handleField(spot); break;
  }
  setBusy(spot, false);
  return h;
}

// Runs the editor on a field and turns the key that ended it into the loop's next step. The key
// typed first and the press are taken out as they are used, so they cannot affect a later field.
Handled Fill::handleField(int spot) {
  const FillSpot& sp = spots_[size_t(spot)];
  const CardObject object = card_.object(sp.objectIndex);
  EditorField field = editorFieldFor(card_, object, false);
  field.scrollArea = scrollArea(sp);
  const bool viewing = flags_ & FillFlag::kViewOnly;
  if (viewing) field.mode |= FieldMode::kViewOnly;
  field.firstKey = std::exchange(typedFirst_, KeyCode(0));
  field.enteredByPress = std::exchange(enteredByPress_, false);
  const KeyCode key = editField(s_, &arena(), field);
  if (viewing) {
    Handled h;
    // Enter is dropped here; handed on, it would make the loop open the same list again at once.
    if (key != driver::kKeyEnter) h.key = key;
    h.mouseMode = driver::isHotSpotCode(key);
    return h;
  }
  // The field is shown again in its stored form (a number with its commas).
  drawObject(s_, card_, sp.objectIndex, context_, &cardPictureHooks(rt_));
  Handled h;
  if (key == driver::kKeyEnter) {
    // Only Enter runs the field's routines; a field left by another key passes that key straight
    // on.
    runBlackBoxes(sp.objectIndex);
    if (flags_ & FillFlag::kAutoSelect) {
      // A Tab in place of the Enter moves the focus on to the next spot. Without automatic
      // selection no key is handed on and the focus stays on this field.
      h.key = driver::kKeyTab;
      afterFieldEnter_ = true;
    }
    return h;
  }
  h.key = key;
  h.mouseMode = driver::isHotSpotCode(key);
  return h;
}

Handled Fill::handleBoxes(int spot, bool mouseMode, bool afterFieldEnter) {
  const FillSpot& sp = spots_[size_t(spot)];
  const CardObject object = card_.object(sp.objectIndex);
  bool cameBack = moves_.cameBack;
  // Reached by Enter from a field, a one-of group starts on its checked box,
  // so a second Enter keeps the choice instead of changing it.
  if (afterFieldEnter && !mouseMode && !object.hasDisplay(DisplayFlag::kManyBoxes)) {
    const auto value = card_.valueOf(object);
    // The value's first byte is the checked box counted from 1. In a group of 3, a value of 2
    // starts on the second box, while 0 or 4 leaves the start as it was.
    if (!value.empty() && value[0] >= 1 && value[0] <= object.count()) {
      object.lastBox() = value[0];
      cameBack = true;
      boxEnd_ = {};
    }
  }
  const BoxChooserOutcome o =
      runBoxChooser(s_, card_, object, mouseMode, cameBack, boxEnd_, [&] { runBlackBoxes(sp.objectIndex); });
  Handled h;
  h.key = o.key;
  h.mouseMode = o.mouseMode;
  return h;
}

Handled Fill::handleButton(int spot) {
  const FillSpot& sp = spots_[size_t(spot)];
  const CardObject object = card_.object(sp.objectIndex);
  // The routines run before the cancel test, so they run for a cancel button too.
  runBlackBoxes(sp.objectIndex);
  Handled h;
  // Buttons of a group are counted from 1, so a cancelButton of 2 is the second one. It ends the
  // fill as kNothing with Esc as the value, not as a press on an object.
  if (sp.groupButton == object.cancelButton()) {
    h.ended = true;
    h.kind = EventKind::kNothing;
    h.value = driver::kKeyEsc;
    return h;
  }
  if (object.hasDisplay(DisplayFlag::kBlackBoxButton)) return h;
  h.ended = true;
  h.kind = EventKind::kObject;
  h.value = uint16_t(card_.objectOffset(sp.objectIndex));
  // The button code goes in the high byte and the button's number in the low one: code 3 and
  // second button give 0302h.
  h.word = uint16_t(uint16_t(object.buttonCode()) << 8 | uint8_t(sp.groupButton));
  return h;
}

// In edit mode a link is chosen and the fill goes on; otherwise pressing it ends the fill. The
// chooser needs a cardfile, so without a context an edit does nothing.
Handled Fill::handleLink(int spot) {
  const FillSpot& sp = spots_[size_t(spot)];
  const CardObject object = card_.object(sp.objectIndex);
  Handled h;
  if (flags_ & FillFlag::kEditMode) {
    if (auto& choose = cardChooserHooks(rt_).chooseLink; choose && context_) {
      choose(rt_, card_, object, context_);
      s_.showPointer();
      runBlackBoxes(sp.objectIndex);
    }
    return h;
  }
  auto& store = cardEngineState(rt_).lastLinkPressed;
  const auto value = card_.valueOf(object);
  // Cleared first, so that a value shorter than the store leaves no bytes of an earlier link
  // behind.
  std::fill(store.begin(), store.end(), 0);
  std::copy_n(value.begin(), std::min(value.size(), store.size()), store.begin());
  runBlackBoxes(sp.objectIndex);
  h.ended = true;
  h.kind = EventKind::kObject;
  h.value = uint16_t(card_.objectOffset(sp.objectIndex));
  h.word = uint16_t(0xFF00 | object.columnGap());  // byte 10
  return h;
}

// Each pass takes its work in a fixed order: a key handed on by a handler, then a focused spot
// that acts on arrival, and only then new input. The pending key must come first, or a field just
// left would be opened again before the focus could move.
void Fill::loop() {
  current_ = initialSpot();
  KeyCode pending = 0;
  bool mouseMode = false;
  // What a handled spot leads to: the end of the fill (true), or the key it
  // hands on, and the mode that key brings.
  auto follow = [&](const Handled& r) {
    if (r.ended) {
      end(r.kind, r.value, r.word);
      return true;
    }
    pending = r.key;
    if (r.key) mouseMode = r.mouseMode;
    return false;
  };
  while (!ended_) {
    Handled h;
    bool handled = false;
    KeyCode key = 0;
    if (pending) {
      key = pending;
      pending = 0;
    } else if (current_ != kNoSpot && spots_[size_t(current_)].type == kSpotOnArrival) {
      // Every handler of such a spot waits for input, so this cannot spin.
      h = handle(current_, mouseMode);
      handled = true;
    } else {
      if (!mouseMode) showMark();
      const driver::EventResult ev = s_.nextEvent();
      hideMark();
      if (ev.code == driver::kKeyQuit) {
        end(EventKind::kKey, ev.code, 0);
        break;
      }
      if (driver::isHotSpotCode(ev.code)) {
        const size_t n = ev.code & 0xFF;
        mouseMode = true;
        // A code past this card's own spots is ignored, though it still switches to mouse mode.
        if (n >= spots_.size()) continue;
        if (spots_[n].type == kSpotOnArrival) {
          enteredByPress_ = true;
          h = handle(int(n), true);
          // Cleared here because only handleField takes the flag; after a box group it would
          // otherwise still be set for a later field.
          enteredByPress_ = false;
          handled = true;
        } else {
          const driver::EventResult release = s_.trackButton();
          if (release.code == driver::kKeyQuit) {
            end(EventKind::kKey, release.code, 0);
            break;
          }
          // A press counts only when the button is let go on the same spot: down on FF03h and up
          // on FF04h does nothing.
          if (release.code != ev.code) continue;
          h = handle(int(n), true);
          handled = true;
        }
      } else if (ev.isKey()) {
        key = ev.code;
        mouseMode = false;
      } else {
        end(EventKind::kKey, ev.code, 0);  // another mouse answer
        break;
      }
    }
    if (handled) {
      if (follow(h)) break;
      continue;
    }
    if (!key) continue;
    // Keys (step 4 of the loop).
    if (key == driver::kKeyQuit) {
      end(EventKind::kKey, key, 0);
      break;
    }
    if (driver::isHotSpotCode(key)) {
      // A press on another spot that ended the one being handled.
      const size_t n = key & 0xFF;
      mouseMode = true;
      enteredByPress_ = n < spots_.size() && spots_[n].type == kSpotOnArrival;
      const bool ends = n < spots_.size() && follow(handle(int(n), true));
      enteredByPress_ = false;
      if (ends) break;
      continue;
    }
    if (key == driver::kKeyEnter) {
      if (current_ == kNoSpot) continue;
      h = handle(current_, false);
      if (h.ended) {
        end(h.kind, h.value, h.word);
        break;
      }
      // Only the key is taken over. If it is a hot-spot code, the next pass sets mouse mode
      // itself.
      pending = h.key;
      continue;
    }
    if (isMoveKey(key)) {
      if (current_ == kNoSpot) continue;
      const int next = moveFocus(rects_, current_, key, moves_);
      if (next != current_) {
        hideMark();
        // Moving only changes the focus. A spot that acts on arrival is handled on the next pass,
        // any other gets its mark there.
        current_ = next;
      }
      continue;
    }
    if (s_.isSignificantKey(key)) {
      // Remembered so that presentCard can return to this object when the menu bar is left without
      // a choice.
      if (current_ != kNoSpot)
        cardEngineState(rt_).lastFocusObjectOffset = uint16_t(card_.objectOffset(spots_[size_t(current_)].objectIndex));
      end(EventKind::kKey, key, 0);
      break;
    }
    // A character typed on a focused Text or Number starts editing it with
    // that character, as Enter and then the character would: typing is
    // never thrown away for want of "Automatically select".
    if (current_ != kNoSpot && !(flags_ & FillFlag::kViewOnly) && isTypedKey(key) &&
        isNumberOrText(card_.object(spots_[size_t(current_)].objectIndex).kind())) {
      typedFirst_ = key;
      if (follow(handle(current_, false))) break;
    }
  }
  hideMark();
}

uint16_t Fill::run() {
  if (setUp()) {
    loop();
    tearDown();
  } else {
    end(EventKind::kNothing, 0, 0);  // no memory for the table: nothing to wait on
    noMemory_ = true;
  }
  // The same flag governs both reading the record at the start and writing it at the end; without
  // it the caller gets only the returned word.
  if ((flags_ & FillFlag::kResume) && result_.valid()) result_.set(endKind_, endValue_, card_.nameField());
  return endWord_;
}

}  // namespace

// Not editable or invisible rules an object out before its kind is looked at. Arrow buttons depend
// on the card's mode alone; the switches that hide ordinary buttons do not affect them.
bool isFocusable(const Card& card, const CardObject& object, uint8_t fillFlags) {
  if (object.hasDisplay(DisplayFlag::kNotEditable) || object.hasDisplay(DisplayFlag::kInvisible)) return false;
  switch (object.kind()) {
    case ObjectKind::Button:
      if (object.isArrowButton()) return card.hasMode(ModeFlag::kArrowsShown);
      return !card.hasMode(ModeFlag::kHideButtons) && !(fillFlags & FillFlag::kNoButtons);
    case ObjectKind::LinkButton: {
      if (fillFlags & FillFlag::kNoLinks) return false;
      // Only the first four bytes count here, where drawing looks at all
      // eight (isEmptyLink): a link with just its last four set is drawn but
      // takes no focus.
      const auto value = card.valueOf(object);
      const bool empty = std::all_of(value.begin(), value.begin() + long(std::min<size_t>(4, value.size())),
                                     [](uint8_t b) { return b == 0; });
      return !empty || (fillFlags & FillFlag::kEditMode);
    }
    default:
      // While viewing, a list with a scroll bar takes the focus to be scrolled.
      return !(fillFlags & FillFlag::kViewOnly) || (object.isList() && object.hasScrollBar());
  }
}

// Must agree with the layout planHotSpots uses. Five single objects, one of them with a scroll
// bar, need 5 + 1 + 7 = 13 paragraphs, or 208 bytes. Bars of objects that take no focus are
// counted too, so the block may be larger than needed but not too small.
uint32_t hotSpotTableParagraphs(const Card& card) {
  uint32_t m = 0;
  for (CardObject o : card.objects())
    if (o.hasScrollBar()) ++m;
  return hotSpotEntryRoom(card) + 1 + 7 * m;
}

std::vector<FillSpot> planHotSpots(const Card& card, uint8_t fillFlags) {
  std::vector<FillSpot> spots;
  // Scroll areas start behind the room for all entries. For five single objects that is 16 * 6 =
  // 96, and one area of 112 bytes then ends at 208.
  size_t nextArea = size_t(platform::kParagraph) * (hotSpotEntryRoom(card) + 1);
  for (int i = 0; i < card.objectCount(); ++i) {
    const CardObject o = card.object(i);
    if (!isFocusable(card, o, fillFlags)) continue;
    FillSpot sp;
    sp.objectIndex = i;
    const bool arrival =
        o.kind() == ObjectKind::CheckBoxes ||
        (isNumberOrText(o.kind()) && (fillFlags & FillFlag::kAutoSelect) && !(fillFlags & FillFlag::kViewOnly));
    sp.type = arrival ? kSpotOnArrival : 0;
    if (o.usesPixelGeometry()) {
      sp.rect = sp.mark = pixelSpot(card, o);
      spots.push_back(sp);
      continue;
    }
    if (o.kind() == ObjectKind::Button) {
      for (int b = 0; b < std::max<int>(1, o.count()); ++b) {
        sp.rect = sp.mark = cellSpot(card, itemCells(o, b));
        // The frame covers at most the top 8 pixel rows, while the whole rectangle still takes the
        // mouse: a button from 40 to 55 is marked from 40 to 47.
        sp.mark.bottom = std::min(sp.mark.bottom, sp.mark.top + 7);
        sp.groupButton = b + 1;
        spots.push_back(sp);
      }
      continue;
    }
    if (o.kind() == ObjectKind::CheckBoxes) {
      CellRect whole = objectCells(o);
      sp.rect = cellSpot(card, whole);
    } else {
      // A list being viewed reacts on its scroll bar too.
      const bool viewedBar = (fillFlags & FillFlag::kViewOnly) && o.isList() && o.hasScrollBar();
      // Two cells are added on the right so that the bar lies inside the spot; when editing, the
      // spot is the list alone.
      sp.rect = cellSpot(card, {o.column(), o.row(), o.width() + (viewedBar ? 2 : 0), o.height()});
    }
    sp.mark = sp.rect;
    if (o.kind() == ObjectKind::LinkButton) sp.mark.bottom = std::min(sp.mark.bottom, sp.mark.top + 7);
    if (o.hasScrollBar()) {
      sp.scrollAreaOffset = uint16_t(nextArea);
      nextArea += kScrollAreaBytes;
    }
    spots.push_back(sp);
  }
  // A spot's number travels in the low byte of its code (FFxxh); one past
  // 255 would come back as an ordinary key.
  if (spots.size() > kMaxHotSpots) spots.resize(kMaxHotSpots);
  return spots;
}

CardEngineState& cardEngineState(runtime::Runtime& rt) { return rt.state<CardEngineState>(); }
CardChooserHooks& cardChooserHooks(runtime::Runtime& rt) { return rt.state<CardChooserHooks>(); }

namespace {
struct ProgramBlackBoxes {
  const BlackBoxRegistry* registry = nullptr;
};
}  // namespace

void setProgramBlackBoxes(runtime::Runtime& rt, const BlackBoxRegistry* registry) {
  rt.state<ProgramBlackBoxes>().registry = registry;
}

// Runs each routine attached to one object, with the hot spots withdrawn while it works. The given
// table is installed again after every record, so it must still be allocated.
void runBlackBoxesOf(runtime::Runtime& rt, const Card& card, int objectIndex, CardfileContext context,
                     platform::ArenaRef hotSpotTable) {
  Screen* screen = rt.display();
  const size_t owner = card.objectOffset(objectIndex);
  // A design read from its cardfile into a block of its own runs no routines.
  const bool heldBack = context && context->ownsDesign();
  // Routines registered on the runtime come first; the program's own after.
  const BlackBoxRegistry& registry = rt.state<BlackBoxRegistry>();
  const BlackBoxRegistry* programRoutines = rt.state<ProgramBlackBoxes>().registry;
  card.forEachBlackBoxOf(owner, [&](const BlackBoxRecord& record) {
    if (!heldBack) {
      if (screen) screen->withdrawHotSpots();
      // The program's own registry is asked only when the runtime's has no such entry, so a
      // routine registered on the runtime overrides the program's.
      if (registry.find(record.entryReference())) registry.run(card, record);
      else if (programRoutines) programRoutines->run(card, record);
    }
    if (screen) {
      screen->installHotSpots(hotSpotTable);
      screen->showPointer();
      // The refresh asked for is carried out even when the routine itself was held back: 2 redraws
      // the object, 3 or more the whole card.
      if (record.refresh() == 2) drawObject(*screen, card, objectIndex, context, &cardPictureHooks(rt));
      else if (record.refresh() >= 3) drawCard(rt, card, context);
    }
  });
}

uint16_t fillCard(runtime::Runtime& rt, const Card& card, CardfileContext context, EventRecord result,
                  uint8_t fillFlags, bool* noMemory) {
  if (noMemory) *noMemory = false;
  if (card.hasFlag(CardFlag::kAutoSelect)) fillFlags |= FillFlag::kAutoSelect;
  Screen* screen = rt.display();
  // Without a screen or objects there is nothing to wait for, so a resumable record is set to
  // kNothing here and no Fill is made.
  if (!screen || card.objectCount() == 0) {
    if ((fillFlags & FillFlag::kResume) && result.valid()) result.set(EventKind::kNothing, 0, card.nameField());
    return 0;
  }
  Fill fill(rt, *screen, card, context, result, fillFlags);
  const uint16_t word = fill.run();
  if (noMemory) *noMemory = fill.noMemory();
  return word;
}

// Returns false only when the fill found no memory for its table; a null or invalid card counts as
// nothing to do and gives true.
bool presentCard(runtime::Runtime& rt, const Card* cardRef, CardfileContext context, EventRecord result,
                 uint16_t options, uint16_t waitOptions, uint16_t drawOptions) {
  if (!cardRef || !cardRef->valid()) return true;
  bool noMemory = false;
  const Card card = followIndirect(rt.arena(), *cardRef);
  if (!(options & kPresentPassContext)) context = kNoCardfile;
  const bool edit = options & kPresentEditMode;
  if (edit) card.modeFlags() = uint8_t(card.modeFlags() | ModeFlag::kShowEmptyLinks);
  if (drawOptions & kPresentDrawFirst) drawCard(rt, card, context);
  if (!(drawOptions & kPresentDrawOnly)) {
    const WaitState waiting = beginWaiting(rt, waitOptions & 7);
    const uint8_t flags =
        uint8_t(0xC0 | (edit ? FillFlag::kEditMode : 0) | ((options & kPresentViewOnly) ? FillFlag::kViewOnly : 0));
    const auto name = card.nameField();
    for (;;) {
      if (card.objectCount() == 0) {
        result.set(EventKind::kNothing, 0, name);
        break;
      }
      fillCard(rt, card, context, result, flags, &noMemory);
      // Any ending other than a key is final and stays in the record as the fill left it.
      if (result.eventKind() != EventKind::kKey) break;
      const KeyCode key = result.eventValue();
      const uint8_t scan = driver::scanOf(key);
      if (scan == 0x01) {
        result.eventKind() = EventKind::kNothing;
      } else if (scan == 0x38 || scan == 0x44) {
        if (runMenuBar(rt, result)) break;
        // Nothing chosen: back to the card, on the object that had the focus.
        result.set(EventKind::kObject, cardEngineState(rt).lastFocusObjectOffset, name);
        continue;
      } else if (key != driver::kKeyQuit) {
        // The quit key alone keeps the kind kKey, so a caller can tell it from other keys that
        // ended the card.
        result.eventKind() = EventKind::kEndingKey;
      }
      break;
    }
    endWaiting(rt, waiting);
  }
  card.modeFlags() = uint8_t(card.modeFlags() & ~ModeFlag::kShowEmptyLinks);
  return !noMemory;
}

void clearCardValues(runtime::Runtime& rt, const Card* cardRef) {
  if (!cardRef || !cardRef->valid()) return;
  // An indirect card with slot 0 refers to no card, so it is left alone and not followed.
  if (cardRef->isIndirect() && cardRef->indirectSlot() == 0) return;
  clearValues(followIndirect(rt.arena(), *cardRef));
}

}  // namespace tv::cards

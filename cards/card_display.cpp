/*
 * Draws a card on a screen: the frame if it has one, then the background items in order, then the
 * objects on top. Whole-card drawing and the redraw of a single object meet in drawOne, which
 * picks the form by object kind and obeys the card's mode flags. Pictures are left to hooks the
 * caller supplies, and without them the rest is still drawn. showCard is the outer entry: it
 * checks the card, follows an indirect one and can hide buttons for one drawing.
 */
#include "cards/card_display.h"

#include <algorithm>
#include <string>

#include "cards/field_editor.h"
#include "runtime/runtime.h"

namespace tv::cards {

using driver::Screen;

namespace {

constexpr uint8_t kSymbolBoxChecked = 0x56;
constexpr uint8_t kSymbolBoxUnchecked = 0x58;
constexpr uint16_t kCheckBoxSymbolSize = 0x0201;
constexpr int kArrowLabelCells = 6;
// Arrow buttons: glyph strings of the symbol font.
constexpr char kFirstArrowGlyphs[] = "\x6F\xB2\xB3\xB4\xB4";
constexpr char kSecondArrowGlyphs[] = "\x6F\xB4\xB4\xB5\xB6";

// What one drawing needs, borrowed from the caller and not to be kept after it. The hooks pointer
// may be null, so it is tested before each use.
struct Drawing {
  Screen& screen;
  const Card& card;
  CardfileContext context;
  const CardPictureHooks* pictures;
};

void drawBox(const Drawing& d, const CardObject& object) {
  if (!object.hasDisplay(DisplayFlag::kBox)) return;
  const driver::PixelRect area = objectScreenPixels(d.card, object);
  const int x = area.left, y = area.top;
  const int w = area.right - area.left + 1, h = area.bottom - area.top + 1;
  const bool bar = object.hasScrollBar() && !object.usesPixelGeometry();
  // With x = 80 and w = 160 the outline runs from 75 to 244. With a scroll bar it ends at 239, and
  // the line at 224 divides off the bar.
  driver::PixelRect outline{x - 5, y - 2, bar ? x + w - 1 : x + w + 4, y + h + 1};
  d.screen.drawRectOutline(outline);
  if (bar) d.screen.drawLine(outline.right - 15, outline.top, outline.right - 15, y + h);
}

void drawCheckBoxes(const Drawing& d, const CardObject& object) {
  if (d.card.hasMode(ModeFlag::kNoValues)) return;
  const auto value = d.card.valueOf(object);
  const int count = std::max<int>(1, object.count());
  for (int i = 0; i < count; ++i) {
    // Boxes are numbered from 1 in the value, while itemCells counts from 0.
    const bool checked = isBoxChecked(object, value, i + 1);
    const CellRect cell = itemCells(object, i);
    d.screen.drawSymbol(d.card.row() + cell.row, d.card.column() + cell.column + 1,
                        checked ? kSymbolBoxChecked : kSymbolBoxUnchecked, kCheckBoxSymbolSize);
  }
}

// Both flags are needed: pixel geometry without the picture flag is a transparent button, which
// shows nothing but its box.
bool isPictureButton(const CardObject& object) {
  return object.hasStyle(StyleFlag::kPixelGeometry) && object.hasStyle(StyleFlag::kPictureButton);
}

void drawButtonPicture(const Drawing& d, const CardObject& object) {
  // The picture is the button's label item, so a button without one, or a caller without the hook,
  // draws nothing here.
  if (d.pictures && d.pictures->drawItem)
    if (auto label = d.card.labelItemOf(object)) d.pictures->drawItem(d.screen, d.card, *label, d.context);
}

// Box, then the picture, transparent or regular form of a button group.
void drawButtonFace(const Drawing& d, const CardObject& object) {
  drawBox(d, object);
  if (object.hasStyle(StyleFlag::kPixelGeometry)) {
    if (isPictureButton(object)) drawButtonPicture(d, object);
    return;  // transparent: nothing drawn
  }
  const int count = std::max<int>(1, object.count());
  for (int i = 0; i < count; ++i) {
    const CellRect cell = itemCells(object, i);
    d.screen.drawPushButton(d.card.row() + cell.row, d.card.column() + cell.column,
                            std::max(0, int(object.width()) - 2), d.card.buttonLabel(object, i), false);
  }
}

void drawButton(const Drawing& d, int index, const CardObject& object) {
  if (object.isArrowButton()) {
    if (!d.card.hasMode(ModeFlag::kArrowsShown)) return;
    // The two arrows differ just by order: the one directly behind another arrow button gets the
    // second glyphs. Moving or inserting objects between them changes what is drawn.
    const bool second = index > 0 && d.card.object(index - 1).isArrowButton();
    if (object.hasDisplay(DisplayFlag::kNotEditable)) d.screen.setDimmed(true);
    d.screen.drawPushButton(d.card.row() + object.row(), d.card.column() + object.column(), kArrowLabelCells,
                            second ? kSecondArrowGlyphs : kFirstArrowGlyphs, true);
    // Reset even when it was not set, so dimming cannot carry over to the objects drawn next.
    d.screen.setDimmed(false);
    return;
  }
  if (d.card.hasMode(ModeFlag::kHideButtons)) {
    // A picture button's picture belongs to the card's look: browsing shows
    // it as filling in does, only not as a button.
    if (isPictureButton(object)) drawButtonPicture(d, object);
    return;
  }
  drawButtonFace(d, object);
}

void drawLinkButton(const Drawing& d, const CardObject& object) {
  // An empty link stays hidden unless the mode asks for it. kHideButtons is not looked at here, so
  // link buttons that are set remain visible when ordinary buttons are hidden.
  if (!d.card.hasMode(ModeFlag::kShowEmptyLinks) && !linkIsSet(d.card, object)) return;
  drawButtonFace(d, object);
}

void drawOne(const Drawing& d, int index) {
  const CardObject object = d.card.object(index);
  // Comes before the kind is looked at, so an invisible object does not get its box either.
  if (object.hasDisplay(DisplayFlag::kInvisible)) return;
  switch (object.kind()) {
    case ObjectKind::Picture:
      if (d.card.hasMode(ModeFlag::kNoValues)) return;
      drawBox(d, object);
      if (d.pictures && d.pictures->drawObject) d.pictures->drawObject(d.screen, d.card, object, d.context);
      return;
    case ObjectKind::LongNumber:
    case ObjectKind::ShortNumber:
    case ObjectKind::DecimalNumber:
    case ObjectKind::Text:
      if (d.card.hasMode(ModeFlag::kNoValues)) return;
      drawBox(d, object);
      drawValueField(d.screen, d.card, object);
      return;
    case ObjectKind::CheckBoxes:
      if (d.card.hasMode(ModeFlag::kNoValues)) return;
      drawBox(d, object);
      drawCheckBoxes(d, object);
      return;
    case ObjectKind::LinkButton: drawLinkButton(d, object); return;
    case ObjectKind::Button: drawButton(d, index, object); return;
  }
}

}  // namespace

CardPictureHooks& cardPictureHooks(runtime::Runtime& rt) { return rt.state<CardPictureHooks>(); }

bool linkIsSet(const Card& card, const CardObject& object) { return !isEmptyLink(card.valueOf(object)); }

// Right and bottom are the last pixels inside the area, which is why 1 is taken off: a card at
// column 10 with an object at x = 4 and width 16 covers 84 to 99. A zero size counts as one pixel.
driver::PixelRect objectScreenPixels(const Card& card, const CardObject& object) {
  const PixelRect p = objectPixels(object);
  const int x = card.column() * 8 + p.xPixels, y = card.row() * 8 + p.yPixels;
  return {x, y, x + std::max(1, p.widthPixels) - 1, y + std::max(1, p.heightPixels) - 1};
}

void drawCardOn(Screen& screen, const Card& card, CardfileContext context, const CardPictureHooks* pictures) {
  // A card with nothing on it does not get its frame either.
  if (card.itemCount() == 0 && card.objectCount() == 0) return;
  // Remembered so that a pointer the caller had already hidden is not switched on at the end.
  const bool pointerWasShown = (screen.pointerState() >> 8) == 1;
  screen.hidePointer();
  screen.setDrawingContext(1);
  if (card.hasFlag(CardFlag::kPutInBox)) {
    // The card's own frame is drawn over the whole screen, saving nothing.
    const auto saved = screen.saveArea();
    screen.setSaveArea({});
    screen.openWindow({card.row(), card.column(), card.row() + card.height() - 1, card.column() + card.width() - 1});
    // Put back at once, so that windows opened later save into the usual area again.
    screen.setSaveArea(saved);
  }
  const Drawing d{screen, card, context, pictures};
  const int rows = screen.metrics().rows, columns = screen.metrics().columns;
  for (BackgroundItem item : card.backgroundItems()) {
    if (item.kind() == BackgroundKind::Text) {
      if (item.isLabel()) continue;
      const int row = card.row() + item.row(), column = card.column() + item.column();
      // The block may run to the last row and column of the screen; the item's own width and
      // height do not limit it.
      screen.drawTextBlock({row, column, rows - 1, columns - 1}, item.text());
    } else if (item.kind() == BackgroundKind::Picture) {
      if (item.itemFlags() & (ItemFlag::kLabel | ItemFlag::kLinkLabel)) continue;
      if (pictures && pictures->drawItem) pictures->drawItem(screen, card, item, context);
    }
  }
  for (int i = 0; i < card.objectCount(); ++i) drawOne(d, i);
  if (pointerWasShown) screen.showPointer();
}

// Leaves the pointer, the drawing context and the background alone, so the caller sees to those.
// An index outside the card is ignored.
void drawObject(Screen& screen, const Card& card, int objectIndex, CardfileContext context,
                const CardPictureHooks* pictures) {
  if (objectIndex < 0 || objectIndex >= card.objectCount()) return;
  drawOne(Drawing{screen, card, context, pictures}, objectIndex);
}

void drawCard(runtime::Runtime& rt, const Card& card, CardfileContext context) {
  if (!rt.display()) return;
  drawCardOn(*rt.display(), card, context, &cardPictureHooks(rt));
}

void showCard(runtime::Runtime& rt, const Card* card, uint16_t options, CardfileContext context) {
  if (!card || !card->valid()) return;
  // From here on the work is on the card found, not the reference, so the hide flag must be set on
  // the target for drawButton to see it.
  const Card target = followIndirect(rt.arena(), *card);
  const bool hide = options & kShowHideButtons;
  if (hide) target.modeFlags() = uint8_t(target.modeFlags() | ModeFlag::kHideButtons);
  drawCard(rt, target, context);
  if (hide) target.modeFlags() = uint8_t(target.modeFlags() & ~ModeFlag::kHideButtons);
}

}  // namespace tv::cards

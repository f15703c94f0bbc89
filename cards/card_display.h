#pragma once
// Drawing a card: its optional frame, its background items and each visible
// object with its current value. Serves the program's dialogs, browsing and
// the designer's preview.
#include <cstdint>
#include <functional>

#include "cards/card_record.h"
#include "driver/screen.h"
#include "platform/arena.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::cards {

// The open cardfile a card belongs to, as the card engine sees it: handed on
// to the picture and link hooks (which know what it is), asked one question
// of its own. The store's open cardfiles are these.
class CardfileView {
 public:
  // A design read from its cardfile into a block of its own runs no
  // BlackBox routines.
  virtual bool ownsDesign() const = 0;

 protected:
  ~CardfileView() = default;
};

// kNoCardfile when the card belongs to none.
using CardfileContext = CardfileView*;
constexpr CardfileContext kNoCardfile = nullptr;

// Pictures are drawn by the picture code, which registers itself here; until
// it does, pictures and picture buttons draw nothing.
struct CardPictureHooks {
  // A background picture item (also a picture button's label item), placed
  // at its pixel offset from the card's corner.
  std::function<void(driver::Screen&, const Card&, const BackgroundItem&, CardfileContext)> drawItem;
  // A Picture object: clear its pixel rectangle and draw its image number.
  std::function<void(driver::Screen&, const Card&, const CardObject&, CardfileContext)> drawObject;
};
CardPictureHooks& cardPictureHooks(runtime::Runtime& rt);

// Service 0Fh: draws the card in place (an indirect card is not followed).
void drawCard(runtime::Runtime& rt, const Card& card, CardfileContext context = kNoCardfile);
// The same on a given screen, for callers without a runtime (tests, previews).
void drawCardOn(driver::Screen& screen, const Card& card, CardfileContext context = kNoCardfile,
                const CardPictureHooks* pictures = nullptr);

// Service 14h: the card reference may be null (nothing happens); an
// indirect card is followed; option bit 1 hides ordinary buttons for the
// duration of the drawing.
constexpr uint16_t kShowHideButtons = 0x0002;
void showCard(runtime::Runtime& rt, const Card* card, uint16_t options, CardfileContext context = kNoCardfile);

// One object, as after an edit or a BlackBox refresh (invisible objects are
// skipped; the object's kind routine otherwise).
void drawObject(driver::Screen& screen, const Card& card, int objectIndex, CardfileContext context = kNoCardfile,
                const CardPictureHooks* pictures = nullptr);

// Whether a Link Button's value holds a link (any of its first 8 bytes set).
bool linkIsSet(const Card& card, const CardObject& object);

// The object's area on the screen in pixels (inclusive edges).
driver::PixelRect objectScreenPixels(const Card& card, const CardObject& object);

}  // namespace tv::cards

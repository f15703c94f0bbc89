// Drawing pictures: stored ones by number, inline ones, .PCT references;
// the card engine's and the store's hooks.
#include <algorithm>
#include <optional>
#include <set>

#include "cards/card_display.h"
#include "cards/card_fill.h"
#include "dialogs/pictures.h"
#include "runtime/error_box.h"
#include "runtime/runtime.h"
#include "store/cardfile.h"
#include "store/open_hooks.h"

namespace tv::dialogs {

using driver::PixelRect;
using driver::Screen;

namespace {

// The references whose file could not be loaded, reported once a run.
struct PictureDrawingState {
  // Paths as written in the references. A path stays here once its message was answered with
  // Cancel, which silences later drawings of it.
  std::set<std::string> reported;
};

// Edges are inclusive. Rectangles that do not meet give an inverted one, which the caller must
// test for: 0..99 and 120..200 give 120..99.
PixelRect intersect(PixelRect a, PixelRect b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Draws `data` clipped to `box` (and to the clip already set).
ImageOutput drawClipped(Screen& s, PixelRect box, std::span<const uint8_t> data) {
  const PixelRect before = s.clip();
  const PixelRect clip = intersect(before, box);
  if (clip.left > clip.right || clip.top > clip.bottom) return ImageOutput::NotDrawn;
  s.setClip(clip);
  // Drawn from the box's corner, not the clip's, so a box partly out of view has its picture cut
  // off there rather than shifted.
  const ImageOutput out = drawPictureData(s, box.left, box.top, data);
  s.setClip(before);
  return out;
}

// A stored picture drawn into `box`; false when it cannot be read.
bool drawStored(Screen& s, store::CardfileHandle& h, uint32_t number, PixelRect box) {
  platform::ArenaRef data = platform::kNoRef;
  uint32_t bytes = 0;
  if (store::readPicture(h, number, data, bytes) != store::PictureRead::Ok) return false;
  // Owns the block readPicture() made, so it is freed on return. It is created only after a
  // successful read, when `data` is valid.
  const platform::ArenaBlock owned(*h.arena, data);
  return drawClipped(s, box, {owned.data(), bytes}) != ImageOutput::NotDrawn;
}

// A .PCT reference's picture loaded and drawn into `box`; nullopt when it
// cannot be loaded.
std::optional<ImageOutput> drawLoaded(runtime::Runtime& rt, Screen& s, const PctReference& reference,
                                      const std::string& cardfileName, PixelRect box) {
  const platform::ArenaBlock block(rt.arena(),
                                   loadReferencedPicture(rt.arena(), reference, cardfileName, rt.homeDirectory));
  // Kept apart from NotDrawn: nullopt means the file gave no picture and a retry may help, while
  // NotDrawn means that it loaded but nothing appeared.
  if (!block) return std::nullopt;
  const auto b = rt.arena().block(block.get());
  // The stored length includes its own field, so it is subtracted to get the size of the data that
  // follows.
  return drawClipped(s, box,
                     b.subspan(kPictureBlockLengthBytes, loadLE<uint32_t>(b.data()) - kPictureBlockLengthBytes));
}

// A .PCT reference drawn into `box`. A file that cannot be loaded shows
// message 13 (once a run for each path) with Try Again.
void drawReference(runtime::Runtime& rt, Screen& s, const PctReference& reference, const std::string& cardfileName,
                   PixelRect box) {
  for (;;) {
    // Any loaded picture ends the loop, even one that is clipped away entirely, so being out of
    // view raises no message.
    if (drawLoaded(rt, s, reference, cardfileName, box)) return;
    auto& reported = rt.state<PictureDrawingState>().reported;
    // insert() fails when the path was reported before, and the drawing is then given up silently.
    // Without this each redraw of the card would bring the box back.
    if (!reported.insert(reference.path).second) return;
    if (runtime::showError(rt, runtime::ErrorMessage::kFileNotLoaded,
                           runtime::kErrorBoxTryAgainBit | runtime::kErrorBoxCancelBit) != 0)
      return;
    // Forgotten before the retry, so a second failure shows the message again instead of ending
    // silently at the insert above.
    reported.erase(reference.path);
  }
}

void drawItem(runtime::Runtime& rt, Screen& s, const cards::Card& card, const cards::BackgroundItem& item,
              store::CardfileHandle* context) {
  const auto bytes = item.bytes();
  const int x = card.column() * 8 + item.xPixels(), y = card.row() * 8 + item.yPixels();
  // The item gives only a position, so its box runs to the screen's right and bottom edges and the
  // picture keeps its own size. Column 10 with xPixels 3 starts at pixel 83.
  const PixelRect box{x, y, s.frame().widthPixels - 1, s.frame().heightPixels - 1};
  if (item.itemFlags() & cards::ItemFlag::kEmbedded) {
    if (bytes.size() > kItemInlineDescriptorOffset)
      if (auto data = inlinePictureOf(bytes.subspan(kItemInlineDescriptorOffset)); !data.empty())
        drawClipped(s, box, data);
    return;
  }
  if (bytes.size() < kItemPictureNumberOffset + 4) return;
  // A stored number takes precedence over the reference in the same item. With no open cardfile
  // the item is left undrawn; it does not fall back to the reference.
  if (const uint32_t number = item.pictureNumber(); number != 0) {
    if (context && context->isOpen()) drawStored(s, *context, number, box);
    return;
  }
  if (bytes.size() > kItemReferenceDescriptorOffset)
    if (auto reference = referenceOf(bytes.subspan(kItemReferenceDescriptorOffset)))
      drawReference(rt, s, *reference, context ? context->cardfileName : std::string(), box);
}

void drawObject(Screen& s, const cards::Card& card, const cards::CardObject& object, store::CardfileHandle* context) {
  const PixelRect box = cards::objectScreenPixels(card, object);
  // Cleared first, so an object with no picture, or one whose picture cannot be read, shows blank
  // paper rather than what was there before.
  s.fillRect(box, s.paper());
  const auto value = card.valueOf(object);
  if (value.size() < 4 || !context || !context->isOpen()) return;
  if (const uint32_t number = loadLE<uint32_t>(value.data()); number != 0) drawStored(s, *context, number, box);
}

}  // namespace

ImageOutput drawPictureData(Screen& screen, int xPixels, int yPixels, std::span<const uint8_t> data) {
  // The data is checked before planarImageOf() interprets it. Drawing in this file ends up here,
  // so callers may pass bytes straight from a cardfile or a descriptor.
  if (!pictureDataSound(data)) return ImageOutput::NotDrawn;
  const driver::PlanarImage image = planarImageOf(data);
  if (image.planes == screen.planes())
    return screen.putImage(xPixels, yPixels, image) ? ImageOutput::Direct : ImageOutput::NotDrawn;
  return screen.putImageConverting(xPixels, yPixels, image) ? ImageOutput::Converted : ImageOutput::NotDrawn;
}

// The returned block belongs to the caller, who has to free it. kNoRef covers a file not found,
// one that fails the check and a cut that fails; the file is closed in each case.
platform::ArenaRef loadReferencedPicture(platform::Arena& arena, const PctReference& reference,
                                         const std::string& cardfileName, const std::string& homeDirectory) {
  platform::FileHandle f = openReferencedPct(reference.path, cardfileName, homeDirectory);
  if (f == platform::kNoFile) return platform::kNoRef;
  platform::ArenaRef block = platform::kNoRef;
  if (const std::optional<PctFile> pct = checkPct(f)) block = cutPct(arena, f, *pct, reference.rect);
  platform::closeFile(f);
  return block;
}

bool drawPictureInBox(runtime::Runtime& rt, PixelRect box, std::span<const uint8_t> descriptor) {
  Screen* s = rt.display();
  if (!s || descriptor.size() < kDescriptorHeadBytes) return false;
  // The descriptor's first word is its own length. Trimming to it ignores trailing bytes, and the
  // minimum keeps a length larger than the span from reaching past its end.
  descriptor = descriptor.first(std::min<size_t>(descriptor.size(), loadLE<uint16_t>(descriptor.data())));
  if (auto data = inlinePictureOf(descriptor); !data.empty())
    return drawClipped(*s, box, data) != ImageOutput::NotDrawn;
  const std::optional<PctReference> reference = referenceOf(descriptor);
  if (!reference) return false;
  // Called with no cardfile name and, unlike drawReference(), without a message or retry: a file
  // that cannot be loaded just makes the result false.
  const std::optional<ImageOutput> out = drawLoaded(rt, *s, *reference, "", box);
  return out && *out != ImageOutput::NotDrawn;
}

runtime::Flag drawPictureService(runtime::Runtime& rt, runtime::ServiceArgs& a) {
  const platform::ArenaRef ref = rt.resolve(a.ref[0]);
  // Checked in two stages: the head must lie inside the arena before the length is read from it,
  // then the whole descriptor of that length must too.
  if (ref == platform::kNoRef || !rt.arena().contains(ref, kDescriptorHeadBytes)) return runtime::Flag::Set;
  const size_t length = loadLE<uint16_t>(rt.arena().ptr(ref));
  if (length < kDescriptorHeadBytes || !rt.arena().contains(ref, length)) return runtime::Flag::Set;
  // Coordinates are taken as signed 16-bit values, so a box may start off the screen: 0xFFF8 is
  // -8.
  const PixelRect box{int(int16_t(a.value[0])), int(int16_t(a.value[1])), int(int16_t(a.value[2])),
                      int(int16_t(a.value[3]))};
  return runtime::flagFrom(drawPictureInBox(rt, box, {rt.arena().ptr(ref), length}));
}

void installPictures(runtime::Runtime& rt) {
  cards::CardPictureHooks& hooks = cards::cardPictureHooks(rt);
  // The hook keeps a reference to `rt`, so the runtime has to outlive it.
  hooks.drawItem = [&rt](Screen& s, const cards::Card& card, const cards::BackgroundItem& item,
                         cards::CardfileContext context) { drawItem(rt, s, card, item, store::handleOf(context)); };
  hooks.drawObject = [](Screen& s, const cards::Card& card, const cards::CardObject& object,
                        cards::CardfileContext context) { drawObject(s, card, object, store::handleOf(context)); };
  cards::cardChooserHooks(rt).choosePicture = [](runtime::Runtime& r, const cards::Card& card,
                                                 const cards::CardObject& object, cards::CardfileContext context) {
    store::CardfileHandle* open = store::handleOf(context);
    const auto value = card.valueOf(object);
    if (!open || !open->isOpen() || value.size() < 4) return;
    const uint16_t options = open->pictureCount() == 0 ? PictureOption::kNoPictures : 0;
    const PictureChoice choice = choosePicture(r, options, open);
    // Only these two results carry a picture number. For anything else the card's value stays as
    // it was.
    if (!choice.cancelled && (choice.result == PictureResult::kNumber || choice.result == PictureResult::kCollection))
      storeLE<uint32_t>(value.data(), choice.number);
  };
  // This hook is given an arena but no runtime, so it keeps its own copy of the home directory as
  // it was at installation. The block it returns belongs to the caller.
  store::openHooks(rt).importPicture = [home = rt.homeDirectory](platform::Arena& arena, std::span<const uint8_t> item,
                                                                 const std::string& cardfileName) {
    if (item.size() <= kItemReferenceDescriptorOffset) return platform::kNoRef;
    const std::optional<PctReference> reference = referenceOf(item.subspan(kItemReferenceDescriptorOffset));
    return reference ? loadReferencedPicture(arena, *reference, cardfileName, home) : platform::kNoRef;
  };
}

}  // namespace tv::dialogs

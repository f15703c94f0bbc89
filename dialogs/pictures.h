#pragma once
// Pictures on cards: drawing stored, inline and referenced pictures, the
// picture chooser (service 15h) that fills in a Picture object or gives the
// designer a picture, drawing a picture in a box (service 16h), and the
// import of a design's referenced pictures when a cardfile is created.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "cards/card_record.h"
#include "dialogs/picture_format.h"
#include "driver/screen.h"
#include "platform/arena.h"
#include "runtime/services.h"

namespace tv::runtime {
class Runtime;
}
namespace tv::store {
class CardfileHandle;
}

namespace tv::dialogs {

// Which display operation drew a picture: put-image (61h) for a picture
// with the screen's planes, the converting put-image (C4h) for others.
enum class ImageOutput : uint8_t { Direct, Converted, NotDrawn };
ImageOutput drawPictureData(driver::Screen& screen, int xPixels, int yPixels, std::span<const uint8_t> data);

// A .PCT reference's picture: the file found (openReferencedPct), checked
// and its rectangle cut within the lines it has; a picture block in a new
// arena block, or kNoRef when it cannot be loaded.
platform::ArenaRef loadReferencedPicture(platform::Arena& arena, const PctReference& reference,
                                         const std::string& cardfileName, const std::string& homeDirectory);

// Service 16h: the descriptor's picture (inline or a .PCT reference) with
// its top-left at the box's, clipped to the box. False when nothing could
// be drawn.
bool drawPictureInBox(runtime::Runtime& rt, driver::PixelRect box, std::span<const uint8_t> descriptor);

// ---- The chooser (service 15h) ---------------------------------------------------

namespace PictureOption {
constexpr uint16_t kDesign = 0x01;         // a card is being designed: .PCT rectangles come back as references
constexpr uint16_t kStraightToPct = 0x02;  // go straight to "A New Picture from a Paint (.PCT) File"
constexpr uint16_t kNoPictures = 0x04;     // the open cardfile has no pictures
}  // namespace PictureOption

namespace PictureResult {
constexpr uint8_t kNumber = 0;      // a stored picture's number (existing or new)
constexpr uint8_t kCollection = 1;  // a collection picture: its number, or in design mode its ~LP~ file
constexpr uint8_t kPctRegion = 2;   // design mode: a .PCT rectangle and path
constexpr uint8_t kPrevious = 4;    // design mode: "A Previously Included Picture" for the designer
}  // namespace PictureResult

struct PictureChoice {
  bool cancelled = true;
  uint8_t result = 0;
  uint32_t number = 0;
  std::string temporaryFile;  // kCollection in design mode
  PctReference region;        // kPctRegion (the rectangle also for kNumber from a .PCT file)
};

PictureChoice choosePicture(runtime::Runtime& rt, uint16_t options, store::CardfileHandle* open);

// The marking window's height in pixel lines: the lines of the picture
// that `lendableBytes` hold, in multiples of 8, at most the screen's height
// less 24; no taller than a short picture needs, but 56 at the least. 0 when
// fewer than 56 fit (message 12).
constexpr int kMinMarkingLines = 56;
int markingWindowLines(uint64_t lendableBytes, const PctFile& pct, int screenHeightPixels);

// The ~LP~ file of design mode: the first free name ~LP~1 .. ~LP~99 in the
// current folder, made exclusively, holding an inline descriptor. Empty
// when none could be made.
std::string writeTemporaryPicture(std::span<const uint8_t> pictureData);

// Service entries. 15h: v0 options, v1 the cardfile handle number, r0 a
// 128-byte result buffer (a u32 picture number for results 0 and 1 in card
// mode, else the NUL-terminated ~LP~ name or .PCT path); res0 the result,
// res1 the rectangle's first column and (high word) first line, res2 its
// last column and last line; flag set when cancelled. 16h: v0..v3 left, top, right, bottom
// pixels, r0 the descriptor; flag set when nothing was drawn.
constexpr size_t kChooserResultBytes = 128;
runtime::Flag pictureChooserService(runtime::Runtime& rt, runtime::ServiceArgs& args);
runtime::Flag drawPictureService(runtime::Runtime& rt, runtime::ServiceArgs& args);

// Registers pictures with the card engine (drawing, the Picture object's
// chooser) and with the store (importing a design's .PCT references).
void installPictures(runtime::Runtime& rt);

}  // namespace tv::dialogs

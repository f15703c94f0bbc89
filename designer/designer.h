#pragma once
// The card designer: a design run makes the card of a new cardfile or
// changes the card of the open one. The user adds, alters and erases objects
// from the "Design A Card" menu, places each on the design area, sets its
// properties in dialog cards and finishes with Continue (the card's name and
// options, the arrow buttons).
//
// The shell reaches the designer through its cardfile-command hooks (New
// CardFile's "No" to the same-design question, Change CardFile Design).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cards/card_record.h"
#include "platform/arena.h"

namespace tv::runtime {
class Runtime;
}
namespace tv::store {
class CardfileHandle;
}

namespace tv::designer {

// Result bytes of a design run.
namespace DesignResult {
constexpr uint8_t kFinished = 1;
constexpr uint8_t kNotStarted = 2;
constexpr uint8_t kCancelled = 3;
constexpr uint8_t kRebuildFailed = 4;
}  // namespace DesignResult

// Help context numbers the designer's dialogs record as they open.
namespace DesignerTopic {
constexpr int16_t kNumber = 607, kPicture = 608, kText = 610, kButton = 611, kObjectMenu = 612, kCheckBoxes = 613,
                  kLinkButton = 614, kAlterObject = 615, kCardDialog = 999, kBackgroundText = 21;
}

// What a picture chooser hands back for the designer to store.
struct ChosenPicture {
  bool previousImage = false;  // a picture already stored in a cardfile (refused)
  std::string temporaryFile;   // a transferred picture to embed, or
  std::string pictureFile;     // a region of a picture file to reference
  int y1 = 0, y2 = 0, x1 = 0, x2 = 0;
  uint16_t chooserLength = 0;
};

struct DesignerHooks {
  // Records a dialog's help context (the shell's HelpTopic).
  std::function<void(runtime::Runtime&, int16_t)> setHelpTopic;
  // The picture chooser; until one is installed, choosing a picture says it
  // is not available.
  std::function<std::optional<ChosenPicture>(runtime::Runtime&)> choosePicture;
  // Asked when a changed design is finished (for example whether cards
  // would lose values): false goes back to the design.
  std::function<bool(runtime::Runtime&, const cards::Card&)> confirmFinish;
  // Rebuilds the cardfile with a changed design (cards carried over);
  // returns 1 or 4. Until it is installed a changed design is handed back
  // unapplied.
  std::function<uint8_t(runtime::Runtime&, store::CardfileHandle&, std::string_view, const cards::Card&)> rebuild;
};
DesignerHooks& designerHooks(runtime::Runtime& rt);

// The context number the designer recorded last.
int16_t designerHelpTopic(runtime::Runtime& rt);

// A new design into an indirect card whose reference is still empty: on
// result 1 the reference names the finished design's block (the caller owns
// it). Any other card: result 2.
void designNewCard(runtime::Runtime& rt, const cards::Card& indirectCard, uint8_t& result);

// Changes the design of the open cardfile (the handle must own its design
// and grant Master access, else result 2). On finishing, the rebuild hook
// runs and gives the result; `changed` receives the new design's block (the
// caller owns it), its objects carrying their original offsets.
void changeCardDesign(runtime::Runtime& rt, store::CardfileHandle& handle, std::string_view fileName, uint8_t& result,
                      platform::ArenaRef* changed = nullptr);

// Shows that choosing pictures is not available yet (the seam the picture
// chooser plugs into). Returns none.
std::optional<ChosenPicture> choosePictureForDesign(runtime::Runtime& rt);

}  // namespace tv::designer

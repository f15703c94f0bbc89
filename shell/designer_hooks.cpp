#include "shell/designer_hooks.h"

#include "cards/card_record.h"
#include "designer/designer.h"
#include "designer/rebuild.h"
#include "dialogs/pictures.h"
#include "runtime/error_box.h"
#include "runtime/runtime.h"
#include "shell/cardfile_commands.h"
#include "shell/commands_shared.h"
#include "shell/window_title.h"
#include "store/cardfile.h"
#include "store/cardfile_handles.h"

namespace tv::shell {

namespace {

// A design left in the "New Card" by an earlier New CardFile is freed, so
// the designer finds the reference empty again.
void releaseLastDesign(runtime::Runtime& rt, const cards::Card& newCard) {
  const platform::ArenaRef last = newCard.indirectSlot();
  if (last == platform::kNoRef) return;
  if (rt.arena().isBlock(last)) rt.arena().free(last);
  cards::setIndirectTarget(newCard, platform::kNoRef);
}

// The picture chooser in design mode: a .PCT rectangle comes back as a
// reference, a collection picture in a ~LP~ file, "A Previously Included
// Picture" for the designer to refuse.
std::optional<designer::ChosenPicture> choosePictureForDesign(runtime::Runtime& r) {
  store::CardfileHandle* open = store::cardfileHandle(r, browseState(r).userHandle);
  uint16_t options = dialogs::PictureOption::kDesign;
  if (!open || !open->isOpen() || open->pictureCount() == 0) options |= dialogs::PictureOption::kNoPictures;
  const dialogs::PictureChoice c = dialogs::choosePicture(r, options, open);
  if (c.cancelled) return std::nullopt;
  designer::ChosenPicture p;
  switch (c.result) {
    case dialogs::PictureResult::kPrevious: p.previousImage = true; break;
    case dialogs::PictureResult::kCollection: p.temporaryFile = c.temporaryFile; break;
    case dialogs::PictureResult::kPctRegion:
      p.pictureFile = c.region.path;
      p.x1 = c.region.rect.firstColumn, p.x2 = c.region.rect.lastColumn;
      p.y1 = c.region.rect.firstLine, p.y2 = c.region.rect.lastLine;
      p.chooserLength = uint16_t(dialogs::referenceDescriptor(c.region).size());
      break;
    default: return std::nullopt;
  }
  return p;
}

}  // namespace

void attachDesigner(runtime::Runtime& rt, platform::ArenaRef newCard) {
  designer::DesignerHooks& design = designer::designerHooks(rt);
  design.setHelpTopic = [](runtime::Runtime& r, int16_t topic) { setHelpTopic(r, topic); };
  design.choosePicture = choosePictureForDesign;
  // A changed design rebuilds the open cardfile; at Continue the user hears
  // first how many cards would lose values, and may go back to the design.
  design.confirmFinish = [](runtime::Runtime& r, const cards::Card& finished) {
    // The shell changes only the user's cardfile.
    store::CardfileHandle* open = store::cardfileHandle(r, browseState(r).userHandle);
    return open == nullptr || !open->isOpen() || designer::confirmDesignChange(r, *open, finished.bytes());
  };
  // A disk without room says so, and Try Again rebuilds again once room is made.
  design.rebuild = [](runtime::Runtime& r, store::CardfileHandle& open, std::string_view name,
                      const cards::Card& made) {
    for (;;) {
      const designer::RebuildResult result = designer::rebuildCardfile(open, std::string(name), made.bytes());
      if (result != designer::RebuildResult::kDiskFull ||
          runtime::showError(r, runtime::ErrorMessage::kDiskFull,
                             runtime::kErrorBoxTryAgainBit | runtime::kErrorBoxCancelBit) != 0)
        return designer::resultByte(result);
    }
  };
  CardfileCommandHooks& hooks = cardfileCommandHooks(rt);
  if (newCard == platform::kNoRef) return;
  hooks.newCard = newCard;
  hooks.designNewCard = [newCard](runtime::Runtime& r) {
    const cards::Card card = cards::cardInArena(r.arena(), newCard);
    releaseLastDesign(r, card);
    const StatusMode mode(r, "Designing " + std::string(fileNameOf(textOf(shellVars(r).chosenName()))));
    uint8_t result = designer::DesignResult::kCancelled;
    designer::designNewCard(r, card, result);
    return result;
  };
  hooks.changeDesign = [](runtime::Runtime& r, store::CardfileHandle& open, const std::string& name) {
    const StatusMode mode(r, "Designing " + std::string(fileNameOf(name)));
    uint8_t result = designer::DesignResult::kCancelled;
    designer::changeCardDesign(r, open, name, result);
    return result;
  };
}

}  // namespace tv::shell

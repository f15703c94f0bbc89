#include "shell/designer_hooks.h"

#include "cards/card_record.h"
#include "designer/designer.h"
#include "designer/messages.h"
#include "runtime/runtime.h"
#include "shell/browse_support.h"
#include "shell/cardfile_commands.h"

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

}  // namespace

void attachDesigner(runtime::Runtime& rt, platform::ArenaRef newCard) {
  designer::designerHooks(rt).setHelpTopic = [](runtime::Runtime& r, int16_t topic) { setHelpTopic(r, topic); };
  CardfileCommandHooks& hooks = cardfileCommandHooks(rt);
  if (newCard == platform::kNoRef) return;
  hooks.newCard = newCard;
  hooks.designNewCard = [newCard](runtime::Runtime& r) {
    const cards::Card card = cards::cardInArena(r.arena(), newCard);
    releaseLastDesign(r, card);
    uint8_t result = designer::DesignResult::kCancelled;
    designer::designNewCard(r, card, result);
    return result;
  };
  hooks.changeDesign = [](runtime::Runtime& r, store::CardfileHandle& open, const std::string& name) {
    uint8_t result = designer::DesignResult::kCancelled;
    platform::ArenaRef changed = platform::kNoRef;
    designer::changeCardDesign(r, open, name, result, &changed);
    if (result == designer::DesignResult::kFinished && !designer::designerHooks(r).rebuild) {
      // Rebuilding a cardfile for a changed design comes with its own
      // work; until then the cardfile keeps its design, and says so.
      designer::designerNotice(r, "\r\rThe new design cannot be applied yet:\rrebuilding a cardfile with a changed\rdesign is not available in this version.\rThe cardfile keeps its design.\r");
    }
    if (changed != platform::kNoRef) r.arena().free(changed);
    return result;
  };
}

}  // namespace tv::shell

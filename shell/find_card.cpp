/*
 * Finds cards by example: the filled-in search card is copied to a scratch block, turned into a
 * SearchPlan, and the cardfile's records are matched against that plan. Both search functions go
 * through prepareSearch first and makeCurrent on a hit, so the handle itself carries the position
 * from one search to the next. The two commands keep their state in the shell variables:
 * searchState 2 means the search copy exists, and until findACard has set it, findNextCard just
 * redraws. endSearch takes the state back to 1.
 */
#include "shell/find_card.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "cards/card_fill.h"
#include "cards/card_record.h"
#include "data/shell_variables.h"
#include "runtime/runtime.h"
#include "runtime/windows.h"
#include "shell/browse.h"
#include "shell/find_card_copy.h"
#include "shell/find_card_match.h"
#include "shell/find_card_search.h"
#include "store/access.h"
#include "store/cardfile.h"

namespace tv::shell {

using platform::ArenaRef;
using platform::kNoRef;

namespace {

// The scratch copy of the search card, on the runtime's block stack for
// the duration of one search.
class ScratchCard {
 public:
  ScratchCard(runtime::Runtime& rt, const cards::Card& card) : rt_(rt) {
    if (!runtime::allocBlock(rt, platform::paragraphsFor(card.totalSize()))) return;
    pushed_ = true;
    // The block just pushed is the last save area, so its reference must be read before anything
    // else is pushed.
    const ArenaRef block = rt.windows.saveAreas[rt.windows.saveAreaCount - 1];
    std::memcpy(rt.arena().ptr(block), card.data(), card.totalSize());
    bytes_ = {rt.arena().ptr(block), card.totalSize()};
  }
  // Frees whatever block is on top, so blocks pushed during the search must be popped before this
  // runs.
  ~ScratchCard() {
    if (pushed_) runtime::freeTopBlock(rt_);
  }
  // A second owner would free one block too many from the stack.
  ScratchCard(const ScratchCard&) = delete;
  ScratchCard& operator=(const ScratchCard&) = delete;
  bool ok() const { return pushed_; }
  std::span<const uint8_t> bytes() const { return bytes_; }

 private:
  runtime::Runtime& rt_;
  bool pushed_ = false;
  std::span<const uint8_t> bytes_;
};

// How the search card is filled in: edit mode with the user's cardfile.
constexpr uint16_t kFillOptions = 3;
constexpr uint16_t kFillWaitOptions = 0x0800;
constexpr uint16_t kFillDrawOptions = 0x0801;

data::ShellVariablesView shellVariables(runtime::Runtime& rt) {
  return data::ShellVariablesView(rt.mainData(), data::ShellVariablesView::kSize);
}

// After a search: the card found, or back to the card that was current.
void moveAfterSearch(FindEnvironment& env, data::ShellVariablesView v) {
  // foundPosition counts from 1, as cardNumber does. The search has moved the handle, so a miss
  // needs this move back too.
  const int32_t number = v.searchResult() == kSearchFound ? v.foundPosition() : v.cardNumber();
  // Without the clamp a number of -1 would turn into card 4294967295.
  store::MoveToCard(env.cardfile, store::MoveMode::kNumber, uint32_t(std::max(number, 0)));
}

void show(FindEnvironment& env) {
  if (env.showCurrentCard) env.showCurrentCard();
}

}  // namespace

namespace {

// What every search checks and makes first: the search card's scratch copy
// and the plan made from it. 0 when the search can go on, else its result.
uint8_t prepareSearch(runtime::Runtime& rt, store::CardfileHandle& handle, ArenaRef searchCardRef, bool foldAccents,
                      std::optional<ScratchCard>& scratch, SearchPlan& plan) {
  platform::Arena& arena = rt.arena();
  if (searchCardRef == kNoRef || !arena.contains(searchCardRef, cards::kFirstObjectOffset)) return kSearchFailed;
  const cards::Card indirect = cards::cardInArena(arena, searchCardRef);
  const cards::Card searchCard = cards::followIndirect(arena, indirect);
  if (searchCard.isIndirect()) return kSearchFailed;  // no copy to search with

  // The scratch belongs to the caller because the plan's fields point into its bytes; it must live
  // as long as the plan is used.
  scratch.emplace(rt, searchCard);
  if (!scratch->ok()) return kSearchNoMemory;
  // A card with nothing filled in passes here, with a plan of no fields.
  if (!classifySearchCard(scratch->bytes(), plan, foldAccents)) return kSearchFailed;

  if (uint16_t code = store::CheckAccess(handle, store::Access::kViewing)) return uint8_t(code);
  // A search card of another design cannot describe these records.
  const cards::Card copy = cards::cardView({const_cast<uint8_t*>(scratch->bytes().data()), scratch->bytes().size()});
  // The value area must be exactly one record long: a card of 500 bytes with its values at 380
  // fits records of 120 bytes.
  if (size_t(copy.totalSize()) - copy.valueOffset() != handle.recordBytes) return kSearchFailed;
  return 0;
}

// Index and record offset change together, so the handle never pairs one card's number with
// another's data. Index 4 is reported as card 5.
void makeCurrent(store::CardfileHandle& handle, const SearchHit& hit, int32_t& foundPosition) {
  handle.currentIndex = hit.index;
  handle.currentRecordOffset = hit.recordOffset;
  foundPosition = int32_t(hit.index + 1);
}

}  // namespace

uint8_t searchCardfile(runtime::Runtime& rt, store::CardfileHandle& handle, ArenaRef searchCardRef, uint8_t mode,
                       int32_t& foundPosition, bool foldAccents) {
  std::optional<ScratchCard> scratch;
  SearchPlan plan;
  if (const uint8_t code = prepareSearch(rt, handle, searchCardRef, foldAccents, scratch, plan)) return code;
  store::HandleRecords records(handle);
  // With current index 4, mode 1 starts at 4 and mode 2 at 5. The sum is 64 bits wide so that the
  // last possible index does not wrap to 0 and start over.
  const uint64_t after = uint64_t(handle.currentIndex) + (mode == SearchMode::kAfterCurrent ? 1 : 0);
  const uint32_t start = uint32_t(std::min<uint64_t>(after, UINT32_MAX));
  SearchHit hit;
  const SearchResult result = searchRecords(rt.arena(), plan, records, start, hit);
  // Without a hit, both the handle and foundPosition keep their values.
  if (result == kSearchFound) makeCurrent(handle, hit, foundPosition);
  return result;
}

uint8_t searchEveryCard(runtime::Runtime& rt, store::CardfileHandle& handle, ArenaRef searchCardRef, bool foldAccents,
                        const std::function<void(int32_t foundPosition)>& found) {
  std::optional<ScratchCard> scratch;
  SearchPlan plan;
  if (const uint8_t code = prepareSearch(rt, handle, searchCardRef, foldAccents, scratch, plan)) return code;
  store::HandleRecords records(handle);
  // One walk serves all matches and begins with the current card itself; the plan is made once,
  // from the scratch copy.
  SearchWalk walk(rt.arena(), records, handle.currentIndex);
  SearchHit hit;
  SearchResult result;
  // Ends at the first result that is not a hit, be it no more cards or a failure, and that result
  // is returned.
  while ((result = walk.next(plan, hit)) == kSearchFound) {
    int32_t position = 0;
    makeCurrent(handle, hit, position);
    found(position);
  }
  return result;
}

FindEnvironment standardFindEnvironment(runtime::Runtime& rt, store::CardfileHandle& cardfile, ArenaRef searchCard,
                                        ArenaRef currentCard, std::function<void()> showCurrentCard) {
  // foldAccents stays false here; a caller that wants it sets it on the returned environment.
  FindEnvironment env{rt, cardfile, searchCard, currentCard, {}, {}, std::move(showCurrentCard)};
  env.clearValues = [&rt](ArenaRef card) {
    if (!rt.arena().contains(card, cards::kFirstObjectOffset)) return;
    const cards::Card c = cards::cardInArena(rt.arena(), card);
    cards::clearCardValues(rt, &c);
  };
  // The cardfile is captured by reference and must outlive the environment.
  env.fillIn = [&rt, &cardfile](ArenaRef card, std::span<uint8_t> event) {
    if (!rt.arena().contains(card, cards::kFirstObjectOffset)) return;
    const cards::Card c = cards::cardInArena(rt.arena(), card);
    // A fresh frame, as for New Card: nothing of the browsed card (its arrow
    // buttons) stays under the search card.
    DrawCardFrame(rt);
    cards::presentCard(rt, &c, &cardfile, cards::EventRecord(event.data(), event.size()), kFillOptions,
                       kFillWaitOptions, kFillDrawOptions);
  };
  return env;
}

void findACard(FindEnvironment& env) {
  runtime::Runtime& rt = env.rt;
  data::ShellVariablesView v = shellVariables(rt);
  v.helpTopic() = kHelpTopicFindCard;
  if (v.searchState() != 2) {
    // If the copy fails, searchState is not set to 2, so the search is skipped and the current
    // card is shown again.
    v.copyState() = int16_t(makeSearchCopy(rt, env.searchCard, env.currentCard));
    if (v.copyState() == kCopyDone) v.searchState() = 2;
  }
  if (v.searchState() == 2) {
    if (env.clearValues) env.clearValues(env.searchCard);
    cards::EventRecord event(v.searchEvent().data(), cards::kEventRecordSize);
    event.eventKind() = cards::EventKind::kObject;  // anything but the empty event
    const cards::Card copy = cards::followIndirect(rt.arena(), cards::cardInArena(rt.arena(), env.searchCard));
    // The copy takes the row and column held in the shell variables, so it is placed there rather
    // than where the design's own bytes say.
    copy.row() = uint8_t(v.cardRow());
    copy.column() = uint8_t(v.cardColumn());
    if (env.fillIn) {
      // These are the same bytes that event views, so the kind tested below is the one fillIn left
      // there.
      env.fillIn(env.searchCard, v.searchEvent());
    } else {
      event.eventKind() = cards::EventKind::kNothing;  // no way to fill it in: as Esc
    }
    // A cancelled search card leaves no result of an earlier search behind.
    v.searchResult() = kSearchNotFound;
    if (event.eventKind() != cards::EventKind::kNothing) {
      // Starting at the first card with kFromCurrent lets that card match too, wherever the user
      // was browsing.
      v.foundPosition() = int32_t(store::MoveToCard(env.cardfile, store::MoveMode::kFirst));
      int32_t found = v.foundPosition();
      v.searchResult() =
          searchCardfile(rt, env.cardfile, env.searchCard, SearchMode::kFromCurrent, found, env.foldAccents);
      v.foundPosition() = found;
    }
    // Also runs after a cancel: the result is then kSearchNotFound, which leads back to
    // cardNumber.
    moveAfterSearch(env, v);
  }
  show(env);
}

// Reuses the values still held in the search copy and goes on from the handle's current card. When
// nothing more matches, foundPosition keeps the earlier hit.
void findNextCard(FindEnvironment& env) {
  data::ShellVariablesView v = shellVariables(env.rt);
  if (v.searchState() == 2) {
    int32_t found = v.foundPosition();
    v.searchResult() =
        searchCardfile(env.rt, env.cardfile, env.searchCard, SearchMode::kAfterCurrent, found, env.foldAccents);
    v.foundPosition() = found;
    moveAfterSearch(env, v);
  }
  show(env);
}

void endSearch(runtime::Runtime& rt, ArenaRef searchCard) {
  releaseSearchCopy(rt, searchCard);
  // Makes the next findACard build a new copy; left at 2, it would go on with the one just
  // released.
  shellVariables(rt).searchState() = 1;
}

}  // namespace tv::shell

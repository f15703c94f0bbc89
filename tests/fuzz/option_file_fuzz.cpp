// The option file: any bytes opened as the program opens it at start (a
// cardfile that must match the "Preference Card"), its card read and checked.
#include <cstdint>

#include "cards/card_validate.h"
#include "data/program_cards.h"
#include "platform/arena.h"
#include "store/cardfile.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tv;
  const std::string path = fuzz::folder() + "/TY.SYN";
  fuzz::put(path, data, size);
  platform::Arena arena(size_t(1) << 20);
  const platform::ArenaRef card = cards::copyCardToArena(arena, data::programCard(data::ProgramCard::kPreferenceCard));
  if (card == platform::kNoRef) abort();
  store::CardfileHandle h;
  if (store::OpenCardfile(store::OpenMode::kOpenMatching, h, path, arena, card) == store::OpenResult::kSuccess) {
    if (store::ReadCard(h) == store::CardResult::kSuccess) {
      const cards::Card c = cards::cardInArena(arena, card);
      cards::validateCardValues(c, c.bytes().subspan(c.valueOffset()));
    }
    store::closeUnchecked(h);
  }
  // Whatever was left beside it goes, so every run starts alike.
  platform::deleteFile(path);
  return 0;
}

// A card design with its values, as read from a file: checked by the
// validator and, when it passes, drawn on a screen and printed, as browsing
// and printing do with every card they are given.
#include <cstdint>
#include <vector>

#include "cards/card_display.h"
#include "cards/card_validate.h"
#include "cards/printing.h"
#include "driver/screen.h"
#include "platform/arena.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tv;
  std::vector<uint8_t> bytes(data, data + size);
  if (!cards::validateCard(bytes).ok) return 0;
  cards::Card card(bytes.data(), bytes.size());
  // A design stored without values gets an empty value area, as the store
  // gives every design it reads.
  if (bytes.size() < card.totalSize()) {
    bytes.resize(card.totalSize(), 0);
    card = cards::Card(bytes.data(), bytes.size());
    if (!cards::validateCardValues(card, card.valueArea()).ok) return 0;
  }
  static platform::Arena arena(size_t(4) << 20);
  driver::Screen screen({25, false}, &arena);
  cards::drawCardOn(screen, card);
  cards::cardGridText(card);
  return 0;
}

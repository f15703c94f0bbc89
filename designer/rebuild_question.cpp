// The question before a rebuild that changes values to fit the new design.
#include <string>

#include "designer/rebuild.h"
#include "runtime/error_box.h"

namespace tv::designer {

std::string valuesLostMessage(uint32_t cards) {
  const std::string count = cards == 1 ? "1 card holds" : std::to_string(cards) + " cards hold";
  return count +
         " values that do not fit the\r"
         "changed card.  Numbers beyond the new\r"
         "range become the nearest that fits, and\r"
         "texts and lists that are too long are cut.\r"
         "Continue to change the cards, or Cancel\r"
         "to go back to the design.";
}

bool confirmDesignChange(runtime::Runtime& rt, store::CardfileHandle& h, std::span<const uint8_t> newDesign) {
  // A count that fails is left to the rebuild, which fails on the same card.
  const std::optional<uint32_t> cards = countCardsLosingValues(h, newDesign);
  if (!cards || *cards == 0) return true;
  const std::string message = valuesLostMessage(*cards);
  runtime::ErrorBoxRequest request;
  request.options = runtime::kErrorBoxThreeBit | runtime::kErrorBoxCancelBit | runtime::kErrorBoxCallerMessage;
  request.message = message;
  return runtime::showErrorBox(rt, request) == 0;  // Continue; Cancel and Esc go back
}

}  // namespace tv::designer

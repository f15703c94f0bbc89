#pragma once
// The store's way to the runtime's error box. The runtime installs the
// reporter; without one no box is shown and the answer is "cancel" (1).
#include <cstdint>
#include <functional>

namespace tv::store {

// (ErrorCode, options byte) -> the button chosen: 0 first (try again), 1, 2.
using ErrorReporter = std::function<int(uint16_t errorCode, uint8_t options)>;
void setErrorReporter(ErrorReporter reporter);
int reportError(uint16_t errorCode, uint8_t options);

}  // namespace tv::store

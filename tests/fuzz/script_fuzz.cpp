// The headless mode's event script reader.
#include <cstdint>
#include <string>
#include <string_view>

#include "frontends/headless.h"

// The length goes along with the bytes, so embedded zeros reach the parser; its result and error
// text are ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  tv::frontends::parseScript(std::string_view(reinterpret_cast<const char*>(data), size), error);
  return 0;
}

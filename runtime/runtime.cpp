/*
 * Works out the arena budget, builds the runtime object and takes it through start and stop. Start
 * stores the command tail, describes the screen, takes the error box's reserve and runs the start
 * hooks; stop runs the stop hooks and then gives back the reserve and the display. The state
 * changes last in both.
 */
#include "runtime/runtime.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "driver/screen.h"
#include "runtime/error_box.h"

namespace tv::runtime {

// "42K" gives scale 1024 and v 42, so bytes becomes 43008. A lone suffix, a sign, zero or trailing
// text gives false and leaves bytes untouched.
bool parseMemoryBytes(std::string_view text, size_t& bytes) {
  uint64_t scale = 1;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K':
      case 'k': scale = uint64_t(1) << 10; break;
      case 'M':
      case 'm': scale = uint64_t(1) << 20; break;
      case 'G':
      case 'g': scale = uint64_t(1) << 30; break;
      default: break;
    }
    if (scale != 1) text.remove_suffix(1);
  }
  uint64_t v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size() || v == 0) return false;
  // The arena addresses its bytes with 32-bit references.
  if (v > (uint64_t(4) << 30) / scale) return false;
  // The limit was divided by scale above, so this product cannot overflow 64 bits.
  bytes = size_t(v * scale);
  return true;
}

bool memoryBytesFromEnvironment(size_t& bytes) {
  bytes = kDefaultMemoryBytes;
  const char* text = std::getenv("TALLYVANE_MEMORY");
  // Too small a budget is refused by the caller, not ignored here.
  return text == nullptr || *text == '\0' || parseMemoryBytes(text, bytes);
}

Runtime::Runtime(const RuntimeSettings& settings)
    : commandLine(settings.commandLine), arena_(std::max(settings.memoryBytes, kMinimumMemoryBytes)) {
  mainData_ = arena_.allocate(platform::paragraphsFor(kMainDataBytes));
  currentData_ = mainData_;
  showWelcome = settings.showWelcome;
}

Runtime::~Runtime() = default;

namespace {

std::vector<std::function<void(Runtime&)>>& startHooks() {
  // A function-local static is built on first use, so hooks can be added during static
  // initialisation.
  static std::vector<std::function<void(Runtime&)>> hooks;
  return hooks;
}

// The command tail as the shell's start-up reads it (CommandTail).
void storeCommandLine(Runtime& rt) {
  std::string tail = rt.commandLine.substr(0, CommandTail::kMaxTextBytes);
  platform::ArenaRef block = rt.arena().allocate(platform::paragraphsFor(CommandTail::bytesFor(tail.size())));
  if (block == platform::kNoRef) return;
  CommandTail t(rt.arena().ptr(block), CommandTail::bytesFor(tail.size()));
  t.length() = uint8_t(tail.size());
  std::memcpy(t.textBytes(), tail.data(), tail.size());
  // The carriage return is not counted in length; 126 characters fill 128 bytes.
  t.textBytes()[tail.size()] = 0x0D;
  rt.commandLineBlock = block;
}

}  // namespace

void addStartHook(std::function<void(Runtime&)> hook) { startHooks().push_back(std::move(hook)); }

void startRuntime(Runtime& rt, uint8_t selector) {
  if (selector != 0 || rt.started()) return;
  storeCommandLine(rt);
  if (driver::Screen* screen = rt.display()) {
    driver::ScreenMetrics m = screen->metrics();
    rt.screen = describeScreen(m.rows, m.columns, m.planeMode);
    rt.screen.pixelWidth = m.widthPixels;
    rt.screen.pixelHeight = m.heightPixels;
  } else {
    rt.screen = describeScreen(25, 80, 4);
  }
  rt.windows = WindowState{};
  reserveErrorBoxArea(rt);
  // The state is not yet Started, so callService refuses calls made from a start hook.
  for (const auto& hook : startHooks()) hook(rt);
  rt.setState(Runtime::State::Started);
}

}  // namespace tv::runtime

namespace tv::runtime {

void stopRuntime(Runtime& rt) {
  if (!rt.started()) return;
  auto& hooks = rt.stopHooks();
  // Stop hooks can still call services here. They must not add hooks, which could invalidate the
  // iterators.
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)(rt);
  hooks.clear();
  releaseErrorBoxArea(rt);
  if (driver::Screen* screen = rt.display()) screen->uninstall();
  rt.setState(Runtime::State::Stopped);
}

}  // namespace tv::runtime

#pragma once
// The runtime object: everything the runtime services share. One exists per
// run; every subsystem reaches it as a `tv::runtime::Runtime&`.
//
// Memory: one Arena (its budget is the machine's free memory). The program's
// main data area (the shell variables, data/shell_variables.h) is a block
// of it. The current data area is the base against which plain reference
// offsets are taken (see runtime/services.h); it is the main data area
// unless a module (the designer) makes its own area current.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/arena.h"
#include "platform/bytes.h"
#include "runtime/services.h"
#include "runtime/windows.h"

namespace tv::driver {
class Screen;
}

namespace tv::runtime {

constexpr size_t kDefaultMemoryBytes = size_t(256) << 20;  // 256 MiB
// Smaller budgets are raised to this: the main data area must fit.
constexpr size_t kMinimumMemoryBytes = 16384;
// The least budget the program starts with; smaller ones are refused. Its
// frame needs the main data area (4 KiB), the error box's reserve (22.5 KiB)
// and the save area of the longest pull-down menu (about 10 KiB), with room
// for the shell's records (a condition per menu command) and the hot-spot
// table of a card: below this the menus could never open.
constexpr size_t kLeastRunningBudgetBytes = size_t(42) << 10;

struct RuntimeSettings {
  size_t memoryBytes = kDefaultMemoryBytes;
  std::string commandLine;  // the program's command tail (service 44h)
  bool showWelcome = true;  // false: start without the welcome card (--no-welcome)
};

// The block of service 44h (the program prefix's command tail): a count
// byte, the text, a carriage return.
struct CommandTail : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kTextOffset = 1;
  static constexpr size_t kMaxTextBytes = 126;
  static constexpr size_t bytesFor(size_t textBytes) { return kTextOffset + textBytes + 1; }
  TV_FIELD(uint8_t, length, 0)
  uint8_t* textBytes() const { return at(kTextOffset); }
  std::string_view text() const { return {reinterpret_cast<const char*>(textBytes()), length()}; }
};

// Arena budget from the environment (TALLYVANE_MEMORY, in the forms
// parseMemoryBytes takes) or, when it is not set, the default. False when it
// is set to something that is not a budget.
bool memoryBytesFromEnvironment(size_t& bytes);
// A memory budget as given on a command line: BYTES, optionally with a K,
// M or G suffix (powers of 1024), at most 4 GiB. False when it is none.
bool parseMemoryBytes(std::string_view text, size_t& bytes);

class Runtime {
 public:
  explicit Runtime(const RuntimeSettings& settings);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  platform::Arena& arena() { return arena_; }
  const platform::Arena& arena() const { return arena_; }

  // The display layer, once the loader has found one (null before start and
  // in tests that run without a screen).
  driver::Screen* display() const { return display_; }
  void setDisplay(driver::Screen* display) { display_ = display; }

  bool started() const { return state_ == State::Started; }
  enum class State : uint8_t { NotStarted, Started, Stopped };
  State state() const { return state_; }
  void setState(State s) { state_ = s; }

  // Screen description, current window and pixel rectangle, frame and
  // save-area stacks (runtime/windows.h).
  ScreenDescription screen;
  WindowState windows;

  // Data areas. mainDataArea is allocated at construction.
  platform::ArenaRef mainDataArea() const { return mainData_; }
  platform::ArenaRef currentDataArea() const { return currentData_; }
  void setCurrentDataArea(platform::ArenaRef base) { currentData_ = base; }
  uint8_t* mainData() { return arena_.ptr(mainData_); }
  // A plain offset (current data area) for an arena reference, and back.
  // kNoRef <-> kNoArgRef.
  uint32_t plainRef(platform::ArenaRef ref) const {
    return ref == platform::kNoRef ? kNoArgRef : uint32_t(ref - currentData_);
  }
  platform::ArenaRef resolve(uint32_t plain) const {
    return plain == kNoArgRef ? platform::kNoRef : platform::ArenaRef(currentData_ + plain);
  }

  // The reserve save area of the error box (taken at start, kNoRef when it
  // could not be had) and the block holding the command-line text.
  platform::ArenaRef reserveSaveArea = platform::kNoRef;
  platform::ArenaRef commandLineBlock = platform::kNoRef;
  std::string commandLine;

  // Home directory (read-only data: help file, pictures), with a trailing
  // '/', and the full name of the option file.
  std::string homeDirectory;
  std::string optionFilePath;
  // Whether the start shows the welcome card (the command line may say not).
  bool showWelcome = true;

  // The error box's code, one of the runtime's variables (errorMessage says
  // which message a code shows).
  uint16_t errorCode = 0;

  // Per-subsystem state hung on the runtime: rt.state<tv::store::CardfileHandles>()
  // makes a default T on first use and keeps it until the runtime ends.
  template <typename T>
  T& state() {
    auto it = extensions_.find(std::type_index(typeid(T)));
    if (it == extensions_.end()) {
      auto holder = std::make_shared<T>();
      T& ref = *holder;
      extensions_.emplace(std::type_index(typeid(T)), std::move(holder));
      return ref;
    }
    return *static_cast<T*>(it->second.get());
  }

  // Called by stopRuntime, last added first (subsystems that keep files or
  // blocks open across calls, such as the help viewer, register here).
  void addStopHook(std::function<void(Runtime&)> hook) { stopHooks_.push_back(std::move(hook)); }
  std::vector<std::function<void(Runtime&)>>& stopHooks() { return stopHooks_; }

  // Size of the main data area in bytes.
  static constexpr uint32_t kMainDataBytes = 4096;

 private:
  platform::Arena arena_;
  driver::Screen* display_ = nullptr;
  State state_ = State::NotStarted;
  platform::ArenaRef mainData_ = platform::kNoRef;
  platform::ArenaRef currentData_ = platform::kNoRef;
  std::unordered_map<std::type_index, std::shared_ptr<void>> extensions_;
  std::vector<std::function<void(Runtime&)>> stopHooks_;
};

// What a subsystem above the runtime sets up on every runtime as it starts
// (callbacks that report through the error box, say), adding a stop hook to
// take it back. The wiring adds these once, before any runtime starts; they
// run in the order added.
void addStartHook(std::function<void(Runtime&)> hook);

// Start the runtime (selector 0; any other selector does nothing and the
// program has no services). Needs the display set (or none, for tests
// without a screen): reads the screen metrics, builds the row table,
// reserves the error box's save area and runs the start hooks.
void startRuntime(Runtime& rt, uint8_t selector);
// Service 33h: runs the stop hooks (the help viewer closes its file, the
// store takes back its reporter), frees the error box's reserve, and
// withdraws what the program installed in the display. Services refuse
// every call afterwards.
void stopRuntime(Runtime& rt);

}  // namespace tv::runtime

#pragma once
// An open cardfile for one command of the tool: the runtime (for its arena,
// which the store and the search work in) and the store's handle.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "cards/card_record.h"
#include "runtime/runtime.h"
#include "store/cardfile.h"

namespace tv::tools {

// Exit codes of every subcommand.
namespace Exit {
constexpr int kOk = 0;
constexpr int kProblems = 1;  // check found problems; find found no card
constexpr int kUsage = 2;
constexpr int kFailed = 3;  // a file could not be read, written or opened, or the input was refused
}  // namespace Exit

// Where a protected cardfile's password comes from.
struct PasswordSource {
  bool fromStdin = false;  // one line of standard input
  std::istream* in = nullptr;
};

class Session {
 public:
  Session();
  // With an arena of `memoryBytes` (the tool's default otherwise).
  explicit Session(size_t memoryBytes);
  ~Session();  // closes the cardfile when it is still open
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Opens an existing cardfile with its own design. Empty on success, else
  // the message to show. `toRead`: only to read it, writing nothing to it
  // or beside it (a cardfile changed and not closed is read as it stands).
  std::string open(const std::string& path, const PasswordSource& password, bool toRead = false);
  // What the last open gave.
  store::OpenResult openResult() const { return openResult_; }
  // Closes; empty on success, else the message.
  std::string close();

  runtime::Runtime& rt() { return *rt_; }
  platform::Arena& arena() { return rt_->arena(); }
  store::CardfileHandle& handle() { return handle_; }
  // The design with the current card's values (the card in use).
  cards::Card card() const { return cards::cardInArena(rt_->arena(), handle_.cardInUse); }
  const std::string& path() const { return path_; }

 private:
  std::unique_ptr<runtime::Runtime> rt_;
  store::CardfileHandle handle_;
  std::string path_;
  store::OpenResult openResult_ = store::OpenResult::kSuccess;
};

// The text of an OpenResult for `path`, as one line.
std::string openFailureText(const std::string& path, store::OpenResult openResult);

}  // namespace tv::tools

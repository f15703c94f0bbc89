// tallyvane-tool sort: Sort CardFile from the command line, with the same
// keys and comparison.
#include <ostream>

#include "platform/files.h"
#include "runtime/runtime.h"
#include "shell/sort_cardfile.h"
#include "store/cardfile.h"
#include "tools/cli/card_text.h"
#include "tools/cli/commands.h"
#include "tools/cli/session.h"

namespace tv::tools {

// Checks the whole command line before it opens the cardfile, then every key name before it sorts,
// so a mistyped name changes no order. Every return after the Session is made without an explicit
// close leaves the closing to its destructor.
int runSort(const Args& args, ToolIo io) {
  std::string path;
  std::vector<std::string> keys;
  uint16_t options = 1;
  size_t memory = runtime::kDefaultMemoryBytes;
  PasswordSource password{false, &io.in};
  for (size_t i = 0; i < args.size(); ++i) {
    // The argument after --key is taken as it stands, even when it starts with dashes. A --key at
    // the very end has no name, matches no branch and is reported as unexpected.
    if (args[i] == "--key" && i + 1 < args.size()) {
      keys.push_back(args[++i]);
    } else if (args[i] == "--exact-case") {
      options |= shell::SortOption::kExactCase;
    } else if (args[i] == "--memory" && i + 1 < args.size()) {
      if (!runtime::parseMemoryBytes(args[++i], memory)) {
        io.err << "sort: --memory needs a number of bytes (K, M or G may follow; up to 4G)\n";
        return Exit::kUsage;
      }
    } else if (args[i] == "--password-stdin") {
      password.fromStdin = true;
    } else if (path.empty() && !args[i].starts_with("--")) {
      // Only the first plain argument is the file; a second one falls through to the error.
      path = args[i];
    } else {
      io.err << "sort: unexpected argument \"" << args[i] << "\" (see tallyvane-tool sort --help)\n";
      return Exit::kUsage;
    }
  }
  if (path.empty() || keys.empty()) {
    io.err << "usage: tallyvane-tool sort FILE --key NAME [--key NAME ...] (see tallyvane-tool sort --help)\n";
    return Exit::kUsage;
  }
  if (keys.size() > size_t(shell::kMaxSortKeys)) {
    io.err << "sort: at most " << shell::kMaxSortKeys << " keys\n";
    return Exit::kUsage;
  }
  Session s(memory);
  if (std::string p = s.open(path, password); !p.empty()) {
    io.err << p << "\n";
    return Exit::kFailed;
  }
  // Each name must name a key: a name the sort would pass over is a mistake here.
  std::vector<std::string> names;
  for (const std::string& key : keys) {
    std::string name, problem;
    cp437FromUtf8(key, name, problem);
    const std::span<const uint8_t> text(reinterpret_cast<const uint8_t*>(name.data()), name.size());
    // Exactly one match is required, so an unknown name is refused. The match is made on the code
    // page 437 form, and that form, not the UTF-8 one, goes into the key list.
    if (!problem.empty() || name.find('\\') != std::string::npos || shell::matchSortKeys(s.card(), text).size() != 1) {
      io.err << "sort: " << path << " has no object named \"" << key << "\" to sort by (Buttons cannot be keys)\n";
      return Exit::kUsage;
    }
    names.push_back(name);
  }
  shell::SortStats stats;
  // Cleared right before the sort, so that a full disk seen afterwards belongs to this run.
  platform::clearDiskFullSeen();
  const shell::SortResult result = shell::SortCardfile(s.handle(), shell::makeKeyList(names), options, &stats);
  if (result != shell::SortResult::kSorted) {
    // The cards are in their old order: closed, the cardfile is as it was
    // and its table file goes.
    const bool diskFull = platform::diskFullSeen();
    // The disk-full state is read before this close, whose own writes could change it.
    const std::string closed = s.close();
    io.err << path << ": ";
    // A refusal by the protection keeps its own message even when the disk was seen full.
    if (diskFull && result != shell::SortResult::kRefused) {
      io.err << "the disk is full, so the sorted order could not be written";
    } else switch (result) {
        case shell::SortResult::kNotOpen:
        case shell::SortResult::kRefused:
          io.err << "the protection does not allow sorting (it needs the Card Editing password)";
          break;
        case shell::SortResult::kNoMemory: io.err << "not enough memory to sort (fewer than three cards fit)"; break;
        case shell::SortResult::kSortFileFailed: io.err << "the sort file beside it could not be made or used"; break;
        default: io.err << "the sorted order could not be written"; break;
      }
    io.err << "; the cards are in their old order\n";
    if (!closed.empty()) io.err << closed << "\n";
    return Exit::kFailed;
  }
  // Taken while the cardfile is still open. The success line waits for the close, because a sort
  // whose close fails counts as failed.
  const uint32_t cards = s.handle().cardCount();
  if (std::string p = s.close(); !p.empty()) {
    io.err << p << "\n";
    return Exit::kFailed;
  }
  io.out << path << ": " << cards << " cards sorted";
  // Shown only when there was something to merge, as in "(3 runs of 1000 merged in 1 pass)".
  if (stats.runs > 1)
    io.out << " (" << stats.runs << " runs of " << stats.runLength << " merged in " << stats.mergePasses
           << (stats.mergePasses == 1 ? " pass" : " passes") << ")";
  io.out << "\n";
  return Exit::kOk;
}

}  // namespace tv::tools

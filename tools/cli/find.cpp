/*
 * Two subcommands of the command-line tool: one prints the numbers of the cards that hold given
 * values, the other compacts a cardfile and reports what went. Both check the form of their
 * arguments before opening anything, then work on a Session and close it explicitly so that a
 * failing close reaches the exit code. The search is driven by a card, not by text: a blank copy
 * of the design is filled with the wanted values and handed to searchEveryCard. Card numbers go to
 * the output stream and messages about the search to the error stream, so a script can read the
 * numbers alone.
 */
#include <algorithm>
#include <ostream>

#include "cards/card_fill.h"
#include "cards/card_record.h"
#include "shell/find_card.h"
#include "shell/find_card_search.h"
#include "store/cardfile.h"
#include "tools/cli/card_text.h"
#include "tools/cli/commands.h"
#include "tools/cli/session.h"

namespace tv::tools {

int runFind(const Args& args, ToolIo io) {
  std::string path;
  std::vector<std::pair<std::string, std::string>> fields;
  PasswordSource password{false, &io.in};
  bool foldAccents = false;
  for (size_t i = 0; i < args.size(); ++i) {
    // A --field at the very end has no value to take, so it falls through to the
    // unexpected-argument message; its leading dashes keep it from becoming the path.
    if (args[i] == "--field" && i + 1 < args.size()) {
      const std::string& f = args[++i];
      // The first '=' splits the argument, so a value may contain more of them: Note=a=b looks for
      // "a=b" in Note. A missing '=' or an empty name is refused, while an empty value passes here
      // and is reported once it is stored.
      const size_t eq = f.find('=');
      if (eq == std::string::npos || eq == 0) {
        io.err << "find: --field needs NAME=VALUE, not \"" << f << "\"\n";
        return Exit::kUsage;
      }
      fields.emplace_back(f.substr(0, eq), f.substr(eq + 1));
    } else if (args[i] == "--password-stdin") {
      password.fromStdin = true;
    } else if (args[i] == "--fold-accents") {
      foldAccents = true;
    } else if (path.empty() && !args[i].starts_with("--")) {
      path = args[i];
    } else {
      io.err << "find: unexpected argument \"" << args[i] << "\" (see tallyvane-tool find --help)\n";
      return Exit::kUsage;
    }
  }
  if (path.empty() || fields.empty()) {
    io.err << "usage: tallyvane-tool find FILE --field NAME=VALUE ... (see tallyvane-tool find --help)\n";
    return Exit::kUsage;
  }
  Session s;
  if (std::string p = s.open(path, password, true); !p.empty()) {
    io.err << p << "\n";
    return Exit::kFailed;
  }
  // The search card: an empty copy of the design with the values to look for.
  const cards::Card design = s.card();
  // The values to look for are written into this copy, which takes the whole record of totalSize()
  // bytes, so the design it was made from is not altered.
  const platform::ArenaBlock searchBlock(
      s.arena(), cards::copyCardToArena(s.arena(), std::span<const uint8_t>(design.data(), design.totalSize())));
  const platform::ArenaRef searchRef = searchBlock.get();
  if (searchRef == platform::kNoRef) {
    io.err << path << ": not enough memory for the search card\n";
    return Exit::kFailed;
  }
  const cards::Card search = cards::cardInArena(s.arena(), searchRef);
  // The copy starts with the design's own values. They must be cleared before the fields go in, or
  // they would be looked for along with the values that were asked for.
  cards::clearCardValues(s.rt(), &search);
  for (const auto& [name, value] : fields) {
    std::string cpName, problem, text;
    // Object names are compared in the card's character set, so the name is converted first;
    // messages keep the form the user typed.
    cp437FromUtf8(name, cpName, problem);
    // Objects without an exported value are passed over. The loop runs to the end, so if two names
    // match, the later object is used.
    int index = -1;
    for (int i = 0; i < search.objectCount(); ++i)
      if (hasExportedValue(search.object(i)) && sameName(search.object(i).name(), cpName)) index = i;
    if (index < 0) {
      io.err << "find: " << path << " has no object named \"" << name << "\"\n";
      return Exit::kUsage;
    }
    // For an object that holds lines, the typed escapes are turned into line breaks; elsewhere a
    // backslash stays an ordinary character of the value.
    text = holdsLines(search.object(index)) ? unescapeLines(value) : value;
    if (std::string p = storeValueText(search, search.object(index), text, s.handle().pictureCount()); !p.empty()) {
      io.err << "find: --field " << name << ": " << p << "\n";
      return Exit::kUsage;
    }
    // The stored bytes are tested instead of the typed text, because an empty text and a number 0
    // both end as zero bytes, which the search takes as nothing to look for. List items lie apart
    // from plain values, hence the two ways to fetch them. This is a notice and the search still
    // runs.
    const cards::CardObject o = search.object(index);
    const std::span<const uint8_t> stored = o.isList() ? search.listItemsOf(o) : search.valueOf(o);
    if (std::all_of(stored.begin(), stored.end(), [](uint8_t b) { return b == 0; }))
      io.err << "find: --field " << name << ": an empty value (or 0) is not searched for\n";
  }
  // Find a Card from the first card, then Find Next Card until nothing more.
  store::CardfileHandle& h = s.handle();
  store::MoveToCard(h, store::MoveMode::kFirst);
  size_t matches = 0;
  // Each number is printed as it is found, so numbers already printed stay in the output if the
  // search fails later on.
  const uint8_t result = shell::searchEveryCard(s.rt(), h, searchRef, foldAccents, [&](int32_t found) {
    io.out << found << "\n";
    ++matches;
  });
  // Running out of matches is the normal end, even after many hits, so kSearchNotFound is the one
  // result that counts as success here.
  if (result != shell::kSearchNotFound) {
    io.err << path << ": the search failed ("
           << (result == shell::kSearchNoMemory ? "not enough memory"
               : result == shell::kSearchFailed ? "the cardfile could not be read"
                                                : "the protection does not allow viewing")
           << ")\n";
    return Exit::kFailed;
  }
  if (std::string p = s.close(); !p.empty()) {
    io.err << p << "\n";
    return Exit::kFailed;
  }
  // A search that worked but matched nothing has its own exit code, which lets a script tell it
  // from a failure.
  return matches ? Exit::kOk : Exit::kProblems;
}

int runCompact(const Args& args, ToolIo io) {
  std::string path;
  PasswordSource password{false, &io.in};
  for (const std::string& a : args) {
    if (a == "--password-stdin") {
      password.fromStdin = true;
    } else if (path.empty() && !a.starts_with("--")) {
      path = a;
    } else {
      io.err << "compact: unexpected argument \"" << a << "\" (see tallyvane-tool compact --help)\n";
      return Exit::kUsage;
    }
  }
  if (path.empty()) {
    io.err << "usage: tallyvane-tool compact FILE (see tallyvane-tool compact --help)\n";
    return Exit::kUsage;
  }
  Session s;
  if (std::string p = s.open(path, password); !p.empty()) {
    io.err << p << "\n";
    return Exit::kFailed;
  }
  // Both counts are taken before compacting, since the same handle gives the new state afterwards.
  const uint32_t unusedBefore = s.handle().header().unusedBytes();
  const uint32_t picturesBefore = s.handle().pictureCount();
  const store::CompactResult r = store::compactCardfile(s.handle(), path);
  if (r != store::CompactResult::kDone) {
    io.err << path << ": "
           << (r == store::CompactResult::kRefused
                   ? "the protection does not allow compacting (it needs the Card Editing or the Master password)"
               : r == store::CompactResult::kDiskFull
                   ? "the disk is full, so the cardfile could not be compacted; it is as it was"
                   : "the cardfile could not be compacted; it is as it was")
           << "\n";
    return Exit::kFailed;
  }
  // This must be read while the session is still open. The message waits until the close has
  // succeeded, and with 12 pictures before and 9 now it reports 3 removed.
  const uint32_t picturesAfter = s.handle().pictureCount();
  if (std::string p = s.close(); !p.empty()) {
    io.err << p << "\n";
    return Exit::kFailed;
  }
  io.out << path << ": compacted, " << unusedBefore << " unused bytes and " << (picturesBefore - picturesAfter)
         << " unused pictures removed\n";
  return Exit::kOk;
}

}  // namespace tv::tools

/*
 * Prints a cardfile's list as plain text, a heading line and then the rows. The arguments are
 * parsed first, then a session opens the file and a card list is built over its records and
 * design. Columns and filter are set before the first row is read; what the user typed goes in as
 * code page 437, and the output comes back as UTF-8. One list result runs from the filter through
 * the page reads, so a failure in either ends at the same message.
 */
#include <ostream>
#include <sstream>

#include "shell/list_of_cards.h"
#include "store/card_blocks.h"
#include "tools/cli/card_text.h"
#include "tools/cli/commands.h"
#include "tools/cli/session.h"

namespace tv::tools {

namespace {

// Rows printed per read: the list reads only what it shows, a page at a time.
constexpr uint32_t kRowsPerRead = 256;

std::string trimmedRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

int runList(const Args& args, ToolIo io) {
  std::string path, columns, filter;
  bool haveColumns = false, foldAccents = false;
  PasswordSource password{false, &io.in};
  for (size_t i = 0; i < args.size(); ++i) {
    // An option given last, without its value, fails this test and the path test too, so it ends
    // as an unexpected argument.
    if (args[i] == "--columns" && i + 1 < args.size()) {
      columns = args[++i];
      haveColumns = true;
    } else if (args[i] == "--filter" && i + 1 < args.size()) {
      filter = args[++i];
    } else if (args[i] == "--fold-accents") {
      foldAccents = true;
    } else if (args[i] == "--password-stdin") {
      password.fromStdin = true;
    } else if (path.empty() && !args[i].starts_with("--")) {
      path = args[i];
    } else {
      io.err << "list: unexpected argument \"" << args[i] << "\" (see tallyvane-tool list --help)\n";
      return Exit::kUsage;
    }
  }
  if (path.empty()) {
    io.err << "usage: tallyvane-tool list FILE [--columns A,B] [--filter TEXT] (see tallyvane-tool list --help)\n";
    return Exit::kUsage;
  }
  Session s;
  if (std::string p = s.open(path, password, true); !p.empty()) {
    io.err << p << "\n";
    return Exit::kFailed;
  }
  const cards::Card design = s.card();
  store::HandleRecords records(s.handle());
  shell::CardList list(s.arena(), records, design, foldAccents);
  if (haveColumns) {
    std::vector<int> chosen;
    std::stringstream names(columns);
    for (std::string name; std::getline(names, name, ',');) {
      std::string cp, problem;
      cp437FromUtf8(name, cp, problem);
      // -1 means not found, and the search stops at the first match. Objects the list cannot show
      // are passed over, even when the name fits.
      int index = -1;
      for (int i = 0; i < design.objectCount() && index < 0; ++i)
        if (shell::listsObject(design.object(i)) && sameName(design.object(i).name(), cp)) index = i;
      if (index < 0) {
        io.err << "list: " << path << " has no object named \"" << name << "\" that the list can show\n";
        return Exit::kUsage;
      }
      chosen.push_back(index);
    }
    list.setColumns(shell::columnsFor(design, chosen));
  }
  std::string cpFilter, problem;
  if (!cp437FromUtf8(filter, cpFilter, problem)) {
    io.err << "list: --filter: " << problem << "\n";
    return Exit::kUsage;
  }
  shell::ListResult r = list.setFilter(cpFilter);
  io.out << trimmedRight(utf8FromCp437(list.headingLine())) << "\n";
  std::vector<std::string> lines;
  // With 600 rows the reads start at 0, 256 and 512. A failed filter skips the loop, and a failed
  // read ends it.
  for (uint32_t first = 0; r == shell::ListResult::kDone && first < list.rowCount(); first += kRowsPerRead) {
    r = list.readRows(first, kRowsPerRead, lines);
    for (const std::string& line : lines) io.out << trimmedRight(utf8FromCp437(line)) << "\n";
  }
  if (r != shell::ListResult::kDone) {
    io.err << path << ": "
           << (r == shell::ListResult::kNoMemory ? "not enough memory for the list" : "the cardfile could not be read")
           << "\n";
    return Exit::kFailed;
  }
  // The rows are out by now, but a failed close still makes the exit code a failure.
  if (std::string p = s.close(); !p.empty()) {
    io.err << p << "\n";
    return Exit::kFailed;
  }
  return Exit::kOk;
}

}  // namespace tv::tools

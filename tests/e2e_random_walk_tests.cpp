// A random walk through the program against a model: seeded sequences of
// user commands (new cards inserted and appended, edits, deletes, moves,
// finds, sorts, compactions, undo and redo), each program run ended by Leave
// or by a stop at a random point, and after each run the cardfile, read by
// the tool, must hold exactly the cards the model says, keep its
// group-shared mode, and be sound to check. A failing walk is shrunk to the
// shortest sequence that still fails.
//
// TV_RANDOM_WALKS=N runs N walks instead of the few CI runs;
// TV_RANDOM_WALK_SEED=S starts the seeds at S.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/e2e.h"
#include "tests/support/fixture_cardfiles.h"

namespace {

namespace fs = std::filesystem;
namespace fx = tv::testsupport;
using tv::data::ShellCommand;
using Names = std::vector<std::string>;

enum class Op { Next, Previous, First, Last, NewInsert, NewAppend, Edit, Delete, Find, Sort, Compact, Undo, Redo };
constexpr int kOpCount = 13;

const char* nameOf(Op op) {
  switch (op) {
    case Op::Next: return "Next";
    case Op::Previous: return "Previous";
    case Op::First: return "First";
    case Op::Last: return "Last";
    case Op::NewInsert: return "New (insert)";
    case Op::NewAppend: return "New (append)";
    case Op::Edit: return "Edit";
    case Op::Delete: return "Delete";
    case Op::Find: return "Find";
    case Op::Sort: return "Sort";
    case Op::Compact: return "Compact";
    case Op::Undo: return "Undo";
    case Op::Redo: return "Redo";
  }
  return "?";
}

struct Step {
  Op op;
  std::string text;  // the name typed (new, edit) or looked for (find)
};

// One program run: its steps, then Leave, or the script ends there (a stop:
// nothing is closed).
struct ProgramRun {
  std::vector<Step> steps;
  bool leave = true;
};
using Walk = std::vector<ProgramRun>;

// A change Undo can take back: where, and the name before and after.
struct Change {
  Op op;
  size_t at;
  std::string before, after;
};

// What the cardfile must hold, and where the program stands in it.
struct Model {
  Names names;
  size_t position = 0;  // 0..size(); size() is the blank card behind the last
  bool searched = false;
  std::vector<Change> done, undone;  // this run's, since a sort or compaction

  void changed(Change c) {
    done.push_back(std::move(c));
    undone.clear();
  }
  // Undo and redo leave the program on some card: the walk goes back to the
  // first one after either.
  void afterUndo() { position = 0; }

  bool onCard() const { return position < names.size(); }

  // Whether the step can be given now; the walk gives only those.
  bool allows(const Step& s) const {
    switch (s.op) {
      case Op::First:
      case Op::Last:
      case Op::Find: return !names.empty();
      case Op::Edit:
      case Op::Delete: return onCard();
      default: return true;
    }
  }

  void apply(const Step& s) {
    switch (s.op) {
      case Op::Next:
        if (position < names.size()) ++position;
        break;
      case Op::Previous:
        if (position > 0) --position;
        break;
      case Op::First: position = 0; break;
      case Op::Last: position = names.size() - 1; break;
      case Op::NewInsert:
        names.insert(names.begin() + ptrdiff_t(position), s.text);
        changed({Op::NewInsert, position, "", s.text});
        break;
      case Op::NewAppend:
        names.push_back(s.text);
        position = names.size() - 1;
        changed({Op::NewInsert, position, "", s.text});
        break;
      case Op::Edit:
        changed({Op::Edit, position, names[position], s.text});
        names[position] = s.text;
        break;
      case Op::Delete:
        changed({Op::Delete, position, names[position], ""});
        names.erase(names.begin() + ptrdiff_t(position));
        if (position > 0 && position >= names.size()) position = names.size() - 1;
        if (names.empty()) position = 0;
        break;
      case Op::Find: {
        // From the first card; a miss leaves the current card.
        const auto hit = std::find(names.begin(), names.end(), s.text);
        if (hit != names.end()) position = size_t(hit - names.begin());
        searched = true;
        break;
      }
      case Op::Sort:
        std::sort(names.begin(), names.end());
        done.clear(), undone.clear();
        break;
      case Op::Compact: done.clear(), undone.clear(); break;
      case Op::Undo:
        if (!done.empty()) {
          const Change c = done.back();
          done.pop_back();
          takeBack(c);
          undone.push_back(c);
        }
        afterUndo();
        break;
      case Op::Redo:
        if (!undone.empty()) {
          const Change c = undone.back();
          undone.pop_back();
          doAgain(c);
          done.push_back(c);
        }
        afterUndo();
        break;
    }
  }
  void takeBack(const Change& c) {
    if (c.op == Op::NewInsert) names.erase(names.begin() + ptrdiff_t(c.at));
    if (c.op == Op::Edit) names[c.at] = c.before;
    if (c.op == Op::Delete) names.insert(names.begin() + ptrdiff_t(c.at), c.before);
  }
  void doAgain(const Change& c) {
    if (c.op == Op::NewInsert) names.insert(names.begin() + ptrdiff_t(c.at), c.after);
    if (c.op == Op::Edit) names[c.at] = c.after;
    if (c.op == Op::Delete) names.erase(names.begin() + ptrdiff_t(c.at));
  }
  // A new run opens the cardfile on its first card, with no search.
  void reopen() {
    position = 0;
    searched = false;
    done.clear(), undone.clear();
  }
};

Names namesInExport(const std::string& json) {
  Names names;
  static const std::regex name("\"Name\": \"([^\"]*)\"");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), name); it != std::sregex_iterator(); ++it)
    names.push_back((*it)[1]);
  return names;
}

std::string describe(const Walk& w) {
  std::ostringstream o;
  for (size_t r = 0; r < w.size(); ++r) {
    o << "run " << r + 1 << ":";
    for (const Step& s : w[r].steps) o << " " << nameOf(s.op) << (s.text.empty() ? "" : " " + s.text) << ";";
    o << (w[r].leave ? " Leave\n" : " stop\n");
  }
  return o.str();
}

class RandomWalk : public fx::EndToEndTest {
 protected:
  const Names kStart = {"W900", "W901", "W902"};
  fx::CellAt nameField, insertButton, appendButton;  // found on the screen by a first run

  // The keys of one step, given the model's state before it.
  std::string keysOf(const Step& s, const Model& m) const {
    // A fill starts where the last one in the run ended: a click puts the
    // focus on the Name field, whatever the run did before; the old name
    // (four characters) goes before the new one is typed.
    const std::string name = fx::clickCell(nameField) + "key End\nkey Backspace\nkey Backspace\nkey Backspace\n" +
                             "key Backspace\ntype " + s.text + "\nkey Enter\n";
    const std::string endFillIn = "key Tab\nkey Enter\n";  // the card's " Continue"
    switch (s.op) {
      case Op::Next: return "key PgDn\n";
      case Op::Previous: return "key PgUp\n";
      case Op::First: return "key Ctrl+Home\n";
      case Op::Last: return "key Ctrl+End\n";
      // The "Add Position" card too starts on the button it last ended on.
      case Op::NewInsert: return fx::menuPick(ShellCommand::NewCard) + name + endFillIn + fx::clickCell(insertButton);
      case Op::NewAppend: return fx::menuPick(ShellCommand::NewCard) + name + endFillIn + fx::clickCell(appendButton);
      case Op::Edit: return fx::menuPick(ShellCommand::EditCard) + name + endFillIn;
      case Op::Delete: return fx::menuPick(ShellCommand::DeleteCard) + "key Right\nkey Enter\n";
      case Op::Find: {
        // Next Card is greyed on the blank card, Previous Linked Card always.
        const std::string find =
            m.onCard() ? fx::menuPick(ShellCommand::FindCard, {5}) : fx::menuPick(ShellCommand::FindCard, {1, 5});
        return find + name + endFillIn;
      }
      case Op::Sort: return fx::menuPick(ShellCommand::SortCardfile) + "key Enter\nkey Tab\nkey Enter\n";
      case Op::Compact: return fx::menuPick(ShellCommand::CompactCardfile);
      case Op::Undo: return "key Ctrl+Z\nkey Ctrl+Home\n";
      case Op::Redo: return "key Ctrl+Y\nkey Ctrl+Home\n";
    }
    return "";
  }

  // Runs the walk from a fresh cardfile; empty when every run matched the
  // model, else what went wrong after which run.
  std::string replay(const Walk& w) {
    const std::string file = path("WALK.TYF");
    fs::remove(file);
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().rfind("~L", 0) == 0) fs::remove(e.path());
    if (fx::makeCardfile(file, fx::fixtureDesign(), kStart).size() != kStart.size()) return "the start file";
    if (nameField.row < 0) {
      // Where the card puts its Name field: seven cells right of its label.
      const fx::HeadlessRun probe = run({file}, std::string(fx::kContinue) + "screen probe.txt\n");
      nameField = fx::findOnScreen(shot(probe, "probe.txt"), "Name:");
      if (nameField.row < 0) return "no Name field on the card:\n" + shot(probe, "probe.txt");
      nameField.column += 8;
      const fx::HeadlessRun where = run({file}, std::string(fx::kContinue) + fx::menuPick(ShellCommand::NewCard) +
                                                    "key Tab\nkey Enter\n" + "screen where.txt\nkey Esc\n");
      insertButton = fx::findOnScreen(shot(where, "where.txt"), "Insert in the Current Position");
      appendButton = fx::findOnScreen(shot(where, "where.txt"), "Add to the End of the CardFile");
      if (insertButton.row < 0 || appendButton.row < 0) return "no Add Position card:\n" + shot(where, "where.txt");
    }
    // Shared with a group: every command that writes the file anew keeps that.
    fs::permissions(file,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write);
    const fs::perms shared = fs::status(file).permissions();
    Model m;
    m.names = kStart;
    for (size_t r = 0; r < w.size(); ++r) {
      m.reopen();
      std::string script = fx::kContinue;
      for (const Step& s : w[r].steps) {
        script += keysOf(s, m);
        m.apply(s);
      }
      if (w[r].leave) script += fx::leaveScript();
      const fx::HeadlessRun ran = run({file}, script);
      const int expectedExit = w[r].leave ? 0 : 2;
      std::ostringstream why;
      if (ran.exitCode != expectedExit)
        why << "run " << r + 1 << " ended with " << ran.exitCode << ", not " << expectedExit << "\n"
            << ran.stderrText << ran.screenText;
      const fx::ToolOutput exported = fx::runTool("export '" + file + "' --format json");
      const Names held = namesInExport(exported.out);
      if (exported.exitCode != 0 || held != m.names) {
        why << "after run " << r + 1 << " the cardfile holds";
        for (const std::string& n : held) why << " " << n;
        why << "; the model";
        for (const std::string& n : m.names) why << " " << n;
        why << "\n" << ran.screenText;
      }
      if (fs::status(file).permissions() != shared) why << "after run " << r + 1 << " the cardfile's mode changed\n";
      const fx::ToolOutput check = fx::runTool("check '" + file + "'");
      if (check.exitCode != 0) why << "after run " << r + 1 << " check says: " << check.out;
      if (!why.str().empty()) return why.str();
    }
    return "";
  }

  Walk randomWalk(uint32_t seed) const {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    Walk w;
    Model m;
    m.names = kStart;
    int serial = 0;
    const int runs = 3 + pick(3);
    for (int r = 0; r < runs; ++r) {
      m.reopen();
      ProgramRun run;
      const int steps = 2 + pick(5);
      while (int(run.steps.size()) < steps) {
        Step s{Op(pick(kOpCount)), ""};
        if (s.op == Op::NewInsert || s.op == Op::NewAppend || s.op == Op::Edit) {
          char text[8];
          std::snprintf(text, sizeof text, "W%03d", serial++ % 900);
          s.text = text;
        } else if (s.op == Op::Find) {
          // Mostly a card that is there, sometimes one that is not.
          s.text = !m.names.empty() && pick(4) ? m.names[size_t(pick(int(m.names.size())))] : "W999";
        }
        if (!m.allows(s)) continue;
        m.apply(s);
        run.steps.push_back(s);
      }
      run.leave = pick(3) != 0;
      w.push_back(run);
    }
    return w;
  }

  // The shortest walk found by dropping runs, then steps, one at a time
  // while it still fails (steps that the shortened walk no longer allows
  // are dropped with them).
  Walk shrink(Walk w) {
    auto valid = [&](const Walk& c) {
      Model m;
      m.names = kStart;
      for (const ProgramRun& r : c) {
        m.reopen();
        for (const Step& s : r.steps) {
          if (!m.allows(s)) return false;
          m.apply(s);
        }
      }
      return true;
    };
    for (bool smaller = true; smaller;) {
      smaller = false;
      for (size_t r = 0; r < w.size() && !smaller; ++r) {
        Walk c = w;
        c.erase(c.begin() + ptrdiff_t(r));
        if (valid(c) && !replay(c).empty()) w = c, smaller = true;
      }
      for (size_t r = 0; r < w.size() && !smaller; ++r)
        for (size_t i = 0; i < w[r].steps.size() && !smaller; ++i) {
          Walk c = w;
          c[r].steps.erase(c[r].steps.begin() + ptrdiff_t(i));
          if (valid(c) && !replay(c).empty()) w = c, smaller = true;
        }
    }
    return w;
  }
};

TEST_F(RandomWalk, TheCardfileAlwaysHoldsWhatTheModelSays) {
  const char* many = std::getenv("TV_RANDOM_WALKS");
  const char* first = std::getenv("TV_RANDOM_WALK_SEED");
  const int walks = many ? std::max(1, std::atoi(many)) : 4;
  const uint32_t seed0 = first ? uint32_t(std::strtoul(first, nullptr, 10)) : 1;
  for (uint32_t seed = seed0; seed < seed0 + uint32_t(walks); ++seed) {
    const Walk w = randomWalk(seed);
    const std::string failed = replay(w);
    if (failed.empty()) continue;
    const Walk shortest = shrink(w);
    ADD_FAILURE() << "seed " << seed << " fails; the shortest walk that still fails:\n"
                  << describe(shortest) << replay(shortest);
    return;
  }
}

}  // namespace

// A cardfile shared with a group keeps its permission bits and group through
// every command that writes it anew (compaction, sort, import over it): a
// copy made owner-only would lock the group out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace {

namespace fs = std::filesystem;

// Runs the built command-line tool through the shell and compares a cardfile's permission bits
// before and after each command that rewrites it. Every pairing of mode and command begins with a
// newly imported P.TYF, gives it the mode by chmod, runs the command and reads the mode back with
// stat.
const std::string kTool = std::string(TV_BINARY_DIR) + "/tallyvane-tool";

int runTool(const fs::path& dir, const std::string& arguments) {
  const std::string command = "cd '" + dir.string() + "' && '" + kTool + "' " + arguments + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

mode_t modeOf(const fs::path& p) {
  struct stat st {};
  // A failed stat gives 0, which is none of the modes tested, so a missing file fails the
  // comparison.
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(FileModes, EveryRewriteKeepsTheCardfilesPermissionBits) {
  const fs::path dir = fs::temp_directory_path() / ("tv_modes_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    std::ofstream csv(dir / "people.csv");
    csv << "Name,City\nAda,London\nGrace,Arlington\n";
  }
  struct Case {
    const char* command;
  };
  const std::vector<Case> commands = {
      {"compact P.TYF"}, {"sort P.TYF --key Name"}, {"import P.TYF --csv people.csv --replace"}};
  // The tool inherits this mask. An ordinary new file would come out as 0666 less 022, that is
  // 0644, which differs from all three modes below, so a rewrite that forgot the old mode shows
  // up.
  const mode_t oldMask = ::umask(022);
  for (mode_t mode : {mode_t(0660), mode_t(0640), mode_t(0604)}) {
    for (const Case& c : commands) {
      SCOPED_TRACE(std::string(c.command) + " on mode 0" + std::to_string(mode >> 6) + std::to_string(mode >> 3 & 7) +
                   std::to_string(mode & 7));
      fs::remove(dir / "P.TYF");
      ASSERT_EQ(runTool(dir, "import P.TYF --csv people.csv"), 0);
      ASSERT_EQ(::chmod((dir / "P.TYF").c_str(), mode), 0);
      ASSERT_EQ(runTool(dir, c.command), 0);
      EXPECT_EQ(modeOf(dir / "P.TYF"), mode);
    }
  }
  ::umask(oldMask);
  fs::remove_all(dir);
}

}  // namespace

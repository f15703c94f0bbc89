// A cardfile the program may not write (its folder without write
// permission) opens to be viewed: the title says "read-only", the commands
// that change cards are greyed, and nothing is written beside it.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/menu_bar.h"
#include "tests/support/e2e.h"
#include "tests/support/fixture_cardfiles.h"

namespace {

namespace fs = std::filesystem;
namespace fx = tv::testsupport;

class ReadOnlyEndToEnd : public fx::EndToEndTest {};

// Whether the program can run without root's rights here (a build folder
// under /root, say, may not let it in).
bool unprivilegedCanRun() {
  if (geteuid() != 0) return true;
  const pid_t pid = fork();
  if (pid == 0) {
    const bool ok = setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0 &&
                    access(fx::tallyvaneBinary().c_str(), X_OK) == 0;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(ReadOnlyEndToEnd, ACardfileInAFolderWithoutWritePermissionOpensWithViewingRights) {
  if (!unprivilegedCanRun()) GTEST_SKIP() << "the program cannot be run without root's rights here";
  fs::create_directories(dir / "ro");
  const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                         fs::perms::others_exec;
  fs::permissions(dir, open);
  fs::permissions(dir / "data", open);
  fx::makeCardfile(path("ro/PEOPLE.TYF"), fx::fixtureDesign(), {"Ann", "Bob"});
  fs::permissions(path("ro/PEOPLE.TYF"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  // The program runs without root's rights, in a folder it may write.
  fs::permissions(dir / "run", fs::perms::all);
  fs::copy_file(path("ro/PEOPLE.TYF"), inRun("OPEN.TYF"));
  fs::permissions(inRun("OPEN.TYF"), fs::perms::all);
  fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  fx::HeadlessOptions options;
  options.png = true;
  options.unprivileged = true;
  const std::string script = std::string(fx::kContinue) + fx::menuOpen(tv::shell::menus::kCards);
  // The open Cards menu stands over the card's values: they are seen without it.
  fx::HeadlessOptions textOnly = options;
  textOnly.png = false;
  const fx::HeadlessRun shown = run({path("ro/PEOPLE.TYF")}, std::string(fx::kContinue), textOnly);
  const fx::HeadlessRun r = run({path("ro/PEOPLE.TYF")}, script, options);
  fs::permissions(dir / "ro", fs::perms::owner_all, fs::perm_options::add);
  ASSERT_EQ(r.exitCode, 2) << r.stderrText << r.screenText;
  ASSERT_GE(r.rows.size(), 6u);
  EXPECT_EQ(r.title, "Tallyvane - PEOPLE.TYF (read-only) - card 1 of 2");
  EXPECT_TRUE(fx::contains(shown.screenText, "Ann")) << shown.screenText;
  // Viewing: New Card, Delete Card and Edit this Card greyed, Print Card not.
  const fx::Image img = fx::readPng(r.pngPath);
  ASSERT_EQ(img.width, 640);
  for (const char* item : {"New Card", "Delete Card", "Edit this Card", "Print Card"}) {
    const int row = r.rowContaining(item);
    ASSERT_GT(row, 0) << item;
    const int col = int(r.rows[size_t(row)].find(item));
    EXPECT_EQ(fx::hasBlackInk(img, row, col, col + 7), std::string(item) == "Print Card") << item;
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir / "ro")) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"PEOPLE.TYF"});

  // A cardfile it may write opens as ever.
  const fx::HeadlessRun writable = run({inRun("OPEN.TYF")}, script, options);
  ASSERT_EQ(writable.exitCode, 2) << writable.stderrText;
  EXPECT_EQ(writable.title, "Tallyvane - OPEN.TYF - card 1 of 2");
}

}  // namespace

#pragma once
// Shared scaffolding of the end-to-end tests: a short-lived folder per test
// that the program takes for its option file and data, the program run
// headless in it, and the script lines that walk the menus.
//
//   class MyEndToEnd : public tv::testsupport::EndToEndTest {};
//   TEST_F(MyEndToEnd, NextCard) {
//     namespace fx = tv::testsupport;
//     fx::makeCardfile(path("PEOPLE.TYF"), fx::fixtureDesign(), {"Ann", "Bob"});
//     auto r = run({path("PEOPLE.TYF")}, std::string(fx::kContinue) + fx::menuPick(tv::data::ShellCommand::NextCard));
//     EXPECT_TRUE(fx::contains(r.screenText, "Bob"));
//   }
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "data/command_table.h"
#include "tests/support/headless.h"

namespace tv::testsupport {

constexpr char kContinue[] = "key Enter\n";  // past the welcome screen

// The keys that open menu `menu` from the bar and choose its item `item`
// (both from 1, as shell/menu_bar.h counts them). Down passes over the
// separators and the greyed items, so `greyed` names the items of that menu
// the shell has greyed at that moment. Call them while a test runs, not for
// a constant at namespace scope: the shell's menu tables are initialised in
// another file, perhaps later.
std::string menuPick(int menu, int item, std::initializer_list<int> greyed = {});
std::string menuPick(data::ShellCommand command, std::initializer_list<int> greyed = {});
// The same for a menu choice as shell/menu_bar.h makes them (menu << 8 | item).
std::string menuPickChoice(uint16_t choice, std::initializer_list<int> greyed = {});
// Opens menu `menu` and leaves it open (to be looked at).
std::string menuOpen(int menu);
// "Leave Tallyvane": the program ends with exit code 0.
std::string leaveScript();

std::string readText(const std::filesystem::path& p);
// The help file the build compiled from docs/help.
inline std::filesystem::path builtHelpFile() { return std::filesystem::path(TV_BINARY_DIR) / "data" / "TALLYV.HLP"; }

// Where `text` first shows in a screen dump (rows as UTF-8), in cells from
// 0; row -1 when it is not there.
struct CellAt {
  int row = -1, column = -1;
};
CellAt findOnScreen(const std::string& screenText, const std::string& text);
// A script line clicking the middle of a cell.
std::string clickCell(CellAt cell);
// The copy of the bundled sample cardfile the build made.
std::string sampleCardfile();
// tallyvane-tool run with `arguments` (shell words), its standard output and
// error together, and its exit code (-1 when it did not end by itself).
struct ToolOutput {
  int exitCode = -1;
  std::string out;
};
ToolOutput runTool(const std::string& arguments);
inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// RGB pixels of a PNG (empty when it does not read).
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t at(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
};
Image readPng(const std::filesystem::path& path);
// Whether any pixel of screen cell row `row`, columns `firstColumn` to
// `lastColumn`, is black (8x8 cells; cells outside the image count as none).
bool hasBlackInk(const Image& img, int row, int firstColumn, int lastColumn);

// Per test a fresh folder `dir` with "run" (the program's working folder),
// "data" (TALLYVANE_DATA_DIR) and "config" (XDG_CONFIG_HOME, where the
// option file goes). Its name is short: a cardfile's whole path must fit the
// 80 characters of a cardfile name. It is kept when the test fails.
class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string path(const std::string& name) const { return (dir / name).string(); }
  std::string inRun(const std::string& name) const { return (dir / "run" / name).string(); }
  std::string optionFile() const { return (dir / "config" / "tallyvane" / "TY.SYN").string(); }

  // The program run headless in dir/run with `args`.
  HeadlessRun run(std::vector<std::string> args, const std::string& script, HeadlessOptions options = {}) const;
  // A screen the script wrote with "screen NAME".
  static std::string shot(const HeadlessRun& r, const std::string& name);

  std::filesystem::path dir;
};

}  // namespace tv::testsupport

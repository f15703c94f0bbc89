/*
 * Turns menu choices and screen cells into script lines, runs the program or its tool, and reads
 * back the text and pictures they leave. Menu keys are worked out from the shell's own menu block
 * at each call, so they follow a change in the menus. The fixture gives each test its own folder
 * and points the environment at it before run() starts the program there; shot() then reads what
 * that run wrote.
 */
#include "tests/support/e2e.h"

#include <png.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "driver/menu.h"
#include "shell/menu_bar.h"

namespace tv::testsupport {

namespace fs = std::filesystem;

// The bar opens on menu 1; Right moves on and opens each menu on its first
// item that can be chosen.
std::string menuOpen(int menu) {
  std::string s = "key Alt\n";
  for (int m = 1; m < menu; ++m) s += "key Right\n";
  return s;
}

// Finds the first item that can be chosen, where the menu opens, then adds one Down for each
// further choosable item up to the wanted one. With item 1 greyed and item 3 a separator, item 4
// takes one Down, from 2 to 4.
std::string menuPick(int menu, int item, std::initializer_list<int> greyed) {
  // The shell's own block, read the way the menu driver reads it.
  const std::optional<driver::MenuModel> model = driver::parseMenus(shell::kMenuBarText, shell::buildMenuBlock());
  EXPECT_TRUE(model && menu >= 1 && menu <= int(model->menus.size())) << "no menu " << menu;
  // EXPECT_TRUE records the failure but goes on, so this return keeps the index below within the
  // menus.
  if (!model || menu < 1 || menu > int(model->menus.size())) return "";
  const driver::Menu& m = model->menus[size_t(menu - 1)];
  EXPECT_TRUE(item >= 1 && item <= int(m.items.size()) && m.items[size_t(item - 1)].selectable())
      << "menu " << menu << " has no item " << item << " to choose";
  auto choosable = [&](int i) {
    return m.items[size_t(i - 1)].selectable() && std::find(greyed.begin(), greyed.end(), i) == greyed.end();
  };
  std::string s = menuOpen(menu);
  int first = 1;
  while (first < item && !choosable(first)) ++first;
  for (int i = first + 1; i <= item && i <= int(m.items.size()); ++i)
    if (choosable(i)) s += "key Down\n";
  return s + "key Enter\n";
}

std::string menuPick(data::ShellCommand command, std::initializer_list<int> greyed) {
  for (const data::MenuCommand& row : data::menuCommands())
    if (row.command == command) return menuPick(row.menu, row.item, greyed);
  ADD_FAILURE() << "no menu item for command " << int(command);
  return "";
}

std::string menuPickChoice(uint16_t choice, std::initializer_list<int> greyed) {
  // The high byte is the menu and the low byte the item: 0x0203 is item 3 of menu 2.
  return menuPick(choice >> 8, choice & 0xFF, greyed);
}

std::string leaveScript() { return menuPickChoice(shell::kLeaveTallyvane); }

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

CellAt findOnScreen(const std::string& screenText, const std::string& text) {
  std::istringstream lines(screenText);
  int row = 0;
  for (std::string line; std::getline(lines, line); ++row) {
    size_t at = line.find(text);
    if (at == std::string::npos) continue;
    // The dump is UTF-8: the cell is the number of glyphs before it.
    int column = 0;
    // Bytes of the form 10xxxxxx continue a glyph and are not counted. After one three-byte
    // line-drawing glyph, a text at byte 3 is in column 1.
    for (size_t i = 0; i < at; ++i) column += (uint8_t(line[i]) & 0xC0) != 0x80;
    return {row, column};
  }
  return {};
}

std::string clickCell(CellAt cell) {
  // Cells are 8 pixels square and 4 reaches the middle: row 2, column 5 is clicked at 44, 20.
  return "click " + std::to_string(cell.column * 8 + 4) + " " + std::to_string(cell.row * 8 + 4) + "\n";
}

std::string sampleCardfile() { return std::string(TV_BINARY_DIR) + "/data/SAMPLE.TYF"; }

ToolOutput runTool(const std::string& arguments) {
  ToolOutput r;
  FILE* p = popen((std::string(TV_BINARY_DIR) + "/tallyvane-tool " + arguments + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
  // The output has been read to its end by now, so the tool cannot be left waiting on a full pipe
  // while pclose waits for it.
  const int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

Image readPng(const fs::path& path) {
  Image img;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return img;
  // Set after the header is read and before the size is taken: it makes libpng deliver three bytes
  // a pixel, the layout Image::at() counts on.
  png.format = PNG_FORMAT_RGB;
  img.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, img.rgb.data(), 0, nullptr)) return {};
  img.width = int(png.width);
  img.height = int(png.height);
  return img;
}

bool hasBlackInk(const Image& img, int row, int firstColumn, int lastColumn) {
  for (int y = std::max(0, row * 8); y < std::min(row * 8 + 8, img.height); ++y)
    for (int x = std::max(0, firstColumn * 8); x < std::min((lastColumn + 1) * 8, img.width); ++x)
      if (img.at(x, y) == 0x000000) return true;
  return false;
}

void EndToEndTest::SetUp() {
  static int serial = 0;
  // The process id keeps test programs running side by side apart, and the serial the tests within
  // one.
  dir = fs::temp_directory_path() / ("tve" + std::to_string(getpid()) + "_" + std::to_string(++serial));
  fs::remove_all(dir);
  fs::create_directories(dir / "run");
  fs::create_directories(dir / "data");
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  setenv("TALLYVANE_DATA_DIR", (dir / "data").c_str(), 1);
  ASSERT_TRUE(fs::exists(tallyvaneBinary())) << "build the tallyvane target first";
  // The program's data as installed: the help file (tests of a missing one remove it).
  std::error_code ec;
  fs::copy_file(builtHelpFile(), dir / "data" / "TALLYV.HLP", ec);
  ASSERT_FALSE(ec) << "build the help file first: " << builtHelpFile();
}

void EndToEndTest::TearDown() {
  unsetenv("TALLYVANE_DATA_DIR");
  // This also leaves the folder of a failed test for remove_all in SetUp, should its name come up
  // again.
  if (!HasFailure()) fs::remove_all(dir);
}

HeadlessRun EndToEndTest::run(std::vector<std::string> args, const std::string& script, HeadlessOptions options) const {
  // The working folder and arguments replace any the caller put in the options; the other options
  // pass through.
  options.workDir = (dir / "run").string();
  options.args = std::move(args);
  return runHeadless(script, options);
}

std::string EndToEndTest::shot(const HeadlessRun& r, const std::string& name) {
  return readText(fs::path(r.workDir) / name);
}

}  // namespace tv::testsupport

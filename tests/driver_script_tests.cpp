// The headless presenter: scripts, the text dump, PNG output, the command line.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>

#include "driver/screen.h"
#include "frontends/headless.h"
#include "frontends/presenters.h"

namespace tv::frontends {
namespace {

using driver::InputKind;

// Binary mode keeps the bytes as written, so line ends can be counted. A file that cannot be
// opened gives an empty string, and the check on its text then fails.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The folder is shared by the tests here and stays after a run, so a test that checks whether a
// file exists removes the old one first.
std::string tempPath(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / "tv_driver_script_tests";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

TEST(ScriptKeys, NamesMapToTheirCodes) {
  struct Case {
    const char* name;
    driver::KeyCode code;
  };
  // The high byte is the key's scan code and the low byte its character, 0 where it has none. With
  // Ctrl and a letter that is the letter's place in the alphabet: K is the 11th, so Ctrl+K is
  // 0x250B. Case does not matter, and a hexadecimal number is taken as the code itself.
  for (const Case& c :
       {Case{"Esc", 0x011B},       Case{"enter", 0x1C0D},     Case{"Tab", 0x0F09},       Case{"ShiftTab", 0x0F00},
        Case{"Shift+Tab", 0x0F00}, Case{"Up", 0x4800},        Case{"PgDn", 0x5100},      Case{"Del", 0x5300},
        Case{"Backspace", 0x0E08}, Case{"Space", 0x3920},     Case{"F1", 0x3B00},        Case{"F10", 0x4400},
        Case{"Alt", 0x3800},       Case{"Ctrl+A", 0x1E01},    Case{"Ctrl+K", 0x250B},    Case{"ctrl+z", 0x2C1A},
        Case{"Ctrl+Home", 0x7700}, Case{"Ctrl+PgUp", 0x8400}, Case{"Ctrl+PgDn", 0x7600}, Case{"Shift+F1", 0x5400},
        Case{"Alt+F", 0x2100},     Case{"0x1C0D", 0x1C0D}}) {
    auto k = keyFromName(c.name);
    ASSERT_TRUE(k) << c.name;
    EXPECT_EQ(*k, c.code) << c.name;
  }
  for (const char* bad : {"", "Ctrl+1", "F11", "0x", "0x12345", "Enter!"}) EXPECT_FALSE(keyFromName(bad)) << bad;
}

TEST(Script, CommandsCommentsAndTypedText) {
  std::string error;
  // The carriage return after "key Alt" has to go with the line end, or it would be part of the
  // name and match no key.
  auto s = parseScript(
      "# a comment\n\nkey Alt\r\ntype Hi there \nclick 10 20\npress 1 2\nmove 3 4\n"
      "release 5 6\nscreen out.txt\npng out.png\n  key   Enter",
      error);
  ASSERT_TRUE(s) << error;
  // One key, the nine characters of "Hi there " with its blanks, press and release for the click,
  // three mouse lines, two files and the last key: 18 commands, at indexes 0 to 17. The comment
  // and the empty line make none.
  ASSERT_EQ(s->size(), 1u + 9u + 2u + 3u + 2u + 1u);
  EXPECT_EQ((*s)[0].input.key, driver::kKeyAlt);
  EXPECT_EQ((*s)[1].input.key, 0x2348);  // 'H'
  EXPECT_EQ((*s)[3].input.key, driver::kKeySpace);
  EXPECT_EQ((*s)[9].input.key, driver::kKeySpace);  // the line's own trailing blank is typed
  EXPECT_EQ((*s)[10].input.kind, InputKind::MousePress);
  EXPECT_EQ((*s)[11].input.kind, InputKind::MouseRelease);
  EXPECT_EQ((*s)[11].input.yPixels, 20);
  EXPECT_EQ((*s)[13].input.kind, InputKind::MouseMove);
  EXPECT_EQ((*s)[15].kind, ScriptCommand::Kind::WriteScreen);
  EXPECT_EQ((*s)[15].path, "out.txt");
  EXPECT_EQ((*s)[16].kind, ScriptCommand::Kind::WritePng);
  EXPECT_EQ((*s)[17].input.key, driver::kKeyEnter);
  EXPECT_EQ((*s)[17].line, 11);
  auto tabbed = parseScript("key\tEnter", error);  // a tab ends the command word as a blank does
  ASSERT_TRUE(tabbed) << error;
  EXPECT_EQ((*tabbed)[0].input.key, driver::kKeyEnter);
}

TEST(Script, TypedTextInUtf8BecomesCodePageCharacters) {
  std::string error;
  auto s = parseScript("type é½", error);
  ASSERT_TRUE(s) << error;
  ASSERT_EQ(s->size(), 2u);
  // Two UTF-8 bytes become one command. The mask leaves the scan code out of the comparison.
  EXPECT_EQ((*s)[0].input.key & 0xFF, 0x82);
  EXPECT_EQ((*s)[1].input.key & 0xFF, 0xAB);
  EXPECT_FALSE(parseScript("type €", error));
  // Bytes that are not UTF-8 are refused rather than typed as some character.
  for (const char* bad : {"type \xA2", "type \xC3", "type \xC1\xA1"}) EXPECT_FALSE(parseScript(bad, error)) << bad;
}

TEST(Script, BadLinesAreNamed) {
  for (const char* bad : {"key Nope", "click 10", "click a b", "move -1 5", "png", "jump 1 2", "key"}) {
    std::string error;
    EXPECT_FALSE(parseScript(std::string("key Esc\n") + bad, error)) << bad;
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  }
}

TEST(Headless, ScriptFeedsInputAndWritesFilesWhenUsedUp) {
  std::string error;
  std::string mid = tempPath("mid.txt"), out = tempPath("out.txt"), png = tempPath("out.png");
  std::filesystem::remove(out);
  std::filesystem::remove(png);
  auto script = parseScript("type ab\nscreen " + mid + "\nkey Enter\n", error);
  ASSERT_TRUE(script);
  HeadlessPresenter presenter(std::move(*script), out, png);
  presenter.setExitOnExhaustion(false);
  driver::Screen screen;
  // The screen gets a bare pointer; the presenter is declared first, so it is destroyed last.
  screen.setPresenter(&presenter);
  std::string text;
  // Runs the script up to Enter: the editor takes a and b, the screen command writes mid.txt while
  // the line is still being edited, then Enter ends it.
  EXPECT_EQ(screen.editLine(2, 3, 10, text, 20), driver::kKeyEnter);
  EXPECT_EQ(text, "ab");
  EXPECT_NE(readFile(mid).find("ab"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(screen.waitKey(), driver::kKeyQuit);  // the script is used up
  EXPECT_TRUE(presenter.exhausted());
  std::string dump = readFile(out);
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 25);
  // Finding the first line end skips row 0 whatever its length in bytes; 81 more is row 1 with its
  // line end, and 3 is the column.
  EXPECT_EQ(dump.substr(dump.find('\n') + 1 + 81 + 3, 2), "ab");  // row 2, column 3
  ASSERT_TRUE(std::filesystem::exists(png));
}

TEST(Headless, PngIsAValidImageOfTheScreen) {
  driver::Screen screen({30, false});
  screen.setInk(driver::kRed);
  screen.drawText(0, 0, "\xDB");
  std::string path = tempPath("screen.png");
  ASSERT_TRUE(writePng(screen.frame(), path));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // libpng wants the structure zeroed and its version set before this call, which reads the header
  // only.
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 240u);
  // The size macro depends on the format, so this comes first: 640 * 240 * 3 = 460800 bytes.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without padding, which the offset below relies on.
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  EXPECT_EQ(rgb[0], 0xAA);  // red
  EXPECT_EQ(rgb[1], 0x00);
  size_t desktop = (100 * 640 + 100) * 3;
  EXPECT_EQ(rgb[desktop], 0xAA);  // light grey
  EXPECT_EQ(rgb[desktop + 1], 0xAA);
  EXPECT_FALSE(writePng(screen.frame(), "/nonexistent-dir/x.png"));
}

TEST(CommandLine, OptionsAndMistakes) {
  PresenterOptions o;
  std::string error;
  const char* full[] = {"tallyvane", "--headless",  "--script", "s.txt",  "--screen-out", "o.txt",    "--png-out",
                        "o.png",     "--tones-out", "t.txt",    "--rows", "43",           "CARDS.TYF"};
  ASSERT_TRUE(parseCommandLine(13, full, o, error)) << error;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.scriptPath, "s.txt");
  EXPECT_EQ(o.screenOut, "o.txt");
  EXPECT_EQ(o.pngOut, "o.png");
  EXPECT_EQ(o.tonesOut, "t.txt");
  EXPECT_EQ(o.rows, 43);
  EXPECT_EQ(o.cardfile, "CARDS.TYF");
  EXPECT_FALSE(o.pixels.has_value());
  const char* window[] = {"tallyvane", "--pixels", "square", "--tones", "visual"};
  ASSERT_TRUE(parseCommandLine(5, window, o, error)) << error;
  EXPECT_EQ(o.pixels, PixelShape::Square);
  EXPECT_EQ(o.tones, ToneMode::Visual);
  const char* plain[] = {"tallyvane"};
  // The same options object is used again, so a value left from an earlier parse, such as 43 rows,
  // would show up here.
  ASSERT_TRUE(parseCommandLine(1, plain, o, error));
  EXPECT_FALSE(o.headless);
  EXPECT_EQ(o.rows, 25);
  EXPECT_TRUE(o.cardfile.empty());

  // The options --script and --tones-out are refused without --headless, and --headless without a
  // script; the rest are a missing or unknown value, an unknown option and a second card file.
  std::vector<std::vector<const char*>> bad = {
      {"tallyvane", "--headless"},        {"tallyvane", "--rows", "26"},    {"tallyvane", "--rows"},
      {"tallyvane", "--script", "s.txt"}, {"tallyvane", "--bogus"},         {"tallyvane", "--tones-out", "t.txt"},
      {"tallyvane", "--pixels", "round"}, {"tallyvane", "--tones", "loud"}, {"tallyvane", "A.TYF", "B.TYF"}};
  for (auto& args : bad) EXPECT_FALSE(parseCommandLine(int(args.size()), args.data(), o, error)) << args[1];
}

TEST(CommandLine, HeadlessPresenterNeedsAReadableScript) {
  PresenterOptions o;
  o.headless = true;
  o.scriptPath = tempPath("missing-script.txt");
  std::filesystem::remove(o.scriptPath);
  std::string error;
  EXPECT_EQ(openPresenter(o, &error), nullptr);
  EXPECT_NE(error.find("cannot read"), std::string::npos);
  PresenterOptions folder = o;
  folder.scriptPath = std::filesystem::temp_directory_path().string();
  error.clear();
  EXPECT_EQ(openPresenter(folder, &error), nullptr) << "a folder is no script";
  EXPECT_NE(error.find("cannot read"), std::string::npos);
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // presenter opens it.
  std::ofstream(o.scriptPath) << "key Bogus\n";
  EXPECT_EQ(openPresenter(o, &error), nullptr);
  EXPECT_NE(error.find("line 1"), std::string::npos);
  std::ofstream(o.scriptPath) << "key Esc\n";
  EXPECT_NE(openPresenter(o, &error), nullptr);
}

}  // namespace
}  // namespace tv::frontends

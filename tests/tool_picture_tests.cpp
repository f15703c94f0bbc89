// tallyvane-tool picture, run as a program: a two-colour PNG goes to .PCT
// and back pixel for pixel, sixteen colours keep the palette's colours,
// and what a .PCT cannot hold is refused with nothing left behind.
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store/cardfile.h"
#include "tests/store_fixture.h"
#include "tests/support/e2e.h"

namespace {

namespace fs = std::filesystem;
namespace fx = tv::testsupport;

// These tests run the built tool through the shell and judge it by its exit status, its printed
// output and the files it leaves. Inputs are PNGs made from a colour function of x and y, so the
// expected pixels can be computed again when a result is read back. Files live in a temporary
// directory made for the test, and both output streams go to one file there, overwritten by the
// next run. The last test builds a cardfile through the store library instead and runs the tool's
// check on it.
class PictureTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char name[] = "/tmp/tv-pictool-XXXXXX";
    dir = mkdtemp(name);
  }
  void TearDown() override {
    // A failed test keeps its directory, so the pictures and the tool's last output can still be
    // looked at.
    if (!HasFailure()) fs::remove_all(dir);
  }
  std::string path(const std::string& n) const { return dir + "/" + n; }
  // Arguments are wrapped in single quotes, so they may hold spaces but no single quote. The
  // result is the exit code, or -1 when the shell did not end normally.
  int tool(const std::vector<std::string>& args, std::string* said = nullptr) const {
    std::string command = "'" + std::string(TV_BINARY_DIR) + "/tallyvane-tool' picture";
    for (const std::string& a : args) command += " '" + a + "'";
    command += " > '" + path("said") + "' 2>&1";
    const int status = std::system(command.c_str());
    if (said) *said = fx::readText(path("said"));
    // std::system returns a wait status and not the exit code: an exit with 3 arrives as 768 on
    // Linux.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // An RGB PNG of w x h from a colour function.
  void writePng(const std::string& name, int w, int h, uint32_t (*colour)(int, int)) const {
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t c = colour(x, y);
        // Rows are packed without padding: at width 637, pixel (2, 1) starts at byte (637 + 2) * 3
        // = 1917.
        uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
        p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
      }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(w);
    png.height = png_uint_32(h);
    png.format = PNG_FORMAT_RGB;
    // The row stride of 0 tells libpng that rows are packed. A failed ASSERT here leaves only this
    // helper; the calling test carries on.
    ASSERT_TRUE(png_image_write_to_file(&png, path(name).c_str(), 0, rgb.data(), 0, nullptr));
  }
  std::string dir;
};

// Cells are 3 wide and 5 high: (0, 0) is black, (3, 0) white and (3, 5) black again. The unequal
// sides make swapped axes show.
uint32_t checks(int x, int y) { return ((x / 3 + y / 5) % 2) ? 0xFFFFFF : 0x000000; }
uint32_t stripes(int x, int) { return x < 40 ? 0xFF5555 : x < 80 ? 0x0000AA : 0x55FF55; }

TEST_F(PictureTool, TwoColoursGoToPctAndBackPixelForPixel) {
  // 637 is no multiple of 8, so the rows have to be padded, by three pixels.
  writePng("in.png", 637, 41, checks);
  std::string said;
  ASSERT_EQ(tool({path("in.png"), path("a.pct"), "--colours", "2"}, &said), 0) << said;
  EXPECT_NE(said.find("637 x 41 pixels in 2 colours, padded to 640 wide"), std::string::npos) << said;
  const std::vector<uint8_t> pct = [&] {
    std::string t = fx::readText(path("a.pct"));
    return std::vector<uint8_t>(t.begin(), t.end());
  }();
  // Six bytes come before the pixels, then 41 rows of 640 / 8 = 80 bytes, 3286 in all.
  ASSERT_EQ(pct.size(), 6 + 41 * 80u);
  EXPECT_EQ(pct[5], 1);  // one plane
  ASSERT_EQ(tool({path("a.pct"), path("back.png")}, &said), 0) << said;
  const fx::Image back = fx::readPng(path("back.png"));
  ASSERT_EQ(back.width, 640);
  ASSERT_EQ(back.height, 41);
  // Columns 637 to 639 are the padding and must be black.
  for (int y = 0; y < 41; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(back.at(x, y), x < 637 ? checks(x, y) : 0u) << x << "," << y;
  // And the 640-wide PNG through once more gives the same .PCT.
  ASSERT_EQ(tool({path("back.png"), path("again.pct"), "--colours", "2"}), 0);
  EXPECT_EQ(fx::readText(path("again.pct")), fx::readText(path("a.pct")));
}

TEST_F(PictureTool, SixteenColoursKeepThePalettesColours) {
  writePng("in.png", 120, 8, stripes);
  for (const char* dither : {"", "--dither"}) {
    // The second pass writes to the same names, and the tool refuses an existing .PCT unless told
    // to replace it.
    fs::remove(path("s.pct"));
    fs::remove(path("s.png"));
    std::vector<std::string> args{path("in.png"), path("s.pct")};
    if (*dither) args.push_back(dither);
    ASSERT_EQ(tool(args), 0);
    ASSERT_EQ(tool({path("s.pct"), path("s.png")}), 0);
    const fx::Image img = fx::readPng(path("s.png"));
    // These are the first and last columns of the three bands, where a shift or a dithered edge
    // would show first.
    for (int x : {0, 39, 40, 79, 80, 119}) EXPECT_EQ(img.at(x, 4), stripes(x, 4)) << x << " " << dither;
  }
}

TEST_F(PictureTool, WhatAPctCannotHoldIsRefused) {
  // One pixel over the widest picture allowed.
  writePng("wide.png", 641, 2, checks);
  std::string said;
  EXPECT_EQ(tool({path("wide.png"), path("w.pct")}, &said), 3);
  EXPECT_NE(said.find("at most 640 wide and 32767 high"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(path("w.pct")));
  std::system(("printf 'not a png' > '" + path("text.png") + "'").c_str());
  EXPECT_EQ(tool({path("text.png"), path("t.pct")}, &said), 3);
  EXPECT_NE(said.find("not a PNG image"), std::string::npos) << said;
  // The shell's printf turns the octal escapes into six raw bytes, as many as stand before the
  // pixels in the first test.
  std::system(("printf '\\000\\004\\000\\177\\002\\001' > '" + path("w639.pct") + "'").c_str());
  EXPECT_EQ(tool({path("w639.pct"), path("w.png")}, &said), 3);
  EXPECT_NE(said.find("not a .PCT picture"), std::string::npos) << said;
  writePng("ok.png", 8, 8, checks);
  ASSERT_EQ(tool({path("ok.png"), path("ok.pct")}), 0);
  EXPECT_EQ(tool({path("ok.png"), path("ok.pct")}, &said), 3);  // exists
  EXPECT_NE(said.find("--replace"), std::string::npos) << said;
  EXPECT_EQ(tool({path("ok.png"), path("ok.pct"), "--replace"}), 0);
  // Status 2 is for a bad command line, 3 for a file that is refused. The output exists here and
  // --replace is missing, so getting 2 also shows that the colour count is judged first.
  EXPECT_EQ(tool({path("ok.png"), path("ok.pct"), "--colours", "3"}), 2);
  EXPECT_EQ(tool({path("ok.png"), path("ok.txt")}), 2);
  EXPECT_EQ(tool({"--help"}, &said), 0);
  EXPECT_NE(said.find("usage: tallyvane-tool picture IN.png OUT.pct"), std::string::npos) << said;
}

TEST_F(PictureTool, CheckFindsAPictureWhoseDataDoesNotMatchItsBlock) {
  tv::platform::Arena arena(1 << 20);
  const std::vector<uint8_t> d = tv::store::testing::makeDesign({.withBackgroundPicture = false});
  const tv::platform::ArenaRef design = arena.allocate(tv::platform::paragraphsFor(d.size()));
  std::copy(d.begin(), d.end(), arena.ptr(design));
  tv::store::CardfileHandle h;
  ASSERT_EQ(tv::store::OpenCardfile(tv::store::OpenMode::kCreateNew, h, path("P.TYF"), arena, design),
            tv::store::OpenResult::kSuccess);
  std::vector<uint8_t> good = tv::store::testing::makePicture(8, 0x0F), lying = good;
  // Only the stated line count changes; the block keeps its size, so the two disagree.
  tv::storeLE<uint16_t>(&lying[4], 100);  // says 100 lines, holds 8
  uint32_t n = 0;
  ASSERT_EQ(tv::store::AddPicture(h, good, n), 0);
  // The store accepts the mismatched picture, which leaves it to the check to find.
  ASSERT_EQ(tv::store::AddPicture(h, lying, n), 0);
  ASSERT_EQ(tv::store::CloseCardfile(h), tv::store::CloseResult::kSuccess);
  // The command is spelled out because tool() puts the word picture before its arguments.
  const std::string command =
      "'" + std::string(TV_BINARY_DIR) + "/tallyvane-tool' check '" + path("P.TYF") + "' > '" + path("said") + "' 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string said = fx::readText(path("said"));
  EXPECT_NE(said.find("picture 2: its picture data (lines, width, planes) does not match its block"), std::string::npos)
      << said;
  // The sound picture must not be reported, or a check that flags everything would pass.
  EXPECT_EQ(said.find("picture 1"), std::string::npos) << said;
}

}  // namespace

// Windows and save areas: what lies under a window comes back exactly.
#include <gtest/gtest.h>

#include <random>

#include "driver/screen.h"

namespace tv::driver {
namespace {

// A copy of the whole screen, one byte per pixel plus the text layer, that later drawing cannot
// change. The tests scribble over a screen, take a Snapshot, open and close windows, and take
// another. The defaulted comparison covers both members, so a restore that brings back the pixels
// but not the text still fails. The memory for saved cells belongs to the test: it is sized with
// saveBytesFor, handed over with setSaveArea before a window is opened, and must be the current
// area again when that window is closed.
struct Snapshot {
  std::vector<uint8_t> pixels;
  std::string text;
  explicit Snapshot(const Screen& s)
      : pixels(s.frame().pixels, s.frame().pixels + size_t(s.frame().widthPixels) * s.frame().heightPixels),
        text(s.textDump()) {}
  bool operator==(const Snapshot&) const = default;
};

// A busy screen: text in every colour, a picture, lines.
void scribble(Screen& s) {
  // The fixed seed gives the same screen on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int r = 0; r < s.metrics().rows; ++r) {
    s.setInk(uint8_t(random() % 16));
    s.setPaper(uint8_t(random() % 16));
    std::string line;
    // Codes run from 32 to 231: no control characters, but many above ASCII.
    for (int c = 0; c < 80; ++c) line += char(32 + random() % 200);
    s.drawText(r, 0, line);
  }
  // Without this the last random colours would carry over into whatever the test draws next.
  s.setInk(kBlack);
  s.setPaper(kWhite);
  s.drawLine(0, 0, 639, s.metrics().heightPixels - 1);
}

// The parameters are whether the screen has one plane, and its number of text rows.
class SaveRestore : public ::testing::TestWithParam<std::tuple<bool, int>> {};

TEST_P(SaveRestore, WindowLeavesPixelsAndTextIdentical) {
  auto [onePlane, rows] = GetParam();
  Screen s({rows, onePlane});
  scribble(s);
  Snapshot before(s);
  CellRect w{3, 10, 14, 69};  // 60 x 12
  // Exactly the bytes the rule asks for, so the save must fit without any slack.
  std::vector<uint8_t> area(s.saveBytesFor(60, 12));
  s.setSaveArea(area);
  ASSERT_TRUE(s.openWindow(w));
  s.drawTitle(" Welcome  ");
  s.drawText(5, 12, "inside the window");
  s.drawPushButton(12, 30, 8, " Continue", false);
  // Proves that the window changed the screen; otherwise the comparison after closing would show
  // nothing.
  EXPECT_NE(Snapshot(s), before);
  ASSERT_TRUE(s.closeWindow(w));
  EXPECT_EQ(Snapshot(s), before);
  EXPECT_FALSE(s.closeWindow(w));  // the save was used up: nothing restored twice
}

// Two plane modes by three heights make six runs.
INSTANTIATE_TEST_SUITE_P(Modes, SaveRestore, ::testing::Combine(::testing::Bool(), ::testing::Values(25, 43, 60)));

TEST(SaveArea, SizeRuleIsEightOrThirtyTwoBytesACell) {
  Screen four;
  Screen one({25, true});
  // 60 x 12 is 720 cells: at 8 bytes that is 5760, or 360 units of 16 bytes; at 32 bytes it is
  // 23040, or 1440 units.
  EXPECT_EQ(one.saveBytesFor(60, 12) / 16, 360u);
  EXPECT_EQ(four.saveBytesFor(60, 12) / 16, 1440u);
  EXPECT_EQ(four.metrics().planeMode, 4);
  EXPECT_EQ(one.metrics().planeMode, 1);
  EXPECT_EQ(four.saveBytesFor(256 + 2, 1), four.saveBytesFor(2, 1));  // widths count mod 256
}

TEST(SaveArea, TooSmallAnAreaSavesNothingButTheWindowIsDrawn) {
  Screen s;
  scribble(s);
  // One byte short for the 10 x 5 window opened below.
  std::vector<uint8_t> area(s.saveBytesFor(10, 5) - 1);
  s.setSaveArea(area);
  // The result tells whether the screen under the window was saved, not whether the window was
  // drawn: its corner is there all the same.
  EXPECT_FALSE(s.openWindow({2, 2, 6, 11}));
  EXPECT_EQ(s.cell(2, 2), kGlyphFrameTopLeft);
  EXPECT_FALSE(s.closeWindow({2, 2, 6, 11}));
  s.setSaveArea({});
  EXPECT_FALSE(s.openWindow({2, 2, 6, 11}));
}

TEST(SaveArea, NestedWindowsCloseInReverseOrder) {
  Screen s;
  scribble(s);
  Snapshot base(s);
  std::vector<uint8_t> outer(s.saveBytesFor(40, 15)), inner(s.saveBytesFor(20, 5));
  s.setSaveArea(outer);
  s.openAlertBox({2, 5, 16, 44});
  Snapshot withOuter(s);
  s.setSaveArea(inner);
  s.openWindow({10, 30, 14, 49});  // reaches beyond the outer one
  s.closeWindow({10, 30, 14, 49});
  EXPECT_EQ(Snapshot(s), withOuter);
  // Closing reads from the current area, so the outer one has to be set again first.
  s.setSaveArea(outer);
  s.closeWindow({2, 5, 16, 44});
  EXPECT_EQ(Snapshot(s), base);
}

TEST(SaveArea, ASaveOverwrittenByAnotherCannotBeRestored) {
  Screen s;
  std::vector<uint8_t> memory(s.saveBytesFor(20, 10));
  // On this four-plane screen the first save takes 200 cells x 32 = 6400 bytes. The second needs
  // 10 x 32 = 320 and starts 64 bytes in, so it lands inside the first.
  std::span<uint8_t> first(memory), second(memory.data() + 64, 320);
  ASSERT_TRUE(s.saveRect({0, 0, 9, 19}, first));
  ASSERT_TRUE(s.saveRect({12, 0, 13, 4}, second));  // the same memory, used again
  // The damaged save has to be recognised and refused, while the one written last stays good.
  EXPECT_FALSE(s.restoreRect(first));
  EXPECT_TRUE(s.restoreRect(second));
}

TEST(SaveArea, WindowsPartlyOffTheScreenSaveWhatIsOnIt) {
  Screen s;
  scribble(s);
  Snapshot base(s);
  std::vector<uint8_t> area(s.saveBytesFor(20, 10));
  // Rows 20 to 29 and columns 70 to 89 are asked for, but a 25 x 80 screen has just rows 20 to 24
  // and columns 70 to 79 of them.
  ASSERT_TRUE(s.saveRect({20, 70, 29, 89}, area));
  s.clearScreen();
  ASSERT_TRUE(s.restoreRect(area));
  for (int r = 20; r < 25; ++r) {
    // These columns were outside the saved rectangle, so they stay cleared.
    EXPECT_EQ(s.textRow(r).substr(0, 10), std::string(10, ' '));
    for (int c = 70; c < 80; ++c) {
      // Compares one pixel inside each cell; for row 20, column 70 that is x 563, y 164. 640 is
      // the width of a pixel line in the snapshot.
      EXPECT_EQ(s.pixel(c * 8 + 3, r * 8 + 4), base.pixels[size_t(r * 8 + 4) * 640 + size_t(c * 8 + 3)]);
    }
  }
}

TEST(Windows, AlertBoxAndTitleShowInTheTextLayer) {
  Screen s;
  std::vector<uint8_t> area(s.saveBytesFor(60, 12));
  s.setSaveArea(area);
  s.openAlertBox({8, 10, 19, 69});
  EXPECT_EQ(s.cell(8, 10), kGlyphAlertTopLeft);
  EXPECT_EQ(s.cell(19, 69), kGlyphAlertBottomRight);
  s.selectWindowLook(0);
  // Rows 4 to 20 and columns 14 to 66 are 17 x 53 cells. The alert box keeps its own memory and
  // stays open.
  std::vector<uint8_t> area2(s.saveBytesFor(53, 17));
  s.setSaveArea(area2);
  s.saveAndDrawWindow({4, 14, 20, 66});
  s.drawTitle(" Welcome  ");
  EXPECT_NE(s.textRow(4).find("Welcome"), std::string::npos);
  EXPECT_TRUE(s.restoreWindow({4, 14, 20, 66}));
}

TEST(Images, PlanarPicturesAreConvertedAndShortDataRefused) {
  Screen four;
  std::vector<uint8_t> mono = {0xF0, 0x0F};              // 8 x 2, one plane
  EXPECT_FALSE(four.putImage(16, 16, {8, 2, 1, mono}));  // 61h takes only the screen's planes
  ASSERT_TRUE(four.putImageConverting(16, 16, {8, 2, 1, mono}));
  EXPECT_EQ(four.pixel(16, 16), kWhite);
  EXPECT_EQ(four.pixel(20, 16), kBlack);
  EXPECT_EQ(four.pixel(20, 17), kWhite);
  std::vector<uint8_t> colour = {0x80, 0x80, 0x00, 0x80};  // 8 x 1, four planes: pixel 0 = 1 + 2 + 8
  ASSERT_TRUE(four.putImage(0, 40, {8, 1, 4, colour}));
  EXPECT_EQ(four.pixel(0, 40), 11);
  // Planes follow one another: line 1 of plane 0 comes before line 0 of plane 1.
  std::vector<uint8_t> twoLines = {0x80, 0x00, 0x00, 0x80, 0, 0, 0, 0};
  ASSERT_TRUE(four.putImage(0, 50, {8, 2, 4, twoLines}));
  EXPECT_EQ(four.pixel(0, 50), 1);
  EXPECT_EQ(four.pixel(0, 51), 2);
  Screen one({25, true});
  EXPECT_FALSE(one.putImage(0, 40, {8, 1, 4, colour}));
  ASSERT_TRUE(one.putImageConverting(0, 40, {8, 1, 4, colour}));
  EXPECT_EQ(one.pixel(0, 40), kWhite);  // light cyan is a light colour
  EXPECT_EQ(one.pixel(1, 40), kBlack);
  // Three lines of one byte need 3 bytes, and there are 2.
  EXPECT_FALSE(four.putImageConverting(0, 0, {8, 3, 1, mono}));
  EXPECT_FALSE(four.putImageConverting(0, 0, {8, 1, 5, colour}));
  EXPECT_FALSE(four.putImageConverting(0, 0, {-8, 1, 1, mono}));
  // Pixels 640 to 643 fall off the right edge; a clipped picture still counts as drawn.
  ASSERT_TRUE(four.putImageConverting(636, 198, {8, 2, 1, mono}));  // clipped at the edges
  // Clip bounds are inclusive pixels, x before y, unlike cell rectangles, which put the row first.
  // The picture covers x 96 to 103, so just its right half gets through.
  four.setClip({100, 100, 103, 100});
  std::vector<uint8_t> white = {0xFF};
  ASSERT_TRUE(four.putImageConverting(96, 100, {8, 1, 1, white}));
  EXPECT_EQ(four.pixel(99, 100), four.desktopColour());
  EXPECT_EQ(four.pixel(100, 100), kWhite);
  EXPECT_EQ(four.pixel(104, 100), four.desktopColour());
}

TEST(Clip, DrawingOutsideTheClipIsDropped) {
  Screen s;
  s.setClip({8, 8, 15, 15});
  s.drawText(0, 0, "\xDB\xDB\xDB");
  EXPECT_EQ(s.pixel(0, 0), s.desktopColour());
  EXPECT_EQ(s.pixel(8, 8), s.desktopColour());  // row 0 is outside the clip
  // Row 1 covers y 8 to 15, and of its three blocks the one in column 1 lies in the clip.
  s.drawText(1, 0, "\xDB\xDB\xDB");
  EXPECT_EQ(s.pixel(8, 8), kBlack);
  EXPECT_EQ(s.pixel(0, 8), s.desktopColour());
  s.clearClip();
  s.drawLine(0, 100, 639, 100);
  EXPECT_EQ(s.pixel(639, 100), kBlack);
}

TEST(Clip, HugeAndNegativeCoordinatesAreHarmless) {
  Screen s;
  s.drawLine(-2000000000, -5, 2000000000, 2000000000);
  s.drawFocusFrame(-100000, -100000, 2000000000, 2000000000);
  s.fillRect({-1000000, -1000000, 1000000, 1000000}, kRed);
  s.drawTextAtPixel(-50000, 1000000, "Tallyvane");
  std::vector<uint8_t> one = {0xFF};
  // A picture wholly off the screen is still a success.
  EXPECT_TRUE(s.putImageConverting(-100000, 100000, {8, 1, 1, one}));
  s.drawRectOutline({639, 199, -5000, -5000});
  // The outline comes after the fill and has its corners swapped; red here shows that it left the
  // inside alone.
  EXPECT_EQ(s.pixel(100, 100), kRed);
}

TEST(FocusFrame, DrawingItTwiceRemovesIt) {
  Screen s;
  Snapshot before(s);
  s.drawFocusFrame(10, 10, 50, 20);
  // The frame stands two pixels outside the given rectangle, whose own corner pixel must not
  // change.
  EXPECT_NE(s.pixel(8, 8), before.pixels[8 * 640 + 8]);  // two pixels outside
  EXPECT_EQ(s.pixel(10, 10), before.pixels[10 * 640 + 10]);
  s.drawFocusFrame(10, 10, 50, 20);
  EXPECT_EQ(Snapshot(s), before);
}

}  // namespace
}  // namespace tv::driver

// The picture collection file: drawings parsed into pictures, written and
// read back, and damaged files refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/picture_collection.h"

namespace tv::driver {
namespace {

// Turns text drawings into planar picture data, packs them into a collection file and reads that
// back, then damages single bytes to see the file refused. The damage offsets depend on this text:
// the first picture's name has three letters.
constexpr char kDrawings[] = "# two small pictures\n\npicture Dot\n.f.\nf.f\nend\npicture Red\ncc\nend\n";

TEST(PictureCollection, DrawingsBecomeFourPlanePicturesAndRoundTrip) {
  std::string problem;
  const auto pictures = parseDrawings(kDrawings, problem);
  ASSERT_TRUE(pictures) << problem;
  ASSERT_EQ(pictures->size(), 2u);
  const std::vector<uint8_t>& dot = (*pictures)[0].data;
  EXPECT_EQ((*pictures)[0].name, "Dot");
  // Five header bytes come first, with lines at 0, pixel width at 2 and planes at 4; then each
  // plane's lines follow, so the size is 5 + 4 * 2 * 1 = 13.
  ASSERT_EQ(dot.size(), 5u + 4 * 2 * 1);  // 2 lines of 8 pixels (padded), four planes
  EXPECT_EQ(dot[0], 2);
  EXPECT_EQ(dot[2], 8);
  EXPECT_EQ(dot[4], 4);
  for (int plane = 0; plane < 4; ++plane) {
    // ".f." is 010 and "f.f" is 101, padded on the right to 0x40 and 0xA0.
    EXPECT_EQ(dot[5 + plane * 2], 0x40) << plane;  // white: every plane
    EXPECT_EQ(dot[6 + plane * 2], 0xA0) << plane;
  }
  const std::vector<uint8_t> file = collectionFileBytes(*pictures);
  const auto back = readCollection(file);
  ASSERT_TRUE(back);
  EXPECT_EQ((*back)[1].data, (*pictures)[1].data);

  std::vector<uint8_t> damaged = file;
  damaged.pop_back();
  EXPECT_FALSE(readCollection(damaged));
  damaged = file;
  damaged[8] = 0;  // no pictures
  EXPECT_FALSE(readCollection(damaged));
  damaged = file;
  damaged[8] = 3;  // more than it holds
  EXPECT_FALSE(readCollection(damaged));
  damaged = file;
  // Ten header bytes, one byte and the three letters of "Dot" put the length at 14; its four bytes
  // end where the picture starts, at 18, so the plane count below is at 22.
  damaged[10 + 1 + 3] = 0xFF;  // the first picture's length past the end
  EXPECT_FALSE(readCollection(damaged));
  damaged = file;
  damaged[10 + 1 + 3 + 4 + 4] = 5;  // five planes
  EXPECT_FALSE(readCollection(damaged));
}

TEST(PictureCollection, BadDrawingsNameTheirLine) {
  const struct {
    const char* text;
    const char* problem;
  } cases[] = {
      {"picture A\n.f\n.\nend\n", "line 3: rows of one length expected"},
      {"picture A\n.x\nend\n", "line 2: 'x' is not a colour"},
      {"picture A\n..\n", "\"end\" expected"},
      {"drawing A\n", "line 1: \"picture NAME\" expected"},
      {"picture A\nend\n", "line 2: a picture without rows"},
      {"# nothing\n", "1 to 64 pictures expected"},
  };
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_FALSE(parseDrawings(c.text, problem)) << c.text;
    // A substring search, so the message may hold more than the expected part.
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << " -> " << problem;
  }
}

}  // namespace
}  // namespace tv::driver

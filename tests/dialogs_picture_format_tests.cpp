// Pictures as bytes: .PCT files checked and cut, planes reduced, picture
// data and descriptors checked, a moved .PCT file found again.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/picture_format.h"
#include "platform/arena.h"
#include "platform/files.h"

namespace tv::dialogs {
namespace {

namespace fs = std::filesystem;

// A .PCT file's bytes: `byteAt(plane, line, column)` for every byte.
std::vector<uint8_t> makePct(int lines, int planes, const std::function<uint8_t(int, int, int)>& byteAt,
                             uint16_t width = 640, uint8_t format = 0) {
  // With no lines or no planes only the header remains, which the check below has to refuse. The
  // width changes the header but not the amount of data.
  std::vector<uint8_t> b(kPctHeaderBytes + size_t(planes) * size_t(lines) * kPctLineBytes);
  b[0] = format;
  storeLE<uint16_t>(&b[1], uint16_t(lines));
  storeLE<uint16_t>(&b[3], width);
  b[5] = uint8_t(planes);
  for (int k = 0; k < planes; ++k)
    for (int y = 0; y < lines; ++y)
      for (int x = 0; x < 80; ++x) b[kPctHeaderBytes + (size_t(k) * lines + y) * 80 + x] = byteAt(k, y, x);
  return b;
}

// The sum wraps at 256, but the 24 bytes of the small cut tested below all differ, so a byte taken
// from a wrong plane, line or column shows.
uint8_t pattern(int plane, int line, int column) { return uint8_t(plane * 97 + line * 7 + column); }

class PictureFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/tv-pictures-XXXXXX";
    dir = mkdtemp(name);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string p = (fs::path(dir) / name).string();
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p;
  }
  // The caller closes the file. A failed open is reported, but the test continues with whatever
  // handle openFile left.
  platform::FileHandle open(const std::string& path) {
    platform::FileHandle f = platform::kNoFile;
    EXPECT_EQ(platform::openFile(path, platform::FileMode::Read, f), platform::FileError::None);
    return f;
  }
  // The picture data of a cut, or empty.
  std::vector<uint8_t> cut(const std::vector<uint8_t>& pct, PictureRect rect) {
    // Each call overwrites the same file, so nothing carries over between cuts. An empty result
    // means either that the header was refused or that cutPct gave no block.
    platform::FileHandle f = open(write("cut.pct", pct));
    std::vector<uint8_t> out;
    if (auto header = checkPct(f)) {
      const platform::ArenaRef block = cutPct(arena, f, *header, rect);
      if (block != platform::kNoRef) {
        const uint8_t* b = arena.ptr(block);
        // The block's length counts its own four bytes, so it marks the end from the start of the
        // block. The data is copied before the block is freed.
        out.assign(b + kPictureBlockLengthBytes, b + loadLE<uint32_t>(b));
        arena.free(block);
      }
    }
    platform::closeFile(f);
    return out;
  }
  std::string dir;
  // 8 MiB leaves ample room for the largest cut tried, 4000 lines of 320 bytes or 1,280,000 bytes,
  // so its refusal comes from the block size limit and not from lack of memory.
  platform::Arena arena{size_t(8) << 20};
};

TEST_F(PictureFiles, OnlySoundPctFilesPassTheCheck) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool accepted;
  };
  std::vector<uint8_t> shortFile = makePct(10, 1, pattern);
  // One byte missing at the end is enough: the size must cover all the planes the header
  // announces.
  shortFile.resize(shortFile.size() - 1);
  const Case cases[] = {
      {"640 wide, two planes", makePct(4, 2, pattern), true},
      {"32767 lines", makePct(32767, 1, pattern), true},
      {"639 pixels wide", makePct(4, 1, pattern, 639), false},
      {"format byte 1", makePct(4, 1, pattern, 640, 1), false},
      {"no lines", makePct(0, 1, pattern), false},
      {"no planes", makePct(4, 0, pattern), false},
      {"five planes", makePct(2, 5, pattern), false},
      {"a plane cut short", shortFile, false},
      {"five bytes", {0, 1, 0, 0x80, 2}, false},
  };
  for (const Case& c : cases) {
    platform::FileHandle f = open(write("check.pct", c.bytes));
    EXPECT_EQ(checkPct(f).has_value(), c.accepted) << c.what;
    platform::closeFile(f);
  }
  // 32768 lines do not fit the height word's range the format allows.
  std::vector<uint8_t> tall = makePct(1, 1, pattern);
  // Only the header is changed, and the matching file size is passed in, so no file of 2.6 million
  // bytes is needed. As the size agrees, the refusal can come only from the line count.
  storeLE<uint16_t>(&tall[1], 32768);
  EXPECT_FALSE(pctHeaderOf(tall, uint64_t(32768) * 80 + 6).has_value());
}

TEST_F(PictureFiles, ACutTakesWholeBytesOfEachPlaneInEitherCornerOrder) {
  const std::vector<uint8_t> pct = makePct(20, 2, pattern);
  const std::vector<uint8_t> forward = cut(pct, {17, 3, 40, 5});  // columns 17..40 are bytes 2..5
  ASSERT_EQ(forward.size(), kPictureHeaderBytes + 2 * 3 * 4);
  EXPECT_EQ(loadLE<uint16_t>(&forward[0]), 3);   // lines
  EXPECT_EQ(loadLE<uint16_t>(&forward[2]), 32);  // 4 bytes of pixels
  EXPECT_EQ(forward[4], 2);
  for (int k = 0; k < 2; ++k)
    for (int y = 0; y < 3; ++y)
      for (int c = 0; c < 4; ++c)
        EXPECT_EQ(forward[kPictureHeaderBytes + size_t(k * 12 + y * 4 + c)], pattern(k, 3 + y, 2 + c));
  EXPECT_EQ(cut(pct, {40, 5, 17, 3}), forward);  // right to left, bottom to top
  EXPECT_EQ(cut(pct, {16, 5, 47, 3}), forward);  // other pixels of the same bytes
  // Putting the corners in order also widens them to whole bytes: 17 goes down to 16 and 40 up to
  // 47.
  EXPECT_EQ((PictureRect{40, 5, 17, 3}.normalised()), (PictureRect{16, 3, 47, 5}));
}

TEST_F(PictureFiles, EqualPlanesAreStoredAsOneAndCutsPastTheEdgesAreBounded) {
  // The byte function ignores the plane, so all four planes are equal and one is kept, 8 x 80 =
  // 640 bytes instead of 2560.
  const std::vector<uint8_t> same =
      cut(makePct(8, 4, [](int, int y, int x) { return uint8_t(y * x); }), {0, 0, 639, 7});
  ASSERT_EQ(same.size(), kPictureHeaderBytes + 8 * 80);
  EXPECT_EQ(same[4], 1);
  const std::vector<uint8_t> differ = cut(makePct(8, 4, pattern), {0, 0, 639, 7});
  EXPECT_EQ(differ[4], 4);
  EXPECT_EQ(differ.size(), kPictureHeaderBytes + 4 * 8 * 80);
  // Lines past the file's end are dropped; a cut below it is refused.
  EXPECT_EQ(loadLE<uint16_t>(&cut(makePct(8, 1, pattern), {0, 4, 7, 100})[0]), 4);
  EXPECT_TRUE(cut(makePct(8, 1, pattern), {0, 9, 7, 12}).empty());
  // A block of 1,048,576 bytes or more could never be read back.
  EXPECT_TRUE(cut(makePct(4000, 4, pattern), {0, 0, 639, 3999}).empty());
  // Memory too short for the cut.
  platform::Arena small(4096);
  platform::FileHandle f = open(write("big.pct", makePct(100, 1, pattern)));
  // The cut needs 100 x 80 = 8000 bytes and this arena has 4096. Running out must give kNoRef,
  // which callers test for, and not a partly filled block.
  EXPECT_EQ(cutPct(small, f, *checkPct(f), {0, 0, 639, 99}), platform::kNoRef);
  platform::closeFile(f);
}

TEST(PictureData, SoundnessAndDescriptors) {
  auto data = [](uint16_t h, uint16_t w, uint8_t planes, size_t extra = 0) {
    std::vector<uint8_t> d(size_t(pictureDataBytes(h, w, planes)) + extra, 0xAA);
    storeLE<uint16_t>(&d[0], h);
    storeLE<uint16_t>(&d[2], w);
    d[4] = planes;
    return d;
  };
  EXPECT_TRUE(pictureDataSound(data(2, 16, 4)));
  EXPECT_FALSE(pictureDataSound(data(0, 16, 1)));
  EXPECT_FALSE(pictureDataSound(data(2, 12, 1)));  // not a multiple of 8
  EXPECT_FALSE(pictureDataSound(data(2, 16, 5)));
  // Takes one byte off the last plane: the header is still valid, so the size has to be compared
  // with what it promises.
  std::vector<uint8_t> shortData = data(2, 16, 2);
  shortData.pop_back();
  EXPECT_FALSE(pictureDataSound(shortData));

  const std::vector<uint8_t> picture = data(2, 16, 1);
  const std::vector<uint8_t> inl = inlineDescriptor(picture);
  EXPECT_EQ(loadLE<uint16_t>(inl.data()), inl.size());
  // Begin and end come from separate calls, which works only because both results refer to the
  // same bytes inside inl.
  EXPECT_EQ(std::vector<uint8_t>(inlinePictureOf(inl).begin(), inlinePictureOf(inl).end()), picture);
  // The two kinds of descriptor exclude each other: one with a picture inside gives no reference,
  // and below, a reference gives no picture.
  EXPECT_FALSE(referenceOf(inl));
  const PctReference ref{{8, 1, 23, 9}, "/cards/PHOTO.PCT"};
  const std::vector<uint8_t> r = referenceDescriptor(ref);
  ASSERT_TRUE(referenceOf(r));
  EXPECT_EQ(referenceOf(r)->rect, ref.rect);
  EXPECT_EQ(referenceOf(r)->path, ref.path);
  EXPECT_TRUE(inlinePictureOf(r).empty());
  // The last byte ends the path. Without it referenceOf must refuse, since a search for the end
  // would run past the descriptor.
  std::vector<uint8_t> unterminated = r;
  unterminated.pop_back();
  EXPECT_FALSE(referenceOf(unterminated));
}

TEST_F(PictureFiles, AMovedPctFileIsFoundBesideTheCardfileOrInTheDataFolder) {
  fs::create_directories(fs::path(dir) / "cards");
  fs::create_directories(fs::path(dir) / "data");
  const std::string cardfile = dir + "/cards/BOOK.TYF";
  const std::vector<uint8_t> pct = makePct(2, 1, pattern);
  // Closes the file at once and reports only whether one was opened, so the handles do not pile up
  // between the checks.
  auto found = [&](const std::string& stored, const std::string& home) {
    platform::FileHandle f = openReferencedPct(stored, cardfile, home);
    if (f == platform::kNoFile) return false;
    platform::closeFile(f);
    return true;
  };
  // Asked before the file exists anywhere, so the next check shows that the copy beside the
  // cardfile made the difference.
  EXPECT_FALSE(found("/elsewhere/pics/SHIP.PCT", dir + "/data/"));
  write("cards/SHIP.PCT", pct);
  EXPECT_TRUE(found("/elsewhere/pics/SHIP.PCT", dir + "/data/"));  // its folders dropped, beside the cardfile
  // LAMP.PCT is put in the data folder only, so the first lookup must go through the home
  // directory. The second names a home without it, leaving just the stored path.
  write("data/LAMP.PCT", pct);
  EXPECT_TRUE(found("/old/LAMP.PCT", dir + "/data/"));
  EXPECT_TRUE(found(dir + "/data/LAMP.PCT", "/nowhere/"));  // the stored path itself
  // The folder stands where a picture beside the cardfile would be found, so the lookup does reach
  // it and has to turn it down.
  fs::create_directories(fs::path(dir) / "cards" / "FOLDER.PCT");
  EXPECT_FALSE(found("/x/FOLDER.PCT", "/nowhere/"));  // a folder is no picture
}

}  // namespace
}  // namespace tv::dialogs

// The help file reader on damaged files: the header check's codes, blocks
// that leave the file, and pages, pictures and lists that do not hold
// together, each refused without harming the rest of the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "dialogs/help_file.h"
#include "dialogs/help_format.h"
#include "platform/bytes.h"
#include "tools/helpc/help_compiler.h"

namespace tv::dialogs {
namespace {

namespace h = help;
using tools::helpc::compileHelp;

std::vector<uint8_t> fixture() {
  auto r = compileHelp({{"_contents.md", "# Start\n- one\n- two\n"},
                        {"one.md", "# One\nindex: shared\n\nFirst page\n"},
                        {"two.md", "# Two\ntopics: 3\nindex: shared\nrelated: one\n\nSecond page\nits second line\n"}});
  // EXPECT is used because an ASSERT can stand only in a function that returns void.
  EXPECT_TRUE(r.ok());
  return r.bytes;
}

// The tests reach into the file by fixed header offsets: 22 holds the start of the page index, 26
// the page count, 28 the start of the contents, 52 the start of the page area and 60 the start of
// the topic map. Numbers are stored low byte first.
uint32_t get32(const std::vector<uint8_t>& b, size_t at) { return loadLE<uint32_t>(b.data() + at); }
void set16(std::vector<uint8_t>& b, size_t at, uint16_t v) { storeLE<uint16_t>(b.data() + at, v); }
void set32(std::vector<uint8_t>& b, size_t at, uint32_t v) { storeLE<uint32_t>(b.data() + at, v); }

// Page n's bytes replaced by `page`, appended at the file's end.
void replacePage(std::vector<uint8_t>& b, uint16_t n, const std::vector<uint8_t>& page) {
  // The index is addressed by the page number itself, not by the number less one, although pages
  // count from 1.
  const size_t entry = get32(b, 22) + h::kIndexEntryBytes * n;
  // The offset is counted from the page area, and must be taken before the insert, while b.size()
  // is still where the new page will begin. In a file of 900 bytes with its page area at 300, it
  // would be 600.
  set32(b, entry, uint32_t(b.size() - get32(b, 52)));
  set16(b, entry + 4, uint16_t(page.size()));
  b.insert(b.end(), page.begin(), page.end());
}

// A page of one line "x" with room for lists behind it.
std::vector<uint8_t> onePage() { return {0, 0, 0, 0, 1, 'x', 0}; }

class HelpFileReading : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove(path); }
  HelpHeaderCheck openBytes(const std::vector<uint8_t>& bytes) {
    // The temporary stream is closed at the end of this statement, so all bytes are written before
    // open() reads them. Truncating matters because the cases differ in length: an old tail would
    // hide a shortened file.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return file.open(path.string());
  }
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("tv_help_read_" + std::to_string(getpid()) + ".hlp");
  HelpFile file;
};

TEST_F(HelpFileReading, TheHeaderCheckGivesItsCodes) {
  const std::vector<uint8_t> good = fixture();
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    HelpHeaderCheck expected;
  };
  // The first byte is judged before the length: 60 bytes with a good start are Short, while an
  // empty file is Unreadable. The offset 0xFFFFFFF0 lies so near the 32-bit limit that adding a
  // length to it can wrap round to a small number.
  const Case cases[] = {
      {"sound", [](auto&) {}, HelpHeaderCheck::Valid},
      {"version 2", [](auto& b) { b[1] = 2; }, HelpHeaderCheck::OtherVersion},
      {"fourth byte", [](auto& b) { b[3] = 0; }, HelpHeaderCheck::Short},
      {"fewer than 76 bytes", [](auto& b) { b.resize(60); }, HelpHeaderCheck::Short},
      {"first byte", [](auto& b) { b[0] = 'M'; }, HelpHeaderCheck::Unreadable},
      {"empty", [](auto& b) { b.clear(); }, HelpHeaderCheck::Unreadable},
      // Blocks the header names must lie inside the file.
      {"pages past the file", [](auto& b) { set16(b, 26, 60000); }, HelpHeaderCheck::Short},
      {"no pages", [](auto& b) { set16(b, 26, 0); }, HelpHeaderCheck::Short},
      {"topic map past the file", [](auto& b) { set16(b, 64, 65535); }, HelpHeaderCheck::Short},
      {"contents past the file", [](auto& b) { set32(b, 28, uint32_t(b.size())); }, HelpHeaderCheck::Short},
      {"a style past the file", [](auto& b) { set32(b, 16, 0xFFFFFFF0u); }, HelpHeaderCheck::Short},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = good;
    c.damage(b);
    EXPECT_EQ(openBytes(b), c.expected) << c.what;
    // The sound case runs first, so the refusals after it also show that a failed open does not
    // leave the earlier file open.
    EXPECT_EQ(file.isOpen(), c.expected == HelpHeaderCheck::Valid) << c.what;
  }
}

TEST_F(HelpFileReading, ADamagedPageIsRefusedAndTheOthersStillRead) {
  struct Case {
    const char* what;
    std::function<std::vector<uint8_t>()> page;
  };
  // A page begins with two 16-bit offsets counted from its own start, to the pictures and to the
  // related pages, then a line count and the lines, each ended by a zero. onePage() is 7 bytes
  // long, so a list put behind it starts at 7. The list here claims `count` numbers but holds just
  // one, page 1.
  auto withRelated = [](uint16_t count) {
    std::vector<uint8_t> p = onePage();
    set16(p, 2, uint16_t(p.size()));
    p.insert(p.end(), {uint8_t(count), uint8_t(count >> 8), 1, 0});
    return p;
  };
  auto withPicture = [](uint8_t row, uint8_t column, uint32_t bitsAt) {
    std::vector<uint8_t> p = onePage();
    set16(p, 0, uint16_t(p.size()));
    // An entry is 11 bytes: the file offset of the bits in four, then row, column, a zero, width,
    // height, colour and kMark. The four zeros after it stand where the next entry's offset would
    // be and end the list.
    p.insert(p.end(), {uint8_t(bitsAt), uint8_t(bitsAt >> 8), uint8_t(bitsAt >> 16), uint8_t(bitsAt >> 24), row, column,
                       0, 1, 1, 1, h::kMark, 0, 0, 0, 0});
    return p;
  };
  const Case cases[] = {
      {"more lines than it holds", [] { return std::vector<uint8_t>{0, 0, 0, 0, 3, 'x', 0}; }},
      {"more lines than the window", [] { return std::vector<uint8_t>{0, 0, 0, 0, 40, 'x', 0}; }},
      {"a line without its end", [] { return std::vector<uint8_t>{0, 0, 0, 0, 1, 'x', 'y'}; }},
      {"a tab without its count", [] { return std::vector<uint8_t>{0, 0, 0, 0, 1, h::kTab, 0}; }},
      {"shorter than its header",
       [] {
         return std::vector<uint8_t>{0, 0, 0};
       }},
      {"a related list past the page", [&] { return withRelated(400); }},
      {"a related list offset past the page",
       [] {
         auto p = onePage();
         set16(p, 2, 900);
         return p;
       }},
      {"picture bits past the file", [&] { return withPicture(6, 6, 0xFFFFFF00u); }},
      {"a picture outside the window", [&] { return withPicture(1, 6, 4); }},
      // Below the text area it would draw over the window's buttons.
      {"a picture below the text area", [&] { return withPicture(uint8_t(h::kTextBottomRow + 1), 6, 4); }},
      {"a picture right of the text area", [&] { return withPicture(6, uint8_t(h::kTextRightColumn + 1), 4); }},
      {"a picture list without its end",
       [] {
         auto p = onePage();
         // The offset points at the page's last byte, so there is no room for the four bytes of an
         // entry's offset or of the end mark.
         set16(p, 0, uint16_t(p.size() - 1));
         return p;
       }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = fixture();
    replacePage(b, 2, c.page());
    // The header check does not look inside pages, so the file opens and the damage comes to light
    // only when page 2 is asked for.
    ASSERT_EQ(openBytes(b), HelpHeaderCheck::Valid) << c.what;
    EXPECT_FALSE(file.page(2)) << c.what;
    EXPECT_TRUE(file.page(1)) << c.what;
  }
  // An index entry that sends the page past the file.
  std::vector<uint8_t> b = fixture();
  // Added to the page area's start in 32 bits, this offset could wrap round and seem to lie inside
  // the file.
  set32(b, get32(b, 22) + h::kIndexEntryBytes * 2, 0xFFFFFF00u);
  ASSERT_EQ(openBytes(b), HelpHeaderCheck::Valid);
  EXPECT_FALSE(file.page(2));
  EXPECT_FALSE(file.page(3));  // past the last page
  EXPECT_FALSE(file.page(0));
}

TEST_F(HelpFileReading, SoundPicturesAndRelatedPagesReadBack) {
  std::vector<uint8_t> b = fixture();
  std::vector<uint8_t> p = onePage();
  set16(p, 0, uint16_t(p.size()));
  const uint32_t bitsAt = 4;  // any 16 bytes of the file stand for the bits (0 would end the list)
  p.insert(p.end(), {uint8_t(bitsAt), 0, 0, 0, 6, 7, 0, 2, 1, 4, h::kMark, 0, 0, 0, 0});
  // The picture list took 15 bytes from offset 7, so the related list starts at 22.
  set16(p, 2, uint16_t(p.size()));
  p.insert(p.end(), {3, 0, 1, 0, 99, 0, 2, 0});  // page 99 is not there and is dropped
  replacePage(b, 2, p);
  ASSERT_EQ(openBytes(b), HelpHeaderCheck::Valid);
  auto page = file.page(2);
  ASSERT_TRUE(page);
  ASSERT_EQ(page->pictures.size(), 1u);
  const HelpPicture& pic = page->pictures[0];
  EXPECT_EQ(pic.row, 6);
  EXPECT_EQ(pic.column, 7);
  EXPECT_EQ(pic.widthCells, 2);
  EXPECT_EQ(pic.heightCells, 1);
  EXPECT_EQ(pic.colour, 4);
  // Two cells by one at 8 bytes a cell make 16 bytes, taken from file offset 4 up to 20.
  EXPECT_EQ(pic.bits, std::vector<uint8_t>(b.begin() + 4, b.begin() + 20));
  EXPECT_EQ(page->related, (std::vector<uint16_t>{1, 2}));
}

TEST_F(HelpFileReading, TopicsOutsideTheMapGoToPageOne) {
  std::vector<uint8_t> b = fixture();
  // Topic 2 maps to 0, topic 3 to page 2; point topic 1 past the last page.
  set16(b, get32(b, 60) + 2, 7);
  ASSERT_EQ(openBytes(b), HelpHeaderCheck::Valid);
  EXPECT_EQ(file.pageForTopic(3), 2);
  // Topic 4 and 65535 lie beyond the map, whose last topic is 3; 0 and 2 have no page, and 1 now
  // names a missing one.
  for (uint16_t topic : std::initializer_list<uint16_t>{0, 1, 2, 4, 65535})
    EXPECT_EQ(file.pageForTopic(topic), 1) << topic;
}

TEST_F(HelpFileReading, DamagedListsAreRefusedWhole) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    bool contents;
  };
  // Each damage leaves the blocks inside the file, so the header check still passes and the list's
  // own reader has to refuse. The flag tells which list is damaged; the other one must still read.
  const Case cases[] = {
      {"a contents text past its block", [](auto& b) { set16(b, get32(b, 28) + 4, 0xFFF0); }, true},
      {"more contents entries than the block", [](auto& b) { set16(b, 34, 5000); }, true},
      {"index pages without their end", [](auto& b) { set16(b, 48, uint16_t(loadLE<uint16_t>(b.data() + 48) - 2)); },
       false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = fixture();
    c.damage(b);
    ASSERT_EQ(openBytes(b), HelpHeaderCheck::Valid) << c.what;
    EXPECT_FALSE(c.contents ? file.contents() : file.index()) << c.what;
    EXPECT_TRUE(c.contents ? bool(file.index()) : bool(file.contents())) << c.what;
  }
}

TEST_F(HelpFileReading, EveryFailedReadIsNoticed) {
  // The n-th read fails, for n = 1, 2, ... until a pass reads everything.
  const std::vector<uint8_t> bytes = fixture();
  ASSERT_EQ(openBytes(bytes), HelpHeaderCheck::Valid);
  // Read before any fault is set, as the measure for the passes below.
  const auto whole = file.page(2);
  ASSERT_TRUE(whole);
  for (uint64_t n = 1;; ++n) {
    platform::FileFaultPlan plan;
    plan.failRead = n;
    platform::setFileFaults(plan);
    const HelpHeaderCheck opened = file.open(path.string());
    bool complete = opened == HelpHeaderCheck::Valid;
    EXPECT_EQ(file.isOpen(), complete) << n;
    if (complete) {
      auto page = file.page(2);
      auto contents = file.contents();
      // A page that comes back must be complete: a failed read may refuse it but not shorten it.
      if (page) { EXPECT_EQ(page->lines, whole->lines) << n; }
      complete = page && contents;
    }
    // The count is taken while the plan is still in force, and the plan is cleared before any way
    // out of the loop, so that no fault reaches the next test. Fewer than n reads means that the
    // planned failure never came; otherwise one read failed and something must have been refused.
    const uint64_t reads = platform::fileReadsCounted();
    platform::clearFileFaults();
    if (reads < n) {  // no read failed: everything read
      EXPECT_TRUE(complete);
      break;
    }
    EXPECT_FALSE(complete) << "read " << n << " failed unnoticed";
    // Ends the test if the number of reads keeps growing with n, which would otherwise loop for
    // ever.
    ASSERT_LT(n, 100u);
  }
}

}  // namespace
}  // namespace tv::dialogs

// The help compiler: what it refuses (naming file and line), and the file it
// writes read back by the viewer's reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "dialogs/help_file.h"
#include "tools/helpc/help_compiler.h"

namespace {

using namespace tv::tools::helpc;
using tv::dialogs::HelpFile;
using tv::dialogs::HelpHeaderCheck;
using tv::dialogs::helpPlainText;

// Compiles small in-memory help sources and checks both ends of the work: the refusals given for
// broken input, and the bytes of good input once the viewer's own reader has opened them. The four
// base files here form a valid set. The refusal cases alter that set by one file, while the
// fixture compiles it untouched, writes it to a temporary file and opens it for the test to query.
// A last test takes the program's real help pages along the same path.
const SourceFile kContents{"_contents.md", "# Start\n- home\n- second\n"};
const SourceFile kHome{"home.md", "# Home\ntopics: 5\nindex: alpha; both\n\nThe *first* page, see [next](second).\n"};
const SourceFile kSecond{
    "second.md",
    "# Second\ntopics: 7, 9\nindex: both\nrelated: home\npicture: dot.pic 2 10 4\n\nLine one\n\n**Line** three\n"};

// An 8 x 16 picture: two cells, the top one a frame.
const SourceFile kDot{"dot.pic",
                      "########\n#......#\n#......#\n#......#\n#......#\n#......#\n#......#\n########\n"
                      "\n\n\n\n\n\n\n\n"};

// A file with a name already in the set takes that one's place, and any other is added at the end.
// A case can so break dot.pic or _contents.md itself, or bring in a faulty third.md, while the
// rest stays valid and the fault has one source.
std::vector<SourceFile> withFile(SourceFile extra) {
  std::vector<SourceFile> s{kContents, kHome, kSecond, kDot};
  for (SourceFile& f : s)
    if (f.name == extra.name) {
      f = extra;
      return s;
    }
  s.push_back(std::move(extra));
  return s;
}

std::string lines(int n, const std::string& text) {
  std::string s;
  for (int i = 0; i < n; ++i) s += text + "\n";
  return s;
}

TEST(HelpCompiler, RefusesBrokenSourcesNamingFileAndLine) {
  struct Case {
    const char* what;
    SourceFile file;
    const char* refusedFile;
    int line;
    const char* says;
  };
  const Case cases[] = {
      {"a link to no page",
       {"third.md", "# Third\n\nSee [nothing](nowhere).\n"},
       "third.md",
       3,
       "no page named \"nowhere\""},
      {"a related page that is not there",
       {"third.md", "# Third\nrelated: home, gone\n\nText\n"},
       "third.md",
       2,
       "no page named \"gone\""},
      {"a topic of two pages", {"third.md", "# Third\ntopics: 9\n\nText\n"}, "third.md", 2, "topic 9 is already"},
      {"a page longer than the window", {"third.md", "# Third\n\n" + lines(17, "x")}, "third.md", 19, "17 lines"},
      {"a line wider than the window",
       {"third.md", "# Third\n\n" + std::string(73, 'w') + "\n"},
       "third.md",
       3,
       "73 columns"},
      {"a page without its title", {"third.md", "Text\n"}, "third.md", 1, "title"},
      {"a header line it does not know", {"third.md", "# Third\ntopic: 3\n\nText\n"}, "third.md", 2, "unknown header"},
      {"a topic that is not a number", {"third.md", "# Third\ntopics: 4x\n\nText\n"}, "third.md", 2, "not a number"},
      {"emphasis left open", {"third.md", "# Third\n\nA *loud line\n"}, "third.md", 3, "not closed"},
      {"a character the font lacks", {"third.md", "# Third\n\nPrice 5 \xE2\x82\xAC\n"}, "third.md", 3, "font"},
      {"a picture file that is not there",
       {"third.md", "# Third\npicture: none.pic 1 1\n\nText\n"},
       "third.md",
       2,
       "no picture file \"none.pic\""},
      {"a picture past the window's edge",
       {"third.md", "# Third\npicture: dot.pic 16 70\n\nText\n"},
       "third.md",
       2,
       "does not fit"},
      {"a picture line without its place",
       {"third.md", "# Third\npicture: dot.pic\n\nText\n"},
       "third.md",
       2,
       "picture: FILE LINE COLUMN"},
      {"a picture not in whole cells", {"dot.pic", "#.#\n"}, "dot.pic", 1, "multiples of 8"},
      {"a contents line naming no page",
       {"_contents.md", "# Start\n- home\n- second\n- missing\n"},
       "_contents.md",
       4,
       "no page named \"missing\""},
  };
  for (const Case& c : cases) {
    CompileResult r = compileHelp(withFile(c.file));
    ASSERT_FALSE(r.ok()) << c.what;
    // A refused compilation must hand back no bytes at all, so a caller can't write a partial help
    // file.
    EXPECT_TRUE(r.bytes.empty()) << c.what;
    // Only the first refusal is compared. A fault may lead to further ones, and those are left
    // open here.
    const Refusal& f = r.refusals.front();
    EXPECT_EQ(f.file, c.refusedFile) << c.what;
    EXPECT_EQ(f.line, c.line) << c.what << ": " << f.text();
    EXPECT_NE(f.message.find(c.says), std::string::npos) << c.what << ": " << f.text();
  }
}

class CompiledHelp : public ::testing::Test {
 protected:
  void SetUp() override {
    CompileResult r = compileHelp({kContents, kHome, kSecond, kDot});
    ASSERT_TRUE(r.ok()) << r.refusals.front().text();
    path = std::filesystem::temp_directory_path() / ("tv_helpc_" + std::to_string(getpid()) + ".hlp");
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before the reader opens it below; a named stream would still be holding unwritten
    // bytes.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(r.bytes.data()), std::streamsize(r.bytes.size()));
    ASSERT_EQ(help.open(path.string()), HelpHeaderCheck::Valid);
  }
  void TearDown() override { std::filesystem::remove(path); }
  std::filesystem::path path;
  HelpFile help;
};

TEST_F(CompiledHelp, TheReaderGivesBackEveryPageTopicAndList) {
  // Page numbers start at 1 and here follow the order of _contents.md: home is 1 and second is 2.
  ASSERT_EQ(help.pageCount(), 2);
  auto home = help.page(1), second = help.page(2);
  ASSERT_TRUE(home && second);
  ASSERT_EQ(home->lines.size(), 1u);
  EXPECT_EQ(helpPlainText(home->lines[0]), "The first page, see next.");
  std::vector<std::string> text;
  for (const std::string& l : second->lines) text.push_back(helpPlainText(l));
  EXPECT_EQ(text, (std::vector<std::string>{"Line one", "", "Line three"}));
  EXPECT_EQ(*help.title(2), "Second");
  // The picture at text line 2, column 10, in colour 4.
  ASSERT_EQ(second->pictures.size(), 1u);
  const auto& pic = second->pictures[0];
  EXPECT_EQ(pic.row, tv::dialogs::help::kFirstLineRow + 1);
  EXPECT_EQ(pic.column, tv::dialogs::help::kFirstLineColumn + 9);
  EXPECT_EQ(pic.widthCells, 1);
  EXPECT_EQ(pic.heightCells, 2);
  EXPECT_EQ(pic.colour, 4);
  // One byte for each of the 16 pixel rows, with a set bit for each #: the row "#......#" gives
  // 1000 0001, or 0x81. The empty source lines of the lower cell read as rows of zeros.
  EXPECT_EQ(pic.bits, (std::vector<uint8_t>{0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(home->pictures.empty());
  // Links and related lines both lead to their pages.
  EXPECT_EQ(home->related, std::vector<uint16_t>{2});
  EXPECT_EQ(second->related, std::vector<uint16_t>{1});
  // Topics: given ones to their pages, others to page 1.
  EXPECT_EQ(help.pageForTopic(5), 1);
  EXPECT_EQ(help.pageForTopic(7), 2);
  EXPECT_EQ(help.pageForTopic(9), 2);
  // Topic 8 lies between given topics, 0 below them and 10 above them, so gaps and both ends are
  // tried.
  EXPECT_EQ(help.pageForTopic(8), 1);
  EXPECT_EQ(help.pageForTopic(0), 1);
  EXPECT_EQ(help.pageForTopic(10), 1);
  // Contents: the heading, then the pages; the index: letters, then terms.
  auto contents = help.contents();
  ASSERT_TRUE(contents);
  ASSERT_EQ(contents->size(), 3u);
  // A heading leads to no page and carries 0, which is free because real pages start at 1.
  EXPECT_EQ((*contents)[0].page, 0);
  EXPECT_TRUE((*contents)[0].startsSection);
  EXPECT_EQ(helpPlainText((*contents)[2].text), "Second");
  auto index = help.index();
  ASSERT_TRUE(index);
  std::vector<std::pair<std::string, std::vector<uint16_t>>> entries;
  for (const auto& e : *index) entries.push_back({helpPlainText(e.text), e.pages});
  // Letter entries have no pages. The term "both" stands in the two sources but gives one entry
  // listing both pages, in ascending order.
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, std::vector<uint16_t>>>{
                         {"A", {}}, {"alpha", {1}}, {"B", {}}, {"both", {1, 2}}}));
}

TEST(HelpCompiler, TheProgramsOwnPagesCompileAndReadBack) {
  std::vector<SourceFile> sources;
  std::string error;
  ASSERT_TRUE(readSources(std::string(TV_SOURCE_DIR) + "/docs/help", sources, error)) << error;
  CompileResult r = compileHelp(sources);
  ASSERT_TRUE(r.ok()) << r.refusals.front().text();
  const auto path = std::filesystem::temp_directory_path() / ("tv_helpc_all_" + std::to_string(getpid()) + ".hlp");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(r.bytes.data()), std::streamsize(r.bytes.size()));
  HelpFile help;
  ASSERT_EQ(help.open(path.string()), HelpHeaderCheck::Valid);
  // The loop counts pages from 1, while pageNames is indexed from 0, hence the n - 1 in the
  // messages.
  for (uint16_t n = 1; n <= help.pageCount(); ++n) {
    auto page = help.page(n);
    ASSERT_TRUE(page) << r.pageNames[n - 1];
    EXPECT_FALSE(page->lines.empty()) << r.pageNames[n - 1];
    EXPECT_TRUE(help.title(n)) << r.pageNames[n - 1];
  }
  EXPECT_TRUE(help.contents());
  EXPECT_TRUE(help.index());
  std::filesystem::remove(path);
}

}  // namespace

/*
 * Checks the folder listing that a file chooser shows and the path rules around it. The fixture
 * tests build a real temporary tree, give ChooserList a raw byte buffer to keep its entries in,
 * let buildChooserList fill it from a folder, and read names and tags back through the list or
 * straight from the buffer. The remaining tests call the rules directly: pattern matching, name
 * order, shortened titles, folder levels, suggested paths and starting places. Two of them make a
 * small tree of their own, because their answers depend on which folders exist.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "dialogs/file_chooser_list.h"
#include "platform/directory.h"

namespace {

namespace fs = std::filesystem;
using namespace tv::dialogs;
using tv::platform::matchesPattern;

// A temporary folder tree, removed afterwards.
class TempTree {
 public:
  TempTree() {
    // mkdtemp writes the chosen name over the X's in place, so it needs a writable buffer; root_
    // takes a copy before tmpl goes.
    std::string tmpl = (fs::temp_directory_path() / "tv-chooser-XXXXXX").string();
    root_ = mkdtemp(tmpl.data());
  }
  ~TempTree() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the program.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const std::string& root() const { return root_; }
  std::string path(const std::string& rel) const { return root_ + "/" + rel; }
  void folder(const std::string& rel) const { fs::create_directories(path(rel)); }
  // The temporary stream closes at the end of the statement, so the byte is written when file()
  // returns. The parent folder must exist already.
  void file(const std::string& rel) const { std::ofstream(path(rel)) << "x"; }

 private:
  std::string root_;
};

std::vector<std::string> names(const ChooserList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.count(); ++i) out.push_back(list.isParent(i) ? "<parent>" : list.name(i));
  return out;
}

class ChooserListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"Alpha", "ab", ".hidden", "beta.dir", "9lives", "deep/inner"}) tree_.folder(f);
    for (const char* f : {"notes.TYF", "a.tyf", "a", "b1.tyf", "B.tyf", "ab.tyf", ".secret.tyf", "z.txt",
                          "deep/inner.tyf", "a-rather-long-cardfile-name.tyf"})
      tree_.file(f);
    // The FIFO and the dangling link both match *.tyf, so only their kind can keep them out of a
    // listing. link-to-Alpha leads to a folder and is expected among the folders.
    ASSERT_EQ(mkfifo(tree_.path("fifo.tyf").c_str(), 0600), 0);
    fs::create_directory_symlink(tree_.path("Alpha"), tree_.path("link-to-Alpha"));
    fs::create_symlink(tree_.path("nowhere"), tree_.path("dangling.tyf"));
  }
  TempTree tree_;
  // 512 paragraphs of 16 bytes, 8192 in all. ChooserList keeps its slots and tags in this memory,
  // so it must outlive the lists built on it.
  std::vector<uint8_t> work_ = std::vector<uint8_t>(512 * 16);
};

TEST_F(ChooserListTest, ListsFoldersAndMatchingFilesSortedByPaddedBytes) {
  struct Case {
    const char* what;
    std::optional<std::string_view> pattern;
    std::vector<std::string> expected;
  } cases[] = {
      // Digits before capitals before small letters; "ab" before "ab.tyf";
      // hidden entries, the FIFO, the dangling link, "a" (no extension) and
      // the folder "beta.dir" (a folder with an extension) left out.
      {"cardfiles",
       "*.tyf",
       {"<parent>", "9lives", "Alpha", "B.tyf", "a-rather-long-cardfile-name.tyf", "a.tyf", "ab", "ab.tyf", "b1.tyf",
        "deep", "link-to-Alpha", "notes.TYF"}},
      {"pattern case ignored", "*.TXT", {"<parent>", "9lives", "Alpha", "ab", "deep", "link-to-Alpha", "z.txt"}},
      {"folders only", std::nullopt, {"<parent>", "9lives", "Alpha", "ab", "deep", "link-to-Alpha"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChooserList list(work_);
    ListingResult r = buildChooserList(list, tree_.root(), c.pattern, kCardfileTag);
    EXPECT_TRUE(r.readable);
    EXPECT_FALSE(r.truncated);
    EXPECT_EQ(names(list), c.expected);
    // "ab" is a folder and "ab.tyf" a file, so a tag that did not move with its name in sorting
    // would show here.
    for (int i = 0; i < list.count(); ++i) {
      static const std::set<std::string> folders = {"9lives", "Alpha", "ab", "deep", "link-to-Alpha"};
      bool folder = list.isParent(i) || folders.count(list.name(i));
      EXPECT_EQ(list.tag(i), folder ? kFolderTag : kCardfileTag) << list.name(i);
    }
  }
}

TEST_F(ChooserListTest, WorkBufferHoldsSlotsThenTags) {
  ChooserList list(work_);
  // An entry takes 13 bytes of name slot and 2 of tag: 8192 / 15 gives 546 entries, with 2 bytes
  // left over.
  EXPECT_EQ(list.capacity(), 546);  // 512 paragraphs
  buildChooserList(list, tree_.path("deep"), "*.tyf", 0x1A6);
  ASSERT_EQ(list.count(), 3);
  // A slot is 12 characters padded with blanks, then a zero; the added '\0' brings that zero into
  // the comparison.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(work_.data()), 13), std::string(" \x18\x18\x18        ") + '\0');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(work_.data() + 13), 13), std::string("inner       ") + '\0');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(work_.data() + 26), 13), std::string("inner.tyf   ") + '\0');
  // Tags start behind the slots of the full capacity, not of the entries in use: 546 * 13 = 7098.
  // Entry 2 has its tag at bytes 4 and 5, low byte first.
  const uint8_t* tags = work_.data() + 546 * 13;
  EXPECT_EQ(tags[0] | tags[1] << 8, kFolderTag);
  EXPECT_EQ(tags[4] | tags[5] << 8, 0x1A6);
  // Long names are cut only where they are shown.
  ChooserList top(work_);
  buildChooserList(top, tree_.root(), "*.tyf", kCardfileTag);
  // Ten characters and a zero make rows of 11 bytes, so entry 4 starts at byte 44.
  std::vector<uint8_t> shown = top.shownNames(10);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(shown.data() + 4 * 11)), "a-rather-l");
  EXPECT_EQ(top.name(4), "a-rather-long-cardfile-name.tyf");
}

TEST_F(ChooserListTest, FullListKeepsWhatWasReadInOrderFoldersFirst) {
  // Buffers of 0, 16, 32 and 80 bytes hold 0, 1, 2 and 5 entries. The parent and the tree's five
  // listed folders make six, so even the largest buffer has no room left for a file.
  for (uint32_t paragraphs : {0u, 1u, 2u, 5u}) {
    SCOPED_TRACE(paragraphs);
    std::vector<uint8_t> small(paragraphs * 16);
    ChooserList list(small);
    EXPECT_EQ(list.capacity(), int(paragraphs * 16 / 15));
    ListingResult r = buildChooserList(list, tree_.root(), "*.tyf", kCardfileTag);
    EXPECT_EQ(list.count(), list.capacity());
    EXPECT_TRUE(r.truncated);
    // Which folders were kept depends on the order the directory is read in, so only folder tags
    // and rising order are asked for.
    for (int i = 1; i < list.count(); ++i) {
      EXPECT_EQ(list.tag(i), kFolderTag);
      if (i > 1) { EXPECT_LT(compareEntryNames(list.name(i - 1), list.name(i)), 0); }
    }
    if (list.count() > 0) { EXPECT_TRUE(list.isParent(0)); }
  }
}

TEST_F(ChooserListTest, RootHasNoParentAndAnUnreadableFolderOnlyTheParent) {
  ChooserList list(work_);
  buildChooserList(list, "/", std::nullopt, kCardfileTag);
  ASSERT_GT(list.count(), 0);
  EXPECT_FALSE(list.isParent(0));
  EXPECT_NE(list.name(0), std::string(kParentEntryName));

  std::vector<std::string> unreadable = {tree_.path("gone")};
  if (geteuid() != 0) {  // permissions do not stop root
    tree_.folder("locked");
    chmod(tree_.path("locked").c_str(), 0);
    unreadable.push_back(tree_.path("locked"));
  }
  for (const std::string& folder : unreadable) {
    // The same list serves each build, so a lone parent also shows that the entries of the build
    // before are gone.
    ListingResult r = buildChooserList(list, folder, "*.tyf", kCardfileTag);
    EXPECT_FALSE(r.readable);
    EXPECT_EQ(names(list), std::vector<std::string>{"<parent>"});
  }
  // The tree's destructor can list and remove the folder only once its permissions are back. Under
  // root the folder was never made, and this call just fails.
  chmod(tree_.path("locked").c_str(), 0700);
}

TEST(ChooserRules, PatternsMatchWithoutRegardToCase) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  } cases[] = {{"A.TYF", "*.tyf", true},
               {"a", "*.tyf", false},
               {"a.tyf.bak", "*.tyf", false},
               {"x.tyf", "?.TYF", true},
               {"xy.tyf", "?.tyf", false},
               {"ab", "*", true},
               {"", "*", true},
               {"a.b.tyf", "*.tyf", true},
               {"pic.pct", "*.PCT", true},
               {"aaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*c", false}};
  // A pattern must cover the whole name, which is why "a.tyf.bak" fails. The last case has no "c"
  // to find, so a matcher that backtracks has many ways of sharing out the a's to reject before it
  // can say no.
  for (const Case& c : cases) EXPECT_EQ(matchesPattern(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
}

TEST(ChooserRules, PaddedNameOrder) {
  // The shorter name counts as padded with blanks: at the third byte a blank (0x20) meets "."
  // (0x2E) and sorts first.
  EXPECT_LT(compareEntryNames("AB", "AB.TYF"), 0);
  EXPECT_LT(compareEntryNames("1", "A"), 0);
  EXPECT_EQ(compareEntryNames("AB", "AB  "), 0);
  EXPECT_LT(compareEntryNames(kParentEntryName, "!"), 0);
  // 0xE9 is 233, above "z" at 122; as a signed char it would be negative and sort first.
  EXPECT_GT(compareEntryNames("\xE9", "z"), 0);  // bytes compare unsigned
}

TEST(ChooserRules, TitlesShortenLongPathsAfterASlash) {
  // Fifty characters still fit and come back unchanged.
  std::string fifty = "/" + std::string(49, 'a');
  EXPECT_EQ(shortenedPath(fifty), fifty);
  // 65 characters. Keeping the b's would give 3 + 30 + 1 + 20 = 54, still over 50, so the cut
  // moves on to the next slash.
  std::string longer = "/home/someone/" + std::string(30, 'b') + "/" + std::string(20, 'c');
  EXPECT_EQ(shortenedPath(longer), "../" + std::string(20, 'c'));
  // There is no later slash to cut after, so the last 47 characters stay and "../" brings them to
  // 50.
  std::string oneName = "/" + std::string(60, 'd');
  EXPECT_EQ(shortenedPath(oneName), "../" + std::string(47, 'd'));
}

TEST(ChooserRules, LastThreeFolderLevels) {
  FolderLevels deep = lastFolderLevels("/a/b/c/d");
  EXPECT_TRUE(deep.deeper);
  EXPECT_EQ(deep.names, (std::vector<std::string>{"b", "c", "d"}));
  FolderLevels shallow = lastFolderLevels("/a/b");
  EXPECT_FALSE(shallow.deeper);
  EXPECT_EQ(shallow.names, (std::vector<std::string>{"a", "b"}));
  FolderLevels three = lastFolderLevels("/a/b/c");  // exactly three: nothing left out
  EXPECT_FALSE(three.deeper);
  EXPECT_EQ(three.names, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(lastFolderLevels("/").names.empty());
}

// The file system's names are UTF-8, the screen's code page 437: what the
// code page lacks, and bytes that are not UTF-8, show as "?".
TEST(ChooserRules, NamesAreShownInTheScreensCodePage) {
  // The three bytes E6 97 A5 are one character, so they give a single "?".
  EXPECT_EQ(shortenedPath("/home/Caf\xC3\xA9/\xE6\x97\xA5"), "/home/Caf\x82/?");
  EXPECT_EQ(shortenedPath("/" + std::string(30, 'a') + "/\xC3\xA9" + std::string(30, 'b')),
            "../\x82" + std::string(30, 'b'));  // counted in characters, not bytes
  EXPECT_EQ(lastFolderLevels("/x/Cr\xC3\xA8me/bad\xFF").names, (std::vector<std::string>{"x", "Cr\x8Ame", "bad?"}));
  std::vector<uint8_t> work(15 * 4);
  ChooserList list(work);
  list.addParent();
  list.add("Caf\xC3\xA9.tyf", kCardfileTag);
  std::vector<uint8_t> shown = list.shownNames(9);
  // Rows are 9 characters and a zero, so the second starts at byte 10. The two UTF-8 bytes of the
  // accented letter become one, which leaves room for one blank.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(shown.data())), std::string(kParentEntryName) + "     ");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(shown.data() + 10)), "Caf\x82.tyf ");
  EXPECT_EQ(list.name(1), "Caf\xC3\xA9.tyf");  // chosen, it names the file as it is
}

TEST(ChooserRules, SuggestedPathGivesFolderAndName) {
  TempTree tree;
  tree.folder("sub");
  struct Case {
    std::string suggested;
    std::string folder;
    std::string name;
  } cases[] = {
      {tree.path("sub/Name.tyf  "), tree.path("sub"), "Name.tyf"},
      {"", tree.root(), ""},
      {"sub/x.tyf", tree.path("sub"), "x.tyf"},  // relative to the current folder
      {"nosuch/x.tyf", tree.root(), "x.tyf"},    // not a folder: stays where it is
      {"/x.tyf", "/", "x.tyf"},
  };
  for (const Case& c : cases) {
    // Trailing blanks are dropped from the suggestion, and the second argument is the folder used
    // when it names none that exists.
    SuggestedPath s = splitSuggestedPath(c.suggested, tree.root());
    EXPECT_EQ(s.folder, c.folder) << c.suggested;
    EXPECT_EQ(s.name, c.name) << c.suggested;
  }
  EXPECT_EQ(pathForTypedName("/home/u", "new.tyf"), "/home/u/new.tyf");
  EXPECT_EQ(pathForTypedName("/", "new.tyf"), "/new.tyf");
  EXPECT_EQ(pathForTypedName("/home/u", "/tmp/x.tyf"), "/tmp/x.tyf");
}

TEST(ChooserRules, PlacesStepAroundPassingOverUnreadableOnes) {
  // The lambda keeps its own copy of the vector, and bool() turns the vector's proxy element into
  // a plain value.
  auto readable = [](std::vector<bool> r) { return [r](int i) { return bool(r[size_t(i)]); }; };
  EXPECT_EQ(stepPlace(4, 3, 1, readable({true, true, true, true})), 0);
  EXPECT_EQ(stepPlace(4, 0, -1, readable({true, true, true, true})), 3);
  EXPECT_EQ(stepPlace(4, 0, 1, readable({true, false, false, true})), 3);
  // With nothing readable the search must end after one round and stay at 2.
  EXPECT_EQ(stepPlace(4, 2, 1, readable({false, false, false, false})), 2);
  // With no places the predicate must not be called, since its vector is empty.
  EXPECT_EQ(stepPlace(0, 0, 1, readable({})), 0);
}

TEST(ChooserRules, StartingPlacesWithoutDuplicates) {
  TempTree tree;
  tree.folder("media/usb");  // same device as its parent: not a mount point
  tv::platform::PlaceSources s;
  s.home = tree.root();
  // The trailing slash makes this the home folder in another spelling; it must not be listed
  // twice.
  s.current = tree.root() + "/";
  s.mountRoots = {tree.path("media"), tree.path("absent")};
  EXPECT_EQ(tv::platform::startingPlaces(s), (std::vector<std::string>{"/", tree.root()}));
  std::vector<std::string> places = {"/", "/home/u", "/home/u/work"};
  EXPECT_EQ(placeIndexFor(places, "/home/u/work/x"), 2);
  // "/home/u" is a prefix of the text but not a parent folder, so only "/" contains this path.
  // Where several places contain it, the deepest wins.
  EXPECT_EQ(placeIndexFor(places, "/home/user2"), 0);
  EXPECT_EQ(placeIndexFor(places, "/home/u"), 1);
}

}  // namespace

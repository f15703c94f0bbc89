// tallyvane-tool, run as a program on cardfiles made for each test: import
// and export give back their input, check finds what is wrong with a file,
// find stops where the program's Find a Card does, and bad input leaves
// nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cards/card_record.h"
#include "platform/arena.h"
#include "store/cardfile.h"
#include "store/format.h"
#include "store/protection.h"
#include "tests/support/e2e.h"
#include "tests/support/fixture_cardfiles.h"
#include "tests/support/headless.h"
#include "tests/support/tool_run.h"

namespace {

namespace fs = std::filesystem;
using namespace tv;
using namespace tv_test_tool;

// A layout with one object of every kind that keeps a value.
const char* const kEveryKindLayout = R"(# every kind of value
card name="Every Kind" width=76 height=22
label at=1,1 text="Title:"
text   name=Title at=12,1 width=30
text   name=Notes at=12,3 width=30 items=5 lines=3 scrollbar
number name=Small at=50,1 width=8 kind=short
number name=Large at=50,3 width=14 kind=long commas
number name=Ratio at=50,5 width=20 kind=decimal places=2 dollar
number name=Scores at=50,7 width=10 kind=long items=4 lines=2
boxes  name=Tags at=2,10 options=Red,Green,Blue,Grey,Black,White,Pink,Teal,Gold many across=5
boxes  name=Size at=2,13 options=S,M,L across=3
link   name=Friend at=2,15 width=14 label="Go to Friend"
picture name=Photo at=60,10 width=10 height=6
arrows at=2,19
buttons at=46,19
)";

// Values in the forms export writes, so export gives them back unchanged.
const char* const kEveryKindCsv =
    "Title,Notes,Small,Large,Ratio,Scores,Tags,Size,Friend,Photo\r\n"
    "Plain title,first line\\nsecond line,-32768,2147483647,1234.5,1\\n-2\\n3,1+9,2,0123456789ABCDEF OTHER.TYF,0\r\n"
    "\"Comma, and \"\"quote\"\"\",,0,-2147483648,0.001234,,,,,0\r\n"
    "Back\\\\slash,\\n,32767,0,-2,0,3+4+5,1,FFFFFFFF00000000,0\r\n"
    "\"  padded  \",only line,-1,5,100000000000000.,,2,3,0000000000000001 A.TYF,0\r\n"
    "Caf\xC3\xA9 \xC2\xBD,\xC3\xBC\\n\xC3\xA9,12,13,1.5E+020,7,,,,0\r\n";

// Round trip: the layout builds the design, import fills the cards, and export must print the same
// bytes. Comparing the whole output catches a changed quote, escape or number form in a column,
// and check then confirms that the file behind it is well formed.
TEST_F(ToolTest, ImportThenExportGivesBackEveryKindOfColumn) {
  writeText(dir_ / "every.layout", kEveryKindLayout);
  writeText(dir_ / "every.csv", kEveryKindCsv);
  ToolRun imported = tool({"import", "EVERY.TYF", "--csv", "every.csv", "--layout", "every.layout"});
  ASSERT_EQ(imported.exitCode, 0) << imported.err;
  ToolRun exported = tool({"export", "EVERY.TYF", "--escape-line-breaks"});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  EXPECT_EQ(exported.out, kEveryKindCsv);
  EXPECT_EQ(tool({"check", "EVERY.TYF"}).exitCode, 0);

  // The same design taken from the cardfile: the same cards.
  writeText(dir_ / "again.csv", exported.out);
  // No layout file takes part this time. The design comes out of EVERY.TYF itself, so an equal
  // export shows that the object kinds and their order survive being stored and read back.
  ToolRun copied = tool({"import", "COPY.TYF", "--csv", "again.csv", "--design", "EVERY.TYF"});
  ASSERT_EQ(copied.exitCode, 0) << copied.err;
  EXPECT_EQ(tool({"export", "COPY.TYF", "--escape-line-breaks"}).out, kEveryKindCsv);
  EXPECT_EQ(tool({"check", "COPY.TYF"}).exitCode, 0);

  // JSON: numbers as numbers where JSON has them, everything else as strings.
  ToolRun json = tool({"export", "EVERY.TYF", "--format", "json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_NE(json.out.find("\"Title\": \"Comma, and \\\"quote\\\"\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"Small\": -32768"), std::string::npos) << json.out;
  // This value ends in a bare decimal point, which JSON's number grammar does not allow, so it has
  // to appear as a string, while Small can be written as a plain number.
  EXPECT_NE(json.out.find("\"Ratio\": \"100000000000000.\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"Notes\": \"first line\\nsecond line\""), std::string::npos) << json.out;
}

// Background text as the designer writes it: a CR ends every line, the
// last one included, and the height counts them.
TEST_F(ToolTest, LayoutBackgroundTextEndsEveryLineWithACr) {
  writeText(dir_ / "every.layout", kEveryKindLayout);
  writeText(dir_ / "every.csv", kEveryKindCsv);
  ASSERT_EQ(tool({"import", "EVERY.TYF", "--csv", "every.csv", "--layout", "every.layout"}).exitCode, 0);
  writeText(dir_ / "auto.csv", "Name,Town\r\nAnn,Leeds\r\n");
  ASSERT_EQ(tool({"import", "AUTO.TYF", "--csv", "auto.csv"}).exitCode, 0);
  // Both ways of getting a design are covered: EVERY.TYF was built from a layout file, AUTO.TYF
  // from the CSV heading and its values.
  for (const char* file : {"EVERY.TYF", "AUTO.TYF"}) {
    SCOPED_TRACE(file);
    platform::Arena arena(1 << 20);
    store::CardfileHandle h;
    ASSERT_EQ(store::OpenCardfile(store::OpenMode::kOpenWithDesign, h, path(file), arena, platform::kNoRef),
              store::OpenResult::kSuccess);
    const cards::Card card = cards::cardInArena(arena, h.cardInUse);
    // Items of other kinds and items with flags set are passed over. The count of what remains is
    // tested after the loop, so a design without plain background text fails and does not pass by
    // checking nothing.
    int texts = 0;
    for (cards::BackgroundItem item : card.backgroundItems()) {
      if (item.kind() != cards::BackgroundKind::Text || item.itemFlags() != 0) continue;
      ++texts;
      const std::string_view text = item.text();
      ASSERT_FALSE(text.empty());
      EXPECT_EQ(text.back(), '\r') << text;
      // The height is the number of CRs: one line stored as "Name:\r" has height 1, and two lines
      // with two CRs have height 2.
      EXPECT_EQ(size_t(item.height()), size_t(std::count(text.begin(), text.end(), '\r'))) << text;
    }
    EXPECT_GT(texts, 0);
    store::closeUnchecked(h);
  }
}

TEST_F(ToolTest, AutomaticDesignGivesNumbersOnlyWhereTheyReadBackUnchanged) {
  // Zip codes with a leading zero stay Texts; so does a column of numbers
  // with an empty cell (a Number cannot be empty), and a column of empty cells.
  const std::string csv =
      "Name,Age,Population,Price,Zip,Rooms,Notes,Blank\r\n"
      "Ann,34,120000,3.5,01234,2,one\\ntwo\\nthree\\nfour,\r\n"
      "Bob,-7,5,10,99999,,,\r\n";
  writeText(dir_ / "auto.csv", csv);
  ToolRun r = tool({"import", "AUTO.TYF", "--csv", "auto.csv"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "AUTO.TYF: 2 cards imported\n");
  // Rooms has a 2 and an empty cell, so it could nearly have been a Number and earns a note on the
  // error stream. Blank has no number at all and gets none. The exit code stays 0, because this is
  // a hint and not a failure.
  EXPECT_EQ(r.err, "column Rooms: empty cells, made a Text; a layout can make it a Number\n");
  EXPECT_EQ(tool({"export", "AUTO.TYF", "--escape-line-breaks"}).out, csv);
  ASSERT_EQ(tool({"check", "AUTO.TYF"}).exitCode, 0);

  platform::Arena arena(1 << 20);
  store::CardfileHandle h;
  ASSERT_EQ(store::OpenCardfile(store::OpenMode::kOpenWithDesign, h, path("AUTO.TYF"), arena, platform::kNoRef),
            store::OpenResult::kSuccess);
  const cards::Card card = cards::cardInArena(arena, h.cardInUse);
  // The kinds follow from the values: Age fits a short, Population's 120000 is past the short
  // maximum of 32767 and needs a long, and Price is decimal because of its 3.5 although its other
  // value is the whole number 10. Zip's 01234 would lose its zero as a number.
  const std::pair<const char*, cards::ObjectKind> kinds[] = {{"Name", cards::ObjectKind::Text},
                                                             {"Age", cards::ObjectKind::ShortNumber},
                                                             {"Population", cards::ObjectKind::LongNumber},
                                                             {"Price", cards::ObjectKind::DecimalNumber},
                                                             {"Zip", cards::ObjectKind::Text},
                                                             {"Rooms", cards::ObjectKind::Text},
                                                             {"Notes", cards::ObjectKind::Text},
                                                             {"Blank", cards::ObjectKind::Text}};
  for (const auto& [name, kind] : kinds) {
    auto o = card.findObject(name);
    ASSERT_TRUE(o.has_value()) << name;
    EXPECT_EQ(o->kind(), kind) << name;
  }
  EXPECT_TRUE(card.findObject("Notes")->isList());  // its values have line breaks
  EXPECT_FALSE(card.findObject("Name")->isList());
  EXPECT_LE(card.width(), 78);
  EXPECT_LE(card.height(), 22);
  EXPECT_TRUE(card.hasFlag(cards::CardFlag::kArrowButtons));
  // The arrow buttons come last among the objects, after those that hold values. The flag on the
  // card and the two objects have to agree, so both are tested.
  EXPECT_TRUE(card.object(card.objectCount() - 1).isArrowButton());
  EXPECT_TRUE(card.object(card.objectCount() - 2).isArrowButton());
  EXPECT_EQ(store::CloseCardfile(h), store::CloseResult::kSuccess);

  writeText(dir_ / "one.csv", "Name\r\nAnn\r\n");
  // One card is reported in the singular, unlike the "2 cards" above.
  EXPECT_EQ(tool({"import", "ONE.TYF", "--csv", "one.csv"}).out, "ONE.TYF: 1 card imported\n");
}

TEST_F(ToolTest, NumbersFarOutsideEveryWholeNumberKindStillImport) {
  // Checked against the whole-number ranges before any conversion.
  const std::string csv = "Name,Big\r\nAnn,1e300\r\nBob,-99999999999999999999\r\nCy,nan\r\n";
  writeText(dir_ / "big.csv", csv);
  ToolRun r = tool({"import", "BIG.TYF", "--csv", "big.csv"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The export must repeat the input's own spelling: 1e300 comes back as typed, not in the
  // 1.5E+020 form that a decimal column gives. The values also cover a negative number past the
  // range of a 64-bit integer, and nan, which fails an ordered comparison with either end of a
  // range.
  EXPECT_EQ(tool({"export", "BIG.TYF"}).out, csv);
}

// Bytes of a file and typed views of its header and table, for corrupting it.
struct CardfileBytes {
  // The views returned by header and entry point into this vector. Resizing or replacing it makes
  // views taken earlier invalid, so the callers below ask for a new view each time.
  std::vector<uint8_t> bytes;
  explicit CardfileBytes(const fs::path& p) {
    const std::string s = readText(p);
    bytes.assign(s.begin(), s.end());
  }
  store::CardfileHeader header() { return store::CardfileHeader(bytes.data(), store::kHeaderSize); }
  // The index counts from 0, so entry(1) is card 2. The entry after the last card holds the end
  // marker: entry(3) in a file of three cards. The table's place is read from the header on each
  // call, so a changed header moves the result too.
  store::CardEntry entry(uint32_t index) {
    return store::CardEntry(bytes.data() + header().tableOffset() + index * store::kEntrySize, store::kEntrySize);
  }
  void save(const fs::path& p) const { writeText(p, std::string(bytes.begin(), bytes.end())); }
};

TEST_F(ToolTest, CheckPassesSoundFilesAndNamesEachFault) {
  const std::string fixture = path("FIXTURE.TYF");
  testsupport::FixtureDesignOptions withLink;
  withLink.withLink = true;
  ASSERT_FALSE(testsupport::makeCardfile(fixture, testsupport::fixtureDesign(withLink), {"Ann", "Bob", "Cy"}).empty());
  testsupport::makeCardfile(path("EMPTY.TYF"), testsupport::fixtureDesign(), {});  // no cards: no identities
  // An empty list is also what makeCardfile returns on failure, so the file's existence is the
  // evidence that it was made.
  ASSERT_TRUE(fs::exists(dir_ / "EMPTY.TYF"));
  for (const char* sound : {"FIXTURE.TYF", "EMPTY.TYF"}) {
    ToolRun r = tool({"check", sound});
    EXPECT_EQ(r.exitCode, 0) << sound << ": " << r.out << r.err;
    EXPECT_NE(r.out.find("sound"), std::string::npos) << r.out;
  }
  // The sample is checked where the build has produced it; its absence does not fail the test.
  const std::string sample = std::string(TV_BINARY_DIR) + "/data/SAMPLE.TYF";
  if (fs::exists(sample)) { EXPECT_EQ(tool({"check", sample}).exitCode, 0); }

  // One way to damage a file: `name` labels failures, `apply` edits the bytes in memory, and
  // `reported` is a piece of the message that check must print. The lambdas capture nothing, which
  // is what lets them convert to plain function pointers.
  struct Fault {
    const char* name;
    void (*apply)(CardfileBytes&);
    const char* reported;
  };
  const Fault faults[] = {
      {"wrong magic", [](CardfileBytes& f) { f.header().magic() = 0x12345678; }, "wrong magic"},
      {"record beyond the end", [](CardfileBytes& f) { f.entry(1).recordOffset() = 0x7FFFFFF0; },
       "card 2: its record at offset"},
      {"end marker overwritten", [](CardfileBytes& f) { f.entry(3).recordOffset() = 0; }, "end marker"},
      {"two cards on one record", [](CardfileBytes& f) { f.entry(2).recordOffset() = f.entry(0).recordOffset().get(); },
       "overlaps"},
      {"table beyond the file", [](CardfileBytes& f) { f.header().cardCount() = 1000; }, "runs past the end"},
      {"unused bytes that are not there", [](CardfileBytes& f) { f.header().unusedBytes() = 1; }, "unused byte count"},
      {"a Text without its NUL",
       [](CardfileBytes& f) {
         const size_t at = f.entry(0).recordOffset();
         // Fills 20 characters and the byte after them, 21 in all, so that the NUL that ends the
         // value is overwritten as well. With 20 bytes the Text would still be properly ended.
         std::memset(&f.bytes[at], 'x', testsupport::kFixtureNameChars + 1);
       },
       "card 1:"},
  };
  for (const Fault& fault : faults) {
    // The sound fixture is loaded again for each fault, so the damage does not add up and a report
    // can be tied to a single cause.
    CardfileBytes f(fixture);
    fault.apply(f);
    f.save(dir_ / "BROKEN.TYF");
    ToolRun r = tool({"check", "BROKEN.TYF"});
    // Exit code 1 means that the file was examined and found faulty. The missing file at the end
    // of this test gives 3, because there was nothing to examine.
    EXPECT_EQ(r.exitCode, 1) << fault.name << ": " << r.out << r.err;
    EXPECT_NE(r.out.find(fault.reported), std::string::npos) << fault.name << ": " << r.out;
  }
  CardfileBytes f(fixture);
  // A file cut down to 20 bytes can still be opened, so this counts as a faulty cardfile with code
  // 1 and not as an unreadable one.
  f.bytes.resize(20);
  f.save(dir_ / "SHORT.TYF");
  EXPECT_EQ(tool({"check", "SHORT.TYF"}).exitCode, 1);
  EXPECT_EQ(tool({"check", "MISSING.TYF"}).exitCode, 3);
}

TEST_F(ToolTest, BadInputGivesTheLineAndLeavesNoFile) {
  // The layout gives the cases below their limits: Name has width=11 yet refuses the 11 characters
  // of "Bartholomew", Age is a short, Kind has two boxes of which one may be set, and Notes takes
  // several lines where Name takes one.
  writeText(dir_ / "people.layout",
            "card name=People\n"
            "text name=Name at=2,1 width=11\n"
            "number name=Age at=2,3 width=8 kind=short\n"
            "text name=Notes at=20,1 width=20 items=3\n"
            "picture name=Photo at=40,1 width=4 height=3\n"
            "boxes name=Kind at=2,5 options=A,B\n"
            "buttons at=2,7\n");
  struct Case {
    const char* name;
    std::string csv;
    const char* reported;
  };
  const Case cases[] = {
      {"unclosed quote", "Name,Age\r\nAnn,1\r\n\"Bob,2\r\n", "line 3: a quoted field is not closed"},
      {"quote inside a field", "Name,Age\r\nAn\"n,1\r\n", "line 2: a quote inside"},
      {"text after a closing quote", "Name,Age\r\n\"Ann\"x,1\r\n", "line 2: text follows"},
      {"too few fields", "Name,Age\r\nAnn,1\r\nBob\r\n", "line 3: the record has 1 fields"},
      {"line count after a quoted break", "Name,Notes,Age\r\nAnn,\"x\r\ny\",1\r\nCy,,x\r\n", "line 4, column \"Age\""},
      {"text too long", "Name,Age\r\nAnn,1\r\nBartholomew,2\r\n", "line 3, column \"Name\": the text has 11"},
      {"line break in a one-line Text", "Name,Age\r\n\"A\r\nB\",1\r\n", "line 2, column \"Name\": a line break"},
      {"number out of range", "Name,Age\r\nAnn,40000\r\n", "line 2, column \"Age\""},
      {"not a number", "Name,Age\r\nAnn,12abc\r\n", "line 2, column \"Age\": \"12abc\" is not a number"},
      {"not a whole number", "Name,Age\r\nAnn,1.5\r\n", "line 2, column \"Age\": \"1.5\" is not a whole number"},
      {"two boxes where one is allowed", "Name,Kind\r\nAnn,1+2\r\n", "line 2, column \"Kind\""},
      {"box beyond the group", "Name,Kind\r\nAnn,3\r\n", "line 2, column \"Kind\""},
      {"a picture the cardfile does not have", "Name,Photo\r\nAnn,1\r\n", "line 2, column \"Photo\": picture 1"},
      {"a name that matches nothing", "Name,Height\r\nAnn,3\r\n", "line 1: the column \"Height\" matches no object"},
      {"two columns of one name", "Name,name\r\nAnn,Bob\r\n", "line 1: two columns are named"},
      {"empty input", "", "line 1: the input is empty"},
      {"a character the card cannot show", "Name,Age\r\n\xE2\x82\xAC,1\r\n",
       "line 2, column \"Name\": the character \"\xE2\x82\xAC\" (U+20AC) has no place"},
      {"not UTF-8", "Name,Age\r\n\xFF,1\r\n", "line 2, column \"Name\": the text is not valid UTF-8"},
  };
  for (const Case& c : cases) {
    writeText(dir_ / "bad.csv", c.csv);
    ToolRun r = tool({"import", "NEW.TYF", "--csv", "bad.csv", "--layout", "people.layout"});
    EXPECT_EQ(r.exitCode, 3) << c.name;
    EXPECT_NE(r.err.find(c.reported), std::string::npos) << c.name << ": " << r.err;
    // The list must hold just the two inputs. Work files such as ~LI~1 do not begin with a dot, so
    // files() would show one left behind as readily as a half-made NEW.TYF.
    EXPECT_EQ(files(), (std::vector<std::string>{"bad.csv", "people.layout"})) << c.name;
  }

  // A layout file's faults name its line.
  writeText(dir_ / "bad.csv", "Name\r\nAnn\r\n");
  const std::pair<const char*, const char*> layouts[] = {
      {"card name=X\ntext name=Name at=2,1\n", "line 2: \"text\" needs width="},
      {"card name=X\ntext name=Name at=2,1 width=10 colour=red\n", "line 2: \"text\" has no setting \"colour\""},
      {"card name=X\n\nbutton at=2,1\n", "line 3: unknown line \"button\""},
      {"card name=X width=90 height=10\n", "line 1: width= must be"},
      {"card name=X\ntext name=Name at=2,1 width=10\ntext name=NAME at=2,3 width=10\n", "line 3: two objects"},
      {"card name=X width=20 height=5\ntext name=Name at=2,1 width=30\n", "outside the card"},
  };
  for (const auto& [layout, reported] : layouts) {
    writeText(dir_ / "bad.layout", layout);
    ToolRun r = tool({"import", "NEW.TYF", "--csv", "bad.csv", "--layout", "bad.layout"});
    EXPECT_EQ(r.exitCode, 3) << layout;
    EXPECT_NE(r.err.find(reported), std::string::npos) << layout << ": " << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "NEW.TYF"));
  }

  // Values too wide for any card that fits the screen are refused.
  writeText(dir_ / "wide.csv", "Name\r\n" + std::string(90, 'x') + "\r\n");
  ToolRun wide = tool({"import", "NEW.TYF", "--csv", "wide.csv"});
  EXPECT_EQ(wide.exitCode, 3);
  EXPECT_NE(wide.err.find("do not fit"), std::string::npos) << wide.err;
  EXPECT_FALSE(fs::exists(dir_ / "NEW.TYF"));
}

TEST_F(ToolTest, ImportKeepsAnExistingFileUnlessToldToReplaceIt) {
  writeText(dir_ / "a.csv", "Name\r\nAnn\r\n");
  writeText(dir_ / "b.csv", "Name\r\nBob\r\n");
  ASSERT_EQ(tool({"import", "P.TYF", "--csv", "a.csv"}).exitCode, 0);
  // The second import differs from the first in its data, so the export afterwards shows which of
  // the two files is in place. The refusal has to name the option that would allow the
  // replacement.
  ToolRun refused = tool({"import", "P.TYF", "--csv", "b.csv"});
  EXPECT_EQ(refused.exitCode, 3);
  EXPECT_NE(refused.err.find("--replace"), std::string::npos);
  EXPECT_EQ(tool({"export", "P.TYF"}).out, "Name\r\nAnn\r\n");
  ASSERT_EQ(tool({"import", "P.TYF", "--csv", "b.csv", "--replace"}).exitCode, 0);
  EXPECT_EQ(tool({"export", "P.TYF"}).out, "Name\r\nBob\r\n");
}

// The number of the card whose Name the screen shows.
int shownCard(const std::string& screen, const std::vector<std::string>& names) {
  // Takes the first word after "Name:" on that line and looks it up in `names`, counting from 1.
  // One word is enough because the names used here contain no spaces. Returns -1 when the label or
  // the name is not found.
  const size_t at = screen.find("Name:");
  if (at == std::string::npos) return -1;
  const size_t eol = screen.find('\n', at);
  // The label is 5 characters long, so the value starts at at + 5. Stopping at the line's end
  // keeps an empty Name from picking up a word of the next row.
  std::istringstream line(screen.substr(at + 5, eol - at - 5));
  std::string shown;
  line >> shown;
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == shown) return int(i + 1);
  return -1;
}

// The rows of List of Cards: each kind of value as the list shows it, the
// columns named, a filter as Find matches texts and numbers' starts.
TEST_F(ToolTest, ListPrintsTheRowsOfListOfCards) {
  writeText(dir_ / "every.layout", kEveryKindLayout);
  writeText(dir_ / "every.csv", kEveryKindCsv);
  ASSERT_EQ(tool({"import", "EVERY.TYF", "--csv", "every.csv", "--layout", "every.layout"}).exitCode, 0);
  const ToolRun all = tool({"list", "EVERY.TYF"});
  ASSERT_EQ(all.exitCode, 0) << all.err;
  // Without --columns the list shows the first three objects that hold values. Notes contributes
  // its first line, rows carry no trailing blanks, and columns are measured in characters: the
  // accented letters of card 5 take two bytes each but one place.
  EXPECT_EQ(all.out,
            "#   Title                    Notes                    Small\n"
            "  1 Plain title              first line               -32768\n"
            "  2 Comma, and \"quote\"                                0\n"
            "  3 Back\\\\slash                                       32767\n"
            "  4   padded                 only line                -1\n"
            "  5 Caf\xC3\xA9 \xC2\xBD                   \xC3\xBC                        12\n");
  // Check Boxes by their option texts, a link by its cardfile (">" where it
  // is cut), numbers as the card shows them, a list's items.
  const ToolRun chosen = tool({"list", "EVERY.TYF", "--columns", "size,Friend,Large,Scores"});
  ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
  // A column may be named in another case: "size" selects Size, and the heading uses the design's
  // spelling. Large shows the commas that its layout line asks for, and the items of Scores are
  // joined with ", ".
  EXPECT_EQ(chosen.out,
            "#   Size  Friend       Large          Scores\n"
            "  1 M     OTHER.TYF    2,147,483,647  1, -2, 3\n"
            "  2                    -2,147,483,648\n"
            "  3 S     (this CardF> 0              0\n"
            "  4 L     A.TYF        5\n"
            "  5                    13             7\n");
  // "3": Scores' item 3 of card 1, Small 32767 of card 3.
  struct Case {
    const char* filter;
    std::vector<std::string> cards;
  };
  // The filter looks beyond the printed Title column. "LINE" finds "first line" in card 1 and
  // "only line" in card 4. "-" finds numbers that start with it: Small in cards 1 and 4, Large in
  // card 2, Ratio in card 3; card 5 has no negative number. Finding nothing still exits with 0, as
  // the check inside the loop requires.
  for (const Case& c :
       {Case{"LINE", {"1", "4"}}, Case{"-", {"1", "2", "3", "4"}}, Case{"3", {"1", "3"}}, Case{"zz", {}}}) {
    const ToolRun r = tool({"list", "EVERY.TYF", "--filter", c.filter, "--columns", "Title"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream rows(r.out);
    std::string line, number;
    // After the heading, each row begins with its card number. The extraction takes that number
    // and getline drops the rest, so a title with spaces or quotes does not disturb the parsing.
    std::getline(rows, line);  // the heading
    std::vector<std::string> cards;
    while (rows >> number && std::getline(rows, line)) cards.push_back(number);
    EXPECT_EQ(cards, c.cards) << c.filter << "\n" << r.out;
  }
  EXPECT_EQ(tool({"list", "EVERY.TYF", "--columns", "Nothing"}).exitCode, 2);
  EXPECT_EQ(files(), (std::vector<std::string>{"EVERY.TYF", "every.csv", "every.layout"}));  // only read
}

TEST_F(ToolTest, FindStopsWhereFindACardAndFindNextCardStop) {
  const std::vector<std::string> names = {"Ann", "Bob", "Cy", "Dee", "Eve", "Fay", "Gus"};
  const std::vector<std::string> cities = {"Ashbury", "Foxmere", "Washford", "Elmsford", "Cashel", "Ash", "Leeds"};
  std::string csv = "Name,City\r\n";
  for (size_t i = 0; i < names.size(); ++i) csv += names[i] + "," + cities[i] + "\r\n";
  writeText(dir_ / "people.csv", csv);
  ASSERT_EQ(tool({"import", "PEOPLE.TYF", "--csv", "people.csv"}).exitCode, 0);

  ToolRun found = tool({"find", "PEOPLE.TYF", "--field", "city=ASH"});
  ASSERT_EQ(found.exitCode, 0) << found.err;
  // The field name and the text match without regard to case, and the text may stand anywhere in
  // the value: Ashbury (1), Washford (3), Cashel (5) and Ash (6). Foxmere, Elmsford and Leeds do
  // not contain "ash".
  EXPECT_EQ(found.out, "1\n3\n5\n6\n");

  // The program: Find a Card with "ash" in the City, then Find Next Card
  // until it stays on the last card found.
  // Previous Linked Card (5) is greyed: no link has been followed.
  auto findMenu = [](int item) { return testsupport::menuPick(2, item, {5}); };
  // Focus starts in Name (edited at once); Tab to City; Enter moves on to " Continue".
  std::string script = "key Enter\n" + findMenu(7) + "key Tab\ntype ash\nkey Enter\nkey Enter\nscreen find0.txt\n";
  // Three repeats lead from card 1 to cards 3, 5 and 6. The fourth has nowhere to go and stays on
  // 6, which shows that the search ends there and does not start over.
  for (int i = 1; i <= 4; ++i) script += findMenu(8) + "screen find" + std::to_string(i) + ".txt\n";
  testsupport::HeadlessOptions options;
  options.args = {path("PEOPLE.TYF")};
  options.workDir = path("run");
  fs::create_directories(options.workDir);
  // The program inherits the environment of this process, so its settings are looked for inside
  // the test's folder and not in those of the user who runs the tests.
  setenv("XDG_CONFIG_HOME", path("config").c_str(), 1);
  testsupport::HeadlessRun run = testsupport::runHeadless(script, options);
  // Exit code 2 is the expected end here: the script was used up while the program was still
  // waiting for input.
  ASSERT_EQ(run.exitCode, 2) << run.stderrText << run.screenText;
  std::string shown;
  int last = -1;
  for (int i = 0; i <= 4; ++i) {
    const int n = shownCard(readText(fs::path(run.workDir) / ("find" + std::to_string(i) + ".txt")), names);
    ASSERT_GT(n, 0) << "screen " << i;
    // Repeats of the same card are dropped, so the screens 1, 3, 5, 6, 6 become "1\n3\n5\n6\n",
    // the form in which the tool prints its finds.
    if (n != last) shown += std::to_string(n) + "\n";
    last = n;
  }
  EXPECT_EQ(shown, found.out);

  // Nothing found: exit 1 and no numbers.
  ToolRun none = tool({"find", "PEOPLE.TYF", "--field", "City=zzz"});
  // A search without a match is an answer and gives 1, while a field that the design does not have
  // is an error in the command and gives 2.
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(tool({"find", "PEOPLE.TYF", "--field", "Height=3"}).exitCode, 2);
}

// What the folder holds, but for the tool's own redirections: each name
// with its size and modification time, and the folder's own time (a file
// made and deleted again changes it).
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> folderState(const fs::path& dir) {
  std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> out;
  // The folder stands in the map under ".", with 0 in place of a size, so one comparison covers
  // both its own time and its files.
  out["."] = {0, fs::last_write_time(dir)};
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string()[0] != '.')
      out[e.path().filename().string()] = {e.file_size(), e.last_write_time()};
  return out;
}

TEST_F(ToolTest, CommandsThatOnlyReadLeaveTheFolderAsTheyFoundIt) {
  writeText(dir_ / "p.csv", "Name,City\r\nAnn,Ash\r\nBob,Leeds\r\n");
  ASSERT_EQ(tool({"import", "P.TYF", "--csv", "p.csv"}).exitCode, 0);
  const std::vector<std::vector<std::string>> reads = {{"find", "P.TYF", "--field", "City=ash"},
                                                       {"export", "P.TYF"},
                                                       {"export", "P.TYF", "--format", "json"},
                                                       {"info", "P.TYF"},
                                                       {"check", "P.TYF"}};
  auto readAll = [&](const std::string& what) {
    std::string exported;
    for (const auto& args : reads) {
      // The import has already created .stdin, .stdout and .stderr. Later runs rewrite those files
      // without adding a name, so they do not alter the folder's own time.
      const auto before = folderState(dir_);
      ToolRun r = tool(args);
      // Codes 0 and 1 are both accepted, since 1 is how a reading command reports a negative
      // finding. A higher code means that it could not do its work.
      EXPECT_LE(r.exitCode, 1) << what << " " << args[0] << ": " << r.err;
      EXPECT_EQ(folderState(dir_), before) << what << " " << args[0];
      // Picks the plain CSV export; the JSON one has more arguments. Its text is returned so that
      // the caller can check what was read as well as that nothing was touched.
      if (args.size() == 2 && args[0] == "export") exported = r.out;
    }
    return exported;
  };
  EXPECT_EQ(readAll("clean"), "Name,City\r\nAnn,Ash\r\nBob,Leeds\r\n");

  // Changed and not closed: a card added, then the program stopped (the
  // handle goes without a close). The reads see the card and repair nothing.
  {
    platform::Arena arena(size_t(4) << 20);
    store::CardfileHandle h;
    ASSERT_EQ(store::OpenCardfile(store::OpenMode::kOpenWithDesign, h, path("P.TYF"), arena, platform::kNoRef),
              store::OpenResult::kSuccess);
    store::MoveToCard(h, store::MoveMode::kEnd);
    std::span<uint8_t> v = h.valueArea();
    // The value area is cleared before the name goes in, which leaves a NUL after "Cy" and an
    // empty City. Otherwise, bytes already in the buffer could end up in the new card.
    std::fill(v.begin(), v.end(), 0);
    std::memcpy(v.data(), "Cy", 2);
    ASSERT_EQ(store::InsertCard(h), store::CardResult::kSuccess);
  }
  // The table file is still there, which shows that the cardfile really was left unclosed. Without
  // this, the second round could pass on an ordinary closed file.
  ASSERT_TRUE(fs::exists(dir_ / "~LW~1"));
  EXPECT_EQ(readAll("changed and not closed"), "Name,City\r\nAnn,Ash\r\nBob,Leeds\r\nCy,\r\n");
}

TEST_F(ToolTest, InfoFiguresAndCompaction) {
  writeText(dir_ / "p.csv", "Name\r\nAnn\r\nBob\r\nCy\r\n");
  ASSERT_EQ(tool({"import", "P.TYF", "--csv", "p.csv"}).exitCode, 0);
  const uint64_t bytes = fs::file_size(dir_ / "P.TYF");
  ToolRun info = tool({"info", "P.TYF"});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  // File Size leaves out the 64-byte password block at the end of the file.
  EXPECT_NE(info.out.find("File Size: " + std::to_string(bytes - 64) + "\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Total Cards: 3\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Unused: 0\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("The Cardfile is Unprotected"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("clean"), std::string::npos) << info.out;

  // Delete card 2 with the store, leaving the file changed and not closed.
  uint32_t recordBytes = 0;
  {
    platform::Arena arena(1 << 20);
    store::CardfileHandle h;
    ASSERT_EQ(store::OpenCardfile(store::OpenMode::kOpenWithDesign, h, path("P.TYF"), arena, platform::kNoRef),
              store::OpenResult::kSuccess);
    recordBytes = h.recordBytes;
    store::MoveToCard(h, store::MoveMode::kNumber, 2);
    ASSERT_EQ(store::DeleteCard(h), store::CardResult::kSuccess);
    // The tool runs here while this process still has the cardfile open and changed, so info
    // reports that state and check has to cope with a table that is not yet back in the cardfile.
    EXPECT_NE(tool({"info", "P.TYF"}).out.find("changed and not closed"), std::string::npos);
    EXPECT_EQ(tool({"check", "P.TYF"}).exitCode, 0);  // its table is read from the ~LW~ file
    ASSERT_EQ(store::CloseCardfile(h), store::CloseResult::kSuccess);
  }
  // One deleted card leaves one record's worth of unused bytes. Closing does not reclaim them;
  // compact does, and brings the figure back to 0.
  EXPECT_NE(tool({"info", "P.TYF"}).out.find("Unused: " + std::to_string(recordBytes) + "\n"), std::string::npos);
  ToolRun compacted = tool({"compact", "P.TYF"});
  ASSERT_EQ(compacted.exitCode, 0) << compacted.err;
  EXPECT_NE(tool({"info", "P.TYF"}).out.find("Unused: 0\n"), std::string::npos);
  EXPECT_EQ(tool({"export", "P.TYF"}).out, "Name\r\nAnn\r\nCy\r\n");
  EXPECT_EQ(tool({"check", "P.TYF"}).exitCode, 0);
  // Neither the table file of the open nor a work file of the compaction may remain.
  EXPECT_EQ(files(), (std::vector<std::string>{"P.TYF", "p.csv"}));
}

TEST_F(ToolTest, SortOrdersTheCardsAsSortCardfileDoes) {
  writeText(dir_ / "p.csv", "Name,Rank\r\nb,2\r\nA,2\r\na,1\r\nC,-1\r\na,-7\r\n[,0\r\n");
  ASSERT_EQ(tool({"import", "P.TYF", "--csv", "p.csv"}).exitCode, 0);
  // Rank is not a key here and serves to tell the three cards named "a" or "A" apart. They keep
  // the order 2, 1, -7 in which they were imported, so a sort that is not stable would show. For
  // "[" (code 91) to follow the letters, they have to compare as capitals, which end at 90.
  ToolRun sorted = tool({"sort", "P.TYF", "--key", "name"});
  ASSERT_EQ(sorted.exitCode, 0) << sorted.err;
  EXPECT_EQ(sorted.out, "P.TYF: 6 cards sorted\n");
  // Without regard to case, ties in their old order; "[" after the letters.
  EXPECT_EQ(tool({"export", "P.TYF"}).out, "Name,Rank\r\nA,2\r\na,1\r\na,-7\r\nb,2\r\nC,-1\r\n[,0\r\n");
  ASSERT_EQ(tool({"sort", "P.TYF", "--key", "Name", "--key", "Rank", "--exact-case"}).exitCode, 0);
  // With exact case the character codes decide: the capitals A and C, then "[", then the small
  // letters. The second key orders the two cards named "a" as numbers, so -7 comes before 1.
  EXPECT_EQ(tool({"export", "P.TYF"}).out, "Name,Rank\r\nA,2\r\nC,-1\r\n[,0\r\na,-7\r\na,1\r\nb,2\r\n");
  // A budget that holds only some of the cards at a time: runs and merges, the same order.
  std::string many = "Word,Number\r\n";
  // Both letters and the number depend on i modulo 26: i = 1 gives "hL,1", and so does i = 27. The
  // 1500 cards therefore hold 26 different contents, which gives the merge many equal keys to deal
  // with.
  for (int i = 0; i < 1500; ++i)
    many +=
        std::string(1, char('a' + (i * 7) % 26)) + char('A' + (i * 11) % 26) + "," + std::to_string(i % 13) + "\r\n";
  writeText(dir_ / "many.csv", many);
  ASSERT_EQ(tool({"import", "A.TYF", "--csv", "many.csv"}).exitCode, 0);
  // The copy is made before either file is sorted, so both sorts start from the same order and
  // their results can be compared.
  fs::copy_file(dir_ / "A.TYF", dir_ / "B.TYF");
  ASSERT_EQ(tool({"sort", "A.TYF", "--key", "Word", "--key", "Number"}).exitCode, 0);
  ToolRun small = tool({"sort", "B.TYF", "--key", "Word", "--key", "Number", "--memory", "16K"});
  ASSERT_EQ(small.exitCode, 0) << small.err;
  // The output mentions runs when the cards were sorted in parts. Without this check, a budget
  // that happened to hold all the cards would leave the merge untested.
  EXPECT_NE(small.out.find(" runs of "), std::string::npos) << small.out;
  EXPECT_EQ(tool({"export", "A.TYF"}).out, tool({"export", "B.TYF"}).out);
  // Rules out that the two exports are equal merely because neither file was changed.
  EXPECT_NE(tool({"export", "A.TYF"}).out, many);
  EXPECT_EQ(files(), (std::vector<std::string>{"A.TYF", "B.TYF", "P.TYF", "many.csv", "p.csv"}));

  const std::vector<std::string> eleven(11, "Name");
  std::vector<std::string> tooMany = {"sort", "P.TYF"};
  for (const std::string& k : eleven) tooMany.insert(tooMany.end(), {"--key", k});
  // Mistakes in the command itself: no key, no cardfile, an unknown object, too many keys and a
  // memory size that is not a number. They give 2, whereas a cardfile that does not exist gives 3.
  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{"sort", "P.TYF"},
                                             {"sort", "--key", "Name"},
                                             {"sort", "P.TYF", "--key", "Nothing"},
                                             tooMany,
                                             {"sort", "P.TYF", "--key", "Name", "--memory", "lots"}})
    EXPECT_EQ(tool(bad).exitCode, 2) << bad.back();
  EXPECT_EQ(tool({"sort", "NONE.TYF", "--key", "Name"}).exitCode, 3);
}

TEST_F(ToolTest, HelpForEveryCommandNamesTheExitCodes) {
  for (const char* command : {"info", "check", "export", "import", "find", "compact", "sort"}) {
    ToolRun r = tool({command, "--help"});
    EXPECT_EQ(r.exitCode, 0) << command;
    EXPECT_NE(r.out.find("Exit codes:"), std::string::npos) << command;
  }
  // No command, an unknown command and a command without its cardfile are all treated as errors in
  // the command line.
  EXPECT_EQ(tool({}).exitCode, 2);
  EXPECT_EQ(tool({"frobnicate"}).exitCode, 2);
  EXPECT_EQ(tool({"export"}).exitCode, 2);
}

}  // namespace

namespace {

// Protects a cardfile with the program's own hash limits; passwords in the
// order Master, Card Editing, Card Adding, Viewing ("" for none).
void protect(const std::string& file, const std::array<std::string, store::kPasswordFieldCount>& passwords) {
  // The function returns nothing because GoogleTest's ASSERT macros can only be used in functions
  // that return void.
  platform::Arena arena(1 << 20);
  store::CardfileHandle h;
  ASSERT_EQ(store::OpenCardfile(store::OpenMode::kOpenWithDesign, h, file, arena, platform::kNoRef),
            store::OpenResult::kSuccess);
  store::ProtectionRequest request;
  request.protect = true;
  // The position decides the right: passwords[0] becomes the Master password, and the others
  // follow in the order given above. An empty string is passed on like the rest.
  for (size_t i = 0; i < passwords.size(); ++i) request.fields[i].text = passwords[i];
  ASSERT_EQ(store::applyProtection(h, request, store::interactiveKdfLimits()), store::ProtectResult::kDone);
  ASSERT_EQ(store::CloseCardfile(h), store::CloseResult::kSuccess);
}

TEST_F(ToolTest, ProtectedCardfileOpensOnlyWithItsPasswordFromStandardInput) {
  writeText(dir_ / "p.csv", "Name\r\nAnn\r\n");
  ASSERT_EQ(tool({"import", "P.TYF", "--csv", "p.csv"}).exitCode, 0);
  protect(path("P.TYF"), {"Secret", "", "", ""});
  // Without a password info still answers, but says that the file is protected. With the Master
  // password it names the access that was gained.
  EXPECT_NE(tool({"info", "P.TYF"}).out.find("protected by passwords"), std::string::npos);
  EXPECT_NE(tool({"info", "P.TYF", "--password-stdin"}, "Secret\n").out.find("The Cardfile has Master Access"),
            std::string::npos);
  // With no password given, the tool has to refuse and name the option that supplies one. A wrong
  // password leads to the same exit code.
  ToolRun refused = tool({"export", "P.TYF"});
  EXPECT_EQ(refused.exitCode, 3);
  EXPECT_NE(refused.err.find("--password-stdin"), std::string::npos) << refused.err;
  EXPECT_EQ(tool({"export", "P.TYF", "--password-stdin"}, "wrong\n").exitCode, 3);
  ToolRun opened = tool({"export", "P.TYF", "--password-stdin"}, "Secret\n");
  EXPECT_EQ(opened.exitCode, 0) << opened.err;
  EXPECT_EQ(opened.out, "Name\r\nAnn\r\n");
  // The password never reaches the command line or the output.
  EXPECT_EQ(opened.err.find("Secret"), std::string::npos);
}

TEST_F(ToolTest, ReplacingAProtectedCardfileNeedsItsMasterPassword) {
  writeText(dir_ / "p.csv", "Name\r\nAnn\r\nBob\r\n");
  writeText(dir_ / "new.csv", "Name\r\nZed\r\n");
  ASSERT_EQ(tool({"import", "P.TYF", "--csv", "p.csv"}).exitCode, 0);
  // Sets a Master and a Viewing password, so that the test has a password which is valid for the
  // file but does not carry the right to replace it.
  protect(path("P.TYF"), {"Secret", "", "", "look"});
  const std::string before = readText(dir_ / "P.TYF");
  const std::vector<std::string> replace = {"import", "P.TYF", "--csv", "new.csv", "--replace"};
  std::vector<std::string> withPassword = replace;
  withPassword.push_back("--password-stdin");
  // Three refusals: no password, one that fits nothing, and the Viewing password. The third shows
  // that being able to open the cardfile is not enough to replace it.
  const std::pair<std::vector<std::string>, std::string> refusals[] = {
      {replace, ""}, {withPassword, "wrong\n"}, {withPassword, "look\n"}};
  for (const auto& [args, input] : refusals) {
    ToolRun r = tool(args, input);
    EXPECT_EQ(r.exitCode, 3) << input;
    EXPECT_NE(r.err.find("needs its Master password"), std::string::npos) << r.err;
    // The whole file is compared byte by byte, so a refusal that had already begun to write would
    // be noticed.
    EXPECT_EQ(readText(dir_ / "P.TYF"), before) << input;
  }
  EXPECT_EQ(files(), (std::vector<std::string>{"P.TYF", "new.csv", "p.csv"}));
  ToolRun master = tool(withPassword, "Secret\n");
  EXPECT_EQ(master.exitCode, 0) << master.err;
  // The export needs no password now: the replacement was made from the CSV and does not take over
  // the old file's protection.
  EXPECT_EQ(tool({"export", "P.TYF"}).out, "Name\r\nZed\r\n");
}

TEST_F(ToolTest, AFileSizeLimitIsAFullDiskAndLeavesNothingBehind) {
  std::string csv = "Name,Notes\r\n";
  // 3000 cards with 60 letters of Notes each hold 180000 characters in that column alone, and the
  // names and the card table come on top.
  for (int i = 0; i < 3000; ++i)
    csv += "Person " + std::to_string(i) + "," + std::string(60, char('a' + i % 26)) + "\r\n";
  writeText(dir_ / "p.csv", csv);
  ASSERT_EQ(tool({"import", "P.TYF", "--csv", "p.csv"}).exitCode, 0);
  const std::string before = readText(dir_ / "P.TYF");
  const uint64_t limit = 64 << 10;
  // The limit is 64 * 1024 = 65536 bytes. Requiring more than three times that, 196608, makes sure
  // that the commands below run into it while writing.
  ASSERT_GT(before.size(), 3 * limit);
  const std::vector<std::string> commands[] = {
      {"import", "Q.TYF", "--csv", "p.csv"},
      {"import", "P.TYF", "--csv", "p.csv", "--replace"},
      {"compact", "P.TYF"},
  };
  for (const std::vector<std::string>& args : commands) {
    ToolRun r = tool(args, "", limit);
    EXPECT_EQ(r.exitCode, 3) << args[0] << ": " << r.err;  // not killed by SIGXFSZ
    EXPECT_NE(r.err.find("disk is full"), std::string::npos) << args[0] << ": " << r.err;
    EXPECT_EQ(files(), (std::vector<std::string>{"P.TYF", "p.csv"})) << args[0];
    // Compared with == inside EXPECT_TRUE because EXPECT_EQ would print both files, several
    // hundred kilobytes of binary data, on a failure.
    EXPECT_TRUE(readText(dir_ / "P.TYF") == before) << args[0];
  }
  // Below the size of its table, a sound cardfile cannot even be opened to
  // change: the disk is full, it is no other kind of file; nor can a new one be made.
  const std::vector<std::string> openers[] = {
      {"compact", "P.TYF"},
      {"sort", "P.TYF", "--key", "Notes"},
      {"import", "Q.TYF", "--csv", "p.csv"},
      {"import", "Q.TYF", "--csv", "p.csv", "--design", "P.TYF"},
  };
  // The limits are 16384 and 2048 bytes, so the failure comes at different points of opening or
  // creating a file.
  for (uint64_t small : {uint64_t(16) << 10, uint64_t(2) << 10}) {
    for (const std::vector<std::string>& args : openers) {
      ToolRun r = tool(args, "", small);
      EXPECT_EQ(r.exitCode, 3) << args[0] << " " << small << ": " << r.err;
      // The first letter is left out so that both "disk is full" and "Disk is full" match.
      EXPECT_NE(r.err.find("isk is full"), std::string::npos) << args[0] << " " << small << ": " << r.err;
      EXPECT_EQ(r.err.find("does not appear"), std::string::npos) << args[0] << " " << small << ": " << r.err;
      EXPECT_EQ(files(), (std::vector<std::string>{"P.TYF", "p.csv"})) << args[0] << " " << small;
      EXPECT_TRUE(readText(dir_ / "P.TYF") == before) << args[0];
    }
  }
  // A sort cannot even put the old order back past the limit: the table
  // file that keeps it stays, and the next open takes it up.
  const std::string exported = tool({"export", "P.TYF"}).out;
  ToolRun sort = tool({"sort", "P.TYF", "--key", "Notes"}, "", limit);
  EXPECT_EQ(sort.exitCode, 3) << sort.err;
  EXPECT_NE(sort.err.find("disk is full"), std::string::npos) << sort.err;
  // This export runs without the limit and is the next open after the failed sort, so it is the
  // step that has to recover the old order.
  EXPECT_EQ(tool({"export", "P.TYF"}).out, exported);
  // Only the names beginning with ~LS~ are ruled out here; the full list of files is not compared
  // as it was for the other commands.
  for (const std::string& name : files()) EXPECT_FALSE(name.starts_with("~LS~")) << name;
}

TEST_F(ToolTest, SampleCardfileIsAnAddressBookThatFitsTheScreen) {
  const std::string sample = std::string(TV_BINARY_DIR) + "/data/SAMPLE.TYF";
  // Skipped, not failed, where the sample has not been built.
  if (!fs::exists(sample)) GTEST_SKIP() << "the sample is made by the default build";
  ASSERT_EQ(tool({"check", sample}).exitCode, 0);
  platform::Arena arena(1 << 20);
  store::CardfileHandle h;
  // The store opens a copy in the test's folder, so neither its table file nor a change made on
  // closing touches the sample in the build folder.
  fs::copy_file(sample, dir_ / "SAMPLE.TYF");
  ASSERT_EQ(store::OpenCardfile(store::OpenMode::kOpenWithDesign, h, path("SAMPLE.TYF"), arena, platform::kNoRef),
            store::OpenResult::kSuccess);
  const cards::Card card = cards::cardInArena(arena, h.cardInUse);
  EXPECT_GE(h.cardCount(), 24u);
  EXPECT_LE(card.width(), 78);
  EXPECT_LE(card.height(), 22);
  auto notes = card.findObject("Notes");
  auto categories = card.findObject("Categories");
  // Both objects are needed by the lines that follow, which would otherwise read from empty
  // optionals.
  ASSERT_TRUE(notes && categories);
  EXPECT_TRUE(notes->isList());
  EXPECT_EQ(categories->kind(), cards::ObjectKind::CheckBoxes);
  EXPECT_TRUE(categories->hasDisplay(cards::DisplayFlag::kManyBoxes));
  EXPECT_EQ(store::CloseCardfile(h), store::CloseResult::kSuccess);
  // What it was made from comes back out.
  EXPECT_EQ(tool({"export", "SAMPLE.TYF", "--escape-line-breaks"}).out,
            readText(std::string(TV_SOURCE_DIR) + "/data/sample/SAMPLE.csv"));
}

}  // namespace

// Files made beside a cardfile: never through a link planted under their
// names, never more readable than the cardfile, and a cardfile a running
// program holds is not replaced under it.
class WorkFileTest : public ToolTest {
 protected:
  void SetUp() override {
    // The base class creates dir_, so it has to run first. Each test then starts with a cardfile
    // of two cards and a file "victim", whose text shows whether something was written through a
    // link.
    ToolTest::SetUp();
    writeText(dir_ / "p.csv", "Name\r\nAnn\r\nBob\r\n");
    ASSERT_EQ(tool({"import", "P.TYF", "--csv", "p.csv"}).exitCode, 0);
    writeText(dir_ / "victim", "precious");
  }
  // The mask keeps the permission bits alone, so the result can be compared directly with a set of
  // them. status follows links and reports on the target.
  fs::perms mode(const std::string& name) const { return fs::status(dir_ / name).permissions() & fs::perms::all; }
};

TEST_F(WorkFileTest, LinksPlantedUnderWorkFileNamesAreNeverFollowed) {
  // The link takes the name that compact would use first for its work file. Writing through it
  // would overwrite "victim", and renaming it into place would turn P.TYF into a link; both are
  // tested.
  fs::create_symlink(dir_ / "victim", dir_ / "~LC~1");
  ToolRun compact = tool({"compact", "P.TYF"});
  EXPECT_EQ(compact.exitCode, 0) << compact.err;
  EXPECT_EQ(readText(dir_ / "victim"), "precious");
  EXPECT_FALSE(fs::is_symlink(dir_ / "P.TYF"));
  EXPECT_EQ(tool({"export", "P.TYF"}).out, "Name\r\nAnn\r\nBob\r\n");

  // A link to nowhere takes its name too: the new cardfile is not made where it points.
  fs::create_symlink(dir_ / "made-through-link", dir_ / "~LI~1");
  ToolRun import = tool({"import", "Q.TYF", "--csv", "p.csv", "--design", "P.TYF"});
  EXPECT_EQ(import.exitCode, 0) << import.err;
  EXPECT_FALSE(fs::exists(dir_ / "made-through-link"));
  EXPECT_FALSE(fs::is_symlink(dir_ / "Q.TYF"));
}

TEST_F(WorkFileTest, APrivateCardfileAndItsWorkFilesStayPrivate) {
  // Read and write for the owner alone. The files made from here on have to take this over from
  // the cardfile and not from the process's usual mode for new files.
  fs::permissions(dir_ / "P.TYF", fs::perms::owner_read | fs::perms::owner_write);
  const fs::perms privateMode = fs::perms::owner_read | fs::perms::owner_write;
  {
    platform::Arena arena(1 << 20);
    store::CardfileHandle h;
    ASSERT_EQ(store::OpenCardfile(store::OpenMode::kOpenWithDesign, h, path("P.TYF"), arena, platform::kNoRef),
              store::OpenResult::kSuccess);
    // While the cardfile is open its table lives in a file of its own, which holds data of the
    // cardfile and so needs the same mode. An empty name would make the next check meaningless.
    ASSERT_FALSE(h.tableFileName.empty());
    EXPECT_EQ(fs::status(h.tableFileName).permissions() & fs::perms::all, privateMode);
    ASSERT_EQ(store::CloseCardfile(h), store::CloseResult::kSuccess);
  }
  // The block above has closed the cardfile, which frees it for the tool. Compacting and replacing
  // both put a newly written file under the old name, so the mode has to be carried over each
  // time.
  ASSERT_EQ(tool({"compact", "P.TYF"}).exitCode, 0);
  EXPECT_EQ(mode("P.TYF"), privateMode);
  ASSERT_EQ(tool({"import", "P.TYF", "--csv", "p.csv", "--replace"}).exitCode, 0);
  EXPECT_EQ(mode("P.TYF"), privateMode);
}

TEST_F(WorkFileTest, ACardfileOpenInAnotherProgramIsNotReplaced) {
  const std::string before = readText(dir_ / "P.TYF");
  writeText(dir_ / "other.csv", "Name\r\nZed\r\n");
  platform::Arena arena(1 << 20);
  store::CardfileHandle h;
  // This process plays the other program: it keeps the handle open while the tool, a process of
  // its own, tries to replace the file.
  ASSERT_EQ(store::OpenCardfile(store::OpenMode::kOpenWithDesign, h, path("P.TYF"), arena, platform::kNoRef),
            store::OpenResult::kSuccess);
  ToolRun r = tool({"import", "P.TYF", "--csv", "other.csv", "--replace"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("open in another program"), std::string::npos) << r.err;
  // Closed before the last two checks, so that the export can open the file and the bytes are
  // compared in their final state.
  ASSERT_EQ(store::CloseCardfile(h), store::CloseResult::kSuccess);
  EXPECT_EQ(readText(dir_ / "P.TYF"), before);
  EXPECT_EQ(tool({"export", "P.TYF"}).out, "Name\r\nAnn\r\nBob\r\n");
}

TEST_F(WorkFileTest, WorkFilesOfStoppedRunsAreListedAndTakenUpAgain) {
  // The contents are not those of real work files; the names are what check goes by here.
  writeText(dir_ / "~LI~1", std::string(4096, 'x'));  // an import that was killed
  writeText(dir_ / "~LW~2", "x");                     // a program that was killed
  ToolRun check = tool({"check", "P.TYF"});
  // Leftovers are mentioned but do not count as faults of the cardfile, so the exit code stays 0.
  EXPECT_EQ(check.exitCode, 0) << check.err;
  EXPECT_NE(check.out.find("~LI~1: a work file left by a run that stopped"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("~LW~2: a work file left by a run that stopped"), std::string::npos) << check.out;
  ASSERT_EQ(tool({"import", "Q.TYF", "--csv", "p.csv"}).exitCode, 0);
  // The new import takes over the abandoned name for its own work file, and by the end nothing is
  // left under it.
  EXPECT_FALSE(fs::exists(dir_ / "~LI~1"));
}

TEST_F(WorkFileTest, MessagesNameTheRealCause) {
  fs::create_directory(dir_ / "folder.tyf");
  // A plain open of a FIFO for reading waits until a writer appears, so a tool that did not
  // recognise it would hang here and not fail.
  ASSERT_EQ(mkfifo(path("pipe.tyf").c_str(), 0600), 0);
  // A link that points to itself can never be resolved; the system reports ELOOP.
  fs::create_symlink(dir_ / "loop.tyf", dir_ / "loop.tyf");
  // 5048 characters are more than Linux accepts in a path, 4096, and far more than a single file
  // name may have.
  const std::string longPath = std::string(5048, 'a');
  const std::pair<std::string, std::string> cases[] = {
      {"folder.tyf", "It is a folder"},
      {"pipe.tyf", "not a plain file"},
      {"loop.tyf", std::strerror(ELOOP)},
      {longPath, std::strerror(ENAMETOOLONG)},
  };
  for (const auto& [name, cause] : cases) {
    for (const char* command : {"export", "compact"}) {
      ToolRun r = tool({command, name});
      EXPECT_NE(r.exitCode, 0) << command;
      // The expected text comes from strerror, so it follows the C library's wording. The message
      // is cut to 300 characters for display because it may contain the very long name.
      EXPECT_NE(r.err.find(cause), std::string::npos) << command << ": " << r.err.substr(0, 300);
      EXPECT_EQ(r.err.find("another program"), std::string::npos) << command << ": " << r.err.substr(0, 300);
    }
  }
  // Only a cardfile another program holds is said to be open elsewhere.
  platform::Arena arena(1 << 20);
  store::CardfileHandle h;
  ASSERT_EQ(store::OpenCardfile(store::OpenMode::kOpenWithDesign, h, path("P.TYF"), arena, platform::kNoRef),
            store::OpenResult::kSuccess);
  EXPECT_NE(tool({"export", "P.TYF"}).err.find("It is open in another program"), std::string::npos);

  // Compacting takes Card Editing rights, not the Master's.
  store::ProtectionRequest request;
  request.protect = true;
  request.fields[0].text = "Boss";  // Master
  request.fields[1].text = "Edit";  // Card Editing
  request.fields[2].text = "Add";   // Card Adding
  // Protection is applied through the handle that is still open from the check above and reaches
  // the tool once the handle is closed.
  ASSERT_EQ(store::applyProtection(h, request, store::interactiveKdfLimits()), store::ProtectResult::kDone);
  ASSERT_EQ(store::CloseCardfile(h), store::CloseResult::kSuccess);
  // The Card Adding password opens the file but does not allow compacting, and the message has to
  // name the right that is missing. The Card Editing password is enough.
  ToolRun adding = tool({"compact", "P.TYF", "--password-stdin"}, "Add\n");
  EXPECT_NE(adding.err.find("Card Editing"), std::string::npos) << adding.err;
  EXPECT_EQ(tool({"compact", "P.TYF", "--password-stdin"}, "Edit\n").exitCode, 0);
}

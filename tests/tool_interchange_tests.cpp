// Interchange through tallyvane-tool: characters beyond code page 437,
// backslashes and line breaks in the value forms, JSON and vCard in and
// out, empty cells kept, and control characters kept from a terminal.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cards/card_record.h"
#include "platform/arena.h"
#include "store/cardfile.h"
#include "tests/support/tool_run.h"
#include "tools/cli/card_text.h"
#include "tools/cli/commands.h"

namespace {

using namespace tv;
using namespace tv_test_tool;

// Drives the tool's import and export commands on files in a test directory and compares exit
// codes, messages and exported text byte for byte. Most tests go in a circle: text is imported
// into a cardfile, exported, and often imported again, so a value lost or changed on the way shows
// as a difference. Others feed in bad input and check that the messages name its place and that no
// cardfile is left behind. The value escapes are also tested directly, without a cardfile.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The objects of a cardfile by name and kind.
cards::ObjectKind kindOf(const std::string& file, const char* object) {
  // The opened cardfile's design is read out of this arena, so the arena has to outlive the card
  // and the object found in it. The kind is copied out before the handle is closed. Kind 0 is the
  // answer both for a file that does not open and for a name that is not found, so a test that
  // expects a real kind fails in either case.
  platform::Arena arena(1 << 20);
  store::CardfileHandle h;
  if (store::OpenCardfile(store::OpenMode::kOpenWithDesign, h, file, arena, platform::kNoRef) !=
      store::OpenResult::kSuccess)
    return cards::ObjectKind(0);
  const cards::Card card = cards::cardInArena(arena, h.cardInUse);
  const auto o = card.findObject(object);
  const cards::ObjectKind kind = o ? o->kind() : cards::ObjectKind(0);
  store::closeUnchecked(h);
  return kind;
}

class InterchangeTest : public ToolTest {};

const char* const kWorldCsv =
    "Name,City,Price,Path\r\n"
    "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m,S\xC3\xA3o Paulo,\xE2\x82\xAC"
    "5,C:\\new\\table.txt\r\n"
    "\xC5\x81\xC3\xB3"
    "d\xC5\xBA,\xCE\x95\xCE\xBB\xCE\xAD\xCE\xBD\xCE\xB7,plain,C:\\\r\n"
    "Plain,Leeds,3,\\\\server\\share\r\n"
    "\xD0\x9F\xD1\x91\xD1\x82\xD1\x80,\xE6\x9D\xB1\xE4\xBA\xAC,x,y\r\n";

TEST_F(InterchangeTest, EveryLineTheCardCannotTakeIsReportedInOneRunAndNoFileIsMade) {
  writeText(dir_ / "world.csv", kWorldCsv);
  const ToolRun r = tool({"import", "W.TYF", "--csv", "world.csv"});
  // Exit code 3 is what these tests expect when the input is refused.
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.out, "");
  // Each value with its line, column and characters; the plain line is not named.
  for (const char* line : {"world.csv line 2, column \"City\": the character \"\xC3\xA3\" (U+00E3) has no place",
                           "world.csv line 2, column \"Price\": the character \"\xE2\x82\xAC\" (U+20AC)",
                           "world.csv line 3, column \"Name\": the characters \"\xC5\x81\" (U+0141) and \"\xC5\xBA\" "
                           "(U+017A) have no place",
                           "world.csv line 5, column \"City\": the characters \"\xE6\x9D\xB1\" (U+6771) and",
                           "world.csv: 3 records refused; no cardfile was made"})
    EXPECT_TRUE(has(r.err, line)) << line << "\n" << r.err;
  EXPECT_FALSE(has(r.err, "line 4"));
  // The CSV is the only file left, so a refused import leaves neither a cardfile nor a temporary
  // file.
  EXPECT_EQ(files(), std::vector<std::string>{"world.csv"});
}

TEST_F(InterchangeTest, TransliterateGivesTheNearestCodePageTextAndKeepsPathsAsWritten) {
  writeText(dir_ / "world.csv", kWorldCsv);
  const ToolRun r = tool({"import", "W.TYF", "--csv", "world.csv", "--transliterate"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "world.csv: 6 values transliterated to the card character set, on lines 2, 3 and 5\n");
  // Letters the card has, such as those in the first name, come back unchanged. Others take a near
  // letter or a spelling, as the euro sign becomes EUR, and the two characters with no near form
  // become one question mark each. The backslashes of the paths are untouched, even before n and
  // t.
  EXPECT_EQ(tool({"export", "W.TYF"}).out,
            "Name,City,Price,Path\r\n"
            "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m,Sao Paulo,EUR5,C:\\new\\table.txt\r\n"
            "L\xC3\xB3"
            "dz,El\xC3\xA9ne,plain,C:\\\r\n"
            "Plain,Leeds,3,\\\\server\\share\r\n"
            "P\xC3\xABtr,??,x,y\r\n");
}

TEST(ValueForms, OnlyNewlineAndBackslashEscapesAreReadAndWritten) {
  using tv::tools::escapeLines;
  using tv::tools::unescapeLines;
  EXPECT_EQ(unescapeLines("C:\\new\\table.txt"), "C:\new\\table.txt");  // in a list, \n is a line break
  EXPECT_EQ(unescapeLines("a\\tb\\"), "a\\tb\\");
  // The pair of backslashes is read first and gives one, so the n after it is plain text and no
  // line break.
  EXPECT_EQ(unescapeLines("two\\\\n"), "two\\n");
  EXPECT_EQ(escapeLines("C:\\temp\\x"), "C:\\temp\\x");  // no backslash there reads as an escape
  for (const char* text : {"C:\\new\\table.txt", "a\\", "\\\n", "\\\\n", "x\ny\n", "\\n\\\\", ""}) {
    // Whatever the text, escaping and then unescaping must give it back with either value of the
    // flag. With true, the escaped form also holds no real line break. The samples put backslashes
    // before n, before a real break and at the end, where a wrong reading order would show.
    EXPECT_EQ(unescapeLines(escapeLines(text, true)), text) << text;
    EXPECT_EQ(unescapeLines(escapeLines(text, false)), text) << text;
    EXPECT_EQ(escapeLines(text, true).find('\n'), std::string::npos) << text;
  }
}

// Title is a single text while Notes and Scores are lists, and the tests rely on that difference:
// a backslash before n is an escape in a list but plain text in Title. Tags can hold several
// choices, exported as their positions, so 1+3 stands for A and C.
const char* const kListLayout =
    "card name=Lists\n"
    "text name=Title at=2,1 width=30\n"
    "text name=Notes at=2,3 width=30 items=5 lines=3\n"
    "number name=Scores at=40,3 width=10 kind=long items=4 lines=2\n"
    "number name=Count at=40,1 width=8 kind=short\n"
    "boxes name=Tags at=2,10 options=A,B,C many\n"
    "buttons at=2,14\n";

TEST_F(InterchangeTest, CsvListsComeOutAsRealLineBreaksOrEscapedAndGoInEitherWay) {
  writeText(dir_ / "lists.layout", kListLayout);
  // The second note is the path C:\new. Being in a list, it is written with two backslashes, or
  // its \n would read back as a line break. The same start of a path in Title keeps its single
  // backslash.
  const std::string real =
      "Title,Notes,Scores,Count,Tags\r\n"
      "C:\\new\\table.txt,\"first\nC:\\\\new\",\"1\n-2\",7,1+3\r\n"
      "\"Quote \"\"q\"\"\",only,,0,\r\n";
  const std::string escaped =
      "Title,Notes,Scores,Count,Tags\r\n"
      "C:\\new\\table.txt,first\\nC:\\\\new,1\\n-2,7,1+3\r\n"
      "\"Quote \"\"q\"\"\",only,,0,\r\n";
  // Both spellings must give the same card, so each input is checked against both export forms.
  // The second round writes over the first one's L.TYF, which is why --replace is given.
  for (const std::string* input : {&real, &escaped}) {
    writeText(dir_ / "in.csv", *input);
    const ToolRun r = tool({"import", "L.TYF", "--csv", "in.csv", "--layout", "lists.layout", "--replace"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(tool({"export", "L.TYF"}).out, real);
    EXPECT_EQ(tool({"export", "L.TYF", "--escape-line-breaks"}).out, escaped);
  }
  // The automatic design makes a list of a column with line breaks, real or
  // escaped, but not of one whose backslashes are a path's.
  writeText(dir_ / "auto.csv", "Path,Notes\r\nC:\\new\\table.txt,a\\nb\r\n");
  ASSERT_EQ(tool({"import", "A.TYF", "--csv", "auto.csv"}).exitCode, 0);
  EXPECT_EQ(tool({"export", "A.TYF"}).out, "Path,Notes\r\nC:\\new\\table.txt,\"a\nb\"\r\n");
}

TEST_F(InterchangeTest, EmptyCellsStayEmptyAndANumberOfTheDesignSaysWhichBecame0) {
  writeText(dir_ / "abc.csv", "a,b,c\r\n1,,\r\n2,3,4\r\n");
  const ToolRun r = tool({"import", "ABC.TYF", "--csv", "abc.csv"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err,
            "column b: empty cells, made a Text; a layout can make it a Number\n"
            "column c: empty cells, made a Text; a layout can make it a Number\n");
  // Column a has a number in every row and is exported as JSON numbers. The blank cells turned b
  // and c into Text, so their 3 and 4 come out in quotes.
  EXPECT_EQ(tool({"export", "ABC.TYF", "--format", "json"}).out,
            "[\n  {\"a\": 1, \"b\": \"\", \"c\": \"\"},\n  {\"a\": 2, \"b\": \"3\", \"c\": \"4\"}\n]\n");
  EXPECT_EQ(tool({"export", "ABC.TYF"}).out, "a,b,c\r\n1,,\r\n2,3,4\r\n");

  // Without blanks a column of numbers is still a Number, sorted as numbers.
  writeText(dir_ / "n.csv", "n\r\n10\r\n9\r\n100\r\n");
  ASSERT_EQ(tool({"import", "N.TYF", "--csv", "n.csv"}).exitCode, 0);
  EXPECT_EQ(kindOf(path("N.TYF"), "n"), cards::ObjectKind::ShortNumber);
  // Sorted as text, the order would be 10, 100, 9.
  ASSERT_EQ(tool({"sort", "N.TYF", "--key", "n"}).exitCode, 0);
  EXPECT_EQ(tool({"export", "N.TYF"}).out, "n\r\n9\r\n10\r\n100\r\n");

  // A layout that makes b a Number: the import goes on and says so.
  writeText(dir_ / "abc.layout",
            "card name=ABC\nnumber name=a at=2,1 width=8 kind=short\nnumber name=b at=2,3 width=8 kind=short\n"
            "text name=c at=2,5 width=10\nbuttons at=2,8\n");
  writeText(dir_ / "b.csv", "a,b,c\r\n1,,\r\n2,3,4\r\n3,,x\r\n4,,\r\n5,,\r\n6,,\r\n7,,\r\n8,,\r\n");
  const ToolRun laid = tool({"import", "B.TYF", "--csv", "b.csv", "--layout", "abc.layout"});
  ASSERT_EQ(laid.exitCode, 0) << laid.err;
  EXPECT_EQ(laid.err, "column b: 7 empty cells of a Number became 0 (lines 2, 4, 5, 6, 7, ...)\n");
}

TEST_F(InterchangeTest, JsonExportImportExportGivesTheSameBytes) {
  writeText(dir_ / "lists.layout", kListLayout);
  // The second record is empty but for its Count of 0, so empty texts and lists have to survive
  // the trip as well.
  writeText(dir_ / "in.csv",
            "Title,Notes,Scores,Count,Tags\r\n"
            "C:\\new\\table.txt,\"first\n\xC3\xA9t\xC3\xA9 \"\"q\"\"\",\"1\n-2\",7,1+3\r\n"
            ",,,0,\r\n");
  ASSERT_EQ(tool({"import", "L.TYF", "--csv", "in.csv", "--layout", "lists.layout"}).exitCode, 0);
  const ToolRun first = tool({"export", "L.TYF", "--format", "json"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_TRUE(has(first.out, "\"Title\": \"C:\\\\new\\\\table.txt\"")) << first.out;
  writeText(dir_ / "l.json", first.out);
  // The same JSON goes in with the design of an existing cardfile, with a layout file, and with
  // neither. The rounds share J.TYF, hence --replace.
  for (const std::vector<std::string>& design :
       {std::vector<std::string>{"--design", "L.TYF"}, std::vector<std::string>{"--layout", "lists.layout"},
        std::vector<std::string>{}}) {
    std::vector<std::string> args{"import", "J.TYF", "--json", "l.json", "--replace"};
    args.insert(args.end(), design.begin(), design.end());
    const ToolRun r = tool(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    if (design.empty()) continue;  // the automatic design has other kinds: the values come back, not the bytes
    EXPECT_EQ(tool({"export", "J.TYF", "--format", "json"}).out, first.out);
  }
}

TEST_F(InterchangeTest, JsonFaultsAreReportedWithTheirLinesAndLeaveNoFile) {
  writeText(dir_ / "lists.layout", kListLayout);
  struct Case {
    const char* what;
    const char* json;
    std::vector<std::string> reported;
  } cases[] = {
      {"not an array", "{\"Title\": \"x\"}", {"line 1: the input is not an array of objects"}},
      {"malformed", "[\n{\"Title\": \"x\"},\n{\"Title\": }\n]", {"line 3: the JSON is malformed"}},
      {"cut short", "[\n{\"Title\": \"x\"}", {"the JSON"}},
      {"every bad object at once",
       "[\n{\"Title\": \"a\", \"Count\": 1},\n{\"Title\": \"b\", \"Count\": \"x\"},\n{\"Title\": \"c\", \"Other\": "
       "1},\n"
       "{\"Title\": true},\n{\"Title\": [1]},\n{\"Count\": 99999}\n]",
       {"line 3, column \"Count\": \"x\" is not a number", "line 4: the member \"Other\" is not one of",
        "line 5: the member \"Title\" holds true or false", "line 6: the member \"Title\" holds an array",
        "line 7, column \"Count\"", "5 records refused"}},
      {"a character the card lacks", "[{\"Title\": \"\xE2\x82\xAC\"}]", {"line 1, column \"Title\": the character"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeText(dir_ / "bad.json", c.json);
    const ToolRun r = tool({"import", "NEW.TYF", "--json", "bad.json", "--layout", "lists.layout"});
    EXPECT_EQ(r.exitCode, 3);
    for (const std::string& part : c.reported) EXPECT_TRUE(has(r.err, "bad.json " + part) || has(r.err, part)) << r.err;
    EXPECT_EQ(files(), (std::vector<std::string>{"bad.json", "lists.layout"}));
  }
}

TEST_F(InterchangeTest, TheSampleAsVcardImportsBackWithTheSameNamesPhonesAndEmails) {
  const std::string sample = std::string(TV_BINARY_DIR) + "/data/SAMPLE.TYF";
  const ToolRun vcf = tool({"export", sample, "--format", "vcard"});
  ASSERT_EQ(vcf.exitCode, 0) << vcf.err;
  // The NOTE line breaks after exactly 75 octets, the last being the value's own space after
  // "after". The space that opens the next line only marks the continuation, and a reader drops
  // it.
  EXPECT_TRUE(has(vcf.out,
                  "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ada Abernathy\r\nN:Abernathy;Ada;;;\r\n"
                  "ADR:;;83 Elm Row;Glenwick;;;\r\nTEL:555-0100\r\nEMAIL:ada.abernathy@example.net\r\n"
                  "NOTE:Met at the library book club\\nGrows prize-winning dahlias\\nCall after \r\n 6 pm\r\n"
                  "X-TALLYVANE-CATEGORIES;X-NAME=\"Categories\":2+4\r\nEND:VCARD\r\n"))
      << vcf.out.substr(0, 400);
  for (const std::string& line : [&] {
         std::vector<std::string> lines;
         std::istringstream in(vcf.out);
         for (std::string l; std::getline(in, l);) lines.push_back(l);
         return lines;
       }())
    EXPECT_LE(line.size(), 76u) << line;  // 75 octets and the CR
  writeText(dir_ / "book.vcf", vcf.out);
  const std::string csv = tool({"export", sample}).out;
  ASSERT_EQ(tool({"import", "D.TYF", "--vcard", "book.vcf", "--design", sample}).exitCode, 0);
  // Equal CSV from the original and from the copy shows that the trip through vCard lost no field,
  // the Categories kept in an extension property included.
  EXPECT_EQ(tool({"export", "D.TYF"}).out, csv);
  // The automatic design: the same columns and values.
  const ToolRun a = tool({"import", "A.TYF", "--vcard", "book.vcf"});
  ASSERT_EQ(a.exitCode, 0) << a.err;
  EXPECT_EQ(tool({"export", "A.TYF"}).out, csv);

  // A whole Name, a City without a Street, an object of its own, an empty card.
  const std::string other = "Name,City,Balance\r\nAnn Lee,Oslo,12.5\r\n,,\r\nBo,,x;y:z\r\n";
  writeText(dir_ / "other.csv", other);
  ASSERT_EQ(tool({"import", "O.TYF", "--csv", "other.csv"}).exitCode, 0);
  writeText(dir_ / "other.vcf", tool({"export", "O.TYF", "--format", "vcard"}).out);
  const ToolRun o = tool({"import", "O2.TYF", "--vcard", "other.vcf", "--design", "O.TYF"});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(tool({"export", "O2.TYF"}).out, other);
}

TEST_F(InterchangeTest, APhonesContactsImportWithTheirUsualFields) {
  // vCard 3.0 as phones write it: types, groups, a folded line, escapes, a
  // photo; and a vCard 2.1 with quoted-printable UTF-8.
  writeText(
      dir_ / "phone.vcf",
      "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Phone//EN\r\nN:Ångström;Zoë;;;\r\nFN:Zoë Ångström\r\n"
      "TEL;TYPE=CELL:+44 7700 900123\r\nTEL;TYPE=HOME:01632 960000\r\nitem1.EMAIL;TYPE=INTERNET:zoe@example.org\r\n"
      "ADR;TYPE=HOME:;;1 Long Road\\, Flat 2;Leeds;;LS1;UK\r\nNOTE:Likes tea\\nand ca\r\n ke\r\n"
      "ORG:Acme\r\nPHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\n BBBB\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=\n=C3=BCrgen;;;\n"
      "FN:Jürgen Müller\nTEL;CELL:555\nEND:VCARD\n");
  const ToolRun r = tool({"import", "P.TYF", "--vcard", "phone.vcf"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The name parts come from N, where the last name stands first. The phones fill Phone and Phone
  // 2 in file order, whatever their type. ORG gets a column under its own name, while the photo,
  // the postcode and the country do not appear. In the second card the equals sign that ends a
  // line joins it to the next, giving Jürgen.
  EXPECT_EQ(tool({"export", "P.TYF"}).out,
            "First Name,Last Name,Phone,Phone 2,Email,Street,City,Notes,ORG\r\n"
            "Zoë,Ångström,+44 7700 900123,01632 960000,zoe@example.org,\"1 Long Road, Flat 2\",Leeds,\"Likes tea\n"
            "and cake\",Acme\r\n"
            "Jürgen,Müller,555,,,,,,\r\n");
}

TEST_F(InterchangeTest, ControlCharactersOfACardAreKeptInFilesAndShownOnATerminal) {
  writeText(dir_ / "esc.csv", "Title\r\n\"bell\x07 and \x1b]0;owned\x07\"\r\n");
  ASSERT_EQ(tool({"import", "E.TYF", "--csv", "esc.csv"}).exitCode, 0);
  // To a file: as they are in CSV (and read back), JSON's own escape in JSON.
  const ToolRun csv = tool({"export", "E.TYF"});
  // The output caught here counts as a file, so the control bytes pass through raw and the import
  // below can read them back.
  EXPECT_EQ(csv.out, "Title\r\nbell\x07 and \x1b]0;owned\x07\r\n");
  writeText(dir_ / "again.csv", csv.out);
  ASSERT_EQ(tool({"import", "E2.TYF", "--csv", "again.csv", "--design", "E.TYF"}).exitCode, 0);
  EXPECT_EQ(tool({"export", "E2.TYF"}).out, csv.out);
  EXPECT_EQ(tool({"export", "E.TYF", "--format", "json"}).out,
            "[\n  {\"Title\": \"bell\\u0007 and \\u001b]0;owned\\u0007\"}\n]\n");
  // To a terminal: visible escapes.
  std::istringstream in;
  std::ostringstream out, err;
  // This calls the tool within the test process. The true at the end of the stream set makes it
  // treat the output as a terminal, which a string stream could not do by itself.
  const int code = tv::tools::runTool({"export", path("E.TYF")}, {in, out, err, true});
  EXPECT_EQ(code, 0) << err.str();
  EXPECT_EQ(out.str(), "Title\r\nbell\\x07 and \\x1b]0;owned\\x07\r\n");

  // A file name with an escape in it is named with the escape shown.
  writeText(dir_ / "x\x1b]0;t\x07.TYF", "not a cardfile");
  for (const char* command : {"info", "check"}) {
    const ToolRun r = tool({command, "x\x1b]0;t\x07.TYF"});
    // The std::string makes this a comparison of text; two plain char pointers would be compared
    // by address. The two commands fail differently on a file that is no cardfile: info exits with
    // 3 and check with 1.
    EXPECT_EQ(r.exitCode, command == std::string("info") ? 3 : 1) << command;
    EXPECT_TRUE(has(r.out + r.err, "x\\x1b]0;t\\x07.TYF")) << command << ": " << r.out << r.err;
    // No raw escape byte may appear in either stream, though this output is not marked as a
    // terminal: file names in messages are shown escaped in both cases.
    EXPECT_FALSE(has(r.out + r.err, "\x1b")) << command;
  }
}

}  // namespace

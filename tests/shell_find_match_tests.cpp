// Classification of search fields and the comparison by kind.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cards/card_record.h"
#include "shell/find_card_match.h"
#include "tests/shell_find_fixture.h"

namespace tv::shell {
namespace {

using find_test::DesignBuilder;

bool occurs(const std::string& needle, const std::string& hay) {
  std::vector<uint8_t> bytes(hay.begin(), hay.end());
  bytes.push_back(0);
  return textOccurs(needle, bytes);
}

TEST(FindTextOccurs, CaseLineBreaksAndBounds) {
  struct Case {
    const char* needle;
    std::string hay;
    bool found;
  };
  const Case cases[] = {
      {"smi", "Smith", true},
      {"smi", "SMITH", true},
      {"smi", "blacksmith", true},
      {"SMI", "blacksmith", true},
      {"ab", "a\rb", false},  // never across a line break
      {"ab", "a\n\rb", false},
      {"ab", "xa\rab", true},  // the next line still counts
      {"mi", "Tom\rSmith", true},
      {"aab", "aaab", true},   // resumes one after the failed start
      {"abc", "ab", false},    // record text ends first
      {"zeta", "Zeta", true},  // the last letter folds as the first does
      {"ZETA", "zeta", true},
      {"@", "`", false},  // only letters ignore case
      {"[", "{", false},
      {"-", "a\rb", false},                  // a CR is not a blank's other case
      {"b", std::string("a\0b", 3), false},  // the NUL ends the text
      {"ab", std::string("a\0ab", 4), false},
  };
  for (const Case& c : cases) EXPECT_EQ(occurs(c.needle, c.hay), c.found) << c.needle << " in " << c.hay;
}

// Code page 437 bytes: the accented letters that have both cases fold as
// A-Z do; with accents optional every accented letter is its plain letter.
TEST(FindTextOccurs, AccentedLettersInEitherCaseAndAccentsOptional) {
  struct Case {
    std::string needle, hay;
    bool found, foundFolding;
  };
  const Case cases[] = {
      {"\x82mile", "\x90mile", true, true},  // émile, Émile
      {"\x9a"
       "BER",
       "\x81"
       "ber",
       true, true},                    // ÜBER, über
      {"\xa4", "\xa5", true, true},    // ñ, Ñ
      {"\x86", "\x8f", true, true},    // å, Å
      {"\x91", "\x92", true, true},    // æ, Æ
      {"\x87", "\x80", true, true},    // ç, Ç
      {"\x94", "\x99", true, true},    // ö, Ö
      {"\x84", "\x8e", true, true},    // ä, Ä
      {"zoe", "Zo\x89", false, true},  // zoe, Zoë
      {"zoe", "Zo\x82", false, true},  // zoe, Zoé
      {"ZO\x82", "zoe", false, true},  // ZOÉ, zoe
      {"\x85", "\x83", false, true},   // à, â: both a
      {"e", "\x91", false, false},     // æ is two letters, never e
      {"\xe1", "ss", false, false},    // ß stays itself
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(c.hay.begin(), c.hay.end());
    bytes.push_back(0);
    EXPECT_EQ(textOccurs(c.needle, bytes), c.found) << c.needle << " in " << c.hay;
    EXPECT_EQ(textOccurs(c.needle, bytes, true), c.foundFolding) << c.needle << " in " << c.hay << ", folding";
  }
}

TEST(FindTextOccurs, HaystackWithoutNulEndsAtItsSize) {
  const uint8_t hay[] = {'a', 'b', 'c'};
  EXPECT_TRUE(textOccurs("bc", hay));
  EXPECT_FALSE(textOccurs("cd", std::span<const uint8_t>(hay, 3)));
}

// A design with one field of every comparison kind.
struct FindMatchFixture : ::testing::Test {
  DesignBuilder d;
  size_t name = d.addText(20);
  size_t n32 = d.addNumber32();
  size_t n16 = d.addNumber16();
  size_t dbl = d.addDecimal();
  size_t pic = d.addPicture();
  size_t link = d.addLink();
  size_t one = d.addCheckBoxes(4, false);
  size_t many = d.addCheckBoxes(9, true);
  size_t tlist = d.addTextList(10, 4);
  size_t nlist = d.addNumberList(4);
  size_t button = d.addButton();

  std::vector<uint8_t> search() {
    d.clearValues();
    return d.card();
  }
  SearchPlan plan(const std::vector<uint8_t>& card) {
    SearchPlan p;
    EXPECT_TRUE(classifySearchCard(card, p));
    return p;
  }
  std::vector<uint8_t> record() { return std::vector<uint8_t>(d.recordSize(), 0); }
};

TEST_F(FindMatchFixture, EmptySearchCardHasNoFieldsAndMatchesNothing) {
  auto card = search();
  SearchPlan p = plan(card);
  EXPECT_EQ(p.fieldCount, 0u);
  EXPECT_FALSE(recordMatches(p, record()));
}

TEST_F(FindMatchFixture, ValuesThatAreNotSearchFields) {
  auto card = search();
  d.setText(card, name, "\rSmith");  // begins with a line break
  d.setNumber32(card, n32, 0);       // a Number 0 is all zero bytes
  d.setBytes(card, button, {});
  d.setTextList(card, tlist, "", 0);  // empty first line
  EXPECT_EQ(plan(card).fieldCount, 0u);
}

TEST_F(FindMatchFixture, TextFieldUsesOnlyItsFirstLine) {
  auto card = search();
  d.setText(card, name, "smi\rzzz");
  SearchPlan p = plan(card);
  ASSERT_EQ(p.fieldCount, 1u);
  auto r = record();
  d.setText(r, name, "Blacksmith", true);
  EXPECT_TRUE(recordMatches(p, r));
}

TEST_F(FindMatchFixture, ValueBytesKinds) {
  auto card = search();
  d.setNumber32(card, n32, -5);
  d.setNumber16(card, n16, 7);
  d.setDecimal(card, dbl, 2.5);
  d.setNumber32(card, pic, 3);
  d.setLink(card, link, 0x11, "OTHER.TYF");
  SearchPlan p = plan(card);
  EXPECT_EQ(p.fieldCount, 5u);

  auto r = record();
  EXPECT_FALSE(recordMatches(p, r));
  for (int k = 0; k < 5; ++k) {
    auto hit = record();
    switch (k) {
      case 0: d.setNumber32(hit, n32, -5, true); break;
      case 1: d.setNumber16(hit, n16, 7, true); break;
      case 2: d.setDecimal(hit, dbl, 2.5, true); break;
      case 3: d.setNumber32(hit, pic, 3, true); break;
      case 4: d.setLink(hit, link, 0x11, "OTHER.TYF", true); break;
    }
    EXPECT_TRUE(recordMatches(p, hit)) << "kind " << k;
  }
  auto nearMiss = record();
  d.setLink(nearMiss, link, 0x11, "OTHER2.TYF", true);  // whole link value counts
  d.setNumber32(nearMiss, n32, -6, true);
  EXPECT_FALSE(recordMatches(p, nearMiss));
}

TEST_F(FindMatchFixture, CheckBoxes) {
  auto card = search();
  d.setBytes(card, one, {3});
  d.setBytes(card, many, {0x00, 0x01});  // box 9 only
  SearchPlan p = plan(card);
  ASSERT_EQ(p.fieldCount, 2u);
  struct Case {
    uint8_t oneValue;
    uint8_t many0, many1;
    bool match;
  };
  const Case cases[] = {
      {3, 0, 0, true},                                // same single box
      {2, 0, 0, false},      {0, 0xFF, 0x00, false},  // boxes 1-8 are not box 9
      {0, 0x00, 0x01, true}, {0, 0x00, 0xFE, false},  // bits beyond box 9 do not exist
  };
  for (const Case& c : cases) {
    auto r = record();
    d.setBytes(r, one, {c.oneValue}, true);
    d.setBytes(r, many, {c.many0, c.many1}, true);
    EXPECT_EQ(recordMatches(p, r), c.match) << int(c.oneValue) << " " << int(c.many0) << " " << int(c.many1);
  }
}

TEST(FindMatch, ManyBoxesLastByteMaskKeepsHighBoxes) {
  DesignBuilder d;
  size_t boxes = d.addCheckBoxes(15, true);
  auto card = d.card();
  d.setBytes(card, boxes, {0x00, 0x40});  // box 15
  SearchPlan p;
  ASSERT_TRUE(classifySearchCard(card, p));
  std::vector<uint8_t> r(d.recordSize(), 0);
  d.setBytes(r, boxes, {0x00, 0x40}, true);
  EXPECT_TRUE(recordMatches(p, r));
}

TEST_F(FindMatchFixture, Lists) {
  auto card = search();
  d.setTextList(card, tlist, "jon\rxyz\r", 2);
  d.setNumberList(card, nlist, {42});
  SearchPlan p = plan(card);
  ASSERT_EQ(p.fieldCount, 2u);

  auto r = record();
  d.setTextList(r, tlist, "Smith\rJones\r", 2, true);
  EXPECT_TRUE(recordMatches(p, r));  // any line of the record's list

  auto noItems = record();
  d.setTextList(noItems, tlist, "Jones\r", 0, true);  // lineCount 0: no items
  EXPECT_FALSE(recordMatches(p, noItems));

  // A number list matches when each number searched for is among the items.
  auto numbers = record();
  d.setNumberList(numbers, nlist, {3, 17, 42}, true);
  EXPECT_TRUE(recordMatches(p, numbers));
  struct Case {
    std::vector<int32_t> searched;
    bool found;
  };
  for (const Case& c : {Case{{17}, true}, Case{{18}, false}, Case{{42, 3}, true}, Case{{17, 18}, false}}) {
    auto numberCard = search();
    d.setNumberList(numberCard, nlist, c.searched);
    const SearchPlan numberPlan = plan(numberCard);
    EXPECT_EQ(recordMatches(numberPlan, numbers), c.found) << c.searched.size() << " numbers from " << c.searched[0];
  }
  auto fewer = record();
  d.setNumberList(fewer, nlist, {17}, true);
  auto both = search();
  d.setNumberList(both, nlist, {17, 42});
  EXPECT_FALSE(recordMatches(plan(both), fewer));
}

TEST_F(FindMatchFixture, TwoFieldsMatchWhenEitherDoes) {
  auto card = search();
  d.setText(card, name, "smith");
  d.setNumber32(card, n32, 12);
  SearchPlan p = plan(card);
  auto onlyNumber = record();
  d.setText(onlyNumber, name, "Jones", true);
  d.setNumber32(onlyNumber, n32, 12, true);
  EXPECT_TRUE(recordMatches(p, onlyNumber));
}

TEST(FindMatch, RefusesObjectsOutsideTheRecord) {
  DesignBuilder d;
  size_t t = d.addText(10);
  auto card = d.card();
  d.setText(card, t, "abc");
  d.setObjectValueOffset(card, t, uint16_t(d.recordSize()));  // beyond the value area
  SearchPlan p;
  EXPECT_FALSE(classifySearchCard(card, p));
  std::vector<uint8_t> truncated(card.begin(), card.begin() + 20);
  EXPECT_FALSE(classifySearchCard(truncated, p));
}

// A plan holds as many fields as a card holds objects; a card that claims
// more (each of them a field with a value) is refused, not overrun.
TEST(FindMatch, RefusesMoreObjectsThanACardHolds) {
  DesignBuilder d;
  size_t n = d.addNumber32();
  std::vector<uint8_t> one = d.card();
  d.setNumber32(one, n, 7);
  const cards::Card c = cards::cardView(one);
  const size_t first = cards::kFirstObjectOffset, record = c.objectRecordSize();
  constexpr int kObjects = int(SearchPlan::kMaxFields) + 3;
  // The header, the one object record many times over, the value area.
  std::vector<uint8_t> many(one.begin(), one.begin() + long(first));
  for (int i = 0; i < kObjects; ++i)
    many.insert(many.end(), one.begin() + long(first), one.begin() + long(first + record));
  many.insert(many.end(), one.begin() + c.valueOffset(), one.end());
  const cards::Card m(many.data(), many.size());
  m.objectCount() = uint8_t(kObjects);
  m.itemCount() = uint8_t(kObjects);
  m.valueOffset() = uint16_t(first + kObjects * record);
  m.totalSize() = uint16_t(many.size());
  SearchPlan p;
  EXPECT_FALSE(classifySearchCard(many, p));
}

// The span matcher must agree with the record-by-record comparison, for
// records asked in rising order and when asked again out of order.
TEST(FindSpanMatcher, AgreesWithRecordMatches) {
  DesignBuilder d;
  size_t text = d.addText(12);
  size_t list = d.addTextList(6, 3);
  size_t number = d.addNumber16();
  std::mt19937 rng(11);
  // a, A and accented forms of them (\x84 ä, \x8e Ä, \x85 à).
  const uint8_t alphabet[] = {'a', 'A', 'b', 'B', 13, 10, 0, ' ', 0x84, 0x8e, 0x85};
  const size_t rs = d.recordSize();
  const size_t n = 400;
  std::vector<uint8_t> buffer(n * rs);
  for (auto& byte : buffer) byte = alphabet[rng() % std::size(alphabet)];
  for (size_t r = 0; r < n; ++r) {  // list headers: some lists empty
    uint8_t* header = buffer.data() + r * rs + d.valueOffsetOf(list);
    std::memset(header, 0, 16);
    header[6] = uint8_t(rng() % 2);
  }
  struct Plan {
    const char* text;
    const char* listText;
    int16_t number;
  };
  for (const bool foldAccents : {false, true})
    for (const Plan& p : {Plan{"ab", "", 0}, Plan{"", "Ba", 0}, Plan{"aB", "bb", 0}, Plan{"ab", "", 0x4141},
                          Plan{"\x84"
                               "b",
                               "", 0},
                          Plan{"",
                               "\x8e"
                               "a",
                               0}}) {
      auto card = d.card();
      d.setText(card, text, p.text);
      d.setTextList(card, list, p.listText, 1);
      d.setNumber16(card, number, p.number);
      SearchPlan plan;
      ASSERT_TRUE(classifySearchCard(card, plan, foldAccents));
      SpanMatcher matcher(plan, buffer);
      size_t hits = 0;
      for (size_t r = 0; r < n; ++r) {
        const uint8_t* record = buffer.data() + r * rs;
        const bool expected = recordMatches(plan, {record, rs});
        hits += expected;
        // A record that matches is never skipped.
        if (plan.textOnly && expected) { EXPECT_EQ(matcher.firstPossibleRecord(record), record) << r; }
        EXPECT_EQ(matcher.matches(record, rs), expected) << p.text << "/" << p.listText << " record " << r;
      }
      EXPECT_GT(hits, 0u);
      EXPECT_LT(hits, n);
      for (size_t r : {size_t(300), size_t(5), size_t(5), size_t(42)}) {
        const uint8_t* record = buffer.data() + r * rs;
        EXPECT_EQ(matcher.matches(record, rs), recordMatches(plan, {record, rs})) << "again " << r;
      }
    }
}

// The fast path looks for every form of the first letter: "z" and "Z" as
// much as "a" and "A", accented capitals, and with accents optional every
// accented "a" (nine forms).
TEST(FindSpanMatcher, FindsTheFirstLetterInEitherCase) {
  DesignBuilder d;
  const size_t text = d.addText(12);
  const size_t rs = d.recordSize();
  struct Case {
    const char* needle;
    const char* stored;
    bool foldAccents;
  };
  const Case cases[] = {{"zeta", "Zeta", false},
                        {"Zeta", "zeta", false},
                        {"alpha", "ALPHA", false},
                        {"Alpha", "alpha", false},
                        {"\x82mile", "\x90mile", false},
                        {"emile", "\x90mile", true},
                        {"abc",
                         "\x8f"
                         "bc",
                         true},
                        {"\xa0"
                         "bc",
                         "\x8e"
                         "bc",
                         true}};
  for (const auto& [needle, stored, foldAccents] : cases) {
    std::vector<uint8_t> buffer(3 * rs, 0);
    std::vector<uint8_t> record(rs, 0);
    d.setText(record, text, stored, true);
    std::copy(record.begin(), record.end(), buffer.begin() + long(rs));  // the second record
    auto card = d.card();
    d.setText(card, text, needle);
    SearchPlan plan;
    ASSERT_TRUE(classifySearchCard(card, plan, foldAccents));
    SpanMatcher matcher(plan, buffer);
    EXPECT_LE(matcher.firstPossibleRecord(buffer.data()), buffer.data() + rs) << needle << " in " << stored;
    EXPECT_TRUE(matcher.matches(buffer.data() + rs, rs)) << needle << " in " << stored;
  }
}

}  // namespace
}  // namespace tv::shell

// The text form of numbers: the scientific layout, FormatNumber's dollar and
// comma steps, and reading numbers back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "cards/numbers.h"
#include "platform/bytes.h"

namespace tv::cards {
namespace {

using conversion::kAsDouble;
using conversion::kCommas;
using conversion::kDollar;
using conversion::kPlain;

// FormatNumber as the card engine calls it: from the object's numberFormat,
// minimum digits 1.
std::string shown(double v, uint8_t numberFormat) { return formatDouble(v, conversionFlagsFor(numberFormat)); }
// With a minimum of 1 digit the dollar form gets no leading zeros, so 50 shows as "$50".
std::string shownInt(int32_t v, uint8_t numberFormat) { return formatInteger(v, conversionFlagsFor(numberFormat), 1); }

// Packs the three results of a scan into one string for the table: "1.5e3" becomes " 1500 @5". The
// leading space is the sign place that scientificText keeps for values that are not negative.
std::string scanned(const char* text) {
  NumberScan s = scanNumber(text);
  return scientificText(s.value) + (s.noNumber ? " no-number" : "") + " @" + std::to_string(s.endOffset);
}

// Reads through the 16-bit kind, which keeps the low 16 bits instead of limiting the value: 40000
// - 65536 = -25536. EXPECT_TRUE is needed here because the fatal ASSERT macros cannot be used in a
// function that returns a value.
std::string readAs16(const char* text) {
  uint8_t bytes[2];
  EXPECT_TRUE(ReadNumber(text, kNumberInt16, bytes));
  return std::to_string(loadLE<int16_t>(bytes));
}

// The call is kept as a function so that it runs in the checking loop, where a failure is reported
// with its label.
struct Example {
  const char* what;
  std::function<std::string()> got;
  std::string expected;
};

// Bits of an object's numberFormat, not conversion flags; they have to pass through
// conversionFlagsFor before formatting.
constexpr uint8_t kFmtCommas = 0x02, kFmtDollar = 0x04;

// The same value can appear in two forms: scientificText keeps a sign place in front, the field
// form drops it, so 1e15 gives " 1.E+015" and then "1.E+015".
TEST(NumberTextTest, ExamplesAndEdgeCases) {
  const Example examples[] = {
      // The scientific layout (service 5).
      {"123.45", [] { return scientificText(123.45); }, " 123.45"},
      {"0.5", [] { return scientificText(0.5); }, " 0.5"},
      {"0.001234", [] { return scientificText(0.001234); }, " 0.001234"},
      {"-2", [] { return scientificText(-2); }, "-2"},
      {"0", [] { return scientificText(0); }, " 0"},
      {"1.5e20", [] { return scientificText(1.5e20); }, " 1.5E+020"},
      {"1e15", [] { return scientificText(1e15); }, " 1.E+015"},
      {"1e14", [] { return scientificText(1e14); }, " 100000000000000."},
      {"1e13", [] { return scientificText(1e13); }, " 10000000000000"},
      // Shown in a field.
      {"1234.5 commas", [] { return shown(1234.5, kFmtCommas); }, "1,234.5"},
      {"1234.5 commas dollar", [] { return shown(1234.5, kFmtCommas | kFmtDollar); }, "$1,234.50"},
      {"-0.25 dollar", [] { return shown(-0.25, kFmtDollar); }, "-$0.25"},
      {"0.1 + 0.2",
       [] {
         // The sum is stored back into a as 0.30000000000000004; rounding to 15 digits is what
         // makes it show as 0.3.
         double a = 0.1;
         addNumbers(a, 0.2);
         return shown(a, 0);
       },
       "0.3"},
      {"1e15 field", [] { return shown(1e15, 0); }, "1.E+015"},
      {"1e14 field", [] { return shown(1e14, 0); }, "100000000000000."},
      {"1e13 field", [] { return shown(1e13, 0); }, "10000000000000"},
      {"1234567.5 commas", [] { return shown(1234567.5, kFmtCommas); }, "1,234,567.5"},
      // Conversions.
      {"floor -1.5", [] { return std::to_string(integerFromNumber(-1.5)); }, "-2"},
      {"floor 2.5", [] { return std::to_string(integerFromNumber(2.5)); }, "2"},
      {"3e10 to int", [] { return std::to_string(integerFromNumber(3e10)); }, "2147483647"},
      // Reading.
      {"read 1.5e3", [] { return scanned("1.5e3"); }, " 1500 @5"},
      {"read 12.3.4", [] { return scanned("12.3.4"); }, " 12.3 @4"},
      {"read lone minus", [] { return scanned("-"); }, " 0 no-number @0"},
      {"service 6 on +5", [] { return scanned("+5"); }, " 0 no-number @0"},
      {"field with +5", [] { return std::to_string(readInt32("+5")); }, "5"},
      {"16-bit 40000", [] { return readAs16("40000"); }, "-25536"},
  };
  for (const Example& e : examples) EXPECT_EQ(e.got(), e.expected) << e.what;
}

// E is the decimal exponent after rounding to 15 digits. From -14 to 14 the number is written out,
// outside that range it takes the exponent form. Rounding comes first: 999999999999999.6 has E =
// 14 but rounds up to 1.E+015, while 999999999999999.4 stays written out. At E = 14 the decimal
// point remains although no digit follows it.
TEST(NumberTextTest, LayoutBoundaries) {
  struct Row {
    double value;
    const char* text;
  } rows[] = {
      {0.1, " 0.1"},                             // E = -1
      {0.01, " 0.01"},                           // E = -2: leading-zero form
      {1e-14, " 0.00000000000001"},              // E = -14, the last leading-zero form
      {1e-15, " 1.E-015"},                       // E = -15: exponent form
      {123456789012345.6, " 123456789012346."},  // E = 14 keeps no fraction digit
      {0.1234567890123456, " 0.123456789012346"},
      {999999999999999.6, " 1.E+015"},  // rounding carries out of d1
      {999999999999999.4, " 999999999999999."},
      {-1.25e-300, "-1.25E-300"},
      {1.7976931348623157e308, " 1.79769313486232E+308"},
      {std::numeric_limits<double>::denorm_min(), " 0"},  // subnormals count as zero
      {-0.0, " 0"},
      {std::numeric_limits<double>::infinity(), "+INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
      {std::numeric_limits<double>::quiet_NaN(), " NaN"},
  };
  for (const Row& r : rows) EXPECT_EQ(scientificText(r.value), r.text) << r.value;

  // A NaN pattern whose top fraction nibble is zero is shown as infinity.
  EXPECT_EQ(scientificText(std::bit_cast<double>(0x7FF0000000000001ull)), "+INF");
  // kAsDouble forces the exponent form even for values that would otherwise be written out, such
  // as 5.
  EXPECT_EQ(formatDouble(5, kAsDouble), "5.E+000");
  // An integer takes the same route: -12 becomes -1.2 times ten to the first.
  EXPECT_EQ(formatInteger(-12, kAsDouble | kPlain, 1), "-1.2E+001");
  // The comma flag has no effect here, since the exponent form has a single digit before the
  // point.
  EXPECT_EQ(formatInteger(1234567, kAsDouble | kCommas | kPlain, 1), "1.234567E+006");
}

// For doubles the dollar step brings the fraction to exactly two digits, by cutting or by adding
// zeros: 12.345 gives "$12.34" and 0.5 gives "$0.50". The sign goes before the dollar sign. So
// -1234567.891 loses its last digit, gets its commas and ends as "-$1,234,567.89".
TEST(NumberTextTest, DollarAndCommaSteps) {
  struct Row {
    double value;
    uint8_t numberFormat;
    const char* text;
  } rows[] = {
      {0, kFmtDollar, "$0.00"},
      {0.5, kFmtDollar, "$0.50"},
      {12.345, kFmtDollar, "$12.34"},  // cut, not rounded
      {-1234567.891, kFmtDollar | kFmtCommas, "-$1,234,567.89"},
      {1e14, kFmtDollar | kFmtCommas, "$100,000,000,000,000.00"},
      {0.001234, kFmtDollar, "$0.00"},
      {999, kFmtCommas, "999"},
      {-1000, kFmtCommas, "-1,000"},
      {0.0001234, kFmtCommas, "0.0001234"},
      // The exponent form keeps its digits and exponent under the dollar sign.
      {1.5e20, kFmtDollar | kFmtCommas, "$1.5E+020"},
      {-2.5e-20, kFmtDollar, "-$2.5E-020"},
      {1234.5, 0x01, "1234.5"},  // right-justify changes nothing in the text
  };
  for (const Row& r : rows) EXPECT_EQ(shown(r.value, r.numberFormat), r.text) << r.value;

  // Integers get the dollar sign and commas but no cents: 12345 shows as "$12,345", not
  // "$12,345.00".
  struct IntRow {
    int32_t value;
    uint8_t numberFormat;
    const char* text;
  } intRows[] = {
      {0, 0, "0"},
      {-7, 0, "-7"},
      {1234567, kFmtCommas, "1,234,567"},
      {-2147483647 - 1, kFmtCommas, "-2,147,483,648"},
      {12345, kFmtDollar, "$12345"},
      {12345, kFmtDollar | kFmtCommas, "$12,345"},
      {-5, kFmtDollar, "-$5"},
      {50, kFmtDollar, "$50"},
  };
  for (const IntRow& r : intRows) EXPECT_EQ(shownInt(r.value, r.numberFormat), r.text) << r.value;

  // Minimum digits count only with the dollar bit; at most 15.
  EXPECT_EQ(formatInteger(5, kPlain, 4), "5");
  // The minimum is met with leading zeros between the dollar sign and the number.
  EXPECT_EQ(formatInteger(5, kDollar, 4), "$0005");
  // The request for 40 digits is held to 15, here fourteen zeros and the 5; the sign and the
  // dollar sign are not counted.
  EXPECT_EQ(formatInteger(-5, kDollar, 40), "-$000000000000005");
  // A minimum of 0 still shows the digit.
  EXPECT_EQ(formatInteger(5, kDollar, 0), "$5");
}

// Guards against a formatting step that changes the amount, such as cents added without a point,
// which would turn 50 into 5000 on reading.
TEST(NumberTextTest, DollarIntegersReadBackUnchanged) {
  // Showing an integer and reading its text back must keep the value.
  for (uint8_t fmt : {uint8_t(kFmtDollar), uint8_t(kFmtDollar | kFmtCommas), uint8_t(kFmtCommas), uint8_t(0)}) {
    // Covers both int32 limits and the digit counts around which leading zeros and commas come in.
    for (int32_t v : {0, 1, -1, 9, -9, 10, 50, -50, 99, 100, 12345, -12345, 2147483647, -2147483647 - 1}) {
      EXPECT_EQ(readInt32(shownInt(v, fmt)), v) << int(fmt) << " " << v;
    }
    // The counter is an int so that it can pass 32767 and end the loop. Steps of 7 sample the
    // 16-bit range, from -32768 up to 32766.
    for (int v = -32768; v <= 32767; v += 7) { EXPECT_EQ(readInt16(shownInt(v, fmt)), v) << int(fmt); }
  }
}

// A number is an optional minus, digits with at most one point, and an exponent after e, E, d or
// D. Scanning stops at the first character that does not fit, so "-42abc" gives -42 and ends at 3.
// With no digit at all the value is 0 and the end is 0, even if a sign or point was seen.
TEST(NumberTextTest, ScanNumberSyntax) {
  struct Row {
    const char* text;
    double value;
    bool noNumber;
    // Offset of the first character not taken. For "-1.5e" it is 4, the exponent letter, although
    // that row reports no number.
    size_t end;
  } rows[] = {
      {"42", 42, false, 2},
      {"-42abc", -42, false, 3},
      {".5", 0.5, false, 2},
      {"5.", 5, false, 2},
      {"-.", 0, true, 0},
      {"", 0, true, 0},
      {"abc", 0, true, 0},
      {"1E+2", 100, false, 4},
      {"1d-2", 0.01, false, 4},
      {"2D2", 200, false, 3},
      {"1e1234", 1e123, false, 5},  // three exponent digits at most
      {"-1.5e", 15, true, 4},       // a letter without digits: the digits alone
      {"7.25e+", 725, true, 4},
      {"1e999", std::numeric_limits<double>::infinity(), false, 5},
      {"-1e999", -std::numeric_limits<double>::infinity(), false, 6},
      {"1e-999", 0, false, 6},
      {"0e999", 0, false, 5},
      {"1e-310", 0, false, 6},  // would be subnormal: counts as zero
      {"123456789012345678901234567890", 1.2345678901234568e29, false, 30},
  };
  for (const Row& r : rows) {
    NumberScan s = scanNumber(r.text);
    EXPECT_EQ(s.value, r.value) << r.text;
    EXPECT_EQ(s.noNumber, r.noNumber) << r.text;
    EXPECT_EQ(s.endOffset, r.end) << r.text;
  }
  // Exponent-form texts of tiny numbers read back although their digits
  // push the scaling power below -308.
  EXPECT_EQ(scanNumber("1.23456789012345E-295").value, 1.23456789012345e-295);
  // Close to the largest double, about 1.798e308, so scaling the digits must not overflow on the
  // way.
  EXPECT_EQ(scanNumber("1.5E+308").value, 1.5e308);
  // The sign bit is tested because -0.0 == 0.0 would hold even if the minus were lost.
  EXPECT_TRUE(std::signbit(scanNumber("-0").value));
  // The text ends at its NUL even when the view goes on.
  EXPECT_EQ(scanNumber(std::string_view("12\0"
                                        "34",
                                        5))
                .value,
            12);
}

// Dollar signs and commas are dropped before scanning, and one leading plus is passed over, which
// scanNumber itself would refuse. The second plus in "++5" therefore leaves no number, and the
// result is 0.
TEST(NumberTextTest, ReadNumberStripsMoneySigns) {
  EXPECT_EQ(readDouble("$1,234.50"), 1234.5);
  EXPECT_EQ(readDouble("-$0.25"), -0.25);
  EXPECT_EQ(readDouble("+$5"), 5);
  EXPECT_EQ(readDouble("++5"), 0);  // only one leading "+" is passed over
  // The integer readers parse a double first and then take its floor, so -7.1 becomes -8 and 1e20
  // stops at the int32 maximum.
  EXPECT_EQ(readInt32("-7.1"), -8);
  EXPECT_EQ(readInt32("1e20"), 2147483647);
  // 65536 is 0x10000, whose low 16 bits are zero; the 16-bit form wraps where the 32-bit form
  // above is limited.
  EXPECT_EQ(readInt16("65536"), 0);

  uint8_t bytes[8] = {};
  EXPECT_TRUE(ReadNumber("2.5", kNumberDouble, bytes));
  EXPECT_EQ(loadLE<double>(bytes), 2.5);
  // A double needs eight bytes, so a target of four is refused.
  EXPECT_FALSE(ReadNumber("2.5", kNumberDouble, std::span<uint8_t>(bytes, 4)));
  // Text is not a number kind, so it is refused even though the target is large enough.
  EXPECT_FALSE(ReadNumber("2.5", kValueText, bytes));
}

// The kind decides how many little-endian bytes are read. Bytes too few for the kind, or an
// unknown kind, give an empty text.
TEST(NumberTextTest, FormatNumberFromStoredBytes) {
  uint8_t v[8];
  storeLE<int32_t>(v, -1234);
  EXPECT_EQ(FormatNumber(std::span(v, 4), kNumberInt32, kCommas | kPlain, 1), "-1,234");
  storeLE<int16_t>(v, -2);
  EXPECT_EQ(FormatNumber(std::span(v, 2), kNumberInt16, kPlain, 1), "-2");
  storeLE<double>(v, 0.75);
  EXPECT_EQ(FormatNumber(v, kNumberDouble, kDollar, 1), "$0.75");
  // One byte short of a double.
  EXPECT_EQ(FormatNumber(std::span(v, 7), kNumberDouble, kPlain, 1), "");
  EXPECT_EQ(FormatNumber(v, 9, kPlain, 1), "");
}

// For numbers the second argument packs two settings: the conversion flags in the high byte and
// the minimum digits in the low byte.
TEST(NumberTextTest, ShowValueText) {
  uint8_t number[4];
  storeLE<int32_t>(number, 1234567);
  EXPECT_EQ(showValueText(kNumberInt32, uint16_t((kCommas | kPlain) << 8 | 1), number), "1,234,567");
  // Nine digits are asked for and 1234567 has seven, so two zeros are put in front.
  EXPECT_EQ(showValueText(kNumberInt32, uint16_t(kDollar << 8 | 9), number), "$001234567");

  // A carriage return, 13, ends the shown text before the NUL does, so the x behind it is left
  // out.
  const uint8_t text[] = {'A', 'b', ' ', 'c', 13, 'x', 0};
  EXPECT_EQ(showValueText(kValueText, 0, text), "Ab c");
  std::string longText(100, 'z');
  // These 100 bytes hold neither a CR nor a NUL, so the limit of 80 characters ends the text.
  EXPECT_EQ(showValueText(kValueText, 0, std::span(reinterpret_cast<const uint8_t*>(longText.data()), 100)),
            std::string(80, 'z'));
  // A kind that is neither a handled number nor text shows as nothing.
  EXPECT_EQ(showValueText(3, 0, text), "");
}

}  // namespace
}  // namespace tv::cards

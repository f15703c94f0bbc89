// Double arithmetic with its status byte, the integer conversions and the
// mathematical functions with their domains.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "cards/numbers.h"

namespace tv::cards {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Its square is 1e-400, below the smallest double, so the product row and the quotient 1e-200 /
// 1e200 both have to report Underflow with a zero result.
constexpr double kTiny = 1e-200;
const double kSubnormal = std::numeric_limits<double>::denorm_min();

// Exposes the bit pattern, because == cannot check these results: a NaN differs from itself, and
// -0.0 equals 0.0.
uint64_t bits(double x) { return std::bit_cast<uint64_t>(x); }

// Printed as a number in the failure messages, so 0 stands for Add and 3 for Divide.
enum class Op { Add, Subtract, Multiply, Divide };

// Each operation overwrites its first operand with the result and returns the status. An infinity
// from finite operands is Overflow, while a zero counts as Underflow only when the exact result is
// not zero: 2 + -2 and 0 * 5 are Done, 1e-200 * 1e-200 is not.
TEST(NumberArithmeticTest, ResultsAndStatus) {
  struct Row {
    Op op;
    double a, b;
    // Not compared in the Invalid rows, where the 0 is just a filler.
    double result;
    NumberStatus status;
  } rows[] = {
      {Op::Add, 1, 2, 3, NumberStatus::Done},
      {Op::Add, 2, -2, 0, NumberStatus::Done},  // an exact zero is done
      {Op::Add, 1e308, 1e308, kInf, NumberStatus::Overflow},
      {Op::Add, kInf, -kInf, 0, NumberStatus::Invalid},
      {Op::Add, 3, kSubnormal, 3, NumberStatus::Done},  // subnormals count as zero
      {Op::Subtract, 7, 2, 5, NumberStatus::Done},
      {Op::Subtract, -1e308, 1e308, -kInf, NumberStatus::Overflow},
      {Op::Multiply, 3, 4, 12, NumberStatus::Done},
      {Op::Multiply, kTiny, kTiny, 0, NumberStatus::Underflow},
      {Op::Multiply, 1e-300, 1e-10, 0, NumberStatus::Underflow},  // would be subnormal
      {Op::Multiply, 0, 5, 0, NumberStatus::Done},
      {Op::Multiply, 0, kInf, 0, NumberStatus::Invalid},
      {Op::Multiply, 1e200, 1e200, kInf, NumberStatus::Overflow},
      {Op::Divide, 1, 4, 0.25, NumberStatus::Done},
      {Op::Divide, 1, 0, kInf, NumberStatus::Overflow},
      {Op::Divide, -1, kSubnormal, -kInf, NumberStatus::Overflow},
      {Op::Divide, 0, 0, 0, NumberStatus::Invalid},
      {Op::Divide, kTiny, 1e200, 0, NumberStatus::Underflow},
      {Op::Divide, 5, kInf, 0, NumberStatus::Done},
  };
  for (const Row& r : rows) {
    // A working copy, since the operation replaces it and the messages below still need the row's
    // own operand.
    double a = r.a;
    NumberStatus s = r.op == Op::Add        ? addNumbers(a, r.b)
                     : r.op == Op::Subtract ? subtractNumbers(a, r.b)
                     : r.op == Op::Multiply ? multiplyNumbers(a, r.b)
                                            : divideNumbers(a, r.b);
    EXPECT_EQ(s, r.status) << r.a << " op" << int(r.op) << " " << r.b;
    // An Invalid result must be one fixed NaN pattern, so the bits are compared instead of the
    // values.
    if (r.status == NumberStatus::Invalid) {
      EXPECT_EQ(bits(a), kNotANumberBits);
    } else {
      EXPECT_EQ(a, r.result) << r.a << " op" << int(r.op) << " " << r.b;
    }
  }
}

// The conversion takes the floor, then limits it to the int32 range: -7.1 gives -8, even -1e-300
// gives -1, and 3e10 stops at 2147483647. NaN has no floor and gives 0.
TEST(NumberArithmeticTest, IntegerConversions) {
  struct Row {
    double value;
    int32_t integer;
  } rows[] = {
      {-1.5, -2},
      {2.5, 2},
      {7.9, 7},
      {-7.1, -8},
      {-0.0, 0},
      {-1e-300, -1},
      {3e10, 2147483647},
      {2147483647.9, 2147483647},
      {-2147483648.5, -2147483647 - 1},
      {-kInf, -2147483647 - 1},
      {kInf, 2147483647},
      {std::nan(""), 0},
  };
  for (const Row& r : rows) EXPECT_EQ(integerFromNumber(r.value), r.integer) << r.value;
  // The minimum is written as a subtraction because 2147483648 alone does not fit an int.
  EXPECT_EQ(numberFromInteger(-2147483647 - 1), -2147483648.0);
}

// The trigonometric functions take arguments whose magnitude is below 65536: 65535.5 is Done,
// 65536 and -65536 are Invalid. A logarithm of zero counts as Overflow with -infinity, a logarithm
// of a negative number as Invalid.
TEST(NumberArithmeticTest, FunctionsAndDomains) {
  struct Row {
    NumberFunction f;
    double x;
    double result;  // NaN: expect kNotANumber
    NumberStatus status;
  } rows[] = {
      {NumberFunction::Sine, M_PI / 2, 1, NumberStatus::Done},
      {NumberFunction::Sine, 65535.5, std::sin(65535.5), NumberStatus::Done},
      {NumberFunction::Sine, 65536, NAN, NumberStatus::Invalid},
      {NumberFunction::Cosine, -65536, NAN, NumberStatus::Invalid},
      {NumberFunction::Cosine, 0, 1, NumberStatus::Done},
      {NumberFunction::Tangent, M_PI / 4, std::tan(M_PI / 4), NumberStatus::Done},
      {NumberFunction::Tangent, kInf, NAN, NumberStatus::Invalid},
      {NumberFunction::Exponential, 1, M_E, NumberStatus::Done},
      {NumberFunction::Exponential, 710, kInf, NumberStatus::Overflow},
      {NumberFunction::Exponential, -746, 0, NumberStatus::Underflow},
      {NumberFunction::Exponential, -709, 0, NumberStatus::Underflow},  // subnormal result
      {NumberFunction::NaturalLog, M_E, 1, NumberStatus::Done},
      {NumberFunction::NaturalLog, -1, NAN, NumberStatus::Invalid},
      {NumberFunction::NaturalLog, 0, -kInf, NumberStatus::Overflow},
      {NumberFunction::NaturalLog, kInf, kInf, NumberStatus::Overflow},
      {NumberFunction::Log10, 1000, 3, NumberStatus::Done},
      {NumberFunction::Log10, 0, -kInf, NumberStatus::Overflow},
      {NumberFunction::Log10, -kInf, NAN, NumberStatus::Invalid},
      {NumberFunction::SquareRoot, 2, M_SQRT2, NumberStatus::Done},
      {NumberFunction::SquareRoot, 0, 0, NumberStatus::Done},
      {NumberFunction::SquareRoot, -4, NAN, NumberStatus::Invalid},
      {NumberFunction::SquareRoot, std::nan(""), NAN, NumberStatus::Invalid},
  };
  for (const Row& r : rows) {
    double x = r.x;
    // The function is chosen by a plain byte, so a caller can also pass a value outside the enum,
    // as the last check does.
    EXPECT_EQ(applyNumberFunction(uint8_t(r.f), x), r.status) << int(r.f) << " " << r.x;
    // The expected value picks the comparison. Infinities need their own branch because the
    // difference of two infinities is NaN, which no tolerance accepts.
    if (std::isnan(r.result)) {
      EXPECT_EQ(bits(x), kNotANumberBits) << int(r.f) << " " << r.x;
    } else if (std::isinf(r.result)) {
      EXPECT_EQ(x, r.result) << int(r.f) << " " << r.x;
    } else if (r.status == NumberStatus::Underflow) {
      // Zero bits mean exactly +0, so a subnormal left in x would fail; exp(-709) is about
      // 1.2e-308, below the smallest normal double.
      EXPECT_EQ(bits(x), 0u);
    } else {
      // The tolerance is relative, a little under two units of double precision, and shrinks to
      // nothing for a result of 0, so the square root of 0 must be exact.
      EXPECT_NEAR(x, r.result, std::fabs(r.result) * 4e-16) << int(r.f) << " " << r.x;
    }
  }
  double x = 1;
  // An unknown function number is answered like a domain error: Invalid, and the 1 in x is
  // replaced by the fixed NaN.
  EXPECT_EQ(applyNumberFunction(7, x), NumberStatus::Invalid);
  EXPECT_EQ(bits(x), kNotANumberBits);
}

// kPlain is present as long as the dollar bit 0x04 is not set. 0x07 sets all three format bits, so
// kDollar takes the place of kPlain there.
TEST(NumberArithmeticTest, ConversionFlagsFromNumberFormat) {
  EXPECT_EQ(conversionFlagsFor(0), conversion::kPlain);
  EXPECT_EQ(conversionFlagsFor(0x01), conversion::kRightJustify | conversion::kPlain);
  EXPECT_EQ(conversionFlagsFor(0x02), conversion::kCommas | conversion::kPlain);
  EXPECT_EQ(conversionFlagsFor(0x07), conversion::kRightJustify | conversion::kCommas | conversion::kDollar);
}

}  // namespace
}  // namespace tv::cards

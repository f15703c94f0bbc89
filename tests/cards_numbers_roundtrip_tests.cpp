// Showing a double and reading its text back gives the double to 15
// significant digits, over random doubles of every magnitude.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "cards/numbers.h"

namespace tv::cards {
namespace {

// Values whose 15-digit form leaves the normal range (just below DBL_MAX it
// rounds up to infinity, just above DBL_MIN down to a subnormal, which counts
// as zero) are left out.
bool roundTripsInRange(double x) {
  double m = std::fabs(x);
  return std::isfinite(x) && m >= 2.2250738585073e-308 && m <= 1.79769313486231e308;
}

TEST(NumberRoundTripTest, FormatThenReadKeepsFifteenDigits) {
  std::mt19937_64 rng(20261222);
  // Random bit patterns cover every exponent evenly; a second stream of
  // short decimals, which must come back exactly. The counts keep a
  // sanitized debug run within a few seconds.
  constexpr int kSamples = 1'200'000;
  const uint8_t flagSets[] = {conversion::kPlain, conversion::kPlain | conversion::kCommas};
  int checked = 0;
  for (int i = 0; i < kSamples; ++i) {
    double x = std::bit_cast<double>(rng());
    if (!roundTripsInRange(x)) continue;
    uint8_t flags = flagSets[i & 1];
    std::string text = formatDouble(x, flags);
    double y = readDouble(text);
    // Half a unit of the 15th digit, widened by the 17-digit first stage of
    // the rounding and by the reading's own half unit of the last place.
    ASSERT_LE(std::fabs(y - x), std::fabs(x) * 5.3e-15) << text;
    // The text of the value read back is the same text.
    ASSERT_EQ(formatDouble(y, flags), text);
    ++checked;
  }
  EXPECT_GT(checked, kSamples * 9 / 10);

  std::uniform_int_distribution<int64_t> mantissa(-999999999999999, 999999999999999);
  std::uniform_int_distribution<int> scale(0, 20);
  for (int i = 0; i < 100'000; ++i) {
    double x = double(mantissa(rng)) / std::pow(10.0, scale(rng));
    ASSERT_EQ(readDouble(formatDouble(x, conversion::kPlain)), x) << formatDouble(x, conversion::kPlain);
  }
}

TEST(NumberRoundTripTest, DollarTextsKeepCents) {
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int64_t> cents(-99999999999999, 99999999999999);
  for (int i = 0; i < 100'000; ++i) {
    double x = double(cents(rng)) / 100.0;
    std::string text = formatDouble(x, conversion::kDollar | conversion::kCommas);
    ASSERT_EQ(readDouble(text), x) << text;
  }
}

}  // namespace
}  // namespace tv::cards

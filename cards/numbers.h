#pragma once
// Numbers of the card engine: double arithmetic with its status byte, the
// conversions between the three number kinds, the mathematical functions,
// and the text form in which numbers are shown, edited and read back.
//
// Doubles are the platform's IEEE 754 doubles; decimal conversion is done by
// std::to_chars / std::from_chars, and only the layout of the digits is ours.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tv::cards {

// Value kinds of number objects (and of value references that hold numbers).
enum NumberKind : uint8_t {
  kNumberInt32 = 4,
  kNumberInt16 = 5,
  kNumberDouble = 6,
  kValueText = 7,  // not a number; accepted by showValueText
};

// Bytes a value of a number kind occupies; 0 for any other kind.
size_t numberKindSize(uint8_t kind);

// Status of a double operation. Nothing in the program reads it; it is
// returned so that callers and tests can see what happened.
enum class NumberStatus : uint8_t {
  Done = 0,       // also an exact zero result
  Underflow = 1,  // result 0
  Overflow = 2,   // result +-infinity
  Invalid = 3,    // result kNotANumber
};

// The not-a-number that invalid operations give: all 64 bits set.
double notANumber();
constexpr uint64_t kNotANumberBits = ~uint64_t(0);

// Whether the exponent field is zero: such values (subnormals too) count as zero.
bool countsAsZero(double x);

// Services 0 to 2: a := a op b. Subnormal operands count as zero.
NumberStatus addNumbers(double& a, double b);
NumberStatus subtractNumbers(double& a, double b);  // a + b with b's sign flipped
NumberStatus multiplyNumbers(double& a, double b);
NumberStatus divideNumbers(double& a, double b);

// Service 3.
double numberFromInteger(int32_t n);
// Service 4: floor(a), saturated to the 32-bit range. Not-a-number gives 0.
int32_t integerFromNumber(double a);

// The one-argument functions, by the code that number expressions use.
enum class NumberFunction : uint8_t {
  Sine = 0,
  Cosine = 1,
  Tangent = 2,
  Exponential = 3,  // e to the power x
  NaturalLog = 4,
  Log10 = 5,
  SquareRoot = 6,
};
constexpr uint8_t kNumberFunctionCount = 7;

// x := f(x). An unknown code leaves kNotANumber with status Invalid.
NumberStatus applyNumberFunction(uint8_t code, double& x);

// Conversion flags: the form in which an object's numberFormat reaches the
// formatter.
namespace conversion {
constexpr uint8_t kRightJustify = 0x02;  // changes nothing in the text
constexpr uint8_t kCommas = 0x04;
constexpr uint8_t kDollar = 0x08;
constexpr uint8_t kAsDouble = 0x10;  // integers shown as doubles, exponent form
constexpr uint8_t kPlain = 0x20;     // set whenever the dollar bit is clear
}  // namespace conversion

// numberFormat bits (0 right-justify, 1 commas, 2 dollar) -> conversion flags.
uint8_t conversionFlagsFor(uint8_t numberFormat);

// Service 5: the scientific layout, 15 significant digits, with its leading
// sign character (a blank for positive values and zero): " 123.45", "-2",
// " 1.5E+020", " 100000000000000.", " NaN", "+INF".
std::string scientificText(double value);

// FormatNumber for a double (kind 6).
std::string formatDouble(double value, uint8_t conversionFlags);
// FormatNumber for the integer kinds (a 16-bit value is passed sign-extended).
std::string formatInteger(int32_t value, uint8_t conversionFlags, int minimumDigits);

// FormatNumber: the value's stored bytes (little-endian, numberKindSize(kind)
// of them), its kind, the conversion flags and the minimum number of digits.
// At most 80 characters. Empty for another kind or too few bytes.
//
// Integers with the dollar bit are shown as whole dollars ("$12,345"), so that
// reading the text back with ReadNumber gives the same integer.
std::string FormatNumber(std::span<const uint8_t> value, uint8_t kind, uint8_t conversionFlags, int minimumDigits);

// Service 6: reads a number from the start of `text` (which ends at its
// first NUL or at its size).
struct NumberScan {
  double value = 0;
  size_t endOffset = 0;  // position after the number; 0 when no digit was read
  bool noNumber = true;  // no digit, or an exponent letter without digits
};
NumberScan scanNumber(std::string_view text);

// ReadNumber: "$" and "," removed, one leading "+" passed over, the rest read
// with scanNumber; integer kinds are then rounded toward minus infinity and
// kind 5 keeps the low 16 bits. A text that is no number reads as 0.
double readDouble(std::string_view text);
int32_t readInt32(std::string_view text);
int16_t readInt16(std::string_view text);
// Writes the value of `kind` into `value` (numberKindSize(kind) bytes,
// little-endian). False, writing nothing, for another kind or a short span.
bool ReadNumber(std::string_view text, uint8_t kind, std::span<uint8_t> value);

// The text that the show-value service (17h) draws: kinds 4 to 6 formatted
// with the option word's high byte as conversion flags and its low byte as
// the minimum digits; kind 7 the text up to its first character of code 13 or
// less, at most 80 characters. Empty for other kinds. Drawing it at a cell or
// pixel position is the card engine's.
std::string showValueText(uint8_t kind, uint16_t options, std::span<const uint8_t> value);

}  // namespace tv::cards

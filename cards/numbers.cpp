/*
 * Does double arithmetic under fixed conventions and turns numbers into text and back. The four
 * operations pass their operands through operand and their raw result through settle, which
 * replaces not-a-numbers and tiny values and picks the status. For display, toScientific reduces a
 * double to 15 digits and an exponent, layout places the point, and formatDouble adds cents, "$"
 * and commas in that order. Reading goes the other way: stripMoney drops the decoration,
 * scanNumber builds a double, and the integer kinds are derived from that double. No state is kept
 * between calls.
 */
#include "cards/numbers.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "cards/card_record.h"
#include "platform/bytes.h"

namespace tv::cards {
namespace {

constexpr uint64_t kExponentMask = 0x7FF0000000000000ull;
constexpr uint64_t kSignMask = 0x8000000000000000ull;
constexpr uint64_t kTopNibbleMask = 0x000F000000000000ull;

uint64_t bitsOf(double x) { return std::bit_cast<uint64_t>(x); }

double zeroLike(double x) { return (bitsOf(x) & kSignMask) ? -0.0 : 0.0; }

// Subnormal operands count as zero, keeping their sign.
double operand(double x) { return countsAsZero(x) ? zeroLike(x) : x; }

// Brings a raw IEEE result to the program's conventions and names its status.
// `underflowIfZero`: a zero result stands for a value too small to hold
// rather than an exact zero.
NumberStatus settle(double& r, bool underflowIfZero) {
  // Any not-a-number is replaced by the one fixed bit pattern, so results do not depend on which
  // pattern the processor produced.
  if (std::isnan(r)) {
    r = notANumber();
    return NumberStatus::Invalid;
  }
  // An infinity stays in r with its sign. This also covers a nonzero number divided by zero and
  // operands that were infinite already.
  if (std::isinf(r)) return NumberStatus::Overflow;
  if (!countsAsZero(r)) return NumberStatus::Done;
  // The shift drops the sign bit, so +0 and -0 both pass as exact zeros. An exact zero keeps its
  // sign, while an underflow is set to +0.
  bool exactZero = (bitsOf(r) << 1) == 0;
  if (exactZero && !underflowIfZero) return NumberStatus::Done;
  r = 0.0;
  return NumberStatus::Underflow;
}

}  // namespace

size_t numberKindSize(uint8_t kind) {
  switch (kind) {
    case kNumberInt32: return 4;
    case kNumberInt16: return 2;
    case kNumberDouble: return 8;
    default: return 0;
  }
}

double notANumber() { return std::bit_cast<double>(kNotANumberBits); }

bool countsAsZero(double x) { return (bitsOf(x) & kExponentMask) == 0; }

NumberStatus addNumbers(double& a, double b) {
  a = operand(a) + operand(b);
  return settle(a, false);
}

NumberStatus subtractNumbers(double& a, double b) {
  // Flipping the sign bit turns the subtraction into an addition, so the operand and status rules
  // are kept in addNumbers alone.
  return addNumbers(a, std::bit_cast<double>(bitsOf(b) ^ kSignMask));
}

NumberStatus multiplyNumbers(double& a, double b) {
  double x = operand(a), y = operand(b);
  a = x * y;
  // Two nonzero factors cannot have a true product of zero, so a zero here means the result was
  // too small: 1e-200 * 1e-200 gives Underflow, 0 * 5 gives Done.
  return settle(a, x != 0.0 && y != 0.0);
}

NumberStatus divideNumbers(double& a, double b) {
  double x = operand(a), y = operand(b);
  a = x / y;
  // A finite number divided by infinity is an exact zero and must not count as underflow. 0 / 0
  // arrives in settle as a not-a-number and becomes Invalid.
  return settle(a, x != 0.0 && !std::isinf(y));
}

double numberFromInteger(int32_t n) { return double(n); }

int32_t integerFromNumber(double a) {
  if (std::isnan(a)) return 0;
  // operand comes before floor because a negative subnormal would otherwise be floored to -1
  // instead of 0. Ordinary negatives go down: -2.5 gives -3.
  double f = std::floor(operand(a));
  // The limits are tested on the double because converting an out-of-range double to int32_t is
  // undefined behaviour. Infinities end at the limits too.
  if (f >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (f <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return int32_t(f);
}

NumberStatus applyNumberFunction(uint8_t code, double& x) {
  double v = operand(x);
  if (std::isnan(v) || code >= kNumberFunctionCount) {
    x = notANumber();
    return NumberStatus::Invalid;
  }
  auto invalid = [&x] {
    x = notANumber();
    return NumberStatus::Invalid;
  };
  const NumberFunction f = NumberFunction(code);
  switch (f) {
    case NumberFunction::Sine:
    case NumberFunction::Cosine:
    case NumberFunction::Tangent:
      // Written as a negated "less than"; angles from 65536 upward in size, infinities included,
      // are refused rather than computed.
      if (!(std::fabs(v) < 65536.0)) return invalid();
      x = f == NumberFunction::Sine ? std::sin(v) : f == NumberFunction::Cosine ? std::cos(v) : std::tan(v);
      return settle(x, false);
    // The exponential has no true zero for a finite argument, so a zero result is reported as
    // Underflow.
    case NumberFunction::Exponential: x = std::exp(v); return settle(x, true);
    case NumberFunction::NaturalLog:
    case NumberFunction::Log10:
      if (v < 0) return invalid();
      if (v == 0) {
        x = -std::numeric_limits<double>::infinity();
        return NumberStatus::Overflow;
      }
      x = f == NumberFunction::NaturalLog ? std::log(v) : std::log10(v);
      return settle(x, false);
    case NumberFunction::SquareRoot:
      if (v < 0) return invalid();
      // The separate zero case makes the root of -0 come out as +0, where std::sqrt would keep the
      // minus sign.
      x = v == 0 ? 0.0 : std::sqrt(v);
      return settle(x, false);
  }
  return invalid();
}

uint8_t conversionFlagsFor(uint8_t numberFormat) {
  uint8_t flags = 0;
  if (numberFormat & NumberFormat::kRightJustify) flags |= conversion::kRightJustify;
  if (numberFormat & NumberFormat::kCommas) flags |= conversion::kCommas;
  // Exactly one of kDollar and kPlain is set. As kPlain also makes formatInteger ignore the
  // minimum digits, flags built here pad integers with zeros only together with the dollar sign.
  if (numberFormat & NumberFormat::kDollarSign) flags |= conversion::kDollar;
  else flags |= conversion::kPlain;
  return flags;
}

// ---------------------------------------------------------------------------
// Text form

namespace {

enum class Special { None, NotANumber, PlusInfinity, MinusInfinity };

// A double as a sign, 15 significant digits d1..d15 and a decimal exponent E:
// value = d1.d2...d15 x 10^E.
struct Scientific {
  Special special = Special::None;
  char sign = ' ';
  std::array<char, 15> digits{};
  int exponent = 0;
};

// Splits a double into the parts that layout arranges. Specials return before any digit is made,
// and both zeros give fifteen "0" digits with a blank sign, so -0 is shown without a minus.
Scientific toScientific(double value) {
  Scientific s;
  uint64_t bits = bitsOf(value);
  if ((bits & kExponentMask) == kExponentMask) {
    // Only the top four fraction bits are looked at to tell a not-a-number from an infinity;
    // kNotANumberBits has them set.
    if (bits & kTopNibbleMask) s.special = Special::NotANumber;
    else s.special = (bits & kSignMask) ? Special::MinusInfinity : Special::PlusInfinity;
    return s;
  }
  if (countsAsZero(value)) {
    s.digits.fill('0');
    return s;
  }
  if (bits & kSignMask) s.sign = '-';
  // Seventeen correctly rounded digits first, then rounded half up at the
  // sixteenth: the two stages are what the stored texts were made with.
  char buf[40];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 16);
  // buf: d '.' 16 digits 'e' sign exponent-digits
  char d17[17];
  d17[0] = buf[0];
  std::memcpy(d17 + 1, buf + 2, 16);
  int exponent = 0;
  // std::from_chars accepts a "-" but no "+", so a plus sign is stepped over first.
  std::from_chars(buf + 19 + (buf[19] == '+' ? 1 : 0), res.ptr, exponent);
  std::memcpy(s.digits.data(), d17, 15);
  // Only the sixteenth digit decides; the seventeenth is dropped. 0.3 arrives as
  // 2.9999999999999999e-01, the carry runs through the nines, and the digits become 3 and fourteen
  // zeros.
  if (d17[15] >= '5') {
    int i = 14;
    while (i >= 0 && s.digits[i] == '9') s.digits[i--] = '0';
    if (i >= 0) {
      ++s.digits[i];
    } else {
      // Reached when all fifteen digits were 9 and have turned to 0: the value is now the next
      // power of ten, so the exponent grows by one.
      s.digits[0] = '1';
      ++exponent;
    }
  }
  s.exponent = exponent;
  return s;
}

// Builds a short text in place; the longest layout is 22 characters.
struct TextBuffer {
  char chars[40];
  size_t length = 0;
  void put(char c) { chars[length++] = c; }
  void put(const char* p, size_t n) {
    std::memcpy(chars + length, p, n);
    length += n;
  }
  // Digits with their trailing zeros left off.
  void putTrimmed(const char* digits, size_t count) {
    while (count > 0 && digits[count - 1] == '0') --count;
    put(digits, count);
  }
  std::string text() const { return std::string(chars, length); }
};

std::string specialText(Special sp) {
  switch (sp) {
    case Special::NotANumber: return " NaN";
    case Special::PlusInfinity: return "+INF";
    case Special::MinusInfinity: return "-INF";
    case Special::None: break;
  }
  return {};
}

// The layout of service 5. `exponentForm` forces the exponent form.
std::string layout(const Scientific& s, bool exponentForm, bool* usedExponentForm = nullptr) {
  if (usedExponentForm) *usedExponentForm = false;
  if (s.special != Special::None) return specialText(s.special);
  const int e = s.exponent;
  const char* d = s.digits.data();
  TextBuffer out;
  out.put(s.sign);
  // With exponent e, the first e + 1 digits stand before the point: digits 12345 and e = 2 give
  // "123.45". For e = -1 a single "0" stands there and all fifteen digits follow the point.
  if (!exponentForm && e >= -1 && e <= 14) {
    if (e == -1) out.put('0');
    else out.put(d, size_t(e) + 1);
    out.put('.');
    if (e == 14) return out.text();  // no fraction digit left; the "." stays
    out.putTrimmed(d + e + 1, size_t(14 - e));
    // A whole number has no fraction digit left after trimming, so its point is taken back.
    if (out.chars[out.length - 1] == '.') --out.length;
    return out.text();
  }
  // The point is followed by -e - 1 zeros, so e = -3 with digit 5 gives "0.005". At e = -14 the
  // text can reach 1 + 2 + 13 + 15 = 31 characters, which TextBuffer::chars has to hold.
  if (!exponentForm && e >= -14 && e <= -2) {
    out.put("0.", 2);
    for (int i = 0; i < -e - 1; ++i) out.put('0');
    out.putTrimmed(d, 15);
    return out.text();
  }
  // Reached for exponents outside -14 to 14, or when the caller forces this form. The point stays
  // even without fraction digits, so 1e20 gives " 1.E+020".
  if (usedExponentForm) *usedExponentForm = true;
  out.put(d[0]);
  out.put('.');
  out.putTrimmed(d + 1, 14);
  out.put('E');
  out.put(e < 0 ? '-' : '+');
  int magnitude = e < 0 ? -e : e;
  out.put(char('0' + magnitude / 100));
  out.put(char('0' + magnitude / 10 % 10));
  out.put(char('0' + magnitude % 10));
  return out.text();
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "$" after a leading "-" or at the front.
void insertDollar(std::string& text) {
  // The amount keeps its minus in front: "-5" becomes "-$5".
  size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
  text.insert(at, 1, '$');
}

// A "," before every group of three digits of the integer part.
void insertCommas(std::string& text) {
  size_t point = text.find('.');
  size_t end = point == std::string::npos ? text.size() : point;
  size_t start = end;
  while (start > 0 && isDigit(text[start - 1])) --start;
  // Going from right to left keeps the positions still to be visited unchanged. "-1234567.8" gets
  // a comma at 5 and then at 2, giving "-1,234,567.8".
  for (size_t pos = end; pos > start + 3;) {
    pos -= 3;
    text.insert(pos, 1, ',');
  }
}

bool dollarStepApplies(uint8_t flags) {
  // kAsDouble and kPlain both outrank the dollar bit, so a caller that sets them together with it
  // gets no "$".
  return (flags & conversion::kDollar) && !(flags & (conversion::kAsDouble | conversion::kPlain));
}

}  // namespace

std::string scientificText(double value) { return layout(toScientific(value), false); }

std::string formatDouble(double value, uint8_t flags) {
  bool exponentForm = false;
  std::string text = layout(toScientific(value), (flags & conversion::kAsDouble) != 0, &exponentForm);
  const bool dollar = dollarStepApplies(flags);
  // Cents only for the fixed forms: cutting an exponent form's digits would
  // change the value that is read back from it.
  if (dollar && !exponentForm) {
    size_t point = text.find('.');
    if (point == std::string::npos) {
      text += '.';
      point = text.size() - 1;
    }
    // Digits behind the cents are cut off, not rounded: 1234.567 becomes "1234.56", and with both
    // flags "$1,234.56". The loop below pads short fractions, so 5 becomes "5.00".
    text.resize(point + 1 + std::min<size_t>(2, text.size() - point - 1));
    while (text.size() < point + 3) text += '0';
  }
  // The blank sign has to go before the "$" is inserted, as insertDollar looks only at the first
  // character. It would also stop scanNumber, which skips no blanks.
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  // The cents step above has already put the "." before the last two digits.
  if (dollar) insertDollar(text);
  // Commas come last: insertCommas walks back over digits only, so a "$" or "-" in front ends the
  // group count.
  if ((flags & conversion::kCommas) && !(flags & conversion::kAsDouble)) insertCommas(text);
  return text;
}

std::string formatInteger(int32_t value, uint8_t flags, int minimumDigits) {
  if (flags & conversion::kAsDouble) return formatDouble(numberFromInteger(value), flags);
  int digitsWanted = minimumDigits;
  if (digitsWanted <= 0 || (flags & conversion::kPlain)) digitsWanted = 1;
  if (digitsWanted > 15) digitsWanted = 15;
  // Widening to 64 bits first lets the smallest int32_t be negated without overflow.
  int64_t magnitude = value < 0 ? -int64_t(value) : int64_t(value);
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, magnitude);
  size_t count = size_t(res.ptr - buf);
  std::string text;
  if (value < 0) text += '-';
  // The zeros go between the sign and the digits: -42 with 5 digits gives "-00042". The dollar
  // sign and commas added afterwards make it "-$00,042".
  if (count < size_t(digitsWanted)) text.append(size_t(digitsWanted) - count, '0');
  text.append(buf, count);
  // Whole dollars: no cents point, so that the text reads back as the same
  // integer (integer fields refuse a typed ".").
  if (dollarStepApplies(flags)) insertDollar(text);
  if (flags & conversion::kCommas) insertCommas(text);
  return text;
}

std::string FormatNumber(std::span<const uint8_t> value, uint8_t kind, uint8_t flags, int minimumDigits) {
  size_t need = numberKindSize(kind);
  if (need == 0 || value.size() < need) return {};
  switch (kind) {
    case kNumberInt32: return formatInteger(loadLE<int32_t>(value.data()), flags, minimumDigits);
    case kNumberInt16: return formatInteger(loadLE<int16_t>(value.data()), flags, minimumDigits);
    default: return formatDouble(loadLE<double>(value.data()), flags);
  }
}

// Collects the digits without their point, works out the power of ten that puts it back, and lets
// std::from_chars convert both at once. "12.50" becomes 1250e-2, and "1.5E+020" becomes 15e19.
// Blanks and a leading "+" are not skipped, so a text starting with one holds no number.
NumberScan scanNumber(std::string_view text) {
  size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  const char* t = text.data();
  const size_t size = text.size();
  NumberScan scan;
  size_t pos = 0;
  bool negative = false;
  if (pos < size && t[pos] == '-') {
    negative = true;
    ++pos;
  }
  // The digits without the point, then room for "e" and the scaling power.
  std::string buffer(size + 24, '\0');
  char* digits = buffer.data();
  size_t digitCount = 0;
  long long fractionDigits = 0;
  bool seenPoint = false;
  for (; pos < size; ++pos) {
    char c = t[pos];
    if (isDigit(c)) {
      digits[digitCount++] = c;
      if (seenPoint) ++fractionDigits;
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else {
      // A second point ends the number like any other foreign character: "1.2.3" reads as 1.2 with
      // endOffset 3.
      break;
    }
  }
  if (digitCount == 0) return scan;  // value 0, no number

  int exponent = 0;
  if (pos < size && (t[pos] == 'E' || t[pos] == 'e' || t[pos] == 'D' || t[pos] == 'd')) {
    size_t p = pos + 1;
    bool expNegative = false;
    if (p < size && (t[p] == '+' || t[p] == '-')) expNegative = t[p++] == '-';
    int count = 0;
    // At most three exponent digits are taken. "1E1234" reads as 1E123, and endOffset points at
    // the 4.
    for (; count < 3 && p < size && isDigit(t[p]); ++count, ++p) exponent = exponent * 10 + (t[p] - '0');
    if (count == 0) {
      // The letter promised an exponent: no number, and the digits alone as
      // a whole number.
      std::from_chars(digits, digits + digitCount, scan.value);
      scan.endOffset = pos;
      return scan;
    }
    if (expNegative) exponent = -exponent;
    pos = p;
  }
  scan.noNumber = false;
  scan.endOffset = pos;

  size_t first = 0;
  while (first < digitCount && digits[first] == '0') ++first;
  double value = 0;
  if (first < digitCount) {
    long long power = exponent - fractionDigits;
    char* end = digits + digitCount;
    *end++ = 'e';
    end = std::to_chars(end, buffer.data() + buffer.size(), power).ptr;
    auto res = std::from_chars(digits + first, end, value);
    // std::from_chars leaves value untouched when the result is out of range, so the position of
    // the leading digit decides: 1E999 gives infinity, 1E-999 gives zero.
    if (res.ec == std::errc::result_out_of_range) {
      // Beyond the double range: infinity above, zero below.
      long long leadingExponent = power + (long long)(digitCount - first) - 1;
      value = leadingExponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    if (countsAsZero(value)) value = 0.0;
  }
  scan.value = negative ? -value : value;
  return scan;
}

namespace {

// The text without "$" and ",", and without one leading "+".
std::string stripMoney(std::string_view text) {
  std::string cleaned(text.size(), '\0');
  char* out = cleaned.data();
  size_t n = 0;
  for (char c : text) {
    if (c == '\0') break;
    if (c != '$' && c != ',') out[n++] = c;
  }
  size_t start = n > 0 && out[0] == '+' ? 1 : 0;
  cleaned.resize(n);
  if (start) cleaned.erase(0, 1);
  return cleaned;
}

}  // namespace

double readDouble(std::string_view text) { return scanNumber(stripMoney(text)).value; }

int32_t readInt32(std::string_view text) { return integerFromNumber(readDouble(text)); }

// The value is first limited to 32 bits and then cut to 16. 70000 gives 4464, and 3000000000 is
// limited to 2147483647, whose low 16 bits read as -1.
int16_t readInt16(std::string_view text) { return int16_t(uint16_t(uint32_t(readInt32(text)) & 0xFFFF)); }

// The result tells only whether the kind and the span fit. A text without any digit stores 0 and
// still returns true.
bool ReadNumber(std::string_view text, uint8_t kind, std::span<uint8_t> value) {
  size_t need = numberKindSize(kind);
  if (need == 0 || value.size() < need) return false;
  switch (kind) {
    case kNumberInt32: storeLE<int32_t>(value.data(), readInt32(text)); break;
    case kNumberInt16: storeLE<int16_t>(value.data(), readInt16(text)); break;
    default: storeLE<double>(value.data(), readDouble(text)); break;
  }
  return true;
}

std::string showValueText(uint8_t kind, uint16_t options, std::span<const uint8_t> value) {
  // For options 0x0C05 the high byte 0x0C asks for commas and dollar, and the low byte for 5
  // digits, so the integer 1234 is shown as "$01,234".
  if (numberKindSize(kind) != 0) return FormatNumber(value, kind, uint8_t(options >> 8), options & 0xFF);
  if (kind != kValueText) return {};
  std::string text;
  for (size_t i = 0; i < value.size() && i < 80 && value[i] > 13; ++i) text += char(value[i]);
  return text;
}

}  // namespace tv::cards

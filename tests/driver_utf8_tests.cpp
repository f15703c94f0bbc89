// UTF-8 decoding of script text, typed text and font tables: malformed bytes
// become U+FFFD one byte at a time, so the text after them is still read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/utf8.h"

namespace tv::driver {
namespace {

std::vector<char32_t> decodeAll(std::string_view text) {
  std::vector<char32_t> out;
  for (size_t at = 0; at < text.size();) out.push_back(decodeUtf8(text, at));
  return out;
}

TEST(Utf8, WellFormedAndMalformedSequences) {
  constexpr char32_t R = kReplacementCharacter;
  struct Case {
    const char* name;
    std::string text;
    std::vector<char32_t> decoded;
  };
  const Case cases[] = {
      {"ascii and every length", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {'a', 0xE9, 0x20AC, 0x1F600}},
      {"stray continuation byte", "\xA2z", {R, 'z'}},
      {"cut off at the end", "a\xE2\x82", {'a', R, R}},
      {"continuation missing", "\xC3z", {R, 'z'}},
      {"overlong NUL", std::string("\xC0\x80", 2), {R, R}},
      {"overlong three bytes", "\xE0\x80\xAF", {R, R, R}},
      {"surrogate", "\xED\xA0\x80", {R, R, R}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
      {"no such lead byte", "\xF8\xFF", {R, R}},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeAll(c.text), c.decoded) << c.name;
}

TEST(Utf8, EncodingRoundTrips) {
  for (char32_t u : {char32_t(0x41), char32_t(0xE9), char32_t(0x7FF), char32_t(0x800), char32_t(0x2591),
                     char32_t(0xFFFF), char32_t(0x10000), char32_t(0x10FFFF)}) {
    std::string s;
    appendUtf8(s, u);
    EXPECT_EQ(decodeAll(s), std::vector<char32_t>{u}) << std::hex << uint32_t(u);
  }
}

}  // namespace
}  // namespace tv::driver

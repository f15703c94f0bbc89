#pragma once
// UTF-8 in both directions. Header-only, so the build-time glyph generator
// (which cannot link the driver it generates tables for) shares it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tv::driver {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the character at `at` (< text.size()) and moves `at` past it. A
// byte that does not start a well-formed character (a stray continuation
// byte, a cut-off or overlong sequence, a surrogate, a value above U+10FFFF)
// gives U+FFFD and moves one byte on, so the next byte is looked at afresh.
inline char32_t decodeUtf8(std::string_view text, size_t& at) {
  const uint8_t lead = uint8_t(text[at]);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  const int extra = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
  if (extra == 0 || text.size() - at <= size_t(extra)) {
    ++at;
    return kReplacementCharacter;
  }
  char32_t u = lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const uint8_t c = uint8_t(text[at + size_t(k)]);
    if ((c & 0xC0) != 0x80) {
      ++at;
      return kReplacementCharacter;
    }
    u = u << 6 | (c & 0x3F);
  }
  constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (u < kLeast[extra] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
    ++at;
    return kReplacementCharacter;
  }
  at += size_t(extra) + 1;
  return u;
}

inline void appendUtf8(std::string& s, char32_t u) {
  if (u < 0x80) {
    s += char(u);
  } else if (u < 0x800) {
    s += char(0xC0 | (u >> 6));
    s += char(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    s += char(0xE0 | (u >> 12));
    s += char(0x80 | ((u >> 6) & 0x3F));
    s += char(0x80 | (u & 0x3F));
  } else {
    s += char(0xF0 | (u >> 18));
    s += char(0x80 | ((u >> 12) & 0x3F));
    s += char(0x80 | ((u >> 6) & 0x3F));
    s += char(0x80 | (u & 0x3F));
  }
}

}  // namespace tv::driver

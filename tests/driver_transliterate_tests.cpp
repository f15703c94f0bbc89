// Characters the code page lacks in their nearest form, as import
// --transliterate, paste and typing bring them in.
#include <gtest/gtest.h>

#include <string>

#include "driver/transliterate.h"

namespace {

using tv::driver::cp437Typed;
using tv::driver::transliterateForCp437;

TEST(Transliterate, EachCharacterTheCodePageLacksBecomesItsNearestForm) {
  struct Case {
    const char* in;
    const char* out;
    size_t changed;
  } cases[] = {
      {"plain ASCII, tab\tand line\nbreak", "plain ASCII, tab\tand line\nbreak", 0},
      {"Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m \xC3\xA9\xC3\xBC\xC3\xB1\xC3\x9F\xCE\xB1",
       "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m \xC3\xA9\xC3\xBC\xC3\xB1\xC3\x9F\xCE\xB1", 0},
      {"S\xC3\xA3o Paulo", "Sao Paulo", 1},  // ã
      {"\xE2\x82\xAC"
       "5",
       "EUR5", 1},  // €
      {"\xC3\x98resund \xC4\xB1 \xC5\xBC \xC5\x88 \xC4\x81", "Oresund i z n a", 5},
      {"\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       "L\xC3\xB3"
       "dz",
       2},                                                              // Łódź: ó is in the code page
      {"\xD0\x9F\xD1\x91\xD1\x82\xD1\x80", "P\xC3\xABtr", 4},           // Пётр: ë is in the code page
      {"\xCE\x95\xCE\xBB\xCE\xAD\xCE\xBD\xCE\xB7", "El\xC3\xA9ne", 5},  // Ελένη
      {"\xE6\x9D\xB1\xE4\xBA\xAC", "??", 2},                            // 東京
      {"ok \xF0\x9F\x98\x80", "ok ?", 1},                               // an emoji
      {"e\xCC\x81", "\xC3\xA9", 0},                                     // e and a combining accent: é
      {"bad \xFF byte", "bad ? byte", 1},
  };
  for (const Case& c : cases) {
    size_t changed = 99;
    EXPECT_EQ(transliterateForCp437(c.in, &changed), c.out) << c.in;
    EXPECT_EQ(changed, c.changed) << c.in;
  }
}

TEST(Transliterate, ATypedCharacterComesAsTheCodePageCharactersOfItsForm) {
  EXPECT_EQ(cp437Typed(U'a'), "a");
  EXPECT_EQ(cp437Typed(U'\u00E9'), "\x82");  // é is the code page's own
  EXPECT_EQ(cp437Typed(U'\u20AC'), "EUR");
  EXPECT_EQ(cp437Typed(U'\u6771'), "?");
}

}  // namespace

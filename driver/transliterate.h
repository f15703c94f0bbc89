#pragma once
// Text from outside the cards (typed, pasted, imported) brought into code
// page 437 by its nearest form, for the characters the code page lacks.
#include <cstddef>
#include <string>
#include <string_view>

namespace tv::driver {

// `utf8` with every character the code page has kept as it is (ASCII, its
// control characters included, and é, ü, ñ, å, ß, α ...) and each other one
// replaced by its nearest code page text from ICU's transliterators: accents
// dropped (ã → a, Ø → O, ı → i), Greek and Cyrillic in Latin letters, € as
// EUR, and "?" where there is none (Chinese, emoji). UTF-8 in, UTF-8 out;
// a byte that is not UTF-8 becomes "?" too. `changed`, when given, counts
// the characters replaced, `unmatched` those of them that became "?".
std::string transliterateForCp437(std::string_view utf8, size_t* changed = nullptr, size_t* unmatched = nullptr);

// A typed character as the code page 437 characters it comes in as: itself
// when the code page has it, else its nearest form ("€" gives "EUR").
std::string cp437Typed(char32_t character);

}  // namespace tv::driver

#include "driver/transliterate.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <memory>

#include "driver/glyphs.h"
#include "driver/utf8.h"

namespace tv::driver {

namespace {

bool inCodePage(char32_t u) { return u < 0x80 || cp437FromUnicode(u) >= 0; }

// ICU's tables, made once on first use (loading them takes a while, and most
// text never needs them). Null when ICU cannot make them: every character
// outside the code page is then "?".
struct Tables {
  std::unique_ptr<icu::Transliterator> toLatin, toAscii;
  const icu::Normalizer2* composed = nullptr;
  Tables() {
    UErrorCode status = U_ZERO_ERROR;
    toLatin.reset(icu::Transliterator::createInstance("Any-Latin", UTRANS_FORWARD, status));
    if (U_FAILURE(status)) toLatin.reset();
    status = U_ZERO_ERROR;
    toAscii.reset(icu::Transliterator::createInstance("Latin-ASCII", UTRANS_FORWARD, status));
    if (U_FAILURE(status)) toAscii.reset();
    status = U_ZERO_ERROR;
    composed = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) composed = nullptr;
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

// Scripts whose letters have a Latin transliteration the reader expects; the
// common script holds punctuation and symbols (—, “, €), inherited the
// combining accents.
bool transliterable(char32_t u) {
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(UChar32(u), &status);
  if (U_FAILURE(status)) return false;
  return script == USCRIPT_LATIN || script == USCRIPT_GREEK || script == USCRIPT_CYRILLIC || script == USCRIPT_COMMON ||
         script == USCRIPT_INHERITED;
}

// Symbols the ASCII transliteration leaves alone but a reader knows by letters.
const char* lettersFor(char32_t u) {
  switch (u) {
    case U'€': return "EUR";
    default: return nullptr;
  }
}

void appendNearest(std::string& out, char32_t u, const Tables& t) {
  if (const char* letters = lettersFor(u)) {
    out += letters;
    return;
  }
  if (t.toAscii) {
    icu::UnicodeString s{UChar32(u)};
    t.toAscii->transliterate(s);
    std::string ascii;
    s.toUTF8String(ascii);
    bool fits = true;
    for (size_t at = 0; at < ascii.size() && fits;) fits = inCodePage(decodeUtf8(ascii, at));
    if (fits) {
      out += ascii;
      return;
    }
  }
  out.push_back('?');
}

// A run of characters outside the code page, none of them "?" already.
void transliterateRun(std::string& out, const std::u32string& run, const Tables& t) {
  std::string utf8;
  for (char32_t u : run) appendUtf8(utf8, u);
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(utf8);
  if (t.toLatin) t.toLatin->transliterate(s);
  std::string latin;
  s.toUTF8String(latin);
  // Whatever the Latin form holds that the code page has stays (ë of Пётр).
  for (size_t at = 0; at < latin.size();) {
    const char32_t u = decodeUtf8(latin, at);
    if (inCodePage(u)) appendUtf8(out, u);
    else appendNearest(out, u, t);
  }
}

}  // namespace

std::string transliterateForCp437(std::string_view utf8, size_t* changed, size_t* unmatched) {
  size_t ascii = 0;
  while (ascii < utf8.size() && uint8_t(utf8[ascii]) < 0x80) ++ascii;
  if (changed) *changed = 0;
  if (unmatched) *unmatched = 0;
  if (ascii == utf8.size()) return std::string(utf8);

  // A decomposed é (e and a combining accent) is the code page's é.
  const Tables& t = tables();
  std::string text(utf8);
  if (t.composed) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString composed = t.composed->normalize(icu::UnicodeString::fromUTF8(utf8), status);
    if (U_SUCCESS(status)) {
      text.clear();
      composed.toUTF8String(text);
    }
  }
  std::string out;
  std::u32string run;
  size_t replaced = 0, questions = 0;
  auto flush = [&] {
    if (run.empty()) return;
    const size_t before = out.size();
    transliterateRun(out, run, t);
    if (out.find('?', before) != std::string::npos) ++questions;
    run.clear();
  };
  for (size_t at = 0; at < text.size();) {
    const char32_t u = decodeUtf8(text, at);
    if (inCodePage(u)) {
      flush();
      appendUtf8(out, u);
      continue;
    }
    ++replaced;
    if (u == kReplacementCharacter || !transliterable(u)) {
      flush();
      out.push_back('?');
      ++questions;
      continue;
    }
    run.push_back(u);
  }
  flush();
  if (changed) *changed = replaced;
  if (unmatched) *unmatched = questions;
  return out;
}

std::string cp437Typed(char32_t character) {
  std::string utf8;
  appendUtf8(utf8, character);
  const std::string nearest = transliterateForCp437(utf8);
  std::string out;
  for (size_t at = 0; at < nearest.size();) {
    const int c = cp437FromUnicode(decodeUtf8(nearest, at));
    if (c >= 0) out.push_back(char(c));
  }
  return out;
}

}  // namespace tv::driver

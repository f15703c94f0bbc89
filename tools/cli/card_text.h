#pragma once
// Card values as text, both ways: what export writes for each kind of
// object and what import and find read back. Texts outside the card are
// UTF-8; inside, card texts are code page 437.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cards/card_record.h"
#include "driver/glyphs.h"

namespace tv::tools {

// UTF-8 to code page 437 and back. False, with the problem, for a
// character the code page does not have or a malformed sequence.
bool cp437FromUtf8(std::string_view utf8, std::string& out, std::string& problem);
using driver::utf8FromCp437;

// Text from a file or a card for a message or a terminal: control
// characters (ESC, BEL ...) as "\x1b", so that they show instead of acting.
std::string shownText(std::string_view text);

// Whether an object keeps a value that is exported (every kind but Buttons).
bool hasExportedValue(const cards::CardObject& object);

// The text of `object`'s value in `card`'s value area, UTF-8, a line break
// between the lines of a Text list and between the items of a Number list:
// numbers in their plain form, check boxes as "1+3", links as the identity
// in 16 hex digits, then a blank and the cardfile name when there is one,
// pictures as their number.
std::string valueText(const cards::Card& card, const cards::CardObject& object);
// A text value that is one line of plain ASCII (the usual text) as it is:
// false for any other.
bool plainTextLine(std::span<const uint8_t> value, std::string& line);

// Stores `text` (as valueText gives it) as `object`'s value in `card`'s
// value area. An empty text leaves an empty value. Empty result on success,
// else why the text does not fit the object. `pictureCount` bounds picture
// numbers.
std::string storeValueText(const cards::Card& card, const cards::CardObject& object, std::string_view text,
                           uint32_t pictureCount);

// The plain text form of a number value of the object (no commas, no "$").
std::string plainNumberText(cards::ObjectKind kind, std::span<const uint8_t> value);

// Whether the object's value has lines (a Text or Number list). Only in
// such a value's one-line form are "\n" (a line break) and "\\" (a
// backslash) escapes; anywhere else a backslash is itself, so that a
// Windows path goes in and out as written.
bool holdsLines(const cards::CardObject& object);
// The one-line form of a value with lines: line breaks as "\n" when
// `lineBreaks` (else they stay), a backslash doubled where it would
// otherwise be read as an escape.
std::string escapeLines(std::string_view text, bool lineBreaks = true);
// The reverse: "\n" and "\\" unescaped, any other backslash kept.
std::string unescapeLines(std::string_view cell);
// Whether `cell` has a backslash that is not part of such an escape.
bool hasLoneBackslash(std::string_view cell);

}  // namespace tv::tools

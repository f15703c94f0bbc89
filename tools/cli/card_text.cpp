/*
 * Turns card values into UTF-8 text and back, for single values and for lists alike. valueText
 * reads a value from the card's value area by object kind, and storeValueText parses the same form
 * back into it; both test for a list first, since a Number or Text may be either. Text crosses
 * between UTF-8 and code page 437 on the way. Parsing helpers return an empty string on success
 * and the reason otherwise, so callers pass a non-empty result straight on. The last functions
 * fold values with lines into one-line cells and unfold them again.
 */
#include "tools/cli/card_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "cards/list_value.h"
#include "cards/numbers.h"
#include "driver/glyphs.h"
#include "driver/utf8.h"
#include "platform/bytes.h"
#include "store/link_values.h"

namespace tv::tools {

using cards::CardObject;
using cards::ObjectKind;

bool cp437FromUtf8(std::string_view s, std::string& out, std::string& problem) {
  // Plain ASCII, the usual text, is the same in both.
  size_t ascii = 0;
  while (ascii < s.size() && uint8_t(s[ascii]) < 0x80) ++ascii;
  // Replaces whatever the caller's string held; the loop below then appends. After a failure the
  // string holds a partial text, without the characters that were refused.
  out.assign(s.data(), ascii);
  // Every character the code page lacks is named at once, so that one run
  // shows all there is to change.
  std::u32string missing;
  // The loop has no step of its own: the decoder moves i past the sequence it read.
  for (size_t i = ascii; i < s.size();) {
    // The shared decoder turns anything malformed (overlong forms that would
    // smuggle in a NUL among them) into U+FFFD, which no card can hold.
    const char32_t cp = driver::decodeUtf8(s, i);
    // Malformed input ends the scan at once, even when missing characters were already collected.
    // A U+FFFD properly encoded in the text is refused with the same message.
    if (cp == driver::kReplacementCharacter) {
      problem = "the text is not valid UTF-8";
      return false;
    }
    if (cp < 0x80) {
      out.push_back(char(cp));
      continue;
    }
    const int c = driver::cp437FromUnicode(cp);
    // ASCII was dealt with above, so a real match lies in the upper half, and a result below 0x80
    // means there is none.
    if (c < 0x80) {
      if (missing.find(cp) == std::u32string::npos) missing.push_back(cp);
      continue;
    }
    out.push_back(char(c));
  }
  if (missing.empty()) return true;
  std::string names;
  for (size_t k = 0; k < missing.size(); ++k) {
    // The last name is joined with "and", the ones before with commas: three names read as a, b
    // and c.
    if (k) names += k + 1 == missing.size() ? " and " : ", ";
    char code[16];
    // At least four digits are written, and the largest code point, U+10FFFF, takes eight
    // characters and the NUL, so 16 bytes are enough.
    std::snprintf(code, sizeof code, "U+%04X", unsigned(missing[k]));
    // A control character of the upper range is named by its code alone.
    if (missing[k] >= 0xA0) {
      names += '"';
      driver::appendUtf8(names, missing[k]);
      names += "\" ";
    }
    names += std::string("(") + code + ")";
  }
  problem = (missing.size() == 1 ? "the character " : "the characters ") + names +
            (missing.size() == 1 ? " has" : " have") + " no place in the card character set";
  return false;
}

// Bytes from 0x80 up pass unchanged, so UTF-8 stays readable. A line break becomes \x0a, which
// keeps a message on one line. Backslashes are not escaped, so the result is for display and
// cannot be reliably turned back.
std::string shownText(std::string_view text) {
  std::string out;
  for (char ch : text) {
    const auto c = uint8_t(ch);
    if (c >= 0x20 && c != 0x7F) {
      out.push_back(ch);
      continue;
    }
    static const char* const kHex = "0123456789abcdef";
    out += "\\x";
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

// The raw kind byte is checked before kind() is relied on, so an object with an unknown kind
// counts as having no value.
bool hasExportedValue(const CardObject& object) {
  return cards::isObjectKind(object.kindByte()) && object.kind() != ObjectKind::Button &&
         cards::valueSizeOf(object) > 0;
}

namespace {

// Lines of a card text (up to its NUL), counted as the card engine counts
// them; the LF of a hard break belongs to the line end.
std::vector<std::string> textLines(std::span<const uint8_t> bytes) {
  std::vector<size_t> starts;
  const size_t count = cards::countTextLines(bytes, &starts);
  std::vector<std::string> lines;
  for (size_t i = 0; i < count; ++i) {
    // A line runs to the next CR, the NUL or the end of the bytes, whichever comes first. The
    // bytes A B LF CR give "AB": the scan stops at the CR, and the LF before it is dropped below.
    size_t end = starts[i];
    while (end < bytes.size() && bytes[end] != 0 && bytes[end] != cards::kCr) ++end;
    std::string line(bytes.begin() + long(starts[i]), bytes.begin() + long(end));
    if (!line.empty() && line.back() == char(cards::kLf)) line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out.push_back('\n');
    out += utf8FromCp437(lines[i]);
  }
  return out;
}

// Empty parts are kept: n separators give n + 1 parts, and an empty text gives one empty part.
// "1++3" thus yields an empty middle part, which parseUnsigned then refuses. The parts are views
// into the text and must not outlive it.
std::vector<std::string_view> splitOn(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// A number in the form plainNumberText writes (a leading "+" allowed).
std::string parseNumber(ObjectKind kind, std::string_view text, std::span<uint8_t> out) {
  double value = 0;
  if (text == "NaN") {
    value = cards::notANumber();
  } else if (text == "+INF" || text == "-INF") {
    value = text[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  } else {
    std::string_view t = text;
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    const cards::NumberScan scan = cards::scanNumber(t);
    // The scan has to reach the end of the text, so digits followed by other characters are
    // refused rather than cut short. The message quotes the text as typed, with its plus sign.
    if (scan.noNumber || scan.endOffset != t.size()) return "\"" + std::string(text) + "\" is not a number";
    value = scan.value;
  }
  switch (kind) {
    case ObjectKind::DecimalNumber: storeLE<double>(out.data(), value); return {};
    case ObjectKind::LongNumber:
    case ObjectKind::ShortNumber: {
      const bool shortKind = kind == ObjectKind::ShortNumber;
      const double lo = shortKind ? -32768.0 : -2147483648.0, hi = shortKind ? 32767.0 : 2147483647.0;
      // Both tests come before the casts below, because converting a NaN, an infinity or an
      // out-of-range double to an integer is undefined. So "NaN" and "+INF" can be stored in a
      // DecimalNumber but not in the whole number kinds; 40000 fails for a ShortNumber and fits a
      // LongNumber.
      if (!std::isfinite(value) || value != std::floor(value))
        return "\"" + std::string(text) + "\" is not a whole number";
      if (value < lo || value > hi)
        return "\"" + std::string(text) + "\" is outside the range of the Number (" + std::to_string(int64_t(lo)) +
               " to " + std::to_string(int64_t(hi)) + ")";
      if (shortKind) storeLE<int16_t>(out.data(), int16_t(value));
      else storeLE<int32_t>(out.data(), int32_t(value));
      return {};
    }
    default: return "not a number object";
  }
}

// Takes digits alone: no sign, no blanks, nothing after the number. Twelve digits cannot overflow
// 64 bits but can exceed 32, so callers check the upper bound before they narrow the result.
bool parseUnsigned(std::string_view text, uint64_t& out) {
  if (text.empty() || text.size() > 12) return false;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size();
}

// A line of card text: code page 437, `maxChars` at most. The card's own
// line ends (CR, LF) cannot be in it; other control characters (ESC, BEL)
// a card can hold, and export writes them, so they are read back.
std::string cardLine(std::string_view utf8, size_t maxChars, std::string& out) {
  std::string problem;
  if (!cp437FromUtf8(utf8, out, problem)) return problem;
  for (char c : out)
    if (c == char(cards::kCr) || c == char(cards::kLf) || c == '\0') return "the text holds a line end character";
  // Counted after the conversion, so that the limit is in card characters: an é takes two bytes in
  // UTF-8 and one here.
  if (out.size() > maxChars)
    return "the text has " + std::to_string(out.size()) + " characters, the object holds " + std::to_string(maxChars);
  return {};
}

}  // namespace

std::string plainNumberText(ObjectKind kind, std::span<const uint8_t> value) {
  return cards::FormatNumber(value, uint8_t(kind), cards::conversion::kPlain, 1);
}

bool plainTextLine(std::span<const uint8_t> value, std::string& line) {
  // One line of plain ASCII, the usual text, is its own text form.
  const auto end = std::find(value.begin(), value.end(), uint8_t(0));
  // Looks no further than the first NUL, or the end of the span if there is none. An empty value
  // succeeds with an empty line, and the caller's string is left alone on failure.
  if (!std::all_of(value.begin(), end, [](uint8_t c) { return c != cards::kCr && c < 0x80; })) return false;
  line.assign(value.begin(), end);
  return true;
}

std::string valueText(const cards::Card& card, const CardObject& object) {
  const std::span<const uint8_t> value = card.valueOf(object);
  const ObjectKind kind = object.kind();
  if (object.isList() && cards::isListableKind(kind)) {
    const cards::ListHeader header = card.listHeaderOf(object);
    const std::span<const uint8_t> items = card.listItemsOf(object);
    if (header.lineCount() == 0 || header.dataLength() == 0) return {};
    if (kind == ObjectKind::Text)
      return joinLines(textLines(items.first(std::min<size_t>(header.dataLength(), items.size()))));
    const size_t itemSize = cards::itemValueSize(object);
    // The header's count is limited to the items that the room really has, so a count too large
    // cannot lead to reads past it. With a count of 5, items of 2 bytes and 6 bytes of room, 3 are
    // written. An item size of zero gives none instead of a division by zero.
    const size_t count = std::min<size_t>(header.lineCount(), itemSize ? items.size() / itemSize : 0);
    std::string out;
    for (size_t i = 0; i < count; ++i) {
      if (i) out.push_back('\n');
      out += plainNumberText(kind, items.subspan(i * itemSize, itemSize));
    }
    return out;
  }
  switch (kind) {
    case ObjectKind::Picture: return std::to_string(loadLE<uint32_t>(value.data()));
    case ObjectKind::LongNumber:
    case ObjectKind::ShortNumber:
    case ObjectKind::DecimalNumber: return plainNumberText(kind, value);
    case ObjectKind::Text: {
      std::string line;
      return plainTextLine(value, line) ? line : joinLines(textLines(value));
    }
    case ObjectKind::CheckBoxes: {
      std::string out;
      // Boxes are numbered from 1, and a count of 0 is taken as one box, as storeValueText does
      // too. With none checked the text is empty.
      for (int box = 1; box <= std::max<int>(1, object.count()); ++box) {
        if (!cards::isBoxChecked(object, value, box)) continue;
        if (!out.empty()) out.push_back('+');
        out += std::to_string(box);
      }
      return out;
    }
    case ObjectKind::LinkButton: {
      if (value.size() < store::kLinkValueBytes) return {};
      store::CardId id{};
      std::string name;
      store::SplitLinkValue(std::span<const uint8_t, store::kLinkValueBytes>(value.data(), store::kLinkValueBytes), id,
                            name);
      // An unset link gives an empty text rather than 16 zeros. An id of zeros that comes with a
      // name is still written out in full.
      if (std::all_of(id.begin(), id.end(), [](uint8_t b) { return b == 0; }) && name.empty()) return {};
      static const char* const kHex = "0123456789ABCDEF";
      std::string out;
      for (uint8_t b : id) {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
      }
      if (!name.empty()) out += " " + utf8FromCp437(name);
      return out;
    }
    default: return {};
  }
}

std::string storeValueText(const cards::Card& card, const CardObject& object, std::string_view text,
                           uint32_t pictureCount) {
  const std::span<uint8_t> value = card.valueOf(object);
  // Clears the old value before the text is checked, so a refused text leaves the value empty or
  // partly filled, not as it was. The zeros also end a stored Text that is shorter than its room.
  std::fill(value.begin(), value.end(), 0);
  const ObjectKind kind = object.kind();
  if (object.isList() && cards::isListableKind(kind)) {
    cards::ListHeader header = card.listHeaderOf(object);
    // Written before the return for an empty text, so that a list left empty still carries its
    // capacity.
    header.capacity() = object.listCapacity();
    if (text.empty()) return {};
    const std::span<uint8_t> items = card.listItemsOf(object);
    const std::vector<std::string_view> lines = splitOn(text, '\n');
    // A line break at the end of the text makes one more, empty item, and it counts here. The
    // limit also has to hold before the number branch below, which finds each item's place by its
    // index.
    if (lines.size() > object.listCapacity())
      return "the list has " + std::to_string(lines.size()) + " items, the object holds " +
             std::to_string(object.listCapacity());
    if (kind == ObjectKind::Text) {
      std::string bytes;
      for (std::string_view l : lines) {
        std::string line;
        const size_t width = object.width();
        if (std::string p = cardLine(l, width > 1 ? width - 1 : 0, line); !p.empty()) return p;
        // Each line ends with LF and CR, the last one too, and one NUL closes the list. "AB" and
        // "C" take 4 + 3 + 1 = 8 bytes, and the data length includes that NUL.
        bytes += line;
        bytes.push_back(char(cards::kLf));
        bytes.push_back(char(cards::kCr));
      }
      bytes.push_back('\0');
      if (bytes.size() > items.size()) return "the list text does not fit the object's room";
      std::memcpy(items.data(), bytes.data(), bytes.size());
      header.dataLength() = uint16_t(bytes.size());
      // Counted by the function that textLines uses for reading, not taken from the number of
      // parts, so that both directions agree on the lines.
      header.lineCount() = uint16_t(cards::countTextLines(std::span(items).first(bytes.size())));
      return {};
    } else {
      const size_t itemSize = cards::itemValueSize(object);
      for (size_t i = 0; i < lines.size(); ++i) {
        if (std::string p = parseNumber(kind, lines[i], items.subspan(i * itemSize, itemSize)); !p.empty()) return p;
      }
      header.dataLength() = uint16_t(lines.size() * itemSize);
    }
    header.lineCount() = uint16_t(lines.size());
    return {};
  }
  if (text.empty()) return {};
  switch (kind) {
    case ObjectKind::Picture: {
      uint64_t n = 0;
      if (!parseUnsigned(text, n)) return "\"" + std::string(text) + "\" is not a picture number";
      // Tested on the 64-bit number, before it is narrowed to the 32 bits stored. Number 0 passes
      // whatever the count.
      if (n > pictureCount)
        return "picture " + std::to_string(n) + " is not in the cardfile (it holds " + std::to_string(pictureCount) +
               ")";
      storeLE<uint32_t>(value.data(), uint32_t(n));
      return {};
    }
    case ObjectKind::LongNumber:
    case ObjectKind::ShortNumber:
    case ObjectKind::DecimalNumber: return parseNumber(kind, text, value);
    case ObjectKind::Text: {
      if (text.find('\n') != std::string_view::npos) return "a line break in a Text that is not a list";
      std::string line;
      const size_t width = object.width();
      if (std::string p = cardLine(text, width > 1 ? width - 1 : 0, line); !p.empty()) return p;
      // At most width - 1 characters are copied, and the NUL behind them is left from the clearing
      // at the top.
      std::memcpy(value.data(), line.data(), line.size());
      return {};
    }
    case ObjectKind::CheckBoxes: {
      const int count = std::max<int>(1, object.count());
      const bool many = object.hasDisplay(cards::DisplayFlag::kManyBoxes);
      const std::vector<std::string_view> boxes = splitOn(text, '+');
      if (!many && boxes.size() > 1) return "only one box of \"" + std::string(object.name()) + "\" can be checked";
      for (std::string_view b : boxes) {
        uint64_t n = 0;
        if (!parseUnsigned(b, n) || n < 1 || n > uint64_t(count))
          return "\"" + std::string(b) + "\" is not a box number from 1 to " + std::to_string(count);
        // The order of the boxes does not matter and naming one twice is harmless: "3+1" and
        // "1+1+3" both check 1 and 3. A bad number later in the text leaves the boxes before it
        // checked.
        cards::setBoxChecked(object, value, int(n), true);
      }
      return {};
    }
    case ObjectKind::LinkButton: {
      if (text.size() < 16) return "a link is 16 hexadecimal digits, then a blank and the cardfile name";
      store::CardId id{};
      for (size_t i = 0; i < 16; ++i) {
        const char c = text[i];
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                       : -1;
        if (d < 0) return "a link is 16 hexadecimal digits, then a blank and the cardfile name";
        // Two digits make one byte, the high half first: for "A7" the byte is 0x0A after the first
        // digit and 0xA7 after the second. Lower case is taken too, though valueText writes
        // capitals.
        id[i / 2] = uint8_t(id[i / 2] << 4 | d);
      }
      std::string name;
      if (text.size() > 16) {
        // Anything after the digits must be a blank with at least one character behind it, so a
        // blank at the very end is refused.
        if (text[16] != ' ' || text.size() == 17)
          return "a link is 16 hexadecimal digits, then a blank and the cardfile name";
        if (std::string p = cardLine(text.substr(17), store::kLinkNameBytes - 1, name); !p.empty())
          return "the link's cardfile name: " + p;
      }
      store::JoinLinkValue(std::span<uint8_t, store::kLinkValueBytes>(value.data(), store::kLinkValueBytes), id, name);
      return {};
    }
    default: return "the object keeps no value";
  }
}

bool holdsLines(const CardObject& object) { return object.isList() && cards::isListableKind(object.kind()); }

std::string escapeLines(std::string_view text, bool lineBreaks) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' && lineBreaks) {
      out += "\\n";
    } else if (c == '\\') {
      // Only where it would be read as an escape: a path keeps its form.
      const char next = i + 1 < text.size() ? text[i + 1] : '\0';
      // "C:\temp" stays as it is, while "C:\new" gets a doubled backslash because \n would be read
      // as a line break. A backslash before a real line break is doubled as well, since that break
      // may itself turn into one that begins with a backslash.
      out += next == 'n' || next == '\\' || next == '\n' ? "\\\\" : "\\";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string unescapeLines(std::string_view cell) {
  std::string out;
  for (size_t i = 0; i < cell.size(); ++i) {
    const char next = i + 1 < cell.size() ? cell[i + 1] : '\0';
    if (cell[i] == '\\' && (next == 'n' || next == '\\')) {
      out.push_back(next == 'n' ? '\n' : '\\');
      // Skips the second character of the pair, so that it cannot start another escape: two
      // backslashes and an n give one backslash and an n.
      ++i;
    } else {
      out.push_back(cell[i]);
    }
  }
  return out;
}

bool hasLoneBackslash(std::string_view cell) {
  for (size_t i = 0; i < cell.size(); ++i) {
    if (cell[i] != '\\') continue;
    // A backslash at the end of the cell has nothing after it and counts as lone. Whole pairs are
    // stepped over, as in unescapeLines, so both split a run of backslashes alike.
    const char next = i + 1 < cell.size() ? cell[i + 1] : '\0';
    if (next != 'n' && next != '\\') return true;
    ++i;
  }
  return false;
}

}  // namespace tv::tools

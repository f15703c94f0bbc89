#pragma once
// Matching cards against a filled-in search card.
//
// A search card is classified once into a plan of search fields; each field
// knows where its value lies inside one card's record and how to compare it.
// Records are then tested against the plan straight from a read buffer,
// without making a card current.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tv::shell {

enum class SearchFieldKind : uint8_t {
  Bytes,       // Picture, Numbers, Link Button: equal value bytes
  OneBox,      // Check Boxes, one box allowed: same box checked
  ManyBoxes,   // Check Boxes, many boxes: a box in common
  Text,        // the search text occurs in the record's text
  TextList,    // as Text, over the record's whole list text
  NumberList,  // every number of the search list among the record's items
};

struct SearchField {
  SearchFieldKind kind = SearchFieldKind::Bytes;
  uint16_t valueOffset = 0;  // inside the record
  uint16_t sizeBytes = 0;    // bytes compared, or room of the record's text
  uint8_t lastByteMask = 0xFF;
  // Bytes / boxes: the search card's value; Text: its first line. Points into
  // the scratch copy of the search card, which outlives the plan's use.
  const uint8_t* value = nullptr;
  uint16_t textLength = 0;
  uint16_t itemBytes = 0;  // NumberList: one item's size, and the items searched for
  uint16_t itemCount = 0;
};

struct SearchPlan {
  static constexpr size_t kMaxFields = 127;  // a card holds at most 127 objects
  std::array<SearchField, kMaxFields> fields{};
  size_t fieldCount = 0;
  bool textOnly = false;     // every field is a Text or a Text list
  bool foldAccents = false;  // letters match with or without accents
  std::span<const SearchField> active() const { return {fields.data(), fieldCount}; }
};

// Builds the plan from a (non-indirect) card holding the search values in its
// value area. False when the card's object records or value offsets do not
// fit inside the card, or it claims more objects than a card holds: such a
// design is refused rather than read out of bounds.
bool classifySearchCard(std::span<const uint8_t> card, SearchPlan& plan, bool foldAccents = false);

// Whether one card's record (the value area's bytes) matches: at least one
// field matches; a plan without fields matches nothing.
bool recordMatches(const SearchPlan& plan, std::span<const uint8_t> record);

// Matches records that lie in one buffer in rising address order, as
// recordMatches does. The first character of each Text field is looked up
// across the whole buffer (memchr), so a record without a candidate start
// is passed over without scanning its text.
class SpanMatcher {
 public:
  SpanMatcher(const SearchPlan& plan, std::span<const uint8_t> buffer);
  // `record` lies inside the buffer; records asked in rising order are
  // the fast case.
  bool matches(const uint8_t* record, size_t recordSize);
  // For a plan of text fields only: the lowest record address, from
  // `record` on, at which a record can match at all (the end of the buffer
  // when none can). Records below it need not be looked at.
  const uint8_t* firstPossibleRecord(const uint8_t* record);

 private:
  bool textFieldMatches(size_t field, const uint8_t* text, size_t room);
  const uint8_t* nextCandidate(size_t field, const uint8_t* from);

  // Most characters that fold alike (a, A and seven accented forms).
  static constexpr size_t kMaxFirstChars = 12;
  using Cursors = std::array<const uint8_t*, kMaxFirstChars>;
  const SearchPlan& plan_;
  const std::array<uint8_t, 256>& folded_;
  const uint8_t* end_;
  // Per field: the next place of each form of the first character.
  std::array<Cursors, SearchPlan::kMaxFields> next_{};
  std::array<Cursors, SearchPlan::kMaxFields> validFrom_{};
  std::array<std::array<uint8_t, kMaxFirstChars>, SearchPlan::kMaxFields> firstChars_{};
  std::array<uint8_t, SearchPlan::kMaxFields> firstCharCount_{};
};

// How letters compare: each character's folded form, A-Z and the code
// page's accented capitals to small letters; with `foldAccents` also every
// accented letter to its plain one (é, É, ë to e).
const std::array<uint8_t, 256>& letterFolding(bool foldAccents);

// Whether `needle` occurs in `haystack` (ended by NUL or by its size), letters
// compared without regard to case (and accents, with `foldAccents`); an
// occurrence never spans a character of code 13 or below (a line break).
bool textOccurs(std::string_view needle, std::span<const uint8_t> haystack, bool foldAccents = false);

}  // namespace tv::shell

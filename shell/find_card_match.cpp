#include "shell/find_card_match.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "cards/card_record.h"

namespace tv::shell {

using cards::ObjectKind;

namespace {

bool allZero(const uint8_t* p, size_t n) {
  return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

// Length of the first line: up to the first character of code 13 or below.
uint16_t firstLineLength(const uint8_t* text, size_t room) {
  size_t n = 0;
  while (n < room && text[n] > 13) ++n;
  // The cast loses nothing, because classifySearchCard refuses values larger than 65535 bytes
  // before it measures their text.
  return uint16_t(n);
}

// The code page's letters that have both cases: capital, small.
constexpr std::array<std::array<uint8_t, 2>, 8> kAccentedPairs{{
    {0x80, 0x87},  // Ç ç
    {0x9A, 0x81},  // Ü ü
    {0x90, 0x82},  // É é
    {0x8E, 0x84},  // Ä ä
    {0x8F, 0x86},  // Å å
    {0x92, 0x91},  // Æ æ
    {0x99, 0x94},  // Ö ö
    {0xA5, 0xA4},  // Ñ ñ
}};

// Accented letters and the plain small letter they stand for when accents
// are optional (æ stays itself: it is two letters).
constexpr std::array<std::array<uint8_t, 2>, 31> kAccentBases{{
    {0x80, 'c'}, {0x81, 'u'}, {0x82, 'e'}, {0x83, 'a'}, {0x84, 'a'}, {0x85, 'a'}, {0x86, 'a'}, {0x87, 'c'},
    {0x88, 'e'}, {0x89, 'e'}, {0x8A, 'e'}, {0x8B, 'i'}, {0x8C, 'i'}, {0x8D, 'i'}, {0x8E, 'a'}, {0x8F, 'a'},
    {0x90, 'e'}, {0x93, 'o'}, {0x94, 'o'}, {0x95, 'o'}, {0x96, 'u'}, {0x97, 'u'}, {0x98, 'y'}, {0x99, 'o'},
    {0x9A, 'u'}, {0xA0, 'a'}, {0xA1, 'i'}, {0xA2, 'o'}, {0xA3, 'u'}, {0xA4, 'n'}, {0xA5, 'n'},
}};

// Letters folded to small letters, A-Z and the accented pairs; with accents
// optional, every accented letter to its plain letter. Every other
// character stands for itself.
constexpr std::array<uint8_t, 256> foldTable(bool accents) {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[size_t(c)] = uint8_t(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
  for (const auto& [capital, small] : kAccentedPairs) t[capital] = small;
  if (accents)
    for (const auto& [letter, base] : kAccentBases) t[letter] = base;
  return t;
}

constexpr std::array<uint8_t, 256> kFoldCase = foldTable(false);
constexpr std::array<uint8_t, 256> kFoldAccents = foldTable(true);

}  // namespace

const std::array<uint8_t, 256>& letterFolding(bool foldAccents) { return foldAccents ? kFoldAccents : kFoldCase; }

bool textOccurs(std::string_view needle, std::span<const uint8_t> haystack, bool foldAccents) {
  const std::array<uint8_t, 256>& kFolded = letterFolding(foldAccents);
  const size_t n = needle.size();
  if (n == 0) return false;
  const uint8_t* hay = haystack.data();
  const size_t size = haystack.size();
  const auto* want = reinterpret_cast<const uint8_t*>(needle.data());
  const uint8_t first = kFolded[want[0]];
  for (size_t start = 0; start + n <= size; ++start) {
    const uint8_t c = hay[start];
    if (c == 0) return false;  // the record's text ends
    if (kFolded[c] != first) continue;
    size_t j = 1;
    for (; j < n; ++j) {
      const uint8_t d = hay[start + j];
      if (d <= 13 || kFolded[d] != kFolded[want[j]]) break;
    }
    if (j == n) return true;
    const uint8_t stop = hay[start + j];
    if (stop == 0) return false;  // the text ends inside the partial match
    // A line break inside the partial match ends every start before it.
    if (stop <= 13) start += j;
  }
  return false;
}

bool classifySearchCard(std::span<const uint8_t> bytes, SearchPlan& plan, bool foldAccents) {
  plan.fieldCount = 0;
  plan.foldAccents = foldAccents;
  if (bytes.size() < cards::kFirstObjectOffset) return false;
  const cards::Card card = cards::cardView({const_cast<uint8_t*>(bytes.data()), bytes.size()});
  if (size_t(card.objectCount()) > SearchPlan::kMaxFields) return false;
  const size_t objectsEnd = card.objectOffset(card.objectCount());
  const size_t valueOffset = card.valueOffset();
  const size_t totalSize = card.totalSize();
  if (objectsEnd > valueOffset || valueOffset > totalSize || totalSize > bytes.size()) return false;
  const size_t recordSize = totalSize - valueOffset;
  const uint8_t* values = card.data() + valueOffset;

  for (const cards::CardObject object : card.objects()) {
    const ObjectKind kind = object.kind();
    if (kind == ObjectKind::Button || !cards::isObjectKind(uint8_t(kind))) continue;
    const bool list = object.isList() && cards::isListableKind(kind);
    const size_t size = cards::valueSizeOf(object);
    if (size == 0) continue;
    SearchField field;
    field.valueOffset = object.valueOffset();
    if (size_t(field.valueOffset) + size > recordSize || size > UINT16_MAX) return false;
    field.sizeBytes = uint16_t(size);
    const uint8_t* value = values + field.valueOffset;

    if (kind == ObjectKind::Text) {
      // Only the first line of a Text counts; an empty one is no field.
      field.kind = list ? SearchFieldKind::TextList : SearchFieldKind::Text;
      field.value = list ? value + cards::kListHeaderSize : value;
      field.textLength = firstLineLength(field.value, list ? size - cards::kListHeaderSize : size);
      if (field.textLength == 0) continue;
    } else if (list) {
      const size_t item = cards::itemValueSize(object);
      if (size < cards::kListHeaderSize + item || allZero(value + cards::kListHeaderSize, item)) continue;
      // Every number typed into the list must be among the record's items.
      field.kind = SearchFieldKind::NumberList;
      field.value = value + cards::kListHeaderSize;
      field.itemBytes = uint16_t(item);
      const size_t room = (size - cards::kListHeaderSize) / item;
      const size_t typed = cards::ListHeader(const_cast<uint8_t*>(value), cards::kListHeaderSize).lineCount();
      field.itemCount = uint16_t(std::clamp<size_t>(typed, 1, room));
    } else {
      if (allZero(value, size)) continue;
      field.value = value;
      if (kind != ObjectKind::CheckBoxes) {
        field.kind = SearchFieldKind::Bytes;
      } else if (object.hasDisplay(cards::DisplayFlag::kManyBoxes)) {
        field.kind = SearchFieldKind::ManyBoxes;
        // Only bits of existing boxes count in the last byte.
        if (unsigned rest = object.count() % 8) field.lastByteMask = uint8_t(0xFF >> (8 - rest));
      } else {
        field.kind = SearchFieldKind::OneBox;
      }
    }
    plan.fields[plan.fieldCount++] = field;
  }
  plan.textOnly = plan.fieldCount > 0 &&
                  std::all_of(plan.fields.begin(), plan.fields.begin() + plan.fieldCount, [](const SearchField& f) {
                    return f.kind == SearchFieldKind::Text || f.kind == SearchFieldKind::TextList;
                  });
  return true;
}

namespace {

uint16_t listLines(const uint8_t* value) {
  return cards::ListHeader(const_cast<uint8_t*>(value), cards::kListHeaderSize).lineCount();
}

bool listHasItems(const uint8_t* value) { return listLines(value) != 0; }

// Whether each number of the search list is among the record list's items,
// compared byte for byte as single Numbers are.
bool numbersAmongItems(const SearchField& f, const uint8_t* v) {
  const size_t size = f.itemBytes;
  const size_t held = std::min<size_t>(listLines(v), (f.sizeBytes - cards::kListHeaderSize) / size);
  const uint8_t* items = v + cards::kListHeaderSize;
  for (size_t i = 0; i < f.itemCount; ++i) {
    const uint8_t* want = f.value + i * size;
    bool found = false;
    for (size_t j = 0; j < held && !found; ++j) found = std::memcmp(items + j * size, want, size) == 0;
    if (!found) return false;
  }
  return true;
}

// One field against its value in a record.
bool fieldMatches(const SearchField& f, const uint8_t* v, bool foldAccents) {
  switch (f.kind) {
    case SearchFieldKind::Bytes: return std::memcmp(v, f.value, f.sizeBytes) == 0;
    case SearchFieldKind::OneBox: return v[0] == f.value[0];
    case SearchFieldKind::ManyBoxes: {
      const size_t last = f.sizeBytes - 1;
      for (size_t i = 0; i < last; ++i)
        if (v[i] & f.value[i]) return true;
      return (v[last] & f.value[last] & f.lastByteMask) != 0;
    }
    case SearchFieldKind::Text:
      return textOccurs({reinterpret_cast<const char*>(f.value), f.textLength}, {v, f.sizeBytes}, foldAccents);
    case SearchFieldKind::TextList:
      return listHasItems(v) &&
             textOccurs({reinterpret_cast<const char*>(f.value), f.textLength},
                        {v + cards::kListHeaderSize, size_t(f.sizeBytes) - cards::kListHeaderSize}, foldAccents);
    case SearchFieldKind::NumberList: return numbersAmongItems(f, v);
  }
  return false;
}

}  // namespace

bool recordMatches(const SearchPlan& plan, std::span<const uint8_t> record) {
  for (const SearchField& f : plan.active()) {
    if (size_t(f.valueOffset) + f.sizeBytes > record.size()) continue;
    if (fieldMatches(f, record.data() + f.valueOffset, plan.foldAccents)) return true;
  }
  return false;
}

SpanMatcher::SpanMatcher(const SearchPlan& plan, std::span<const uint8_t> buffer)
    : plan_(plan), folded_(letterFolding(plan.foldAccents)), end_(buffer.data() + buffer.size()) {
  for (size_t i = 0; i < plan.fieldCount; ++i) {
    const SearchField& f = plan.fields[i];
    if (f.kind != SearchFieldKind::Text && f.kind != SearchFieldKind::TextList) continue;
    // Every character that folds as the first one does.
    const uint8_t c = folded_[f.value[0]];
    uint8_t n = 0;
    for (int d = 0; d < 256 && n < kMaxFirstChars; ++d)
      if (folded_[size_t(d)] == c) firstChars_[i][n++] = uint8_t(d);
    firstCharCount_[i] = n;
    next_[i].fill(nullptr);  // not looked up yet
    validFrom_[i].fill(end_);
  }
}

const uint8_t* SpanMatcher::nextCandidate(size_t field, const uint8_t* from) {
  const uint8_t* best = end_;
  for (size_t k = 0; k < firstCharCount_[field]; ++k) {
    // The cursor says where the character is next from validFrom on; it is
    // looked up again when asked from before that, or when passed.
    const uint8_t*& next = next_[field][k];
    const uint8_t*& validFrom = validFrom_[field][k];
    if (next == nullptr || from < validFrom || (next != end_ && next < from)) {
      const void* hit = from < end_ ? std::memchr(from, firstChars_[field][k], size_t(end_ - from)) : nullptr;
      next = hit ? static_cast<const uint8_t*>(hit) : end_;
      validFrom = from;
    }
    best = std::min(best, next);
  }
  return best;
}

bool SpanMatcher::textFieldMatches(size_t field, const uint8_t* text, size_t room) {
  const SearchField& f = plan_.fields[field];
  const size_t n = f.textLength;
  if (room < n) return false;
  const uint8_t* last = text + (room - n);
  for (const uint8_t* p = nextCandidate(field, text); p <= last; p = nextCandidate(field, p + 1)) {
    if (std::memchr(text, 0, size_t(p - text)) != nullptr) return false;  // the text ended before
    size_t j = 1;
    while (j < n && p[j] > 13 && folded_[p[j]] == folded_[f.value[j]]) ++j;
    if (j == n) return true;
  }
  return false;
}

const uint8_t* SpanMatcher::firstPossibleRecord(const uint8_t* record) {
  const uint8_t* first = end_;
  for (size_t i = 0; i < plan_.fieldCount; ++i) {
    const SearchField& f = plan_.fields[i];
    const size_t lead = f.valueOffset + (f.kind == SearchFieldKind::TextList ? cards::kListHeaderSize : 0);
    const size_t room = f.sizeBytes - (lead - f.valueOffset);
    if (room < f.textLength) continue;
    const uint8_t* c = nextCandidate(i, record + lead);
    if (c == end_) continue;
    // The candidate can begin this field's text in records from here on.
    const size_t reach = lead + room - f.textLength;
    const uint8_t* from = size_t(c - record) > reach ? c - reach : record;
    first = std::min(first, from);
  }
  return first;
}

bool SpanMatcher::matches(const uint8_t* record, size_t recordSize) {
  for (size_t i = 0; i < plan_.fieldCount; ++i) {
    const SearchField& f = plan_.fields[i];
    if (size_t(f.valueOffset) + f.sizeBytes > recordSize) continue;
    const uint8_t* v = record + f.valueOffset;
    bool hit;
    if (f.kind == SearchFieldKind::Text) {
      hit = textFieldMatches(i, v, f.sizeBytes);
    } else if (f.kind == SearchFieldKind::TextList) {
      hit = listHasItems(v) && textFieldMatches(i, v + cards::kListHeaderSize, f.sizeBytes - cards::kListHeaderSize);
    } else {
      hit = fieldMatches(f, v, plan_.foldAccents);
    }
    if (hit) return true;
  }
  return false;
}

}  // namespace tv::shell

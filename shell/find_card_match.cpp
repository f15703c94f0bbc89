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
  return uint16_t(n);
}

// Letters folded to lower case; every other character stands for itself.
constexpr std::array<uint8_t, 256> kFolded = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = uint8_t(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
  return t;
}();

}  // namespace

bool textOccurs(std::string_view needle, std::span<const uint8_t> haystack) {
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

bool classifySearchCard(std::span<const uint8_t> bytes, SearchPlan& plan) {
  plan.fieldCount = 0;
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
      field.kind = SearchFieldKind::NumberList;
      field.value = value + cards::kListHeaderSize;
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

bool listHasItems(const uint8_t* value) {
  return cards::ListHeader(const_cast<uint8_t*>(value), cards::kListHeaderSize).lineCount() != 0;
}

// One field against its value in a record.
bool fieldMatches(const SearchField& f, const uint8_t* v) {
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
      return textOccurs({reinterpret_cast<const char*>(f.value), f.textLength}, {v, f.sizeBytes});
    case SearchFieldKind::TextList:
      return listHasItems(v) && textOccurs({reinterpret_cast<const char*>(f.value), f.textLength},
                                           {v + cards::kListHeaderSize, size_t(f.sizeBytes) - cards::kListHeaderSize});
    case SearchFieldKind::NumberList: return false;  // comparison size 0
  }
  return false;
}

}  // namespace

bool recordMatches(const SearchPlan& plan, std::span<const uint8_t> record) {
  for (const SearchField& f : plan.active()) {
    if (size_t(f.valueOffset) + f.sizeBytes > record.size()) continue;
    if (fieldMatches(f, record.data() + f.valueOffset)) return true;
  }
  return false;
}

SpanMatcher::SpanMatcher(const SearchPlan& plan, std::span<const uint8_t> buffer)
    : plan_(plan), end_(buffer.data() + buffer.size()) {
  for (size_t i = 0; i < plan.fieldCount; ++i) {
    const SearchField& f = plan.fields[i];
    if (f.kind != SearchFieldKind::Text && f.kind != SearchFieldKind::TextList) continue;
    const uint8_t c = kFolded[f.value[0]];
    firstChars_[i] = {c, uint8_t(c >= 'a' && c <= 'z' ? c & ~0x20 : c)};
    next_[i] = {nullptr, nullptr};  // not looked up yet
    validFrom_[i] = {end_, end_};
  }
}

const uint8_t* SpanMatcher::nextCandidate(size_t field, const uint8_t* from) {
  const uint8_t* best = end_;
  const int cases = firstChars_[field][0] == firstChars_[field][1] ? 1 : 2;
  for (int k = 0; k < cases; ++k) {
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
    while (j < n && p[j] > 13 && kFolded[p[j]] == kFolded[f.value[j]]) ++j;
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
      hit = fieldMatches(f, v);
    }
    if (hit) return true;
  }
  return false;
}

}  // namespace tv::shell

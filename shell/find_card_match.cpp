#include "shell/find_card_match.h"

#include <algorithm>
#include <cstring>

#include "shell/private/find_card_layout.h"

namespace tv::shell {

using namespace find_detail;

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

bool sameLetterIgnoringCase(uint8_t a, uint8_t b) {
  if (a == b) return true;
  uint8_t lower = a | 0x20;
  return (a ^ b) == 0x20 && lower >= 'a' && lower <= 'z';
}

size_t numberItemBytes(uint8_t kind) {
  switch (kind) {
    case kNumber32: return 4;
    case kNumber16: return 2;
    case kNumberDecimal: return 8;
    default: return 0;
  }
}

}  // namespace

bool textOccurs(std::string_view needle, std::span<const uint8_t> haystack) {
  const size_t n = needle.size();
  if (n == 0) return false;
  const uint8_t* hay = haystack.data();
  const size_t length = std::find(haystack.begin(), haystack.end(), uint8_t(0)) - haystack.begin();
  const auto* want = reinterpret_cast<const uint8_t*>(needle.data());
  const uint8_t first = want[0];
  size_t start = 0;
  while (start + n <= length) {
    if (!sameLetterIgnoringCase(hay[start], first)) {
      ++start;
      continue;
    }
    size_t j = 1;
    for (; j < n; ++j) {
      uint8_t c = hay[start + j];
      if (c <= 13 || !sameLetterIgnoringCase(c, want[j])) break;
    }
    if (j == n) return true;
    // A line break inside the partial match also ends every start before it.
    start = (hay[start + j] <= 13) ? start + j + 1 : start + 1;
  }
  return false;
}

bool classifySearchCard(std::span<const uint8_t> card, SearchPlan& plan) {
  plan.fieldCount = 0;
  if (card.size() < CardHeaderView::kSize) return false;
  auto* bytes = const_cast<uint8_t*>(card.data());
  CardHeaderView header(bytes, card.size());
  const bool compact = header.flags() & kCompactCard;
  const size_t stride = compact ? CardObjectView::kCompactSize : CardObjectView::kSize;
  const size_t objectsEnd = CardHeaderView::kSize + size_t(header.objectCount()) * stride;
  const size_t valueOffset = header.valueOffset();
  const size_t totalSize = header.totalSize();
  if (objectsEnd > valueOffset || valueOffset > totalSize || totalSize > card.size()) return false;
  const uint8_t* values = bytes + valueOffset;
  const size_t recordSize = totalSize - valueOffset;

  for (size_t i = 0; i < header.objectCount(); ++i) {
    // A compact record is the first 18 bytes of a full one; its view is
    // bounded so that only those fields are read.
    CardObjectView object(bytes + CardHeaderView::kSize + i * stride, stride);
    const uint8_t kind = object.kind();
    if (kind == kButton) continue;
    const bool list = !compact && (object.displayFlags() & kListObject) &&
                      (kind == kText || numberItemBytes(kind) != 0);

    SearchField field;
    field.valueOffset = object.valueOffset();
    size_t size = 0;
    switch (kind) {
      case kPicture: size = 4; field.kind = SearchFieldKind::Bytes; break;
      case kNumber32: size = 4; field.kind = SearchFieldKind::Bytes; break;
      case kNumber16: size = 2; field.kind = SearchFieldKind::Bytes; break;
      case kNumberDecimal: size = 8; field.kind = SearchFieldKind::Bytes; break;
      case kLinkButton: size = 88; field.kind = SearchFieldKind::Bytes; break;
      case kText: size = size_t(object.width()) + 1; field.kind = SearchFieldKind::Text; break;
      case kCheckBoxes:
        if (object.displayFlags() & kManyBoxes) {
          size = (size_t(object.count()) + 7) / 8;
          field.kind = SearchFieldKind::ManyBoxes;
          // Only bits of existing boxes count in the last byte.
          if (unsigned rest = object.count() % 8) field.lastByteMask = uint8_t(0xFF >> (8 - rest));
        } else {
          size = 1;
          field.kind = SearchFieldKind::OneBox;
        }
        break;
      default: continue;  // not a value-carrying kind
    }
    if (list) {
      const size_t itemBytes = kind == kText ? size : numberItemBytes(kind);
      size = size_t(object.listCapacity()) * itemBytes + ListHeaderView::kSize;
      field.kind = kind == kText ? SearchFieldKind::TextList : SearchFieldKind::NumberList;
    }
    if (size == 0) continue;
    if (size_t(field.valueOffset) + size > recordSize) return false;
    if (size > UINT16_MAX) return false;
    field.sizeBytes = uint16_t(size);

    const uint8_t* value = values + field.valueOffset;
    switch (field.kind) {
      case SearchFieldKind::Text:
        field.textLength = firstLineLength(value, size);
        field.value = value;
        if (field.textLength == 0) continue;
        break;
      case SearchFieldKind::TextList:
        field.value = value + ListHeaderView::kSize;
        field.textLength = firstLineLength(field.value, size - ListHeaderView::kSize);
        if (field.textLength == 0) continue;
        break;
      case SearchFieldKind::NumberList: {
        const size_t item = numberItemBytes(kind);
        if (size < ListHeaderView::kSize + item || allZero(value + ListHeaderView::kSize, item)) continue;
        field.value = value + ListHeaderView::kSize;
        break;
      }
      default:
        if (allZero(value, size)) continue;
        field.value = value;
        break;
    }
    plan.fields[plan.fieldCount++] = field;
  }
  return true;
}

bool recordMatches(const SearchPlan& plan, std::span<const uint8_t> record) {
  for (const SearchField& f : plan.active()) {
    if (size_t(f.valueOffset) + f.sizeBytes > record.size()) continue;
    const uint8_t* v = record.data() + f.valueOffset;
    switch (f.kind) {
      case SearchFieldKind::Bytes:
        if (std::memcmp(v, f.value, f.sizeBytes) == 0) return true;
        break;
      case SearchFieldKind::OneBox:
        if (v[0] == f.value[0]) return true;
        break;
      case SearchFieldKind::ManyBoxes: {
        const size_t last = f.sizeBytes - 1;
        for (size_t i = 0; i < last; ++i)
          if (v[i] & f.value[i]) return true;
        if (v[last] & f.value[last] & f.lastByteMask) return true;
        break;
      }
      case SearchFieldKind::Text:
        if (textOccurs({reinterpret_cast<const char*>(f.value), f.textLength}, {v, f.sizeBytes})) return true;
        break;
      case SearchFieldKind::TextList: {
        ListHeaderView list(const_cast<uint8_t*>(v), ListHeaderView::kSize);
        if (list.lineCount() == 0) break;
        std::span<const uint8_t> text(v + ListHeaderView::kSize, f.sizeBytes - ListHeaderView::kSize);
        if (textOccurs({reinterpret_cast<const char*>(f.value), f.textLength}, text)) return true;
        break;
      }
      case SearchFieldKind::NumberList:
        break;  // comparison size 0
    }
  }
  return false;
}

}  // namespace tv::shell

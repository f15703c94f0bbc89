#include "designer/carry_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "cards/numbers.h"

namespace tv::designer {
using cards::CardObject;
using cards::ListHeader;
using cards::ObjectKind;

namespace {

size_t numberSize(ObjectKind k) { return k == ObjectKind::LongNumber ? 4 : k == ObjectKind::ShortNumber ? 2 : 8; }

double loadDouble(std::span<const uint8_t> in) {
  uint64_t bits = loadLE<uint64_t>(in.data());
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

void storeDouble(std::span<uint8_t> out, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  storeLE<uint64_t>(out.data(), bits);
}

// A list object's header and item bytes (behind the header).
struct ListParts {
  ListHeader header;
  std::span<uint8_t> items;
};
ListParts listParts(std::span<uint8_t> value) {
  if (value.size() < cards::kListHeaderSize) return {};
  return {ListHeader(value.first(cards::kListHeaderSize)), value.subspan(cards::kListHeaderSize)};
}
ListParts listParts(std::span<const uint8_t> value) {
  return listParts(std::span<uint8_t>(const_cast<uint8_t*>(value.data()), value.size()));
}

// --- numbers ---

CarryResult carryNumbers(const CardObject& oldObject, std::span<const uint8_t> oldValue, const CardObject& newObject,
                         std::span<uint8_t> newValue) {
  const ObjectKind from = oldObject.kind(), to = newObject.kind();
  const size_t inSize = numberSize(from), outSize = numberSize(to);
  std::span<const uint8_t> inItems = oldValue;
  size_t have = 1;
  if (oldObject.isList()) {
    ListParts old = listParts(oldValue);
    if (!old.header.valid()) return {};
    inItems = old.items;
    have = std::min<size_t>(old.header.lineCount(), old.items.size() / inSize);
  }
  std::span<uint8_t> outItems = newValue;
  size_t room = 1;
  ListParts made;
  if (newObject.isList()) {
    made = listParts(newValue);
    if (!made.header.valid()) return {};
    outItems = made.items;
    room = std::min<size_t>(newObject.listCapacity(), made.items.size() / outSize);
  }
  CarryResult r;
  const size_t n = std::min(have, room);
  if (n < have) {
    // Items that do not fit are lost; only a non-zero one is worth saying so.
    for (size_t i = n; i < have && !r.cut; ++i) {
      std::span<const uint8_t> e = inItems.subspan(i * inSize, inSize);
      r.cut = std::any_of(e.begin(), e.end(), [](uint8_t b) { return b != 0; });
    }
  }
  if (inItems.size() < n * inSize || outItems.size() < n * outSize) return r;
  for (size_t i = 0; i < n; ++i)
    r.clamped |=
        convertNumberElement(from, inItems.subspan(i * inSize, inSize), to, outItems.subspan(i * outSize, outSize));
  if (newObject.isList()) {
    made.header.lineCount() = uint16_t(n);
    made.header.dataLength() = uint16_t(n * outSize);
  }
  return r;
}

// --- text ---

// The characters of a line: up to its first byte of 0Dh or less.
std::string_view lineContent(std::string_view line) {
  size_t end = 0;
  while (end < line.size() && uint8_t(line[end]) > cards::kCr) ++end;
  return line.substr(0, end);
}

// The text of a value up to its NUL (or its end).
std::string_view textOf(std::span<const uint8_t> bytes) {
  const void* nul = std::memchr(bytes.data(), 0, bytes.size());
  size_t n = nul ? size_t(static_cast<const uint8_t*>(nul) - bytes.data()) : bytes.size();
  return {reinterpret_cast<const char*>(bytes.data()), n};
}

// One line of a text: its characters (up to its first byte of 0Dh or
// less) and whether the user ended it with Enter (LF CR).
struct Line {
  std::string_view text;
  bool hardBreak = false;
};

// The lines of an old value: a plain text is one line; a list's text is
// split as every list text is counted (each CR ends a line, characters
// behind the last CR make one more), at most lineCount lines.
std::vector<Line> oldLines(const CardObject& o, std::span<const uint8_t> value) {
  std::vector<Line> lines;
  if (!o.isList()) {
    lines.push_back({lineContent(textOf(value))});
    return lines;
  }
  ListParts old = listParts(value);
  if (!old.header.valid() || old.header.lineCount() == 0 || old.header.dataLength() == 0) return lines;
  std::string_view text = textOf(old.items.first(std::min<size_t>(old.header.dataLength(), old.items.size())));
  while (!text.empty() && lines.size() < old.header.lineCount()) {
    const size_t cr = text.find(char(cards::kCr));
    const std::string_view piece = text.substr(0, cr);
    lines.push_back({lineContent(piece), cr != std::string_view::npos && !piece.empty() && piece.back() == cards::kLf});
    text.remove_prefix(cr == std::string_view::npos ? text.size() : cr + 1);
  }
  return lines;
}

// Writes lines cut to n characters into a new text list, each ended by CR
// (LF CR where the user had ended it with Enter and the room allows), the
// whole by NUL; empty lines at the end carry nothing and are left out.
CarryResult writeTextList(std::vector<Line> lines, size_t n, ListParts made) {
  CarryResult r;
  while (!lines.empty() && lines.back().text.empty()) lines.pop_back();
  if (!made.header.valid() || lines.empty()) return r;
  size_t at = 0, written = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view t = lines[i].text;
    const size_t k = std::min(t.size(), n);
    r.cut |= t.size() > n;
    // Room for this line and a CR for each line still to come, and the NUL.
    const size_t rest = lines.size() - i - 1;
    const size_t room = made.items.size() - at;
    if (k + 1 + rest + 1 > room) {
      r.cut = true;
      break;
    }
    std::memcpy(made.items.data() + at, t.data(), k);
    at += k;
    if (lines[i].hardBreak && k + 2 + rest + 1 <= room) made.items[at++] = cards::kLf;
    made.items[at++] = cards::kCr;
    ++written;
  }
  made.items[at++] = 0;
  made.header.lineCount() = uint16_t(written);
  made.header.dataLength() = uint16_t(at);
  return r;
}

CarryResult carryText(const CardObject& oldObject, std::span<const uint8_t> oldValue, const CardObject& newObject,
                      std::span<uint8_t> newValue) {
  const size_t width = std::min(oldObject.width(), newObject.width());
  const size_t n = width == 0 ? 0 : width - 1;
  std::vector<Line> lines = oldLines(oldObject, oldValue);
  CarryResult r;
  if (!oldObject.isList() && !newObject.isList()) {
    // A plain text: its first n bytes; the cleared bytes behind end it.
    std::string_view t = textOf(oldValue);
    r.cut = t.size() > n;
    size_t k = std::min({t.size(), n, newValue.size() - 1});
    std::memcpy(newValue.data(), t.data(), k);
    return r;
  }
  const size_t limit = newObject.isList() ? newObject.listCapacity() : 1;
  for (size_t i = limit; i < lines.size() && !r.cut; ++i) r.cut = !lines[i].text.empty();
  lines.resize(std::min(lines.size(), limit));
  if (newObject.isList()) {
    r |= writeTextList(std::move(lines), n, listParts(newValue));
    return r;
  }
  // The first line of a list as a plain text.
  std::string_view t = lines.empty() ? std::string_view() : lines.front().text;
  r.cut |= t.size() > n;
  size_t k = std::min({t.size(), n, newValue.size() - 1});
  std::memcpy(newValue.data(), t.data(), k);
  return r;
}

// --- check boxes ---

void carryCheckBoxes(const CardObject& oldObject, std::span<const uint8_t> oldValue, const CardObject& newObject,
                     std::span<uint8_t> newValue) {
  const bool oldMany = oldObject.hasDisplay(cards::DisplayFlag::kManyBoxes);
  const bool newMany = newObject.hasDisplay(cards::DisplayFlag::kManyBoxes);
  const int m = std::min(oldObject.count(), newObject.count());
  if (oldValue.empty() || newValue.empty()) return;
  if (!oldMany && !newMany) {
    // A box beyond the new group would make the card unreadable: none.
    newValue[0] = oldValue[0] <= newObject.count() ? oldValue[0] : 0;
  } else if (oldMany && newMany) {
    size_t whole = std::min({size_t(m / 8), oldValue.size(), newValue.size()});
    std::memcpy(newValue.data(), oldValue.data(), whole);
    if (m % 8 != 0 && whole < oldValue.size() && whole < newValue.size())
      newValue[whole] = uint8_t(oldValue[whole] & ((1u << (m % 8)) - 1));
  } else if (!oldMany) {
    const int k = oldValue[0];
    if (k != 0 && k <= newObject.count() && size_t(k - 1) / 8 < newValue.size())
      newValue[size_t(k - 1) / 8] |= uint8_t(1u << ((k - 1) % 8));
  } else {
    for (int box = 1; box <= m; ++box)
      if (size_t(box - 1) / 8 < oldValue.size() && (oldValue[size_t(box - 1) / 8] >> ((box - 1) % 8)) & 1) {
        newValue[0] = uint8_t(box);
        break;
      }
  }
}

}  // namespace

bool convertNumberElement(ObjectKind from, std::span<const uint8_t> in, ObjectKind to, std::span<uint8_t> out) {
  bool clamped = false;
  if (from == to) {
    std::memcpy(out.data(), in.data(), numberSize(to));
    return false;
  }
  if (to == ObjectKind::DecimalNumber) {
    int32_t v = from == ObjectKind::ShortNumber ? int32_t(loadLE<int16_t>(in.data())) : loadLE<int32_t>(in.data());
    storeDouble(out, cards::numberFromInteger(v));
    return false;
  }
  int32_t v = 0;
  if (from == ObjectKind::DecimalNumber) {
    double d = loadDouble(in);
    v = cards::integerFromNumber(d);
    // Saturated at the 32-bit range: a number beyond it is clamped.
    clamped = !std::isnan(d) && std::floor(d) != double(v);
  } else {
    v = from == ObjectKind::ShortNumber ? int32_t(loadLE<int16_t>(in.data())) : loadLE<int32_t>(in.data());
  }
  if (to == ObjectKind::LongNumber) {
    storeLE<int32_t>(out.data(), v);
  } else {
    const int32_t s = std::clamp(v, -kShortNumberMax, kShortNumberMax);
    clamped |= s != v;
    storeLE<int16_t>(out.data(), int16_t(s));
  }
  return clamped;
}

CarryResult carryValue(const CardObject& oldObject, std::span<const uint8_t> oldValue, const CardObject& newObject,
                       std::span<uint8_t> newValue, const PictureMap& pictures) {
  const ObjectKind from = oldObject.kind(), to = newObject.kind();
  CarryResult r;
  if (cards::isNumberKind(to)) {
    if (cards::isNumberKind(from)) r = carryNumbers(oldObject, oldValue, newObject, newValue);
  } else if (to == ObjectKind::Text) {
    if (from == ObjectKind::Text && !newValue.empty()) r = carryText(oldObject, oldValue, newObject, newValue);
  } else if (to == ObjectKind::CheckBoxes) {
    if (from == ObjectKind::CheckBoxes) carryCheckBoxes(oldObject, oldValue, newObject, newValue);
  } else if (to == ObjectKind::LinkButton) {
    if (from == ObjectKind::LinkButton)
      std::memcpy(newValue.data(), oldValue.data(), std::min(oldValue.size(), newValue.size()));
  } else if (to == ObjectKind::Picture) {
    if (from == ObjectKind::Picture && oldValue.size() >= 4 && newValue.size() >= 4) {
      uint32_t n = loadLE<uint32_t>(oldValue.data());
      if (n != 0) {
        std::optional<uint32_t> m = pictures(n);
        if (!m) r.failed = true;
        storeLE<uint32_t>(newValue.data(), m.value_or(0));
      }
    }
  }
  return r;
}

CarryResult carryCardValues(const cards::Card& oldDesign, const cards::Card& newDesign, const PictureMap& pictures) {
  const std::span<const uint8_t> oldValues = oldDesign.valueArea();
  const std::span<uint8_t> newValues = newDesign.valueArea();
  CarryResult r;
  for (CardObject o : newDesign.objects()) {
    if (o.kind() == ObjectKind::Button || o.originalOffset() == 0) continue;
    const int oldIndex = oldDesign.objectIndexAt(o.originalOffset());
    if (oldIndex < 0) continue;
    const CardObject old = oldDesign.object(oldIndex);
    if (old.kind() == ObjectKind::Button) continue;
    const size_t oldAt = old.valueOffset(), oldSize = cards::valueSizeOf(old);
    const size_t newAt = o.valueOffset(), newSize = cards::valueSizeOf(o);
    if (oldAt + oldSize > oldValues.size() || newAt + newSize > newValues.size()) continue;
    r |= carryValue(old, oldValues.subspan(oldAt, oldSize), o, newValues.subspan(newAt, newSize), pictures);
    if (r.failed) break;
  }
  return r;
}

}  // namespace tv::designer

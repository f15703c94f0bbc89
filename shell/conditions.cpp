#include "shell/conditions.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "cards/card_record.h"
#include "cards/list_value.h"
#include "cards/numbers.h"
#include "data/shell_variables.h"
#include "platform/bytes.h"

namespace tv::shell {

// The evaluator reads the record format throughout.
using namespace data;

namespace {

constexpr size_t kTestTextLimit = 79;  // characters of an operand under test
constexpr size_t kReferenceBytes = 7;
constexpr int kMaxNesting = 32;  // groups and function arguments
constexpr size_t kSlotWordBytes = 4;

// Target flags of an evaluation.
enum class Target : uint8_t { None, SingleChoice, Int16, Int32 };

using Scratch = std::array<uint8_t, kScratchBytes>;

// A read position inside one operand's bytes; every read is checked.
struct Cursor {
  std::span<const uint8_t> bytes;
  size_t pos = 0;

  bool has(size_t n) const { return pos <= bytes.size() && n <= bytes.size() - pos; }
  uint8_t peek() const { return bytes[pos]; }
  uint8_t at(size_t k) const { return bytes[pos + k]; }
  uint16_t wordAt(size_t k) const { return loadLE<uint16_t>(bytes.data() + pos + k); }
};

struct Reference {
  uint8_t type = 0;
  uint8_t size = 0;
  uint16_t slot = 0;
  uint16_t offset = 0;
  bool listItem = false;
  uint32_t itemNumber = 1;
};

bool isLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Letters are the same in either case; every other character only as itself.
bool sameCharacter(uint8_t a, uint8_t b) { return a == b || (isLetter(a) && (a ^ 0x20) == b); }

bool textsEqual(const uint8_t* a, const uint8_t* b) {
  for (size_t i = 0;; ++i) {
    if (!sameCharacter(a[i], b[i])) return false;
    if (a[i] == 0) return true;
  }
}

// Whether `needle` occurs in `hay`. An empty needle occurs in every text.
bool textContains(const uint8_t* hay, const uint8_t* needle) {
  if (needle[0] == 0) return true;
  for (size_t start = 0; hay[start] != 0; ++start) {
    size_t j = 0;
    while (needle[j] != 0 && sameCharacter(hay[start + j], needle[j])) ++j;
    if (needle[j] == 0) return true;
  }
  return false;
}

class Evaluator {
 public:
  explicit Evaluator(const DataAreas& areas) : areas_(areas) {}

  // Evaluates one operand (kind byte and items) into `out`, zeroed first.
  // `limit` bounds texts (characters) and choices (highest choice).
  bool operand(std::span<const uint8_t> bytes, size_t limit, Target target, Scratch& out, uint8_t& kind) {
    out.fill(0);
    Cursor c{bytes, 0};
    if (!c.has(1)) return false;
    kind = c.peek();
    ++c.pos;
    switch (kind) {
      case kOperandText: return text(c, std::min(limit, kScratchBytes - 1), out);
      case kOperandChoices: return choices(c, limit, target, out);
      case kOperandEvent: return event(c, out);
      default: return number(c, target, out);
    }
  }

 private:
  // --- areas and references ------------------------------------------------

  std::span<uint8_t> areaOfSlot(uint16_t slot, bool zeroIsMain) const {
    if (slot == 0) return zeroIsMain ? areas_.main : areas_.current;
    if (areas_.arena == nullptr || slot > areas_.main.size() || areas_.main.size() - slot < kSlotWordBytes) return {};
    auto base = platform::ArenaRef(loadLE<uint32_t>(areas_.main.data() + slot));
    if (base == platform::kNoRef || !areas_.arena->isBlock(base)) return {};
    return areas_.arena->block(base);
  }

  static bool parsePlainReference(const Cursor& c, Reference& r) {
    if (!c.has(kReferenceBytes)) return false;
    r.type = c.at(1);
    r.size = c.at(2);
    r.slot = c.wordAt(3);
    r.offset = c.wordAt(5);
    return true;
  }

  // A ValueReference item of tag 0 or 1; the cursor moves past it.
  bool reference(Cursor& c, Reference& r) {
    if (!parsePlainReference(c, r)) return false;
    r.listItem = c.peek() == item::kListItem;
    size_t length = kReferenceBytes;
    if (r.listItem) {
      Cursor index{c.bytes, c.pos + kReferenceBytes};
      if (index.has(3) && index.peek() == item::kUint16) {
        r.itemNumber = index.wordAt(1);
        length += 3;
      } else if (index.has(kReferenceBytes) && index.peek() == item::kVariable) {
        Reference counter;
        parsePlainReference(index, counter);
        std::span<uint8_t> area = areaOfSlot(counter.slot, false);
        if (counter.offset > area.size() || area.size() - counter.offset < 2) return false;
        r.itemNumber = loadLE<uint16_t>(area.data() + counter.offset);
        length += kReferenceBytes;
      }
      // Neither form: item 1, seven bytes.
    }
    c.pos += length;
    return true;
  }

  // The bytes of a referenced value: a variable's bytes from its offset to
  // the end of its area (at least `need` of them), or one item of a list
  // (fixed items of `need` bytes, or a line of text without its line end).
  // An empty span stands for an item beyond the last: an empty value.
  bool valueBytes(const Reference& r, size_t need, bool textItem, std::span<const uint8_t>& out) {
    std::span<uint8_t> area = areaOfSlot(r.slot, false);
    if (r.offset > area.size()) return false;
    std::span<uint8_t> rest = area.subspan(r.offset);
    if (!r.listItem) {
      if (need > rest.size()) return false;
      out = rest;  // texts read on to their NUL
      return true;
    }
    if (rest.size() < cards::kListHeaderSize) return false;
    cards::ListValue list{cards::ListHeader(rest.first(cards::kListHeaderSize)), rest.subspan(cards::kListHeaderSize),
                          textItem, textItem ? 0 : need};
    cards::ListItemSpan item = cards::locateListItem(list, r.itemNumber);
    if (item.length == 0) {
      out = {};
      return true;
    }
    out = list.items.subspan(item.offset, item.length);
    return true;
  }

  // Items skipped where they mean nothing: their length, or 0 if unknown.
  static size_t skippedLength(const Cursor& c) {
    switch (c.peek()) {
      case item::kInt16:
      case item::kUint16: return 3;
      case item::kDouble: return 9;
      case item::kText: return c.has(2) ? 2 + size_t(c.at(1)) : 0;
      case item::kSmall:
      case item::kFunction: return 2;  // the argument's items follow as items
      case item::kOpenGroup:
      case item::kCloseGroup:
      case item::kPlus:
      case item::kMinus:
      case item::kTimes:
      case item::kDivide: return 1;
      default: return 0;
    }
  }

  // --- texts -----------------------------------------------------------------

  bool text(Cursor& c, size_t limit, Scratch& out) {
    size_t length = 0;
    auto append = [&](uint8_t ch) {
      if (length < limit && ch != 0) out[length++] = ch;
    };
    while (true) {
      if (!c.has(1)) return false;
      uint8_t tag = c.peek();
      if (tag == item::kEnd) break;
      if (tag == item::kVariable || tag == item::kListItem) {
        Reference r;
        std::span<const uint8_t> v;
        if (!reference(c, r)) return false;
        // A text variable of n characters has n + 1 bytes, all inside its area.
        size_t need = r.size <= 1 ? r.size : size_t(r.size) + 1;
        if (!valueBytes(r, need, true, v)) return false;
        if (r.listItem) {
          for (uint8_t ch : v) append(ch);
        } else if (r.size == 1) {
          append(v[0]);
        } else {
          for (size_t i = 0; i < v.size() && v[i] != 0 && length < limit; ++i) append(v[i]);
        }
      } else if (tag == item::kSmall) {
        if (!c.has(2)) return false;
        append(c.at(1));
        c.pos += 2;
      } else if (tag == item::kText) {
        if (!c.has(2) || !c.has(2 + size_t(c.at(1)))) return false;
        size_t n = c.at(1);
        for (size_t i = 0; i < n; ++i) append(c.at(2 + i));
        c.pos += 2 + n;
      } else {
        size_t skip = skippedLength(c);
        if (skip == 0 || !c.has(skip)) return false;
        c.pos += skip;
      }
    }
    out[length] = 0;
    return true;
  }

  // --- choices ---------------------------------------------------------------

  bool choices(Cursor& c, size_t limit, Target target, Scratch& out) {
    const bool single = target == Target::SingleChoice;
    const size_t setBytes = std::min((limit + 7) / 8, kScratchBytes);
    auto addChoice = [&](size_t n) {
      n = std::min(n, limit);
      if (single) out[0] = uint8_t(n);
      else if (n > 0 && (n - 1) / 8 < setBytes) out[(n - 1) / 8] |= uint8_t(1u << ((n - 1) % 8));
    };
    while (true) {
      if (!c.has(1)) return false;
      uint8_t tag = c.peek();
      if (tag == item::kEnd) return true;
      if (tag == item::kSmall) {
        if (!c.has(2)) return false;
        addChoice(c.at(1));
        c.pos += 2;
      } else if (tag == item::kVariable || tag == item::kListItem) {
        Reference r;
        if (!reference(c, r)) return false;
        const bool oneChoice = r.type == kTypeChoice;
        size_t bytes = oneChoice ? 1 : (size_t(r.size) + 7) / 8;
        std::span<const uint8_t> v;
        if (!valueBytes(r, bytes, false, v)) return false;
        if (v.empty()) continue;  // a list item beyond the last: no choice
        if (oneChoice) addChoice(v[0]);
        else if (single) out[0] = v[0];
        else
          for (size_t i = 0; i < std::min(bytes, setBytes); ++i) out[i] |= v[i];
      } else {
        size_t skip = skippedLength(c);
        if (skip == 0 || !c.has(skip)) return false;
        c.pos += skip;
      }
    }
  }

  // --- events ----------------------------------------------------------------

  bool event(Cursor& c, Scratch& out) {
    while (true) {
      if (!c.has(1)) return false;
      uint8_t tag = c.peek();
      if (tag == item::kEnd) return true;
      if (tag == item::kEventLiteral) return eventLiteral(c, out);  // no end item follows
      if (tag != item::kVariable && tag != item::kListItem) return false;
      Reference r;
      std::span<const uint8_t> v;
      if (!reference(c, r) || !valueBytes(r, kEventBytes, false, v)) return false;
      std::fill(out.begin(), out.begin() + kEventBytes, 0);
      if (!v.empty()) std::memcpy(out.data(), v.data(), kEventBytes);
    }
  }

  bool eventLiteral(Cursor& c, Scratch& out) {
    if (!c.has(2)) return false;
    uint8_t type = c.at(1);
    std::fill(out.begin(), out.begin() + kEventBytes, 0);
    cards::EventRecord e(out.data(), kEventBytes);
    e.eventKind() = type;
    if (type == kEventLiteralEmpty) return true;
    if (type == kEventLiteralObject) {
      if (!c.has(8)) return false;
      uint16_t objectOffset = c.wordAt(2), cardSlot = c.wordAt(4), cardOffset = c.wordAt(6);
      std::span<uint8_t> area = areaOfSlot(cardSlot, true);
      size_t name = size_t(cardOffset) + cards::kCardHeaderSize;
      if (name > area.size() || area.size() - name < cards::kCardNameSize) return false;
      e.eventValue() = objectOffset;
      std::memcpy(e.cardName().data(), area.data() + name, cards::kCardNameSize);
      return true;
    }
    if (!c.has(4)) return false;
    e.eventValue() = c.wordAt(2);
    return true;
  }

  // --- numbers ---------------------------------------------------------------

  static int binding(uint8_t op) { return op == item::kTimes || op == item::kDivide ? 2 : 1; }

  static void applyOperator(uint8_t op, double& a, double b) {
    switch (op) {
      case item::kPlus: cards::addNumbers(a, b); break;
      case item::kMinus:
        // Minus negates the right value (a zero stays zero) and adds.
        if (!cards::countsAsZero(b)) b = std::bit_cast<double>(std::bit_cast<uint64_t>(b) ^ (uint64_t(1) << 63));
        cards::addNumbers(a, b);
        break;
      case item::kTimes: cards::multiplyNumbers(a, b); break;
      default: cards::divideNumbers(a, b); break;
    }
  }

  static bool isOperator(uint8_t tag) { return tag >= item::kPlus && tag <= item::kDivide; }

  static bool isValueItem(uint8_t tag) {
    return tag == item::kVariable || tag == item::kListItem || tag == item::kInt16 || tag == item::kUint16 ||
           tag == item::kDouble || tag == item::kFunction || tag == item::kOpenGroup;
  }

  // Below the operators every item that is not a value ends an expression.
  static bool endsExpression(uint8_t tag) { return tag == item::kEnd || (tag < item::kPlus && !isValueItem(tag)); }

  bool numberValue(Cursor& c, int depth, double& v) {
    uint8_t tag = c.peek();
    switch (tag) {
      case item::kVariable:
      case item::kListItem: {
        Reference r;
        if (!reference(c, r)) return false;
        size_t size = r.size == 8 ? 8 : r.size == 4 ? 4 : 2;
        std::span<const uint8_t> bytes;
        if (!valueBytes(r, size, false, bytes)) return false;
        if (bytes.empty()) v = 0;  // an item beyond the last
        else if (size == 8) v = loadLE<double>(bytes.data());
        else if (size == 4) v = cards::numberFromInteger(loadLE<int32_t>(bytes.data()));
        else v = cards::numberFromInteger(loadLE<int16_t>(bytes.data()));
        return true;
      }
      case item::kInt16:
      case item::kUint16:
        if (!c.has(3)) return false;
        v = tag == item::kInt16 ? double(int16_t(c.wordAt(1))) : double(c.wordAt(1));
        c.pos += 3;
        return true;
      case item::kDouble:
        if (!c.has(9)) return false;
        v = loadLE<double>(c.bytes.data() + c.pos + 1);
        c.pos += 9;
        return true;
      case item::kFunction: {
        if (!c.has(2)) return false;
        uint8_t code = c.at(1);
        if (code >= cards::kNumberFunctionCount) return false;
        c.pos += 2;
        if (!group(c, depth, v)) return false;
        cards::applyNumberFunction(code, v);
        return true;
      }
      default:  // kOpenGroup
        ++c.pos;
        return group(c, depth, v);
    }
  }

  // A sub-expression up to its close item (which is taken); an end item
  // ends the sub-expression and is left to end the outer ones too.
  bool group(Cursor& c, int depth, double& v) {
    if (depth + 1 > kMaxNesting || !expression(c, depth + 1, v)) return false;
    if (c.peek() == item::kCloseGroup) ++c.pos;
    return true;
  }

  // An infix expression over doubles, by an operator stack: before an
  // operator is pushed, the pending ones that bind at least as tight are
  // applied. Stops at (without taking) the item that ends it.
  bool expression(Cursor& c, int depth, double& result) {
    // With two binding levels at most two operators are ever pending.
    std::array<double, 4> values{};
    std::array<uint8_t, 3> ops{};
    size_t valueCount = 0, opCount = 0;
    auto reduce = [&] {
      double b = values[--valueCount];
      applyOperator(ops[--opCount], values[valueCount - 1], b);
    };
    bool first = true;
    bool expectValue = true;
    while (true) {
      if (!c.has(1)) return false;
      uint8_t tag = c.peek();
      if (expectValue) {
        if (first && tag == item::kPlus) {
          ++c.pos;
          first = false;
          continue;
        }
        if (first && tag == item::kMinus) {  // read as 0 - ...
          values[valueCount++] = 0.0;
          ops[opCount++] = item::kMinus;
          ++c.pos;
          first = false;
          continue;
        }
        if (endsExpression(tag)) {
          if (!first) return false;  // an operator without its right value
          result = 0.0;
          return true;
        }
        if (!isValueItem(tag)) return false;
        double v = 0;
        if (!numberValue(c, depth, v)) return false;
        values[valueCount++] = v;
        first = false;
        expectValue = false;
        continue;
      }
      if (endsExpression(tag)) break;
      if (!isOperator(tag)) return false;  // two values in a row, or an unknown item
      while (opCount > 0 && binding(ops[opCount - 1]) >= binding(tag)) reduce();
      ops[opCount++] = tag;
      ++c.pos;
      expectValue = true;
    }
    while (opCount > 0) reduce();
    result = values[0];
    return true;
  }

  bool number(Cursor& c, Target target, Scratch& out) {
    double v = 0;
    if (!expression(c, 0, v)) return false;
    if (target == Target::Int16) storeLE<int16_t>(out.data(), int16_t(cards::integerFromNumber(v)));
    else if (target == Target::Int32) storeLE<int32_t>(out.data(), cards::integerFromNumber(v));
    else storeLE<double>(out.data(), v);
    return true;
  }

  const DataAreas& areas_;
};

// --- comparisons ---------------------------------------------------------------

bool compareTexts(const Scratch& a, const Scratch& b, uint8_t op) {
  if (op == uint8_t(CompareOp::Contains)) return textContains(a.data(), b.data());
  if (op == uint8_t(CompareOp::ContainedIn)) return textContains(b.data(), a.data());
  if (textsEqual(a.data(), b.data())) return op == uint8_t(CompareOp::Equal);
  return op != uint8_t(CompareOp::Equal) && op < uint8_t(CompareOp::Contains);
}

bool compareChoices(const Scratch& a, const Scratch& b, uint8_t op) {
  uint32_t x = loadLE<uint32_t>(a.data()), y = loadLE<uint32_t>(b.data());
  switch (CompareOp(op)) {
    case CompareOp::Equal: return x == y;
    case CompareOp::NotEqual: return x != y;
    case CompareOp::IncludesAll: return (x & y) == y;
    case CompareOp::SharesAny: return (x & y) != 0;
    case CompareOp::SharesNone: return (x & y) == 0;
    default: return true;
  }
}

bool compareEvents(Scratch& a, Scratch& b, uint8_t op) {
  cards::EventRecord x(a.data(), kEventBytes);
  cards::EventRecord y(b.data(), kEventBytes);
  bool equal = x.eventKind() == y.eventKind();
  if (equal && x.eventKind() == cards::EventKind::kMenu) equal = x.eventValue() == y.eventValue();
  if (equal && x.eventKind() == cards::EventKind::kObject) {
    equal = x.eventValue() == y.eventValue() &&
            std::memcmp(x.cardName().data(), y.cardName().data(), cards::kCardNameSize) == 0;
  }
  return equal ? op == uint8_t(CompareOp::Equal) : op == uint8_t(CompareOp::NotEqual);
}

// By value, except that equality is by the bytes: +0 and -0 are unequal and
// +0 is the greater; a not-a-number is equal only to its own bytes.
bool compareNumbers(const Scratch& a, const Scratch& b, uint8_t op) {
  uint64_t xb = loadLE<uint64_t>(a.data()), yb = loadLE<uint64_t>(b.data());
  double x = std::bit_cast<double>(xb), y = std::bit_cast<double>(yb);
  int order;  // -1, 0, 1, or 2 when unordered
  if (xb == yb) order = 0;
  else if (x < y) order = -1;
  else if (x > y) order = 1;
  else if (x == y) order = (xb >> 63) ? -1 : 1;  // -0 against +0
  else order = 2;
  switch (CompareOp(op)) {
    case CompareOp::Equal: return order == 0;
    case CompareOp::NotEqual: return order != 0;
    case CompareOp::LessOrEqual: return order == -1 || order == 0;
    case CompareOp::Less: return order == -1;
    case CompareOp::GreaterOrEqual: return order == 1 || order == 0;
    case CompareOp::Greater: return order == 1;
    default: return false;
  }
}

// One comparison starting at `pos`; on success `pos` is at its connector.
std::optional<bool> comparison(std::span<const uint8_t> record, size_t& pos, Evaluator& ev) {
  Cursor c{record, pos};
  if (!c.has(2)) return std::nullopt;
  size_t a = c.wordAt(0);
  if (a < 2 || !Cursor{record, pos + a}.has(3)) return std::nullopt;
  uint8_t op = record[pos + a];
  size_t b = loadLE<uint16_t>(record.data() + pos + a + 1);
  if (b < 2 || !Cursor{record, pos + a + 1}.has(b)) return std::nullopt;
  std::span<const uint8_t> operandA = record.subspan(pos + 2, a - 2);
  std::span<const uint8_t> operandB = record.subspan(pos + a + 3, b - 2);

  Scratch va, vb;
  uint8_t kindA = 0, kindB = 0;
  bool okA = ev.operand(operandA, kTestTextLimit, Target::None, va, kindA);
  bool okB = ev.operand(operandB, kTestTextLimit, Target::None, vb, kindB);
  if (!okA || !okB) return std::nullopt;
  pos += a + 1 + b;
  switch (kindB) {
    case kOperandText: return compareTexts(va, vb, op);
    case kOperandChoices: return compareChoices(va, vb, op);
    case kOperandEvent: return compareEvents(va, vb, op);
    default: return compareNumbers(va, vb, op);
  }
}

// --- list item targets -----------------------------------------------------

// The bytes of item n of the list variable at `list`, extending the list when
// n lies beyond its last item. Number lists only; empty when it cannot be had.
std::span<uint8_t> numberListItem(std::span<uint8_t> rest, size_t itemSize, uint32_t n) {
  if (rest.size() < cards::kListHeaderSize) return {};
  cards::ListHeader header(rest.first(cards::kListHeaderSize));
  size_t room = std::min(size_t(header.capacity()) * itemSize, rest.size() - cards::kListHeaderSize);
  cards::ListValue list{header, rest.subspan(cards::kListHeaderSize, room), false, itemSize};
  if (n == 0) n = 1;
  if (n > header.lineCount() && !cards::insertEmptyListItem(list, n)) return {};
  cards::ListItemSpan item = cards::locateListItem(list, n);
  if (item.length != itemSize) return {};
  return list.items.subspan(item.offset, itemSize);
}

// Replaces the text of line n of the text list at `rest` by `text` (cut at a
// line break), extending the list when n lies beyond its last line.
bool setTextListItem(std::span<uint8_t> rest, size_t widthChars, uint32_t n, const uint8_t* text) {
  if (rest.size() < cards::kListHeaderSize) return false;
  cards::ListHeader header(rest.first(cards::kListHeaderSize));
  size_t room = std::min(size_t(header.capacity()) * (widthChars + 1), rest.size() - cards::kListHeaderSize);
  cards::ListValue list{header, rest.subspan(cards::kListHeaderSize, room), true, widthChars + 1};
  if (room == 0) return false;
  if (n == 0) n = 1;
  if (header.lineCount() == 0 || header.dataLength() == 0) {
    // An empty list is one empty line.
    list.items[0] = 0;
    header.dataLength() = 1;
    header.lineCount() = 1;
  }
  if (n > header.lineCount() && !cards::insertEmptyListItem(list, n)) return false;
  const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(list.items.data(), 0, list.items.size()));
  if (nul == nullptr) return false;
  size_t used = size_t(nul - list.items.data()) + 1;  // with the NUL
  cards::ListItemSpan line = cards::locateListItem(list, n);
  size_t newLength = 0;
  while (newLength < widthChars && text[newLength] != 0 && text[newLength] != cards::kCr &&
         text[newLength] != cards::kLf)
    ++newLength;
  if (line.offset + line.length > used || used - line.length + newLength > list.items.size()) return false;
  uint8_t* p = list.items.data();
  size_t tail = line.offset + line.length;
  std::memmove(p + line.offset + newLength, p + tail, used - tail);
  std::memcpy(p + line.offset, text, newLength);
  size_t newUsed = used - line.length + newLength;
  if (newUsed < used) std::memset(p + newUsed, 0, used - newUsed);
  header.dataLength() = uint16_t(newUsed);
  return true;
}

}  // namespace

DataAreas dataAreasOf(platform::Arena& arena, platform::ArenaRef main, platform::ArenaRef current) {
  DataAreas areas;
  areas.arena = &arena;
  if (arena.isBlock(main)) areas.main = arena.block(main);
  if (arena.isBlock(current)) areas.current = arena.block(current);
  return areas;
}

std::optional<bool> evaluateConditionList(std::span<const uint8_t> record, const DataAreas& areas) {
  Evaluator ev(areas);
  size_t pos = 0;
  std::optional<bool> first = comparison(record, pos, ev);
  if (!first) return std::nullopt;
  bool result = *first;
  while (true) {
    if (pos >= record.size()) return std::nullopt;  // the list's end is missing
    uint8_t connector = record[pos];
    if (connector == kConnectorEnd) return result;
    if (connector == 0xFF && pos + 1 < record.size() && record[pos + 1] == 0xFF) return result;
    ++pos;
    std::optional<bool> next = comparison(record, pos, ev);
    if (!next) return std::nullopt;
    result = connector == kConnectorAnd ? (result && *next) : (result || *next);
  }
}

bool assignExpression(std::span<const uint8_t> record, const AssignTarget& target, const DataAreas& areas) {
  if (record.size() < 2) return false;
  size_t length = std::min<size_t>(loadLE<uint16_t>(record.data()), record.size());
  if (length < 3) return false;

  Target flags = Target::None;
  if (target.valueType == kTypeChoice) flags = Target::SingleChoice;
  else if (target.valueType == kTypeInt16) flags = Target::Int16;
  else if (target.valueType == kTypeInt32) flags = Target::Int32;

  Evaluator ev(areas);
  Scratch scratch;
  uint8_t kind = 0;
  // Choices are bounded by the highest choice a byte can name.
  size_t limit = std::min<size_t>(target.size, 255);
  if (!ev.operand(record.subspan(2, length - 2), limit, flags, scratch, kind)) return false;

  size_t copy = target.valueType == kTypeChoice      ? 1
                : target.valueType == kTypeChoiceSet ? (size_t(target.size) + 7) / 8
                                                     : size_t(target.size);
  // A target larger than the scratch buffer receives the scratch's bytes.
  copy = std::min(copy, kScratchBytes);

  std::span<uint8_t> area = areas.current;
  if (target.offset > area.size()) return false;
  std::span<uint8_t> rest = area.subspan(target.offset);
  std::span<uint8_t> dest;
  if (target.itemNumber == kWholeVariable) {
    dest = rest;
  } else if (target.valueType == kTypeText) {
    return setTextListItem(rest, std::min<size_t>(target.size, kScratchBytes - 1), target.itemNumber, scratch.data());
  } else {
    size_t itemSize = cards::numberKindSize(target.valueType);
    if (itemSize == 0) return false;  // only number and text lists exist
    dest = numberListItem(rest, itemSize, target.itemNumber);
    copy = std::min(copy, itemSize);
  }
  if (dest.size() < copy) return false;
  if (copy) std::memcpy(dest.data(), scratch.data(), copy);  // a zero-size target may have no bytes at all
  return true;
}

}  // namespace tv::shell

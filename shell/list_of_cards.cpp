/*
 * Turns cardfile records into the lines of a table and keeps which cards are on show and in what
 * order. The free functions make a cell's text from one record and choose the columns; CardList
 * joins the cells into rows. Its passes over the records go through eachRecord, which takes arena
 * memory for the pass and hands blocks of records to a callback. setFilter collects the indices of
 * matching cards in rows_ and lets applyOrder arrange them; readRows then finds its cards through
 * cardOfRow. While all_ is true a row's number is its card index and rows_ is not consulted, so
 * the two must change together.
 */
#include "shell/list_of_cards.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>

#include "cards/numbers.h"
#include "designer/working_card.h"
#include "platform/bytes.h"
#include "shell/find_card_match.h"

namespace tv::shell {

using cards::CardObject;
using cards::ObjectKind;

namespace {

constexpr int kMostColumnCells = 24;
constexpr char kCutMark = '>';  // the font has no ellipsis

// Gives an empty span when the value would run past the record; callers have to take that as a
// blank value.
std::span<const uint8_t> valueIn(const CardObject& o, std::span<const uint8_t> record) {
  const size_t at = o.valueOffset(), size = cards::valueSizeOf(o);
  if (at + size > record.size()) return {};
  return record.subspan(at, size);
}

// The first line of a text (up to a character of code 13 or below).
std::string firstLine(std::span<const uint8_t> text) {
  size_t n = 0;
  while (n < text.size() && text[n] > cards::kCr) ++n;
  return {reinterpret_cast<const char*>(text.data()), n};
}

// The index of an object of the design (-1 when it is none of its objects).
int objectIndex(const cards::Card& design, const CardObject& o) {
  // Compares addresses, not contents: the object must be a view into this very design's bytes. An
  // equal object held in other memory gives -1, and optionTexts then has no texts to offer.
  for (int i = 0; i < design.objectCount(); ++i)
    if (design.object(i).data() == o.data()) return i;
  return -1;
}

// The option texts of a Check Boxes object, as the designer reads them.
std::vector<std::string> optionTexts(const cards::Card& design, int index) {
  if (index < 0) return {};
  const designer::WorkingCard card({const_cast<uint8_t*>(design.data()), design.totalSize()});
  return card.optionsOf(index);
}

// Boxes count from 0 here but show from 1: box 2 with a missing or empty text reads "3".
std::string optionText(const std::vector<std::string>& options, int box) {
  return size_t(box) < options.size() && !options[size_t(box)].empty() ? options[size_t(box)] : std::to_string(box + 1);
}

int naturalWidth(const cards::Card& design, int index) {
  const CardObject o = design.object(index);
  switch (o.kind()) {
    case ObjectKind::Picture: return 9;
    case ObjectKind::LinkButton: return 12;
    case ObjectKind::CheckBoxes: {
      int w = 0;
      const std::vector<std::string> options = optionTexts(design, index);
      // Reckons as if all boxes were checked, with a blank between texts: "Yes" and "No" give 4 +
      // 3 - 1 = 6. With no boxes w - 1 is -1 and the minimum of 3 takes over.
      for (int i = 0; i < o.count(); ++i) w += int(optionText(options, i).size()) + 1;
      return std::max(w - 1, 3);
    }
    default: return std::max<int>(o.width(), 3);
  }
}

std::string digits(uint32_t n) { return std::to_string(n); }

// At least three cells, more when the count has more digits: 36000 cards give 5. headingLine and
// readRows both pass the card count, which keeps the headings over their cells.
int numberWidth(uint32_t cards) { return std::max<int>(3, int(digits(cards).size())); }

}  // namespace

namespace {

// What reading a Number's texts needs, worked out once for many records.
struct NumberField {
  size_t at = 0, size = 0, itemSize = 0;
  bool list = false;
  bool plainInteger = false;  // whole, without commas or "$": its plain digits
  bool wide = false;          // 32 bits
  uint8_t kind = 0, flags = 0;
};

std::optional<NumberField> numberField(const CardObject& o) {
  if (!cards::isNumberKind(o.kind())) return std::nullopt;
  NumberField f;
  f.at = o.valueOffset();
  f.size = cards::valueSizeOf(o);
  f.itemSize = cards::itemValueSize(o);
  f.list = o.isList();
  f.kind = o.kindByte();
  f.flags = cards::conversionFlagsFor(o.numberFormat());
  f.plainInteger =
      o.kind() != ObjectKind::DecimalNumber && !(f.flags & (cards::conversion::kCommas | cards::conversion::kDollar));
  f.wide = o.kind() == ObjectKind::LongNumber;
  // Refuses a list too small for its header: anyNumberText subtracts the header size from f.size,
  // and the unsigned result would wrap to a huge room.
  if (f.itemSize == 0 || (f.list && f.size < cards::kListHeaderSize)) return std::nullopt;
  return f;
}

// Calls `each` with the text of each number of the field (one, or a list's
// items) until it returns true; whether one did.
template <typename F>
bool anyNumberText(const NumberField& f, std::span<const uint8_t> record, F each) {
  if (f.at + f.size > record.size()) return false;
  const uint8_t* v = record.data() + f.at;
  const uint8_t* items = f.list ? v + cards::kListHeaderSize : v;
  const size_t room = f.list ? f.size - cards::kListHeaderSize : f.size;
  const size_t count = f.list ? cards::ListHeader(const_cast<uint8_t*>(v), cards::kListHeaderSize).lineCount() : 1;
  // The header's line count is not enough: an item must also lie whole within the value. With 10
  // bytes of room and 4-byte items, items 0 and 1 end at 4 and 8, but item 2 would end at 12, so
  // the loop stops.
  for (size_t i = 0; i < count && (i + 1) * f.itemSize <= room; ++i) {
    const uint8_t* item = items + i * f.itemSize;
    if (f.plainInteger) {
      // The longest 32-bit result, "-2147483648", has 11 characters, so to_chars has room. The
      // view given to `each` dies with this buffer; a callback that keeps the text must copy it.
      char digits[16];
      const int32_t n = f.wide ? loadLE<int32_t>(item) : loadLE<int16_t>(item);
      const char* end = std::to_chars(digits, digits + sizeof digits, n).ptr;
      if (each(std::string_view(digits, size_t(end - digits)))) return true;
    } else if (each(std::string_view(cards::FormatNumber({item, f.itemSize}, f.kind, f.flags, 1)))) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<std::string> numberTexts(const CardObject& o, std::span<const uint8_t> record) {
  std::vector<std::string> texts;
  if (const std::optional<NumberField> f = numberField(o))
    anyNumberText(*f, record, [&](std::string_view text) {
      texts.emplace_back(text);
      return false;
    });
  return texts;
}

bool listsObject(const CardObject& o) {
  return o.kind() != ObjectKind::Button && cards::isObjectKind(uint8_t(o.kind())) && cards::valueSizeOf(o) > 0;
}

std::string cellText(const cards::Card& design, const CardObject& o, std::span<const uint8_t> record) {
  const std::span<const uint8_t> v = valueIn(o, record);
  if (v.empty()) return {};
  const bool list = o.isList() && cards::isListableKind(o.kind());
  // The cell is made from the bytes after a list's header. The min keeps the offset within the
  // value, as subspan requires.
  const std::span<const uint8_t> items = list ? v.subspan(std::min(v.size(), cards::kListHeaderSize)) : v;
  const uint16_t lines = list && v.size() >= cards::kListHeaderSize
                             ? cards::ListHeader(const_cast<uint8_t*>(v.data()), cards::kListHeaderSize).lineCount()
                             : 1;
  switch (o.kind()) {
    case ObjectKind::Text: return lines ? firstLine(items) : std::string();
    case ObjectKind::LongNumber:
    case ObjectKind::ShortNumber:
    case ObjectKind::DecimalNumber: {
      std::string text;
      for (const std::string& item : numberTexts(o, record)) text += (text.empty() ? "" : ", ") + item;
      return text;
    }
    case ObjectKind::CheckBoxes: {
      std::string text;
      const std::vector<std::string> options = optionTexts(design, objectIndex(design, o));
      // isBoxChecked counts boxes from 1 and optionText from 0. One box is looked at even when the
      // count is 0.
      for (int i = 0; i < std::max<int>(1, o.count()); ++i)
        if (cards::isBoxChecked(o, v, i + 1)) text += (text.empty() ? "" : " ") + optionText(options, i);
      return text;
    }
    case ObjectKind::LinkButton: {
      // Eight zero bytes at the start give a blank cell, whatever text follows them.
      if (std::all_of(v.begin(), v.begin() + std::min<size_t>(8, v.size()), [](uint8_t b) { return b == 0; }))
        return {};
      std::string name = v.size() > 8 ? firstLine(v.subspan(8)) : std::string();
      // Keeps what follows the last separator of either kind: "DATA\CLIENTS" becomes "CLIENTS".
      if (const size_t slash = name.find_last_of("\\/"); slash != std::string::npos) name.erase(0, slash + 1);
      return name.empty() ? "(this CardFile)" : name;
    }
    case ObjectKind::Picture:
      return std::any_of(v.begin(), v.end(), [](uint8_t b) { return b != 0; }) ? "[picture]" : "";
    default: return {};
  }
}

// Returns exactly max(widthCells, 1) characters, on which the table's alignment rests. "Johnson"
// in 5 cells gives "John>", while a text of just 5 stays whole. The least width of 1 also keeps
// out.back() off an empty string.
std::string fittedCell(std::string_view text, int widthCells) {
  const size_t w = size_t(std::max(widthCells, 1));
  std::string out(text.substr(0, w));
  if (text.size() > w) out.back() = kCutMark;
  out.resize(w, ' ');
  return out;
}

std::vector<ListColumn> columnsFor(const cards::Card& design, const std::vector<int>& objects) {
  std::vector<ListColumn> columns;
  // Starts at 4: three cells for the card number and a blank. Two columns of 24 bring it to 29 and
  // then 54, so a third may have 22 cells at most, as 54 + 22 = 76.
  int used = numberWidth(design.objectCount() ? 999 : 0) + 1;
  for (const int index : objects) {
    if (index < 0 || index >= design.objectCount() || !listsObject(design.object(index))) continue;
    const CardObject o = design.object(index);
    // The wider of value and name counts: a 4-cell value named "Amount" gets 6 cells, a 40-cell
    // Text gets 24.
    const int width = std::clamp(std::max(naturalWidth(design, index), int(o.name().size())), 3, kMostColumnCells);
    // Ends at the first object that does not fit, even if a narrower one follows, so no chosen
    // object is jumped over for lack of room.
    if (used + width > kListWidthCells) break;
    columns.push_back({index, width});
    used += width + 1;
  }
  return columns;
}

std::vector<ListColumn> defaultColumns(const cards::Card& design) {
  std::vector<int> all;
  for (int i = 0; i < design.objectCount(); ++i)
    if (listsObject(design.object(i))) all.push_back(i);
  return columnsFor(design, all);
}

CardList::CardList(platform::Arena& arena, store::RecordSource& source, const cards::Card& design, bool foldAccents)
    : arena_(arena), source_(source), design_(design), foldAccents_(foldAccents), columns_(defaultColumns(design)) {}

// Rows may stand in a column's order, so the search through rows_ is linear. An index not on show
// gives rowCount(), which a caller must test for before using it as a row.
uint32_t CardList::rowOfCard(uint32_t index) const {
  if (all_) return std::min(index, rowCount());
  const auto at = std::find(rows_.begin(), rows_.end(), index);
  return uint32_t(at - rows_.begin());
}

std::string CardList::headingLine() const {
  std::string line = fittedCell("#", numberWidth(cardCount()));
  for (const ListColumn& c : columns_) line += " " + fittedCell(design_.object(c.object).name(), c.widthCells);
  return line;
}

// Calls visit(blocks, n) for each block of records, n the cards of the block
// to look at: every card in order, or (with `only`) the cards named there,
// in that order, consecutive ones read together.
template <typename F>
ListResult CardList::eachRecord(const std::vector<uint32_t>* only, F visit) {
  const uint32_t count = source_.cardCount(), recordSize = source_.recordSize();
  const uint64_t wanted = only ? only->size() : count;
  // Nothing to visit is success, and it is settled before any memory is asked for.
  if (wanted == 0) return ListResult::kDone;
  const size_t useful = store::CardBlocks::usefulBytes(wanted, recordSize, store::kMaxRecordSpanBytes);
  // Takes no more than the pass can use and no more than the arena can give; 0 paragraphs end in
  // kNoMemory.
  const uint32_t paragraphs = std::min(arena_.largestFreeParagraphs(), platform::paragraphsFor(useful));
  const platform::ArenaBlock block(arena_, paragraphs ? arena_.allocate(paragraphs) : platform::kNoRef);
  if (block.get() == platform::kNoRef) return ListResult::kNoMemory;
  const std::span<uint8_t> memory{arena_.ptr(block.get()), size_t(paragraphs) * platform::kParagraph};
  auto walk = [&](uint32_t first, uint32_t n) {
    // A short run uses only part of the memory, and the size is rounded down to a multiple of 8:
    // 1003 bytes become 1000.
    const size_t bytes = std::min(memory.size(), store::CardBlocks::usefulBytes(n, recordSize, memory.size()));
    store::CardBlocks blocks(source_, memory.first(bytes & ~size_t(7)), first);
    if (!blocks.ok()) return ListResult::kNoMemory;
    uint32_t left = n;
    while (left > 0 && blocks.next()) {
      const uint32_t take = std::min(left, blocks.count());
      visit(blocks, take);
      left -= take;
    }
    // Running out of blocks without a failure counts as done, so a callback must not rely on
    // having seen n cards.
    return left > 0 && blocks.failed() ? ListResult::kReadFailed : ListResult::kDone;
  };
  if (!only) return walk(0, count);
  for (size_t i = 0; i < only->size();) {
    // Extends the run while the indices rise by one: {4, 5, 6, 9} is read as walk(4, 3) and
    // walk(9, 1). Scattered indices make many short runs, so setFilter and applyOrder sort theirs
    // first.
    size_t j = i + 1;
    while (j < only->size() && (*only)[j] == (*only)[j - 1] + 1) ++j;
    // The first failing run ends the pass, and what the callback gathered before it stays, so
    // results may be partial.
    if (const ListResult r = walk((*only)[i], uint32_t(j - i)); r != ListResult::kDone) return r;
    i = j;
  }
  return ListResult::kDone;
}

ListResult CardList::readRows(uint32_t first, uint32_t n, std::vector<std::string>& lines) {
  lines.clear();
  // first is clipped before the subtraction, which could otherwise wrap. A start past the end
  // gives no lines and kDone.
  first = std::min(first, rowCount());
  n = std::min(n, rowCount() - first);
  std::vector<uint32_t> cardsShown(n);
  for (uint32_t i = 0; i < n; ++i) cardsShown[i] = cardOfRow(first + i);
  const int numberCells = numberWidth(cardCount());
  const uint32_t recordSize = source_.recordSize();
  return eachRecord(&cardsShown, [&](const store::CardBlocks& blocks, uint32_t take) {
    for (uint32_t i = 0; i < take; ++i) {
      const std::span<const uint8_t> record{blocks.record(i), recordSize};
      // Card indices count from 0 and the numbers shown from 1: index 6 among 200 cards reads "
      // 7".
      std::string line = digits(blocks.first() + i + 1);
      line.insert(0, size_t(std::max(0, numberCells - int(line.size()))), ' ');
      for (const ListColumn& c : columns_)
        line += " " + fittedCell(cellText(design_, design_.object(c.object), record), c.widthCells);
      lines.push_back(std::move(line));
    }
  });
}

// The filter as a search plan: the typed text in every Text, each
// compared as Find compares a Text field.
SearchPlan CardList::filterPlan() const {
  SearchPlan plan;
  plan.foldAccents = foldAccents_;
  for (const CardObject o : design_.objects()) {
    if (o.kind() != ObjectKind::Text || plan.fieldCount == SearchPlan::kMaxFields) continue;
    const size_t size = cards::valueSizeOf(o);
    // The size has to fit the 16 bits of sizeBytes, and the value has to lie within the source's
    // records.
    if (size == 0 || size > UINT16_MAX || o.valueOffset() + size > source_.recordSize()) continue;
    if (o.isList() && size <= cards::kListHeaderSize) continue;
    SearchField& f = plan.fields[plan.fieldCount++];
    f.kind = o.isList() ? SearchFieldKind::TextList : SearchFieldKind::Text;
    f.valueOffset = o.valueOffset();
    f.sizeBytes = uint16_t(size);
    // Points into filter_'s own characters, so the plan is good only until filter_ changes;
    // setFilter therefore assigns filter_ before it builds the plan.
    f.value = reinterpret_cast<const uint8_t*>(filter_.data());
    f.textLength = uint16_t(filter_.size());
  }
  plan.textOnly = plan.fieldCount > 0;
  return plan;
}

namespace {

// The Numbers whose texts the filter can start: none unless it begins as
// a number's text can, so that most texts never format a number.
std::vector<NumberField> numbersForFilter(const cards::Card& design, std::string_view filter) {
  std::vector<NumberField> fields;
  const uint8_t c = filter.empty() ? 0 : uint8_t(filter[0]);
  if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == '$' || c == ',')) return fields;
  for (const CardObject o : design.objects())
    if (const std::optional<NumberField> f = numberField(o)) fields.push_back(*f);
  return fields;
}

// Compares from the start of the shown text: "12" finds 120 but not 312. One matching item of a
// list is enough.
bool numberStartsWith(const std::vector<NumberField>& fields, std::span<const uint8_t> record, std::string_view text) {
  for (const NumberField& f : fields)
    if (anyNumberText(f, record, [&](std::string_view number) { return number.starts_with(text); })) return true;
  return false;
}

}  // namespace

ListResult CardList::setFilter(std::string_view text) {
  // A longer text keeps a subset of the rows: only those are looked at again.
  const bool narrower = !filter_.empty() && text.starts_with(filter_) && !all_;
  filter_ = std::string(text);
  if (filter_.empty()) {
    // Every card is a row again; if a column is chosen, applyOrder then fills rows_ anew in its
    // order.
    all_ = true;
    rows_.clear();
    return applyOrder();
  }
  std::vector<uint32_t> before;
  if (narrower) {
    before = std::move(rows_);
    // The rows may stand in a column's order; card order lets eachRecord join neighbours, and
    // applyOrder restores the column's order at the end.
    std::sort(before.begin(), before.end());
  }
  std::vector<uint32_t> kept;
  const uint32_t recordSize = source_.recordSize();
  const SearchPlan plan = filterPlan();
  const std::vector<NumberField> numberFields = numbersForFilter(design_, filter_);
  const bool numbers = !numberFields.empty();
  const ListResult r = eachRecord(narrower ? &before : nullptr, [&](const store::CardBlocks& blocks, uint32_t take) {
    const std::span<const uint8_t> records = blocks.records().first(size_t(take) * recordSize);
    SpanMatcher matcher(plan, records);
    bool lastKept = false;
    for (uint32_t i = 0; i < take;) {
      const uint8_t* record = blocks.record(i);
      // The look covers Texts alone, so it is left out when a Number could match the filter.
      if (!numbers && plan.textOnly && recordSize > 0 && !lastKept) {
        // Records that hold no start of the text in any Text are passed over
        // (looked for after a record that did not match: where most match,
        // the look would cost more than it saves).
        const uint8_t* possible = matcher.firstPossibleRecord(record);
        if (possible > record) {
          // Rounds the byte offset up to a record index: 300 bytes into records of 100 give (300 +
          // 99) / 100 = 3. As `possible` lies beyond `record`, i moves forward; reaching take ends
          // the block.
          i = uint32_t(std::min<uint64_t>((uint64_t(possible - records.data()) + recordSize - 1) / recordSize, take));
          continue;
        }
      }
      lastKept = matcher.matches(record, recordSize) ||
                 (numbers && numberStartsWith(numberFields, {record, recordSize}, filter_));
      if (lastKept) kept.push_back(blocks.first() + i);
      ++i;
    }
  });
  // The matches found are taken over even when the pass failed, still in card order; the result
  // tells the caller.
  all_ = false;
  rows_ = std::move(kept);
  if (r != ListResult::kDone) return r;
  return applyOrder();
}

ListResult CardList::sortBy(int column, bool descending) {
  // A column out of range becomes -1, the cardfile's order, since applyOrder uses the number as an
  // index into columns_.
  sortColumn_ = column >= 0 && size_t(column) < columns_.size() ? column : -1;
  descending_ = descending;
  if (sortColumn_ < 0) {
    // The cardfile's order again.
    if (!all_) std::sort(rows_.begin(), rows_.end());
    if (filter_.empty()) all_ = true, rows_.clear();
    return ListResult::kDone;
  }
  return applyOrder();
}

ListResult CardList::applyOrder() {
  if (sortColumn_ < 0) return ListResult::kDone;
  // One short key per row: numbers by value, other cells by their first
  // letters folded as Find folds them; rows equal on it keep card order.
  struct Key {
    double number = 0;
    // Zero bytes fill up a short text, so "Ann" comes before "Anna". Cells alike in their first 12
    // letters count as equal.
    std::array<uint8_t, 12> text{};
    uint32_t card = 0;
  };
  const CardObject o = design_.object(columns_[size_t(sortColumn_)].object);
  const bool numeric = cards::isNumberKind(o.kind());
  const std::array<uint8_t, 256>& fold = letterFolding(foldAccents_);
  std::vector<Key> keys;
  keys.reserve(rowCount());
  std::vector<uint32_t> order;
  // Card order makes for long runs in eachRecord, and the stable sorts below then leave equal keys
  // in that order.
  if (!all_) order = rows_, std::sort(order.begin(), order.end());
  const uint32_t recordSize = source_.recordSize();
  const ListResult r = eachRecord(all_ ? nullptr : &order, [&](const store::CardBlocks& blocks, uint32_t take) {
    for (uint32_t i = 0; i < take; ++i) {
      const std::span<const uint8_t> record{blocks.record(i), recordSize};
      Key k;
      k.card = blocks.first() + i;
      if (numeric) {
        // Numbers sort by stored value, since as text 10 would come before 9. A list sorts by the
        // item place right after its header; a value too short leaves 0.
        const std::span<const uint8_t> v = valueIn(o, record);
        const std::span<const uint8_t> item = o.isList() ? v.subspan(std::min(v.size(), cards::kListHeaderSize)) : v;
        if (o.kind() == ObjectKind::LongNumber && item.size() >= 4) k.number = loadLE<int32_t>(item.data());
        else if (o.kind() == ObjectKind::ShortNumber && item.size() >= 2) k.number = loadLE<int16_t>(item.data());
        else if (item.size() >= 8) std::memcpy(&k.number, item.data(), 8);
        // A NaN compares false with every number, which would break the consistent order the sort
        // needs.
        if (k.number != k.number) k.number = 0;  // not a number sorts as 0
      } else {
        const std::string t = cellText(design_, o, record);
        for (size_t j = 0; j < k.text.size() && j < t.size(); ++j) k.text[j] = fold[uint8_t(t[j])];
      }
      keys.push_back(k);
    }
  });
  if (r != ListResult::kDone) return r;
  auto less = [numeric](const Key& a, const Key& b) { return numeric ? a.number < b.number : a.text < b.text; };
  // Descending swaps the arguments instead of reversing the result, so equal keys keep card order
  // both ways.
  if (descending_) std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) { return less(b, a); });
  else std::stable_sort(keys.begin(), keys.end(), less);
  // rows_ is replaced only after the whole pass succeeded, so a failure above leaves the old rows.
  // all_ is cleared even without a filter, because a row's number is no longer its card index.
  rows_.resize(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) rows_[i] = keys[i].card;
  all_ = false;
  return ListResult::kDone;
}

}  // namespace tv::shell

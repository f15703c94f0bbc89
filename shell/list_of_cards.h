#pragma once
// List of Cards: the cards of a cardfile as the rows of a table, one column
// per chosen object, filtered by a typed text and ordered by a column.
//
// Only the rows on show are read (through the store's block reader); a
// filter streams every record once and keeps the matching card indices, an
// order keeps one short key per row. The whole cardfile is never held.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"
#include "platform/arena.h"
#include "shell/find_card_match.h"
#include "store/card_blocks.h"

namespace tv::shell {

constexpr int kListWidthCells = 76;  // what the rows may take of 80 columns

struct ListColumn {
  int object = 0;  // index of the design's object
  int widthCells = 0;
};

// A cell's text (code page 437, one line): a Text's first line (a Text
// list's first item), a Number as the card shows it (a list's items
// separated by ", "), the checked boxes' option texts, a Link Button's
// target cardfile, "[picture]" for a Picture.
std::string cellText(const cards::Card& design, const cards::CardObject& object, std::span<const uint8_t> record);
// The text of each number of a Number (one, or a list's items), as the card
// shows it; empty for other kinds.
std::vector<std::string> numberTexts(const cards::CardObject& object, std::span<const uint8_t> record);
// The text cut to `widthCells`, ending with ">" when cut, padded with blanks.
std::string fittedCell(std::string_view text, int widthCells);

// Whether the list can show the object (every kind but Buttons).
bool listsObject(const cards::CardObject& object);
// The first objects that fit the row beside the card number, and their widths.
std::vector<ListColumn> defaultColumns(const cards::Card& design);
// Widths for the objects chosen, in that order (those that do not fit left off).
std::vector<ListColumn> columnsFor(const cards::Card& design, const std::vector<int>& objects);

enum class ListResult : uint8_t { kDone, kNoMemory, kReadFailed };

class CardList {
 public:
  // `design` is the open design (its values are not used); the source and
  // the arena outlive the list.
  CardList(platform::Arena& arena, store::RecordSource& source, const cards::Card& design, bool foldAccents);

  const std::vector<ListColumn>& columns() const { return columns_; }
  void setColumns(std::vector<ListColumn> columns) { columns_ = std::move(columns); }

  uint32_t cardCount() const { return source_.cardCount(); }
  uint32_t rowCount() const { return all_ ? source_.cardCount() : uint32_t(rows_.size()); }
  uint32_t cardOfRow(uint32_t row) const { return all_ ? row : rows_[row]; }
  // The row that shows card `index`, or rowCount() when none does.
  uint32_t rowOfCard(uint32_t index) const;

  // The heading and the rows [first, first + n) as text lines of the
  // table (card number, then the columns). False on a read fault.
  std::string headingLine() const;
  [[nodiscard]] ListResult readRows(uint32_t first, uint32_t n, std::vector<std::string>& lines);

  // Keeps the cards that hold `text` in a Text (as Find compares letters)
  // or whose Number's text starts with it; an empty text keeps every card.
  // The order chosen stays.
  [[nodiscard]] ListResult setFilter(std::string_view text);
  const std::string& filter() const { return filter_; }

  // Orders the rows by column `column` (from 0; -1: the cardfile's order).
  [[nodiscard]] ListResult sortBy(int column, bool descending);
  int sortColumn() const { return sortColumn_; }
  bool sortDescending() const { return descending_; }

 private:
  template <typename F>
  ListResult eachRecord(const std::vector<uint32_t>* only, F visit);
  SearchPlan filterPlan() const;
  ListResult applyOrder();

  platform::Arena& arena_;
  store::RecordSource& source_;
  cards::Card design_;
  bool foldAccents_;
  std::vector<ListColumn> columns_;
  std::string filter_;
  bool all_ = true;             // every card in the cardfile's order: rows_ unused
  std::vector<uint32_t> rows_;  // card indices on show
  int sortColumn_ = -1;
  bool descending_ = false;
};

}  // namespace tv::shell

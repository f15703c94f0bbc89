#pragma once
// Designs that import makes: laid out automatically from the columns of a
// CSV, or described in a small layout file. Both go through the card
// builder, and both must fit an 80 x 25 screen.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"

namespace tv::tools {

// The largest card the program shows on an 80 x 25 screen: the frame around
// a card takes a cell on each side, and a card must be lower than the
// screen's rows less two.
constexpr int kMaxCardWidth = 78;
constexpr int kMaxCardHeight = 22;

struct DesignResult {
  bool ok = false;
  std::vector<uint8_t> card;  // the whole card, values empty
  std::string problem;
  int line = 0;  // layout file line of the problem (0: none)
};

// One column of the input: its header name and what the automatic layout
// needs to know of its cells (UTF-8, line breaks already unescaped),
// gathered cell by cell so that the input need not be held.
struct ColumnSample {
  std::string name;
  size_t values = 0;
  size_t filled = 0;  // values that are not empty
  // Every value so far that is not empty is a number of that kind whose
  // plain form is exactly the value (so export gives back what was read).
  bool shortNumbers = true, longNumbers = true, decimalNumbers = true;
  size_t longestLine = 0;  // in card characters
  size_t mostLines = 1;
  void add(std::string_view value);
  // Numbers but for some empty cells: a Text, as a Number cannot be empty.
  bool numbersWithEmptyCells() const;
};

// The kind the automatic layout gives a column: a Number when every value
// is a number whose plain form is exactly the value (none empty), the 16-bit kind when
// all are whole and within its range, the 32-bit kind when all are whole
// and within 32 bits; else a Text.
cards::ObjectKind columnKind(const ColumnSample& column);

// A labelled field per column (a Text list where values have line
// breaks), the " Continue" / "  Cancel" pair and the two arrow buttons.
DesignResult automaticDesign(std::string_view cardName, const std::vector<ColumnSample>& columns);

// A design described line by line (see layoutFileHelp()).
DesignResult designFromLayout(std::string_view text);
const char* layoutFileHelp();

// Empty when the card fits the 80 x 25 screen, else why not.
std::string screenFitProblem(const cards::Card& card);

}  // namespace tv::tools

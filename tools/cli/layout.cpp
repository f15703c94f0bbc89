/*
 * Makes the card design for an import, either from sampled columns or from a layout file. For the
 * first, ColumnSample::add gathers what the cells of a column have in common, columnKind picks an
 * object kind from that, and automaticDesign stacks one labelled field per column. For the second,
 * designFromLayout splits each line into a keyword and settings and adds the matching object. Both
 * feed a CardBuilder and end in finish, which builds the card, validates it and checks it against
 * the screen. Problems come back as text in the DesignResult, with a line number where a layout
 * line is at fault.
 */
#include "tools/cli/layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>

#include "cards/card_builder.h"
#include "cards/card_validate.h"
#include "cards/numbers.h"
#include "designer/working_card.h"
#include "tools/cli/card_text.h"

namespace tv::tools {

using cards::CardBuilder;
namespace DisplayFlag = cards::DisplayFlag;
using cards::ObjectKind;

namespace {

// Widths in cells. The Continue and Cancel pair takes 12 + 4 + 12 = 28 cells, and the two arrows
// with 2 cells between them take 8 + 2 + 8 = 18; automaticDesign counts on these sums.
constexpr int kButtonWidth = 12;
constexpr int kButtonGap = 4;
constexpr int kArrowWidth = 8;
constexpr int kMinTextWidth = 12;
constexpr int kMaxObjectName = int(cards::kObjectNameSize) - 1;

// Whether `v` is a number of `kind` whose plain form is exactly `v`.
bool plainNumberOf(std::string_view v, const cards::NumberScan& scan, ObjectKind kind) {
  // The value is stored as the object would hold it, written out again and compared with the
  // input. A cell such as 007 comes back as 7, does not match, and so keeps its column from
  // becoming a number and losing the zeros. Eight bytes are enough for the largest kind, a double.
  uint8_t bytes[8];
  const double d = scan.value;
  if (kind == ObjectKind::DecimalNumber) {
    storeLE<double>(bytes, d);
  } else {
    // The short range starts at -32767, so a cell of -32768 is not a short number but can still be
    // a long one.
    const double lo = kind == ObjectKind::ShortNumber ? -32767 : -2147483648.0;
    const double hi = kind == ObjectKind::ShortNumber ? 32767 : 2147483647.0;
    // Range first: converting a double outside it to an integer is undefined.
    if (!(d >= lo && d <= hi) || d != std::trunc(d)) return false;
    if (kind == ObjectKind::ShortNumber) storeLE<int16_t>(bytes, int16_t(d));
    else storeLE<int32_t>(bytes, int32_t(d));
  }
  return plainNumberText(kind, {bytes, cards::numberKindSize(uint8_t(kind))}) == v;
}

// Counts characters as the card shows them, one byte each in its character set, so an accented
// letter that is two bytes in UTF-8 counts once. A text that cannot be converted counts its UTF-8
// bytes, which is never too few.
size_t cardChars(std::string_view utf8) {
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return uint8_t(c) < 0x80; })) return utf8.size();
  std::string cp;
  std::string problem;
  return cp437FromUtf8(utf8, cp, problem) ? cp.size() : utf8.size();
}

DesignResult failure(std::string problem, int line = 0) {
  DesignResult r;
  r.problem = std::move(problem);
  r.line = line;
  return r;
}

// The order matters: the bytes are validated before a Card view reads them, and the screen check
// needs that view.
DesignResult finish(const CardBuilder& b) {
  cards::CardBuildResult built = b.build();
  if (!built.ok) return failure("the card cannot be built: " + built.problem);
  if (cards::CardProblem p = cards::validateCard(built.bytes); !p.ok)
    return failure("the card is not sound: " + p.what);
  // The view looks into built.bytes, so the bytes are moved into the result only after its last
  // use.
  const cards::Card card = cards::cardView(built.bytes);
  if (std::string p = screenFitProblem(card); !p.empty()) return failure(p);
  DesignResult r;
  r.ok = true;
  r.card = std::move(built.bytes);
  return r;
}

// Folds A to Z alone, whatever the locale, in step with how sameName compares names.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// Names from a layout go to the builder without conversion, which is why they are held to
// printable ASCII; label texts pass through cardText and may use the whole card character set.
std::string checkObjectName(std::string_view name) {
  if (name.empty()) return "an object needs a name";
  if (name.size() > size_t(kMaxObjectName))
    return "the name \"" + std::string(name) + "\" is longer than " + std::to_string(kMaxObjectName) + " characters";
  for (char c : name)
    if (uint8_t(c) < 32 || uint8_t(c) > 126)
      return "the name \"" + std::string(name) + "\" may hold only printable ASCII characters";
  return {};
}

// One button object with two positions side by side. Its captions are the built-in ones, so no
// label is attached, and the second position is the one that cancels.
void continueCancel(CardBuilder& b, int column, int row) {
  b.button("Continue")
      .at(column, row)
      .size(kButtonWidth, 2)
      .grid(2, 2, kButtonGap, 0)
      .display(DisplayFlag::kBuiltinLabels)
      .cancelButton(2);
}

// Call this after every other object has been added, because the arrows must be the card's last
// two objects. The second arrow stands 10 cells to the right of the first.
void arrowButtons(CardBuilder& b, int column, int row) {
  b.flags(cards::CardFlag::kArrowButtons);
  const uint8_t arrow = DisplayFlag::kArrowButton | DisplayFlag::kNotEditable;
  b.button("Previous").at(column, row).size(kArrowWidth, 2).display(arrow);
  b.button("Next").at(column + kArrowWidth + 2, row).size(kArrowWidth, 2).display(arrow);
}

// --- the layout file ---------------------------------------------------------

struct LayoutLine {
  std::string keyword;
  std::map<std::string, std::string> settings;  // key -> value ("" for a bare word)
};

// The line must hold at least one word, since words.at(0) throws on an empty list; the caller
// skips blank lines first.
bool tokenize(std::string_view line, LayoutLine& out, std::string& problem) {
  size_t i = 0;
  std::vector<std::string> words;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    std::string word;
    // A quoted part may begin in the middle of a word and does not end it, so name="Home Phone" is
    // one word with the quotes dropped. Blanks inside the quotes are kept, and a quote character
    // itself cannot be written.
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
      if (line[i] == '"') {
        const size_t end = line.find('"', i + 1);
        if (end == std::string_view::npos) {
          problem = "a quoted value is not closed";
          return false;
        }
        word.append(line.substr(i + 1, end - i - 1));
        i = end + 1;
        continue;
      }
      word.push_back(line[i++]);
    }
    words.push_back(std::move(word));
  }
  out.keyword = lower(words.at(0));
  // The first '=' separates key and value, so text="a=b" gives the value a=b. Keys are folded to
  // lower case while values keep theirs.
  for (size_t w = 1; w < words.size(); ++w) {
    const size_t eq = words[w].find('=');
    std::string key = lower(eq == std::string::npos ? words[w] : words[w].substr(0, eq));
    std::string value = eq == std::string::npos ? std::string() : words[w].substr(eq + 1);
    // A repeated key is refused, as otherwise one of its two values would be lost without a word.
    if (out.settings.count(key)) {
      problem = "\"" + key + "\" is given twice";
      return false;
    }
    out.settings[key] = std::move(value);
  }
  return true;
}

// Gives access to one line's settings and remembers each key it was asked for. Whatever was never
// asked for is then reported by unknown(), so a keyword's branch must ask for every setting it
// supports before that call. It keeps a reference to the LayoutLine, which has to outlive it.
class LineReader {
 public:
  explicit LineReader(const LayoutLine& l) : l_(l) {}
  // The key is noted even when it is absent, which does no harm because unknown() walks the
  // settings that were given.
  bool has(const std::string& key) {
    used_.push_back(key);
    return l_.settings.count(key) != 0;
  }
  std::optional<std::string> text(const std::string& key) {
    used_.push_back(key);
    auto it = l_.settings.find(key);
    if (it == l_.settings.end()) return std::nullopt;
    return it->second;
  }
  // An optional setting that is absent returns true and leaves `out` alone, so the caller's
  // initial value serves as the default. A setting that is present is checked in full whether it
  // is required or not.
  bool number(const std::string& key, int lo, int hi, int& out, std::string& problem, bool required = true) {
    auto t = text(key);
    if (!t) {
      if (required) problem = "\"" + l_.keyword + "\" needs " + key + "=";
      return !required;
    }
    // The conversion must use up the whole text, so 12x is refused, and so is an empty value.
    auto [p, ec] = std::from_chars(t->data(), t->data() + t->size(), out);
    if (ec != std::errc() || p != t->data() + t->size() || out < lo || out > hi) {
      problem = key + "= must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
      return false;
    }
    return true;
  }
  bool position(int& column, int& row, std::string& problem) {
    auto t = text("at");
    if (!t) {
      problem = "\"" + l_.keyword + "\" needs at=COLUMN,ROW";
      return false;
    }
    const size_t comma = t->find(',');
    auto bad = [&] {
      problem = "at= must be COLUMN,ROW in cells (0 to 79, 0 to 24)";
      return false;
    };
    if (comma == std::string::npos) return bad();
    auto [p1, e1] = std::from_chars(t->data(), t->data() + comma, column);
    auto [p2, e2] = std::from_chars(t->data() + comma + 1, t->data() + t->size(), row);
    // The first number must end exactly at the comma and the second at the end of the text: 10,5
    // is column 10, row 5, while 10,5,1 is refused.
    if (e1 != std::errc() || e2 != std::errc() || p1 != t->data() + comma || p2 != t->data() + t->size()) return bad();
    if (column < 0 || column > 79 || row < 0 || row > 24) return bad();
    return true;
  }
  // Settings this keyword does not know.
  std::string unknown() const {
    for (const auto& [key, value] : l_.settings)
      if (std::find(used_.begin(), used_.end(), key) == used_.end())
        return "\"" + l_.keyword + "\" has no setting \"" + key + "\"";
    return {};
  }

 private:
  const LayoutLine& l_;
  std::vector<std::string> used_;
};

// A label text in the card's character set.
bool cardText(const std::string& utf8, std::string& out, std::string& problem) {
  if (!cp437FromUtf8(utf8, out, problem)) return false;
  for (char c : out)
    if (uint8_t(c) < 32) {
      problem = "a text holds a control character";
      return false;
    }
  return true;
}

}  // namespace

// The three number flags can only go from true to false here, so a kind survives only if each
// filled cell so far fits it. The order of the cells does not matter.
void ColumnSample::add(std::string_view v) {
  ++values;
  // An empty cell would be 0 on a Number, which is not what was given: a
  // column with one stays a Text (columnKind).
  if (!v.empty()) ++filled;
  // Once all three flags are down the column is text for good and scanning is skipped. A cell with
  // anything after the number, such as "12 kg", clears them all at once.
  if (!v.empty() && (shortNumbers || longNumbers || decimalNumbers)) {
    const cards::NumberScan scan = cards::scanNumber(v);
    if (scan.noNumber || scan.endOffset != v.size()) {
      shortNumbers = longNumbers = decimalNumbers = false;
    } else {
      // The kinds are tested separately: 40000 rules out the short number but not the long one,
      // and 2.5 leaves only the decimal.
      shortNumbers = shortNumbers && plainNumberOf(v, scan, ObjectKind::ShortNumber);
      longNumbers = longNumbers && plainNumberOf(v, scan, ObjectKind::LongNumber);
      decimalNumbers = decimalNumbers && plainNumberOf(v, scan, ObjectKind::DecimalNumber);
    }
  }
  // The loop measures the lines that end in a break and the statement after it measures the last
  // one. "ab", a break and "cde" give 2 lines and a longest line of 3; a break at the very end
  // adds an empty line.
  size_t lines = 1, start = 0;
  for (size_t at; (at = v.find('\n', start)) != std::string_view::npos; start = at + 1, ++lines)
    longestLine = std::max(longestLine, cardChars(v.substr(start, at - start)));
  longestLine = std::max(longestLine, cardChars(v.substr(start)));
  mostLines = std::max(mostLines, lines);
}

// True for a column that would have been a number but for its empty cells; the import uses it to
// tell the user why the column became a Text.
bool ColumnSample::numbersWithEmptyCells() const {
  return filled > 0 && filled < values && (shortNumbers || longNumbers || decimalNumbers);
}

ObjectKind columnKind(const ColumnSample& column) {
  // The first test covers an input with a header and no records: both counts are then 0, and no
  // cell has cleared a flag, so without it such a column could come out as a number.
  if (column.filled == 0 || column.filled < column.values) return ObjectKind::Text;
  if (column.shortNumbers) return ObjectKind::ShortNumber;
  if (column.longNumbers) return ObjectKind::LongNumber;
  if (column.decimalNumbers) return ObjectKind::DecimalNumber;
  return ObjectKind::Text;
}

// Returns an empty text when the card fits. The card's own size is checked first, then whether the
// objects stay inside it, which matters when a layout gives its own width and height.
std::string screenFitProblem(const cards::Card& card) {
  const std::string size = std::to_string(int(card.width())) + " x " + std::to_string(int(card.height()));
  if (card.width() > kMaxCardWidth || card.height() > kMaxCardHeight)
    return "This CardFile will not fit on your current screen: the card is " + size + " cells, at most " +
           std::to_string(kMaxCardWidth) + " x " + std::to_string(kMaxCardHeight) + " fit an 80 x 25 screen";
  const cards::CellRect extent = cards::designExtentCells(card);
  if (extent.widthCells > card.width() || extent.heightCells > card.height())
    return "the objects reach " + std::to_string(extent.widthCells) + " x " + std::to_string(extent.heightCells) +
           " cells, outside the card of " + size;
  return {};
}

// Works in two passes: all fields are measured first, because the total of their rows decides
// whether there is room for boxes, and only then are they placed.
DesignResult automaticDesign(std::string_view cardName, const std::vector<ColumnSample>& columns) {
  if (columns.empty()) return failure("there are no columns");
  // A column whose values have line breaks becomes a Text list, showing up
  // to three lines with a scroll bar.
  struct Field {
    ObjectKind kind;
    int widthCells, lines;
    uint16_t capacity;
  };
  std::vector<Field> fields;
  int rowsNeeded = 0;
  for (const ColumnSample& c : columns) {
    const ObjectKind kind = columnKind(c);
    const size_t longest = c.longestLine, mostLines = c.mostLines;
    Field f{kind, 0, 1, 0};
    if (kind == ObjectKind::Text) {
      // A text field shows one character less than its width, so a longest line of 20 needs 21
      // cells. Short columns still get 12.
      f.widthCells = std::max<int>(kMinTextWidth, int(longest) + 1);
      if (mostLines > 1) {
        f.lines = int(std::min<size_t>(mostLines, 3));
        // The list gets room for twice the lines seen, at least 8 and at most 100: 3 lines give 8,
        // 10 give 20 and 60 give 100.
        f.capacity = uint16_t(std::min<size_t>(std::max<size_t>(mostLines * 2, 8), 100));
      }
    } else {
      // Numbers get 2 cells more than their longest form and at least 8, so 10 digits take 12
      // cells.
      f.widthCells = std::max<int>(8, int(longest) + 2);
    }
    fields.push_back(f);
    rowsNeeded += f.lines;
  }
  const int n = int(columns.size());
  // Boxed fields need a free row between them; without boxes they can
  // stand on every row.
  const int top = 1, buttonRows = 2;
  // Tests the height of the card with a free row between fields. Five one-line fields need 1 + 5 +
  // 5 + 2 + 1 = 14 rows; if the boxed card is too tall, the boxes and the free rows are given up
  // together.
  const bool boxed = top + rowsNeeded + n + buttonRows + 1 <= kMaxCardHeight;
  const int gap = boxed ? 1 : 0;
  // There are n - 1 gaps between n fields, then one free row above the buttons. Five boxed fields
  // put the buttons on row 1 + 5 + 4 + 1 = 11, and the card ends up 11 + 2 + 1 = 14 rows high, as
  // tested above.
  const int buttonRow = top + rowsNeeded + (n - 1) * gap + 1;
  if (buttonRow + buttonRows + 1 > kMaxCardHeight)
    return failure(std::to_string(n) +
                   " columns do not fit one card on an 80 x 25 screen; give a layout with --layout");
  size_t labelChars = 0;
  // All fields start in one column, set by the longest name and its colon: with Telephone as the
  // longest that is 10 characters, and the fields begin at 2 + 10 + 2 = 14.
  for (const ColumnSample& c : columns) labelChars = std::max(labelChars, c.name.size() + 1);
  const int labelColumn = 2;
  const int fieldColumn = labelColumn + int(labelChars) + 2;

  CardBuilder b(cardName.substr(0, cards::kCardNameSize));
  b.flags(cards::CardFlag::kAutoSelect);
  int right = 0, row = top;
  for (int i = 0; i < n; ++i) {
    const ColumnSample& c = columns[size_t(i)];
    const Field& f = fields[size_t(i)];
    // A list takes 2 more cells for its scroll bar, and 2 are left free at the right. At column 14
    // a field of 21 cells reaches 37, or 39 as a list.
    const int reach = fieldColumn + f.widthCells + (f.capacity ? 2 : 0) + 2;
    if (reach > kMaxCardWidth)
      return failure("the values of column \"" + c.name + "\" (up to " + std::to_string(f.widthCells - 1) +
                     " characters) do not fit a card on an 80 x 25 screen; give a layout with --layout");
    right = std::max(right, reach);
    // The column names go onto the card as they are, so the caller has to convert them to the
    // card's character set beforehand.
    b.backgroundLine(labelColumn, row, c.name + ":");
    cards::ObjectSpec& o = b.object(f.kind, c.name).at(fieldColumn, row).size(f.widthCells, 1);
    if (f.capacity) o.list(f.capacity).size(f.widthCells, f.lines).style(cards::StyleFlag::kScrollBar);
    if (boxed) o.display(DisplayFlag::kBox);
    row += f.lines + gap;
  }
  // The card must hold the button row even when its fields are narrow: 2 + 18 + 4 + 28 + 2 = 54
  // cells at least. The pair is set against the right edge, so at width 54 it starts at column 24,
  // 4 cells past the arrows.
  const int arrowsWidth = 2 * kArrowWidth + 2, pairWidth = 2 * kButtonWidth + kButtonGap;
  const int width = std::max(right, labelColumn + arrowsWidth + 4 + pairWidth + 2);
  continueCancel(b, width - 2 - pairWidth, buttonRow);
  arrowButtons(b, labelColumn, buttonRow);
  b.size(width, buttonRow + buttonRows + 1);
  return finish(b);
}

// This text repeats the keywords, settings and defaults that designFromLayout accepts, so a change
// to either belongs in both.
const char* layoutFileHelp() {
  return R"(A layout file describes a card, one object or text per line; '#' starts a
comment. Positions (at=COLUMN,ROW) and sizes are in cells, relative to the
card. Values with blanks go in double quotes.
  card     name="Card Name" [width=W height=H] [box] [autoselect]
  label    at=C,R text="Name:"
  text     name=NAME at=C,R width=W [box]                   one line, W-1 characters
  text     name=NAME at=C,R width=W items=N [lines=H] [scrollbar] [box]
                                                            a list of N lines, H shown
  number   name=NAME at=C,R width=W kind=short|long|decimal [places=P] [commas] [dollar] [box]
           [items=N [lines=H] [scrollbar]]                  a list of N numbers
  boxes    name=NAME at=C,R options=Family,Friends,... [many] [across=N]
  link     name=NAME at=C,R width=W label="Go to" [same-file]
  picture  name=NAME at=C,R width=W height=H                a Picture of the cardfile
  buttons  at=C,R                                           " Continue" and "  Cancel"
  arrows   at=C,R                                           the two browsing arrows
Without width= and height= the card is made as large as its objects.
)";
}

// Goes through the text once and stops at the first mistake. Objects are added to the builder as
// their lines are read, in file order, except the arrows, which wait until the end.
DesignResult designFromLayout(std::string_view text) {
  CardBuilder b("Card");
  // `fit` stays true until the card line gives a size; the card is then sized to its objects at
  // the end.
  bool haveCard = false, fit = true;
  std::optional<std::pair<int, int>> arrows;
  std::vector<std::string> names;
  int lineNumber = 0;
  size_t start = 0;
  // The last line may lack a line break: `end` is then the text's size, and the breaks at the
  // bottom and at the blank-line test end the loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // Nothing is cut when a quote stands before the first '#', so name="Box #4" stays whole.
    const size_t hash = raw.find('#');
    if (hash != std::string_view::npos && raw.substr(0, hash).find('"') == std::string_view::npos)
      raw = raw.substr(0, hash);
    if (raw.find_first_not_of(" \t") == std::string_view::npos) {
      if (end == text.size()) break;
      continue;
    }
    LayoutLine line;
    std::string problem;
    if (!tokenize(raw, line, problem)) return failure(problem, lineNumber);
    LineReader r(line);
    auto fail = [&](const std::string& p) { return failure(p, lineNumber); };
    if (line.keyword != "card" && !haveCard) return fail("the first line must be \"card\"");
    int column = 0, row = 0;
    // Handles what all named objects share: it checks the name, notes it and fills `column` and
    // `row`. Names are compared without regard to case because columns find their objects that
    // way, and two that differ only in case would be ambiguous.
    auto namedObject = [&](std::string& name) -> std::string {
      auto t = r.text("name");
      if (!t) return "\"" + line.keyword + "\" needs name=";
      name = *t;
      if (std::string p = checkObjectName(name); !p.empty()) return p;
      for (const std::string& other : names)
        if (lower(other) == lower(name)) return "two objects are named \"" + name + "\"";
      names.push_back(name);
      if (!r.position(column, row, problem)) return problem;
      return {};
    };
    if (line.keyword == "card") {
      if (haveCard) return fail("\"card\" is given twice");
      haveCard = true;
      auto name = r.text("name");
      if (!name || name->empty()) return fail("\"card\" needs name=");
      std::string cp;
      if (!cardText(*name, cp, problem)) return fail(problem);
      if (cp.size() > cards::kCardNameSize) return fail("a card name has at most 16 characters");
      b.name(cp);
      // Either setting makes both necessary, since number() treats them as required; a width alone
      // is refused.
      if (r.has("width") || r.has("height")) {
        int w = 0, h = 0;
        if (!r.number("width", 1, kMaxCardWidth, w, problem) || !r.number("height", 1, kMaxCardHeight, h, problem))
          return fail(problem);
        b.size(w, h);
        fit = false;
      }
      if (r.has("box")) b.flags(cards::CardFlag::kPutInBox);
      if (r.has("autoselect")) b.flags(cards::CardFlag::kAutoSelect);
    } else if (line.keyword == "label") {
      if (!r.position(column, row, problem)) return fail(problem);
      auto t = r.text("text");
      if (!t) return fail("\"label\" needs text=");
      std::string cp;
      if (!cardText(*t, cp, problem)) return fail(problem);
      b.backgroundLine(column, row, cp);
    } else if (line.keyword == "text") {
      std::string name;
      if (std::string p = namedObject(name); !p.empty()) return fail(p);
      // The 3 here is the number of lines shown when a list gives no lines= setting.
      int width = 0, items = 0, lines = 3;
      if (!r.number("width", 2, 78, width, problem)) return fail(problem);
      cards::ObjectSpec& o = b.text(name, width).at(column, row);
      if (r.has("items")) {
        if (!r.number("items", 1, 1000, items, problem) || !r.number("lines", 1, 20, lines, problem, false))
          return fail(problem);
        // The object was made one line high, so a list sets its size again with the lines to show.
        o.list(uint16_t(items)).size(width, lines);
        if (r.has("scrollbar")) o.style(cards::StyleFlag::kScrollBar);
      } else if (r.has("lines") || r.has("scrollbar")) {
        return fail("lines= and scrollbar are for lists (give items=)");
      }
      if (r.has("box")) o.display(DisplayFlag::kBox);
    } else if (line.keyword == "number") {
      std::string name;
      if (std::string p = namedObject(name); !p.empty()) return fail(p);
      int width = 0, places = 0;
      if (!r.number("width", 2, 78, width, problem)) return fail(problem);
      auto kindText = r.text("kind");
      ObjectKind kind;
      if (!kindText) return fail("\"number\" needs kind=short, long or decimal");
      if (*kindText == "short") kind = ObjectKind::ShortNumber;
      else if (*kindText == "long") kind = ObjectKind::LongNumber;
      else if (*kindText == "decimal") kind = ObjectKind::DecimalNumber;
      else return fail("kind= must be short, long or decimal");
      if (!r.number("places", 0, cards::kMaxDecimalPlaces, places, problem, false)) return fail(problem);
      if (places > 0 && kind != ObjectKind::DecimalNumber) return fail("places= is for kind=decimal");
      uint8_t format = 0;
      if (r.has("commas")) format |= cards::NumberFormat::kCommas;
      if (r.has("dollar")) format |= cards::NumberFormat::kDollarSign;
      cards::ObjectSpec& o = b.object(kind, name).at(column, row).size(width, 1).numberFormat(format);
      if (places > 0) o.decimalPlaces(places);
      if (r.has("items")) {
        int items = 0, lines = 3;
        if (!r.number("items", 1, 1000, items, problem) || !r.number("lines", 1, 20, lines, problem, false))
          return fail(problem);
        o.list(uint16_t(items)).size(width, lines);
        if (r.has("scrollbar")) o.style(cards::StyleFlag::kScrollBar);
      }
      if (r.has("box")) o.display(DisplayFlag::kBox);
    } else if (line.keyword == "boxes") {
      std::string name;
      if (std::string p = namedObject(name); !p.empty()) return fail(p);
      auto optionText = r.text("options");
      if (!optionText || optionText->empty()) return fail("\"boxes\" needs options=A,B,...");
      std::vector<std::string> options;
      // Splits at the commas, with the last piece running to the end of the text. An empty piece
      // is refused, so both A,,B and a comma at the end are errors.
      size_t s = 0;
      for (;;) {
        const size_t comma = optionText->find(',', s);
        std::string cp;
        if (!cardText(optionText->substr(s, comma == std::string::npos ? std::string::npos : comma - s), cp, problem))
          return fail(problem);
        if (cp.empty()) return fail("an option text is empty");
        options.push_back(cp);
        if (comma == std::string::npos) break;
        s = comma + 1;
      }
      if (options.size() > 64) return fail("at most 64 options");
      int across = 1;
      // There cannot be more columns than options; without the setting the options stand one below
      // another.
      if (!r.number("across", 1, int(options.size()), across, problem, false)) return fail(problem);
      // One option-text item as the label, as the designer lays it out, so
      // the designer alters and erases the object whole.
      const int gap = 1;
      const designer::CheckBoxLayout laid = designer::layCheckBoxes(options, across, gap, 0);
      const cards::ItemRef optionTexts =
          b.backgroundText(column, row, laid.widthCells, laid.heightLines, laid.text, cards::ItemFlag::kOptionText);
      b.checkBoxes(name, int(options.size()), r.has("many"))
          .at(column, row)
          .size(laid.optionCells + 5, 1)
          .grid(across, int(options.size()), gap, 0)
          .label(optionTexts);
    } else if (line.keyword == "link") {
      std::string name;
      if (std::string p = namedObject(name); !p.empty()) return fail(p);
      int width = 0;
      if (!r.number("width", 4, 78, width, problem)) return fail(problem);
      auto labelText = r.text("label");
      if (!labelText) return fail("\"link\" needs label=");
      std::string cp;
      if (!cardText(*labelText, cp, problem)) return fail(problem);
      cards::ItemRef label = b.labels({" " + cp}, cards::ItemFlag::kLabel | cards::ItemFlag::kLinkLabel);
      cards::ObjectSpec& o = b.object(ObjectKind::LinkButton, name).at(column, row).size(width, 2).label(label);
      if (r.has("same-file")) o.display(DisplayFlag::kSameFileLink);
    } else if (line.keyword == "picture") {
      std::string name;
      if (std::string p = namedObject(name); !p.empty()) return fail(p);
      int width = 0, height = 0;
      if (!r.number("width", 1, 78, width, problem) || !r.number("height", 1, 22, height, problem))
        return fail(problem);
      // A picture is placed in pixels, 8 to a cell both ways: at=10,5 with width=20 and height=6
      // becomes 80, 40, 160 and 48.
      b.object(ObjectKind::Picture, name).pixels({column * 8, row * 8, width * 8, height * 8});
    } else if (line.keyword == "buttons") {
      if (!r.position(column, row, problem)) return fail(problem);
      continueCancel(b, column, row);
    } else if (line.keyword == "arrows") {
      if (arrows) return fail("\"arrows\" is given twice");
      if (!r.position(column, row, problem)) return fail(problem);
      arrows = std::make_pair(column, row);  // they must be the last two objects
    } else {
      return fail("unknown line \"" + line.keyword +
                  "\" (card, label, text, number, boxes, link, picture, buttons, arrows)");
    }
    // This has to follow the branches above, as their calls are what mark a setting as known. The
    // object is already in the builder by then, but the builder is dropped with the failure.
    if (std::string p = r.unknown(); !p.empty()) return fail(p);
    if (end == text.size()) break;
  }
  // Reached without a card line only if every line was blank or a comment, since another keyword
  // in first place has already failed.
  if (!haveCard) return failure("the layout is empty");
  if (arrows) arrowButtons(b, arrows->first, arrows->second);
  // Sizing comes after the arrows are added so that they are counted in the card's extent.
  if (fit) b.fitSize(2, 1);
  return finish(b);
}

}  // namespace tv::tools

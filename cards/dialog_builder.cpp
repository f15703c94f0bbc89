/*
 * Turns the common parts of a dialog card into CardBuilder calls, working out sizes and control
 * characters from the texts given. The functions keep no state of their own: each adds to the
 * builder it is handed. Those that declare an object return its ObjectSpec, so a caller can go on
 * setting it in the same chain.
 */
#include "cards/dialog_builder.h"

#include <algorithm>
#include <string>

namespace tv::cards {

ItemRef caption(CardBuilder& b, int column, int row, std::string_view text) {
  return b.backgroundLine(column, row, text);
}

ItemRef captionLines(CardBuilder& b, int column, int row, std::initializer_list<std::string_view> lines) {
  std::string text;
  // The width is that of the longest line without its CR; the height is the number of lines.
  size_t width = 0;
  for (std::string_view l : lines) {
    text.append(l).push_back('\r');
    width = std::max(width, l.size());
  }
  return b.backgroundText(column, row, int(width), int(lines.size()), text);
}

ObjectSpec& labelledButton(CardBuilder& b, std::string_view name, CellRect cells, std::string_view label) {
  // The label item has to exist before the button, because label() refers to it.
  ItemRef item = b.labels({label});
  return b.button(name).cells(cells).style(0).label(item);
}

ObjectSpec& choiceGroup(CardBuilder& b, std::string_view name, int column, int row,
                        std::initializer_list<std::string_view> options, bool many, int linesBetween,
                        uint8_t textFlags) {
  size_t longest = 0;
  for (std::string_view o : options) longest = std::max(longest, o.size());
  // With the options "Yes" and "Maybe" l is 6, so the text is 10 cells wide and each item 11. With
  // linesBetween 1, two CRs part the options and the text is (2 - 1) * 2 + 1 = 3 rows high.
  int l = int(longest) + 1;
  std::string text;
  bool first = true;
  for (std::string_view o : options) {
    if (!first) text.append(size_t(linesBetween + 1), '\r');
    first = false;
    text.push_back('\t');
    text.push_back('\x04');
    text.append(o);
  }
  int count = int(options.size());
  b.backgroundText(column, row, l + 4, (count - 1) * (linesBetween + 1) + 1, text, textFlags);
  return b.checkBoxes(name, count, many).at(column, row).size(l + 5, 1).grid(1, count, 0, linesBetween);
}

ObjectSpec& onOffBox(CardBuilder& b, std::string_view name, int column, int row, std::string_view text) {
  return choiceGroup(b, name, column, row, {text}, false).display(DisplayFlag::kOnOffSwitch);
}

ObjectSpec& textField(CardBuilder& b, std::string_view name, int column, int row, int chars) {
  return b.text(name, chars + 1).at(column, row).display(DisplayFlag::kBox);
}

ObjectSpec& numberField(CardBuilder& b, ObjectKind kind, std::string_view name, int column, int row, int width) {
  return b.object(kind, name).at(column, row).size(width, 1).display(DisplayFlag::kBox);
}

ObjectSpec& continueCancel(CardBuilder& b, int column, int row, int apart) {
  return b.button()
      .at(column, row)
      .size(12, 2)
      .grid(2, 2, apart, 0)
      .style(0)
      .display(DisplayFlag::kBuiltinLabels)
      .cancelButton(2);
}

}  // namespace tv::cards

/*
 * Appends "key" and "type" lines to one growing string that walks the card designer as a user's
 * keystrokes would. Each step returns the object itself, so calls chain in the order the designer
 * meets them. A step for an object opens the menu, answers the dialogs in focus order and then
 * places the object with the arrow keys. The keys are relative moves, so each step must start
 * where the one before it ended; menuFocus carries the menu entry between calls.
 */
#include "tests/support/design_script.h"

namespace tv::testsupport {

DesignScript& DesignScript::keys(std::initializer_list<const char*> names) {
  for (const char* n : names) text += std::string("key ") + n + "\n";
  return *this;
}

// A count of zero or less adds nothing, so callers can pass differences such as kind - 1 as they
// are.
DesignScript& DesignScript::repeat(const char* key, int n) {
  for (int i = 0; i < n; ++i) text += std::string("key ") + key + "\n";
  return *this;
}

DesignScript& DesignScript::type(const std::string& t) {
  text += "type " + t + "\n";
  return *this;
}

DesignScript& DesignScript::addObject(int type) {
  // The menu opens on the entry chosen last.
  repeat(menuFocus > 2 ? "Up" : "Down", menuFocus > 2 ? menuFocus - 2 : 2 - menuFocus);
  keys({"Enter"});
  menuFocus = 2;
  // The type becomes moves from the top left entry: 5 gives 5 / 3 = 1 Down and 5 % 3 = 2 Rights.
  repeat("Down", type / 3);
  repeat("Right", type % 3);
  return keys({"Enter"});
}

DesignScript& DesignScript::place(int column, int row, int wider, int deeper) {
  repeat("Right", column);
  repeat("Down", row);
  keys({"Enter"});
  // A negative width means position only, as for check boxes and buttons; a width of 0 still needs
  // the second Enter to end the sizing.
  if (wider < 0) return *this;
  repeat("Right", wider);
  repeat("Down", deeper);
  return keys({"Enter"});
}

DesignScript& DesignScript::number(const std::string& name, int kind, int places, std::vector<int> formats,
                                   int listItems, int column, int row, int width, int height) {
  addObject(0);
  type(name);
  keys({"Tab"});
  repeat("Down", kind - 1);
  keys({"Space", "Tab"});
  if (places) type(std::to_string(places));
  keys({"Tab"});
  int at = 1;
  // Formats count from 1 and must ascend, since the focus only moves down: {1, 3} gives Space, two
  // Downs, Space.
  for (int f : formats) {
    repeat("Down", f - at);
    keys({"Space"});
    at = f;
  }
  keys({"Tab"});
  if (listItems) keys({"Space"});
  keys({"Tab", "Enter"});
  if (listItems) type(std::to_string(listItems)).keys({"Tab", "Tab", "Enter"});
  keys({"Tab", "Tab", "Enter"});  // display options as they are
  return place(column, row, width - 1, height - 1);
}

DesignScript& DesignScript::textObject(const std::string& name, int listItems, int column, int row, int width,
                                       int height) {
  addObject(1);
  type(name);
  keys({"Tab"});
  if (listItems) keys({"Space"});
  keys({"Tab", "Tab", "Enter"});
  if (listItems) type(std::to_string(listItems)).keys({"Tab", "Tab", "Enter"});
  keys({"Tab", "Tab", "Enter"});
  return place(column, row, width - 1, height - 1);
}

DesignScript& DesignScript::checkBoxes(const std::string& name, bool many, const std::vector<std::string>& options,
                                       int columns, int spaces, int lines, int column, int row) {
  addObject(2);
  type(name);
  keys({"Tab"});
  if (many) keys({"Down"});
  keys({"Space", "Tab", "Tab", "Enter"});
  for (const std::string& o : options) type(o).keys({"Enter"});
  keys({"Tab", "Right", "Enter"});  // Finish
  if (options.size() > 1) keys({"Backspace"}).type(std::to_string(columns)).keys({"Enter"});
  if (columns > 1) keys({"Backspace"}).type(std::to_string(spaces)).keys({"Enter"});
  // The line spacing is typed only when the options fill more than one row, rounded up: 5 options
  // in 2 columns make (5 + 2 - 1) / 2 = 3 rows. The division needs columns to be at least 1.
  if ((int(options.size()) + columns - 1) / columns > 1)
    keys({"Backspace"}).type(std::to_string(lines)).keys({"Enter"});
  keys({"Tab", "Tab", "Enter"});
  return place(column, row);
}

DesignScript& DesignScript::button(const std::string& name, bool link, int role, int column, int row) {
  addObject(link ? 5 : 4);
  type(name);
  keys({"Tab"});
  repeat("Down", role - 1);
  keys({"Space", "Tab", "Tab", "Tab", "Enter"});
  keys({"Enter", "Enter"});  // the text as the name, the width as it is
  return place(column, row);
}

DesignScript& DesignScript::backgroundText(const std::vector<std::string>& lines, int column, int row, int width) {
  addObject(7);
  keys({"Enter"});
  place(column, row, width - 2, 0);  // a new text starts 2 cells wide
  for (size_t i = 0; i < lines.size(); ++i) {
    // Enter goes between lines only, so F10 directly follows the last one.
    if (i) keys({"Enter"});
    type(lines[i]);
  }
  return keys({"F10"});
}

DesignScript& DesignScript::finish(const std::string& cardName, bool autoSelect, bool putInBox, bool arrows,
                                   int firstColumn, int firstRow, int secondColumn, int secondRow) {
  repeat("Up", menuFocus - 1);
  keys({"Enter"});
  // An addObject after this presses Down once, from entry 1 to entry 2.
  menuFocus = 1;
  type(cardName);
  keys({"Tab"});
  if (autoSelect) keys({"Space"});
  keys({"Down"});
  if (putInBox) keys({"Space"});
  keys({"Tab", "Enter"});
  if (!arrows) return keys({"Right", "Enter"});
  keys({"Enter"});
  place(firstColumn, firstRow);
  return place(secondColumn, secondRow);
}

}  // namespace tv::testsupport

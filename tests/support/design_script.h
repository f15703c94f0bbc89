#pragma once
// Script lines that drive the card designer with the keyboard, for the
// end-to-end tests: each call adds the keys of one designer step as a user
// types them (the dialogs' focus order, the placing keys).
#include <string>
#include <vector>

namespace tv::testsupport {

class DesignScript {
 public:
  std::string text;

  DesignScript& keys(std::initializer_list<const char*> names);
  DesignScript& repeat(const char* key, int n);
  DesignScript& type(const std::string& t);
  DesignScript& screen(const std::string& name) {
    text += "screen " + name + "\n";
    return *this;
  }
  DesignScript& png(const std::string& path) {
    text += "png " + path + "\n";
    return *this;
  }

  // "Add Object" from the menu (its focus on Add Object) and the object
  // type, by its place in the 3 x 3 menu (from 0, reading order).
  DesignScript& addObject(int type);
  // Moves a new object from the card origin to (column, row), then (unless
  // position only) widens it by `wider` and deepens it by `deeper` cells.
  DesignScript& place(int column, int row, int wider = -1, int deeper = 0);

  // The kinds. Numbers: kind 1 long, 2 short, 3 decimal; formats: the
  // boxes to check among Right-Justify, Commas, Dollar.
  DesignScript& number(const std::string& name, int kind, int places, std::vector<int> formats, int listItems,
                       int column, int row, int width, int height = 1);
  DesignScript& textObject(const std::string& name, int listItems, int column, int row, int width, int height = 1);
  DesignScript& checkBoxes(const std::string& name, bool many, const std::vector<std::string>& options, int columns,
                           int spaces, int lines, int column, int row);
  // role: 1 Completion, 2 Cancel (Buttons); 1 another file, 2 same file (Link Buttons).
  DesignScript& button(const std::string& name, bool link, int role, int column, int row);
  DesignScript& backgroundText(const std::vector<std::string>& lines, int column, int row, int width);
  // Continue: the card's name, its two options, the arrows (none: "No"),
  // each moved by the cells given from where the designer offers it (the
  // first at the left on the first free row, the second beside the first).
  DesignScript& finish(const std::string& cardName, bool autoSelect, bool putInBox, bool arrows, int firstColumn = 0,
                       int firstRow = 0, int secondColumn = 0, int secondRow = 0);

  int menuFocus = 2;  // the Design A Card entry the menu opens on (from 1)
};

}  // namespace tv::testsupport

// Background text: marked on the design area, then typed in the text editor
// in a window from the marked corner down to the bottom of the design area.
#include <algorithm>
#include <string>

#include "designer/designer.h"
#include "designer/placing.h"
#include "designer/private/session.h"
#include "designer/text_editor.h"
#include "runtime/runtime.h"

namespace tv::designer {

using namespace tv::cards;

bool backgroundTextDialog(Session& s, size_t oldItem, std::vector<uint8_t>& item) {
  recordTopic(s, DesignerTopic::kBackgroundText);
  int column = 0, row = 0, width = 2, height = 1;
  std::string text;
  if (oldItem != 0) {
    const BackgroundItem old = s.work.card().backgroundItemAt(oldItem);
    column = old.column(), row = old.row(), width = std::max<int>(2, old.width()),
    height = std::max<int>(1, old.height());
    text = std::string(old.text());
  }
  const int x = (kOriginColumn + column) * 8, y = (kOriginRow + row) * 8;
  MarkedArea area;
  drawDesign(s);
  if (!markArea(s.rt, MarkMode::kStartGiven, {x, y, x + width * 8 - 1, y + height * 8 - 1}, 2, 1, area)) {
    drawDesign(s);
    return false;
  }
  const driver::CellRect window{kOriginRow + area.row, kOriginColumn + area.column, s.rows - 2,
                                kOriginColumn + area.column + area.widthCells - 1};
  s.screen.drawText(s.rows - 1, 4, " Type the text. F10 or click beside it: done. Ins: insert. Esc: cancel. ");
  const bool accepted = editText(s.rt, window, text, false);
  drawDesign(s);
  if (!accepted) return false;
  if (!text.empty() && text.back() == '\0') text.pop_back();
  const int lines = int(std::count(text.begin(), text.end(), '\r'));
  item = textItem(0, area.column, area.row, area.widthCells, lines, text);
  return true;
}

}  // namespace tv::designer

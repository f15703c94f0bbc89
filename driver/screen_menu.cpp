// The menu bar and its pull-down menus.
#include <algorithm>

#include "driver/private/screen_internal.h"
#include "driver/screen.h"

namespace tv::driver {

// Shows a menu bar in the top row and runs its pull-down menus. No parsed model is kept: menuModel
// parses the bar text and the caller's block again when asked, so a new drawing or run sees the
// block's current content. runMenus is the modal loop; it saves the cells under a pull-down, feeds
// keys to menuStepKey and pointer positions to barMenuAt and pullDownItemAt, and puts the cells
// back before it returns. Drawing, saving and hit testing share the geometry of pullDownRect.
bool Screen::installMenuBar(std::string_view barText, std::span<uint8_t> menuBlock) {
  // Parsed before anything is stored, so a bar that fails to parse leaves the previous one
  // installed.
  if (!parseMenus(barText, menuBlock)) return false;
  menuBar_ = std::string(barText);
  // Kept as a span, not copied: the caller's memory must stay valid until removeMenuBar or another
  // install.
  menuBlock_ = menuBlock;
  menuInstalled_ = true;
  drawMenuBar();
  return true;
}

void Screen::removeMenuBar() {
  menuInstalled_ = false;
  menuBar_.clear();
  menuBlock_ = {};
}

std::optional<MenuModel> Screen::menuModel() const {
  if (!menuInstalled_) return std::nullopt;
  return parseMenus(menuBar_, menuBlock_);
}

void Screen::drawMenuTitle(const MenuModel& model, int menu, bool highlighted) {
  const Menu& m = model.menus[size_t(menu)];
  bool wasInverse = state_.inverse;
  state_.inverse = highlighted;
  // A title owns a blank cell on each side. With barColumn 2 and a title of 4 characters, the
  // cells are 1 to 6 and the edge runs from x 8 to 55.
  int end = std::min(columns_ - 1, m.barColumn + int(m.title.size()));
  drawGlyph(0, m.barColumn - 1, ' ');
  drawText(0, m.barColumn, m.title);
  if (end < columns_) drawGlyph(0, end, ' ');
  state_.inverse = wasInverse;
  // With two colours the bar needs an edge to stand apart from a white desktop.
  if (settings_.onePlane)
    for (int x = (m.barColumn - 1) * 8; x <= end * 8 + 7; ++x) setPixel(x, 7, highlighted ? state_.paper : state_.ink);
}

void Screen::drawMenuBar() {
  auto model = menuModel();
  if (!model) return;
  bool wasInverse = state_.inverse, wasDimmed = state_.dimmed;
  state_.inverse = state_.dimmed = false;
  clearCells({0, 0, 0, columns_ - 1});
  if (settings_.onePlane)
    for (int x = 0; x < width_; ++x) setPixel(x, 7, state_.ink);
  for (size_t i = 0; i < model->menus.size(); ++i)
    if (model->menus[i].barColumn < columns_) drawMenuTitle(*model, int(i), false);
  drawStatusLine(*model);
  state_.inverse = wasInverse;
  state_.dimmed = wasDimmed;
}

void Screen::setStatusLine(std::string_view utf8) {
  if (utf8 == statusLine_) return;
  // Stored even while no bar is installed; drawMenuBar shows it once there is one.
  statusLine_ = std::string(utf8);
  auto model = menuModel();
  if (!model) return;
  bool wasInverse = state_.inverse, wasDimmed = state_.dimmed;
  state_.inverse = state_.dimmed = false;
  drawStatusLine(*model);
  state_.inverse = wasInverse;
  state_.dimmed = wasDimmed;
}

void Screen::drawStatusLine(const MenuModel& model) {
  // The room: from two cells past the last title to the row's end.
  int first = 0;
  for (const Menu& m : model.menus) first = std::max(first, m.barColumn + int(m.title.size()) + 2);
  if (first >= columns_) return;
  clearCells({0, first, 0, columns_ - 1});
  const std::string text = cp437ForScreen(statusLine_);
  const int room = columns_ - first;
  // One byte fills one cell. With 80 columns and first at 26, a text of 10 starts in column 70,
  // and one of 60 is cut to 54.
  const int shown = std::min(room, int(text.size()));
  // Right-aligned; a text longer than the room keeps its start.
  drawClippedLine(0, columns_ - shown, columns_ - 1, std::string_view(text).substr(0, size_t(shown)));
}

// The frame adds two cells each way, and row 0 is left to the bar, so five items take rows 1 to 7.
// A menu that would pass the right edge moves left: in 80 columns, barColumn 70 and a full width
// of 20 would span 68 to 87, so left becomes 60.
CellRect Screen::pullDownRect(const MenuModel& model, int menu) const {
  const Menu& m = model.menus[size_t(menu)];
  int width = std::min(columns_, m.widthCells + 2);
  int height = std::min(rows_ - 1, int(m.items.size()) + 2);
  int left = std::max(0, m.barColumn - 2);
  if (left + width > columns_) left = columns_ - width;
  return {1, left, height, left + width - 1};
}

size_t Screen::menuSaveBytes() const {
  auto model = menuModel();
  return model ? menuSaveBytes(*model) : 0;
}

size_t Screen::menuSaveBytes(const MenuModel& model) const {
  size_t most = 0;
  for (size_t i = 0; i < model.menus.size(); ++i) {
    CellRect r = pullDownRect(model, int(i));
    // One menu is open at a time, so the area must hold the largest rectangle, not the sum.
    most = std::max(most, saveBytesFor(r.widthCells(), r.heightCells()));
  }
  return most;
}

void Screen::drawPullDown(const MenuModel& model, int menu, int item) {
  const Menu& m = model.menus[size_t(menu)];
  CellRect r = pullDownRect(model, menu);
  bool wasInverse = state_.inverse, wasDimmed = state_.dimmed;
  state_.inverse = state_.dimmed = false;
  drawWindowFrame(r, false, true);
  int inner = r.widthCells() - 2;
  for (int i = 0; i < int(m.items.size()) && r.top + 1 + i < r.bottom; ++i) {
    const MenuItem& it = m.items[size_t(i)];
    int row = r.top + 1 + i;
    if (it.separator) {
      for (int c = 0; c < inner; ++c) noteCell(row, r.left + 1 + c, 0xC4);
      for (int x = (r.left + 1) * 8; x < (r.right) * 8; ++x) setPixel(x, row * 8 + 3, state_.ink);
      continue;
    }
    state_.inverse = i == item;
    state_.dimmed = it.greyed;
    clearCells({row, r.left + 1, row, r.right - 1});
    std::string text = it.text;
    // The mark is blanked rather than removed, so the rest of the text keeps its columns.
    if (!text.empty() && uint8_t(text[0]) == kMenuGreyed) text[0] = ' ';
    drawClippedLine(row, r.left + 1, r.right - 1, text);
    state_.inverse = false;
    state_.dimmed = false;
  }
  state_.inverse = wasInverse;
  state_.dimmed = wasDimmed;
}

int Screen::barMenuAt(const MenuModel& model, int x, int y) const {
  if (y < 0 || y >= 8) return -1;
  int column = x / 8;
  for (size_t i = 0; i < model.menus.size(); ++i) {
    const Menu& m = model.menus[i];
    // Includes the blank cells drawMenuTitle paints on each side, so the highlighted cells are the
    // ones that answer a press.
    if (column >= m.barColumn - 1 && column <= m.barColumn + int(m.title.size())) return int(i);
  }
  return -1;
}

// Gives the row's index even if no selectable item is there; runMenus checks that. With the top
// frame in row 1, y 20 lies in row 2 and gives item 0. The frame gives -1.
int Screen::pullDownItemAt(const MenuModel& model, int menu, int x, int y) const {
  CellRect r = pullDownRect(model, menu);
  int row = y / 8, column = x / 8;
  if (row <= r.top || row >= r.bottom || column <= r.left || column >= r.right) return -1;
  return row - r.top - 1;
}

MenuChoice Screen::runMenus() {
  int pending = pendingBarMenu_;
  const bool pendingFirstItem = pendingBarFirstItem_;
  // Cleared before the early returns, so a run that cannot start does not hand its request to the
  // next one.
  pendingBarMenu_ = -1;
  pendingBarFirstItem_ = false;
  if (quit_) return {MenuOutcome::Quit};
  auto model = menuModel();
  if (!menuInstalled_ || !state_.menusEnabled || !model || model->menus.empty()) return {};
  std::span<uint8_t> area = state_.menuSaveArea.empty() ? state_.saveArea : state_.menuSaveArea;
  // Without room to save the largest menu nothing opens, since the cells beneath could not be put
  // back.
  if (area.size() < menuSaveBytes(*model)) return {};

  MenuCursor cursor = menuStart(*model, state_.menuPosition.menu, state_.menuPosition.item);
  // Alt and a letter opens with the first item highlighted, as F10 does; a
  // press on a title highlights none until the pointer reaches an item.
  if (pending >= 0 && pending < int(model->menus.size()))
    cursor = {pending, pendingFirstItem ? firstSelectableItem(model->menus[size_t(pending)]) : -1};
  int openMenu = -1;
  MenuChoice result;
  bool done = false;
  auto open = [&](int menu) {
    // The area holds one rectangle, so the old menu's cells go back before saveRect overwrites
    // them. The save must also come before drawPullDown, or the menu itself would be saved.
    if (openMenu >= 0) {
      restoreRect(area);
      drawMenuTitle(*model, openMenu, false);
    }
    openMenu = menu;
    saveRect(pullDownRect(*model, menu), area);
    drawMenuTitle(*model, menu, true);
  };
  open(cursor.menu);
  bool tracking = (buttons_ & 1) != 0;  // a press on the bar opened the menus and is still held
  while (!done) {
    // The block is read once per run: the shell greys items only between runs.
    if (cursor.menu != openMenu) open(cursor.menu);
    drawPullDown(*model, cursor.menu, cursor.item);
    // Counted from 1, so an item of 0 means none is highlighted and a menu of 0, set at the end,
    // means none is open.
    openMenuItem_ = {cursor.menu + 1, cursor.item + 1};
    InputEvent e = waitInput();
    switch (e.kind) {
      case InputKind::Quit:
        result = {MenuOutcome::Quit};
        done = true;
        break;
      case InputKind::Key: {
        if (handleHotKey(e.key)) break;
        MenuStep step = menuStepKey(*model, cursor, e.key, menuWrap_);
        cursor = step.cursor;
        if (step.action == MenuAction::Choose) {
          result = {MenuOutcome::Chosen, uint8_t(cursor.menu + 1), uint8_t(cursor.item + 1)};
          done = true;
        } else if (step.action == MenuAction::Leave) {
          done = true;
        } else if (step.action == MenuAction::Report) {
          result = {MenuOutcome::Key, 0, 0, e.key};
          done = true;
        }
        break;
      }
      case InputKind::MousePress:
      case InputKind::MouseMove:
      case InputKind::MouseRelease: {
        // Moves with no button held are ignored, so they do not disturb a highlight set by the
        // keyboard.
        if (e.kind == InputKind::MouseMove && !tracking) break;
        if (e.kind == InputKind::MousePress) tracking = true;
        int bar = barMenuAt(*model, pointerX_, pointerY_);
        int item = pullDownItemAt(*model, cursor.menu, pointerX_, pointerY_);
        const Menu& m = model->menus[size_t(cursor.menu)];
        bool itemOk = item >= 0 && item < int(m.items.size()) && m.items[size_t(item)].selectable();
        if (bar >= 0) {
          // Only the cursor changes here; the top of the loop then swaps the open menu.
          if (bar != cursor.menu) cursor = {bar, -1};
        } else {
          cursor.item = itemOk ? item : -1;
        }
        // Releasing on a selectable item chooses it. On a title, the frame or a row that cannot be
        // selected the menu stays open, so clicking a title leaves its menu down for a second
        // click. Elsewhere the run ends with the default result.
        if (e.kind == InputKind::MouseRelease) {
          tracking = false;
          if (itemOk) {
            result = {MenuOutcome::Chosen, uint8_t(cursor.menu + 1), uint8_t(item + 1)};
            done = true;
          } else if (bar < 0 && item < 0 && !pullDownRect(*model, cursor.menu).contains(pointerY_ / 8, pointerX_ / 8)) {
            done = true;  // released (or clicked) away from the menus
          }
        } else if (e.kind == InputKind::MousePress && bar < 0 &&
                   !pullDownRect(*model, cursor.menu).contains(pointerY_ / 8, pointerX_ / 8)) {
          done = true;
        }
        break;
      }
      default: break;
    }
  }
  if (openMenu >= 0) {
    restoreRect(area);
    drawMenuTitle(*model, openMenu, false);
  }
  openMenuItem_ = {0, 0};
  return result;
}

}  // namespace tv::driver

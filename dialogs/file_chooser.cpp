/*
 * Runs the dialogs that ask for a file to open or a name to save under, and offers them both to
 * C++ callers and as service entries working on references. Each entry builds a request, and
 * runChooser gives it to a Chooser together with the screen and a work area for the list of names.
 * The Chooser keeps the current folder in folder_; the list is made from it and has to be rebuilt
 * after a move before it is shown again. Each dialog is a loop that redraws the box, lets the
 * focused part run until a key or press ends it, and then acts on the result. Boxes nest, so one
 * is closed before control returns to the box below.
 */
#include "dialogs/file_chooser.h"

#include <algorithm>
#include <cstring>

#include "dialogs/private/modal_screen.h"
#include "driver/glyphs.h"
#include "driver/screen.h"
#include "driver/widgets.h"
#include "runtime/runtime.h"
#include "runtime/windows.h"

namespace tv::dialogs {

using driver::CellRect;
using driver::KeyCode;
using driver::Screen;

namespace {

// Layouts made for a 25-row screen; rows move down by CentreOffset.
constexpr int kBoxTop = 6, kBoxLeft = 10, kBoxWidth = 59, kBoxHeight = 16;
// The save chooser is wider, for the folder buttons' names.
constexpr int kSaveBoxLeft = 5, kSaveBoxWidth = 70;
// Rows here are unshifted and must go through row() before they reach the screen; columns are used
// as they stand.
constexpr int kListTop = 9, kListBottom = 17, kListLeft = 13, kListRight = 62;
constexpr int kButtonRow = 19;
constexpr int kNameRow = 9, kNameLabelColumn = 13, kFieldColumn = 27, kFieldWidth = 38;
constexpr int kPlaceRow = 11, kDrawingColumn = 15, kDrawingRight = 66;
// The folder list of the save chooser.
constexpr int kFolderTop = 7, kFolderLeft = 18, kFolderWidth = 43, kFolderHeight = 11;
constexpr int kFolderListTop = 10, kFolderListBottom = 14, kFolderListLeft = 21, kFolderListRight = 55;
constexpr int kFolderButtonRow = 16;

// Code page 437 glyphs for the up and down arrows, used in button labels.
constexpr char kUp = '\x18', kDown = '\x19';
constexpr size_t kNameMax = 255;

struct Button {
  int column;
  std::string label;
  // The button takes two cells more than its label: "Continue" at column 8 covers columns 8 to 17.
  // Hit tests use this width, while drawPushButton is given the label's length alone.
  int widthCells() const { return int(label.size()) + 2; }
};

void drawButtons(Screen& s, int row, const std::vector<Button>& buttons) {
  for (const Button& b : buttons) s.drawPushButton(row, b.column, int(b.label.size()), b.label, false);
}

// The button (from 0) under the pointer, -1 for none.
int buttonUnderPointer(const Screen& s, int row, const std::vector<Button>& buttons) {
  // The pointer is in pixels and a character cell is 8 by 8, so pixel (100, 152) is column 12, row
  // 19.
  int r = s.pointerY() / 8, c = s.pointerX() / 8;
  if (r != row) return -1;
  for (size_t i = 0; i < buttons.size(); ++i)
    if (c >= buttons[i].column && c < buttons[i].column + buttons[i].widthCells()) return int(i);
  return -1;
}

bool pointerIn(const Screen& s, const CellRect& r) { return r.contains(s.pointerY() / 8, s.pointerX() / 8); }

// The widgets hand this key back for a press they did not act on; the loops then look at the
// pointer to see what was hit.
bool isMousePress(KeyCode k) { return k == driver::kMousePressOutside; }

void errorTones(Screen& s) {
  s.tone(330, 100);
  s.tone(220, 100);
}

// A title bar on a box's top row, centred, in inverse. (The display's own
// title goes to the last window it opened, which after a nested box has
// closed is no longer this one.)
void drawBoxTitle(Screen& s, int top, int left, int width, std::string_view title) {
  // Two cells of the width stay free for the box's corners. At width 59 there is room for 57
  // characters; a title of 21 starts (57 - 21) / 2 = 18 cells after the first free one.
  size_t room = size_t(std::max(0, width - 2));
  if (title.size() > room) title = title.substr(title.size() - room);  // the tail says most
  bool wasInverse = s.inverse();
  s.setInverse(true);
  s.clearCells({top, left + 1, top, left + width - 2});
  s.drawText(top, left + 1 + (width - 2 - int(title.size())) / 2, title);
  s.setInverse(wasInverse);
}

// The answer is forEachEntry's own return value; the entries themselves are ignored.
bool readable(const std::string& folder) {
  return platform::forEachEntry(folder, [](std::string_view, platform::EntryKind) { return false; });
}

class Chooser {
 public:
  // The list is built in the caller's work bytes, so these must outlive the Chooser. The starting
  // folder is the request's current folder, or the platform's when that is empty, and place_ is
  // set from it so that the first step begins there.
  Chooser(runtime::Runtime& rt, Screen& screen, const ChooserRequest& request, std::span<uint8_t> work)
      : rt_(rt), s_(screen), request_(request), list_(work), offset_(rt.screen.centreOffset) {
    platform::PlaceSources sources = request.placeSources ? *request.placeSources : platform::PlaceSources::system();
    places_ = platform::startingPlaces(sources);
    home_ = sources.home.empty() ? std::string() : platform::normalisePath(sources.home, "/");
    folder_ = platform::normalisePath(sources.current.empty() ? platform::currentFolder() : sources.current, "/");
    place_ = placeIndexFor(places_, folder_);
  }

  ChooserResult runOpen();
  ChooserResult runSave();

 private:
  // Moves a row of the 25-row layout to the real screen: with an offset of 9, row 6 becomes 15.
  // Apply it exactly once to each row.
  int row(int r) const { return r + offset_; }
  CellRect listArea() const { return {row(kListTop), kListLeft, row(kListBottom), kListRight}; }

  bool openBox(int top, int left, int width, int height) {
    return runtime::openWindow(rt_, {row(top), left}, width, height);
  }
  void closeBox(int top, int left, int width, int height) {
    runtime::closeWindow(rt_, {row(top), left}, width, height);
  }
  // Lists folder_ afresh. Without files no pattern is passed at all, which is how the folder list
  // asks for folders only. The list state is reset because its position belonged to the previous
  // list.
  void rebuild(bool withFiles) {
    buildChooserList(list_, folder_, withFiles ? std::optional<std::string_view>(request_.pattern) : std::nullopt,
                     request_.fileTag);
    listState_ = {};
  }
  // Steps to the next readable place and lists it.
  void changePlace(int direction, bool withFiles) {
    // stepPlace tests candidates through the callback, so an unreadable place can be passed over.
    // With no places folder_ stays as it is, since there is nothing to index, but the list is
    // still rebuilt.
    place_ = stepPlace(int(places_.size()), place_, direction, [&](int i) { return readable(places_[size_t(i)]); });
    if (!places_.empty()) folder_ = places_[size_t(place_)];
    rebuild(withFiles);
  }
  bool pathFits(const std::string& path) const {
    // The limit counts bytes of the whole path, folder included; 0 means no limit.
    return request_.maxPathBytes == 0 || path.size() <= request_.maxPathBytes;
  }
  // `shown` must come from shownNames with the width area.widthCells() - 2, because the stride is
  // worked out from the same area. An area of 50 cells gives names of 48 cells and a stride of 49;
  // any other width would put every name after the first out of step.
  driver::ListBoxLayout listLayout(const CellRect& area, const std::vector<uint8_t>& shown) const {
    driver::ListBoxLayout listBox;
    listBox.area = area;
    listBox.names = shown;
    listBox.nameStride = size_t(area.widthCells() - 2 + 1);  // a glyph and a blank before each name
    listBox.tags = list_.tags();
    listBox.count = list_.count();
    return listBox;
  }
  // Enters the entry's folder; false for a file.
  bool enterFolder(int index) {
    // The parent entry is tested first because it is left by cutting the path, not by joining its
    // name to it. Only folder_ changes here: list_ still describes the old folder, and its indexes
    // are stale until the caller rebuilds.
    if (list_.isParent(index)) folder_ = platform::parentFolder(folder_);
    else if (list_.isFolder(index)) folder_ = platform::joinPath(folder_, list_.name(index));
    else return false;
    return true;
  }

  void drawOpenBox(const std::vector<uint8_t>& shown);
  void drawSaveBox(const std::string& name);
  void drawPlace();
  bool runFolderList();

  runtime::Runtime& rt_;
  Screen& s_;
  // Held by reference, so the request has to live as long as the Chooser.
  const ChooserRequest& request_;
  ChooserList list_;
  driver::ListBoxState listState_;
  int offset_;
  std::vector<std::string> places_;
  // Index into places_, set again whenever folder_ changes by another way than stepping, so that
  // the next step starts from the right place.
  int place_ = 0;
  std::string folder_;
  // Empty when no home folder is known; the Home button then only sounds the error tones.
  std::string home_;
};

// ---- open chooser --------------------------------------------------------------

const std::vector<Button>& openButtons() {
  // The order matters: runOpen takes position plus 1 as the action number, and passes the count 3
  // to chooseButton separately. A change here needs both changed too.
  static const std::vector<Button> buttons = {
      {12, std::string("Change Drive ") + kUp}, {31, std::string("Change Drive ") + kDown}, {50, "     Cancel"}};
  return buttons;
}

void Chooser::drawOpenBox(const std::vector<uint8_t>& shown) {
  // Clears the inside only, rows 7 to 20 and columns 11 to 67 before the offset, so the frame
  // drawn by openBox stays.
  s_.clearCells({row(kBoxTop) + 1, kBoxLeft + 1, row(kBoxTop + kBoxHeight - 1) - 1, kBoxLeft + kBoxWidth - 2});
  drawBoxTitle(s_, row(kBoxTop), kBoxLeft, kBoxWidth, " " + shortenedPath(folder_) + " ");
  driver::drawListBox(s_, listLayout(listArea(), shown), listState_);
  drawButtons(s_, row(kButtonRow), openButtons());
}

// Focus is either on the list or on the buttons, and `button` remembers the last button while the
// list has it. Whatever the focus, a chosen button becomes an action number for the switch at the
// end. Leaving without a choice returns the default result.
ChooserResult Chooser::runOpen() {
  // Returns before the loop because there is no box to close yet; every later exit passes
  // closeBox.
  if (!openBox(kBoxTop, kBoxLeft, kBoxWidth, kBoxHeight)) return {};
  rebuild(true);
  ChooserResult result;
  // An empty list never gets the focus, here or after a change of folder, so the buttons stay
  // reachable.
  bool onList = list_.count() > 0;
  int button = 1;
  for (bool done = false; !done;) {
    // Made again on each pass, since entering a folder or changing place replaces the list.
    const std::vector<uint8_t> shown = list_.shownNames(listArea().widthCells() - 2);
    drawOpenBox(shown);
    int action = 0;  // 1, 2, 3: a button was chosen
    if (onList) {
      driver::ListBoxResult r = driver::runListBox(s_, listLayout(listArea(), shown), listState_);
      if (r.chosen) {
        // A folder is entered and listed in the same box; only a file goes on to be returned.
        if (enterFolder(r.index)) {
          rebuild(true);
          onList = list_.count() > 0;
          continue;
        }
        std::string path = platform::joinPath(folder_, list_.name(r.index));
        // A path over the limit is refused with tones, and the list keeps its position so another
        // file can be picked.
        if (!pathFits(path)) {
          errorTones(s_);
          continue;
        }
        result = {ChooserOutcome::Chosen, path};
        break;
      }
      if (r.key == driver::kKeyEsc || r.key == driver::kKeyQuit) break;
      if (r.key == driver::kKeyTab || r.key == driver::kKeyShiftTab) onList = false;
      // A miss gives -1 + 1 = 0, which is no action; the first button gives 0 + 1 = 1.
      if (isMousePress(r.key)) action = buttonUnderPointer(s_, row(kButtonRow), openButtons()) + 1;
    } else {
      driver::ButtonChoice c = driver::chooseButton(s_, 3, row(kButtonRow), openButtons()[0].column, button);
      button = c.number;
      if (c.cancelled) break;
      if (c.key == driver::kKeyTab || c.key == driver::kKeyShiftTab) {
        // Tab stays on the buttons when there is nothing to list.
        onList = list_.count() > 0;
      } else if (c.key == driver::kKeyEnter || c.key == driver::kKeySpace || c.key == 0) {
        // A key of 0 counts as choosing the button, just like Enter and Space.
        action = c.number;
      } else if (isMousePress(c.key) && pointerIn(s_, listArea()) && list_.count() > 0) {
        onList = true;
      }
    }
    switch (action) {
      case 1:
      case 2:
        // The up arrow button steps forward through places_, the down arrow button backward.
        changePlace(action == 1 ? 1 : -1, true);
        if (list_.count() == 0) onList = false;
        break;
      case 3: done = true; break;
      default: break;
    }
  }
  closeBox(kBoxTop, kBoxLeft, kBoxWidth, kBoxHeight);
  return result;
}

// ---- save chooser --------------------------------------------------------------

// Where the open chooser steps through drives, the save chooser goes up a
// folder or home: places a file system without drives has.
const std::vector<Button>& saveButtons() {
  // Positions 1 to 5 are the action numbers in runSave, which also passes the count 5 to
  // chooseButton.
  static const std::vector<Button> buttons = {
      {8, "Continue"}, {20, " Folder"}, {31, "Parent folder"}, {48, "Home folder"}, {63, " Cancel"}};
  return buttons;
}

// The place drawing: the last three folder levels, one below the other.
void Chooser::drawPlace() {
  // Clears rows 12 to 17 before the offset, between the heading and the buttons, so no line of a
  // deeper folder shown earlier remains.
  s_.clearCells({row(kPlaceRow) + 1, kSaveBoxLeft + 1, row(kButtonRow) - 2, kSaveBoxLeft + kSaveBoxWidth - 2});
  FolderLevels levels = lastFolderLevels(folder_);
  s_.drawClippedLine(row(kPlaceRow) + 1, kDrawingColumn, kDrawingRight, levels.deeper ? "/..." : "/");
  for (size_t i = 0; i < levels.names.size(); ++i) {
    // Each level goes one row down and two columns right: srv, data and maps start at columns 16,
    // 18 and 20 on rows 13, 14 and 15, below the root line on row 12.
    std::string line = "\xC0\xC4" + levels.names[i];  // a corner and a dash
    s_.drawClippedLine(row(kPlaceRow) + 2 + int(i), kDrawingColumn + 1 + 2 * int(i), kDrawingRight, line);
  }
}

void Chooser::drawSaveBox(const std::string& name) {
  s_.clearCells(
      {row(kBoxTop) + 1, kSaveBoxLeft + 1, row(kBoxTop + kBoxHeight - 1) - 1, kSaveBoxLeft + kSaveBoxWidth - 2});
  drawBoxTitle(s_, row(kBoxTop), kSaveBoxLeft, kSaveBoxWidth, " Save A File ");
  s_.drawText(row(kNameRow), kNameLabelColumn, "Name of File:");
  s_.drawClippedLine(row(kNameRow), kFieldColumn, kFieldColumn + kFieldWidth - 1, name);
  s_.drawText(row(kPlaceRow), kNameLabelColumn, "File will be saved in:");
  drawPlace();
  drawButtons(s_, row(kButtonRow), saveButtons());
}

// The folder list: Enter on an entry goes into it; Continue keeps the folder
// reached, Cancel or Esc goes back to the one it was opened in. Left and
// Right move between the list and the buttons. False when the box could not
// be opened.
bool Chooser::runFolderList() {
  static const std::vector<Button> buttons = {{23, " Continue"}, {38, "  Cancel"}};
  // Entering folders changes folder_ at once, so the way back for Cancel has to be copied first.
  const std::string before = folder_;
  if (!openBox(kFolderTop, kFolderLeft, kFolderWidth, kFolderHeight)) return false;
  const CellRect area{row(kFolderListTop), kFolderListLeft, row(kFolderListBottom), kFolderListRight};
  const driver::KeyCode leaveKeys[] = {driver::kKeyLeft, driver::kKeyRight};
  // Makes Left and Right end the list box, so the switch below can move the focus. The list must
  // be withdrawn again; every exit from the loop does so, and the early return above comes before
  // the installation.
  s_.installKeyList(leaveKeys);
  rebuild(false);
  // The focus runs round a ring of three: forward from 2 is (2 + 1) % 3 = 0, the list; backward
  // from 0 is (0 + 2) % 3 = 2, Cancel.
  int focus = 0;  // 0 the list, 1 and 2 the buttons
  bool keep = false;
  for (bool done = false; !done;) {
    s_.clearCells({row(kFolderTop) + 1, kFolderLeft + 1, row(kFolderTop + kFolderHeight - 1) - 1,
                   kFolderLeft + kFolderWidth - 2});
    drawBoxTitle(s_, row(kFolderTop), kFolderLeft, kFolderWidth, " " + shortenedPath(folder_) + " ");
    std::vector<uint8_t> shown = list_.shownNames(area.widthCells() - 2);
    driver::ListBoxLayout listBox = listLayout(area, shown);
    driver::drawListBox(s_, listBox, listState_);
    drawButtons(s_, row(kFolderButtonRow), buttons);
    KeyCode key = 0;
    if (focus == 0) {
      driver::ListBoxResult r = driver::runListBox(s_, listBox, listState_);
      if (r.chosen) {
        // The result can be ignored because this list was built without files.
        enterFolder(r.index);
        rebuild(false);
        continue;
      }
      key = r.key;
    } else {
      // The buttons: the list comes between the last and the first, so Tab,
      // Shift-Tab and the arrows leave the loop for the ring below.
      driver::DialogLoop dialog;
      for (const Button& b : buttons) dialog.buttons.push_back({row(kFolderButtonRow), b.column, b.widthCells()});
      // Tab and presses outside the buttons must end the dialog loop, or the focus could not
      // return to the list.
      dialog.tabEnds = dialog.pressElsewhereEnds = dialog.pressKeepsFocus = true;
      dialog.leaveKeys = {driver::kKeyLeft, driver::kKeyRight, driver::kKeyUp, driver::kKeyDown};
      dialog.frameMargin = 2;
      // The dialog counts buttons from 0 and the focus from 1, hence focus - 1. Button 0 is
      // Continue, the only one that keeps the folder.
      const driver::DialogEnd end = driver::runDialog(s_, dialog, focus - 1);
      key = end.key;
      if (!end.cancelled && (key == driver::kKeyEnter || key == driver::kKeySpace || key == 0)) {
        keep = end.button == 0;
        break;
      }
    }
    switch (key) {
      case driver::kKeyEsc:
      // Inside the switch a break leaves only the switch, so ending the loop takes `done`. `keep`
      // is still false, which restores the old folder.
      case driver::kKeyQuit: done = true; break;
      case driver::kKeyRight:
      case driver::kKeyTab: focus = (focus + 1) % 3; break;
      case driver::kKeyLeft:
      case driver::kKeyShiftTab: focus = (focus + 2) % 3; break;
      default:
        if (isMousePress(key)) {
          int pressed = buttonUnderPointer(s_, row(kFolderButtonRow), buttons);
          if (pressed >= 0) {
            // A press counts only if the pointer is on the same button before and after
            // trackButton, so sliding off it cancels the press.
            s_.trackButton();
            if (buttonUnderPointer(s_, row(kFolderButtonRow), buttons) == pressed) {
              keep = pressed == 0;
              done = true;
            }
          } else if (pointerIn(s_, area)) {
            focus = 0;
          }
        }
        break;
    }
  }
  s_.withdrawKeyList();
  closeBox(kFolderTop, kFolderLeft, kFolderWidth, kFolderHeight);
  // Runs for every way out, and place_ is then matched to whichever folder remains. Cancel also
  // returns true: false is kept for a box that did not open.
  if (!keep) folder_ = before;
  place_ = placeIndexFor(places_, folder_);
  return true;
}

ChooserResult Chooser::runSave() {
  // A suggestion may carry a folder of its own; the folder found so far is passed in as the base,
  // and the result replaces it.
  SuggestedPath suggested = splitSuggestedPath(request_.suggested, folder_);
  folder_ = suggested.folder;
  place_ = placeIndexFor(places_, folder_);
  // The field shows and takes code page 437; paths are the file system's
  // UTF-8. A suggestion left as it is keeps the characters it cannot show.
  const std::string suggestedShown = driver::cp437ForScreen(suggested.name);
  std::string name = suggestedShown;
  // The name alone may take up to 255 bytes, or less if the path limit is lower: a limit of 80
  // gives 80, and 0 gives 255. The full path is checked again on Continue.
  size_t maxName = request_.maxPathBytes ? std::min(kNameMax, request_.maxPathBytes) : kNameMax;
  // A shortened name no longer equals suggestedShown, so Continue converts the shortened text and
  // does not bring back the full suggestion.
  if (name.size() > maxName) name.resize(maxName);
  if (!openBox(kBoxTop, kSaveBoxLeft, kSaveBoxWidth, kBoxHeight)) return {};
  ChooserResult result;
  bool onField = true;
  int button = 1;
  for (bool done = false; !done;) {
    drawSaveBox(name);
    int action = 0;  // 1 to 5: a button was chosen
    if (onField) {
      // Edits `name` in place and returns the key that ended the editing; the text is kept when
      // the focus moves on.
      KeyCode k = s_.editLine(row(kNameRow), kFieldColumn, kFieldWidth, name, maxName);
      if (k == driver::kKeyEsc || k == driver::kKeyQuit) break;
      // Enter on the name saves, as Continue does; Tab goes to the buttons.
      if (k == driver::kKeyEnter) action = 1;
      if (k == driver::kKeyTab || k == driver::kKeyShiftTab) onField = false;
      if (isMousePress(k)) action = buttonUnderPointer(s_, row(kButtonRow), saveButtons()) + 1;
    } else {
      driver::ButtonChoice c = driver::chooseButton(s_, 5, row(kButtonRow), saveButtons()[0].column, button);
      button = c.number;
      if (c.cancelled) break;
      if (c.key == driver::kKeyTab || c.key == driver::kKeyShiftTab) {
        onField = true;
      } else if (c.key == driver::kKeyEnter || c.key == driver::kKeySpace || c.key == 0) {
        action = c.number;
      } else if (isMousePress(c.key) &&
                 pointerIn(s_, {row(kNameRow), kFieldColumn, row(kNameRow), kFieldColumn + kFieldWidth - 1})) {
        onField = true;
      }
    }
    switch (action) {
      case 1: {
        // The comparison looks at the text, not at whether keys were typed: a name changed and
        // then typed back also counts as the suggestion and keeps its original characters.
        std::string path =
            pathForTypedName(folder_, name == suggestedShown ? suggested.name : driver::utf8FromCp437(name));
        // An empty name or a path over the limit keeps the box open and puts the focus on the
        // field, where it can be corrected.
        if (name.empty() || !pathFits(path)) {
          errorTones(s_);
          onField = true;
          break;
        }
        result = {ChooserOutcome::Chosen, path};
        done = true;
        break;
      }
      case 2:
        if (!runFolderList()) errorTones(s_);  // no memory for its box
        break;
      case 3:
      case 4: {
        const std::string to = action == 3 ? platform::parentFolder(folder_) : home_;
        // The target is tested before folder_ changes, so a folder that is missing or unreadable
        // leaves the shown place as it was.
        if (to.empty() || !readable(to)) {
          errorTones(s_);
          break;
        }
        folder_ = to;
        place_ = placeIndexFor(places_, folder_);
        break;
      }
      case 5: done = true; break;
      default: break;
    }
  }
  closeBox(kBoxTop, kSaveBoxLeft, kSaveBoxWidth, kBoxHeight);
  return result;
}

// Turns a reference into bytes the list may use. The whole block must lie in the arena; a null
// reference, a size of 0 or a block reaching past the end gives an empty span.
std::span<uint8_t> workSpan(runtime::Runtime& rt, platform::ArenaRef block, uint32_t paragraphs) {
  size_t bytes = size_t(paragraphs) * platform::kParagraph;
  if (block == platform::kNoRef || bytes == 0 || !rt.arena().contains(block, bytes)) return {};
  return {rt.arena().ptr(block), bytes};
}

// Shared frame of both dialogs. Without a display the default result is returned and nothing is
// drawn. `run` picks the dialog.
template <typename Run>
ChooserResult runChooser(runtime::Runtime& rt, const ChooserRequest& request, Run run) {
  Screen* screen = rt.display();
  if (!screen) return {};
  // Declared before the Chooser so that it is destroyed after it, when the dialog is completely
  // finished.
  ScreenStateGuard screenGuard(*screen);
  Chooser chooser(rt, *screen, request, workSpan(rt, request.workBuffer, request.workParagraphs));
  return run(chooser);
}

}  // namespace

ChooserResult chooseFileToOpen(runtime::Runtime& rt, const ChooserRequest& request) {
  return runChooser(rt, request, [](Chooser& c) { return c.runOpen(); });
}

ChooserResult chooseFileToSave(runtime::Runtime& rt, const ChooserRequest& request) {
  return runChooser(rt, request, [](Chooser& c) { return c.runSave(); });
}

namespace {

// Takes the request by value, to fill in a work area without touching the caller's. The area is
// the wanted size or the largest free block, whichever is smaller: 4,095 wanted with 1,200 free
// gives 1,200.
ChooserResult runLending(runtime::Runtime& rt, ChooserRequest request, uint32_t wantedParagraphs, bool open) {
  uint32_t paragraphs = std::min(wantedParagraphs, rt.arena().largestFreeParagraphs());
  // Stays in scope until the chooser has returned, since the list lives in it. With nothing free
  // no allocation is tried, and a failed one passes 0 paragraphs, so the chooser starts with an
  // empty work area.
  const platform::ArenaBlock block(rt.arena(),
                                   paragraphs ? runtime::allocateParagraphs(rt, paragraphs) : platform::kNoRef);
  request.workBuffer = block.get();
  request.workParagraphs = block ? paragraphs : 0;
  return open ? chooseFileToOpen(rt, request) : chooseFileToSave(rt, request);
}

}  // namespace

// For callers that have no work buffer of their own; the area is taken from the arena for this one
// call.
ChooserResult chooseFileToOpenLending(runtime::Runtime& rt, std::string pattern, uint32_t wantedParagraphs,
                                      uint16_t fileTag, size_t maxPathBytes) {
  ChooserRequest request;
  request.pattern = std::move(pattern);
  request.fileTag = fileTag;
  request.maxPathBytes = maxPathBytes;
  return runLending(rt, std::move(request), wantedParagraphs, true);
}

// Takes no path limit, so the request keeps its default for it.
ChooserResult chooseFileToSaveLending(runtime::Runtime& rt, std::string suggested, uint32_t wantedParagraphs,
                                      uint16_t fileTag) {
  ChooserRequest request;
  request.suggested = std::move(suggested);
  request.fileTag = fileTag;
  return runLending(rt, std::move(request), wantedParagraphs, false);
}

// ---- service entries --------------------------------------------------------------

namespace {

// A NUL-terminated text of at most `limit` bytes at a reference argument.
std::optional<std::string> argText(runtime::Runtime& rt, uint32_t plainRef, size_t limit) {
  // Only a reference that does not resolve gives no value; an empty text is a value. The two
  // services treat that difference in their own ways.
  platform::ArenaRef ref = rt.resolve(plainRef);
  if (ref == platform::kNoRef) return std::nullopt;
  std::string text;
  // Each byte is checked before it is read, so a text without a NUL ends at the limit or at the
  // arena's end, whichever comes first.
  for (size_t i = 0; i < limit && rt.arena().contains(ref + platform::ArenaRef(i), 1); ++i) {
    char c = char(*rt.arena().ptr(ref + platform::ArenaRef(i)));
    if (c == 0) return text;
    text += c;
  }
  return text;  // no NUL within the limit: the buffer's bytes as they are
}

// Writes the answer for a service caller. Cancelling, a path too long for the buffer and a buffer
// not wholly in the arena all give 0xFFFF with the flag set, and leave the buffer untouched. The
// length test uses >= to keep one byte for the NUL.
runtime::Flag finish(runtime::Runtime& rt, runtime::ServiceArgs& a, uint32_t nameRef, const ChooserResult& r) {
  platform::ArenaRef name = rt.resolve(nameRef);
  if (r.outcome != ChooserOutcome::Chosen || r.path.size() >= kNameBufferBytes ||
      !rt.arena().contains(name, kNameBufferBytes)) {
    a.result[0] = 0xFFFF;
    return runtime::Flag::Set;
  }
  uint8_t* out = rt.arena().ptr(name);
  // Zeroing the whole buffer first supplies the closing NUL and removes the rest of any longer
  // name that was there.
  std::memset(out, 0, kNameBufferBytes);
  std::memcpy(out, r.path.data(), r.path.size());
  a.result[0] = 0;
  return runtime::Flag::Clear;
}

}  // namespace

// References are the pattern, the name buffer and the work buffer, in that order; values are the
// work size in paragraphs and the file tag, of which 16 bits are used. A pattern that does not
// resolve fails before anything is drawn.
runtime::Flag chooseFileToOpenService(runtime::Runtime& rt, runtime::ServiceArgs& a) {
  std::optional<std::string> pattern = argText(rt, a.ref[0], kNameBufferBytes);
  if (!pattern) {
    a.result[0] = 0xFFFF;
    return runtime::Flag::Set;
  }
  ChooserRequest request;
  request.pattern = *pattern;
  request.workBuffer = rt.resolve(a.ref[2]);
  request.workParagraphs = a.value[0];
  request.fileTag = uint16_t(a.value[1]);
  return finish(rt, a, a.ref[1], chooseFileToOpen(rt, request));
}

// The first reference serves both ways: it holds the suggestion on entry and receives the chosen
// path. argText copies the text out first, so finish can overwrite the buffer. Unlike the open
// service, a missing text is no failure here, just an empty suggestion.
runtime::Flag chooseFileToSaveService(runtime::Runtime& rt, runtime::ServiceArgs& a) {
  ChooserRequest request;
  request.suggested = argText(rt, a.ref[0], kNameBufferBytes).value_or("");
  request.workBuffer = rt.resolve(a.ref[1]);
  request.workParagraphs = a.value[0];
  request.fileTag = uint16_t(a.value[1]);
  return finish(rt, a, a.ref[0], chooseFileToSave(rt, request));
}

}  // namespace tv::dialogs

#pragma once
// The display layer: a 640 x (rows x 8) pixel framebuffer of 8 x 8 cells with
// a cell text layer beside it, and every drawing, menu, keyboard and mouse
// operation the program asks of its screen driver. The comment of each
// operation names the driver function it stands for.
//
// Coordinates: cells are (row, column) from the top left; pixels (x, y).
// Rectangles are inclusive on all sides. Drawing goes to the framebuffer at
// once; the presenter is shown the frame before each wait for input.
//
// Input: every wait goes through the presenter. A hot key (F1) with a routine
// is handled inside every wait; a closed window makes every wait answer
// kKeyQuit from then on.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/font.h"
#include "driver/glyphs.h"
#include "driver/hotspots.h"
#include "driver/keys.h"
#include "driver/menu.h"
#include "driver/presenter.h"
#include "platform/arena.h"

namespace tv::driver {

// EGA colours.
enum Colour : uint8_t {
  kBlack = 0,
  kBlue,
  kGreen,
  kCyan,
  kRed,
  kMagenta,
  kBrown,
  kLightGrey,
  kDarkGrey,
  kLightBlue,
  kLightGreen,
  kLightCyan,
  kLightRed,
  kLightMagenta,
  kYellow,
  kWhite
};

// Their RGB values (0xRRGGBB), the standard colour scheme.
inline constexpr std::array<uint32_t, 16> kEgaPalette = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                                         0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                                         0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

struct CellRect {
  int top = 0, left = 0, bottom = 0, right = 0;  // inclusive
  int widthCells() const { return right - left + 1; }
  int heightCells() const { return bottom - top + 1; }
  bool contains(int row, int column) const { return row >= top && row <= bottom && column >= left && column <= right; }
  bool operator==(const CellRect&) const = default;
};

struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;  // inclusive
  bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
  bool operator==(const PixelRect&) const = default;
};

// The screen heights the display offers: 25, 30, 43, 50 or 60 rows.
constexpr bool isSupportedRowCount(int rows) {
  return rows == 25 || rows == 30 || rows == 43 || rows == 50 || rows == 60;
}

struct ScreenSettings {
  int rows = 25;          // a supported row count; anything else becomes 25
  bool onePlane = false;  // two colours instead of sixteen
};

// Function 23h.
struct ScreenMetrics {
  int rows = 25;
  int columns = 80;
  int widthPixels = 640;
  int heightPixels = 200;
  int planeMode = 4;  // 1: one bit per pixel; 4: four planes
};

// Result of the event wait (CEh) and of button tracking (CFh).
struct EventResult {
  KeyCode code = 0;  // key, hot-spot code, kMousePressOutside, kMouseRightPress or kKeyQuit
  int xPixels = 0;   // pointer position at the event
  int yPixels = 0;
  uint8_t buttons = 0;     // button state after the event (bit 0 left, bit 1 right)
  uint8_t gridColumn = 0;  // pressed cell of a grid hot spot, from 1
  uint8_t gridRow = 0;
  bool isKey() const { return code != 0 && !isNonKeyAnswer(code); }
};

// Function 82h.
struct KeyListReport {
  uint8_t mode = 0;  // 2 when a key list is installed, 0 when none
  std::vector<KeyCode> keys;
};

// Where text output ended (47h, 4Eh; 58h reports it again).
struct TextEnd {
  int row = 0;
  int column = 0;       // the cell after the last character
  size_t consumed = 0;  // bytes read, the NUL not counted
};

// Outcome of running the menus (05h).
enum class MenuOutcome { Nothing, Chosen, Key, Quit };
struct MenuChoice {
  MenuOutcome outcome = MenuOutcome::Nothing;
  uint8_t menu = 0;  // from 1
  uint8_t item = 0;  // from 1, separators counted
  KeyCode key = 0;   // the key for MenuOutcome::Key
  uint16_t eventValue() const { return uint16_t(menu << 8 | item); }
};

// Scroll bar (B3h to B8h). The bar's state is kept in caller memory when
// registered (B7h), so several bars can live at once.
struct ScrollBar {
  int column = 0;  // left of its two columns
  int topRow = 0, bottomRow = 0;
  int range = 0;  // thumb positions 0..range
  int thumb = 0;
  bool operator==(const ScrollBar&) const = default;
};
// The row of a bar's thumb: on the track between the arrows, in proportion
// to the thumb's place in its range; -1 when the bar has no track.
int thumbRow(const ScrollBar& bar);
struct ScrollBarAreaView : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kSize = 12;
  TV_FIELD(uint16_t, column, 0)
  TV_FIELD(uint16_t, topRow, 2)
  TV_FIELD(uint16_t, bottomRow, 4)
  TV_FIELD(uint16_t, range, 6)
  TV_FIELD(uint16_t, thumb, 8)
  TV_FIELD(uint16_t, mark, 10)  // 5342h once written
};

// A picture in planar form (61h, C4h), as pictures are stored: the planes
// one after another, each `height` lines of ceil(width / 8) bytes, top line
// first, most significant bit leftmost. Plane k is bit k of the colour; one
// plane: a set bit is white.
struct PlanarImage {
  int widthPixels = 0;
  int heightPixels = 0;
  int planes = 1;  // 1 to 4
  std::span<const uint8_t> data;
  size_t lineBytes() const { return size_t((widthPixels + 7) / 8); }
  size_t bytesNeeded() const { return lineBytes() * size_t(planes) * size_t(heightPixels); }
};
// Pictures the display takes: lines below 32,768, at most four planes.
constexpr int kMaxImageLines = 32767;
constexpr int kMaxImageWidthPixels = 32767;

// Fill mode (6Eh set, 6Fh report). pattern: bits of the 8-pixel row pattern
// used by 6Dh, which inverts the pixels under its set bits (odd pixel rows
// use the pattern turned by one bit, so AAh gives a checkerboard). insert:
// the text cursor is a block (insert mode) instead of an underline.
struct FillMode {
  uint8_t pattern = 0xFF;
  uint8_t insert = 0;
  uint8_t reserved1 = 0xFF;
  uint8_t reserved2 = 0xFF;
  bool operator==(const FillMode&) const = default;
};

// Start position of the menus (71h set, 72h report), 1-based.
struct MenuPosition {
  int menu = 1;
  int item = 1;
};

// Everything a nested user of the screen (the help viewer) saves and puts back:
// the screen keeps it as one member, so saving and restoring are one copy.
struct DriverState {
  uint8_t ink = kBlack, paper = kWhite;
  bool inverse = false, dimmed = false;
  FillMode fillMode;
  PixelRect clip;
  int font = 0;
  TextStyle textStyle;
  std::span<uint8_t> saveArea;
  std::vector<KeyCode> keyList;
  bool keyListActive = false;
  bool pointerShown = false, barPressArmed = false;
  platform::ArenaRef hotSpots = platform::kNoRef, secondHotSpots = platform::kNoRef;
  MenuPosition menuPosition;
  bool menusEnabled = true;
  std::span<uint8_t> menuSaveArea;
  ScrollBar scrollBar;
  uint8_t windowLook = 0;
  CellRect lastWindow;
  TextEnd lastTextEnd;
  uint16_t drawingContext = 0, chooserMode = 0;
};

class Screen {
 public:
  explicit Screen(ScreenSettings settings = {}, platform::Arena* arena = nullptr);
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // ---- Start and stop ------------------------------------------------------
  void setPresenter(Presenter* presenter) { presenter_ = presenter; }
  Presenter* presenter() const { return presenter_; }
  // The arena where hot-spot tables live.
  void setArena(platform::Arena* arena) { arena_ = arena; }
  ScreenMetrics metrics() const;  // 23h
  // 2Dh: with AA55h, clears the screen to the desktop and resets colours,
  // fonts, clip, dimming and fill mode.
  void resetDisplay(uint16_t signature, uint16_t argument);
  // 42h: colour scheme; 0 is the standard one (others are taken as 0).
  void selectColourScheme(uint16_t scheme);
  // D6h: sub-function 0 report and 5 set the home directory; 4 set and 2
  // report the home drive letter; 1 hand over a glyph table (false and
  // nothing changed unless it holds exactly kGlyphTableBytes); 3 uninstall
  // (menu bar, key list, hot spots and hot key withdrawn).
  const std::string& homeDirectory() const { return homeDirectory_; }
  void setHomeDirectory(std::string directory) { homeDirectory_ = std::move(directory); }
  char homeDrive() const { return homeDrive_; }
  void setHomeDrive(char letter);
  bool setGlyphTable(std::span<const uint8_t> table);
  void uninstall();
  bool installed() const { return installed_; }

  // ---- The frame -----------------------------------------------------------
  Frame frame() const;
  uint8_t pixel(int x, int y) const;          // palette index, 0 outside
  GlyphCode cell(int row, int column) const;  // kNoGlyph where nothing was drawn
  // One screen row of the text layer as UTF-8, `columns` characters, blank
  // where nothing was drawn.
  std::string textRow(int row) const;
  // All rows, each ended by "\n".
  std::string textDump() const;
  // Shows the frame on the presenter now.
  void present();

  // ---- Colours and modes ---------------------------------------------------
  void setInk(uint8_t colour) { state_.ink = colour & 15; }
  void setPaper(uint8_t colour) { state_.paper = colour & 15; }
  uint8_t ink() const { return state_.ink; }
  uint8_t paper() const { return state_.paper; }
  uint8_t desktopColour() const;
  void toggleInverse() { state_.inverse = !state_.inverse; }  // 08h: text in paper on ink until toggled again
  void setInverse(bool on) { state_.inverse = on; }
  bool inverse() const { return state_.inverse; }
  void setDimmed(bool on) { state_.dimmed = on; }  // D3h sub-function 1 on, 0 off: grey drawing
  bool dimmed() const { return state_.dimmed; }
  void setFillMode(FillMode mode) { state_.fillMode = mode; }  // 6Eh
  FillMode fillMode() const { return state_.fillMode; }        // 6Fh
  void setClip(PixelRect clip);                                // C5h: drawing outside is dropped
  void clearClip();
  PixelRect clip() const { return state_.clip; }
  // 99h and 52h: modes the program sets around card drawing and choosers;
  // kept and reported, they change no drawing.
  void setDrawingContext(uint16_t value) { state_.drawingContext = value; }
  uint16_t drawingContext() const { return state_.drawingContext; }
  void setChooserMode(uint16_t value) { state_.chooserMode = value; }
  uint16_t chooserMode() const { return state_.chooserMode; }

  // ---- Cells and text ------------------------------------------------------
  void clearScreen();                                    // whole screen to the desktop colour
  void clearCells(const CellRect& rect);                 // 11h: paper (ink while inverse), text layer blank
  void fillCells(const CellRect& rect);                  // 6Dh: invert under the fill pattern
  void invertCells(const CellRect& rect);                // 0Eh
  void drawGlyph(int row, int column, GlyphCode glyph);  // one cell, ink on paper
  // 0Ah: characters of a text at a cell, on one row, up to the NUL or the
  // screen's edge; control characters are drawn as their glyphs.
  TextEnd drawText(int row, int column, std::string_view text);
  // 47h: a text block from the rectangle's top-left cell. CR starts the next
  // row at the rectangle's left column; LF is not drawn; TAB followed by a
  // count byte moves that many cells right; other characters are drawn.
  // Characters beyond the rectangle's right column are dropped; rows below
  // the screen are dropped. The text ends at a NUL or at its end.
  TextEnd drawTextBlock(const CellRect& rect, std::string_view text);
  // 4Eh: one line from (row, column), cut at lastColumn, ending at CR or NUL.
  TextEnd drawClippedLine(int row, int column, int lastColumn, std::string_view text);
  TextEnd lastTextEnd() const { return state_.lastTextEnd; }  // 58h
  // 58h on a string list: the offset just past the NUL that ends the string
  // at `offset` (bytes.size() when there is none).
  static size_t endOfString(std::span<const uint8_t> bytes, size_t offset);
  void scrollUp(const CellRect& rect, int rows);    // 95h: rows coming in are cleared
  void scrollDown(const CellRect& rect, int rows);  // 94h
  // C2h sub-function 0Bh: a push button at (row, column): a rounded end, the
  // label on labelWidthCells cells (cut or padded), a rounded end, so the
  // button covers labelWidthCells + 2 cells. symbolFont: the label's bytes
  // are symbol-font characters (arrow buttons). Dimmed drawing greys it.
  void drawPushButton(int row, int column, int labelWidthCells, std::string_view label, bool symbolFont);

  // ---- Windows and save areas ----------------------------------------------
  // Bytes a save area needs for a window of w x h cells: 8 per cell with one
  // plane, 32 with four.
  size_t saveBytesFor(int widthCells, int heightCells) const;
  // 2Eh, 2Fh: the current save area (empty span = none). The memory is the
  // caller's and must stay alive until the save is restored.
  void setSaveArea(std::span<uint8_t> area) { state_.saveArea = area; }
  std::span<uint8_t> saveArea() const { return state_.saveArea; }
  // Saves the pixels and text of a rectangle into `area` (false when the
  // area is too small: nothing is saved). Cells off the screen are skipped.
  bool saveRect(const CellRect& rect, std::span<uint8_t> area);
  // Puts back what the last save into `area` held, where it was. False when
  // `area` holds no save.
  bool restoreRect(std::span<uint8_t> area);
  // 1Ch: saves what lies under the rectangle into the current save area (when
  // there is one big enough) and draws a framed window with a shadow, cleared
  // inside. Returns whether the screen under it was saved.
  bool openWindow(const CellRect& rect);
  // 1Fh: the same with the double frame of an alert box.
  bool openAlertBox(const CellRect& rect);
  // 1Dh: restores what the current save area holds. `rect` is the window's
  // rectangle; the saved rectangle is what is restored.
  bool closeWindow(const CellRect& rect);
  void drawFramedBox(const CellRect& rect);  // 4Fh: frame and cleared inside, nothing saved
  // 27h: the look of windows opened by 2Ah: 0 framed with a shadow, 1 framed
  // without shadow, 2 cleared only.
  void selectWindowLook(uint8_t look) { state_.windowLook = look <= 2 ? look : 0; }
  bool saveAndDrawWindow(const CellRect& rect);  // 2Ah
  bool restoreWindow(const CellRect& rect);      // 2Bh
  // 2Ch: a title bar across the top row inside the last window drawn,
  // centred, in inverse.
  void drawTitle(std::string_view title);
  CellRect lastWindow() const { return state_.lastWindow; }

  // ---- Fonts ---------------------------------------------------------------
  int installFont(std::span<const uint8_t> data);  // 8Ch: font number from 1, 0 for bad data
  bool selectFont(int font);                       // 50h: 0 is the normal 8 x 8 font
  int currentFont() const { return state_.font; }  // 51h
  // 80h: also ends a text style.
  void selectNormalFont() {
    state_.font = 0;
    state_.textStyle = {};
  }
  // 50h with a text style block (driver/font.h): cell text is drawn in its
  // face and colours until 80h. False, nothing changed, for a bad block.
  bool selectTextStyle(std::span<const uint8_t> block);
  TextStyle textStyle() const { return state_.textStyle; }
  // 8Bh: text at a pixel position (top left of the text) in the current
  // font, ink only (paper left as it is). Returns the x after the text. The
  // characters are also noted in the text layer, one per cell they start in,
  // on the row of the text's middle, so text dumps show them.
  int drawTextAtPixel(int xPixels, int yPixels, std::string_view text);

  // ---- Graphics ------------------------------------------------------------
  void setPixel(int x, int y, uint8_t colour);
  void fillRect(const PixelRect& rect, uint8_t colour);
  void drawRectOutline(const PixelRect& rect);  // 49h, 97h: in ink
  // A5h: an inverted frame two pixels outside the rectangle; drawing it
  // again removes it.
  void drawFocusFrame(int x, int y, int widthPixels, int heightPixels);
  void drawLine(int x0, int y0, int x1, int y1);  // 9Ch
  // 98h: the rectangle's own outline, inverted (drawing it again removes it);
  // the designer marks areas with it.
  void invertOutline(const PixelRect& rect);
  void drawCellBitmap(int row, int column, std::span<const uint8_t, 8> bitmap);  // 0Dh
  // 0Dh with a symbol: size is the word (columns << 8 | rows); a symbol
  // covers its own width (check boxes two cells) within it.
  void drawSymbol(int row, int column, uint8_t symbol, uint16_t size = 0x0101);
  // 61h: a planar picture with as many planes as the screen (planes()) with
  // its top left at (x, y), clipped. False (nothing drawn) when its planes
  // differ, the data is shorter than the size says or the size is not sane.
  bool putImage(int xPixels, int yPixels, const PlanarImage& image);
  // C4h: the same for a picture of any plane count, converted to the
  // screen's colours (one plane: white on black; four planes on a
  // two-colour screen: the light colours white).
  bool putImageConverting(int xPixels, int yPixels, const PlanarImage& image);
  int planes() const { return settings_.onePlane ? 1 : 4; }

  // ---- Keys ----------------------------------------------------------------
  KeyCode waitKey();                               // 02h
  KeyCode waitKeyWithCursor(int row, int column);  // C1h: a text cursor at the cell while waiting
  // The same wait answering mouse presses too, as nextEvent does.
  EventResult nextEventWithCursor(int row, int column) { return eventWithCursor(row, column); }
  // C3h: install the key list (ends at the first 0 or after 40 keys); 69h
  // withdraw; 82h report.
  void installKeyList(std::span<const KeyCode> keys);
  void withdrawKeyList();
  KeyListReport keyList() const;
  // 96h: whether a key ends input: it is in the installed key list.
  bool isSignificantKey(KeyCode key) const;
  // CDh: a routine called from inside every wait when `key` is pressed (the
  // F1 help key); an empty routine withdraws it. Not called re-entrantly.
  void setHotKey(KeyCode key, std::function<void()> routine);
  KeyCode hotKey() const { return hotKey_; }
  // BDh: one-line entry at (row, column) over widthCells cells, editing
  // `text` (at most maxLength characters). Printable characters are typed
  // (insert), Left/Right/Home/End move, Backspace/Del delete. Ends with Enter,
  // Esc, Tab, Shift-Tab, Up, Down, a significant key, any mouse press (its
  // code as nextEvent answers it; the pointer position tells where) or
  // kKeyQuit, which it returns.
  KeyCode editLine(int row, int column, int widthCells, std::string& text, size_t maxLength);
  void tone(int pitch, int durationMs);  // 01h, 16h
  void pause(int milliseconds);          // 17h

  // ---- Mouse and hot spots -------------------------------------------------
  void showPointer();  // 77h
  void hidePointer();  // 78h
  bool pointerShown() const { return state_.pointerShown; }
  void movePointer(int xPixels, int yPixels);  // 7Ah
  void confinePointer(const PixelRect& rect);  // 7Bh
  int pointerX() const { return pointerX_; }
  int pointerY() const { return pointerY_; }
  uint8_t buttonState() const { return buttons_; }
  // D1h sub-function 3: high byte 1 when the pointer is shown; low byte
  // non-zero when the focus is to be shown by moving the pointer.
  uint16_t pointerState() const;
  void setFocusByPointer(bool on) { focusByPointer_ = on; }
  // D1h sub-functions 5 and 4: while armed, a press on the menu bar is
  // answered as the Alt key (the menus then open at the pressed title).
  void armMenuBarPress() { state_.barPressArmed = true; }
  void disarmMenuBarPress() { state_.barPressArmed = false; }
  // CBh sub-function 1 install, 0 withdraw, 2 report; CCh: a second table
  // tested after the first (and its chain). Tables are arena references.
  void installHotSpots(platform::ArenaRef table) { state_.hotSpots = table; }
  void withdrawHotSpots() { state_.hotSpots = platform::kNoRef; }
  platform::ArenaRef hotSpots() const { return state_.hotSpots; }
  void installSecondHotSpots(platform::ArenaRef table) { state_.secondHotSpots = table; }
  platform::ArenaRef secondHotSpots() const { return state_.secondHotSpots; }
  HotSpotHit hitTest(int xPixels, int yPixels) const;
  // 6Ah: the grid cell (from 1, reading order) of the last grid press.
  int lastGridIndex() const { return lastGridIndex_; }
  // CEh: the next key or mouse press, blocking. Pointer moves and releases
  // are taken in silently. A press on a hot spot answers its code; a left
  // press elsewhere kMousePressOutside, a right press kMouseRightPress.
  EventResult nextEvent(uint16_t mode = 0);
  // CFh: waits until the button is released; answers the hot-spot code under
  // the release point (kMousePressOutside when none).
  // Whether nextEvent answers the mouse wheel (kMouseWheelUp/Down); off,
  // the wheel is passed over, as every wait that knows nothing of it wants.
  void setWheelAnswers(bool on) { wheelAnswers_ = on; }
  EventResult trackButton(uint16_t mode = 0);
  // D0h: the next input as it comes, pointer moves and releases included
  // (the pointer kept within its range, the hot key handled); for callers
  // that follow the mouse, such as marking an area.
  InputEvent nextInput();

  // ---- Menu bar ------------------------------------------------------------
  // 04h: the bar text and the shell's menu block. The block is read anew at
  // each run and drawing (the shell greys items in it); it must stay alive
  // while installed. False, with nothing installed, when it does not parse.
  bool installMenuBar(std::string_view barText, std::span<uint8_t> menuBlock);
  void removeMenuBar();
  bool menuBarInstalled() const { return menuInstalled_; }
  void drawMenuBar();  // 6Bh
  // The status line, at the right end of the menu bar's row past the last
  // title: what the last command came to, or what the program is doing.
  // Drawn with the bar and whenever it changes, cut to the room the titles
  // leave (UTF-8; characters the code page lacks show as "?").
  void setStatusLine(std::string_view utf8);
  const std::string& statusLine() const { return statusLine_; }
  void setMenuWrapHorizontal(bool on) { menuWrap_.horizontal = on; }  // 85h on, 86h off
  void setMenuWrapVertical(bool on) { menuWrap_.vertical = on; }      // 87h on, 88h off
  MenuWrap menuWrap() const { return menuWrap_; }
  void setMenuPosition(MenuPosition position) { state_.menuPosition = position; }  // 71h
  MenuPosition menuPosition() const { return state_.menuPosition; }                // 72h
  // 73h, 74h: the save area for an open pull-down menu. Without one big
  // enough (menuSaveBytes) the menus cannot open and a run chooses nothing.
  void setMenuSaveArea(std::span<uint8_t> area) { state_.menuSaveArea = area; }
  std::span<uint8_t> menuSaveArea() const { return state_.menuSaveArea; }
  size_t menuSaveBytes() const;
  void setMenusEnabled(bool on) { state_.menusEnabled = on; }  // 75h
  bool menusEnabled() const { return state_.menusEnabled; }    // 76h
  // 05h: runs the menus from the menu position (or from the title a pending
  // bar press named) until an item is chosen, a key the menus do not handle
  // is typed, or they are left. The screen under the menus is restored.
  MenuChoice runMenus();
  // The menus as last read (for tests and the help viewer's topics).
  std::optional<MenuModel> menuModel() const;
  // While the menus run (for the help key's routine): the open menu and its
  // highlighted item, 1-based; item 0 when none is highlighted, menu 0 when
  // no menu is open.
  MenuPosition openMenuItem() const { return openMenuItem_; }

  // ---- Push buttons and scroll bars (the choosers are in driver/widgets.h) ---
  // Where a push button drawn by drawPushButton stands, so a chooser finds
  // the buttons on a row; a window closing over them forgets them.
  struct ButtonPlace {
    int row, column, widthCells;
  };
  std::span<const ButtonPlace> buttonPlaces() const { return buttonPlaces_; }
  // Whether the window was closed: every wait answers kKeyQuit from then on.
  bool quitting() const { return quit_; }
  // B3h sub-function 1: draw a scroll bar (it becomes the current one); B4h
  // thumb up, B5h down by n; B6h set; B7h store the current bar in an area;
  // B8h sub-function 0 make the bar stored in an area current (false when the
  // area holds none).
  void drawScrollBar(int column, int topRow, int bottomRow, int range);
  void scrollThumbUp(int n);
  void scrollThumbDown(int n);
  void setScrollThumb(int thumb);
  bool storeScrollBar(std::span<uint8_t> area) const;
  bool loadScrollBar(std::span<const uint8_t> area);
  ScrollBar currentScrollBar() const { return state_.scrollBar; }

  // ---- Saving the driver's state (help viewer) -----------------------------
  std::unique_ptr<DriverState> saveState() const;
  void restoreState(const DriverState& state);

 private:
  struct SavedRect;

  CellRect onScreen(const CellRect& rect) const;  // cut to the screen; empty (top > bottom or left > right) when off it
  void scrollRows(const CellRect& rect, int rows, bool up);
  uint8_t mapColour(uint8_t c) const;
  bool inClip(int x, int y) const;
  void putGlyphPixels(int row, int column, const uint8_t* rows8, uint8_t ink, uint8_t paper, bool dim);
  void noteCell(int row, int column, GlyphCode glyph);
  const uint8_t* glyphBits(GlyphCode glyph) const;
  void drawWindowFrame(const CellRect& rect, bool alert, bool shadow);
  CellRect withShadow(const CellRect& rect, bool shadow) const;
  void xorPixel(int x, int y, uint8_t mask);
  InputEvent waitInput();
  EventResult eventWithCursor(int row, int column);
  bool handleHotKey(KeyCode key);
  void takePointer(const InputEvent& e);
  void drawScrollBarNow();
  void registerButton(int row, int column, int widthCells);
  void forgetButtons(const CellRect& rect);
  void drawMenuTitle(const MenuModel& model, int menu, bool highlighted);
  void drawStatusLine(const MenuModel& model);
  CellRect pullDownRect(const MenuModel& model, int menu) const;
  size_t menuSaveBytes(const MenuModel& model) const;
  void drawPullDown(const MenuModel& model, int menu, int item);
  int barMenuAt(const MenuModel& model, int xPixels, int yPixels) const;
  int pullDownItemAt(const MenuModel& model, int menu, int xPixels, int yPixels) const;

  ScreenSettings settings_;
  int rows_ = 25, columns_ = 80, width_ = 640, height_ = 200;
  platform::Arena* arena_ = nullptr;
  Presenter* presenter_ = nullptr;
  std::vector<uint8_t> pixels_;
  std::vector<uint16_t> cells_;
  std::vector<uint8_t> glyphs_;
  std::array<uint32_t, 16> palette_{};

  bool installed_ = true;
  std::string homeDirectory_;
  char homeDrive_ = 'C';
  // What a nested user of the screen saves and puts back, in one piece.
  DriverState state_;
  // The text cursor shown by eventWithCursor while it waits (row -1: none).
  int cursorRow_ = -1, cursorColumn_ = 0, cursorFirstPixelRow_ = 0;

  std::map<const uint8_t*, std::unique_ptr<SavedRect>> saves_;
  std::vector<ButtonPlace> buttonPlaces_;

  std::vector<ProportionalFont> fonts_;

  KeyCode hotKey_ = 0;
  std::function<void()> hotKeyRoutine_;
  bool inHotKey_ = false;
  bool quit_ = false;

  bool focusByPointer_ = false;
  bool wheelAnswers_ = false;
  int pointerX_ = 0, pointerY_ = 0;
  uint8_t buttons_ = 0;
  PixelRect confine_;
  int lastGridIndex_ = 0;
  int pendingBarMenu_ = -1;

  bool menuInstalled_ = false;
  bool pendingBarFirstItem_ = false;  // the pending menu was opened by its Alt letter
  std::string statusLine_;            // UTF-8, as given
  std::string menuBar_;
  std::span<uint8_t> menuBlock_;
  MenuWrap menuWrap_;
  MenuPosition openMenuItem_{0, 0};
};

}  // namespace tv::driver

// Every curses call of the program.
#include "frontends/terminal.h"

#include "frontends/presenters.h"

#ifndef NCURSES_WIDECHAR
// Shows the program's character screen on a terminal through curses and turns the terminal's keys
// and mouse reports into input events. openTerminal sets curses up and hands the screen to a
// presenter. Its present() writes only the cells that differ from those it remembers, and its
// nextInput() decodes what has arrived into a queue and gives out one event per call. The two
// share the placement of the last present(), through which mouse cells are mapped back to
// framebuffer pixels. Once the presenter has ended, it draws, beeps and sets titles no more.
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string_view>
#include <vector>

#include "driver/glyphs.h"
#include "driver/transliterate.h"
#include "driver/utf8.h"
#include "frontends/terminal_cells.h"

namespace tv::frontends {
namespace {

using driver::InputEvent;
using driver::InputKind;
using driver::KeyCode;

// A printf format whose one %d receives the frame's rows less one, because a terminal one row
// short is still served by hiding a row: 25 rows ask for 80 x 24.
constexpr const char* kTooSmallNotice = "Make the terminal at least 80 x %d characters to show Tallyvane.";

// Keys every terminal description names the same way.
struct CursesKey {
  int curses;
  KeyCode code;
};
// Shifted arrows, Home and End give the same codes as the plain keys, so Shift is lost on them.
// functionKey() searches this table before the F-keys and the named keys.
const CursesKey kCursesKeys[] = {
    {KEY_UP, driver::kKeyUp},
    {KEY_DOWN, driver::kKeyDown},
    {KEY_LEFT, driver::kKeyLeft},
    {KEY_RIGHT, driver::kKeyRight},
    {KEY_SLEFT, driver::kKeyLeft},
    {KEY_SRIGHT, driver::kKeyRight},
    {KEY_HOME, driver::kKeyHome},
    {KEY_END, driver::kKeyEnd},
    {KEY_SHOME, driver::kKeyHome},
    {KEY_SEND, driver::kKeyEnd},
    {KEY_FIND, driver::kKeyHome},
    {KEY_SELECT, driver::kKeyEnd},
    {KEY_A1, driver::kKeyHome},
    {KEY_C1, driver::kKeyEnd},
    {KEY_A3, driver::kKeyPgUp},
    {KEY_C3, driver::kKeyPgDn},
    {KEY_PPAGE, driver::kKeyPgUp},
    {KEY_NPAGE, driver::kKeyPgDn},
    {KEY_IC, driver::kKeyIns},
    {KEY_DC, driver::kKeyDel},
    {KEY_SIC, 0x5200},
    {KEY_SDC, 0x5300},
    {KEY_BACKSPACE, driver::kKeyBackspace},
    {KEY_ENTER, driver::kKeyEnter},
    {KEY_BTAB, driver::kKeyShiftTab},
};

// Keys with modifiers, known only by their names in the terminal
// description (xterm, tmux and the Linux console differ).
struct NamedKey {
  const char* name;
  KeyCode code;
};
// In these names a final 5 means Ctrl and a final 3 means Alt. Curses numbers such keys at run
// time, so the constructor looks each name up and keeps the number found in namedKeys_.
const NamedKey kNamedKeys[] = {
    {"kUP5", 0x8D00},
    {"kDN5", 0x9100},
    {"kLFT5", driver::kKeyCtrlLeft},
    {"kRIT5", driver::kKeyCtrlRight},
    {"kHOM5", driver::kKeyCtrlHome},
    {"kEND5", driver::kKeyCtrlEnd},
    {"kPRV5", driver::kKeyCtrlPgUp},
    {"kNXT5", driver::kKeyCtrlPgDn},
    {"kIC5", 0x9200},
    {"kDC5", 0x9300},
    {"kUP3", 0x9800},
    {"kDN3", 0xA000},
    {"kLFT3", 0x9B00},
    {"kRIT3", 0x9D00},
    {"kHOM3", 0x9700},
    {"kEND3", 0x9F00},
    {"kPRV3", 0x9900},
    {"kNXT3", 0xA100},
};

// Tries F1 to F10 in each bank. KEY_F(15) is 12 + 3 and gives Shift+F3, and KEY_F(27) is 24 + 3
// and gives Ctrl+F3. Numbers between the banks, such as 11 or 12, give nothing.
std::optional<KeyCode> functionKeyCode(int curses) {
  // xterm numbers F13.. as Shift+F1.., F25.. as Ctrl+F1.., F49.. as Alt+F1..
  static const std::pair<int, driver::KeyModifier> kBanks[] = {{0, driver::KeyModifier::None},
                                                               {12, driver::KeyModifier::Shift},
                                                               {24, driver::KeyModifier::Ctrl},
                                                               {48, driver::KeyModifier::Alt}};
  for (auto [base, modifier] : kBanks)
    for (int n = 1; n <= 10; ++n)
      if (curses == KEY_F(base + n)) return driver::functionKey(n, modifier);
  return std::nullopt;
}

// Reads the locale in force, so it is right only after openTerminal has called setlocale; before
// that the C locale would answer.
bool localeIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// For a terminal that cannot take UTF-8: plain ASCII look-alikes.
std::string asciiLookAlike(const std::string& utf8) {
  // One byte of UTF-8 is already ASCII. Longer text must be in the map or becomes "?", and each
  // replacement is one column wide so that the row keeps its alignment.
  if (utf8.size() == 1) return utf8;
  static const std::map<std::string, std::string> kMap = {
      {"─", "-"}, {"═", "="}, {"│", "|"}, {"║", "|"}, {"┌", "+"}, {"┐", "+"},  {"└", "+"}, {"┘", "+"}, {"├", "+"},
      {"┤", "+"}, {"┬", "+"}, {"┴", "+"}, {"┼", "+"}, {"▲", "^"}, {"▼", "v"},  {"◄", "<"}, {"►", ">"}, {"☐", "o"},
      {"☒", "x"}, {"█", "#"}, {"▓", "#"}, {"▒", ":"}, {"░", "."}, {"▀", "\""}, {"▄", "_"}, {"▌", "["}, {"▐", "]"},
  };
  auto it = kMap.find(utf8);
  return it != kMap.end() ? it->second : "?";
}

// Weighs red, green and blue 3:6:1 without dividing, so white gives 2550 and pure blue 255. The
// result serves only for comparing two colours.
int luminance(uint32_t rgb) { return int((rgb >> 16) & 255) * 3 + int((rgb >> 8) & 255) * 6 + int(rgb & 255); }

class TerminalPresenter : public driver::Presenter {
 public:
  // Needs the screen to be the current one already, since the colour and key queries below ask
  // curses about it.
  explicit TerminalPresenter(SCREEN* screen) : screen_(screen) {
    utf8_ = localeIsUtf8();
    titled_ = terminalHasTitle(std::getenv("TERM"));
    colours_ = has_colors();
    if (colours_) {
      start_color();
      // COLORS has its value only after start_color().
      colourCount_ = COLORS >= 16 ? 16 : 8;
    }
    for (const NamedKey& k : kNamedKeys) {
      const char* sequence = tigetstr(k.name);
      // tigetstr gives null for a capability the terminal lacks and -1 for a name that is not a
      // string capability; neither may reach key_defined.
      if (!sequence || sequence == reinterpret_cast<const char*>(-1)) continue;
      if (int code = key_defined(sequence); code > 0) namedKeys_[code] = k.code;
    }
  }
  // The presenter owns the screen. Curses must give the terminal back through end() before the
  // screen is freed.
  ~TerminalPresenter() override {
    end();
    delscreen(screen_);
  }

  bool showsCellsOnly() const override { return true; }

  void present(const driver::Frame& f) override {
    // A refresh after endwin() would switch the terminal back into curses mode.
    if (ended_) return;
    int termRows = 0, termColumns = 0;
    getmaxyx(stdscr, termRows, termColumns);
    TerminalPlacement place = placeScreen(termRows, termColumns, f.rows, f.columns);
    if (!place.fits) {
      // The notice is drawn once and then left alone until a frame fits again.
      if (!noticeShown_) {
        attrset(A_NORMAL);
        erase();
        mvprintw(0, 0, kTooSmallNotice, f.rows - 1);
        curs_set(0);
        refresh();
        noticeShown_ = true;
      }
      placement_ = place;
      // Forgetting the cells makes the next frame that fits draw in full over the notice.
      shown_.clear();
      return;
    }
    std::vector<TerminalCell> cells = terminalCells(f, driver::builtinGlyphTable().data());
    // The row to give up depends on the contents and the cursor, so it can change from frame to
    // frame. It must be known before the comparison below, because another hidden row shifts the
    // rows on the terminal.
    if (place.oneRowShort) place.hiddenRow = rowToHide(cells, f.rows, f.columns, f.cursorRow);
    // When the position, the hidden row or the size has changed, the remembered cells no longer
    // match what stands on the terminal, and everything is drawn anew.
    bool moved = noticeShown_ || place.originRow != placement_.originRow ||
                 place.originColumn != placement_.originColumn || place.hiddenRow != placement_.hiddenRow ||
                 !placement_.fits || shown_.size() != size_t(f.rows) * size_t(f.columns);
    placement_ = place;
    noticeShown_ = false;
    if (moved) {
      attrset(A_NORMAL);
      erase();
      // Colour 255 lies outside the palette indexes 0 to 15, so these placeholders differ from
      // real cells and each visible cell is written once.
      shown_.assign(size_t(f.rows) * size_t(f.columns), TerminalCell{"", 255, 255});
    }
    for (int r = 0; r < f.rows; ++r) {
      const int at = place.terminalRowOf(r);
      // The hidden row has no place on the terminal. Its remembered cells stay stale, which does
      // no harm because a change of hidden row resets them all.
      if (at < 0) continue;
      for (int c = 0; c < f.columns; ++c) {
        TerminalCell& cell = cells[size_t(r) * size_t(f.columns) + size_t(c)];
        TerminalCell& was = shown_[size_t(r) * size_t(f.columns) + size_t(c)];
        if (cell == was) continue;
        attrset(attributes(cell.foreground, cell.background, f.paletteRgb));
        mvaddstr(at, place.originColumn + c, utf8_ ? cell.text.c_str() : asciiLookAlike(cell.text).c_str());
        was = std::move(cell);
      }
    }
    if (f.cursorRow >= 0 && f.cursorRow < f.rows && f.cursorColumn >= 0 && f.cursorColumn < f.columns &&
        place.terminalRowOf(f.cursorRow) >= 0) {
      // A cursor that starts at the top pixel row of its cell is a full block and gets curses'
      // most visible form; a lower start gets the normal one.
      curs_set(f.cursorFirstPixelRow == 0 ? 2 : 1);
      move(place.terminalRowOf(f.cursorRow), place.originColumn + f.cursorColumn);
    } else {
      curs_set(0);
      // The unseen cursor is parked in the last column of the lowest visible row. At most one row
      // is hidden, so if row 24 of 25 is gone, row 23 is there.
      move(place.terminalRowOf(f.rows - 1) >= 0 ? place.terminalRowOf(f.rows - 1) : place.terminalRowOf(f.rows - 2),
           place.originColumn + f.columns - 1);
    }
    refresh();
  }

  InputEvent nextInput(const driver::Frame& f, bool wait) override {
    for (;;) {
      // Queued events go out before a stop is looked at, so input already decoded is delivered
      // ahead of Quit.
      if (!pending_.empty()) {
        InputEvent e = pending_.front();
        pending_.pop_front();
        return e;
      }
      if (stopRequested() || inputGone_) return {InputKind::Quit};
      // True can also mean that nothing was queued, as after a resize or an unknown key; the loop
      // then reads on.
      if (readInput(f)) continue;
      if (!wait) return {};
      pollfd p{STDIN_FILENO, POLLIN, 0};
      // Waits in slices of 250 ms, so that a stop request is noticed even when no key comes.
      int n = poll(&p, 1, 250);
      // A hang-up counts only when nothing is left to read. From then on each call with an empty
      // queue returns Quit.
      if (n > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN)) inputGone_ = true;
    }
  }

  void finish(const driver::Frame&) override { end(); }
  // The title goes to the terminal's own title bar where it has one; notes
  // join it there, since anything written to the screen would break it.
  void setTitle(const std::string& title) override {
    title_ = title;
    showTitle(title_);
  }
  // The note is not stored, so the next setTitle() replaces it. With the title "A" and the note
  // "B" the bar shows "A - B".
  void note(const std::string& text) override { showTitle(title_.empty() ? text : title_ + " - " + text); }
  // Copy and paste between fields; the terminal's own selection stays the
  // terminal's.
  std::string clipboardText() override { return clipboard_; }
  void setClipboardText(const std::string& utf8) override { clipboard_ = utf8; }
  void pauseMilliseconds(int ms) override { napms(std::clamp(ms, 0, 5000)); }
  void tone(int, int) override {
    if (!ended_) beep();
  }

 private:
  // Reached from both finish() and the destructor; the flag makes the second call do nothing.
  void end() {
    if (ended_) return;
    ended_ = true;
    attrset(A_NORMAL);
    curs_set(1);
    endwin();
  }

  void showTitle(const std::string& text) {
    if (ended_ || !titled_) return;
    // ESC ] 2 ; starts the title and BEL ends it, so the text must first lose its control
    // characters in terminalTitleText().
    std::string sequence = "\x1b]2;" + terminalTitleText(text) + "\x07";
    putp(sequence.c_str());
    // The sequence bypasses the curses screen and would otherwise wait in stdout's buffer.
    fflush(stdout);
  }

  int attributes(uint8_t fg, uint8_t bg, const uint32_t* palette) {
    // Without colours only the contrast survives: a background brighter than its text is shown in
    // reverse video.
    if (!colours_) return luminance(palette[bg & 15]) > luminance(palette[fg & 15]) ? A_REVERSE : A_NORMAL;
    int f = kAnsiOfPalette[fg & 15], b = kAnsiOfPalette[bg & 15];
    int bold = A_NORMAL;
    // With eight colours, brightness of the text is expressed as bold: 12 becomes 4 with A_BOLD. A
    // bright background just loses its brightness.
    if (colourCount_ == 8) {
      if (f >= 8) bold = A_BOLD;
      f &= 7;
      b &= 7;
    }
    // Both numbers are below 16, so each combination has its own key: text 7 on background 1 gives
    // 113.
    int key = f * 16 + b;
    auto it = pairs_.find(key);
    if (it == pairs_.end()) {
      // Pair 0 is curses' default and cannot be defined freely, so numbering starts at 1. Pairs
      // are never dropped, which keeps the map's size equal to the last number used.
      int next = int(pairs_.size()) + 1;
      // When the pairs run out, new combinations appear in the default colours, while those
      // already made keep theirs.
      if (next >= COLOR_PAIRS) return bold;
      init_pair(short(next), short(f), short(b));
      it = pairs_.emplace(key, next).first;
    }
    return COLOR_PAIR(it->second) | bold;
  }

  void push(InputEvent e) { pending_.push_back(e); }
  void pushKey(KeyCode k) { push({InputKind::Key, k}); }

  // Reads what the terminal has sent without waiting; true when anything was read.
  bool readInput(const driver::Frame& f) {
    // Makes get_wch return ERR at once when nothing is there; the waiting is done by poll() in
    // nextInput().
    nodelay(stdscr, TRUE);
    wint_t ch = 0;
    int kind = get_wch(&ch);
    if (kind == ERR) return false;
    if (kind == KEY_CODE_YES) {
      functionKey(int(ch), f);
      return true;
    }
    if (ch == 27) {
      // Alt+key arrives as Esc and the key at once; Esc alone has nothing behind it.
      wint_t next = 0;
      int k = get_wch(&next);
      // Esc followed by "x" is Alt+X. If the character has no Alt code, both are swallowed and no
      // Esc is reported.
      if (k == OK && next != 27) {
        if (auto code = terminalCharacterKey(char32_t(next), true)) pushKey(*code);
        return true;
      }
      pushKey(driver::kKeyEsc);
      // Two Esc characters together are two presses of Esc, and Esc before a function key is
      // reported as both keys in turn.
      if (k == OK) pushKey(driver::kKeyEsc);
      else if (k == KEY_CODE_YES) functionKey(int(next), f);
      return true;
    }
    if (auto code = terminalCharacterKey(char32_t(ch), false)) {
      pushKey(*code);
    } else if (ch >= 0xA0) {
      // A character the code page lacks is typed as its nearest form.
      for (char c : driver::cp437Typed(char32_t(ch))) pushKey(driver::keyForCharacter(uint8_t(c)));
    }
    return true;
  }

  // Resize and mouse reports arrive as key numbers too and are handled first. A key found in none
  // of the three tables is dropped.
  void functionKey(int key, const driver::Frame& f) {
    if (key == KEY_RESIZE) {
      // An empty memory no longer matches the frame's size, which forces present() to erase and
      // redraw everything.
      shown_.clear();
      present(f);
      return;
    }
    if (key == KEY_MOUSE) {
      mouse(f);
      return;
    }
    for (const CursesKey& k : kCursesKeys)
      if (k.curses == key) return pushKey(k.code);
    if (auto code = functionKeyCode(key)) return pushKey(*code);
    if (auto it = namedKeys_.find(key); it != namedKeys_.end()) pushKey(it->second);
  }

  void mouse(const driver::Frame& f) {
    MEVENT m{};
    if (getmouse(&m) != OK) return;
    int x = 0, y = 0;
    // Positions that do not map to a framebuffer pixel are ignored; otherwise x and y now hold
    // that pixel for all events below.
    if (!terminalCellToPixel(placement_, f.rows, f.columns, m.y, m.x, x, y)) return;
    auto event = [&](InputKind kind, uint8_t button) { push({kind, 0, x, y, button}); };
    // A click counts as both press and release. Index 0 is curses button 1, and index 1 is button
    // 3, reported to the program as button 2.
    const bool pressed[2] = {bool(m.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED)),
                             bool(m.bstate & (BUTTON3_PRESSED | BUTTON3_CLICKED))};
    const bool released[2] = {bool(m.bstate & (BUTTON1_RELEASED | BUTTON1_CLICKED)),
                              bool(m.bstate & (BUTTON3_RELEASED | BUTTON3_CLICKED))};
    // The move goes first, so the program has the pointer in place before a press or a wheel step
    // arrives there.
    event(InputKind::MouseMove, 1);
    if (m.bstate & BUTTON4_PRESSED) event(InputKind::WheelUp, 1);
    if (m.bstate & BUTTON5_PRESSED) event(InputKind::WheelDown, 1);
    for (int b = 0; b < 2; ++b) {
      // A press and its release read together can come as the release
      // alone: the program still sees the press first.
      if (pressed[b] || (released[b] && !buttonDown_[b])) event(InputKind::MousePress, uint8_t(b + 1));
      if (released[b]) event(InputKind::MouseRelease, uint8_t(b + 1));
      // Press before release, so a report holding both leaves the button up.
      if (pressed[b]) buttonDown_[b] = true;
      if (released[b]) buttonDown_[b] = false;
    }
  }

  SCREEN* screen_;
  bool utf8_ = true;
  bool colours_ = false;
  int colourCount_ = 8;
  bool ended_ = false;
  bool noticeShown_ = false;
  bool inputGone_ = false;
  bool titled_ = false;
  std::string title_, clipboard_;
  // Whether each button was last reported down; a release without a known press gets its press
  // added.
  bool buttonDown_[2] = {false, false};
  // Where the last frame was put on the terminal; mouse() depends on it.
  TerminalPlacement placement_;
  // The cells as last written, row by row in frame order. Emptying it asks for a full redraw.
  std::vector<TerminalCell> shown_;
  // From text * 16 + background to the number of the curses colour pair.
  std::map<int, int> pairs_;
  std::map<int, KeyCode> namedKeys_;
  std::deque<InputEvent> pending_;
};

}  // namespace

// Compares only the beginning, so "xterm-256color" passes and "linux" does not. "st-" keeps its
// hyphen so that other names starting with "st" are not taken in.
bool terminalHasTitle(const char* term) {
  if (!term) return false;
  std::string_view t = term;
  for (std::string_view family :
       {"xterm", "tmux", "screen", "rxvt", "alacritty", "kitty", "foot", "vte", "gnome", "konsole", "st-", "wezterm"})
    if (t.starts_with(family)) return true;
  return false;
}

std::string terminalTitleText(std::string_view text) {
  // A cardfile's name comes from outside: no control character of it may
  // reach the terminal, where it could end the title and start a command.
  std::string out;
  // The loop has no step of its own: decodeUtf8 moves i past what it has read.
  for (size_t i = 0; i < text.size();) {
    const char32_t c = driver::decodeUtf8(text, i);
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == driver::kReplacementCharacter) continue;
    driver::appendUtf8(out, c);
  }
  return out;
}

// Gives nothing for a character without a key code; readInput() then tries a nearest form for
// those from 0xA0 up. With alt set only ASCII letters count, so Alt+1 gives nothing.
std::optional<KeyCode> terminalCharacterKey(char32_t ch, bool alt) {
  if (alt) {
    // The range test comes first because isalpha is defined only for values that fit an unsigned
    // char, and for EOF.
    if (ch < 128 && std::isalpha(int(ch))) return driver::altLetter(char(ch));
    return std::nullopt;
  }
  switch (ch) {
    case 8:
    case 127: return driver::kKeyBackspace;
    case 9: return driver::kKeyTab;
    case 10:
    case 13: return driver::kKeyEnter;
    case 27: return driver::kKeyEsc;
    default: break;
  }
  if (ch >= 1 && ch <= 26) return driver::ctrlLetter(char('a' + int(ch) - 1));
  if (ch < 32) return std::nullopt;
  int cp = driver::cp437FromUnicode(ch);
  if (cp < 0) return std::nullopt;
  return driver::keyForCharacter(uint8_t(cp));
}

std::unique_ptr<driver::Presenter> openTerminal(std::string* error) {
  std::string ignored;
  std::string& why = error ? *error : ignored;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    why = "--terminal needs a terminal on standard input and output";
    return nullptr;
  }
  // Characters only: numbers keep their C-locale form everywhere else.
  std::setlocale(LC_CTYPE, "");
  // newterm returns null for an unknown terminal type, where initscr would end the program.
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (!screen) {
    const char* term = std::getenv("TERM");
    why = std::string("the terminal type ") + (term ? term : "(TERM not set)") + " is not known";
    return nullptr;
  }
  set_term(screen);
  raw();  // Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-Z are the program's keys
  noecho();
  nonl();
  // Has curses join escape sequences into single key numbers, on which functionKey() relies.
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  // How many milliseconds curses waits after Esc for the rest of a sequence; a long wait would
  // make the Esc key itself feel slow.
  set_escdelay(25);
  // Turns off the joining of press and release into clicks, so each is reported without delay.
  mouseinterval(0);
  mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON3_PRESSED | BUTTON3_RELEASED | BUTTON4_PRESSED |
                BUTTON5_PRESSED | REPORT_MOUSE_POSITION,
            nullptr);
  curs_set(0);
  installStopSignals();
  return std::make_unique<TerminalPresenter>(screen);
}

}  // namespace tv::frontends

// The picture chooser (service 15h): a picture already in the cardfile, one
// of the collection, or a rectangle marked on a .PCT file.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "dialogs/file_chooser.h"
#include "dialogs/pictures.h"
#include "dialogs/private/modal_screen.h"
#include "driver/picture_collection.h"
#include "driver/widgets.h"
#include "runtime/error_box.h"
#include "runtime/runtime.h"
#include "runtime/windows.h"
#include "store/cardfile.h"
#include "store/cardfile_handles.h"

namespace tv::dialogs {

using driver::KeyCode;
using driver::Screen;

namespace {

// Both boxes made with this mask read the answer 0 as Try Again and any other answer as giving up.
constexpr uint8_t kTryAgainCancel = runtime::kErrorBoxTryAgainBit | runtime::kErrorBoxCancelBit;
constexpr int kBeepPitch = 880, kBeepMs = 120;
constexpr uint32_t kMaxLentBytes = 65536;
constexpr int kMaxTemporaryNames = 99;

// The menu, made for a 25-row screen.
constexpr std::array<std::string_view, 4> kChoiceLabels = {
    "     A Previously Included Picture", "          A Tallyvane Picture       ",
    " A New Picture from a Paint (.PCT) File", "                Cancel"};
constexpr int kMenuTop = 6, kMenuLeft = 17, kMenuWidth = 45, kMenuHeight = 12, kChoiceCells = 39;
// Counts from 1 in the order of kChoiceLabels. menu() returns 0 when its window cannot open, and
// run() treats that like Cancel, so no choice may be given the value 0.
enum Choice { kPrevious = 1, kCollection, kPct, kCancel };

// The previous-pictures browser's buttons.
constexpr std::array<std::string_view, 4> kBrowseLabels = {"   Next", " Previous", "  Accept", "  Cancel"};
constexpr int kBrowseLabelCells = 9, kBrowseSpacing = 14;
enum BrowseButton { kNext = 1, kBack, kAccept, kBrowseCancel };

// What a step of the chooser leads to.
enum class Step { Done, Menu, Files, Cancelled };  // Files: back to choosing a .PCT file
// `choice` carries a result only with Step::Done. The other steps hold a default PictureChoice,
// which run() hands back as it is for Cancelled, so a default one has to read as cancelled.
struct Outcome {
  Step step = Step::Cancelled;
  PictureChoice choice;
};
Outcome done(PictureChoice c) {
  c.cancelled = false;
  return {Step::Done, std::move(c)};
}
Outcome toMenu() { return {Step::Menu, {}}; }
Outcome cancelled() { return {Step::Cancelled, {}}; }

// Half the largest free run, so the borrower leaves at least as much again for others, and at most
// 64 KB. The halving is done in whole paragraphs: a run of 5 lends 2, a run of 1 lends nothing.
uint32_t lendableBytes(runtime::Runtime& rt) {
  return std::min<uint32_t>(kMaxLentBytes, rt.arena().largestFreeParagraphs() / 2 * platform::kParagraph);
}

// A picture block of `data` stored in the cardfile: its number, or 0 with
// message 9 when it could not be stored.
uint32_t storePicture(runtime::Runtime& rt, store::CardfileHandle& h, std::span<const uint8_t> data) {
  uint32_t number = 0;
  const platform::ArenaBlock block =
      platform::ArenaBlock::allocate(rt.arena(), platform::paragraphsFor(data.size() + kPictureBlockLengthBytes));
  if (block) {
    uint8_t* b = block.data();
    // The length in front counts itself as well as the data, so a reader of the block has to
    // subtract the length field to get the picture's size.
    storeLE<uint32_t>(b, uint32_t(data.size() + kPictureBlockLengthBytes));
    std::memcpy(b + kPictureBlockLengthBytes, data.data(), data.size());
    if (store::AddPicture(h, {b, data.size() + kPictureBlockLengthBytes}, number) != 0) number = 0;
  }
  if (number == 0) runtime::showError(rt, runtime::ErrorMessage::kImageNotTransferred, 0);
  return number;
}

// One use of the chooser. Each way of getting a picture is a method returning an Outcome, and
// run() alone decides whether that ends the chooser or shows the menu again. `open_` may be null
// or closed, so each method tests it before using the cardfile.
class Chooser {
 public:
  Chooser(runtime::Runtime& rt, Screen& s, uint16_t options, store::CardfileHandle* open)
      : rt_(rt), s_(s), options_(options), open_(open) {}

  PictureChoice run() {
    // Going straight to the files skips the menu only once: leaving the file chooser, or an error
    // there, gives Step::Menu and falls through to the loop below.
    if (options_ & PictureOption::kStraightToPct) {
      Outcome o = fromPctFile();
      if (o.step != Step::Menu) return o.choice;
    }
    for (;;) {
      Outcome o;
      switch (menu()) {
        case kPrevious: o = previous(); break;
        case kCollection: o = fromCollection(); break;
        case kPct: o = fromPctFile(); break;
        default: return {};
      }
      if (o.step != Step::Menu) return o.choice;
    }
  }

 private:
  // In design mode nothing is stored in the cardfile: the methods return a kind, a temporary
  // file's name or a region of a file where they would otherwise return a picture number.
  bool design() const { return options_ & PictureOption::kDesign; }
  void beep() { s_.tone(kBeepPitch, kBeepMs); }

  int menu() {
    const int top = kMenuTop + rt_.screen.centreOffset;
    if (!runtime::openWindow(rt_, {top, kMenuLeft}, kMenuWidth, kMenuHeight)) {
      beep();
      return 0;
    }
    s_.drawText(top + 1, kMenuLeft + 5, "Choose the type of Picture desired:");
    // Centres the buttons, each counted as two cells wider than its label: 17 + (45 - 39 - 2) / 2
    // = column 19. chooseOnlyButtonInColumn gets the same column and first row, so the two calls
    // must change together.
    const int column = kMenuLeft + (kMenuWidth - kChoiceCells - 2) / 2;
    for (size_t i = 0; i < kChoiceLabels.size(); ++i)
      s_.drawPushButton(top + 3 + 2 * int(i), column, kChoiceCells, kChoiceLabels[i], false);
    const int chosen = driver::chooseOnlyButtonInColumn(s_, 4, column, top + 3, focus_);
    runtime::closeWindow(rt_, {top, kMenuLeft}, kMenuWidth, kMenuHeight);
    return chosen;
  }

  // ---- "A Previously Included Picture" ----

  Outcome previous() {
    // The null test has to come before the calls on `open_`. hasPicture() and drawStoredPicture()
    // dereference it untested and rely on this check having passed.
    const bool none =
        (options_ & PictureOption::kNoPictures) || !open_ || !open_->isOpen() || open_->pictureCount() == 0;
    if (none) {
      runtime::showError(rt_, runtime::ErrorMessage::kNoPreviousImages, 0);
      return toMenu();
    }
    if (design()) {
      PictureChoice c;
      c.result = PictureResult::kPrevious;
      return done(c);
    }
    const int rows = rt_.screen.screenRows;
    // On 25 rows the height is 22 and the top is row 2, since (25 - 22) / 2 = 1 is raised to 2. On
    // 50 rows the height stays 22 and the top is 14.
    const int height = std::min(rows - 3, 22), width = 78, top = std::max(2, (rows - height) / 2), left = 1;
    if (!runtime::openWindow(rt_, {top, left}, width, height)) {
      beep();
      return cancelled();
    }
    const std::string title = " Please choose the desired picture ";
    // Cells turned into inclusive pixel edges, 8 pixels a cell. With the window at row 2, 22 rows
    // high, the area is 16..623 by 32..167, that is rows 4 to 20, which keeps clear of the title
    // on row 3 and the buttons on row 22.
    const driver::PixelRect area{(left + 1) * 8, (top + 2) * 8, (left + width - 1) * 8 - 1, (top + height - 3) * 8 - 1};
    const int buttonRow = top + height - 2,
              firstButton = left + (width - 3 * kBrowseSpacing - kBrowseLabelCells - 2) / 2;
    uint32_t number = 1;
    int focus = kNext;
    // Stays as it is unless Accept replaces it, so leaving the browser in any other way shows the
    // menu again.
    Outcome outcome = toMenu();
    for (;;) {
      s_.clearCells({top + 1, left + 1, top + height - 2, left + width - 2});
      s_.setInverse(true);
      s_.drawText(top + 1, left + (width - int(title.size())) / 2, title);
      s_.setInverse(false);
      s_.drawText(top + 1, left + 2, "Picture " + std::to_string(number));
      drawStoredPicture(number, area);
      for (size_t i = 0; i < kBrowseLabels.size(); ++i)
        s_.drawPushButton(buttonRow, firstButton + int(i) * kBrowseSpacing, kBrowseLabelCells, kBrowseLabels[i], false);
      const int chosen = driver::chooseOnlyButton(s_, 4, buttonRow, firstButton, focus);
      if (chosen == kNext) {
        if (hasPicture(number + 1)) ++number;  // past the last it stays on the last
      } else if (chosen == kBack) {
        if (number > 1) --number;
        while (number > 1 && !hasPicture(number)) --number;
      } else if (chosen == kAccept) {
        PictureChoice c;
        c.result = PictureResult::kNumber;
        c.number = number;
        outcome = done(c);
        break;
      } else {
        break;
      }
    }
    runtime::closeWindow(rt_, {top, left}, width, height);
    return outcome;
  }

  // A number within the count can still have no block, which an offset of 0 shows. The range is
  // tested first, so the offset is looked up only for numbers the cardfile counts.
  bool hasPicture(uint32_t number) const {
    return number >= 1 && number <= open_->pictureCount() && store::pictureBlockOffset(*open_, number) != 0;
  }

  void drawStoredPicture(uint32_t number, driver::PixelRect area) {
    platform::ArenaRef data = platform::kNoRef;
    uint32_t bytes = 0;
    const store::PictureRead read = store::readPicture(*open_, number, data, bytes);
    // Takes over the block only when the read succeeded, and frees it when the method returns,
    // after the drawing that uses its bytes.
    const platform::ArenaBlock owned(rt_.arena(), read == store::PictureRead::Ok ? data : platform::kNoRef);
    bool drawn = false;
    if (read == store::PictureRead::Ok) {
      const driver::PixelRect before = s_.clip();
      // The picture may be larger than the area, and the clip keeps it off the frame and the
      // buttons. The former clip is put back because the rest of the window is drawn on the same
      // screen.
      s_.setClip(area);
      drawn = drawPictureData(s_, area.left, area.top, {rt_.arena().ptr(data), bytes}) != ImageOutput::NotDrawn;
      s_.setClip(before);
    }
    if (!drawn) s_.drawText(area.top / 8 + 2, area.left / 8 + 2, "There is not enough memory to display this picture");
  }

  // ---- "A Tallyvane Picture" ----

  Outcome fromCollection() {
    const uint32_t lent = lendableBytes(rt_);
    const platform::ArenaBlock owned = platform::ArenaBlock::allocate(rt_.arena(), platform::paragraphsFor(lent));
    const platform::ArenaRef buffer = owned.get();
    // Starts as Unusable, so a buffer that could not be allocated takes the same path, message and
    // Try Again included, as a collection that cannot be used.
    driver::CollectionChoice got{driver::CollectionOutcome::Unusable, 0};
    if (buffer != platform::kNoRef)
      got = driver::choosePictureFromCollection(s_, rt_.homeDirectory, {rt_.arena().ptr(buffer), lent});
    // Remains cancelled when a picture was picked outside design mode with no open cardfile, as
    // there is nowhere to store it.
    Outcome outcome = cancelled();
    if (got.outcome == driver::CollectionOutcome::Unusable) {
      outcome =
          runtime::showError(rt_, runtime::ErrorMessage::kProgramError, kTryAgainCancel) == 0 ? toMenu() : cancelled();
    } else if (got.outcome == driver::CollectionOutcome::Cancelled) {
      outcome = toMenu();
    } else {
      std::span<uint8_t> data(rt_.arena().ptr(buffer), got.bytes);
      // reducePlanes() works on the buffer itself and returns the byte count to keep. The span is
      // cut to that count so that no leftover bytes are written or stored.
      data = data.first(reducePlanes(data));
      PictureChoice c;
      c.result = PictureResult::kCollection;
      if (design()) {
        c.temporaryFile = temporaryFile(data);
        outcome = c.temporaryFile.empty() ? cancelled() : done(c);
      } else if (open_ && open_->isOpen()) {
        c.number = storePicture(rt_, *open_, data);
        outcome = done(c);
      }
    }
    return outcome;
  }

  // Repeats the whole write for as long as the user answers Try Again. An empty name means the
  // user gave up, and the caller turns that into a cancelled chooser.
  std::string temporaryFile(std::span<const uint8_t> data) {
    for (;;) {
      std::string name = writeTemporaryPicture(data);
      if (!name.empty()) return name;
      if (runtime::showError(rt_, runtime::ErrorMessage::kImageNotTransferred, kTryAgainCancel) != 0) return {};
    }
  }

  // ---- "A New Picture from a Paint (.PCT) File" ----

  Outcome fromPctFile() {
    for (;;) {
      const ChooserResult chosen = chooseFileToOpenLending(rt_, "*.PCT", kPictureWorkParagraphs, kPictureTag);
      if (chosen.outcome != ChooserOutcome::Chosen) return toMenu();
      platform::FileHandle f = platform::kNoFile;
      std::optional<PctFile> pct;
      // `pct` stays empty both when the file cannot be opened and when its check fails, so one
      // message serves both. Only the second case leaves a handle to close, hence the separate
      // test of `f` below.
      if (platform::openFile(chosen.path, platform::FileMode::Read, f) == platform::FileError::None) pct = checkPct(f);
      if (!pct) {
        if (f != platform::kNoFile) platform::closeFile(f);
        runtime::showError(rt_, runtime::ErrorMessage::kNotPctFile, 0);
        return toMenu();
      }
      Outcome o = markAndTake(f, *pct, chosen.path);
      // markAndTake() only borrows the handle. Closing it here covers each of its outcomes,
      // including Step::Files, after which the loop opens another file.
      platform::closeFile(f);
      if (o.step != Step::Files) return o;
    }
  }

  // The marking window on an open, checked .PCT file. Esc at the first
  // corner goes back to the file chooser.
  Outcome markAndTake(platform::FileHandle f, const PctFile& pct, const std::string& path) {
    const int lines = markingWindowLines(lendableBytes(rt_), pct, s_.frame().heightPixels);
    if (lines == 0) {
      runtime::showError(rt_, runtime::ErrorMessage::kNoMemory, 0);
      return toMenu();
    }
    const size_t bufferBytes = size_t(pictureDataBytes(uint64_t(lines), kPctWidthPixels, pct.planes));
    platform::ArenaBlock buffer = platform::ArenaBlock::allocate(rt_.arena(), platform::paragraphsFor(bufferBytes));
    if (!buffer) {
      runtime::showError(rt_, runtime::ErrorMessage::kNoMemory, 0);
      return toMenu();
    }
    // Holds the screen as it was before marking, in ordinary heap memory, so it takes nothing from
    // the arena that the marking buffer and the cut picture need.
    std::vector<uint8_t> saved(s_.saveBytesFor(rt_.screen.screenColumns, rt_.screen.screenRows));
    const driver::CellRect whole{0, 0, rt_.screen.screenRows - 1, rt_.screen.screenColumns - 1};
    const bool wasSaved = s_.saveRect(whole, saved);
    Marking m{f, pct, lines, {buffer.data(), bufferBytes}};
    const std::optional<PictureRect> rect = mark(m);
    if (wasSaved) s_.restoreRect(saved);
    // Given back before cutPct(), which allocates the cut picture in the same arena. `m.buffer`
    // points into this block, so `m` must not be used for drawing after this line.
    buffer.reset();
    if (!rect) return {Step::Files, {}};
    PictureChoice c;
    c.region = {*rect, path};
    if (design()) {
      c.result = PictureResult::kPctRegion;
      return done(c);
    }
    const platform::ArenaBlock cut(rt_.arena(), cutPct(rt_.arena(), f, pct, *rect));
    if (!cut) {
      beep();
      return cancelled();
    }
    const platform::ArenaRef block = cut.get();
    c.result = PictureResult::kNumber;
    if (open_ && open_->isOpen()) {
      uint32_t number = 0;
      // The block begins with its own total length. Taking just that many bytes leaves out
      // whatever the arena block holds beyond the picture.
      if (store::AddPicture(*open_, rt_.arena().block(block).first(loadLE<uint32_t>(rt_.arena().ptr(block))), number) !=
          0)
        number = 0;
      if (number == 0) runtime::showError(rt_, runtime::ErrorMessage::kImageNotTransferred, 0);
      c.number = number;
    }
    return done(c);
  }

  // Shared by the marking of both corners, so the second starts at the scroll position where the
  // first was fixed. `pct` is a reference and has to outlive this object.
  struct Marking {
    platform::FileHandle file;
    const PctFile& pct;
    int lines;  // the window's height in pixel lines
    std::span<uint8_t> buffer;
    // -1 equals no scroll position, which makes the first drawWindow() read the file.
    int shownFrom = -1;  // the file line the buffer starts at
    int scroll = 0;
  };
  static constexpr int kWindowTop = 16;

  // Both corners, in file coordinates; nullopt when Esc left the first.
  std::optional<PictureRect> mark(Marking& m) {
    for (;;) {
      int x0 = 0, y0 = 0;
      if (!markCorner(m, " Please mark the start of the Picture ", nullptr, x0, y0)) return std::nullopt;
      const int firstLine = m.scroll + y0;
      int x1 = x0, y1 = y0;
      const std::array<int, 2> first{x0, firstLine};
      if (!markCorner(m, " Please mark the end of the Picture ", &first, x1, y1)) continue;  // start again
      // The second corner may lie above or to the left of the first, so the rectangle is put in
      // order before anyone cuts with it.
      return PictureRect{x0, firstLine, x1, m.scroll + y1}.normalised();
    }
  }

  void drawWindow(Marking& m, std::string_view prompt) {
    // The file is read only after a scroll. Moving the corner redraws from the buffer, which keeps
    // each key press from costing a read.
    if (m.shownFrom != m.scroll) {
      // After a failed read the buffer is zeroed, so lines from the former position are not shown
      // under the new line numbers.
      if (!readPctLines(m.file, m.pct, m.scroll, m.lines, m.buffer)) std::fill(m.buffer.begin(), m.buffer.end(), 0);
      m.shownFrom = m.scroll;
    }
    const int rows = rt_.screen.screenRows, columns = rt_.screen.screenColumns;
    s_.clearCells({1, 0, rows - 1, columns - 1});
    s_.setInverse(true);
    s_.drawText(1, (columns - int(prompt.size())) / 2, prompt);
    s_.setInverse(false);
    drawPictureData(s_, 0, kWindowTop, m.buffer);
    const std::string hint = "Arrows move  PgUp PgDn scroll  Enter or click marks  Esc back  lines " +
                             std::to_string(m.scroll + 1) + "-" +
                             std::to_string(std::min(m.scroll + m.lines, int(m.pct.lines)));
    // `lines` is a multiple of 8, so the hint falls on the text row just below the window: 176
    // lines give (16 + 176) / 8 = row 24, the last of 25. The text is cut to the screen's width.
    s_.drawText((kWindowTop + m.lines) / 8, 0, hint.substr(0, size_t(columns)));
  }

  // Moves a corner (window x, window line) until Enter or a click fixes it;
  // false for Esc. With `first` (file x, file line) the rectangle is shown.
  bool markCorner(Marking& m, std::string_view prompt, const std::array<int, 2>* first, int& x, int& y) {
    // The last position that still fills the window: a file of 200 lines in a window of 56 scrolls
    // to 144 at most, and a file that fits does not scroll.
    const int maxScroll = std::max(0, int(m.pct.lines) - m.lines);
    for (;;) {
      drawWindow(m, prompt);
      if (first) {
        // The first corner is kept as a file line, so once it is scrolled out of view this is
        // negative or beyond the window.
        const int fy = (*first)[1] - m.scroll;
        // The frame covers whole 8-pixel columns, though the corners keep their exact x: corners
        // at 13 and 30 are framed from 8 to 31.
        const int left = std::min((*first)[0], x) / 8 * 8, right = std::max((*first)[0], x) / 8 * 8 + 7;
        const int top = std::clamp(std::min(fy, y), -2, m.lines + 1),
                  bottom = std::clamp(std::max(fy, y), -2, m.lines + 1);
        s_.drawFocusFrame(left, kWindowTop + top, right - left + 1, bottom - top + 1);
      } else {
        s_.drawFocusFrame(x / 8 * 8, kWindowTop + y, 8, 1);
      }
      const driver::EventResult e = s_.nextEvent();
      const KeyCode key = e.code;
      const bool shifted = (key & 0xFF) != 0;  // the key also gave a character: a shift state
      // Only the high byte is compared, so a key matches with or without a character in its low
      // byte. With one the steps grow: 40 pixels instead of 8 sideways, 24 lines instead of 1 up
      // or down.
      switch (key >> 8) {
        case driver::kKeyLeft >> 8: x -= 8 + (shifted ? 32 : 0); break;
        case driver::kKeyRight >> 8: x += 8 + (shifted ? 32 : 0); break;
        case driver::kKeyUp >> 8: y -= 1 + (shifted ? 23 : 0); break;
        case driver::kKeyDown >> 8: y += 1 + (shifted ? 23 : 0); break;
        case driver::kKeyHome >> 8: x = 0, y = 0; break;
        case driver::kKeyEnd >> 8: x = kPctWidthPixels - 1, y = m.lines - 1; break;
        // Paging moves the file under the corner: y keeps its place in the window, so the file
        // line it marks changes with the scroll.
        case driver::kKeyPgUp >> 8: m.scroll = std::max(0, m.scroll - m.lines); break;
        case driver::kKeyPgDn >> 8: m.scroll = std::min(maxScroll, m.scroll + m.lines); break;
        default: break;
      }
      // Clamped before the keys that end the loop are tested, so the caller gets a position inside
      // the window. Left from x = 3 gives -5, which becomes 0.
      x = std::clamp(x, 0, kPctWidthPixels - 1);
      y = std::clamp(y, 0, m.lines - 1);
      if (key == driver::kKeyEnter) return true;
      if (key == driver::kKeyEsc || key == driver::kKeyQuit) return false;
      // Clicks on the prompt or the hint are ignored. The test also puts y within the window, so
      // only x needs clamping.
      if (key == driver::kMousePressOutside && e.yPixels >= kWindowTop && e.yPixels < kWindowTop + m.lines) {
        x = std::clamp(e.xPixels, 0, kPctWidthPixels - 1);
        y = e.yPixels - kWindowTop;
        return true;
      }
    }
  }

  runtime::Runtime& rt_;
  Screen& s_;
  uint16_t options_;
  store::CardfileHandle* open_;
  // Counted from 1 like Choice. It is a member so that one variable serves each showing of the
  // menu.
  int focus_ = 1;
};

}  // namespace

// Lines are limited by memory and by the screen less 24 pixels, 16 above the window and 8 for the
// hint, then rounded down to whole text rows. With ample memory a 200-pixel screen gives 176; a
// picture of 60 lines reduces that to 64, one of 20 lines to 56. 0 means that not even the
// smallest window fits.
int markingWindowLines(uint64_t lendableBytes, const PctFile& pct, int screenHeightPixels) {
  // A plane count of 0 is taken as 1, which keeps the division below from dividing by zero.
  const uint64_t lineBytes = uint64_t(std::max<uint8_t>(pct.planes, 1)) * kPctLineBytes;
  const int lines =
      int(std::min<uint64_t>(lendableBytes / lineBytes, uint64_t(std::max(0, screenHeightPixels - 24))) / 8 * 8);
  if (lines < kMinMarkingLines) return 0;
  // A short picture gets a window no taller than it needs, 56 lines at the least.
  return std::min(lines, std::max(kMinMarkingLines, (int(pct.lines) + 7) / 8 * 8));
}

std::string writeTemporaryPicture(std::span<const uint8_t> pictureData) {
  const std::vector<uint8_t> descriptor = inlineDescriptor(pictureData);
  for (int n = 1; n <= kMaxTemporaryNames; ++n) {
    const std::string name = "~LP~" + std::to_string(n);
    platform::FileHandle f = platform::kNoFile;
    // CreateNew refuses a name already in use, so an existing file is never overwritten. A name
    // that is taken or denied leads to the next number, while any other error ends the search, as
    // another name would not help.
    const platform::FileError e = platform::openFile(name, platform::FileMode::CreateNew, f);
    if (e == platform::FileError::Exists || e == platform::FileError::Access) continue;
    if (e != platform::FileError::None) return {};
    const bool written = platform::writeAt(f, 0, descriptor).ok();
    platform::closeFile(f);
    if (written) return name;
    // A partly written file is removed, so a name left on disk by this function stands for a
    // complete descriptor.
    platform::deleteFile(name);
    return {};
  }
  return {};
}

PictureChoice choosePicture(runtime::Runtime& rt, uint16_t options, store::CardfileHandle* open) {
  Screen* s = rt.display();
  if (!s) return {};
  // Taken before the guard's scope and restored after it ends, so the guard has undone its own
  // changes by the time the driver state comes back.
  const std::unique_ptr<driver::DriverState> saved = s->saveState();
  PictureChoice choice;
  {
    ScreenStateGuard modal(*s);
    choice = Chooser(rt, *s, options, open).run();
  }
  s->restoreState(*saved);
  return choice;
}

runtime::Flag pictureChooserService(runtime::Runtime& rt, runtime::ServiceArgs& a) {
  const platform::ArenaRef out = rt.resolve(a.ref[0]);
  if (out == platform::kNoRef || !rt.arena().contains(out, kChooserResultBytes)) return runtime::Flag::Set;
  store::CardfileHandle* open = store::cardfileHandle(rt, a.value[1]);
  const PictureChoice c = choosePicture(rt, uint16_t(a.value[0]), open);
  // The caller's buffer has not been touched at this point, so a cancelled choice leaves it as it
  // was.
  if (c.cancelled) return runtime::Flag::Set;
  uint8_t* buffer = rt.arena().ptr(out);
  std::memset(buffer, 0, kChooserResultBytes);
  const std::string& name = c.result == PictureResult::kPctRegion ? c.region.path : c.temporaryFile;
  // Copies one byte less than the zeroed buffer holds, so the name always ends in a NUL. The same
  // bytes hold either a name or a picture number, and the result kind tells the caller which to
  // expect.
  if (!name.empty()) std::memcpy(buffer, name.data(), std::min(name.size(), kChooserResultBytes - 1));
  else storeLE<uint32_t>(buffer, c.number);
  const PictureRect& r = c.region.rect;
  a.result = {c.result, uint32_t(uint16_t(r.firstColumn)) | uint32_t(uint16_t(r.firstLine)) << 16,
              uint32_t(uint16_t(r.lastColumn)) | uint32_t(uint16_t(r.lastLine)) << 16, 0};
  return runtime::Flag::Clear;
}

}  // namespace tv::dialogs

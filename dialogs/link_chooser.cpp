/*
 * Lets the user pick the card a link button leads to and writes the choice into the button's
 * value. installLinkChooser hooks chooseLinkTarget into the card code; it saves the display,
 * settles which cardfile to look in and browses that file's cards with a Browser. The accepted
 * card's identity and the cardfile's name go through writeValue, which is called only after a card
 * is accepted, so giving up leaves the value as it was. The open cardfile is browsed through a
 * copied handle and another one is opened only for reading.
 */
#include "dialogs/link_chooser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "cards/card_display.h"
#include "cards/card_fill.h"
#include "dialogs/file_chooser.h"
#include "dialogs/private/modal_screen.h"
#include "driver/screen.h"
#include "driver/widgets.h"
#include "runtime/error_box.h"
#include "runtime/runtime.h"
#include "runtime/windows.h"
#include "store/cardfile.h"

namespace tv::dialogs {

namespace fs = std::filesystem;
using driver::KeyCode;
using driver::Screen;

namespace {

// The runtime's message for a cardfile that could not be loaded.
constexpr uint8_t kTryAgainCancel = runtime::kErrorBoxTryAgainBit | runtime::kErrorBoxCancelBit;

// One byte of the name field is kept for the closing zero.
constexpr size_t kNameLimit = cards::kLinkFileNameSize - 1;

// The question, made for a 25-row screen.
constexpr int kQuestionTop = 8, kQuestionLeft = 15, kQuestionWidth = 50, kQuestionHeight = 9;
// The row counts from the window's top, while the two columns are screen columns.
constexpr int kQuestionButtonRow = 6, kYesColumn = 26, kNoColumn = 46;

// The browsing buttons: four labels of eight characters side by side.
constexpr std::array<std::string_view, 4> kBrowseLabels = {"  Next", "Previous", " Accept", " Cancel"};
constexpr int kBrowseLabelCells = 8, kBrowseButtonSpacing = 12;
// From the start of the first button to the end of the last: 3 * 12 + 8 + 2 = 46 cells.
constexpr int kBrowseButtonsWidth = 3 * kBrowseButtonSpacing + kBrowseLabelCells + 2;
// Numbered from 1 to match what chooseOnlyButton answers; other answers end the browsing as Cancel
// does.
enum BrowseButton { kNext = 1, kPrevious, kAccept, kCancel };

constexpr int kEdgeTonePitch = 440, kEdgeToneMs = 80;

enum class Source { Same, Other, Cancelled };

// A window that does not open counts as Cancelled, as does any answer other than the two buttons.
Source askWhichCardfile(runtime::Runtime& rt, Screen& s) {
  const int top = kQuestionTop + rt.screen.centreOffset;
  if (!runtime::openWindow(rt, {top, kQuestionLeft}, kQuestionWidth, kQuestionHeight)) return Source::Cancelled;
  s.drawTextBlock({top + 2, kQuestionLeft + 7, top + 3, kQuestionLeft + kQuestionWidth - 2},
                  "Would you like to link this card to\ranother card in the same cardfile?");
  s.drawPushButton(top + kQuestionButtonRow, kYesColumn, 4, " Yes", false);
  s.drawPushButton(top + kQuestionButtonRow, kNoColumn, 4, "  No", false);
  int focus = 1;
  const int chosen = driver::chooseOnlyButton(s, 2, top + kQuestionButtonRow, kYesColumn, focus);
  runtime::closeWindow(rt, {top, kQuestionLeft}, kQuestionWidth, kQuestionHeight);
  return chosen == 1 ? Source::Same : chosen == 2 ? Source::Other : Source::Cancelled;
}

// Browses the cards of `h`, whose card in use is `design`, from the first;
// the identity of the card accepted, or nullopt.
class Browser {
 public:
  // Sizes and centres the window round the card, never narrower than the button row needs unless
  // the screen is. On a 25 by 80 screen a card of 10 rows and 40 columns gets a window of 15 by 48
  // at row 5, column 16, with the card at row 6, column 20. This changes the design's position and
  // mode flags, which is why browseSameCardfile passes a copy.
  Browser(runtime::Runtime& rt, Screen& s, store::CardfileHandle& h, cards::Card design)
      : rt_(rt), s_(s), h_(h), design_(design) {
    const int rows = rt.screen.screenRows, columns = rt.screen.screenColumns;
    width_ = std::min(columns, std::max(design.width() + 2, kBrowseButtonsWidth + 2));
    height_ = std::min(rows - 1, design.height() + 5);
    top_ = std::max(1, (rows - height_) / 2);
    left_ = std::max(0, (columns - width_) / 2);
    design_.row() = uint8_t(top_ + 1);
    design_.column() = uint8_t(std::max(0, (columns - design.width()) / 2));
    // The card is only shown, with its values as stored: no arrows, no
    // empty links, no buttons (only the chooser's own buttons act here).
    design_.modeFlags() =
        uint8_t((design_.modeFlags() & ~cards::ModeFlag::kRuntimeBits) | cards::ModeFlag::kHideButtons);
  }

  std::optional<store::CardId> run() {
    if (!runtime::openWindow(rt_, {top_, left_}, width_, height_)) {
      runtime::showError(rt_, runtime::ErrorMessage::kNoMemory, 0);
      return std::nullopt;
    }
    std::optional<store::CardId> accepted;
    store::MoveToCard(h_, store::MoveMode::kFirst);
    int focus = kNext;
    for (bool shown = readShown(); shown;) {
      draw();
      const int chosen = driver::chooseOnlyButton(s_, 4, buttonRow(), firstButtonColumn(), focus);
      if (chosen == kNext || chosen == kPrevious) {
        // currentIndex counts from 0: with 5 cards, index 4 is the last. At either end the tone
        // sounds and the card stays.
        const bool atEdge = chosen == kNext ? h_.currentIndex + 1 >= h_.cardCount() : h_.currentIndex == 0;
        if (atEdge) {
          s_.tone(kEdgeTonePitch, kEdgeToneMs);
          continue;
        }
        store::MoveToCard(h_, chosen == kNext ? store::MoveMode::kNext : store::MoveMode::kPrevious);
        shown = readShown();
      } else if (chosen == kAccept) {
        store::CardId id{};
        // A card whose identity cannot be read ends the browsing without a choice.
        if (store::ReadCardId(h_, id) == store::CardResult::kSuccess) accepted = id;
        break;
      } else {
        break;
      }
    }
    // Accept, Cancel and a card given up as unreadable all come through here, so the window is
    // closed on each of them.
    runtime::closeWindow(rt_, {top_, left_}, width_, height_);
    return accepted;
  }

 private:
  int buttonRow() const { return top_ + height_ - 2; }
  int firstButtonColumn() const { return left_ + (width_ - kBrowseButtonsWidth) / 2 + 1; }

  // Reads the current card, offering Try Again while it cannot be read.
  bool readShown() {
    while (store::ReadCard(h_) != store::CardResult::kSuccess)
      if (runtime::showError(rt_, runtime::ErrorMessage::kDevice, kTryAgainCancel) != 0) return false;
    return true;
  }

  void draw() {
    // The cleared area reaches down to the button row, so the buttons must be drawn again after
    // each card.
    s_.clearCells({top_ + 1, left_ + 1, top_ + height_ - 2, left_ + width_ - 2});
    cards::drawCard(rt_, design_, &h_);
    for (size_t i = 0; i < kBrowseLabels.size(); ++i)
      s_.drawPushButton(buttonRow(), firstButtonColumn() + int(i) * kBrowseButtonSpacing, kBrowseLabelCells,
                        kBrowseLabels[i], false);
  }

  runtime::Runtime& rt_;
  Screen& s_;
  store::CardfileHandle& h_;
  cards::Card design_;
  int top_ = 0, left_ = 0, width_ = 0, height_ = 0;
};

// Layout: the card's identity, then the file name, then zeros. The name is cut so that at least
// one zero follows it. value must be longer than the identity plus one byte, or the size
// subtraction would wrap; chooseLinkTarget checks the size beforehand.
void writeValue(std::span<uint8_t> value, const store::CardId& id, const std::string& name) {
  std::fill(value.begin(), value.end(), 0);
  std::copy(id.begin(), id.end(), value.begin());
  std::copy_n(name.begin(), std::min(name.size(), value.size() - cards::kLinkCardIdSize - 1),
              value.begin() + cards::kLinkCardIdSize);
}

// The open cardfile, through a copy of its handle and of its design.
bool browseSameCardfile(runtime::Runtime& rt, Screen& s, store::CardfileHandle& open, std::span<uint8_t> value) {
  const cards::Card design = cards::cardInArena(rt.arena(), open.cardInUse);
  // The block holds the design copy and has to stay alive until the Browser is done with it.
  const platform::ArenaBlock owned(rt.arena(),
                                   cards::copyCardToArena(rt.arena(), design.bytes().first(design.totalSize())));
  const platform::ArenaRef copy = owned.get();
  if (copy == platform::kNoRef) {
    runtime::showError(rt, runtime::ErrorMessage::kNoMemory, 0);
    return false;
  }
  bool accepted = false;
  store::CardfileHandle browsing;
  // Browsing moves the current card, so it works on its own handle and the open cardfile stays on
  // its card. An empty cardfile is refused first, as there would be nothing to show.
  if (open.cardCount() == 0 || !store::copyForBrowsing(open, copy, browsing)) {
    runtime::showError(rt, runtime::ErrorMessage::kFileNotLoaded, 0);
  } else if (auto id = Browser(rt, s, browsing, cards::cardInArena(rt.arena(), copy)).run()) {
    writeValue(value, *id, "");
    accepted = true;
  }
  return accepted;
}

// Asks the file system, so two spellings of one file count as the same. An error, such as a
// missing file, answers false.
bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

// Another cardfile, chosen with the file chooser and opened for the time
// of the browsing.
bool browseOtherCardfile(runtime::Runtime& rt, Screen& s, store::CardfileHandle& open, std::span<uint8_t> value) {
  for (;;) {
    const ChooserResult chosen = chooseFileToOpenLending(rt, "*.TYF", kPictureWorkParagraphs, kCardfileTag, 0);
    if (chosen.outcome != ChooserOutcome::Chosen) return false;
    // The cardfile already open is browsed through its handle instead of being opened a second
    // time.
    if (sameFile(chosen.path, open.cardfileName)) return browseSameCardfile(rt, s, open, value);
    // Checked before the file is opened, so nobody browses for a card whose link could not be
    // stored.
    const std::optional<std::string> name = linkFileName(chosen.path, open.cardfileName);
    if (!name) {
      runtime::ErrorBoxRequest tooLong;
      tooLong.options = kTryAgainCancel | runtime::kErrorBoxCallerMessage;
      tooLong.message =
          "\rThe name of this CardFile is too long to\r"
          "be kept in a link, even from the folder of\r"
          "this CardFile.  Choose a CardFile nearer\r"
          "to it, or move it and try again.";
      if (runtime::showErrorBox(rt, tooLong) == 0) continue;
      return false;
    }
    store::CardfileHandle other;
    other.openHooks = &store::openHooks(rt);
    // Only read: nothing is made beside it, and a cardfile left changed is
    // read as it stands, not repaired.
    const store::OpenResult opened =
        store::OpenCardfileToRead(store::OpenMode::kOpenWithDesign, other, chosen.path, rt.arena(), platform::kNoRef);
    if (opened != store::OpenResult::kSuccess || other.cardCount() == 0) {
      // Covers a cardfile that did open but holds no cards.
      if (other.isOpen()) store::closeUnchecked(other);  // only read: its close writes nothing
      if (runtime::showError(rt, runtime::ErrorMessage::kFileNotLoaded, kTryAgainCancel) == 0) continue;
      return false;
    }
    std::optional<store::CardId> id = Browser(rt, s, other, cards::cardInArena(rt.arena(), other.cardInUse)).run();
    // Closed before the choice is looked at, so both ways out below leave no file open.
    store::closeUnchecked(other);  // only read: its close writes nothing
    if (!id) return false;
    writeValue(value, *id, *name);
    return true;
  }
}

}  // namespace

// Answers the path as given when it fits, and otherwise its path from the holder's folder. For a
// holder in /a/b, the target /a/b/c/x.TYF becomes c/x.TYF. nullopt means the target is empty, has
// no such relative path, or is too long even then.
std::optional<std::string> linkFileName(const std::string& target, const std::string& holder) {
  if (target.empty()) return std::nullopt;
  if (target.size() <= kNameLimit) return target;
  std::error_code ec;
  const fs::path folder = fs::absolute(fs::path(holder).parent_path(), ec).lexically_normal();
  if (ec) return std::nullopt;
  // Worked out from the path text alone, without following links on disk.
  const std::string relative = fs::path(target).lexically_normal().lexically_relative(folder).string();
  if (relative.empty() || relative.size() > kNameLimit) return std::nullopt;
  return relative;
}

// Returns true only when a card was accepted and value was written. Without an open cardfile, a
// display or enough room in value it returns false before touching the screen.
bool chooseLinkTarget(runtime::Runtime& rt, store::CardfileHandle* open, const cards::CardObject& linkButton,
                      std::span<uint8_t> value) {
  Screen* s = rt.display();
  if (open == nullptr || !open->isOpen() || s == nullptr || value.size() < cards::kLinkValueSize) return false;
  const std::unique_ptr<driver::DriverState> saved = s->saveState();
  bool accepted = false;
  {
    // The inner block ends this guard before restoreState runs, so the saved state is the last
    // thing put back.
    ScreenStateGuard modal(*s);
    // A button marked for links within its own file skips the question. Cancelled matches neither
    // branch below.
    Source source = linkButton.hasDisplay(cards::DisplayFlag::kSameFileLink) ? Source::Same : askWhichCardfile(rt, *s);
    if (source == Source::Same) accepted = browseSameCardfile(rt, *s, *open, value);
    if (source == Source::Other) accepted = browseOtherCardfile(rt, *s, *open, value);
  }
  s->restoreState(*saved);
  return accepted;
}

// Registers a routine that passes the button's value bytes to chooseLinkTarget to be filled in. If
// no card was accepted it returns at once and the button is not redrawn.
void installLinkChooser(runtime::Runtime& rt) {
  cards::cardChooserHooks(rt).chooseLink = [](runtime::Runtime& r, const cards::Card& card,
                                              const cards::CardObject& object, cards::CardfileContext context) {
    if (!chooseLinkTarget(r, store::handleOf(context), object, card.valueOf(object))) return;
    // The button shows whether it leads somewhere.
    if (Screen* s = r.display()) {
      // The object is found again by its byte offset within the card; a negative index means there
      // is nothing to redraw.
      const int index = card.objectIndexAt(size_t(object.data() - card.data()));
      if (index >= 0) cards::drawObject(*s, card, index, context, &cards::cardPictureHooks(r));
    }
  };
}

}  // namespace tv::dialogs

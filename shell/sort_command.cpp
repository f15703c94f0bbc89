#include "shell/sort_command.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "cards/card_fill.h"
#include "cards/list_value.h"
#include "data/program_cards.h"
#include "runtime/runtime.h"
#include "runtime/services.h"
#include "runtime/windows.h"
#include "shell/browse.h"
#include "shell/cardfile_commands.h"
#include "shell/cardfile_commands_dialogs.h"
#include "shell/commands_shared.h"
#include "shell/shell.h"
#include "shell/sort_cardfile.h"
#include "shell/undo_commands.h"
#include "shell/window_title.h"
#include "store/cardfile.h"
#include "store/cardfile_handles.h"

namespace tv::shell {

namespace build = data::build;
using data::CompareOp;

using build::shellVar;
using cards::ObjectKind;

namespace {

// Each kind tests its own bit, the three number kinds sharing one. With kSortKeys (0x0F) pictures,
// numbers, texts and check boxes pass, while link buttons (0x10) and buttons (0x20) do not.
bool maskSelects(uint16_t mask, ObjectKind kind) {
  switch (kind) {
    case ObjectKind::Picture: return mask & ObjectNameMask::kPicture;
    case ObjectKind::LongNumber:
    case ObjectKind::ShortNumber:
    case ObjectKind::DecimalNumber: return mask & ObjectNameMask::kNumbers;
    case ObjectKind::Text: return mask & ObjectNameMask::kText;
    case ObjectKind::CheckBoxes: return mask & ObjectNameMask::kCheckBoxes;
    case ObjectKind::LinkButton: return mask & ObjectNameMask::kLinkButton;
    case ObjectKind::Button: return mask & ObjectNameMask::kButton;
  }
  // A kind without a mask bit is not selected, whatever the mask.
  return false;
}

// Folds a to z only; other codes, accented letters among them, compare by their value.
uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 0x20) : c; }

// Whether the line at `line` (ended by a code of 13 or below) sorts before
// `name`.
bool lineBefore(const uint8_t* line, std::string_view name) {
  // The loop has no bound of its own: it stops at the end of the name or of the line, and the
  // text's NUL counts as a line end too.
  for (size_t i = 0;; ++i) {
    const bool lineEnds = line[i] <= cards::kCr;
    // Tested before the line's end, so an equal name gives false and a duplicate goes in front of
    // its twin. Line "AB" against name "ABC" passes this test and gives true at the next.
    if (i == name.size()) return false;  // the name is not greater
    if (lineEnds) return true;
    const uint8_t a = upper(line[i]), b = upper(uint8_t(name[i]));
    if (a != b) return a < b;
  }
}

}  // namespace

void ListObjectNames(platform::Arena& arena, const cards::Card& card, uint16_t kindMask, std::span<uint8_t> list) {
  if (list.size() <= cards::kListHeaderSize) return;
  const cards::Card design = cards::followIndirect(arena, card);
  // A view onto the start of the list, so the writes to it below change the caller's value
  // directly.
  cards::ListHeader header(list.data(), cards::kListHeaderSize);
  const std::span<uint8_t> room = list.subspan(cards::kListHeaderSize);
  // The text before its NUL (an empty list counts as no text at all).
  size_t length = 0;
  while (length < room.size() && room[length] != 0) ++length;
  if (length == room.size()) return;  // no NUL: not a text this can extend
  for (const cards::CardObject o : design.objects()) {
    if (!maskSelects(kindMask, o.kind())) continue;
    const std::string_view name = o.name();
    if (name.empty()) continue;  // nothing a user could pick
    if (header.lineCount() >= header.capacity()) continue;
    // Two bytes for LF CR and one for the NUL. With 20 bytes of room and 10 used, a name of 7 fits
    // and one of 8 is skipped; a shorter name later may still fit.
    if (length + name.size() + 2 + 1 > room.size()) continue;
    size_t at = 0;
    // Stops at the first line that does not sort before the name, or at the end of the text. This
    // relies on the lines already there being in order.
    while (at < length && lineBefore(&room[at], name)) {
      while (at < length && room[at] > cards::kCr) ++at;  // past the line and its LF CR
      while (at < length && room[at] <= cards::kCr) ++at;
    }
    // The tail moves up with its NUL, hence the + 1; at the end of the text only the NUL moves.
    // The ranges can overlap, so memcpy would not do.
    std::memmove(&room[at + name.size() + 2], &room[at], length + 1 - at);
    std::memcpy(&room[at], name.data(), name.size());
    room[at + name.size()] = cards::kLf;
    room[at + name.size() + 1] = cards::kCr;
    length += name.size() + 2;
    // The stored length counts the NUL: "AB" put into an empty list makes length 4 and stores 5.
    header.dataLength() = uint16_t(length + 1);
    header.lineCount() = uint16_t(header.lineCount() + 1);
  }
}

namespace {

// What the title says after a sort: the cards look the same whether or not
// it ran, so a sort that did not says so and why.
std::string sortNotice(SortResult result) {
  switch (result) {
    case SortResult::kSorted: return "CardFile sorted";
    case SortResult::kNoKeys: return "CardFile not sorted: no object to sort with was chosen";
    case SortResult::kNoMemory: return "CardFile not sorted: not enough free memory";
    case SortResult::kShortWrite: return "CardFile not sorted: not enough free memory or disk space";
    case SortResult::kReadFailed:
    case SortResult::kSortFileFailed: return "CardFile not sorted: its work files could not be read or written";
    default: return "CardFile not sorted: the password given does not allow it";
  }
}

}  // namespace

void sortCardfileCommand(runtime::Runtime& rt) {
  setHelpTopic(rt, kHelpTopicSortCardfile);
  store::CardfileHandle* open = store::cardfileHandle(rt, browseState(rt).userHandle);
  const cards::DialogCard sortCard(rt, data::programCard(data::ProgramCard::kSortCard), kCardfileCommandsCardSlot);
  if (open && open->isOpen() && sortCard.ok()) {
    const cards::Card card = sortCard.card();
    cards::clearCardValues(rt, &card);
    const auto cardVars = card.findObject("List of Card Vars");
    const auto sortItems = card.findObject("List of Sort Items");
    if (cardVars && sortItems) {
      ListObjectNames(rt.arena(), currentDesign(rt), ObjectNameMask::kSortKeys, card.valueOf(*cardVars));
      // Logical row 13 with (-9, 4) for both corners: column 4, row 4 on
      // a 25-row screen, further down on taller ones.
      const runtime::CellPos corner{-9, 4};
      runtime::service::setWindow(rt, runtime::selectorWord(13, 13, false), corner, corner);
      const runtime::CellWindow w = rt.windows.window;
      assignRecord(rt, build::assign(shellVar("SortEvent"), build::emptyEvent()));
      fillInDialog(rt, sortCard, w.top, w.left, 0, data::kSortEvent);
      const bool sortChosen =
          holds(rt, build::compare(build::eventOf(shellVar("SortEvent")), CompareOp::Equal,
                                   build::objectEvent(kSortFileButtonOffset, kCardfileCommandsCardSlot, 0)));
      if (sortChosen) {
        const SortResult result = SortCardfile(*open, card.valueOf(*sortItems), 1);
        shellVars(rt).sortResult() = resultByte(result);
        // A sort is not undone, and the steps before it would put cards
        // back among the new order.
        if (result == SortResult::kSorted) endUndoHistory(rt, "Sort CardFile is not undone");
        setTitleNotice(rt, sortNotice(result));
      }
    }
  }
  ShowCurrentCard(rt);
}

void sortCardfileCommand(Shell& shell) { sortCardfileCommand(shell.runtime()); }

}  // namespace tv::shell

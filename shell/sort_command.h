#pragma once
// Sort CardFile: the "Sort Card" lists the objects of the open cardfile's
// card; the user moves up to ten of them into the sort list with Enter
// (the card's two BlackBox routines) and ends with " Sort File", " Cancel"
// or Esc. " Sort File" sorts with SortCardfile (shell/sort_cardfile.h);
// every outcome shows the current card again, with no message.
#include <cstdint>
#include <span>

#include "cards/card_record.h"
#include "platform/arena.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::shell {

class Shell;

constexpr int16_t kHelpTopicSortCardfile = 76;

// Object kinds ListObjectNames selects, by mask bit.
namespace ObjectNameMask {
constexpr uint16_t kPicture = 0x01;
constexpr uint16_t kNumbers = 0x02;  // the three Number kinds
constexpr uint16_t kText = 0x04;
constexpr uint16_t kCheckBoxes = 0x08;
constexpr uint16_t kLinkButton = 0x10;
constexpr uint16_t kButton = 0x20;
constexpr uint16_t kSortKeys = 0x0F;
}  // namespace ObjectNameMask

// Object offset of " Sort File" in the "Sort Card", as its press names it.
constexpr uint16_t kSortFileButtonOffset = 0x80;

// Adds the names of `card`'s objects (an indirect card is followed) whose
// kinds `kindMask` selects to the Text list value `list` (its header and
// room), in card order, each as a line ended by LF CR, kept in
// alphabetical order (letters without regard to case, a name before the
// longer names it begins). Names beyond the list's capacity are dropped.
void ListObjectNames(platform::Arena& arena, const cards::Card& card, uint16_t kindMask, std::span<uint8_t> list);

void sortCardfileCommand(runtime::Runtime& rt);
void sortCardfileCommand(Shell& shell);

}  // namespace tv::shell

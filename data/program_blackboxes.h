#pragma once
// The program's own BlackBox routines, by the numbers its cards store.
// "Sort Card" uses the two that move object names between its lists.
#include "cards/card_record.h"
#include "cards/card_record_blackbox.h"

namespace tv::data {

// Adds every routine of the program to a registry.
void registerProgramBlackBoxes(cards::BlackBoxRegistry& registry);
// A registry holding just the program's routines, made once.
const cards::BlackBoxRegistry& programBlackBoxes();

// "ADDSLIST": appends the source list's selected item (up to its first
// character of code 13 or below) as a new last line of the destination
// list, lines apart by LF CR. Nothing happens when the destination is
// full, the source has no lines, or the line would not fit.
bool addToSortList(const cards::Card& card, const cards::BlackBoxRecord& record);
// "ERASE FROM SORT LIST": removes the list's selected line with one
// separator (the one behind it, or before it for the last line).
bool eraseFromSortList(const cards::Card& card, const cards::BlackBoxRecord& record);

}  // namespace tv::data

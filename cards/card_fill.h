#pragma once
// Filling in a card: the focus moves among the card's objects with keys and
// the mouse, each object is handed to the handler of its kind, BlackBoxes
// run after changes, and what ended the card comes back as an EventRecord.
//
// Runtime services: 10h fillCard, 13h presentCard, 25h clearCardValues
// (11h and 12h, the waits without a card, are in cards/waiting.h).
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "cards/card_display.h"
#include "cards/card_fill_focus.h"
#include "cards/card_record.h"
#include "cards/card_record_blackbox.h"
#include "platform/arena.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::cards {

namespace FillFlag {
constexpr uint8_t kEditMode = 0x01;    // Link Buttons are edited instead of followed
constexpr uint8_t kAutoSelect = 0x02;  // copied from the card's flags by fillCard
constexpr uint8_t kViewOnly = 0x08;    // only Buttons and Link Buttons take the focus
constexpr uint8_t kNoLinks = 0x10;
constexpr uint8_t kNoButtons = 0x20;
constexpr uint8_t kKeepCallerKeys = 0x40;  // use the active key list; chain the caller's hot spots
constexpr uint8_t kResume = 0x80;          // write the result; resume on the object it names
}  // namespace FillFlag

// PresentCard options.
constexpr uint16_t kPresentPassContext = 0x0001;
constexpr uint16_t kPresentEditMode = 0x0002;
constexpr uint16_t kPresentViewOnly = 0x0004;
constexpr uint16_t kPresentDrawFirst = 0x0001;  // drawOptions
constexpr uint16_t kPresentDrawOnly = 0x8000;   // drawOptions: do not fill in

// One hot spot of a fill, as planned from the card.
struct FillSpot {
  SpotRect rect;
  // Where the focus frame goes: the spot, except that a button in cells is
  // drawn on its item's first row only, however tall the item.
  SpotRect mark;
  uint8_t type = 0;  // 0x41 handled on arrival, 0 on Enter or a click
  int objectIndex = 0;
  int groupButton = 1;            // Buttons: number within the group, from 1
  uint16_t scrollAreaOffset = 0;  // in the table block; 0 when none
};

// Whether an object takes the focus under these fill flags.
bool isFocusable(const Card& card, const CardObject& object, uint8_t fillFlags);

// The hot spots of a fill in table order, and the table block's size in
// paragraphs: n + 1 + 7m, n one per object and one per button of a button
// group, m the lists with a scroll bar.
std::vector<FillSpot> planHotSpots(const Card& card, uint8_t fillFlags);
uint32_t hotSpotTableParagraphs(const Card& card);

// The runtime's memory between fills.
struct CardEngineState {
  // Record offset of the object that had the focus when a key ended a fill.
  uint16_t lastFocusObjectOffset = 0;
  // The last link pressed (read back by service 2Ch).
  std::array<uint8_t, kLinkValueSize> lastLinkPressed{};
};
CardEngineState& cardEngineState(runtime::Runtime& rt);

// The choosers of other parts register here; until they do, Pictures and
// (in edit mode) Link Buttons take the focus and do nothing.
struct CardChooserHooks {
  std::function<void(runtime::Runtime&, const Card&, const CardObject&, CardfileContext)> choosePicture;
  std::function<void(runtime::Runtime&, const Card&, const CardObject&, CardfileContext)> chooseLink;
  // The open cardfile a service's context argument names (the store sets it).
  std::function<CardfileContext(runtime::Runtime&, uint32_t)> resolveContext;
};
CardChooserHooks& cardChooserHooks(runtime::Runtime& rt);

// Service 10h. `result` may be an invalid view (no event record: fill flag
// 7 is then ignored). Returns, for a pressed button, its number in the group
// in the low byte and its buttonCode in the high byte; for a followed link
// FFh and the link object's byte 10; else 0 (cancelled, a key, a mouse answer).
// `noMemory`, when given, tells whether the card could not be filled in
// for want of memory for its hot-spot table (the event is then "nothing").
uint16_t fillCard(runtime::Runtime& rt, const Card& card, CardfileContext context, EventRecord result,
                  uint8_t fillFlags, bool* noMemory = nullptr);

// Service 13h. A null card does nothing. False when the card could not be
// filled in for want of memory (the service then sets its status flag).
bool presentCard(runtime::Runtime& rt, const Card* card, CardfileContext context, EventRecord result, uint16_t options,
                 uint16_t waitOptions, uint16_t drawOptions);

// Service 25h: zero the value area (an indirect card is followed; an empty
// slot does nothing) and write each list's capacity into its header.
void clearCardValues(runtime::Runtime& rt, const Card* card);

// The program's own BlackBox routines, run for a number that the runtime's
// registry (rt.state<BlackBoxRegistry>()) does not hold; the wiring sets
// them on each runtime as it starts. Without them such numbers run nothing.
void setProgramBlackBoxes(runtime::Runtime& rt, const BlackBoxRegistry* registry);

// Runs the BlackBoxes attached to an object and redraws as each asks.
void runBlackBoxesOf(runtime::Runtime& rt, const Card& card, int objectIndex, CardfileContext context,
                     platform::ArenaRef hotSpotTable);

}  // namespace tv::cards

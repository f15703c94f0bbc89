#pragma once
// Waiting for the user, shared by PresentCard (13h), WaitForCommand (11h)
// and WaitForKey (12h), and running the menu bar from inside a wait.
//
// Typical use by the card engine's PresentCard:
//
//   WaitState w = beginWaiting(rt, waitOptions);   // pointer, key list
//   ... FillCard ...; on an Alt or F10 key:
//       if (runMenuBar(rt, result)) -> result is kind 2 (choice) or 3 (key)
//       else                        -> nothing chosen (result kind 0)
//   endWaiting(rt, w);
#include <cstdint>
#include <vector>

#include "cards/card_record.h"
#include "driver/keys.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::cards {

// Wait options (low three bits of PresentCard's waitOptions).
constexpr uint16_t kWaitHidePointer = 0x01;  // do not show the pointer
constexpr uint16_t kWaitEscEnds = 0x02;      // Esc is in the key list
constexpr uint16_t kWaitMenuKeys = 0x04;     // Alt and F10 open the menu bar

// What beginWaiting found and endWaiting puts back.
struct WaitState {
  bool pointerWasShown = false;
  uint8_t keyListMode = 0;  // 2 when a key list was installed
  std::vector<driver::KeyCode> keyList;
};

// Prepares a wait: remembers the pointer and the key list, shows the pointer
// (unless kWaitHidePointer), arms presses on the menu bar (kWaitMenuKeys),
// and installs a key list made of the current one followed by Esc
// (kWaitEscEnds) and Alt, F10 (kWaitMenuKeys). Without a display: nothing.
WaitState beginWaiting(runtime::Runtime& rt, uint16_t waitOptions);
void endWaiting(runtime::Runtime& rt, const WaitState& state);

// Runs the menu bar, when the shell has installed one and a save area for
// the open menu can be had. Writes `result`: kind 2 with (menu << 8 | item)
// for a choice, kind 3 with a key typed inside the menus (Esc chooses
// nothing; a closed window is the key kKeyQuit), kind 0 when nothing was
// chosen. Returns whether it produced kind 2 or 3.
bool runMenuBar(runtime::Runtime& rt, EventRecord result);

// WaitForCommand (11h): waits, with no card, for a menu choice or a command
// key; `mode`'s low byte 2 runs the menu bar at once. Returns true (flag
// clear) with kind 2 or 3 in `result`; false with kind 0 when the menu bar
// run at once chose nothing.
bool waitForCommand(runtime::Runtime& rt, EventRecord result, uint16_t mode);

// WaitForKey (12h): one key or mouse event. mode bit 0: no pointer, and the
// pointer position and buttons are not stored; bit 1: Alt, F10 are menu
// keys (and F10 is reported as Alt); bit 2: the wait also takes releases.
struct KeyWaitResult {
  driver::KeyCode key = 0;
  uint16_t character = 0;  // the key's low byte
  int xPixels = 0, yPixels = 0;
  uint8_t buttons = 0;
  bool storePointer = true;
};
KeyWaitResult waitForKey(runtime::Runtime& rt, EventRecord result, uint16_t mode);

}  // namespace tv::cards

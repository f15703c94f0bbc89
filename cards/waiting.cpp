/*
 * Brackets each wait with beginWaiting and endWaiting, which carry the display's pointer and key
 * list settings across it in a WaitState. waitForCommand loops on display events, or goes straight
 * to runMenuBar, until it has an outcome to report, while waitForKey takes a single event.
 * runMenuBar works inside such a wait and separately swaps the display's menu state out and back.
 * Results go out through the caller's EventRecord, and without a display that record is set to
 * kNothing.
 */
#include "cards/waiting.h"

#include <algorithm>
#include <array>

#include "driver/screen.h"
#include "runtime/error_box.h"
#include "runtime/runtime.h"
#include "runtime/windows.h"

namespace tv::cards {

using driver::KeyCode;

namespace {

constexpr size_t kMaxKeyList = 40;
const std::array<uint8_t, kCardNameSize> kNoName{};

// Events written here carry the all-zero name, so they refer to no named object.
void writeEvent(EventRecord r, uint8_t kind, uint16_t value) { r.set(kind, value, kNoName); }

}  // namespace

WaitState beginWaiting(runtime::Runtime& rt, uint16_t waitOptions) {
  WaitState state;
  driver::Screen* screen = rt.display();
  if (!screen) return state;
  // Read before showPointer and installKeyList below, which would overwrite what endWaiting has to
  // put back.
  state.pointerWasShown = (screen->pointerState() >> 8) != 0;
  driver::KeyListReport report = screen->keyList();
  state.keyListMode = report.mode;
  state.keyList = report.keys;
  if (!(waitOptions & kWaitHidePointer)) screen->showPointer();
  if (waitOptions & kWaitMenuKeys) screen->armMenuBarPress();
  if (waitOptions & (kWaitEscEnds | kWaitMenuKeys)) {
    std::vector<KeyCode> keys;
    // With both options extra is 3, so at most 37 of the caller's keys are kept and the total
    // stays at 40 before the ending zero.
    size_t extra = ((waitOptions & kWaitEscEnds) ? 1 : 0) + ((waitOptions & kWaitMenuKeys) ? 2 : 0);
    // The caller's keys first, leaving room for ours in the display's 40.
    if (report.mode == 2)
      for (KeyCode k : report.keys) {
        // A zero ends the caller's list, so entries after it are not copied.
        if (k == 0 || keys.size() >= kMaxKeyList - extra) break;
        keys.push_back(k);
      }
    if (waitOptions & kWaitEscEnds) keys.push_back(driver::kKeyEsc);
    if (waitOptions & kWaitMenuKeys) {
      keys.push_back(driver::kKeyAlt);
      keys.push_back(driver::kKeyF10);
    }
    keys.push_back(0);
    screen->installKeyList(keys);
  }
  return state;
}

void endWaiting(runtime::Runtime& rt, const WaitState& state) {
  driver::Screen* screen = rt.display();
  if (!screen) return;
  // The pointer is hidden only if it was hidden when the wait began.
  if (!state.pointerWasShown) screen->hidePointer();
  screen->disarmMenuBarPress();
  screen->withdrawKeyList();
  // Must follow withdrawKeyList, which would otherwise take the caller's restored list away again.
  if (state.keyListMode == 2) screen->installKeyList(state.keyList);
}

bool runMenuBar(runtime::Runtime& rt, EventRecord result) {
  // Written first so that every path returning false, Esc included, leaves kind kNothing in the
  // record.
  writeEvent(result, EventKind::kNothing, 0);
  driver::Screen* screen = rt.display();
  if (!screen || !screen->menuBarInstalled()) return false;
  uint32_t paragraphs = platform::paragraphsFor(screen->menuSaveBytes());
  if (!runtime::allocBlock(rt, paragraphs)) {
    // Nothing can be chosen; the user is told why instead of menus that
    // silently never open.
    runtime::showError(rt, runtime::ErrorMessage::kNoMemory, 0);
    return false;
  }
  // The block just allocated is the last entry of saveAreas, so this index is valid only after
  // allocBlock has succeeded.
  std::span<uint8_t> area = rt.arena().block(rt.windows.saveAreas[rt.windows.saveAreaCount - 1]);

  // The display's menu state, put back after the run.
  driver::MenuPosition savedPosition = screen->menuPosition();
  std::span<uint8_t> savedArea = screen->menuSaveArea();
  bool savedEnabled = screen->menusEnabled();
  bool pointerShown = screen->pointerShown();

  screen->setMenuSaveArea(area);
  screen->setMenuPosition({1, 1});
  screen->setMenusEnabled(true);
  screen->drawMenuBar();
  screen->showPointer();
  driver::MenuChoice choice = screen->runMenus();

  // The display gets its own save area back before freeTopBlock, so it never holds a span into a
  // freed block. Blocks are freed from the top, so anything allocated in between must be freed
  // first.
  screen->setMenuSaveArea(savedArea);
  screen->setMenuPosition(savedPosition);
  screen->setMenusEnabled(savedEnabled);
  screen->drawMenuBar();
  screen->hidePointer();
  if (pointerShown) screen->showPointer();
  runtime::freeTopBlock(rt);

  switch (choice.outcome) {
    case driver::MenuOutcome::Chosen: writeEvent(result, EventKind::kMenu, choice.eventValue()); return true;
    case driver::MenuOutcome::Key:
      if (choice.key == driver::kKeyEsc) return false;
      writeEvent(result, EventKind::kKey, choice.key);
      return true;
    case driver::MenuOutcome::Quit: writeEvent(result, EventKind::kKey, driver::kKeyQuit); return true;
    case driver::MenuOutcome::Nothing: break;
  }
  return false;
}

bool waitForCommand(runtime::Runtime& rt, EventRecord result, uint16_t mode) {
  driver::Screen* screen = rt.display();
  if (!screen) {
    writeEvent(result, EventKind::kNothing, 0);
    return false;
  }
  WaitState state = beginWaiting(rt, kWaitEscEnds | kWaitMenuKeys);
  bool produced = false;
  if ((mode & 0xFF) == 2) {
    produced = runMenuBar(rt, result);
  } else {
    for (;;) {
      driver::EventResult e = screen->nextEvent(0);
      // Tested before isKey, so a closed window ends the loop however that event is classed.
      if (e.code == driver::kKeyQuit) {
        // A closed window answers every wait from now on: end it as a key.
        writeEvent(result, EventKind::kKey, driver::kKeyQuit);
        produced = true;
        break;
      }
      if (!e.isKey()) continue;
      // Alt is matched by scan code alone, whatever its low byte, but F10 by its whole code.
      if (driver::scanOf(e.code) == driver::scanOf(driver::kKeyAlt) || e.code == driver::kKeyF10) {
        if (runMenuBar(rt, result)) {
          produced = true;
          break;
        }
        // Nothing was chosen, so waiting goes on; the kNothing left in the record is overwritten
        // before the loop can end.
        continue;
      }
      // Esc was put in the key list by kWaitEscEnds, so it is dropped here before the significance
      // test could let it end the wait.
      if (e.code == driver::kKeyEsc) continue;
      if (screen->isSignificantKey(e.code)) {
        writeEvent(result, EventKind::kKey, e.code);
        produced = true;
        break;
      }
    }
  }
  endWaiting(rt, state);
  return produced;
}

KeyWaitResult waitForKey(runtime::Runtime& rt, EventRecord result, uint16_t mode) {
  KeyWaitResult k;
  k.storePointer = !(mode & 1);
  driver::Screen* screen = rt.display();
  if (!screen) {
    writeEvent(result, EventKind::kNothing, 0);
    return k;
  }
  // For example, mode 3 gives kWaitHidePointer | kWaitMenuKeys, which is 5. Esc is not added to
  // the key list here.
  uint16_t waitOptions = uint16_t(((mode & 1) ? kWaitHidePointer : 0) | ((mode & 2) ? kWaitMenuKeys : 0));
  WaitState state = beginWaiting(rt, waitOptions);
  driver::EventResult e = screen->nextEvent(uint16_t(0x48 | ((mode & 4) ? 0x20 : 0)));
  KeyCode key = e.code;
  // Replaced before the record and k are filled, so both report the same key and character comes
  // from Alt's code.
  if ((mode & 2) && key == driver::kKeyF10) key = driver::kKeyAlt;
  writeEvent(result, EventKind::kKey, key);
  k.key = key;
  k.character = uint16_t(key & 0xFF);
  k.xPixels = e.xPixels;
  k.yPixels = e.yPixels;
  k.buttons = e.buttons;
  endWaiting(rt, state);
  return k;
}

}  // namespace tv::cards

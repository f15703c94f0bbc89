#pragma once
// What a modal dialog borrows from the screen and gives back: its hot spots
// (the dialog is modal: presses on the card behind it mean nothing) and the
// key list.
#include "driver/screen.h"

namespace tv::dialogs {

class ScreenStateGuard {
 public:
  explicit ScreenStateGuard(driver::Screen& s)
      : s_(s), hotSpots_(s.hotSpots()), second_(s.secondHotSpots()), keys_(s.keyList()) {
    s.withdrawHotSpots();
    s.installSecondHotSpots(platform::kNoRef);
    s.withdrawKeyList();
  }
  ~ScreenStateGuard() {
    s_.installHotSpots(hotSpots_);
    s_.installSecondHotSpots(second_);
    if (keys_.mode == 2) s_.installKeyList(keys_.keys);
    else s_.withdrawKeyList();
  }
  ScreenStateGuard(const ScreenStateGuard&) = delete;
  ScreenStateGuard& operator=(const ScreenStateGuard&) = delete;

 private:
  driver::Screen& s_;
  platform::ArenaRef hotSpots_, second_;
  driver::KeyListReport keys_;
};

}  // namespace tv::dialogs

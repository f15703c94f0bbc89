#pragma once
// Pieces shared by the files that implement Screen.
#include <vector>

#include "driver/screen.h"

namespace tv::driver {

// A save: the rectangle (clamped to the screen) and its text-layer cells.
// The pixels are in the caller's save area.
struct Screen::SavedRect {
  CellRect rect;
  size_t bytes = 0;  // of the caller's area that the pixels take
  std::vector<uint16_t> cells;
  std::vector<ButtonPlace> buttons;  // push buttons that lay inside, for choosers after the restore
};

constexpr uint16_t kTabCharacter = 9;
constexpr int kMaxKeyList = 40;
constexpr uint16_t kFolderTag = 0x015E;

}  // namespace tv::driver

// A .PCT file and a stored picture block, as read from disk: the .PCT
// header checked and a rectangle cut (the chooser, import and drawing of a
// reference do this), and the input taken as picture data and as a card's
// inline background picture drawn on both screens.
#include <cstdint>
#include <vector>

#include "dialogs/picture_format.h"
#include "dialogs/pictures.h"
#include "driver/screen.h"
#include "platform/arena.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tv;
  static platform::Arena arena(size_t(4) << 20);
  static driver::Screen four({25, false}, &arena), two({25, true}, &arena);
  const std::string path = fuzz::folder() + "/in.pct";
  fuzz::put(path, data, size);
  platform::FileHandle f = platform::kNoFile;
  if (platform::openFile(path, platform::FileMode::Read, f) == platform::FileError::None) {
    if (const auto pct = dialogs::checkPct(f)) {
      // The rectangle from the input's last bytes, corners in any order.
      const uint8_t* t = size >= 8 ? data + size - 8 : data;
      const dialogs::PictureRect rect{t[0] * 3, t[1] | t[2] << 8, t[3] * 3, t[4] | t[5] << 8};
      const platform::ArenaRef block = dialogs::cutPct(arena, f, *pct, rect);
      if (block != platform::kNoRef) {
        const uint8_t* b = arena.ptr(block);
        dialogs::drawPictureData(four, t[6], t[7], {b + 4, loadLE<uint32_t>(b) - 4});
        arena.free(block);
      }
      std::vector<uint8_t> lines(size_t(dialogs::pictureDataBytes(56, 640, pct->planes)));
      dialogs::readPctLines(f, *pct, t[1], 56, lines);
    }
    platform::closeFile(f);
  }
  const std::span<const uint8_t> bytes(data, size);
  dialogs::drawPictureData(four, -3, 190, bytes);
  dialogs::drawPictureData(two, 600, 0, bytes);
  std::vector<uint8_t> copy(data, data + size);
  dialogs::reducePlanes(copy);
  dialogs::inlinePictureOf(bytes);
  dialogs::referenceOf(bytes);
  return 0;
}

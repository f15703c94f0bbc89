// Opens arbitrary bytes as a cardfile, to read and then to change, and walks
// every card and picture.
// Input: a 4-byte prefix whose low 16 bits are n, then n bytes of
// cardfile, then the rest as the temporary table file ~LW~1 (so recovery of a changed, unclosed cardfile is reached
// too when the header names table file 1).
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/arena.h"
#include "platform/files.h"
#include "store/card_blocks.h"
#include "store/cardfile.h"
#include "tests/fuzz/fuzz_support.h"

using tv::fuzz::folder;
using tv::fuzz::put;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tv::store;
  if (size < 4) return 0;
  uint32_t split = uint32_t(data[0]) | uint32_t(data[1]) << 8;
  data += 4;
  size -= 4;
  if (split > size) split = uint32_t(size);
  const std::string file = folder() + "/f.tyf";
  put(file, data, split);
  tv::platform::deleteFile(folder() + "/~LW~1");
  tv::platform::deleteFile(folder() + "/~LW~2");
  if (split < size) put(folder() + "/~LW~1", data + split, size - split);

  static tv::platform::Arena arena(size_t(4) << 20);
  // First only to read, as find and export do: the table where it lies, an
  // unfinished change set aside, every card through the block reader.
  {
    CardfileHandle r;
    if (OpenCardfileToRead(OpenMode::kOpenWithDesign, r, file, arena, tv::platform::kNoRef) == OpenResult::kSuccess) {
      CardfileWalk walk(r, 0, size_t(64) << 10);
      uint32_t cards = 0;
      while (cards < 65536 && walk.blocks().next()) cards += walk.blocks().count();
      for (MoveToCard(r, MoveMode::kFirst); r.currentIndex < r.cardCount() && r.currentIndex < 4096;
           MoveToCard(r, MoveMode::kNext))
        static_cast<void>(ReadCard(r));  // a card that does not read is a result, not a fault
      closeUnchecked(r);
    }
  }
  CardfileHandle h;
  if (OpenCardfile(OpenMode::kOpenWithDesign, h, file, arena, tv::platform::kNoRef) != OpenResult::kSuccess) return 0;
  uint32_t walked = 0;
  for (MoveToCard(h, MoveMode::kFirst); h.currentIndex < h.cardCount() && walked < 4096;
       MoveToCard(h, MoveMode::kNext), ++walked) {
    // What the reads come to does not matter here, only that they are safe.
    static_cast<void>(ReadCard(h));
    CardId id{};
    static_cast<void>(ReadCardId(h, id));
  }
  for (uint32_t n = 1; n <= h.pictureCount() && n <= 4096; ++n) {
    tv::platform::ArenaRef block = tv::platform::kNoRef;
    uint32_t bytes = 0;
    if (readPicture(h, n, block, bytes) == PictureRead::Ok) arena.free(block);
  }
  // One change and the close, so the table file paths run on this input too.
  MoveToCard(h, MoveMode::kFirst);
  if (h.cardCount() > 0) static_cast<void>(DeleteCard(h));
  closeUnchecked(h);
  return 0;
}

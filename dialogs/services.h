#pragma once
// The dialogs' numbers in the runtime's service table: pictures (15h, 16h),
// help (18h, 19h) and the file chooser (39h, 3Ah).
//
// Beside them, one typed call per number: it packs the arguments, goes
// through the dispatcher and unpacks the results. References are plain
// references (runtime::PlainRef, kNoArgRef for none) into the data area the
// call runs with.
#include <cstdint>

#include "runtime/services.h"

namespace tv::dialogs {

void installDialogServices();

namespace service {

using runtime::CallArea;
using runtime::PlainRef;

// 15h: the picture chooser with `options` on the cardfile of `handle`, its
// answer into the 128-byte buffer at `buffer` (dialogs/pictures.h). chosen
// false when cancelled.
struct PictureChoice {
  bool chosen = false;
  uint32_t result = 0;
  uint32_t firstCell = 0;  // first column, and (high word) first line
  uint32_t lastCell = 0;   // last column and last line
};
PictureChoice choosePicture(runtime::Runtime& rt, uint16_t options, uint32_t handle, PlainRef buffer,
                            CallArea area = CallArea::Main);
// 16h: the picture of the descriptor at `descriptor`, clipped to the pixel
// rectangle; false when nothing was drawn.
bool drawPictureClipped(runtime::Runtime& rt, PlainRef descriptor, int left, int top, int right, int bottom,
                        CallArea area = CallArea::Main);
// 18h: the help window on the current topic.
bool openHelpViewer(runtime::Runtime& rt, CallArea area = CallArea::Main);
// 19h: the help file of the NUL-terminated name at `name`, the menu topic
// table of `topicBytes` bytes at `topics`, the topic word at `topicWord`;
// false when help is off.
bool openHelpFile(runtime::Runtime& rt, PlainRef name, PlainRef topics, uint32_t topicBytes, PlainRef topicWord,
                  CallArea area = CallArea::Main);
// The work buffer a chooser may use (`paragraphs` at `buffer`), and the
// file tag it shows.
struct ChooserWork {
  PlainRef buffer = runtime::kNoArgRef;
  uint32_t paragraphs = 0;
  uint16_t fileTag = 0;
};
// 39h: a file matching the pattern at `pattern`, its path into the 80-byte
// buffer at `nameBuffer`; false when cancelled.
bool chooseFileToOpen(runtime::Runtime& rt, PlainRef pattern, PlainRef nameBuffer, ChooserWork work,
                      CallArea area = CallArea::Main);
// 3Ah: a name to save under, the suggestion in `nameBuffer` on entry.
bool chooseFileToSave(runtime::Runtime& rt, PlainRef nameBuffer, ChooserWork work, CallArea area = CallArea::Main);

}  // namespace service

}  // namespace tv::dialogs

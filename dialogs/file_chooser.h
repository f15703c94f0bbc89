#pragma once
// The file choosers: pick a file to open (service 39h) or a name to save
// under (service 3Ah), browsing places and folders.
//
// Places stand in for drives: the root, the home folder, the current folder
// and mounted media (platform/directory.h); the drive buttons step through
// them. Paths come back absolute and whole. A chooser never changes the
// program's current folder (it browses by absolute paths) and leaves the
// screen as it found it. A chosen path is only a name: nothing here opens,
// runs or interprets it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/file_chooser_list.h"
#include "platform/arena.h"
#include "platform/directory.h"
#include "runtime/services.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::dialogs {

// Longest path the services' 80-byte name buffer holds.
constexpr size_t kNameBufferBytes = 80;

struct ChooserRequest {
  std::string pattern;    // open chooser: "*.tyf"; files matched without regard to case
  std::string suggested;  // save chooser: a suggested path (may be empty)
  platform::ArenaRef workBuffer = platform::kNoRef;
  uint32_t workParagraphs = 0;
  uint16_t fileTag = kCardfileTag;
  // A longer path is refused with the two tones, the chooser staying open
  // (0: no limit).
  size_t maxPathBytes = kNameBufferBytes - 1;
  // Where the places come from (tests give their own).
  std::optional<platform::PlaceSources> placeSources;
};

enum class ChooserOutcome : uint8_t { Chosen, Cancelled };
struct ChooserResult {
  ChooserOutcome outcome = ChooserOutcome::Cancelled;
  std::string path;  // Chosen: the absolute path
};

// Service 39h. Cancelled at once without a display or when the box's save
// area cannot be had.
ChooserResult chooseFileToOpen(runtime::Runtime& rt, const ChooserRequest& request);
// Service 3Ah.
ChooserResult chooseFileToSave(runtime::Runtime& rt, const ChooserRequest& request);

// The program's wrapper around the choosers: lends a work buffer of up to
// `wantedParagraphs` (less when memory is short: the largest free block),
// runs the chooser and gives the buffer back. "Retrieve CardFile" wants 512
// paragraphs, the picture import and the link chooser 256.
constexpr uint32_t kRetrieveWorkParagraphs = 512;
constexpr uint32_t kPictureWorkParagraphs = 256;
// `maxPathBytes` as in ChooserRequest (0: a path of any length comes back).
ChooserResult chooseFileToOpenLending(runtime::Runtime& rt, std::string pattern, uint32_t wantedParagraphs,
                                      uint16_t fileTag, size_t maxPathBytes = kNameBufferBytes - 1);
ChooserResult chooseFileToSaveLending(runtime::Runtime& rt, std::string suggested, uint32_t wantedParagraphs,
                                      uint16_t fileTag);

// Service entries (ServiceFn). result[0] is 0 when a path was put into the
// name buffer, FFFFh when cancelled (flag set).
// 39h: ref[0] the pattern, ref[1] the 80-byte name buffer, ref[2] the work
// buffer, value[0] its size in paragraphs, value[1] the file tag.
runtime::Flag chooseFileToOpenService(runtime::Runtime& rt, runtime::ServiceArgs& args);
// 3Ah: ref[0] the name buffer (the suggestion on entry), ref[1] the work
// buffer, value[0] its size in paragraphs, value[1] the file tag.
runtime::Flag chooseFileToSaveService(runtime::Runtime& rt, runtime::ServiceArgs& args);

}  // namespace tv::dialogs

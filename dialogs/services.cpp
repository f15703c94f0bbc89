/*
 * Connects the dialogs to the runtime's service table from both sides. installDialogServices
 * enters the handlers under their numbers, and the functions in the service namespace call those
 * numbers through callService. They depend on the handlers having been installed first, and on
 * placing each argument in the slot its handler reads.
 */
#include "dialogs/services.h"

#include "dialogs/file_chooser.h"
#include "dialogs/help_viewer.h"
#include "dialogs/pictures.h"
#include "runtime/services.h"

namespace tv::dialogs {

void installDialogServices() {
  using namespace runtime;
  installService(kServicePictures, pictureChooserService);
  installService(kServiceDrawPictureClipped, drawPictureService);
  installService(kServiceOpenHelpViewer, showHelpService);
  installService(kServiceOpenHelpFile, installHelpService);
  installService(kServiceChooseFileToOpen, chooseFileToOpenService);
  installService(kServiceChooseFileToSave, chooseFileToSaveService);
}

namespace service {

using runtime::callService;
using runtime::ServiceArgs;
using runtime::succeeded;

PictureChoice choosePicture(runtime::Runtime& rt, uint16_t options, uint32_t handle, PlainRef buffer, CallArea area) {
  ServiceArgs args;
  args.value = {options, handle};
  args.ref[0] = buffer;
  const bool chosen = succeeded(callService(rt, runtime::kServicePictures, args, area));
  return {chosen, args.result[0], args.result[1], args.result[2]};
}
bool drawPictureClipped(runtime::Runtime& rt, PlainRef descriptor, int left, int top, int right, int bottom,
                        CallArea area) {
  ServiceArgs args;
  // The edges travel as unsigned 32-bit values, so a left of -8 is passed as 0xFFFFFFF8.
  args.value = {uint32_t(left), uint32_t(top), uint32_t(right), uint32_t(bottom)};
  args.ref[0] = descriptor;
  return succeeded(callService(rt, runtime::kServiceDrawPictureClipped, args, area));
}
bool openHelpViewer(runtime::Runtime& rt, CallArea area) {
  ServiceArgs args;
  return succeeded(callService(rt, runtime::kServiceOpenHelpViewer, args, area));
}
bool openHelpFile(runtime::Runtime& rt, PlainRef name, PlainRef topics, uint32_t topicBytes, PlainRef topicWord,
                  CallArea area) {
  ServiceArgs args;
  args.ref[0] = name;
  args.ref[1] = topics;
  args.ref[2] = topicWord;
  // Only the topic table is passed with a size; the name ends at its NUL.
  args.value[0] = topicBytes;
  return succeeded(callService(rt, runtime::kServiceOpenHelpFile, args, area));
}
bool chooseFileToOpen(runtime::Runtime& rt, PlainRef pattern, PlainRef nameBuffer, ChooserWork work, CallArea area) {
  ServiceArgs args;
  args.ref[0] = pattern;
  args.ref[1] = nameBuffer;
  // The work buffer is the third reference here but the second in chooseFileToSave, which has no
  // pattern to pass.
  args.ref[2] = work.buffer;
  args.value = {work.paragraphs, work.fileTag};
  return succeeded(callService(rt, runtime::kServiceChooseFileToOpen, args, area));
}
bool chooseFileToSave(runtime::Runtime& rt, PlainRef nameBuffer, ChooserWork work, CallArea area) {
  ServiceArgs args;
  // This one buffer serves both ways: it brings the suggested name in and takes the chosen name
  // out.
  args.ref[0] = nameBuffer;
  args.ref[1] = work.buffer;
  args.value = {work.paragraphs, work.fileTag};
  return succeeded(callService(rt, runtime::kServiceChooseFileToSave, args, area));
}

}  // namespace service

}  // namespace tv::dialogs

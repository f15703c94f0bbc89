/*
 * Enters the dialogs' six handlers in the runtime's service table, so that pictures, help and the
 * file chooser are reached by service number and the runtime needs no direct call to them.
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

}  // namespace tv::dialogs

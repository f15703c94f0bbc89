/*
 * Shows a box with a message and one to three buttons, waits for a choice and returns it as a
 * number from 0. showErrorBox does the work: it notes the screen's settings, draws from a plain
 * state, runs the dialog and puts the settings back. Its save area is an arena block set aside
 * beforehand, so reserveErrorBoxArea has to run earlier for the box to have one. showError and
 * askTryAgain are short ways in for the stock messages.
 */
#include "runtime/error_box.h"

#include <algorithm>
#include <string>

#include "driver/screen.h"
#include "driver/widgets.h"
#include "runtime/runtime.h"

namespace tv::runtime {

namespace {

// Lines are separated by CR, as the messages are stored.
constexpr std::string_view kMessages[kErrorMessageCount] = {
    /*1*/
    "An error occurred while trying to use the\r"
    "Tallyvane.  It may need more free memory to\r"
    "run properly. Please make sure that it has\r"
    "been installed correctly on the system. If\r"
    "it is installed, then the Tallyvane file,\r"
    "TALLYVANE.C , may be damaged.",
    /*2*/
    "The help file could not be found on the\r"
    "system or it is not a standard help file.\r"
    "Please make sure that this program has been\r"
    "correctly installed on this machine, and that\r"
    "the help file exists in the correct folder of\r"
    "the system.",
    /*3*/
    "\r\r"
    "This file has been protected from change.\r"
    "If you wish to continue with this function,\r"
    "you may choose TRY AGAIN and edit the name.\r"
    "Otherwise you must select CANCEL.",
    /*4*/
    "An error has occurred while trying to access\r"
    "one of your computer devices, most likely a\r"
    "storage device.  Check that your floppy disks\r"
    "are inserted properly.  If you are trying to\r"
    "print, check the printer connection before\r"
    "trying again.",
    /*5*/
    "The disk is full!!!  If you are saving a file\r"
    "you must try again with a different diskette\r"
    "or drive.  Some functions cannot be performed\r"
    "until more space is free on the disk because\r"
    "temporary files are created  save has been\r"
    "removed from the disk",
    /*6*/
    "The Password you have entered is not valid!\r"
    "Remember that passwords are case-sensitive, so\r"
    "the password must EXACTLY match the password\r"
    "of the file (i.e. if the password is \"Hello\",\r"
    "\"HELLO\" or \"hello\" will not be accepted).",
    /*7*/
    "\r\r"
    "The Password you have entered is does not\r"
    "give you the access privileges to perform the\r"
    "requested cardfile operation.",
    /*8*/
    "The file you have requested is not a .PCT file\r"
    "created by Pigmentor. Direct .PCT access to\r"
    "images can only be done through Pigmentor\r"
    "files. Files created by other paint programs\r"
    "can be converted to the Pigmentor format by\r"
    "using the convert program provided.",
    /*9*/
    "\r"
    "TALLYV was unable to transfer the image you\r"
    "have chosen.  There may not have been enough\r"
    "free memory or free disk space to complete the\r"
    "transfer. Free some space and try again.",
    /*10*/
    "\r\r"
    "No previous images exist.  Try adding one from\r"
    "the Tallyvane or from a .PCT file created by\r"
    "Pigmentor",
    /*11*/
    "\r"
    "A system error has occured. Most likely a\r"
    "file needed to run this program could not be\r"
    "found. If all the files needed are present,\r"
    "then there may be a problem in the computer.",
    /*12*/
    "There was not enough free memory to complete\r"
    "the operation.  If releasing more memory to\r"
    "the program does not achieve a difference,\r"
    "then this operation may not be available at\r"
    "this time.",
    /*13*/
    "\r"
    "This File cannot be loaded.  It may not be the\r"
    "type of file that is required; not enough free\r"
    "memory or free disk space may exist to open\r"
    "this file; or it may not be under the correct\r"
    "name of in the correct folder.",
    /*14*/ "",  // the message of 11
};

constexpr int kBoxTop = 8, kBoxLeft = 10;
constexpr int kMessageRow = 9, kMessageColumn = 20;
constexpr int kButtonRow = 17, kButtonSpacing = 17;
constexpr int kButtonLabelCells = 10;

}  // namespace

// Codes count from 1 and the table from 0. Code 0 and those from 14 up take the text of 11, so the
// index stays within 0 to 12 and the empty last entry is not reached.
std::string_view errorMessage(uint16_t code) {
  if (code == 0 || code >= 14) code = 11;
  return kMessages[code - 1];
}

// The order of the tests matters: kErrorBoxThreeBit with kErrorBoxCancelBit means Continue and
// Cancel, and must be caught before the three-button case. Once kErrorBoxThreeBit is set,
// kErrorBoxTryAgainBit makes no difference. The order of the buttons in a set is also the order of
// the results.
ErrorButtonSet errorButtonSet(uint8_t options) {
  bool b0 = options & kErrorBoxCancelBit, b1 = options & kErrorBoxTryAgainBit, b5 = options & kErrorBoxThreeBit;
  using B = ErrorButton;
  if (b5 && b0) return {{B::Continue, B::Cancel}, 2};
  if (b5) return {{B::TryAgain, B::Continue, B::Cancel}, 3};
  if (b1 && b0) return {{B::TryAgain, B::Cancel}, 2};
  if (b1) return {{B::TryAgain, B::Continue}, 2};
  if (b0) return {{B::Cancel}, 1};
  return {{B::Continue}, 1};
}

std::string_view errorButtonLabel(ErrorButton b) {
  switch (b) {
    case ErrorButton::TryAgain: return " Try Again";
    case ErrorButton::Continue: return " Continue";
    case ErrorButton::Cancel: return "   Cancel";
  }
  return "";
}

void reserveErrorBoxArea(Runtime& rt) {
  WindowState& ws = rt.windows;
  if (!allocSaveArea(rt, kErrorBoxWidthCells, kErrorBoxHeightCells)) {
    rt.reserveSaveArea = platform::kNoRef;
  } else {
    // Off the stack again, kept allocated until the runtime stops.
    rt.reserveSaveArea = ws.saveAreas[--ws.saveAreaCount];
    // The count has already gone down, so it now indexes the slot just popped; clearing it leaves
    // rt.reserveSaveArea as the holder of the block.
    ws.saveAreas[ws.saveAreaCount] = platform::kNoRef;
  }
  setCurrentSaveArea(rt, platform::kNoRef, 0);
}

void releaseErrorBoxArea(Runtime& rt) {
  rt.arena().free(rt.reserveSaveArea);
  // Cleared so that a box shown later opens without a save area instead of using a freed block.
  rt.reserveSaveArea = platform::kNoRef;
}

int showErrorBox(Runtime& rt, const ErrorBoxRequest& req) {
  ErrorButtonSet set = errorButtonSet(req.options);
  driver::Screen* screen = rt.display();
  // With no display the answer is 1, which askTryAgain reads as a no, so a caller that retries on
  // yes does not go round for ever.
  if (!screen) return 1;
  const int co = rt.screen.centreOffset;

  // 1. What the box changes, to be put back afterwards.
  bool pointerShown = screen->pointerShown();
  driver::MenuPosition menuPosition = screen->menuPosition();
  bool menusEnabled = screen->menusEnabled();
  driver::KeyListReport keyList = screen->keyList();
  platform::ArenaRef hotSpots = screen->hotSpots();
  std::span<uint8_t> saveArea = screen->saveArea();
  bool inverse = screen->inverse(), dimmed = screen->dimmed();
  driver::PixelRect clip = screen->clip();
  int font = screen->currentFont();

  // The screen is brought to a plain state so that the caller's inverse, dimming, clip or font
  // does not carry into the box. This must follow the reads above, or the values put back would be
  // the box's own.
  screen->setMenuPosition({1, 1});
  screen->setMenusEnabled(false);
  screen->withdrawHotSpots();
  screen->hidePointer();
  screen->setInverse(false);
  screen->setDimmed(false);
  screen->clearClip();
  screen->selectNormalFont();

  // 2. The reserve (or, without one, no save area: never another window's).
  if (rt.reserveSaveArea != platform::kNoRef) screen->setSaveArea(rt.arena().block(rt.reserveSaveArea));
  else screen->setSaveArea({});
  // The bottom and right cells belong to the box, hence the `- 1`. Rows shift with the centre
  // offset; columns do not.
  driver::CellRect box{kBoxTop + co, kBoxLeft, kBoxTop + co + kErrorBoxHeightCells - 1,
                       kBoxLeft + kErrorBoxWidthCells - 1};
  screen->openAlertBox(box);

  // 3. Only the buttons' own keys work inside the box.
  screen->withdrawKeyList();

  // 4. The message.
  std::string_view message = (req.options & kErrorBoxCallerMessage) ? req.message : errorMessage(req.code);
  screen->drawTextBlock({kMessageRow + co, kMessageColumn, box.bottom - 1, box.right - 1}, message);

  // 5. The caller's text, optionally in a 34-cell field.
  if (req.options & kErrorBoxCallerText) {
    int row = req.textPosition.row + co, column = req.textPosition.column;
    std::string text(req.text.substr(0, req.text.find('\0')));
    if (req.options & kErrorBoxTextField) {
      // Pads short text and cuts long text, so the inverse field has the same width whatever the
      // caller passes.
      text.resize(kErrorBoxFieldCells, ' ');
      screen->toggleInverse();
      screen->drawText(row, column, text);
      screen->toggleInverse();
    } else {
      screen->drawText(row, column, text);
    }
  }

  // 6. The buttons.
  const int firstColumn = set.count == 1 ? 34 : set.count == 2 ? 28 : 18;
  for (int i = 0; i < set.count; ++i) {
    // Each button falls back to its stock label separately, so a caller can rename just one.
    std::string_view label = (req.options & kErrorBoxCallerLabels) && !req.labels[i].empty()
                                 ? req.labels[i]
                                 : errorButtonLabel(set.buttons[i]);
    screen->drawPushButton(kButtonRow + co, firstColumn + i * kButtonSpacing, kButtonLabelCells, label, false);
  }

  // 7. The choice: Tab and Shift-Tab move the focus round the buttons; as
  // the driver's button row does, a press off the buttons takes the focused one.
  driver::DialogLoop dialog;
  // Takes the same count, row and first column as the drawing above; change them together, or the
  // buttons seen and the buttons that answer drift apart.
  dialog.buttons = driver::buttonsOnRow(*screen, set.count, kButtonRow + co, firstColumn);
  dialog.pressElsewhereEnds = true;
  const driver::DialogEnd choice = driver::runDialog(*screen, dialog);

  // 8. The result.
  int result;
  // Results count from 1 until the return: of two buttons the first gives 1 and the second 2,
  // returned as 0 and 1. A lone button or a cancelled dialog gives 2, so the caller gets 1 and
  // does not mistake it for the first button.
  if (set.count == 1 || choice.cancelled) result = 2;
  else result = std::clamp(choice.button + 1, 1, set.count);

  // 9. Restore the screen and every setting, in reverse order.
  screen->closeWindow(box);
  screen->selectFont(font);
  screen->setClip(clip);
  screen->setDimmed(dimmed);
  screen->setInverse(inverse);
  screen->setSaveArea(saveArea);
  if (keyList.mode == 2) {
    std::vector<driver::KeyCode> keys = keyList.keys;
    keys.push_back(0);
    screen->installKeyList(keys);
  }
  if (hotSpots != platform::kNoRef) screen->installHotSpots(hotSpots);
  screen->setMenusEnabled(menusEnabled);
  screen->setMenuPosition(menuPosition);
  // Comes last so the pointer stays hidden during the redrawing, and only if it was shown on
  // entry.
  if (pointerShown) screen->showPointer();
  return result - 1;
}

// Fills in the code and options only, so `options` should not ask for the caller's message, text
// or labels, which are not set here.
int showError(Runtime& rt, ErrorMessage message, uint8_t options) {
  ErrorBoxRequest req;
  req.code = errorCodeOf(message);
  req.options = options;
  return showErrorBox(rt, req);
}

// The two bits give Try Again and Cancel in that order, so 0 is Try Again and makes this true;
// Cancel gives 1 and so false. The code is also left in rt.errorCode.
bool askTryAgain(Runtime& rt) {
  rt.errorCode = errorCodeOf(ErrorMessage::kDevice);
  return showError(rt, ErrorMessage::kDevice, kErrorBoxTryAgainBit | kErrorBoxCancelBit) == 0;
}

}  // namespace tv::runtime

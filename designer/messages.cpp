/*
 * Holds the designer's numbered message texts and puts them up in the runtime's error box. A
 * number passes through designerMessageLines to a list of lines, designerMessage joins these with
 * the caller's extra lines, and designerNotice turns the button choice into box options, sounds
 * the tone and returns the box's answer. Callers with a text of their own enter at designerNotice
 * directly. The tables are constant and filled at program start, so the calls share no changing
 * state.
 */
#include "designer/messages.h"

#include <string>

#include "driver/screen.h"
#include "runtime/error_box.h"
#include "runtime/runtime.h"

namespace tv::designer {

namespace {

using Lines = std::vector<std::string_view>;

// Each entry is one row in the box, and an empty string is a blank row that pushes the text down.
// The views point at string literals, so they stay valid after the vector holding them is copied
// or destroyed.
const Lines kNotFound = {"", "The file was not found.  Make sure that the", "correct diskette is in the drive before",
                         "trying again."};
const Lines kNoAccess = {"This file cannot be accessed.  It may be",
                         "locked against change, and must be unlocked",
                         "(use the Lock/Unlock function in the Desktop)",
                         "before it can be overwritten.  If the file is",
                         "not locked or does not exist, check that your",
                         "CONFIG.SYS file contains the lines \"files=20\"",
                         "and \"buffers=20\""};
// Doubles as the text for numbers without one of their own, so its wording has to stay general
// enough for an unexpected number.
const Lines kSystemError = {"", "A system error has occured.  It may indicate",
                            "that your .BIN file, TALLYV.EXE, or the ", "language definition file has been damaged."};
const Lines kNoMemory = {
    "Not enough free memory existed to perform",    "the requested task.  Your file is getting too",
    "large for  TY   to handle adequately on this", "machine.  Try running  TY   from DOS without",
    "the Desktop, or decreasing the size of your",  "lists and pictures"};
const Lines kProtected = {"",
                          "",
                          "This file has been protected from change.",
                          "You must retrieve this file again with the",
                          "Master Password to allow you to change the",
                          "card design."};
const Lines kDiskError = {"An error has occurred while trying to access",
                          "the disk.  If it is a floppy diskette, please", "check that the disk is inserted correctly.",
                          "If the disk cannot be accessed after several", "attempts, it may be damaged in some way."};
const Lines kDiskFull = {"", "", "The disk is full!  You must either try using",
                         "a different drive or diskette, or making the", "file smaller before trying to continue."};
// Number 13, which markArea shows with Try Again and Cancel when a marked rectangle is under the
// minimum size.
const Lines kTooSmall = {"The area you have specified is too small.", "Please remember that certain objects, such as",
                         "lists and all text objects, have minimum", "requirements for the amount of screen space",
                         "they will occupy."};
const Lines kNameUsed = {"The name you have just entered is already", "being used.  Please enter a different name.", "",
                         "Note: Names which differ in case only, like",
                         "KeyCode and KEYCODE, are considered identical."};
const Lines kNoName = {"", "", "", "You have not entered a name.  Names must be", "at least one character long."};
const Lines kNoExit = {
    "You have not added a button to allow the user",   "to exit when filling out a card.  This does",
    "not provide a way for the user to indicate that", "the card has been successfully filled out. Most",
    "cards should have at least a Continue and a",     "Cancel button for a friendlier system."};
const Lines kInstall = {"An error occurred while trying to use the",     "Tallyvane.  Please make sure that the",
                        "Tallyvane has been installed correctly on the", "system. If the Tallyvane is installed, then",
                        "the Tallyvane file, Tallyvane.c,  has been",    "damaged."};
// Names no limits; a caller that knows the permitted range can add it through the `more` lines of
// designerMessage.
const Lines kNumberRange = {"The number you have entered is larger or", "smaller than what  TY   expected."};
const Lines kNotPct = {"The file you have requested is not a .PCT file", "created by Pigmentor. Direct .PCT access to",
                       "images can only be done through Pigmentor",      "files. Files created by other paint programs",
                       "can be converted to the Pigmentor format by",    "using the convert program provided."};
const Lines kNoTransfer = {
    "", "TALLYV was unable to transfer the image you", "have chosen.  There may not have been enough",
    "free memory or free disk space to complete the", "transfer. Free some space and try again."};
const Lines kPreviousImage = {"", "", "You do not have access to previous images while",
                              "designing a card in the  TY   Tool."};
const Lines kBlackBoxUses = {
    "This variable is being used by a BlackBox", "attached to the card.  You cannot erase objects",
    "or change the range of a number object as long", "as the BlackBox remains attached to the card."};
const Lines kNoImage = {"",
                        "",
                        "TALLYV could not load an image from the disk.",
                        "It may be that the file containing the image",
                        "could not be located or could not be read.",
                        "Check that all support files are in the right",
                        "directories, and then try again."};
const Lines kOnlyBackground = {"", "", "Only background items exist on this card."};
const Lines kBadList = {"You have tried to specify a list that is not", "valid.  Remember that a list must have a size",
                        "greater than zero, but still small enough to", "fit on the card."};
const Lines kChecksTooLarge = {"The Check Object is getting too large for",
                               "the design.  The current option will not be",
                               "added to your check object, and you should", "choose FINISH to end this object."};

}  // namespace

// Several numbers share a text, so a caller can keep separate numbers for separate causes. No
// number is matched by two tests, so their order does not matter; a new number must be kept out of
// the existing ranges or the earlier test wins. Zero and negative numbers fall through to the last
// line.
std::vector<std::string_view> designerMessageLines(int n) {
  if (n >= 1 && n <= 3) return kNotFound;
  if (n == 4 || n == 5) return kNoAccess;
  if (n == 8) return kNoMemory;
  if (n == 9 || n == 10) return kProtected;
  if (n == 11) return kDiskError;
  if (n == 12 || n == 40) return kDiskFull;
  if (n == 13) return kTooSmall;
  if (n == 14) return kNameUsed;
  if (n == 15 || n == 16) return kNoName;
  if (n == 17 || n == 18) return kNoExit;
  if (n == 19 || n == 20 || n == 23 || n == 31) return kInstall;
  if (n == 21 || n == 22 || n == 24) return kNumberRange;
  // Picks 25, 26, 28, 30 and 32. The gaps at 27 and 29 are deliberate fall-throughs to the system
  // error, and 31 was already taken above.
  if ((n >= 25 && n <= 30 && n != 27 && n != 29) || n == 32) return kNotPct;
  if (n == 33) return kNoTransfer;
  if (n == 34) return kPreviousImage;
  if (n >= 35 && n <= 38) return kBlackBoxUses;
  if (n == 42) return kNoImage;
  if (n == 43) return kOnlyBackground;
  if (n >= 44 && n <= 48) return kBadList;
  if (n == 49) return kChecksTooLarge;
  return kSystemError;  // 6, 7, 27, 29, 39, 41, 50 to 55 and every other number
}

// Half the rows beyond a 24-row screen, rounded down: 25 rows give 12 - 12 = 0, 43 give 21 - 12 =
// 9 and 50 give 13. Fewer than 24 rows give a negative offset.
int dialogOffset(int screenRows) { return screenRows / 2 - 12; }

// Stays silent when the runtime has no display, so callers need not test for one.
void designerTone(runtime::Runtime& rt) {
  if (driver::Screen* s = rt.display()) s->tone(440, 150);
}

// Ends every line with CR, the last one included, which is the line format designerNotice expects.
// An empty line becomes a lone CR and so keeps its blank row.
int designerMessage(runtime::Runtime& rt, int number, MessageButtons buttons, const std::vector<std::string>& more) {
  std::string text;
  for (std::string_view line : designerMessageLines(number)) text.append(line).push_back('\r');
  for (const std::string& line : more) text.append(line).push_back('\r');
  return designerNotice(rt, text, buttons);
}

// Without a display the result is 0, the same value as the first button. A caller that offers Try
// Again must therefore check for a screen itself, as markArea does, or it could retry without end.
int designerNotice(runtime::Runtime& rt, std::string_view text, MessageButtons buttons) {
  if (!rt.display()) return 0;
  runtime::ErrorBoxRequest request;
  request.options = runtime::kErrorBoxCallerMessage;
  // kContinue adds no button bit at all; the other two choices add theirs to the caller-message
  // option.
  if (buttons == MessageButtons::kCancel) request.options |= runtime::kErrorBoxCancelBit;
  if (buttons == MessageButtons::kTryAgainCancel)
    request.options |= runtime::kErrorBoxTryAgainBit | runtime::kErrorBoxCancelBit;
  request.message = text;
  // Sounded before the box, because showErrorBox returns only once the user has chosen.
  designerTone(rt);
  return runtime::showErrorBox(rt, request);
}

}  // namespace tv::designer

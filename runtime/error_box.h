#pragma once
// The error box: a fixed 60 x 12 alert box with a numbered message and one
// to three buttons. It saves the screen under it into a save area reserved
// at runtime start, so it can appear when memory is exhausted.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/windows.h"

namespace tv::runtime {

class Runtime;

// Options byte.
constexpr uint8_t kErrorBoxCancelBit = 0x01;  // button set bits: 01h, 02h, 20h
constexpr uint8_t kErrorBoxTryAgainBit = 0x02;
constexpr uint8_t kErrorBoxThreeBit = 0x20;
constexpr uint8_t kErrorBoxCallerText = 0x08;     // the caller's text at the caller's position
constexpr uint8_t kErrorBoxTextField = 0x10;      // ... inside a field 34 cells wide
constexpr uint8_t kErrorBoxCallerLabels = 0x40;   // the caller's button labels
constexpr uint8_t kErrorBoxCallerMessage = 0x80;  // the caller's message

constexpr int kErrorBoxWidthCells = 60;
constexpr int kErrorBoxHeightCells = 12;
constexpr int kErrorBoxFieldCells = 34;
constexpr int kErrorMessageCount = 14;

// The error box's numbered messages: the runtime's ErrorCode, which
// programs set and read as a number. Every message the program shows on
// its own account is named here.
enum class ErrorMessage : uint16_t {
  kProgramError = 1,         // "An error occurred while trying to use the ..."
  kHelpFileMissing = 2,      // "The help file could not be found ..."
  kFileProtected = 3,        // "This file has been protected from change."
  kDevice = 4,               // a device (most likely a disk) could not be used
  kDiskFull = 5,             // "The disk is full!!! ..."
  kBadPassword = 6,          // "The Password you have entered is not valid!"
  kNoPrivilege = 7,          // the password does not grant the operation
  kNotPctFile = 8,           // "The file you have requested is not a .PCT file ..."
  kImageNotTransferred = 9,  // "... unable to transfer the image ..."
  kNoPreviousImages = 10,    // "No previous images exist. ..."
  kSystem = 11,              // "A system error has occured. ..."
  kNoMemory = 12,            // not enough free memory for the operation
  kFileNotLoaded = 13,       // "This File cannot be loaded. ..."
};
constexpr uint16_t errorCodeOf(ErrorMessage m) { return uint16_t(m); }

// The message of an error code (CR between lines, as stored); 0 and codes
// above 14 give the message of 14.
std::string_view errorMessage(uint16_t code);

enum class ErrorButton : uint8_t { TryAgain, Continue, Cancel };
// The buttons an options byte shows, in order.
struct ErrorButtonSet {
  std::array<ErrorButton, 3> buttons{};
  int count = 0;
};
ErrorButtonSet errorButtonSet(uint8_t options);
std::string_view errorButtonLabel(ErrorButton b);

struct ErrorBoxRequest {
  uint16_t code = 0;  // ErrorCode
  uint8_t options = 0;
  std::string_view message;                  // with kErrorBoxCallerMessage
  std::string_view text;                     // with kErrorBoxCallerText
  CellPos textPosition;                      // its row is moved by CentreOffset
  std::array<std::string_view, 3> labels{};  // with kErrorBoxCallerLabels
};

// Shows the box and returns 0, 1 or 2 (the first, second, third button); a
// single-button box, or Esc in a box of two or three, gives 1. Without a
// display it returns 1 at once.
int showErrorBox(Runtime& rt, const ErrorBoxRequest& request);
// The same with one of the numbered messages and only an options byte.
int showError(Runtime& rt, ErrorMessage message, uint8_t options);
// Message 4 with Try Again and Cancel, the runtime's ErrorCode set to 4;
// true for Try Again.
bool askTryAgain(Runtime& rt);

// Taken at runtime start: a save area for 60 x 12 cells kept off the stack.
void reserveErrorBoxArea(Runtime& rt);
void releaseErrorBoxArea(Runtime& rt);

}  // namespace tv::runtime

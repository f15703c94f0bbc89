#pragma once
// Key codes as the program sees them: scan code in the high byte, character
// in the low byte (BIOS style). Pseudo codes that are not keys (mouse answers,
// quit) use scan codes no keyboard produces.
#include <cstdint>

namespace tv::driver {

using KeyCode = uint16_t;

constexpr KeyCode kKeyNone = 0x0000;
constexpr KeyCode kKeyEsc = 0x011B;
constexpr KeyCode kKeyEnter = 0x1C0D;
constexpr KeyCode kKeyTab = 0x0F09;
constexpr KeyCode kKeyShiftTab = 0x0F00;
constexpr KeyCode kKeyBackspace = 0x0E08;
constexpr KeyCode kKeySpace = 0x3920;
constexpr KeyCode kKeyUp = 0x4800;
constexpr KeyCode kKeyDown = 0x5000;
constexpr KeyCode kKeyLeft = 0x4B00;
constexpr KeyCode kKeyRight = 0x4D00;
constexpr KeyCode kKeyHome = 0x4700;
constexpr KeyCode kKeyEnd = 0x4F00;
constexpr KeyCode kKeyPgUp = 0x4900;
constexpr KeyCode kKeyPgDn = 0x5100;
constexpr KeyCode kKeyIns = 0x5200;
constexpr KeyCode kKeyDel = 0x5300;
// The clipboard keys. BIOS codes give Shift+Ins and Shift+Del no code of
// their own (the keypad's would type "0" and "."): these scan codes are ours.
constexpr KeyCode kKeyShiftIns = 0xD200;
constexpr KeyCode kKeyShiftDel = 0xD300;
constexpr KeyCode kKeyCtrlIns = 0x9200;
constexpr KeyCode kKeyCtrlHome = 0x7700;
constexpr KeyCode kKeyCtrlEnd = 0x7500;
constexpr KeyCode kKeyCtrlLeft = 0x7300;
constexpr KeyCode kKeyCtrlRight = 0x7400;
constexpr KeyCode kKeyCtrlPgUp = 0x8400;
constexpr KeyCode kKeyCtrlPgDn = 0x7600;
constexpr KeyCode kKeyF1 = 0x3B00;  // F1..F10 are 3B00h..4400h
constexpr KeyCode kKeyF10 = 0x4400;
constexpr KeyCode kKeyAlt = 0x3800;  // Alt pressed and released alone

enum class KeyModifier : uint8_t { None, Shift, Ctrl, Alt };
// F1..F10 (n = 1..10), alone or with one modifier.
constexpr KeyCode functionKey(int n, KeyModifier with = KeyModifier::None) {
  constexpr uint8_t kFirstScanBeforeF1[] = {0x3A, 0x53, 0x5D, 0x67};
  return KeyCode((kFirstScanBeforeF1[int(with)] + n) << 8);
}
// Scan code of a letter key (A..Z, either case); 0 for anything else.
uint8_t letterScanCode(char letter);
// Ctrl+letter: letter scan code * 256 + letter number (A = 1).
KeyCode ctrlLetter(char letter);
// Alt+letter: the letter's scan code * 256, no character; 0 for a non-letter.
KeyCode altLetter(char letter);
// Key code of a typed character (scan code of its key on a US keyboard).
KeyCode keyForCharacter(uint8_t ch);

constexpr uint8_t scanOf(KeyCode k) { return uint8_t(k >> 8); }
constexpr uint8_t charOf(KeyCode k) { return uint8_t(k & 0xFF); }

// Answers of the event wait that are not keys.
// A press on a hot spot reports the entry's own code (FF00h + n for the fill's
// entries, F000h/F100h for grid entries).
constexpr KeyCode kMousePressOutside = 0xFD01;  // left press on no hot spot
constexpr KeyCode kMouseRightPress = 0xFD02;    // right button press anywhere
// The wheel, only while a wait asked for it (Screen::setWheelAnswers).
constexpr KeyCode kMouseWheelUp = 0xFD03;
constexpr KeyCode kMouseWheelDown = 0xFD04;
// The window was closed: the shell turns this into "Leave Tallyvane". Once
// reported, every later wait reports it again at once.
constexpr KeyCode kKeyQuit = 0xFE00;

constexpr KeyCode kHotSpotCodes = 0xFF00;  // FF00h + n: the entries of a hot-spot table
constexpr bool isHotSpotCode(KeyCode k) { return scanOf(k) == scanOf(kHotSpotCodes); }
// Every answer above that is not a key (hot-spot codes, mouse answers, quit)
// has a scan code of F0h or more.
constexpr bool isNonKeyAnswer(KeyCode k) { return (k & 0xF000) == 0xF000; }

}  // namespace tv::driver

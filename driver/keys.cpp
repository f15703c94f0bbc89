/*
 * Builds key codes from characters, with the PC scan code in the high byte and the character in
 * the low byte. The letter functions share one pair of lookup tables, and keyForCharacter adds the
 * digit row, punctuation and control keys.
 */
#include "driver/keys.h"

#include <cstring>

namespace tv::driver {
namespace {
// Letters in keyboard order, parallel to the scan codes below: 'a' is at index 10, which gives
// 0x1E.
constexpr char kLetters[] = "qwertyuiopasdfghjklzxcvbnm";
constexpr uint8_t kLetterScan[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20,
                                   0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
}  // namespace

uint8_t letterScanCode(char letter) {
  char lower = (letter >= 'A' && letter <= 'Z') ? char(letter - 'A' + 'a') : letter;
  // Ensures that strchr finds a match, and keeps out NUL, which it would find at the string's end.
  if (lower < 'a' || lower > 'z') return 0;
  return kLetterScan[std::strchr(kLetters, lower) - kLetters];
}

KeyCode ctrlLetter(char letter) {
  uint8_t scan = letterScanCode(letter);
  if (!scan) return 0;
  char upper = (letter >= 'a' && letter <= 'z') ? char(letter - 'a' + 'A') : letter;
  // Ctrl+C gives 0x2E03: scan code 0x2E and control character 3.
  return KeyCode(scan << 8 | (upper - 'A' + 1));
}

// The low byte stays 0, so Alt+A is 0x1E00; a non-letter gives 0.
KeyCode altLetter(char letter) { return KeyCode(letterScanCode(letter) << 8); }

KeyCode keyForCharacter(uint8_t ch) {
  static const char kDigitRow[] = "1234567890-=";
  static const char kShiftDigitRow[] = "!@#$%^&*()_+";
  uint8_t scan = 0;
  // A shifted character shares its key's scan code: '1' gives 0x0231 and '!' gives 0x0221. NUL is
  // kept from strchr, which would match the terminator.
  if (uint8_t s = letterScanCode(char(ch))) scan = s;
  else if (const char* p = ch ? std::strchr(kDigitRow, ch) : nullptr) scan = uint8_t(0x02 + (p - kDigitRow));
  else if (const char* q = ch ? std::strchr(kShiftDigitRow, ch) : nullptr) scan = uint8_t(0x02 + (q - kShiftDigitRow));
  else {
    switch (ch) {
      case '[':
      case '{': scan = 0x1A; break;
      case ']':
      case '}': scan = 0x1B; break;
      case ';':
      case ':': scan = 0x27; break;
      case '\'':
      case '"': scan = 0x28; break;
      case '`':
      case '~': scan = 0x29; break;
      case '\\':
      case '|': scan = 0x2B; break;
      case ',':
      case '<': scan = 0x33; break;
      case '.':
      case '>': scan = 0x34; break;
      case '/':
      case '?': scan = 0x35; break;
      case ' ': scan = 0x39; break;
      case '\r': scan = 0x1C; break;
      case '\t': scan = 0x0F; break;
      case 8: scan = 0x0E; break;
      case 27: scan = 0x01; break;
      // Characters without a key here keep their code with scan code 0, so 0x82 gives 0x0082.
      default: scan = 0; break;
    }
  }
  return KeyCode(scan << 8 | ch);
}

}  // namespace tv::driver

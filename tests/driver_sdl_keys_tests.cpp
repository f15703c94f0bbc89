// Keys of the SDL window become the program's 16-bit key codes.
#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include "frontends/sdl_window.h"

namespace tv::frontends {
namespace {

TEST(SdlKeys, SpecialKeysAndCombinations) {
  struct Case {
    int32_t sym;
    uint16_t mod;
    driver::KeyCode code;
  };
  // Either Ctrl key works, and the low byte is again the letter's place: S is the 19th, so Ctrl+S
  // is 0x1F13. Plain letters and digits must give 0, since SDL reports typed characters in text
  // events of their own. With Num Lock on, keypad 8 carries its digit, 0x38, beside the scan code
  // of Up; with it off, keypad 2 is plain Down, 0x5000.
  for (const Case& c : {Case{SDLK_ESCAPE, 0, 0x011B},
                        Case{SDLK_RETURN, 0, 0x1C0D},
                        Case{SDLK_TAB, 0, 0x0F09},
                        Case{SDLK_TAB, KMOD_LSHIFT, 0x0F00},
                        Case{SDLK_UP, 0, 0x4800},
                        Case{SDLK_RIGHT, 0, 0x4D00},
                        Case{SDLK_HOME, KMOD_LCTRL, 0x7700},
                        Case{SDLK_PAGEUP, KMOD_RCTRL, 0x8400},
                        Case{SDLK_PAGEDOWN, KMOD_LCTRL, 0x7600},
                        Case{SDLK_LEFT, KMOD_LCTRL, 0x7300},
                        Case{SDLK_BACKSPACE, 0, 0x0E08},
                        Case{SDLK_DELETE, 0, 0x5300},
                        Case{SDLK_F1, 0, 0x3B00},
                        Case{SDLK_F10, 0, 0x4400},
                        Case{SDLK_F1, KMOD_LSHIFT, 0x5400},
                        Case{SDLK_F10, KMOD_LCTRL, 0x6700},
                        Case{SDLK_F10, KMOD_LALT, 0x7100},
                        Case{SDLK_k, KMOD_LCTRL, 0x250B},
                        Case{SDLK_s, KMOD_RCTRL, 0x1F13},
                        Case{SDLK_f, KMOD_LALT, 0x2100},
                        Case{SDLK_a, 0, 0},
                        Case{SDLK_a, KMOD_LSHIFT, 0},
                        Case{SDLK_1, 0, 0},
                        Case{SDLK_KP_8, KMOD_NUM, 0x4838},
                        Case{SDLK_KP_6, KMOD_NUM, 0x4D36},
                        Case{SDLK_KP_2, 0, 0x5000},
                        Case{SDLK_KP_4, 0, 0x4B00}}) {
    // The stream belongs to this one message, so std::hex does not carry over to later output.
    EXPECT_EQ(sdlKeyToCode(c.sym, c.mod), c.code) << std::hex << c.sym << " " << c.mod;
  }
}

}  // namespace
}  // namespace tv::frontends

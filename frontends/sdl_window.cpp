// Every SDL call of the program.
#include "frontends/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "driver/glyphs.h"
#include "driver/keys.h"
#include "driver/utf8.h"

namespace tv::frontends {
namespace {

using driver::InputEvent;
using driver::InputKind;
using driver::KeyCode;

// BIOS scan codes of the keys that carry no character, and their Ctrl forms.
struct SpecialKey {
  SDL_Keycode sym;
  KeyCode plain, shift, ctrl, alt;
};
constexpr SpecialKey kSpecialKeys[] = {
    {SDLK_UP, 0x4800, 0x4800, 0x8D00, 0x9800},       {SDLK_DOWN, 0x5000, 0x5000, 0x9100, 0xA000},
    {SDLK_LEFT, 0x4B00, 0x4B00, 0x7300, 0x9B00},     {SDLK_RIGHT, 0x4D00, 0x4D00, 0x7400, 0x9D00},
    {SDLK_HOME, 0x4700, 0x4700, 0x7700, 0x9700},     {SDLK_END, 0x4F00, 0x4F00, 0x7500, 0x9F00},
    {SDLK_PAGEUP, 0x4900, 0x4900, 0x8400, 0x9900},   {SDLK_PAGEDOWN, 0x5100, 0x5100, 0x7600, 0xA100},
    {SDLK_INSERT, 0x5200, 0x5200, 0x9200, 0xA200},   {SDLK_DELETE, 0x5300, 0x5300, 0x9300, 0xA300},
    {SDLK_ESCAPE, 0x011B, 0x011B, 0x011B, 0x0100},   {SDLK_RETURN, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {SDLK_KP_ENTER, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00}, {SDLK_TAB, 0x0F09, 0x0F00, 0x9400, 0xA500},
    {SDLK_BACKSPACE, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
};

class SdlWindow : public driver::Presenter {
 public:
  SdlWindow(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture, int w, int h, int sx, int sy)
      : window_(window), renderer_(renderer), texture_(texture), width_(w), height_(h), scaleX_(sx), scaleY_(sy),
        rgb_(size_t(w) * size_t(h)) {}
  ~SdlWindow() override {
    SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  void present(const driver::Frame& f) override {
    if (f.widthPixels != width_ || f.heightPixels != height_) return;
    for (size_t i = 0; i < rgb_.size(); ++i) rgb_[i] = 0xFF000000u | f.paletteRgb[f.pixels[i] & 15];
    SDL_UpdateTexture(texture_, nullptr, rgb_.data(), width_ * 4);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  InputEvent nextInput(const driver::Frame& f, bool wait) override {
    for (;;) {
      SDL_Event e;
      int got = wait ? SDL_WaitEventTimeout(&e, 250) : SDL_PollEvent(&e);
      if (!got) {
        if (!wait) return {};
        continue;
      }
      InputEvent out;
      if (translate(e, f, out)) return out;
    }
  }

  void pauseMilliseconds(int ms) override { SDL_Delay(Uint32(ms)); }

  void setPointerVisible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

  void movePointer(int x, int y) override {
    if (SDL_GetMouseFocus() == window_) SDL_WarpMouseInWindow(window_, x * scaleX_ + scaleX_ / 2, y * scaleY_ + scaleY_ / 2);
  }

 private:
  bool translate(const SDL_Event& e, const driver::Frame& f, InputEvent& out) {
    switch (e.type) {
      case SDL_QUIT:
        out.kind = InputKind::Quit;
        return true;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) present(f);
        return false;
      case SDL_KEYDOWN:
        return keyDown(e.key.keysym, out);
      case SDL_KEYUP:
        if ((e.key.keysym.sym == SDLK_LALT || e.key.keysym.sym == SDLK_RALT) && altAlone_) {
          altAlone_ = false;
          out = {InputKind::Key, driver::kKeyAlt};
          return true;
        }
        return false;
      case SDL_TEXTINPUT: {
        altAlone_ = false;
        if (keypadText_) {
          keypadText_ = false;  // the digit already came with its key
          return false;
        }
        if (SDL_GetModState() & (KMOD_CTRL | KMOD_ALT)) return false;
        std::string_view t(e.text.text);
        if (t.empty()) return false;
        // One character at a time; the rest of a composed text is dropped.
        size_t at = 0;
        int ch = driver::cp437FromUnicode(driver::decodeUtf8(t, at));
        if (ch < 0) return false;
        out = {InputKind::Key, driver::keyForCharacter(uint8_t(ch))};
        return true;
      }
      case SDL_MOUSEMOTION:
        out = {InputKind::MouseMove, 0, toX(e.motion.x), toY(e.motion.y)};
        return true;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT) return false;
        altAlone_ = false;
        out = {e.type == SDL_MOUSEBUTTONDOWN ? InputKind::MousePress : InputKind::MouseRelease, 0, toX(e.button.x),
               toY(e.button.y), uint8_t(e.button.button == SDL_BUTTON_LEFT ? 1 : 2)};
        return true;
      default:
        return false;
    }
  }

  bool keyDown(const SDL_Keysym& k, InputEvent& out) {
    if (k.sym == SDLK_LALT || k.sym == SDLK_RALT) {
      altAlone_ = true;
      return false;
    }
    altAlone_ = false;
    KeyCode code = sdlKeyToCode(k.sym, k.mod);
    if (!code) return false;  // printable keys arrive as text input
    keypadText_ = driver::charOf(code) >= '0' && driver::charOf(code) <= '9';
    out = {InputKind::Key, code};
    return true;
  }

  int toX(int x) const { return std::clamp(x / scaleX_, 0, width_ - 1); }
  int toY(int y) const { return std::clamp(y / scaleY_, 0, height_ - 1); }

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_;
  int width_, height_, scaleX_, scaleY_;
  std::vector<uint32_t> rgb_;
  bool altAlone_ = false;
  bool keypadText_ = false;
};

}  // namespace

driver::KeyCode sdlKeyToCode(int32_t sym, uint16_t mod) {
  bool shift = mod & KMOD_SHIFT, ctrl = mod & KMOD_CTRL, alt = mod & KMOD_ALT;
  // The keypad's arrow digits: with Num Lock their own codes (the BIOS
  // scan code and the digit), without it the arrows.
  struct KeypadKey {
    SDL_Keycode sym;
    KeyCode numLock, arrow;
  };
  static constexpr KeypadKey kKeypad[] = {{SDLK_KP_8, 0x4838, 0x4800}, {SDLK_KP_2, 0x5032, 0x5000},
                                          {SDLK_KP_4, 0x4B34, 0x4B00}, {SDLK_KP_6, 0x4D36, 0x4D00}};
  for (const KeypadKey& k : kKeypad)
    if (k.sym == sym && !ctrl && !alt) return (mod & KMOD_NUM) ? k.numLock : k.arrow;
  for (const SpecialKey& s : kSpecialKeys)
    if (s.sym == sym) return alt ? s.alt : ctrl ? s.ctrl : shift ? s.shift : s.plain;
  if (sym >= SDLK_F1 && sym <= SDLK_F10) {
    using driver::KeyModifier;
    KeyModifier with = alt ? KeyModifier::Alt : ctrl ? KeyModifier::Ctrl : shift ? KeyModifier::Shift : KeyModifier::None;
    return driver::functionKey(int(sym - SDLK_F1) + 1, with);
  }
  if (sym >= SDLK_a && sym <= SDLK_z && (ctrl || alt)) {
    char letter = char('a' + (sym - SDLK_a));
    return ctrl ? driver::ctrlLetter(letter) : driver::altLetter(letter);
  }
  return 0;
}

std::unique_ptr<driver::Presenter> openSdlWindow(int width, int height, std::string* error) {
  auto fail = [&](const char* what) -> std::unique_ptr<driver::Presenter> {
    if (error) *error = std::string(what) + ": " + SDL_GetError();
    return nullptr;
  };
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("no display");
  // SDL falls back to drivers that show nothing when no display is there;
  // those count only when asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
      !(asked && SDL_strcasecmp(asked, driver) == 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (error) *error = "no display";
    return nullptr;
  }
  // An integer scale on each axis, chosen so the whole screen shows at about 4:3.
  SDL_Rect usable{0, 0, 1280, 960};
  SDL_GetDisplayUsableBounds(0, &usable);
  int best = 1;
  for (int s = 1; s <= 8; ++s) {
    int sy = std::max(1, int(std::lround(double(s) * width * 3 / 4 / height)));
    if (width * s <= usable.w && height * sy <= usable.h) best = s;
  }
  int scaleX = best, scaleY = std::max(1, int(std::lround(double(best) * width * 3 / 4 / height)));
  SDL_Window* window = SDL_CreateWindow("Tallyvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * scaleX,
                                        height * scaleY, 0);
  if (!window) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return fail("cannot open a window");
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  SDL_Texture* texture =
      renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height) : nullptr;
  if (!texture) {
    if (renderer) SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return fail("cannot draw in the window");
  }
  SDL_ShowCursor(SDL_ENABLE);
  SDL_StartTextInput();
  return std::make_unique<SdlWindow>(window, renderer, texture, width, height, scaleX, scaleY);
}

}  // namespace tv::frontends

// Every SDL call of the program.
#include "frontends/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/glyphs.h"
#include "driver/keys.h"
#include "driver/transliterate.h"
#include "driver/utf8.h"
#include "frontends/presenters.h"
#include "frontends/window_settings.h"

namespace tv::frontends {
namespace sdl_detail {
// Whether a window manager carries out full screen (sdl_window_x11.cpp).
bool fullscreenIsManaged(SDL_Window* window);
}  // namespace sdl_detail

namespace {

using driver::InputEvent;
using driver::InputKind;
using driver::KeyCode;

// BIOS scan codes of the keys that carry no character, and their Ctrl forms.
struct SpecialKey {
  // sdlKeyToCode() finds the row by sym and picks one column: alt before ctrl before shift.
  SDL_Keycode sym;
  KeyCode plain, shift, ctrl, alt;
};
constexpr SpecialKey kSpecialKeys[] = {
    {SDLK_UP, 0x4800, 0x4800, 0x8D00, 0x9800},
    {SDLK_DOWN, 0x5000, 0x5000, 0x9100, 0xA000},
    {SDLK_LEFT, 0x4B00, 0x4B00, 0x7300, 0x9B00},
    {SDLK_RIGHT, 0x4D00, 0x4D00, 0x7400, 0x9D00},
    {SDLK_HOME, 0x4700, 0x4700, 0x7700, 0x9700},
    {SDLK_END, 0x4F00, 0x4F00, 0x7500, 0x9F00},
    {SDLK_PAGEUP, 0x4900, 0x4900, 0x8400, 0x9900},
    {SDLK_PAGEDOWN, 0x5100, 0x5100, 0x7600, 0xA100},
    {SDLK_INSERT, 0x5200, driver::kKeyShiftIns, driver::kKeyCtrlIns, 0xA200},
    {SDLK_DELETE, 0x5300, driver::kKeyShiftDel, 0x9300, 0xA300},
    {SDLK_ESCAPE, 0x011B, 0x011B, 0x011B, 0x0100},
    {SDLK_RETURN, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {SDLK_KP_ENTER, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {SDLK_TAB, 0x0F09, 0x0F00, 0x9400, 0xA500},
    {SDLK_BACKSPACE, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
};

// The size the screen is shown at before scaling: 640 x 480 (4:3) for
// classic pixels, the framebuffer itself for square ones.
SDL_Point logicalSize(int w, int h, PixelShape shape) {
  // A framebuffer of 640 x 200 stays 640 x 200 when square and becomes 640 x 480 when classic.
  if (shape == PixelShape::Square) return {w, h};
  return {w, w * 3 / 4};
}

// The default window: the largest size of the logical shape inside nine
// tenths of the display's usable area, its height a whole multiple of the
// framebuffer's (rows stay even) unless that wastes a fifth of the room.
SDL_Point defaultWindowSize(SDL_Point logical, int fbHeight) {
  SDL_Rect usable{0, 0, 1280, 960};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 1280, 960};
  const int maxW = usable.w * 9 / 10, maxH = usable.h * 9 / 10;
  const double fit = std::min(double(maxW) / logical.x, double(maxH) / logical.y);
  const SDL_Point fitted{std::max(kMinWindowSide, int(logical.x * fit)),
                         std::max(kMinWindowSide, int(logical.y * fit))};
  SDL_Point whole{0, 0};
  for (int k = 1; k <= 16; ++k) {
    const int h = fbHeight * k;
    const int w = int(std::lround(double(h) * logical.x / logical.y));
    if (w > maxW || h > maxH) break;
    whole = {w, h};
  }
  return whole.y * 5 >= fitted.y * 4 ? whole : fitted;
}

class SdlWindow : public driver::Presenter {
 public:
  SdlWindow(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture, const SdlWindowOptions& o)
      : window_(window),
        renderer_(renderer),
        texture_(texture),
        width_(o.width),
        height_(o.height),
        settings_(o.settings),
        settingsPath_(o.settingsPath),
        remembered_(o.settings),
        rgb_(size_t(o.width) * size_t(o.height)) {
    applyShape();
    SDL_GetWindowSize(window_, &openedWidth_, &openedHeight_);
  }
  ~SdlWindow() override {
    // A size the user gave the window is kept for the next run.
    if (!ownFullscreen_ && !(SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED))) {
      int w = 0, h = 0;
      SDL_GetWindowSize(window_, &w, &h);
      if (w != openedWidth_ || h != openedHeight_) {
        settings_.width = std::clamp(w, kMinWindowSide, kMaxWindowSide);
        settings_.height = std::clamp(h, kMinWindowSide, kMaxWindowSide);
      }
    }
    if (audio_) SDL_CloseAudioDevice(audio_);
    if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (!settingsPath_.empty() && !(settings_ == remembered_)) writeWindowSettings(settingsPath_, settings_);
  }

  void present(const driver::Frame& f) override {
    // The texture and rgb_ have a fixed size, and render() reads exactly that many pixels from the
    // frame, so a frame of another size is dropped.
    if (f.widthPixels != width_ || f.heightPixels != height_) return;
    // Kept so that flash() can redraw without being handed a frame.
    last_ = f;
    render(f, false);
  }

  InputEvent nextInput(const driver::Frame& f, bool wait) override {
    for (;;) {
      if (stopRequested()) return {InputKind::Quit};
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
    // Only a pointer in the window is moved, and only when it is not at
    // that framebuffer pixel already.
    if (SDL_GetMouseFocus() != window_) return;
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    if (toX(mx) == x && toY(my) == y) return;
    // From framebuffer pixels to window points through the scaled picture.
    SDL_Rect r = pictureRect();
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    if (ow <= 0 || oh <= 0) return;
    const double px = r.x + (x + 0.5) * r.w / width_, py = r.y + (y + 0.5) * r.h / height_;
    const int wx = int(px * ww / ow), wy = int(py * wh / oh);
    echo_.warped(wx, wy, SDL_GetTicks());
    SDL_WarpMouseInWindow(window_, wx, wy);
  }

  void tone(int pitch, int durationMs) override {
    if (pitch <= 0 || durationMs <= 0) return;
    switch (settings_.tones) {
      case ToneMode::Off: return;
      case ToneMode::Visual: flash(); return;
      case ToneMode::Sound: break;
    }
    if (!openAudio()) return;
    // A new tone replaces what is still queued, so a burst of refusals does
    // not lag behind the screen.
    SDL_ClearQueuedAudio(audio_);
    const int samples = int(int64_t(audioSpec_.freq) * durationMs / 1000);
    const double halfPeriod = double(audioSpec_.freq) / (2.0 * std::clamp(pitch, 20, 20000));
    std::vector<int16_t> wave(size_t(std::max(0, samples)));
    for (size_t i = 0; i < wave.size(); ++i)
      wave[i] = (int64_t(double(i) / halfPeriod) % 2) ? -kToneAmplitude : kToneAmplitude;
    SDL_QueueAudio(audio_, wave.data(), Uint32(wave.size() * sizeof(int16_t)));
  }

  void setTitle(const std::string& title) override {
    // Setting the same title again changes nothing, so a note shown after it stays.
    if (title == title_) return;
    title_ = title;
    SDL_SetWindowTitle(window_, title.c_str());
  }

  // Shown after the title until the title next changes, unless the title
  // says it already.
  void note(const std::string& text) override {
    if (title_.find(text) != std::string::npos) return;
    SDL_SetWindowTitle(window_, (title_ + " - " + text).c_str());
  }

  std::string clipboardText() override {
    if (!SDL_HasClipboardText()) return {};
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    // SDL allocated the text, so it must be released with SDL_free().
    SDL_free(text);
    return out;
  }

  void setClipboardText(const std::string& utf8) override { SDL_SetClipboardText(utf8.c_str()); }

  sdl_testing::WindowLook look() const {
    sdl_testing::WindowLook l;
    SDL_GetWindowSize(window_, &l.width, &l.height);
    l.fullscreen = ownFullscreen_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    l.title = SDL_GetWindowTitle(window_);
    const SDL_Rect r = pictureRect();
    l.pictureX = r.x, l.pictureY = r.y, l.pictureWidth = r.w, l.pictureHeight = r.h;
    l.flashes = flashes_;
    return l;
  }
  void resize(int w, int h) { SDL_SetWindowSize(window_, w, h); }

 private:
  static constexpr int16_t kToneAmplitude = 6000;

  // Opens the device on the first tone that needs it. A failure is remembered, so later tones
  // return at once instead of trying again.
  bool openAudio() {
    if (audio_ || audioFailed_) return audio_ != 0;
    // No audio device is not an error: tones are then silent.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      audioFailed_ = true;
      return false;
    }
    // Set before the device is opened, so the destructor shuts the subsystem down even when that
    // fails.
    audioStarted_ = true;
    SDL_AudioSpec want{};
    want.freq = 22050;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    // With no changes allowed, SDL converts for the hardware itself and tone() can go on writing
    // 16-bit mono. No callback is set in want, which SDL_QueueAudio() requires.
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &audioSpec_, 0);
    if (!audio_) {
      audioFailed_ = true;
      return false;
    }
    // SDL opens devices paused; without this the queue would not play.
    SDL_PauseAudioDevice(audio_, 0);
    return true;
  }

  // The visual bell: the menu bar shown inverted for a moment.
  void flash() {
    // Before the first frame has been presented there is nothing to invert.
    if (!last_.pixels) return;
    ++flashes_;
    render(last_, true);
    // Blocks the caller for the length of the flash, so the second render() restores the picture
    // before tone() returns.
    SDL_Delay(90);
    render(last_, false);
  }

  void applyShape() {
    const SDL_Point l = logicalSize(width_, height_, settings_.pixels);
    logicalW_ = l.x;
    logicalH_ = l.y;
  }

  // Where the picture goes in the renderer's output: the largest rectangle
  // of the logical shape, centred.
  SDL_Rect pictureRect() const {
    // For a 640 x 480 shape in a 1600 x 960 output the factor is min(2.5, 2) = 2: the picture is
    // 1280 x 960 with bars of 160 at the left and right. Sides are at least 1 because
    // toFramebuffer() divides by them.
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    if (ow <= 0 || oh <= 0) return {0, 0, width_, height_};
    const double f = std::min(double(ow) / logicalW_, double(oh) / logicalH_);
    const int w = std::max(1, int(logicalW_ * f)), h = std::max(1, int(logicalH_ * f));
    return {(ow - w) / 2, (oh - h) / 2, w, h};
  }

  void render(const driver::Frame& f, bool invertBar) {
    // The mask keeps the index within the 16 colours, and the top byte makes the pixel opaque. The
    // frame must have the window's framebuffer size, which present() checks.
    for (size_t i = 0; i < rgb_.size(); ++i) rgb_[i] = 0xFF000000u | f.paletteRgb[f.pixels[i] & 15];
    // The top eight pixel rows are one text row. The mask leaves the alpha byte alone and turns
    // 0x0000AA into 0xFFFF55.
    if (invertBar)
      for (size_t i = 0; i < std::min(rgb_.size(), size_t(width_) * 8); ++i) rgb_[i] ^= 0x00FFFFFFu;
    SDL_UpdateTexture(texture_, nullptr, rgb_.data(), width_ * 4);
    // Black for the bars that the picture leaves uncovered.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const SDL_Rect r = pictureRect();
    SDL_RenderCopy(renderer_, texture_, nullptr, &r);
    SDL_RenderPresent(renderer_);
  }

  // With a window manager (or no X at all) SDL's full screen; on an X
  // display without one nobody would carry that out and SDL would go on
  // drawing for a size the window never took, so the window is moved over
  // the display itself, and put back.
  void toggleFullscreen() {
    if (ownFullscreen_) {
      ownFullscreen_ = false;
      SDL_SetWindowBordered(window_, SDL_TRUE);
      SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
      SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    } else if (const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
               full || sdl_detail::fullscreenIsManaged(window_)) {
      SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
      SDL_Rect bounds{0, 0, 0, 0};
      if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds) != 0) return;
      SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
      SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
      ownFullscreen_ = true;
      SDL_SetWindowBordered(window_, SDL_FALSE);
      SDL_SetWindowPosition(window_, bounds.x, bounds.y);
      SDL_SetWindowSize(window_, bounds.w, bounds.h);
    }
    if (last_.pixels) render(last_, false);
  }

  bool translate(const SDL_Event& e, const driver::Frame& f, InputEvent& out) {
    switch (e.type) {
      case SDL_QUIT: out.kind = InputKind::Quit; return true;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) present(f);
        return false;
      case SDL_KEYDOWN:
        if (e.key.repeat && isWindowKey(e.key.keysym)) return false;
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
        // One the code page lacks is typed as its nearest form, whose
        // further characters come as text events of their own.
        size_t at = 0;
        const std::string typed = driver::cp437Typed(driver::decodeUtf8(t, at));
        if (typed.empty()) return false;
        if (typed.size() > 1) {
          SDL_Event more{};
          more.type = SDL_TEXTINPUT;
          more.text.windowID = e.text.windowID;
          const std::string rest = driver::utf8FromCp437(typed.substr(1));
          rest.copy(more.text.text, std::min(rest.size(), sizeof more.text.text - 1));
          SDL_PushEvent(&more);
        }
        out = {InputKind::Key, driver::keyForCharacter(uint8_t(typed[0]))};
        return true;
      }
      case SDL_MOUSEMOTION:
        if (echo_.isEcho(e.motion.x, e.motion.y, SDL_GetTicks())) return false;  // our own warp
        out = {InputKind::MouseMove, 0, toX(e.motion.x), toY(e.motion.y)};
        return true;
      case SDL_MOUSEWHEEL: {
        const int steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (steps == 0) return false;
        out = {steps > 0 ? InputKind::WheelUp : InputKind::WheelDown};
        return true;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT) return false;
        altAlone_ = false;
        out = {e.type == SDL_MOUSEBUTTONDOWN ? InputKind::MousePress : InputKind::MouseRelease, 0, toX(e.button.x),
               toY(e.button.y), uint8_t(e.button.button == SDL_BUTTON_LEFT ? 1 : 2)};
        return true;
      default: return false;
    }
  }

  static bool isWindowKey(const SDL_Keysym& k) {
    return k.sym == SDLK_F11 || ((k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) && (k.mod & KMOD_ALT));
  }

  bool keyDown(const SDL_Keysym& k, InputEvent& out) {
    // Nothing is reported yet: whether Alt stands alone is known only when it is released.
    if (k.sym == SDLK_LALT || k.sym == SDLK_RALT) {
      altAlone_ = true;
      return false;
    }
    altAlone_ = false;
    // The window's own keys: never seen by the program.
    if (isWindowKey(k)) {
      toggleFullscreen();
      return false;
    }
    KeyCode code = sdlKeyToCode(k.sym, k.mod);
    if (!code) return false;  // printable keys arrive as text input
    // Keypad 8 with Num Lock gives 0x4838, which holds the digit itself. SDL sends the same digit
    // as text afterwards, and this flag makes translate() skip it.
    keypadText_ = driver::charOf(code) >= '0' && driver::charOf(code) <= '9';
    out = {InputKind::Key, code};
    return true;
  }

  // Window points to framebuffer pixels, through the scaled picture.
  int toX(int x) const { return toFramebuffer(x, true); }
  int toY(int y) const { return toFramebuffer(y, false); }
  // Goes from points to output pixels, then to a fraction of the picture, then to a pixel. With
  // 800 points, an output of 1600 and a picture 1280 wide starting at 160, point 400 is output
  // 800, fraction 0.5 and pixel 320 of 640. Places in the bars are clamped to the nearest edge.
  int toFramebuffer(int v, bool horizontal) const {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    const SDL_Rect r = pictureRect();
    const double output = horizontal ? (ww > 0 ? double(v) * ow / ww : v) : (wh > 0 ? double(v) * oh / wh : v);
    const double rel = horizontal ? (output - r.x) / r.w : (output - r.y) / r.h;
    const int size = horizontal ? width_ : height_;
    return std::clamp(int(std::floor(rel * size)), 0, size - 1);
  }

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_;
  int width_, height_;
  int logicalW_ = 0, logicalH_ = 0;
  int openedWidth_ = 0, openedHeight_ = 0;
  WindowSettings settings_;
  std::string settingsPath_;
  WindowSettings remembered_;  // as read: written back only when changed
  std::vector<uint32_t> rgb_;
  driver::Frame last_{};
  std::string title_;
  bool altAlone_ = false;
  bool keypadText_ = false;
  WarpEcho echo_;
  bool ownFullscreen_ = false;
  SDL_Rect windowed_{0, 0, 0, 0};  // where the window was before its own full screen
  int flashes_ = 0;
  SDL_AudioDeviceID audio_ = 0;
  SDL_AudioSpec audioSpec_{};
  bool audioStarted_ = false, audioFailed_ = false;
};

}  // namespace

void WarpEcho::warped(int x, int y, uint32_t nowMs) {
  if (count_ == targets_.size()) {
    std::move(targets_.begin() + 1, targets_.end(), targets_.begin());
    --count_;
  }
  targets_[count_++] = {x, y, nowMs};
}

bool WarpEcho::isEcho(int x, int y, uint32_t nowMs) {
  // Those whose answer is overdue never come (a warp to where the pointer
  // already was is not answered).
  size_t kept = 0;
  for (size_t i = 0; i < count_; ++i)
    if (nowMs - targets_[i].atMs < kWarpEchoMs) targets_[kept++] = targets_[i];
  count_ = kept;
  for (size_t i = 0; i < count_; ++i) {
    if (targets_[i].x != x || targets_[i].y != y) continue;
    std::move(targets_.begin() + ptrdiff_t(i) + 1, targets_.begin() + ptrdiff_t(count_), targets_.begin());
    count_ -= i + 1;
    return true;
  }
  return false;
}

namespace sdl_testing {

// A presenter of another class gives a default WindowLook.
WindowLook look(driver::Presenter& window) {
  auto* w = dynamic_cast<SdlWindow*>(&window);
  return w ? w->look() : WindowLook{};
}

void resize(driver::Presenter& window, int width, int height) {
  if (auto* w = dynamic_cast<SdlWindow*>(&window)) w->resize(width, height);
}

// Queues a press and a release but no text event, so a plain letter pushed this way yields no key
// to the program.
void pushKey(int32_t sym, uint16_t mod) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
  e.type = SDL_KEYUP;
  SDL_PushEvent(&e);
}

void pushWheel(int steps) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = steps;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  SDL_PushEvent(&e);
}

// x and y are window points, which translate() converts to framebuffer pixels like those of a real
// click.
void pushClick(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
  e.type = SDL_MOUSEBUTTONUP;
  SDL_PushEvent(&e);
}

void pushMotion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
}

void pointerAt(int& x, int& y) { SDL_GetMouseState(&x, &y); }

}  // namespace sdl_testing

driver::KeyCode sdlKeyToCode(int32_t sym, uint16_t mod) {
  bool shift = mod & KMOD_SHIFT, ctrl = mod & KMOD_CTRL, alt = mod & KMOD_ALT;
  // The keypad's arrow digits: with Num Lock their own codes (the BIOS
  // scan code and the digit), without it the arrows.
  struct KeypadKey {
    SDL_Keycode sym;
    KeyCode numLock, arrow;
  };
  static constexpr KeypadKey kKeypad[] = {{SDLK_KP_8, 0x4838, 0x4800},
                                          {SDLK_KP_2, 0x5032, 0x5000},
                                          {SDLK_KP_4, 0x4B34, 0x4B00},
                                          {SDLK_KP_6, 0x4D36, 0x4D00}};
  for (const KeypadKey& k : kKeypad)
    if (k.sym == sym && !ctrl && !alt) return (mod & KMOD_NUM) ? k.numLock : k.arrow;
  for (const SpecialKey& s : kSpecialKeys)
    if (s.sym == sym) return alt ? s.alt : ctrl ? s.ctrl : shift ? s.shift : s.plain;
  if (sym >= SDLK_F1 && sym <= SDLK_F10) {
    using driver::KeyModifier;
    KeyModifier with = alt     ? KeyModifier::Alt
                       : ctrl  ? KeyModifier::Ctrl
                       : shift ? KeyModifier::Shift
                               : KeyModifier::None;
    return driver::functionKey(int(sym - SDLK_F1) + 1, with);
  }
  if (sym >= SDLK_a && sym <= SDLK_z && (ctrl || alt)) {
    char letter = char('a' + (sym - SDLK_a));
    return ctrl ? driver::ctrlLetter(letter) : driver::altLetter(letter);
  }
  return 0;
}

std::unique_ptr<driver::Presenter> openSdlWindow(const SdlWindowOptions& options, std::string* error) {
  auto fail = [&](const char* what) -> std::unique_ptr<driver::Presenter> {
    if (error) *error = std::string(what) + ": " + SDL_GetError();
    return nullptr;
  };
  // Without a display server to talk to SDL has nothing to open (and its
  // probes would only print their own complaints).
  auto named = [](const char* name) {
    const char* v = SDL_getenv(name);
    return v && *v;
  };
  if (!named("DISPLAY") && !named("WAYLAND_DISPLAY") && !named("SDL_VIDEODRIVER")) {
    if (error) *error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return nullptr;
  }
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
  const int width = options.width, height = options.height;
  // The size it last had, unless the display is now too small for it.
  SDL_Point size{options.settings.width, options.settings.height};
  SDL_Rect usable{0, 0, kMaxWindowSide, kMaxWindowSide};
  SDL_GetDisplayUsableBounds(0, &usable);
  if (size.x <= 0 || size.y <= 0 || size.x > usable.w || size.y > usable.h)
    size = defaultWindowSize(logicalSize(width, height, options.settings.pixels), height);
  SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x,
                                        size.y, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return fail("cannot open a window");
  }
  SDL_SetWindowMinimumSize(window, kMinWindowSide, kMinWindowSide);
  // Crisp pixels: nearest scaling, never a blur.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  SDL_Texture* texture =
      renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height)
               : nullptr;
  if (!texture) {
    if (renderer) SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return fail("cannot draw in the window");
  }
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  SDL_ShowCursor(SDL_ENABLE);
  SDL_StartTextInput();
  return std::make_unique<SdlWindow>(window, renderer, texture, options);
}

}  // namespace tv::frontends

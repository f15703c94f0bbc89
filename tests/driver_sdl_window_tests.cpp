// The SDL window without a display: SDL's "dummy" video driver, and its
// "disk" audio driver, which writes what would be played to a file.
#include <SDL_keycode.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include "driver/screen.h"
#include "frontends/sdl_window.h"
#include "frontends/window_settings.h"

namespace tv::frontends {
namespace {

namespace fs = std::filesystem;

class SdlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("tvsdl" + std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir / "audio.raw").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    if (!HasFailure()) fs::remove_all(dir);
  }

  std::unique_ptr<driver::Presenter> open(WindowSettings settings = {}) {
    SdlWindowOptions o;
    o.height = screen.frame().heightPixels;
    o.settings = settings;
    o.settingsPath = (dir / "window.conf").string();
    std::string error;
    auto w = openSdlWindow(o, &error);
    EXPECT_NE(w, nullptr) << error;
    return w;
  }

  // The samples the disk driver wrote (16-bit mono), not counting silence.
  struct Heard {
    size_t samples = 0;  // non-silent ones
    int signChanges = 0;
  };
  Heard heard() {
    std::ifstream in(dir / "audio.raw", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string raw = s.str();
    Heard h;
    int last = 0;
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
      const int16_t v = int16_t(uint8_t(raw[i]) | uint8_t(raw[i + 1]) << 8);
      if (v == 0) continue;
      ++h.samples;
      const int sign = v > 0 ? 1 : -1;
      if (last && sign != last) ++h.signChanges;
      last = sign;
    }
    return h;
  }

  static void wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  // The disk driver writes in real time, and a busy machine runs it late:
  // wait until at least `samples` were heard and no more have come for a
  // quarter of a second, giving up after ten seconds.
  void waitToHear(size_t samples) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    size_t last = heard().samples;
    auto lastChange = Clock::now();
    while (Clock::now() < deadline) {
      wait(20);
      const size_t now = heard().samples;
      if (now != last) {
        last = now;
        lastChange = Clock::now();
      } else if (now >= samples && Clock::now() - lastChange >= std::chrono::milliseconds(250)) {
        return;
      }
    }
  }

  driver::Screen screen;
  fs::path dir;
};

TEST_F(SdlWindowTest, AToneIsASquareWaveOfItsPitchAndLength) {
  {
    auto w = open();
    ASSERT_NE(w, nullptr);
    w->tone(1000, 200);
    waitToHear(4000);
  }
  const Heard h = heard();
  // 200 ms at 22050 samples a second, give or take the driver's buffer.
  EXPECT_GT(h.samples, 4000u);
  EXPECT_LT(h.samples, 5000u);
  const double hertz = h.signChanges / 2.0 / (double(h.samples) / 22050);
  EXPECT_NEAR(hertz, 1000, 60);
}

TEST_F(SdlWindowTest, ANewToneCutsOffTheOneStillQueued) {
  {
    auto w = open();
    ASSERT_NE(w, nullptr);
    w->tone(300, 3000);
    w->tone(1000, 100);
    waitToHear(2000);
  }
  // Far less than the three seconds of the first tone.
  EXPECT_LT(heard().samples, size_t(22050 / 2));
  EXPECT_GT(heard().samples, 2000u);
}

TEST_F(SdlWindowTest, TonesOffOrVisualPlayNothing) {
  for (ToneMode mode : {ToneMode::Off, ToneMode::Visual}) {
    SCOPED_TRACE(std::string(nameOf(mode)));
    WindowSettings s;
    s.tones = mode;
    {
      auto w = open(s);
      ASSERT_NE(w, nullptr);
      w->present(screen.frame());
      w->tone(880, 100);
      // The visual bell flashes the menu bar once.
      EXPECT_EQ(sdl_testing::look(*w).flashes, mode == ToneMode::Visual ? 1 : 0);
      wait(200);
    }
    EXPECT_EQ(heard().samples, 0u);
  }
}

TEST_F(SdlWindowTest, TheScreenKeepsItsShapeInAResizedWindow) {
  struct Case {
    PixelShape shape;
    double aspect;  // width / height of the picture
  } cases[] = {{PixelShape::Classic, 4.0 / 3}, {PixelShape::Square, 640.0 / 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(nameOf(c.shape)));
    WindowSettings s;
    s.pixels = c.shape;
    auto w = open(s);
    ASSERT_NE(w, nullptr);
    w->present(screen.frame());
    sdl_testing::WindowLook first = sdl_testing::look(*w);
    // The default size has the screen's shape, larger than the screen itself.
    EXPECT_NEAR(double(first.width) / first.height, c.aspect, 0.02);
    EXPECT_GT(first.width, 640);
    sdl_testing::resize(*w, 1000, 500);
    EXPECT_EQ(w->nextInput(screen.frame(), false).kind, driver::InputKind::None);
    const sdl_testing::WindowLook l = sdl_testing::look(*w);
    ASSERT_EQ(l.width, 1000);
    ASSERT_EQ(l.height, 500);
    EXPECT_NEAR(double(l.pictureWidth) / l.pictureHeight, c.aspect, 0.01);
    EXPECT_TRUE(l.pictureWidth == 1000 || l.pictureHeight == 500);
    EXPECT_EQ(l.pictureX, (1000 - l.pictureWidth) / 2);
    EXPECT_EQ(l.pictureY, (500 - l.pictureHeight) / 2);
    // A click lands on the framebuffer pixel under it.
    sdl_testing::pushClick(l.pictureX + l.pictureWidth * 3 / 4, l.pictureY + l.pictureHeight / 2);
    const driver::InputEvent press = w->nextInput(screen.frame(), true);
    EXPECT_EQ(press.kind, driver::InputKind::MousePress);
    EXPECT_NEAR(press.xPixels, 480, 1);
    EXPECT_NEAR(press.yPixels, 100, 1);
    EXPECT_EQ(w->nextInput(screen.frame(), true).kind, driver::InputKind::MouseRelease);
    // The wheel, a step each way.
    sdl_testing::pushWheel(1);
    EXPECT_EQ(w->nextInput(screen.frame(), true).kind, driver::InputKind::WheelUp);
    sdl_testing::pushWheel(-1);
    EXPECT_EQ(w->nextInput(screen.frame(), true).kind, driver::InputKind::WheelDown);
  }
}

TEST_F(SdlWindowTest, FullscreenKeysTitleAndTheRememberedSize) {
  {
    auto w = open();
    ASSERT_NE(w, nullptr);
    w->present(screen.frame());
    w->setTitle("Tallyvane - SAMPLE.TYF - card 2 of 40");
    EXPECT_EQ(sdl_testing::look(*w).title, "Tallyvane - SAMPLE.TYF - card 2 of 40");
    // A note joins the title until the title changes; one it already says is not repeated.
    w->note("printing to /tmp/TALLYV.PRN");
    EXPECT_EQ(sdl_testing::look(*w).title, "Tallyvane - SAMPLE.TYF - card 2 of 40 - printing to /tmp/TALLYV.PRN");
    w->setTitle("Tallyvane - B.TYF: not found");
    w->note("B.TYF: not found");
    EXPECT_EQ(sdl_testing::look(*w).title, "Tallyvane - B.TYF: not found");
    // Alt+Enter and F11 belong to the window: the program sees neither.
    for (auto [sym, mod] : {std::pair{SDLK_RETURN, uint16_t(KMOD_LALT)}, std::pair{SDLK_F11, uint16_t(0)}}) {
      const bool before = sdl_testing::look(*w).fullscreen;
      sdl_testing::pushKey(sym, mod);
      EXPECT_EQ(w->nextInput(screen.frame(), false).kind, driver::InputKind::None);
      EXPECT_NE(sdl_testing::look(*w).fullscreen, before) << sym;
    }
    sdl_testing::pushKey(SDLK_F10, 0);
    EXPECT_EQ(w->nextInput(screen.frame(), false).key, driver::functionKey(10));
    sdl_testing::resize(*w, 900, 700);
    w->nextInput(screen.frame(), false);
  }
  const WindowSettings kept = readWindowSettings((dir / "window.conf").string());
  EXPECT_EQ(kept.width, 900);
  EXPECT_EQ(kept.height, 700);
  // And the next window opens at that size.
  auto again = open(kept);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(sdl_testing::look(*again).width, 900);
  EXPECT_EQ(sdl_testing::look(*again).height, 700);
  again.reset();
  // A size the display can no longer hold gives way to the default.
  WindowSettings huge;
  huge.width = 9000, huge.height = 7000;
  auto fitted = open(huge);
  ASSERT_NE(fitted, nullptr);
  EXPECT_LT(sdl_testing::look(*fitted).width, 9000);
}

// A warp's answer is the program's own motion; the user's pass, before and
// after it, and a warp unanswered for long is forgotten.
TEST(WarpEcho, OnlyTheAnswerToAWarpIsDropped) {
  struct Step {
    bool warp;  // a warp to (x, y), else a motion there
    int x, y;
    uint32_t ms;
    bool echo;  // for a motion: dropped as a warp's answer
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"answered", {{true, 10, 20, 0, false}, {false, 10, 20, 5, true}, {false, 10, 20, 6, false}}},
      {"the user moved first", {{true, 10, 20, 0, false}, {false, 3, 4, 1, false}, {false, 10, 20, 2, true}}},
      {"answers after the next warp",
       {{true, 10, 20, 0, false},
        {true, 18, 20, 1, false},
        {false, 10, 20, 2, true},
        {false, 18, 20, 3, true},
        {false, 17, 20, 4, false}}},
      {"a later answer forgets the earlier",
       {{true, 10, 20, 0, false}, {true, 18, 20, 1, false}, {false, 18, 20, 2, true}, {false, 10, 20, 3, false}}},
      {"one pixel off is the user", {{true, 10, 20, 0, false}, {false, 11, 20, 1, false}}},
      {"overdue", {{true, 10, 20, 0, false}, {false, 10, 20, WarpEcho::kWarpEchoMs, false}}},
      {"no warp", {{false, 0, 0, 0, false}}},
  };
  for (const Case& c : cases) {
    WarpEcho e;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      if (s.warp) e.warped(s.x, s.y, s.ms);
      else EXPECT_EQ(e.isEcho(s.x, s.y, s.ms), s.echo) << c.what << ", step " << i;
    }
  }
  // More warps than it keeps: the oldest go first.
  WarpEcho many;
  for (int i = 0; i < 20; ++i) many.warped(i, 0, 0);
  EXPECT_FALSE(many.isEcho(0, 0, 1));
  EXPECT_TRUE(many.isEcho(19, 0, 1));
  EXPECT_FALSE(many.pending());
}

TEST(WindowSettings, ReadAsOutsideInputAndWrittenWhole) {
  struct Case {
    const char* what;
    const char* text;
    WindowSettings expected;
  } cases[] = {
      {"empty", "", {}},
      {"all set",
       "tones=visual\npixels=square\nwidth=800\nheight=600\n",
       {ToneMode::Visual, PixelShape::Square, 800, 600}},
      {"spaces, CR LF and comments",
       "# mine\r\n tones = off \r\npixels=classic\r\n",
       {ToneMode::Off, PixelShape::Classic, 0, 0}},
      {"unknown keys and values", "tones=loud\ncolour=red\npixels=round\n=\nwidth\n", {}},
      {"a size out of range or half given", "width=20\nheight=600\n", {}},
      {"a number with junk", "width=800x\nheight=600\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseWindowSettings(c.text), c.expected) << c.what;
  // Past 4 KiB nothing is read.
  EXPECT_EQ(parseWindowSettings(std::string(5000, '#') + "\ntones=off\n").tones, ToneMode::Sound);

  const fs::path dir = fs::temp_directory_path() / ("tvws" + std::to_string(getpid()));
  fs::remove_all(dir);
  const std::string file = (dir / "deeper" / "window.conf").string();
  const WindowSettings s{ToneMode::Off, PixelShape::Square, 1024, 640};
  ASSERT_TRUE(writeWindowSettings(file, s));
  EXPECT_EQ(readWindowSettings(file), s);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "deeper"), fs::directory_iterator()), 1);  // no leftovers
  EXPECT_EQ(readWindowSettings((dir / "missing.conf").string()), WindowSettings{});
  // A folder where the file should go: refused, nothing else touched.
  fs::create_directories(dir / "taken" / "window.conf");
  EXPECT_FALSE(writeWindowSettings((dir / "taken" / "window.conf").string(), s));
  // The lines the shell keeps in the file stay when the window writes its own.
  const std::string shared = (dir / "shared.conf").string();
  {
    std::ofstream out(shared);
    out << "tones=visual\nfold-accents=on\nlist-columns /a/B.TYF=2,0\n";
  }
  ASSERT_TRUE(writeWindowSettings(shared, s));
  EXPECT_EQ(readWindowSettings(shared), s);
  std::ifstream in(shared);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("fold-accents=on\n"), std::string::npos) << text;
  EXPECT_NE(text.find("list-columns /a/B.TYF=2,0\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("visual"), std::string::npos) << text;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tv::frontends

// The program in a real window under a virtual X display, used as a user
// would: a card designed with the mouse, the marking left idle, the window
// resized and switched to full screen with and without a window manager,
// and the dialogs clicked through.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "cards/card_record.h"
#include "data/command_table.h"
#include "platform/arena.h"
#include "store/cardfile.h"
#include "tests/support/e2e.h"
#include "tests/support/fixture_cardfiles.h"
#include "tests/window/window_harness.h"

namespace {

namespace fs = std::filesystem;
namespace fx = tv::testsupport;
namespace xw = tv::testsupport::window;
using fx::contains;

std::string click(int column, int row) {
  return "click " + std::to_string(column * 8 + 4) + " " + std::to_string(row * 8 + 4) + "\n";
}
// A press on one cell, the pointer carried to another and released there.
std::string drag(int fromColumn, int fromRow, int toColumn, int toRow) {
  const std::string to = std::to_string(toColumn * 8 + 3) + " " + std::to_string(toRow * 8 + 3) + "\n";
  return "press " + std::to_string(fromColumn * 8) + " " + std::to_string(fromRow * 8) + "\nmove " + to + "release " +
         to;
}
std::string keys(const std::string& name, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += "key " + name + "\n";
  return s;
}

class WindowTest : public fx::EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    if (!x.start()) GTEST_SKIP() << "no real-window tests: " << x.whyNot();
  }
  xw::VirtualDisplay x;
};

// Where each object of a stored design stands, in cells from the card origin.
struct Placed {
  std::string name;
  int column = 0, row = 0, width = 0;
  bool operator==(const Placed&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Placed& p) {
  return o << p.name << " at " << p.column << "," << p.row << " width " << p.width;
}
std::optional<std::vector<Placed>> placesIn(const std::string& path) {
  tv::platform::Arena arena(size_t(4) << 20);
  tv::store::CardfileHandle h;
  if (tv::store::OpenCardfile(tv::store::OpenMode::kOpenWithDesign, h, path, arena, tv::platform::kNoRef) !=
      tv::store::OpenResult::kSuccess)
    return std::nullopt;
  std::vector<Placed> out;
  for (const tv::cards::CardObject o : tv::cards::cardInArena(arena, h.cardInUse).objects())
    out.push_back({std::string(o.name()), o.column(), o.row(), o.width()});
  tv::store::closeUnchecked(h);
  return out;
}

TEST_F(WindowTest, ACardDesignedWithTheMouseLandsWhereTheDragsWentAndIdleMarkingCostsNothing) {
  ASSERT_TRUE(x.startWindowManager());
  xw::ProgramWindow w(x);
  ASSERT_TRUE(w.start({}, inRun(""))) << fx::readText(inRun("window.log"));
  const std::string add = click(69, 10), displayContinue = click(28, 19);
  // Past the welcome, CardFiles, New CardFile, the name, Continue.
  w.play(click(42, 18) + click(37, 0) + click(32, 3) + "type CLICKS\n" + click(12, 19));
  // A Text: its dialog, then the marking starts. Left alone there with the
  // pointer over the design area, the program waits and leaves the pointer.
  w.play(add + click(37, 9) + "type Title\n" + click(30, 21) + displayContinue);
  w.moveTo(200, 100);
  w.settle(1000);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  w.pointer(x0, y0);
  const long before = w.cpuTicks();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const double seconds = double(w.cpuTicks() - before) / double(sysconf(_SC_CLK_TCK));
  w.pointer(x1, y1);
  EXPECT_LT(seconds, 0.1) << "CPU time over 3 idle seconds while marking";
  std::cout << "CPU time over 3 idle seconds while marking: " << seconds << " s\n";
  EXPECT_EQ(x1, x0);
  EXPECT_EQ(y1, y0);
  w.play(drag(4, 9, 33, 9));  // cells 4 to 33 on row 9
  // A Number dragged into place.
  w.play(add + click(18, 9) + "type Count\n" + click(12, 21) + displayContinue + drag(40, 12, 49, 13));
  // A Number placed with the keys: each step moves the pointer along, and
  // that move is not taken for the user's.
  w.play(add + click(18, 9) + "type Total\n" + click(12, 21) + displayContinue);
  w.play(keys("Right", 15) + keys("Down", 2) + "key Enter\n" + keys("Right", 9) + "key Enter\n");
  // A Continue button put where it is clicked.
  w.play(add + click(37, 12) + "type Continue\n" + click(28, 21) + click(28, 15) + click(47, 15) +
         drag(30, 16, 30, 16));
  // Finish: the card's name, Continue, no arrows; then leave.
  w.play(click(69, 7) + "type Clicked\n" + click(28, 15) + click(46, 14));
  xw::writePng(w.shot(), path("finished.png"));
  w.play(fx::leaveScript());
  EXPECT_EQ(w.waitExit(60), 0) << fx::readText(inRun("window.log"));
  const auto placed = placesIn(inRun("CLICKS.TYF"));
  ASSERT_TRUE(placed);
  const std::vector<Placed> expected = {{"Title", 4 - 3, 9 - 4, 30},
                                        {"Count", 40 - 3, 12 - 4, 10},
                                        {"Total", 15, 2, 10},
                                        {"Continue", 30 - 3, 16 - 4, 0}};
  ASSERT_EQ(placed->size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    Placed got = (*placed)[i];
    if (expected[i].width == 0) got.width = 0;  // a button keeps its label's width
    EXPECT_EQ(got, expected[i]);
  }
}

// The window's picture is the headless screen scaled, however the window
// was sized or switched to full screen and back, with or without a window
// manager.
class WindowShapeTest : public WindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WindowShapeTest, ThePictureIsTheHeadlessScreenScaled) {
  fs::copy_file(fx::sampleCardfile(), inRun("SAMPLE.TYF"));
  fx::HeadlessOptions o;
  o.png = true;
  const fx::HeadlessRun headless = run({"SAMPLE.TYF"}, "key Enter\n", o);
  const fx::Image screen = fx::readPng(headless.pngPath);
  ASSERT_GT(screen.width, 0) << headless.stderrText;
  // Its own option folder: the headless run's choices do not carry over.
  setenv("XDG_CONFIG_HOME", path("window-config").c_str(), 1);
  if (GetParam()) { ASSERT_TRUE(x.startWindowManager()); }
  xw::ProgramWindow w(x);
  ASSERT_TRUE(w.start({"SAMPLE.TYF"}, inRun(""))) << fx::readText(inRun("window.log"));
  w.play("key Enter\n");
  auto expectScaled = [&](const std::string& when, int width, int height) {
    w.settle();
    int ww = 0, wh = 0;
    w.windowSize(ww, wh);
    if (width) {
      EXPECT_EQ(ww, width) << when;
      EXPECT_EQ(wh, height) << when;
    }
    EXPECT_GT(xw::matchScaled(w.shot(), screen), 0.99) << when << ", a window of " << ww << " x " << wh;
  };
  expectScaled("as opened", 0, 0);
  w.resize(1000, 500);
  expectScaled("resized", 1000, 500);
  for (const char* toggle : {"F11", "Alt+Enter"}) {
    w.key(toggle);
    expectScaled(std::string("full screen by ") + toggle, x.width(), x.height());
    w.key(toggle);
    expectScaled(std::string("back from full screen by ") + toggle, 1000, 500);
  }
  w.play(fx::leaveScript());
  EXPECT_EQ(w.waitExit(60), 0) << fx::readText(inRun("window.log"));
}

INSTANTIATE_TEST_SUITE_P(Manager, WindowShapeTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return i.param ? "WithAWindowManager" : "WithoutAWindowManager";
                         });

// The dialogs clicked through in the window: the link chooser's buttons,
// help's Contents and Index, the Sort Card's list. Each click acts at once,
// and the window shows what the headless program shows after the same input.
TEST_F(WindowTest, TheDialogsTakeOneClickAsHeadless) {
  fx::FixtureDesignOptions o;
  o.withLink = true;
  const auto ids = fx::makeCardfile(path("PEOPLE.TYF"), fx::fixtureDesign(o), {"Ann", "Bob", "Cy"});
  ASSERT_EQ(ids.size(), 3u);
  fs::copy_file(path("PEOPLE.TYF"), path("SAME.TYF"));
  fs::copy_file(fx::sampleCardfile(), inRun("SAMPLE.TYF"));
  const std::string edit = std::string(fx::kContinue) + fx::menuPick(tv::data::ShellCommand::EditCard);
  const std::string toQuestion = edit + "key Tab\nkey Enter\n";
  fx::HeadlessOptions png;
  png.png = true;
  // Where the buttons stand, read off the headless screens.
  auto at = [](const std::string& screen, const std::string& label) {
    const fx::CellAt c = fx::findOnScreen(screen, label);
    EXPECT_GE(c.row, 0) << label << "\n" << screen;
    return fx::clickCell({c.row, c.column + 1});
  };
  const fx::HeadlessRun look =
      run({path("SAME.TYF")}, toQuestion + "screen question.txt\nkey Enter\nscreen browse.txt\n");
  const std::string yes = at(shot(look, "question.txt"), " Yes");
  const std::string next = at(shot(look, "browse.txt"), "  Next"), accept = at(shot(look, "browse.txt"), " Accept");
  const std::string help = run({"SAMPLE.TYF"}, "key Enter\nkey F1\n").screenText;
  const std::string contents = at(help, "Table of Contents"), index = at(help, "Index");
  const std::string sortCard =
      run({"SAMPLE.TYF"}, "key Enter\n" + fx::menuPick(tv::data::ShellCommand::SortCardfile)).screenText;

  struct Case {
    const char* what;
    std::string cardfile, script;
  };
  const Case cases[] = {
      {"the link chooser", path("SAME.TYF"), toQuestion + yes + next},
      {"help's Contents, then Index", "SAMPLE.TYF", "key Enter\nkey F1\n" + contents + index},
      {"the Sort Card", "SAMPLE.TYF",
       "key Enter\n" + fx::menuPick(tv::data::ShellCommand::SortCardfile) + at(sortCard, "Last Name") +
           at(sortCard, "City")},
  };
  int n = 0;
  for (const Case& c : cases) {
    ++n;
    const fx::HeadlessRun headless = run({c.cardfile}, c.script, png);
    const fx::Image screen = fx::readPng(headless.pngPath);
    ASSERT_GT(screen.width, 0) << c.what << ": " << headless.stderrText;
    setenv("XDG_CONFIG_HOME", path("config" + std::to_string(n)).c_str(), 1);
    xw::ProgramWindow w(x);
    ASSERT_TRUE(w.start({c.cardfile}, inRun(""))) << c.what << ": " << fx::readText(inRun("window.log"));
    w.play(c.script);
    const xw::Shot shown = w.shot();
    EXPECT_GT(xw::matchScaled(shown, screen), 0.99) << c.what;
    if (HasFailure()) xw::writePng(shown, path("case" + std::to_string(n) + ".png"));
  }

  // The link chooser to the end in the window: Accept sets the link to Bob.
  xw::ProgramWindow w(x);
  setenv("XDG_CONFIG_HOME", path("config-link").c_str(), 1);
  ASSERT_TRUE(w.start({path("PEOPLE.TYF")}, inRun(""))) << fx::readText(inRun("window.log"));
  w.play(toQuestion + yes + next + accept + "key Tab\nkey Enter\n" + fx::leaveScript());
  EXPECT_EQ(w.waitExit(60), 0) << fx::readText(inRun("window.log"));
  const auto link = fx::readLink(path("PEOPLE.TYF"), 0);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->target, ids[1]);
}

}  // namespace

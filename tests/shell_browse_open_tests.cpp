// Opening and closing the user's cardfile, placing its card, and the arrow
// buttons, on a runtime without a display.
#include <filesystem>
#include <fstream>

#include "shell_browse_fixture.h"

namespace tv::shell::browse_test {
namespace {

TEST_F(BrowseTest, OpensWithItsOwnDesignOnTheFirstCardAndClosesClean) {
  fx::makeCardfile(path("PEOPLE.TYF"), fx::fixtureDesign(), {"Ann", "Bob", "Cy"});
  open(path("PEOPLE.TYF"));
  // The view is taken once and read again after the close, where it shows the changed state.
  data::ShellVariablesView v = vars();
  EXPECT_EQ(v.openResult(), store::resultByte(store::OpenResult::kSuccess));
  EXPECT_EQ(v.cardfileState(), 2);
  EXPECT_EQ(v.cardCount(), 3);
  EXPECT_EQ(v.cardNumber(), 1);
  EXPECT_EQ(currentName(), "Ann");
  EXPECT_EQ(currentDesign(rt).name(), "Fixture Card");

  CloseCurrentCardfile(rt);
  EXPECT_EQ(v.cardfileState(), 1);
  EXPECT_FALSE(handle.isOpen());
  EXPECT_FALSE(fs::exists(dir / "~LW~1"));
  EXPECT_EQ(fx::readCardNames(path("PEOPLE.TYF")), (Names{"Ann", "Bob", "Cy"}));
}

TEST_F(BrowseTest, AFailedOpenLeavesNoCardfileOpenAndTheOneBeforeClosed) {
  fx::makeCardfile(path("PEOPLE.TYF"), fx::fixtureDesign(), {"Ann"});
  // Each stream is a temporary, so the file is written and closed by the end of its statement,
  // before anything opens it.
  std::ofstream(path("NOTES.TYF")) << "plain notes";
  std::ofstream(path("SHORT.TYF")) << "TY";
  struct Case {
    const char* name;
    store::OpenResult result;
  };
  for (const Case& c :
       {Case{"MISSING.TYF", store::OpenResult::kNotFound}, Case{"NOTES.TYF", store::OpenResult::kNotCardfile},
        Case{"SHORT.TYF", store::OpenResult::kNotCardfile}}) {
    // A good cardfile is opened again in each round, so that every failure has an open one to
    // close.
    open(path("PEOPLE.TYF"));
    ASSERT_EQ(vars().cardfileState(), 2);
    open(path(c.name));
    EXPECT_EQ(vars().openResult(), store::resultByte(c.result)) << c.name;
    EXPECT_EQ(vars().cardfileState(), 1) << c.name;
    EXPECT_FALSE(handle.isOpen()) << c.name;
    EXPECT_FALSE(fs::exists(dir / "~LW~1")) << c.name;  // the first was closed properly
  }
}

TEST_F(BrowseTest, EachOpenResultHasItsMessage) {
  struct Case {
    store::OpenResult result;
    std::string_view message;
  };
  using R = store::OpenResult;
  // Four results share the general message: a design mismatch, a failed password, an existing file
  // and any other failure.
  for (const Case& c : {Case{R::kNotFound, kNotFoundMessage}, Case{R::kDiskFull, kDiskFullMessage},
                        Case{R::kNotCardfile, kNotCardfileMessage}, Case{R::kDesignMismatch, kNotRetrievedMessage},
                        Case{R::kNoMemory, kNoMemoryMessage}, Case{R::kPasswordFailed, kNotRetrievedMessage},
                        Case{R::kExists, kNotRetrievedMessage}, Case{R::kTableFileMissing, kTableFileMissingMessage},
                        Case{R::kOther, kNotRetrievedMessage}})
    EXPECT_EQ(openFailureMessage(c.result), c.message) << int(c.result);
  // The lines of a message are parted by a carriage return, so this compares the first line.
  EXPECT_EQ(kNotCardfileMessage.substr(0, kNotCardfileMessage.find('\r')), "This File does not appear to be a");
}

TEST_F(BrowseTest, TheCommandLineNameIsOpenedOnlyWhenThereIsOne) {
  fx::makeCardfile(path("PEOPLE.TYF"), fx::fixtureDesign(), {"Ann"});
  // No name has been chosen yet, so this call must leave the state at 1. The second call, with a
  // name set, opens the file.
  openCommandLineCardfile(rt);
  EXPECT_EQ(vars().cardfileState(), 1);
  setName(vars().chosenName(), path("PEOPLE.TYF"));
  openCommandLineCardfile(rt);
  EXPECT_EQ(vars().cardfileState(), 2);
  EXPECT_EQ(textOf(vars().cardfileName()), path("PEOPLE.TYF"));
}

// PlaceCard centres by the screen's size; a card as high as the screen
// less two rows no longer fits and closes the cardfile.
TEST_F(BrowseTest, PlaceCardCentresOrClosesACardTooHigh) {
  struct Case {
    int screenRows, width, height;
    bool fits;
    int row, column;
  };
  // The row is half the free height plus 1, the column half the free width, both rounded down. For
  // 25 rows and a card of 49 by 11 that is 14 / 2 + 1 = 8 and 31 / 2 = 15. A height of 22 is the
  // last that fits 25 rows, as 23 equals the rows less two; on 50 rows the same 23 fits, at row 27
  // / 2 + 1 = 14.
  const Case cases[] = {
      {25, 48, 10, true, 8, 16}, {25, 49, 11, true, 8, 15}, {25, 80, 22, true, 2, 0},
      {25, 80, 23, false, 0, 0}, {50, 80, 23, true, 14, 0}, {43, 48, 40, true, 2, 16},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Set before the open, because placing the card is part of opening it.
    rt.screen = runtime::describeScreen(c.screenRows, 80, 4);
    fx::FixtureDesignOptions o;
    o.widthCells = c.width;
    o.heightCells = c.height;
    const std::string name = path("C" + std::to_string(++n) + ".TYF");
    ASSERT_EQ(fx::makeCardfile(name, fx::fixtureDesign(o), {"Ann"}).size(), 1u);
    open(name);
    data::ShellVariablesView v = vars();
    EXPECT_EQ(v.cardfileState(), c.fits ? 2 : 1) << n;
    // The card's size is recorded even when the card does not fit and the cardfile is closed
    // again.
    EXPECT_EQ(v.cardWidth(), c.width) << n;
    EXPECT_EQ(v.cardHeight(), c.height) << n;
    if (c.fits) {
      EXPECT_EQ(v.cardRow(), c.row) << n;
      EXPECT_EQ(v.cardColumn(), c.column) << n;
    } else {
      EXPECT_FALSE(handle.isOpen()) << n;
    }
  }
}

TEST_F(BrowseTest, ArrowsAreEnabledWhereTheyLeadAndSwitchedOffAgain) {
  fx::makeCardfile(path("PEOPLE.TYF"), fx::fixtureDesign(), {"Ann", "Bob", "Cy"});
  open(path("PEOPLE.TYF"));
  const cards::Card design = currentDesign(rt);
  // These are taken once, before the loop, and still show later flag changes, so they must refer
  // to the design's own bytes and not to a copy of them.
  const cards::CardObject previous = *design.findObject("Previous"), next = *design.findObject("Next");
  auto enabled = [](const cards::CardObject& o) { return !o.hasDisplay(cards::DisplayFlag::kNotEditable); };
  struct Case {
    int32_t number, count;
    bool previousEnabled, nextEnabled;
  };
  // Next is off only on the blank position, where the number exceeds the count: 4 of 3, or 1 of 0.
  // On the last card, 3 of 3, it still leads to the blank position. Previous stays enabled in all
  // four cases, even on card 1.
  for (const Case& c :
       {Case{1, 3, true, true}, Case{3, 3, true, true}, Case{4, 3, true, false}, Case{1, 0, true, false}}) {
    // Writing the two variables directly is enough, as no card has to be moved to for the arrows
    // to be set.
    vars().cardNumber() = c.number;
    vars().cardCount() = c.count;
    SetArrowButtons(rt);
    EXPECT_TRUE(design.hasMode(cards::ModeFlag::kArrowsShown));
    EXPECT_TRUE(design.hasMode(cards::ModeFlag::kHideButtons));
    EXPECT_EQ(enabled(previous), c.previousEnabled) << c.number << "/" << c.count;
    EXPECT_EQ(enabled(next), c.nextEnabled) << c.number << "/" << c.count;
    // Clearing drops both mode flags and disables both arrows, so each round starts from the same
    // state.
    clearArrowButtons(rt);
    EXPECT_EQ(design.modeFlags() & (cards::ModeFlag::kArrowsShown | cards::ModeFlag::kHideButtons), 0);
    EXPECT_FALSE(enabled(previous));
    EXPECT_FALSE(enabled(next));
  }
}

}  // namespace
}  // namespace tv::shell::browse_test

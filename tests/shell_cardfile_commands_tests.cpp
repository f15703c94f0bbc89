// The cardfile commands in-process: the name New CardFile makes, creating a
// designed cardfile over a taken name, the printer test, and Print CardFile
// with a printer that fails part way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "cards/card_builder.h"
#include "cards/card_record.h"
#include "cards/printing.h"
#include "designer/designer.h"
#include "driver/presenter.h"
#include "driver/screen.h"
#include "platform/printer.h"
#include "runtime/runtime.h"
#include "shell/browse.h"
#include "shell/cardfile_commands.h"
#include "shell/cardfile_open.h"
#include "shell/commands_shared.h"
#include "shell/designer_hooks.h"
#include "shell/printer_status.h"
#include "shell/window_title.h"
#include "store/cardfile.h"
#include "store/cardfile_handles.h"
#include "tests/support/fixture_cardfiles.h"

namespace tv::shell {
namespace {

namespace fs = std::filesystem;
namespace fx = tv::testsupport;
namespace ps = platform::printer_status;
using Names = std::vector<std::string>;
using driver::kKeyEnter;
using driver::kKeyEsc;
using driver::kKeyRight;

// Keeps the screen's text each time input is awaited.
class RecordingPresenter : public driver::QueuePresenter {
 public:
  // Nothing is recorded until this is set, which the fixture does in its constructor.
  driver::Screen* screen = nullptr;
  std::vector<std::string> screens;
  driver::InputEvent nextInput(const driver::Frame& frame, bool wait) override {
    // The text is taken before the key is handed over, so it shows what the user would see when
    // asked. Calls that do not wait are left out, as nobody is being asked anything.
    if (wait && screen) screens.push_back(screen->textDump());
    return QueuePresenter::nextInput(frame, wait);
  }
  // Looks through all the screens kept, because a message box is already gone from the screen when
  // the command returns.
  bool seen(std::string_view text) const {
    for (const std::string& s : screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  std::string title;
  void setTitle(const std::string& t) override { title = t; }
};

// The extension is what follows the last full stop after the last slash, unless that full stop
// begins the name. So "my.notes.txt" loses just ".txt", and "/home/u.d/NOTES" and ".notes" have
// .TYF added. A path ending in a slash has no file name to work on and gives nothing.
TEST(NewCardfileName, ReplacesTheExtensionOfTheLastComponentOnly) {
  const std::string long75(75, 'a');
  struct Case {
    std::string chosen;
    std::optional<std::string> name;
  } cases[] = {
      {"/home/u/NOTES.DAT", "/home/u/NOTES.TYF"},
      {"/home/u/NOTES", "/home/u/NOTES.TYF"},
      {"/home/u/notes.tyf", "/home/u/notes.tyf"},  // the extension in any case stays as typed
      {"/home/u/notes.Tyf", "/home/u/notes.Tyf"},
      {"/home/u/my.notes.txt", "/home/u/my.notes.TYF"},
      {"/home/u.d/NOTES", "/home/u.d/NOTES.TYF"},  // a folder's full stop is no extension
      {"/home/u/.notes", "/home/u/.notes.TYF"},    // nor is a hidden file's
      {"NOTES.DAT", "NOTES.TYF"},
      {"/home/u/", std::nullopt},
      {"/" + long75 + ".D", "/" + long75 + ".TYF"},  // 80 made
      {"/" + long75 + "bb", std::nullopt},           // 82 made: more than CardfileName holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    EXPECT_EQ(newCardfileName(c.chosen), c.name);
  }
}

class CardfileCommandsTest : public ::testing::Test {
 protected:
  CardfileCommandsTest() {
    static int runs = 0;
    dir = fs::temp_directory_path() / ("tvcfu_" + std::to_string(getpid()) + "_" + std::to_string(++runs));
    fs::remove_all(dir);
    fs::create_directories(dir);
    screen.setPresenter(&input);
    input.screen = &screen;
    rt.setDisplay(&screen);
    runtime::startRuntime(rt, 0);
    userNumber = store::registerCardfileHandle(rt, &user);
    attachBrowsing(rt, userNumber, &preferences);
    shellVars(rt).cardfileState() = 1;
    shellVars(rt).searchState() = 1;
    auto printer = std::make_unique<platform::MemoryPrinter>();
    memoryPrinter = printer.get();
    cards::setPrinter(rt, std::move(printer));
  }
  ~CardfileCommandsTest() override {
    if (user.isOpen()) store::closeUnchecked(user);
    store::unregisterCardfileHandle(rt, userNumber);
    fs::remove_all(dir);
  }

  std::string path(const std::string& name) const { return (dir / name).string(); }
  void make(const std::string& name, const Names& cards, const std::string& cardName) {
    fx::FixtureDesignOptions o;
    o.cardName = cardName;
    ASSERT_EQ(fx::makeCardfile(path(name), fx::fixtureDesign(o), cards).size(), cards.size());
  }
  void open(const std::string& name) {
    setText(rt, "CardfileName", path(name));
    OpenNamedCardfile(rt);
    ASSERT_EQ(shellVars(rt).cardfileState(), 2);
  }
  void keys(std::initializer_list<driver::KeyCode> ks) {
    for (driver::KeyCode k : ks) input.pushKey(k);
  }
  // The design the designer would have finished, in the "New Card"'s place.
  void designed(const std::string& cardName) {
    fx::FixtureDesignOptions o;
    o.cardName = cardName;
    cardfileCommandHooks(rt).newCard = cards::copyCardToArena(rt.arena(), fx::fixtureDesign(o));
  }
  std::string cardNameOf(const std::string& name) {
    platform::Arena arena(size_t(1) << 20);
    store::CardfileHandle h;
    if (store::OpenCardfile(store::OpenMode::kOpenWithDesign, h, path(name), arena, platform::kNoRef) !=
        store::OpenResult::kSuccess)
      return {};
    std::string n(cards::cardInArena(arena, h.cardInUse).name());
    store::closeUnchecked(h);
    return n;
  }

  fs::path dir;
  runtime::Runtime rt{runtime::RuntimeSettings{size_t(4) << 20, ""}};
  RecordingPresenter input;
  driver::Screen screen{driver::ScreenSettings{25, false}, &rt.arena()};
  store::CardfileHandle user;
  uint32_t userNumber = 0;
  uint8_t preferences = 0x01;
  platform::MemoryPrinter* memoryPrinter = nullptr;
};

TEST_F(CardfileCommandsTest, CreatingADesignedCardfileAsksWhileTheNameIsTaken) {
  struct Case {
    const char* what;
    std::vector<driver::KeyCode> keys;
    std::optional<std::string> renamedTo;  // what the save chooser gives for "Rename"
    std::string openName;                  // the cardfile open afterwards ("" none)
    Names oldCards;                        // NOTES.TYF afterwards
    std::string oldCardName;
  } cases[] = {
      {"Replace the CardFile", {kKeyRight, kKeyEnter}, std::nullopt, "NOTES.TYF", {}, "Designed"},
      {"Cancel", {kKeyEsc}, std::nullopt, "", {"Old"}, "Old Card"},
      {"Rename the CardFile", {kKeyEnter}, "OTHER.DAT", "OTHER.TYF", {"Old"}, "Old Card"},
      // No name chosen: the question comes again.
      {"Rename, then no name, then Cancel", {kKeyEnter, kKeyEsc}, "", "", {"Old"}, "Old Card"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make("NOTES.TYF", {"Old"}, "Old Card");
    fs::remove(path("OTHER.TYF"));
    designed("Designed");
    int asked = 0;
    cardfileCommandHooks(rt).chooseSaveName = [&](runtime::Runtime&, const std::string& suggested) {
      EXPECT_EQ(suggested, path("NOTES.TYF"));
      ++asked;
      return c.renamedTo && !c.renamedTo->empty() ? std::optional<std::string>(path(*c.renamedTo)) : std::nullopt;
    };
    input.pushKeys(c.keys);
    setText(rt, "ChosenName", path("NOTES.TYF"));

    createDesignedCardfile(rt);

    EXPECT_EQ(input.pending(), 0u);
    EXPECT_EQ(asked, c.renamedTo ? 1 : 0);
    if (c.openName.empty()) {
      EXPECT_EQ(shellVars(rt).cardfileState(), 1);
      EXPECT_EQ(shellVars(rt).openResult(), store::resultByte(store::OpenResult::kNotFound));
    } else {
      EXPECT_EQ(shellVars(rt).cardfileState(), 2);
      EXPECT_EQ(textOf(shellVars(rt).cardfileName()), path(c.openName));
      EXPECT_EQ(cards::cardInArena(rt.arena(), user.cardInUse).name(), "Designed");
      EXPECT_EQ(user.cardCount(), 0u);
      CloseCurrentCardfile(rt);
    }
    EXPECT_EQ(fx::readCardNames(path("NOTES.TYF")), c.oldCards);
    EXPECT_EQ(cardNameOf("NOTES.TYF"), c.oldCardName);
  }
}

// A create that fails shows no message, only the tone: the title names the
// file and why it was not made.
TEST_F(CardfileCommandsTest, ACreateThatFailsSaysWhyInTheTitle) {
  // A path that leads through a plain file is to be reported just like one through a folder that
  // is missing.
  std::ofstream(path("PLAIN")) << "a file, not a folder";
  struct Case {
    std::string name;
    const char* cause;
  };
  std::vector<Case> cases = {
      {path("MISSING/NOTES.TYF"), "its folder does not exist"},
      {path("PLAIN/NOTES.TYF"), "its folder does not exist"},
  };
  if (geteuid() != 0) {  // permissions do not stop root
    fs::create_directory(path("SHUT"));
    // The folder can be read and entered but not written to, so the path is good and it is the
    // making of the file that fails.
    fs::permissions(path("SHUT"), fs::perms::owner_read | fs::perms::owner_exec);
    cases.push_back({path("SHUT/NOTES.TYF"), "permission denied"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    designed("Designed");
    setText(rt, "ChosenName", c.name);
    createDesignedCardfile(rt);
    EXPECT_EQ(shellVars(rt).cardfileState(), 1);
    EXPECT_FALSE(fs::exists(c.name));
    // The title is checked after this call because it is what hands the text to the presenter.
    updateWindowTitle(rt);
    EXPECT_EQ(input.title, "Tallyvane - " + c.name + ": not made: " + c.cause);
  }
}

TEST_F(CardfileCommandsTest, NewCardfileFollowsTheAnswerToTheSameCardQuestion) {
  struct Case {
    const char* what;
    bool peopleOpen;
    bool chosen;                        // a name was given in the save chooser
    std::vector<driver::KeyCode> keys;  // the answer ("No" has the focus)
    bool designerFinishes;              // empty: no designer at all
    bool designerPresent;
    std::string openAfter;     // "" none
    std::string madeCardName;  // NOTES.TYF's card ("" not made)
  } cases[] = {
      {"no cardfile open, no designer", false, true, {}, false, false, "", ""},
      {"no cardfile open, a design made", false, true, {}, true, true, "NOTES.TYF", "Designed"},
      {"No, a design made", true, true, {kKeyEnter}, true, true, "NOTES.TYF", "Designed"},
      {"No, the designer gives up", true, true, {kKeyEnter}, false, true, "PEOPLE.TYF", ""},
      {"Yes", true, true, {kKeyRight, kKeyEnter}, false, true, "NOTES.TYF", "Fixture Card"},
      {"Cancel", true, true, {kKeyEsc}, false, true, "PEOPLE.TYF", ""},
      {"no name chosen", true, false, {}, true, true, "PEOPLE.TYF", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make("PEOPLE.TYF", {"Ann"}, "Fixture Card");
    fs::remove(path("NOTES.TYF"));
    if (c.peopleOpen) open("PEOPLE.TYF");
    designed("Designed");
    CardfileCommandHooks& hooks = cardfileCommandHooks(rt);
    hooks.designNewCard = nullptr;
    if (c.designerPresent)
      hooks.designNewCard = [&](runtime::Runtime&) { return c.designerFinishes ? kDesignFinished : uint8_t(2); };
    hooks.chooseSaveName = [&](runtime::Runtime&, const std::string&) {
      return c.chosen ? std::optional<std::string>(path("NOTES.DAT")) : std::nullopt;
    };
    input.pushKeys(c.keys);

    newCardfile(rt);

    EXPECT_EQ(input.pending(), 0u);
    EXPECT_EQ(shellVars(rt).helpTopic(), kHelpTopicNewCardfile);
    EXPECT_EQ(shellVars(rt).cardfileState(), c.openAfter.empty() ? 1 : 2);
    if (!c.openAfter.empty()) { EXPECT_EQ(textOf(shellVars(rt).cardfileName()), path(c.openAfter)); }
    CloseCurrentCardfile(rt);
    EXPECT_EQ(cardNameOf("NOTES.TYF"), c.madeCardName);
    if (!c.madeCardName.empty()) { EXPECT_EQ(fx::readCardNames(path("NOTES.TYF")), Names{}); }
    EXPECT_FALSE(fs::exists(path("NOTES.DAT")));
    EXPECT_EQ(fx::readCardNames(path("PEOPLE.TYF")), Names{"Ann"});
  }
}

TEST_F(CardfileCommandsTest, ReplacingTheOpenCardfileWithACopyOfItsCardLeavesItAlone) {
  make("PEOPLE.TYF", {"Ann", "Bob"}, "Fixture Card");
  open("PEOPLE.TYF");
  cardfileCommandHooks(rt).chooseSaveName = [&](runtime::Runtime&, const std::string&) {
    return std::optional<std::string>(path("PEOPLE.DAT"));
  };
  keys({kKeyRight, kKeyEnter, kKeyRight, kKeyEnter});  // "Yes", then "Replace the CardFile"
  newCardfile(rt);
  EXPECT_EQ(input.pending(), 0u);
  EXPECT_TRUE(input.seen("This File already exists!!"));
  EXPECT_EQ(shellVars(rt).copyResult(), store::resultByte(store::CompactResult::kFailed));
  EXPECT_EQ(shellVars(rt).cardfileState(), 2);
  EXPECT_EQ(user.cardCount(), 2u);
  CloseCurrentCardfile(rt);
  EXPECT_EQ(fx::readCardNames(path("PEOPLE.TYF")), (Names{"Ann", "Bob"}));
}

// The printer is initialised only when it is not busy and reports an error, and the status after
// that decides. A time-out that turns to ready gives 1 and an I/O error that stays gives 2. With
// an error but without the not-busy bit, the answer is 2 and nothing is initialised, even though
// that would have helped.
TEST_F(CardfileCommandsTest, PrinterStatusIsReadyOnlyWhenNotBusyAndWithoutError) {
  struct Case {
    const char* what;
    uint8_t status;
    std::optional<uint8_t> afterInitialise;
    uint8_t ready;
    int initialised;
  } cases[] = {
      {"ready", ps::kReady, std::nullopt, 1, 0},
      {"busy", ps::kSelected, std::nullopt, 2, 0},
      {"time-out, cleared by initialising", ps::kNotBusy | ps::kTimeOut, ps::kReady, 1, 1},
      {"I/O error that stays", ps::kNotBusy | ps::kIoError, std::nullopt, 2, 1},
      {"busy with an error: not initialised", ps::kIoError, ps::kReady, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto printer = std::make_unique<platform::MemoryPrinter>();
    // The reference is taken before the printer is moved into the runtime. The object itself stays
    // where it is, so p can still be asked for its count afterwards.
    platform::MemoryPrinter& p = *printer;
    p.setStatus(c.status);
    if (c.afterInitialise) p.setStatusAfterInitialise(*c.afterInitialise);
    cards::setPrinter(rt, std::move(printer));
    // Any number but 0 would do here: it shows that PrinterStatus sets the variable back to 0.
    shellVars(rt).printerNumber() = 7;
    EXPECT_EQ(PrinterStatus(rt), c.ready);
    EXPECT_EQ(shellVars(rt).printerReady(), c.ready);
    EXPECT_EQ(shellVars(rt).printerNumber(), 0);
    EXPECT_EQ(p.initialiseCount(), c.initialised);
  }
}

TEST_F(CardfileCommandsTest, APrinterThatIsNotReadyShowsTheMessageAndPrintsNothing) {
  make("PEOPLE.TYF", {"Ann", "Bob"}, "Fixture Card");
  open("PEOPLE.TYF");
  memoryPrinter->setStatus(ps::kNotBusy | ps::kIoError);  // initialising does not help
  using Command = void (*)(runtime::Runtime&);
  for (Command command : {Command(printCard), Command(printCardfile)}) {
    // Without this the message seen for printCard would also satisfy the check for printCardfile.
    input.screens.clear();
    keys({kKeyEnter});  // the message's " Cancel"
    command(rt);
    EXPECT_TRUE(input.seen("The printer could not be accessed.")) << screen.textDump();
    EXPECT_EQ(input.pending(), 0u);
    EXPECT_EQ(shellVars(rt).printerReady(), PrinterReadiness::kNotReady);
  }
  EXPECT_EQ(memoryPrinter->printed(), "");
  // The box must be gone again once it is answered, so the present screen is searched and not the
  // ones kept.
  EXPECT_FALSE(screen.textDump().find("The printer could not be accessed.") != std::string::npos);
}

// Printing goes through the cards of the same cardfile the user has open. It therefore has to put
// back both the position and the values, and at the blank position those values are all zero.
TEST_F(CardfileCommandsTest, PrintCardfileFromTheBlankCardLeavesItBlank) {
  make("PEOPLE.TYF", {"Ann", "Bob", "Cy"}, "Fixture Card");
  open("PEOPLE.TYF");
  // With three cards this is index 3, one past the last, since currentIndex counts from 0.
  store::MoveToCard(user, store::MoveMode::kEnd);
  const std::span<uint8_t> values = user.valueArea();
  // The test blanks the values itself, so that any byte left behind by a printed card shows up in
  // the check below.
  std::fill(values.begin(), values.end(), uint8_t(0));
  printCardfile(rt);
  EXPECT_NE(memoryPrinter->printed().find("Cy"), std::string::npos);
  EXPECT_EQ(user.currentIndex, 3u);
  EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](uint8_t b) { return b == 0; }));
}

// The queue holds no keys, so a question here would have no answer waiting.
TEST_F(CardfileCommandsTest, PrintCardfileOfAnEmptyCardfilePrintsNothing) {
  make("EMPTY.TYF", {}, "Fixture Card");
  open("EMPTY.TYF");
  printCardfile(rt);
  EXPECT_EQ(memoryPrinter->printed(), "");
  EXPECT_EQ(input.pending(), 0u);
}

TEST_F(CardfileCommandsTest, APrinterFailingDuringPrintCardfileEndsItAtThatCard) {
  make("PEOPLE.TYF", {"Ann", "Bob", "Cy"}, "Fixture Card");
  open("PEOPLE.TYF");
  store::MoveToCard(user, store::MoveMode::kNumber, 3);
  ASSERT_EQ(store::ReadCard(user), store::CardResult::kSuccess);
  // Card 1 and its four lines go through; card 2 is refused part way.
  const std::string first = cards::cardGridText(cards::cardInArena(rt.arena(), user.cardInUse));
  memoryPrinter->failSendAfter(int(first.size()) + 4 * 82 + 10);
  // Cancel in the printer's box; the last key is left over unless another
  // box asks again.
  keys({kKeyEsc, driver::KeyCode('x')});

  printCardfile(rt);

  EXPECT_EQ(input.pending(), 1u);
  EXPECT_EQ(memoryPrinter->printed().find("Cy"), std::string::npos);
  EXPECT_NE(memoryPrinter->printed().find("Ann"), std::string::npos);
  // Back on the card that was current.
  EXPECT_EQ(user.currentIndex, 2u);
  const cards::Card card = cards::cardInArena(rt.arena(), user.cardInUse);
  EXPECT_STREQ(reinterpret_cast<const char*>(card.valueOf(*card.findObject("Name")).data()), "Cy");
}

// The block reader takes what memory is free; each card's print grid keeps
// its room, so little memory still prints every card. With less than a
// grid nothing prints, and the title says so instead of "printed".
TEST_F(CardfileCommandsTest, PrintCardfileWithLittleMemoryPrintsEveryCardOrSaysItDidNot) {
  make("PEOPLE.TYF", {"Ann", "Bob", "Cy"}, "Fixture Card");
  open("PEOPLE.TYF");
  const cards::Card design = cards::cardInArena(rt.arena(), user.cardInUse);
  const uint32_t grid = platform::paragraphsFor(size_t(design.width()) * design.height());
  struct Case {
    const char* what;
    uint32_t freeParagraphs;
    bool prints;
  } cases[] = {
      {"a grid and a record", grid + platform::paragraphsFor(user.recordBytes) + 1, true},
      {"room for much more than a grid", grid * 8, true},
      {"less than a grid", grid / 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Exactly c.freeParagraphs stay free, in one block.
    const platform::ArenaRef kept = rt.arena().allocate(c.freeParagraphs);
    std::vector<platform::ArenaRef> fillers;
    while (rt.arena().largestFreeParagraphs() > 0)
      fillers.push_back(rt.arena().allocate(rt.arena().largestFreeParagraphs()));
    rt.arena().free(kept);
    const size_t before = memoryPrinter->printed().size();
    printCardfile(rt);
    const std::string printed = memoryPrinter->printed().substr(before);
    for (const char* name : {"Ann", "Bob", "Cy"}) EXPECT_EQ(printed.find(name) != std::string::npos, c.prints) << name;
    updateWindowTitle(rt);
    const std::string notice = c.prints ? "CardFile printed" : "CardFile not printed: not enough free memory";
    EXPECT_TRUE(input.title.ends_with(" - " + notice)) << input.title;
    for (platform::ArenaRef f : fillers) rt.arena().free(f);
  }
}

// Change CardFile Design with the shell's designer hooks and a stand-in for
// the design run that adds a Number "Age" (and, in some cases, makes the
// Name 3 characters wide), asks at its Continue as the designer does, and
// gives up when the answer is to go back.
TEST_F(CardfileCommandsTest, ChangeCardfileDesignRebuildsWithTheDesignTheDesignerFinishes) {
  struct Case {
    const char* what;
    bool finishes;
    int nameWidth;                      // 0: unchanged
    std::vector<driver::KeyCode> keys;  // the answer to the question, if asked
    bool asked;
    Names after;
  } cases[] = {
      {"a number added", true, 0, {}, false, {"Ann", "Bob", "Cy"}},
      {"the designer cancels", false, 0, {}, false, {"Ann", "Bob", "Cy"}},
      {"names cut, Continue", true, 3, {kKeyEnter}, true, {"An", "Bo", "Cy"}},
      {"names cut, back to the design", true, 3, {kKeyEsc}, true, {"Ann", "Bob", "Cy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fx::FixtureDesignOptions o;
    o.withArrows = false;  // the objects added go last
    ASSERT_EQ(fx::makeCardfile(path("PEOPLE.TYF"), fx::fixtureDesign(o), {"Ann", "Bob", "Cy"}).size(), 3u);
    open("PEOPLE.TYF");
    store::MoveToCard(user, store::MoveMode::kNumber, 2);
    shellVars(rt).searchState() = 2;  // a search under way
    attachDesigner(rt, platform::kNoRef);
    int runs = 0;
    cardfileCommandHooks(rt).changeDesign = [&](runtime::Runtime& r, store::CardfileHandle& h,
                                                const std::string& name) {
      ++runs;
      if (!c.finishes) return designer::DesignResult::kCancelled;
      const cards::Card design = cards::cardInArena(r.arena(), h.cardInUse);
      cards::CardBuilder b = cards::CardBuilder::fromCard(design);
      for (int i = 0; i < b.objectCount(); ++i)
        b.objectAt(i).record().setOriginalOffset(uint16_t(design.objectOffset(i)));
      if (c.nameWidth) b.objectAt(design.findObjectIndex("Name")).record().width() = uint8_t(c.nameWidth);
      b.object(cards::ObjectKind::LongNumber, "Age").at(30, 1).size(8, 1);
      std::vector<uint8_t> finished = cards::buildOrDie(b);
      const designer::DesignerHooks& hooks = designer::designerHooks(r);
      if (!hooks.confirmFinish(r, cards::cardView(finished))) return designer::DesignResult::kCancelled;
      return hooks.rebuild(r, h, name, cards::cardView(finished));
    };
    input.screens.clear();
    input.pushKeys(c.keys);

    changeCardfileDesign(rt);

    EXPECT_EQ(runs, 1);
    EXPECT_EQ(input.pending(), 0u);
    EXPECT_EQ(input.seen("2 cards hold values that do not fit the"), c.asked);
    EXPECT_EQ(shellVars(rt).helpTopic(), kHelpTopicChangeDesign);
    ASSERT_EQ(shellVars(rt).cardfileState(), 2);
    const bool rebuilt = c.finishes && (!c.asked || c.keys[0] == kKeyEnter);
    EXPECT_EQ(currentDesign(rt).findObjectIndex("Age") >= 0, rebuilt);
    EXPECT_EQ(shellVars(rt).searchState(), rebuilt ? 1 : 2);  // it ends with the old design
    EXPECT_EQ(user.currentIndex, 1u);                         // still the card that was shown
    CloseCurrentCardfile(rt);
    EXPECT_EQ(fx::readCardNames(path("PEOPLE.TYF")), c.after);
    EXPECT_FALSE(fs::exists(path("~LC~1")));
  }
}

}  // namespace
}  // namespace tv::shell

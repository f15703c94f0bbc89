// The card commands and link following on a runtime without a display,
// where every fill-in and question ends as Esc would end it.
#include <filesystem>

#include "cards/card_fill.h"
#include "shell/find_cardfile.h"
#include "shell_browse_fixture.h"
#include "store/link_values.h"

namespace tv::shell::browse_test {
namespace {

TEST_F(BrowseTest, MovingKeepsWithinTheCardsAndTheBlankPositionBehindThem) {
  fx::makeCardfile(path("PEOPLE.TYF"), fx::fixtureDesign(), {"Ann", "Bob", "Cy"});
  open(path("PEOPLE.TYF"));
  struct Step {
    void (*command)(runtime::Runtime&);
    int32_t number;
    const char* name;
  };
  // The steps build on each other, so their order matters. With three cards the positions run from
  // 1 to 4: previousCard at 1 stays on Ann, and nextCard at 4 stays on the blank position, where
  // the name reads empty.
  const Step steps[] = {{previousCard, 1, "Ann"}, {nextCard, 2, "Bob"},    {lastCard, 3, "Cy"},  {nextCard, 4, ""},
                        {nextCard, 4, ""},        {previousCard, 3, "Cy"}, {firstCard, 1, "Ann"}};
  int i = 0;
  for (const Step& s : steps) {
    s.command(rt);
    EXPECT_EQ(vars().cardNumber(), s.number) << "step " << i;
    EXPECT_EQ(currentName(), s.name) << "step " << i;
    ++i;
  }
}

TEST_F(BrowseTest, DeleteAsksUnlessConfirmationIsOff) {
  struct Case {
    uint8_t options;
    Names left;
    std::string shown;
  };
  // Without a display the question ends as Esc: nothing is deleted.
  for (const Case& c : {Case{0x01, {"Ann", "Bob", "Cy"}, "Bob"}, Case{0x00, {"Ann", "Cy"}, "Cy"}}) {
    // The cardfile is written anew for each case, because the second case really deletes a card.
    fx::makeCardfile(path("PEOPLE.TYF"), fx::fixtureDesign(), {"Ann", "Bob", "Cy"});
    // SetUp gave browsing a pointer to this byte, so the new value counts without attaching again.
    // With 0x01 the question is asked and ends as Esc; with 0x00 Bob goes at once and Cy is shown
    // in his place.
    preferenceOptions = c.options;
    open(path("PEOPLE.TYF"));
    nextCard(rt);
    deleteCard(rt);
    // The help topic is set in both cases, even when no question is asked.
    EXPECT_EQ(vars().helpTopic(), kHelpTopicDeleteCard);
    EXPECT_EQ(currentName(), c.shown) << int(c.options);
    // Closed first, so that the names are read back from a finished file.
    CloseCurrentCardfile(rt);
    EXPECT_EQ(fx::readCardNames(path("PEOPLE.TYF")), c.left) << int(c.options);
  }
}

TEST_F(BrowseTest, DeletingTheOnlyCardLeavesNoCards) {
  // With confirmation on, the question would end as Esc and the card would stay.
  preferenceOptions = 0;
  fx::makeCardfile(path("ONE.TYF"), fx::fixtureDesign(), {"Only"});
  open(path("ONE.TYF"));
  deleteCard(rt);
  EXPECT_EQ(vars().cardCount(), 0);
  // Position 1 with a count of 0 is the blank position behind the cards, just as 4 is with three
  // cards.
  EXPECT_EQ(vars().cardNumber(), 1);
  EXPECT_EQ(currentName(), "");  // Edit this Card starts from a blank card, not the deleted one
  deleteCard(rt);                // at the empty position: nothing to delete, nothing breaks
  EXPECT_EQ(vars().cardCount(), 0);
}

TEST_F(BrowseTest, NewAndEditEndedWithoutAnAnswerChangeNothing) {
  fx::makeCardfile(path("PEOPLE.TYF"), fx::fixtureDesign(), {"Ann", "Bob"});
  open(path("PEOPLE.TYF"));
  newCard(rt);
  // Nothing else changes in this test, so the help topic is the sign that the command ran at all.
  EXPECT_EQ(vars().helpTopic(), kHelpTopicNewCard);
  EXPECT_EQ(vars().cardCount(), 2);
  EXPECT_EQ(currentName(), "Ann");
  editThisCard(rt);
  EXPECT_EQ(vars().helpTopic(), kHelpTopicEditCard);
  CloseCurrentCardfile(rt);
  EXPECT_EQ(fx::readCardNames(path("PEOPLE.TYF")), (Names{"Ann", "Bob"}));
}

// Adds presses of card objects to the browse fixture. A press fills in the event and, for a link
// button, the engine's last link, and then calls FollowLink, so a test sees the finished result
// when press returns.
class LinkTest : public BrowseTest {
 protected:
  // CurrentEvent as a press of the shown card's object `objectName`, with
  // the card engine's last pressed link as that object's value.
  void press(const std::string& objectName) {
    const cards::Card design = currentDesign(rt);
    const int index = design.findObjectIndex(objectName);
    // A failed assertion here leaves press but not the calling test, which then goes on without
    // FollowLink having run.
    ASSERT_GE(index, 0);
    std::array<uint8_t, cards::kCardNameSize> name{};
    std::copy_n(design.nameField().begin(), name.size(), name.begin());
    // The event carries the object's offset within the design, not its index, together with the
    // design's name cut to the fixed name size.
    cards::EventRecord(rt.mainData() + data::kCurrentEvent, data::kEventBytes)
        .set(cards::EventKind::kObject, uint16_t(design.objectOffset(index)), name);
    // Other objects leave lastLinkPressed as it was, which is how the first link test keeps a
    // stale link in place.
    if (design.object(index).kind() == cards::ObjectKind::LinkButton) {
      const auto value = design.valueOf(design.object(index));
      std::copy_n(value.begin(), cards::kLinkValueSize, cards::cardEngineState(rt).lastLinkPressed.begin());
    }
    FollowLink(rt);
  }
  fx::FixtureDesignOptions linked() const {
    fx::FixtureDesignOptions o;
    o.withLink = true;
    return o;
  }
};

TEST_F(LinkTest, APressOfAnOrdinaryButtonFollowsNothing) {
  auto ids = fx::makeCardfile(path("PEOPLE.TYF"), fx::fixtureDesign(linked()), {"Ann", "Bob", "Cy"});
  ASSERT_TRUE(fx::setLink(path("PEOPLE.TYF"), 0, ids[2], ""));
  open(path("PEOPLE.TYF"));
  // A stale link from an earlier press must not be followed.
  store::JoinLinkValue(cards::cardEngineState(rt).lastLinkPressed, ids[1], "");
  // Ann's stored link leads to Cy and the stale one to Bob, so following either of them would show
  // in the name.
  press("Done");
  EXPECT_EQ(currentName(), "Ann");
  EXPECT_EQ(vars().linkState(), 1);
}

TEST_F(LinkTest, ALinkWithinTheCardfileAndBack) {
  auto ids = fx::makeCardfile(path("PEOPLE.TYF"), fx::fixtureDesign(linked()), {"Ann", "Bob", "Cy"});
  // Card indexes in setLink count from 0, so 1 is Bob, and nextCard below is needed to reach him
  // before the press.
  ASSERT_TRUE(fx::setLink(path("PEOPLE.TYF"), 1, ids[2], ""));
  open(path("PEOPLE.TYF"));
  nextCard(rt);
  press("Link");
  EXPECT_EQ(currentName(), "Cy");
  EXPECT_EQ(vars().linkState(), 2);
  // Going back exchanges the two cards: Bob is shown and Cy becomes the card to return to, so a
  // second call leads to Cy again. The cardfile stays open throughout.
  previousLinkedCard(rt);
  EXPECT_EQ(currentName(), "Bob");
  EXPECT_EQ(vars().linkState(), 3);
  EXPECT_EQ(vars().cardfileState(), 2);
  previousLinkedCard(rt);  // and forth again
  EXPECT_EQ(currentName(), "Cy");
}

TEST_F(LinkTest, ALinkedCardfileThatCannotBeFoundReturnsToTheCardItCameFrom) {
  auto ids = fx::makeCardfile(path("PEOPLE.TYF"), fx::fixtureDesign(linked()), {"Ann", "Bob", "Cy"});
  // Neither the folder nor a file of that name exists in the test's folder, so looking beside the
  // linking cardfile finds nothing either.
  ASSERT_TRUE(fx::setLink(path("PEOPLE.TYF"), 1, ids[0], path("gone/MISSING.TYF")));
  open(path("PEOPLE.TYF"));
  nextCard(rt);
  press("Link");
  EXPECT_EQ(vars().openResult(), store::resultByte(store::OpenResult::kSuccess));  // the way back opened
  EXPECT_EQ(vars().cardfileState(), 2);
  EXPECT_EQ(textOf(vars().cardfileName()), path("PEOPLE.TYF"));
  // Reopening alone would show the first card, Ann. Bob at position 2 proves that the card was
  // found again as well, and link state 1 that no link counts as followed.
  EXPECT_EQ(currentName(), "Bob");
  EXPECT_EQ(vars().cardNumber(), 2);
  EXPECT_EQ(vars().linkState(), 1);
}

TEST_F(LinkTest, AMovedCardfileIsFoundBesideTheLinkingOneAndNamedSo) {
  fs::create_directories(dir / "old");
  auto other = fx::makeCardfile(path("OTHER.TYF"), fx::fixtureDesign(), {"First", "Target"});
  fx::makeCardfile(path("HOME.TYF"), fx::fixtureDesign(linked()), {"Start"});
  // The link names old/OTHER.TYF, but that folder is empty and the file lies beside HOME.TYF. The
  // id is that of the second card, so landing on Target instead of First shows that the card was
  // looked up after the file was found.
  ASSERT_TRUE(fx::setLink(path("HOME.TYF"), 0, other[1], path("old/OTHER.TYF")));
  open(path("HOME.TYF"));
  press("Link");
  EXPECT_EQ(currentName(), "Target");
  EXPECT_EQ(vars().linkState(), 3);
  // The variable takes the path where the file was found, not the one in the link, while the
  // linking cardfile is kept as the way back.
  EXPECT_EQ(textOf(vars().cardfileName()), path("OTHER.TYF"));
  EXPECT_EQ(textOf(vars().returnCardfileName()), path("HOME.TYF"));
  CloseCurrentCardfile(rt);
  // The link value stored in the card is not changed.
  platform::Arena arena(1 << 20);
  store::CardfileHandle h;
  // The file is opened a second time with a handle and an arena of its own, after browsing has
  // closed it, so the value comes from the file and not from the runtime's memory.
  ASSERT_EQ(store::OpenCardfile(store::OpenMode::kOpenWithDesign, h, path("HOME.TYF"), arena, platform::kNoRef),
            store::OpenResult::kSuccess);
  ASSERT_EQ(store::ReadCard(h), store::CardResult::kSuccess);
  const cards::Card c = cards::cardInArena(arena, h.cardInUse);
  store::CardId id{};
  std::string name;
  store::SplitLinkValue(
      std::span<const uint8_t, store::kLinkValueBytes>(c.valueOf(*c.findObject("Link")).data(), store::kLinkValueBytes),
      id, name);
  EXPECT_EQ(name, path("old/OTHER.TYF"));
  store::closeUnchecked(h);
}

TEST(FindCardfilePlaces, EachPlaceWithTheNameAndThenItsTailsInOrder) {
  // The places are the holder's folder, the current folder, the given directory and then the
  // entries of the colon-separated list. In each the name loses one leading folder at a time:
  // mnt/a/b/X.TYF, a/b/X.TYF, b/X.TYF, X.TYF. Five places with four forms give 20 paths. The empty
  // entry between the colons adds none, and the slash ending /bin/ is not doubled.
  const auto paths = cardfileSearchPaths("/mnt/a/b/X.TYF", "/home/u/cards/HOLD.TYF", "/opt/tv", "/usr/bin::/bin/");
  const std::vector<std::string> expected = {
      "/home/u/cards/mnt/a/b/X.TYF",
      "/home/u/cards/a/b/X.TYF",
      "/home/u/cards/b/X.TYF",
      "/home/u/cards/X.TYF",
      "mnt/a/b/X.TYF",
      "a/b/X.TYF",
      "b/X.TYF",
      "X.TYF",
      "/opt/tv/mnt/a/b/X.TYF",
      "/opt/tv/a/b/X.TYF",
      "/opt/tv/b/X.TYF",
      "/opt/tv/X.TYF",
      "/usr/bin/mnt/a/b/X.TYF",
      "/usr/bin/a/b/X.TYF",
      "/usr/bin/b/X.TYF",
      "/usr/bin/X.TYF",
      "/bin/mnt/a/b/X.TYF",
      "/bin/a/b/X.TYF",
      "/bin/b/X.TYF",
      "/bin/X.TYF",
  };
  EXPECT_EQ(paths, expected);
  // A bare name, a holder without a folder, a repeated place.
  EXPECT_EQ(cardfileSearchPaths("X.TYF", "HOLD.TYF", "/opt/tv/", "/opt/tv"),
            (std::vector<std::string>{"X.TYF", "/opt/tv/X.TYF"}));
}

TEST_F(BrowseTest, FindCardfileLooksInTheDataDirectoryAndPassesOverNamesTooLong) {
  fs::create_directories(dir / "data");
  rt.homeDirectory = (dir / "data").string();
  fx::makeCardfile((dir / "data" / "X.TYF").string(), fx::fixtureDesign(), {"Ann"});
  // A copy beside the holder whose path would not fit the name variable.
  const std::string deep = path(std::string(70, 'd'));
  fs::create_directories(deep);
  // The holder's folder comes first in the search, so without the length check this copy would be
  // the one opened.
  fs::copy_file(dir / "data" / "X.TYF", deep + "/X.TYF");
  setName(vars().cardfileName(), "/nowhere/X.TYF");
  // FindCardfile reads the name from the variable and on success writes the found path back. For
  // /nowhere/X.TYF the form that matches is the last one, X.TYF in the data directory.
  const store::OpenResult r = FindCardfile(rt, handleNumber, store::OpenMode::kOpenWithDesign, data::kCardfileName,
                                           currentCardRef(rt), data::kOpenResult, deep + "/HOLD.TYF");
  EXPECT_EQ(r, store::OpenResult::kSuccess);
  EXPECT_EQ(vars().openResult(), store::resultByte(store::OpenResult::kSuccess));
  EXPECT_EQ(textOf(vars().cardfileName()), (dir / "data" / "X.TYF").string());
  // The next search uses the same handle, so it has to be closed first.
  store::closeUnchecked(handle);

  setName(vars().cardfileName(), "/nowhere/NONE.TYF");
  EXPECT_EQ(FindCardfile(rt, handleNumber, store::OpenMode::kOpenWithDesign, data::kCardfileName, currentCardRef(rt),
                         data::kOpenResult, path("HOLD.TYF")),
            store::OpenResult::kNotFound);
  // A failed search leaves the name as it was given.
  EXPECT_EQ(textOf(vars().cardfileName()), "/nowhere/NONE.TYF");
}

// A relative name, as a link keeps a target whose full path is too long,
// is the name from the folder of the cardfile that holds the link: looked
// for there before anywhere else, and named from the current folder when
// the path there is too long for the name variable.
TEST_F(BrowseTest, FindCardfileTakesARelativeNameFromTheHoldersFolder) {
  fs::create_directories(dir / "h" / "sub");
  fs::create_directories(dir / "here" / "sub");
  ASSERT_EQ(fx::makeCardfile(path("h/sub/X.TYF"), fx::fixtureDesign(), {"Beside"}).size(), 1u);
  // The same name from the current folder is another file.
  ASSERT_EQ(fx::makeCardfile(path("here/sub/X.TYF"), fx::fixtureDesign(), {"Decoy"}).size(), 1u);
  // The current folder belongs to the whole process. It is put back right after each search,
  // before the checks, so that later tests do not start in the wrong place.
  const fs::path before = fs::current_path();
  // From here sub/X.TYF names the decoy, so a search that tried the current folder first would
  // open the wrong file.
  fs::current_path(dir / "here");
  setName(vars().cardfileName(), "sub/X.TYF");
  const store::OpenResult beside = FindCardfile(rt, handleNumber, store::OpenMode::kOpenWithDesign, data::kCardfileName,
                                                currentCardRef(rt), data::kOpenResult, path("h/HOLD.TYF"));
  fs::current_path(before);
  EXPECT_EQ(beside, store::OpenResult::kSuccess);
  EXPECT_EQ(textOf(vars().cardfileName()), path("h/sub/X.TYF"));
  store::closeUnchecked(handle);

  const std::string deep = path(std::string(70, 'd'));
  fs::create_directories(deep);
  ASSERT_EQ(fx::makeCardfile(deep + "/X.TYF", fx::fixtureDesign(), {"Deep"}).size(), 1u);
  // If the full path fitted the variable, the rest of the test would pass through the ordinary
  // case and show nothing.
  ASSERT_GT((deep + "/X.TYF").size(), size_t(data::kNameChars));
  // From this folder the file can be named in 76 characters, the 70 of the folder and /X.TYF,
  // which fits where the full path does not.
  fs::current_path(dir);
  setName(vars().cardfileName(), "X.TYF");
  const store::OpenResult fromHere =
      FindCardfile(rt, handleNumber, store::OpenMode::kOpenWithDesign, data::kCardfileName, currentCardRef(rt),
                   data::kOpenResult, deep + "/HOLD.TYF");
  fs::current_path(before);
  EXPECT_EQ(fromHere, store::OpenResult::kSuccess);
  EXPECT_EQ(textOf(vars().cardfileName()), std::string(70, 'd') + "/X.TYF");
  store::closeUnchecked(handle);
}

}  // namespace
}  // namespace tv::shell::browse_test

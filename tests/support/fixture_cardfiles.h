#pragma once
// Small fixture cardfiles for tests, made with the card builder and the
// store (never by hand-written bytes), and read back the same way:
//
//   namespace fx = tv::testsupport;
//   auto ids = fx::makeCardfile(dir + "/PEOPLE.TYF", fx::fixtureDesign(), {"Ann", "Bob", "Cy"});
//   fx::setLink(dir + "/PEOPLE.TYF", 0, ids[2], "");   // card 1 links to card 3
//   EXPECT_EQ(fx::readCardNames(dir + "/PEOPLE.TYF"), (std::vector<std::string>{"Ann", "Bob", "Cy"}));
//
// The fixture design has a Text "Name" of 20 characters, optionally a Link
// Button "Link" (label " Go to Link"), optionally a " Continue" / "  Cancel"
// button group "Done" (how a user ends filling in a new or edited card), and
// optionally the two arrow buttons.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/format.h"

namespace tv::testsupport {

struct FixtureDesignOptions {
  std::string cardName = "Fixture Card";
  bool withLink = false;
  bool linkToSameFile = false;  // the Link Button is marked "A Link to a Card in the same File"
  bool withDoneButtons = true;
  bool withArrows = true;
  int widthCells = 48;
  int heightCells = 10;
};

constexpr int kFixtureNameChars = 20;
constexpr const char* kFixtureLinkLabel = " Go to Link";

// The design's bytes (values empty).
std::vector<uint8_t> fixtureDesign(const FixtureDesignOptions& options = {});

// Creates (replacing) a cardfile of that design holding one card per name,
// in order, and closes it. Returns the cards' identities (empty on failure).
std::vector<store::CardId> makeCardfile(const std::string& path, const std::vector<uint8_t>& design,
                                        const std::vector<std::string>& names);

// Writes a link value into card `cardIndex` (from 0) of a design with a
// Link Button: `target` and `targetFileName` ("" for the same cardfile).
bool setLink(const std::string& path, int cardIndex, const store::CardId& target, const std::string& targetFileName);

// The link value of card `cardIndex` (from 0): its target and the target's
// cardfile name; nullopt when the file, the card or its Link Button is not
// there.
struct FixtureLink {
  store::CardId target{};
  std::string fileName;
};
std::optional<FixtureLink> readLink(const std::string& path, int cardIndex);

// Sets the "Preference Options" of the option file's card (bit 0 "Confirm
// all Deletions", 1 one card a page, 2 and 3 menus wrap).
bool setPreferenceOptions(const std::string& optionFile, uint8_t options);

// The option file's record (the Preference Card's 154 value bytes); nullopt
// when it does not open with the Preference Card's design or has no card.
std::optional<std::vector<uint8_t>> readPreferenceRecord(const std::string& optionFile);

// The "Name" of every card, in order; nullopt when the file does not open
// as a cardfile.
std::optional<std::vector<std::string>> readCardNames(const std::string& path);

}  // namespace tv::testsupport

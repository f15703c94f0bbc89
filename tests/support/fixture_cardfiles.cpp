/*
 * Builds a small card design and makes, changes and reads cardfiles of it through the store
 * itself, so that tests can prepare and check files without the program. Each call on a file has
 * its own arena and handle, and closes what it opened before it returns. Values travel through the
 * value area of the card in use: it is filled before an insert or write, and looked at after a
 * read. Functions that change a file count the close as part of their success, while those that
 * only read use closeUnchecked.
 */
#include "tests/support/fixture_cardfiles.h"

#include <algorithm>
#include <cstring>

#include "cards/card_builder.h"
#include "cards/card_record.h"
#include "data/program_cards.h"
#include "platform/arena.h"
#include "store/cardfile.h"
#include "store/link_values.h"

namespace tv::testsupport {

namespace {

constexpr size_t kArenaBytes = size_t(4) << 20;

// Call it only after a successful open, because the reference it follows is the handle's. The view
// points into the arena, so writing through it changes the card the store works on.
cards::Card cardInUse(store::CardfileHandle& h) { return cards::cardInArena(*h.arena, h.cardInUse); }

bool openWithItsDesign(store::CardfileHandle& h, const std::string& path, platform::Arena& arena) {
  return store::OpenCardfile(store::OpenMode::kOpenWithDesign, h, path, arena, platform::kNoRef) ==
         store::OpenResult::kSuccess;
}

}  // namespace

std::vector<uint8_t> fixtureDesign(const FixtureDesignOptions& options) {
  using namespace cards;
  CardBuilder b(options.cardName);
  b.size(options.widthCells, options.heightCells);
  b.backgroundText(2, 1, 6, 1, "Name:");
  b.text("Name", kFixtureNameChars).at(9, 1).size(kFixtureNameChars, 1);
  if (options.withLink) {
    // The label comes first because the link button needs the reference to it.
    ItemRef label = b.labels({kFixtureLinkLabel}, ItemFlag::kLabel | ItemFlag::kLinkLabel);
    ObjectSpec& link = b.object(ObjectKind::LinkButton, "Link").at(9, 4).size(14, 2).label(label);
    if (options.linkToSameFile) link.display(DisplayFlag::kSameFileLink);
  }
  // The buttons are two cells high, so on a card 16 high they take rows 13 and 14 and leave row 15
  // free. They share the row without overlap: Previous has columns 2 to 9, Next 12 to 19, and Done
  // starts at 22.
  const int row = options.heightCells - 3;
  if (options.withDoneButtons)
    b.button("Done").at(22, row).size(11, 2).grid(2, 2, 1, 0).display(DisplayFlag::kBuiltinLabels).cancelButton(2);
  if (options.withArrows) {
    b.flags(CardFlag::kArrowButtons);
    b.button("Previous").at(2, row).size(8, 2).display(DisplayFlag::kArrowButton | DisplayFlag::kNotEditable);
    b.button("Next").at(12, row).size(8, 2).display(DisplayFlag::kArrowButton | DisplayFlag::kNotEditable);
  }
  return buildOrDie(b);
}

// The ids come back in the order of the names, so ids[i] belongs to names[i]. An empty result
// means failure, or that no names were given; a failure midway returns none of the ids already
// collected.
std::vector<store::CardId> makeCardfile(const std::string& path, const std::vector<uint8_t>& design,
                                        const std::vector<std::string>& names) {
  platform::Arena arena(kArenaBytes);
  platform::ArenaRef card = cards::copyCardToArena(arena, design);
  if (card == platform::kNoRef) return {};
  store::CardfileHandle h;
  if (store::OpenCardfile(store::OpenMode::kCreateReplace, h, path, arena, card) != store::OpenResult::kSuccess)
    return {};
  std::vector<store::CardId> ids;
  const cards::Card c = cardInUse(h);
  const std::optional<cards::CardObject> found = c.findObject("Name");
  // An empty value must be turned away here, since v.size() - 1 below would wrap round to a huge
  // length.
  if (!found || c.valueOf(*found).empty()) {
    store::closeUnchecked(h);
    return {};
  }
  const cards::CardObject name = *found;
  for (const std::string& n : names) {
    // The same value area serves every card. Without the clearing, "Bob" after "Annabel" would be
    // stored as "Bobabel".
    std::fill(c.valueArea().begin(), c.valueArea().end(), 0);
    std::span<uint8_t> v = c.valueOf(name);
    // At most size - 1 bytes are copied, so a longer name is cut and a zero byte still ends it.
    std::memcpy(v.data(), n.data(), std::min(n.size(), v.size() - 1));
    store::MoveToCard(h, store::MoveMode::kEnd);
    store::CardId id{};
    if (store::InsertCard(h) != store::CardResult::kSuccess ||
        store::ReadCardId(h, id) != store::CardResult::kSuccess) {
      store::closeUnchecked(h);
      return {};
    }
    ids.push_back(id);
  }
  if (store::CloseCardfile(h) != store::CloseResult::kSuccess) return {};
  return ids;
}

bool setLink(const std::string& path, int cardIndex, const store::CardId& target, const std::string& targetFileName) {
  platform::Arena arena(kArenaBytes);
  store::CardfileHandle h;
  if (!openWithItsDesign(h, path, arena)) return false;
  const cards::Card c = cardInUse(h);
  std::optional<cards::CardObject> link = c.findObject("Link");
  // The size is checked before the value is taken as a span of fixed length, which must not reach
  // beyond it.
  bool ok = link.has_value() && c.valueOf(*link).size() >= store::kLinkValueBytes;
  if (ok) {
    // Callers count cards from 0 and the store from 1, so index 0 moves to card 1. The card is
    // read before its link is changed, so that the write puts back its other values as they were.
    store::MoveToCard(h, store::MoveMode::kNumber, uint32_t(cardIndex + 1));
    ok = store::ReadCard(h) == store::CardResult::kSuccess;
  }
  if (ok) {
    std::span<uint8_t> v = c.valueOf(*link);
    store::JoinLinkValue(std::span<uint8_t, store::kLinkValueBytes>(v.data(), store::kLinkValueBytes), target,
                         targetFileName);
    ok = store::WriteCard(h) == store::CardResult::kSuccess;
  }
  // The close stands before ok in the condition so that it runs even when an earlier step failed.
  return store::CloseCardfile(h) == store::CloseResult::kSuccess && ok;
}

// The result is empty when the file does not open, the design has no Link object of sufficient
// size, or the card cannot be read.
std::optional<FixtureLink> readLink(const std::string& path, int cardIndex) {
  platform::Arena arena(kArenaBytes);
  store::CardfileHandle h;
  if (!openWithItsDesign(h, path, arena)) return std::nullopt;
  const cards::Card c = cardInUse(h);
  std::optional<cards::CardObject> link = c.findObject("Link");
  std::optional<FixtureLink> out;
  if (link && c.valueOf(*link).size() >= store::kLinkValueBytes) {
    store::MoveToCard(h, store::MoveMode::kNumber, uint32_t(cardIndex + 1));
    if (store::ReadCard(h) == store::CardResult::kSuccess) {
      FixtureLink l;
      store::SplitLinkValue(
          std::span<const uint8_t, store::kLinkValueBytes>(c.valueOf(*link).data(), store::kLinkValueBytes), l.target,
          l.fileName);
      out = l;
    }
  }
  store::closeUnchecked(h);
  return out;
}

bool setPreferenceOptions(const std::string& optionFile, uint8_t options) {
  platform::Arena arena(kArenaBytes);
  store::CardfileHandle h;
  if (store::OpenCardfile(store::OpenMode::kOpenWithDesign, h, optionFile, arena, platform::kNoRef) !=
      store::OpenResult::kSuccess)
    return false;
  const cards::Card c = cardInUse(h);
  std::optional<cards::CardObject> boxes = c.findObject("Preference Options");
  bool ok = boxes.has_value() && !c.valueOf(*boxes).empty() && store::ReadCard(h) == store::CardResult::kSuccess;
  if (ok) {
    // The byte is replaced whole: options set earlier and absent from the new value are lost.
    c.valueOf(*boxes)[0] = options;
    ok = store::WriteCard(h) == store::CardResult::kSuccess;
  }
  return store::CloseCardfile(h) == store::CloseResult::kSuccess && ok;
}

// Opens the file against the program's own preference card instead of the design in the file, and
// accepts it only when it holds exactly one card.
std::optional<std::vector<uint8_t>> readPreferenceRecord(const std::string& optionFile) {
  platform::Arena arena(kArenaBytes);
  platform::ArenaRef card = cards::copyCardToArena(arena, data::programCard(data::ProgramCard::kPreferenceCard));
  store::CardfileHandle h;
  if (card == platform::kNoRef ||
      store::OpenCardfile(store::OpenMode::kOpenMatching, h, optionFile, arena, card) != store::OpenResult::kSuccess)
    return std::nullopt;
  std::optional<std::vector<uint8_t>> out;
  if (h.cardCount() == 1 && store::ReadCard(h) == store::CardResult::kSuccess) {
    std::span<const uint8_t> v = h.valueArea();
    // The bytes are copied out because the arena and handle behind the span end with this
    // function.
    out.emplace(v.begin(), v.end());
  }
  store::closeUnchecked(h);
  return out;
}

// Only a file that does not open gives no result. A design without a Name object gives an empty
// list, and a card that cannot be read ends the list with the names before it.
std::optional<std::vector<std::string>> readCardNames(const std::string& path) {
  platform::Arena arena(kArenaBytes);
  store::CardfileHandle h;
  if (!openWithItsDesign(h, path, arena)) return std::nullopt;
  const cards::Card c = cardInUse(h);
  std::optional<cards::CardObject> name = c.findObject("Name");
  std::vector<std::string> names;
  store::MoveToCard(h, store::MoveMode::kFirst);
  for (uint32_t i = 0; name && i < h.cardCount(); ++i) {
    if (store::ReadCard(h) != store::CardResult::kSuccess) break;
    std::span<const uint8_t> v = c.valueOf(*name);
    // A name ends at its first zero byte, or fills the whole value when there is none.
    const auto end = std::find(v.begin(), v.end(), uint8_t(0));
    names.emplace_back(v.begin(), end);
    // The card count bounds the loop, so no read follows the move made after the last card.
    store::MoveToCard(h, store::MoveMode::kNext);
  }
  store::closeUnchecked(h);
  return names;
}

}  // namespace tv::testsupport

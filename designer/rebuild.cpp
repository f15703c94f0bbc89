#include "designer/rebuild.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "cards/card_validate.h"
#include "designer/carry_values.h"
#include "platform/files.h"
#include "store/access.h"
#include "store/card_blocks.h"
#include "store/work_files.h"

namespace tv::designer {
using platform::ArenaRef;
using platform::kNoRef;
using store::CardfileHandle;
using store::CardResult;
namespace HeaderFlag = store::HeaderFlag;
namespace MoveMode = store::MoveMode;

namespace {

constexpr int kTemporaryNames = 9;  // "~LC~1" to "~LC~9"
constexpr size_t kWalkKeepsFreeBytes = size_t(96) << 10;

// A card given in a buffer that may be longer (a working block): its
// totalSize bytes, checked; empty when they are no sound card.
std::span<const uint8_t> wholeCard(std::span<const uint8_t> bytes) {
  if (bytes.size() < cards::kCardHeaderSize) return {};
  const size_t total = loadLE<uint16_t>(bytes.data() + 4);
  if (total > bytes.size() || !cards::validateCard(bytes.first(total)).ok) return {};
  return bytes.first(total);
}

std::string temporaryName(const CardfileHandle& h, int digit) {
  return store::folderPart(h.tableFileName) + "~LC~" + char('0' + digit);
}

// Hands every card of `h` in turn to `each`, its record in the design's
// value area and its table entry beside it, read through the store's block
// reader (few large reads, the table once); false as soon as a card cannot
// be read or `each` fails. The handle is left on the card that was current.
bool forEachCard(CardfileHandle& h, const std::function<bool(const store::CardEntry&)>& each) {
  const uint32_t saved = h.currentIndex + 1;
  bool ok = h.arena != nullptr && h.cardInUse != kNoRef;
  {
    // Room kept for what each card may need: a picture copied on the way.
    store::CardfileWalk walk(h, 0, store::CardfileWalk::kMostBytes, kWalkKeepsFreeBytes);
    store::CardBlocks& blocks = walk.blocks();
    ok = ok && (blocks.ok() || h.cardCount() == 0);
    const cards::Card design = ok ? cards::cardInArena(*h.arena, h.cardInUse) : cards::Card();
    const std::span<uint8_t> values = h.valueArea();
    ok = ok && values.size() == h.recordBytes;
    uint32_t seen = 0;
    while (ok && blocks.ok() && blocks.next()) {
      for (uint32_t i = 0; ok && i < blocks.count(); ++i, ++seen) {
        std::memcpy(values.data(), blocks.record(i), values.size());
        // A record is outside input: one the card engine could not trust
        // stops the copy, as a failed read does.
        ok = cards::validateCardValues(design, values).ok && each(blocks.entry(i));
      }
    }
    ok = ok && !blocks.failed() && seen == h.cardCount();
  }
  store::MoveToCard(h, MoveMode::kNumber, saved);
  store::rereadCurrentCard(h);
  return ok;
}

// Old picture number -> number in the new file, each picture copied at its
// first use. The map lives in a block of the arena, one word per old
// picture, FFFFFFFFh until the picture is copied.
class PictureCopies {
 public:
  PictureCopies(CardfileHandle& from, CardfileHandle& to) : from_(from), to_(to), arena_(*from.arena) {}
  bool make() {
    const size_t bytes = size_t(from_.pictureCount()) * 4;
    if (bytes == 0) return true;
    map_ = platform::ArenaBlock::allocate(arena_, platform::paragraphsFor(bytes));
    if (!map_) return false;
    std::memset(map_.data(), 0xFF, bytes);
    return true;
  }
  std::optional<uint32_t> operator()(uint32_t n) {
    if (n == 0 || n > from_.pictureCount()) return 0u;  // names no picture: none
    uint8_t* entry = map_.data() + size_t(n - 1) * 4;
    uint32_t mapped = loadLE<uint32_t>(entry);
    if (mapped != 0xFFFFFFFFu) return mapped;
    if (store::copyPicture(from_, n, to_, mapped) != 0) return std::nullopt;
    storeLE<uint32_t>(entry, mapped);
    return mapped;
  }

 private:
  CardfileHandle& from_;
  CardfileHandle& to_;
  platform::Arena& arena_;
  platform::ArenaBlock map_;
};

// The bytes an item says it has (its length, inside the card).
std::span<const uint8_t> itemBytes(const cards::BackgroundItem& item) {
  return item.bytes().first(std::min<size_t>(item.length(), item.size()));
}

// Background pictures that the new design keeps from the old one (the same
// item, byte for byte) are stored in the old cardfile already: they are
// copied from there, not imported again from picture files that may be
// gone. For the create they are marked as embedded, which it leaves alone.
std::vector<size_t> markKeptPictures(const cards::Card& oldDesign, const cards::Card& newDesign) {
  std::vector<size_t> kept;
  const std::vector<size_t> old = cards::pictureReferenceOffsets(oldDesign);
  for (size_t at : cards::pictureReferenceOffsets(newDesign)) {
    cards::BackgroundItem item = newDesign.backgroundItemAt(at);
    if (item.pictureNumber() == 0) continue;
    for (size_t o : old) {
      std::span<const uint8_t> a = itemBytes(oldDesign.backgroundItemAt(o)), b = itemBytes(item);
      if (std::equal(a.begin(), a.end(), b.begin(), b.end())) {
        item.itemFlags() = uint8_t(item.itemFlags() | cards::ItemFlag::kEmbedded);
        kept.push_back(at);
        break;
      }
    }
  }
  return kept;
}

// The kept pictures take their numbers in the new file, and the design
// goes to the file again.
bool copyKeptPictures(CardfileHandle& rebuilt, const std::vector<size_t>& kept, PictureCopies& pictures) {
  if (kept.empty()) return true;
  const cards::Card design = cards::cardInArena(*rebuilt.arena, rebuilt.cardInUse);
  for (size_t at : kept) {
    cards::BackgroundItem item = design.backgroundItemAt(at);
    item.itemFlags() = uint8_t(item.itemFlags() & ~cards::ItemFlag::kEmbedded);
    std::optional<uint32_t> n = pictures(item.pictureNumber());
    if (!n) return false;
    item.pictureNumber() = *n;
  }
  return store::writeDesign(rebuilt);
}

// The old cardfile's passwords, protected flag and granted level go to the
// new one, so that a design change keeps the protection.
bool carryProtection(CardfileHandle& from, CardfileHandle& to) {
  std::array<uint8_t, store::kPasswordBlockSize> passwords{};
  if (!store::readPasswordBlock(from, passwords) || !store::writePasswordBlock(to, passwords)) return false;
  constexpr uint16_t kBits = HeaderFlag::kProtected | HeaderFlag::kAccessMask;
  to.setFlags(uint16_t((to.flags() & ~kBits) | (from.flags() & kBits)));
  return true;
}

// Copies the kept background pictures, every card of `old` into `rebuilt`
// and the protection after them.
bool copyCards(CardfileHandle& old, CardfileHandle& rebuilt, const std::vector<size_t>& keptPictures) {
  PictureCopies pictures(old, rebuilt);
  if (!pictures.make() || !copyKeptPictures(rebuilt, keptPictures, pictures)) return false;
  const cards::Card oldDesign = cards::cardInArena(*old.arena, old.cardInUse);
  const cards::Card newDesign = cards::cardInArena(*rebuilt.arena, rebuilt.cardInUse);
  const PictureMap map = [&](uint32_t n) { return pictures(n); };
  // A batch of a few megabytes: one data write and one table edit each.
  const size_t recordBytes = rebuilt.recordBytes;
  const size_t batchCards = std::max<size_t>(1, rebuildBatchBytes / std::max<size_t>(1, recordBytes));
  std::vector<uint8_t> records;
  std::vector<store::CardId> ids;
  auto flush = [&] {
    if (ids.empty()) return true;
    const bool ok = insertCopiedCards(rebuilt, records, ids) == CardResult::kSuccess;
    records.clear();
    ids.clear();
    return ok;
  };
  const bool copied = forEachCard(old, [&](const store::CardEntry& entry) {
    store::CardId id{};
    std::copy(entry.cardId().begin(), entry.cardId().end(), id.begin());
    cards::clearValues(newDesign);
    if (carryCardValues(oldDesign, newDesign, map).failed) return false;
    const std::span<const uint8_t> values = newDesign.valueArea();
    if (values.size() != recordBytes) return false;
    records.insert(records.end(), values.begin(), values.end());
    ids.push_back(id);
    return ids.size() < batchCards || flush();
  });
  return copied && flush() && carryProtection(old, rebuilt);
}

}  // namespace

CardResult insertCopiedCards(CardfileHandle& rebuilt, std::span<const uint8_t> records,
                             std::span<const store::CardId> ids) {
  return store::InsertCards(rebuilt, records, ids);
}

RebuildResult rebuildCardfile(CardfileHandle& h, const std::string& fileName, std::span<const uint8_t> newDesign) {
  if (!h.isOpen() || h.arena == nullptr || h.cardInUse == kNoRef || !(h.flags() & HeaderFlag::kOwnsDesign))
    return RebuildResult::kFailed;
  if (store::CheckAccess(h, store::Access::kMaster) != 0 || !store::settleCardfile(h)) return RebuildResult::kFailed;
  // A whole card, value area included: its values are what gets written.
  newDesign = wholeCard(newDesign);
  if (newDesign.empty()) return RebuildResult::kFailed;
  platform::Arena& arena = *h.arena;
  const std::string target = fileName.empty() ? h.cardfileName : fileName;
  const uint32_t savedNumber = h.currentIndex + 1;

  // The new design gets a block of its own: the rebuilt handle's design.
  ArenaRef design = arena.allocate(uint32_t(newDesign.size() / platform::kParagraph + 1));
  if (design == kNoRef) return RebuildResult::kFailed;
  std::memcpy(arena.ptr(design), newDesign.data(), newDesign.size());

  const std::vector<size_t> kept =
      markKeptPictures(cards::cardInArena(arena, h.cardInUse), cards::cardInArena(arena, design));
  platform::clearDiskFullSeen();
  // Made only where no file is: a name that is taken (by a file left from
  // an earlier stop, or a link) is never written through.
  CardfileHandle rebuilt;
  rebuilt.openHooks = h.openHooks;
  bool made = false;
  for (int digit = 1; digit <= kTemporaryNames && !made; ++digit) {
    const std::string name = temporaryName(h, digit);
    // One left by a design change that was stopped goes first.
    if (platform::nameTaken(name) && !store::removeStaleWorkFile(name)) continue;
    made =
        store::OpenCardfile(store::OpenMode::kCreateNew, rebuilt, name, arena, design) == store::OpenResult::kSuccess;
  }
  if (made) {
    // The rebuilt file and its table are no more readable than the cardfile
    // they replace, and keep its group.
    platform::takeModeOf(target, rebuilt.cardfile);
    platform::takeModeOf(target, rebuilt.tableFile);
  }
  const ArenaRef oldDesign = h.cardInUse;
  if (!made || !copyCards(h, rebuilt, kept) || !store::switchToRebuiltCardfile(h, rebuilt, target)) {
    store::discardCardfile(rebuilt);
    arena.free(design);
    return platform::diskFullSeen() ? RebuildResult::kDiskFull : RebuildResult::kFailed;
  }
  // The handle owns the new design now; the old one goes.
  arena.free(oldDesign);
  if (h.callersCard != kNoRef && h.callersCard != oldDesign) {
    cards::Card callers = cards::cardInArena(arena, h.callersCard);
    if (callers.isIndirect()) cards::setIndirectTarget(callers, design);
  }
  store::MoveToCard(h, MoveMode::kNumber, savedNumber);
  store::rereadCurrentCard(h);
  return RebuildResult::kDone;
}

std::optional<uint32_t> countCardsLosingValues(CardfileHandle& h, std::span<const uint8_t> newDesign) {
  newDesign = wholeCard(newDesign);
  if (!h.isOpen() || h.arena == nullptr || h.cardInUse == kNoRef || newDesign.empty() || !store::settleCardfile(h))
    return std::nullopt;
  std::vector<uint8_t> scratch(newDesign.begin(), newDesign.end());
  const cards::Card newCard = cards::cardView(scratch);
  const cards::Card oldCard = cards::cardInArena(*h.arena, h.cardInUse);
  // Pictures are not copied for the count; their numbers lose nothing.
  const PictureMap same = [](uint32_t n) { return std::optional<uint32_t>(n); };
  uint32_t count = 0;
  if (!forEachCard(h, [&](const store::CardEntry&) {
        cards::clearValues(newCard);
        if (carryCardValues(oldCard, newCard, same).lostSomething()) ++count;
        return true;
      }))
    return std::nullopt;
  return count;
}

}  // namespace tv::designer

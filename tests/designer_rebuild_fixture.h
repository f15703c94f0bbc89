#pragma once
// A small cardfile of people and a changed design for it, for the tests of
// rebuilding a cardfile.
//
// Old design: Name (Text 20), Count (32-bit), Photo, Flags (12 boxes, many),
// Friend (Link Button), Notes (Text list of 5 lines), OK.
// New design: Name, Count made 16-bit, Photo, Flags made one-box, Friend,
// Notes erased, Added (a new 32-bit Number), OK.
//
// Cards: "Ada" (Count 40000, Photo 2, box 10, Friend -> Bob, notes),
// "Bob" (Count -5, Photo 2), "Cy" (Count 7, Photo 3). Picture 1 is used by
// no card.
#include <cstring>
#include <string>
#include <vector>

#include "cards/card_builder.h"
#include "designer/rebuild.h"
#include "store/access.h"
#include "store/link_values.h"
#include "store_fixture.h"

namespace tv::store::testing {

namespace People {
constexpr int kName = 0, kCount = 1, kPhoto = 2, kFlags = 3, kFriend = 4, kNotes = 5;
}

inline cards::ItemRef friendLabel(cards::CardBuilder& b) {
  return b.labels({" Friend"}, cards::ItemFlag::kLabel | cards::ItemFlag::kLinkLabel);
}

inline std::vector<uint8_t> peopleDesign() {
  cards::CardBuilder b("People");
  b.at(2, 2).size(60, 16);
  b.text("Name", 20).at(1, 1);
  b.object(cards::ObjectKind::LongNumber, "Count").at(1, 2).size(10, 1);
  b.object(cards::ObjectKind::Picture, "Photo").at(1, 3).size(8, 4);
  b.checkBoxes("Flags", 12, true).at(1, 8).size(4, 1).grid(12, 12);
  b.object(cards::ObjectKind::LinkButton, "Friend").at(30, 1).size(10, 2).label(friendLabel(b));
  b.text("Notes", 10).at(30, 4).size(10, 3).list(5);
  b.button("OK").at(1, 12).size(8, 2).display(cards::DisplayFlag::kBuiltinLabels);
  return cards::buildOrDie(b);
}

// The changed design, each kept object naming its record in `old`.
inline std::vector<uint8_t> changedPeopleDesign(const cards::Card& old) {
  cards::CardBuilder b("People");
  b.at(2, 2).size(60, 16);
  auto from = [&](cards::ObjectSpec& s, int oldIndex) {
    s.record().setOriginalOffset(uint16_t(old.objectOffset(oldIndex)));
  };
  from(b.text("Name", 20).at(1, 1), People::kName);
  from(b.object(cards::ObjectKind::ShortNumber, "Count").at(1, 2).size(10, 1), People::kCount);
  from(b.object(cards::ObjectKind::Picture, "Photo").at(1, 3).size(8, 4), People::kPhoto);
  from(b.checkBoxes("Flags", 12, false).at(1, 8).size(4, 1).grid(12, 12), People::kFlags);
  from(b.object(cards::ObjectKind::LinkButton, "Friend").at(30, 1).size(10, 2).label(friendLabel(b)), People::kFriend);
  b.object(cards::ObjectKind::LongNumber, "Added").at(30, 8).size(10, 1);
  from(b.button("OK").at(1, 12).size(8, 2).display(cards::DisplayFlag::kBuiltinLabels), 6);
  return cards::buildOrDie(b);
}

class RebuildTest : public StoreTest {
 protected:
  // The card in use's value of object `index`.
  static std::span<uint8_t> value(const CardfileHandle& h, int index) {
    cards::Card c = cards::cardInArena(*h.arena, h.cardInUse);
    return c.valueOf(c.object(index));
  }
  static int32_t count(const CardfileHandle& h) {
    cards::Card c = cards::cardInArena(*h.arena, h.cardInUse);
    std::span<uint8_t> v = value(h, People::kCount);
    return c.object(People::kCount).kind() == cards::ObjectKind::ShortNumber ? loadLE<int16_t>(v.data())
                                                                             : loadLE<int32_t>(v.data());
  }

  // Makes the people cardfile at `file`, closed.
  void makePeople(const std::string& file) {
    CardfileHandle h;
    ASSERT_EQ(OpenCardfile(OpenMode::kCreateNew, h, file, arena, place(peopleDesign())), OpenResult::kSuccess);
    uint32_t n = 0;
    for (uint8_t fill : std::initializer_list<uint8_t>{0x11, 0x22, 0x33})
      ASSERT_EQ(AddPicture(h, makePicture(uint16_t(fill / 8), fill), n), 0);
    struct Person {
      const char* name;
      int32_t count;
      uint32_t photo;
    };
    for (Person p : {Person{"Ada", 40000, 2}, {"Bob", -5, 2}, {"Cy", 7, 3}}) {
      cards::Card c = cards::cardInArena(arena, h.cardInUse);
      cards::clearValues(c);
      std::memcpy(value(h, People::kName).data(), p.name, std::strlen(p.name));
      storeLE<int32_t>(value(h, People::kCount).data(), p.count);
      storeLE<uint32_t>(value(h, People::kPhoto).data(), p.photo);
      if (p.name[0] == 'A') {
        value(h, People::kFlags)[1] = 0x02;  // box 10
        const char notes[] = "first\rsecond";
        cards::ListHeader lh = c.listHeaderOf(c.object(People::kNotes));
        std::memcpy(value(h, People::kNotes).data() + cards::kListHeaderSize, notes, sizeof notes);
        lh.lineCount() = 2;
        lh.dataLength() = uint16_t(sizeof notes);
      }
      MoveToCard(h, MoveMode::kEnd);
      ASSERT_EQ(InsertCard(h), CardResult::kSuccess);
    }
    // Ada's friend is Bob.
    CardId bob{};
    MoveToCard(h, MoveMode::kNumber, 2);
    ASSERT_EQ(ReadCardId(h, bob), CardResult::kSuccess);
    MoveToCard(h, MoveMode::kNumber, 1);
    ASSERT_EQ(ReadCard(h), CardResult::kSuccess);
    JoinLinkValue(value(h, People::kFriend).first<88>(), bob, file);
    ASSERT_EQ(WriteCard(h), CardResult::kSuccess);
    ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  }

  // Opens `file` as the shell does: its design into a block of its own,
  // the indirect "current" card pointing at it.
  void openPeople(CardfileHandle& h, const std::string& file) {
    current = place(makeEmptyIndirectCard());
    ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, file, arena, current), OpenResult::kSuccess);
  }

  std::vector<uint8_t> changedDesign(const CardfileHandle& h) {
    return changedPeopleDesign(cards::cardInArena(arena, h.cardInUse));
  }

  std::vector<CardId> identities(CardfileHandle& h) {
    std::vector<CardId> out;
    uint32_t keep = h.currentIndex + 1;
    for (MoveToCard(h, MoveMode::kFirst); h.currentIndex < h.cardCount(); MoveToCard(h, MoveMode::kNext)) {
      CardId id{};
      EXPECT_EQ(ReadCardId(h, id), CardResult::kSuccess);
      out.push_back(id);
    }
    MoveToCard(h, MoveMode::kNumber, keep);
    return out;
  }

  // Temporary rebuild files left in the folder.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().filename().string().rfind("~LC~", 0) == 0) out.push_back(e.path().filename().string());
    return out;
  }

  platform::ArenaRef current = platform::kNoRef;
};

}  // namespace tv::store::testing

/*
 * Builds cards, pictures and whole cardfiles in memory or in a scratch folder so that tests can
 * run the store against known bytes. The builders fill zeroed or patterned byte vectors through
 * the card and picture views. The fixture copies a design into its arena, creates a cardfile from
 * it and appends cards through the store's own calls. The value helpers read and write at fixed
 * offsets that match the default design, so the layout and the helpers have to change together.
 * Setup gives each test its own folder and a clock that moves on with each reading, and teardown
 * withdraws both.
 */
#pragma once
// Small designs and cardfiles for the store's tests.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cards/card_record.h"
#include "platform/arena.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "store/cardfile.h"

namespace tv::store::testing {

// A design of a Text "Name" (width 20), a Number "Count", a Picture
// "Photo", Check Boxes "Flags" (3 boxes) and a Button "OK", with one
// background picture item that names picture `backgroundPicture`.
struct DesignOptions {
  bool manyBoxes = false;
  uint8_t buttonColumn = 1;
  uint8_t textWidth = 20;
  uint32_t backgroundPicture = 0;
  bool withBackgroundPicture = true;
};

// The bytes run: 32 of header, 48 for each object, a 2-byte word, the optional 12-byte background
// item, then the value record. With the defaults the word is at 32 + 5 * 48 = 272, the background
// at 274, the values at 286, and the card is 316 bytes long. Without the background item the
// values start at 274, the same offset as the background.
inline std::vector<uint8_t> makeDesign(const DesignOptions& opt = {}) {
  const int objects = 5;
  const size_t blackBox = 32 + objects * 48;
  const size_t background = blackBox + 2;
  const size_t itemBytes = opt.withBackgroundPicture ? 12 : 0;
  const size_t valueOffset = background + itemBytes;
  // One byte more than the width leaves room for a terminating zero, which nameOf relies on.
  const size_t textBytes = size_t(opt.textWidth) + 1;
  // Text, then 4 bytes for Count, 4 for Photo's picture number and 1 for the check boxes: 21 + 4 +
  // 4 + 1 = 30 by default.
  const size_t record = textBytes + 4 + 4 + 1;
  std::vector<uint8_t> b(valueOffset + record, 0);
  cards::Card c(b.data(), b.size());
  // The item count covers objects and background together, 6 with the picture and 5 without, while
  // the object count stays at 5.
  c.itemCount() = uint8_t(objects + (opt.withBackgroundPicture ? 1 : 0));
  c.objectCount() = objects;
  c.totalSize() = uint16_t(b.size());
  c.valueOffset() = uint16_t(valueOffset);
  c.backgroundOffset() = uint16_t(background);
  c.blackBoxOffset() = uint16_t(blackBox);
  c.width() = 40;
  c.height() = 10;
  c.setName("Test Design");
  struct Obj {
    cards::ObjectKind kind;
    const char* name;
    uint8_t width, count, display;
    uint16_t value;
  };
  // The last column is the offset inside the value record. At the default width Name is at 0,
  // Count at 21, Photo at 25 and Flags at 29. A wider or narrower Text shifts the last three.
  const Obj list[objects] = {
      {cards::ObjectKind::Text, "Name", opt.textWidth, 1, 0, 0},
      {cards::ObjectKind::LongNumber, "Count", 10, 1, 0, uint16_t(textBytes)},
      {cards::ObjectKind::Picture, "Photo", 10, 1, 0, uint16_t(textBytes + 4)},
      {cards::ObjectKind::CheckBoxes, "Flags", 4, 3, uint8_t(opt.manyBoxes ? cards::DisplayFlag::kManyBoxes : 0),
       uint16_t(textBytes + 8)},
      {cards::ObjectKind::Button, "OK", 8, 1, cards::DisplayFlag::kBuiltinLabels, 0},
  };
  for (int i = 0; i < objects; ++i) {
    cards::CardObject o = c.object(i);
    o.setKind(list[i].kind);
    o.displayFlags() = list[i].display;
    o.column() = i == 4 ? opt.buttonColumn : 1;
    o.row() = uint8_t(i);
    o.width() = list[i].width;
    o.height() = 1;
    o.columns() = 1;
    o.count() = list[i].count;
    // A Button holds no value, so its offset keeps the zero the vector was filled with.
    if (list[i].kind != cards::ObjectKind::Button) o.valueOffset() = list[i].value;
    o.setName(list[i].name);
  }
  storeLE<uint16_t>(&b[blackBox], 0xFFFF);
  if (opt.withBackgroundPicture) {
    b[background] = 1;  // picture item by number
    storeLE<uint16_t>(&b[background + 2], 12);
    storeLE<uint32_t>(&b[background + 8], opt.backgroundPicture);
  }
  return b;
}

// A picture block of h lines, 8 pixels wide, one plane, filled with `fill`.
inline std::vector<uint8_t> makePicture(uint16_t lines, uint8_t fill) {
  // The fill covers the headers too, so header fields not set below hold the fill byte rather than
  // zero. At 8 pixels and one plane a line takes one byte, which is why the data size is simply
  // the number of lines.
  std::vector<uint8_t> b(kPictureBlockHeaderSize + kPictureDataHeaderSize + lines, fill);
  PictureBlock picture(b.data(), b.size());
  picture.length() = uint32_t(b.size());
  picture.heightPixels() = lines;
  picture.widthPixels() = 8;
  picture.planes() = 1;
  return b;
}

// An indirect card whose slot is empty: no objects, an empty slot word
// where its BlackBoxes would begin.
inline std::vector<uint8_t> makeEmptyIndirectCard() {
  // 32 bytes of header, the slot word at 32, and a 4-byte value area from 34 to the end at 38.
  // Background and values share offset 34, so there are no background items.
  std::vector<uint8_t> bytes(38, 0);
  cards::Card card(bytes.data(), bytes.size());
  card.modeFlags() = cards::ModeFlag::kIndirect;
  card.totalSize() = 38;
  card.valueOffset() = 34;
  card.backgroundOffset() = 34;
  card.blackBoxOffset() = 32;
  storeLE<uint16_t>(&bytes[32], 0xFFFF);
  return bytes;
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
inline std::vector<uint8_t> readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
    char pattern[] = "/tmp/tv-store-XXXXXX";
    dir = mkdtemp(pattern);
    // Each reading is a hundredth of a second later than the last: reading 0 gives 13:30:00.00 and
    // reading 100 gives 13:30:01.00. The minute never moves, so times repeat after 6000 readings.
    platform::setClockSource([this] {
      platform::DateTime d{2026, 12, 22, 13, 30, 0, 0};
      d.hundredths = uint8_t(tick % 100);
      d.second = uint8_t((tick / 100) % 60);
      ++tick;
      return d;
    });
  }
  void TearDown() override {
    // A test that stops early can leave a fault plan set, and the clock source holds a pointer to
    // this fixture. Both are dropped here so that neither reaches the next test.
    platform::clearFileFaults();
    platform::setClockSource({});
    std::filesystem::remove_all(dir);
  }

  std::string path(const std::string& name) const { return dir + "/" + name; }
  platform::ArenaRef place(const std::vector<uint8_t>& card) { return cards::copyCardToArena(arena, card); }
  cards::Card cardAt(platform::ArenaRef ref) { return cards::cardInArena(arena, ref); }

  // Sets the card in use's Name text and Count number.
  static void setValues(CardfileHandle& h, const std::string& name, int32_t count) {
    std::span<uint8_t> v = h.valueArea();
    // Clearing the whole area first also resets Photo and Flags, and keeps byte 20 zero after a
    // name cut to 20 characters.
    std::fill(v.begin(), v.end(), 0);
    std::memcpy(v.data(), name.data(), std::min<size_t>(name.size(), 20));
    // Offset 21 is the default Text width plus its zero; a design with another textWidth does not
    // fit these helpers.
    storeLE<int32_t>(v.data() + 21, count);
  }
  static std::string nameOf(const CardfileHandle& h) {
    return std::string(reinterpret_cast<const char*>(h.valueArea().data()));
  }
  static uint32_t pictureOf(const CardfileHandle& h) { return loadLE<uint32_t>(h.valueArea().data() + 25); }
  static void setPicture(CardfileHandle& h, uint32_t n) { storeLE<uint32_t>(h.valueArea().data() + 25, n); }

  // Picture n's data as the cardfile holds it (empty when it cannot be read).
  std::vector<uint8_t> storedPicture(CardfileHandle& h, uint32_t n) {
    platform::ArenaRef data;
    uint32_t bytes = 0;
    if (readPicture(h, n, data, bytes) != PictureRead::Ok) return {};
    // The bytes are copied out before the arena block is freed, so the caller owns the result and
    // has nothing to release.
    std::vector<uint8_t> out(arena.ptr(data), arena.ptr(data) + bytes);
    arena.free(data);
    return out;
  }

  // The Name of every card, in order.
  static std::vector<std::string> names(CardfileHandle& h) {
    std::vector<std::string> out;
    // currentIndex counts from 0 and kNumber from 1, hence the + 1. The walk ends once the index
    // reaches cardCount. The position is then restored, but no ReadCard follows, so a caller that
    // needs the values must read the card again.
    uint32_t keep = h.currentIndex + 1;
    for (MoveToCard(h, MoveMode::kFirst); h.currentIndex < h.cardCount(); MoveToCard(h, MoveMode::kNext)) {
      EXPECT_EQ(ReadCard(h), CardResult::kSuccess);
      out.push_back(nameOf(h));
    }
    MoveToCard(h, MoveMode::kNumber, keep);
    return out;
  }

  // A new cardfile with cards named by `cardNames`, closed again.
  void makeCardfile(const std::string& file, const std::vector<std::string>& cardNames) {
    CardfileHandle h;
    ASSERT_EQ(OpenCardfile(OpenMode::kCreateNew, h, file, arena, place(makeDesign())), OpenResult::kSuccess);
    for (size_t i = 0; i < cardNames.size(); ++i) {
      setValues(h, cardNames[i], int32_t(i));
      // Moving to the end before each insert keeps the cards in the order of the list; Count holds
      // each card's index from 0.
      MoveToCard(h, MoveMode::kEnd);
      ASSERT_EQ(InsertCard(h), CardResult::kSuccess);
    }
    ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  }

  std::string dir;
  platform::Arena arena{size_t(8) << 20};
  uint32_t tick = 0;
};

}  // namespace tv::store::testing

#pragma once
// The display's own picture collection ("A Tallyvane Picture", 39h): a file
// of named pictures installed with the program's read-only data, and the
// chooser that shows them and hands one back as picture data.
//
// The collection file: the 8 bytes "TVPICS1\n", u16 count, then per picture
// u8 name length, the name, u32 data length and the picture data (u16
// height, u16 width, u8 planes, the planes one after another).
//
// Its pictures are drawn in a text format kept in the source tree, one
// character a pixel:
//   picture House          starts a picture (the name: the rest of the line)
//   ..44444..               rows, all of one length; '.' black, 0-9 a-f the
//   end                     sixteen colours; the width is padded to 8 pixels
//   # ...                   comments and blank lines between pictures
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/screen.h"

namespace tv::driver {

constexpr char kCollectionFileName[] = "TALLYV.PIC";
constexpr int kMaxCollectionPictures = 64;
constexpr int kMaxCollectionPixels = 96;  // widest and tallest picture the chooser shows whole

struct CollectionPicture {
  std::string name;
  std::vector<uint8_t> data;  // picture data
};

// Parses the drawing text; nullopt with `problem` (and its line) set.
std::optional<std::vector<CollectionPicture>> parseDrawings(std::string_view text, std::string& problem);
std::vector<uint8_t> collectionFileBytes(const std::vector<CollectionPicture>& pictures);
// Reads a collection file's bytes; nullopt when they do not hold together.
std::optional<std::vector<CollectionPicture>> readCollection(std::span<const uint8_t> bytes);

enum class CollectionOutcome : uint8_t { Chosen, Cancelled, Unusable };
struct CollectionChoice {
  CollectionOutcome outcome = CollectionOutcome::Cancelled;
  size_t bytes = 0;  // Chosen: picture data bytes written to the buffer
};
// 39h: the collection in `homeDirectory` shown as a grid of its pictures
// with their names; arrows move, Enter or a click accepts, Esc cancels. The
// chosen picture's data goes to `buffer`. Unusable when the file is
// missing or damaged, or a picture does not fit the buffer.
CollectionChoice choosePictureFromCollection(Screen& screen, const std::string& homeDirectory,
                                             std::span<uint8_t> buffer);

}  // namespace tv::driver

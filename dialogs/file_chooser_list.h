#pragma once
// The file chooser's list of entries and the rules it is built by, free of
// any screen.
//
// The list lives in the caller's work buffer (an arena block): capacity =
// bytes / 15 entries; the first capacity x 13 bytes hold one 13-byte name
// slot per entry (the name's first 12 bytes, blank-padded, and a NUL),
// behind them one 16-bit tag per entry. Entries are kept sorted as they are
// added, by their blank-padded names in byte order. Names longer than a slot
// are kept whole beside the buffer, so a chosen entry gives its whole name.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tv::dialogs {

constexpr uint16_t kFolderTag = 0x15E;
// The file tag of file type n: cardfiles are type 4 (18Eh).
constexpr uint16_t fileTagForType(int n) { return uint16_t(0x16A + 12 * (n - 1)); }
constexpr uint16_t kCardfileTag = fileTagForType(4);
constexpr uint16_t kPictureTag = 0x1A6;

constexpr size_t kEntrySlotBytes = 13;
constexpr size_t kEntryBytes = kEntrySlotBytes + 2;
// A blank and three up arrows: sorts before every name.
constexpr std::string_view kParentEntryName = " \x18\x18\x18";

// Byte order of two names blank-padded to the same length: <0, 0, >0.
int compareEntryNames(std::string_view a, std::string_view b);

class ChooserList {
 public:
  // An empty list in `workBuffer` (which the list overwrites).
  explicit ChooserList(std::span<uint8_t> workBuffer);

  int capacity() const { return capacity_; }
  int count() const { return int(names_.size()); }
  bool full() const { return count() >= capacity_; }

  void clear();
  // Puts the parent entry first; only on an empty list.
  bool addParent();
  // Adds a name before the first entry that compares greater (the parent
  // entry staying first); false, with nothing added, when the list is full.
  bool add(std::string_view name, uint16_t tag);

  const std::string& name(int index) const { return names_[size_t(index)]; }
  uint16_t tag(int index) const;
  bool isParent(int index) const { return index == 0 && hasParent_; }
  bool isFolder(int index) const { return tag(index) == kFolderTag; }

  // The slots and tags in the work buffer, `count()` entries each.
  std::span<const uint8_t> slots() const { return buffer_.first(size_t(count()) * kEntrySlotBytes); }
  std::span<const uint8_t> tags() const {
    return buffer_.subspan(size_t(capacity_) * kEntrySlotBytes, size_t(count()) * 2);
  }
  // The names as a list box shows them, in code page 437 (the names are the
  // file system's UTF-8): `widthCells` characters each (longer names cut,
  // shorter blank-padded) and a NUL.
  std::vector<uint8_t> shownNames(int widthCells) const;

 private:
  uint8_t* slot(int index) const { return buffer_.data() + size_t(index) * kEntrySlotBytes; }
  uint8_t* tagAt(int index) const { return buffer_.data() + size_t(capacity_) * kEntrySlotBytes + size_t(index) * 2; }

  std::span<uint8_t> buffer_;
  int capacity_ = 0;
  bool hasParent_ = false;
  std::vector<std::string> names_;
};

// Empties the list and fills it for `folder`: the parent entry unless the
// folder is the root; its subfolders; then, with a pattern, its files that
// match it. Listing stops when the list is full.
struct ListingResult {
  bool readable = true;    // false: the folder could not be read (empty list)
  bool truncated = false;  // the list filled up before the folder was read
};
ListingResult buildChooserList(ChooserList& list, const std::string& folder, std::optional<std::string_view> pattern,
                               uint16_t fileTag);

// A path as a title shows it, in code page 437 (cp437ForScreen): up to 50
// characters as it is; longer, ".." and "/" and its last part of up to 47
// characters, cut after a '/'.
std::string shortenedPath(std::string_view utf8Path);

// The last `levels` folder names of a path as the screen shows them (code
// page 437), and whether it is deeper.
struct FolderLevels {
  bool deeper = false;
  std::vector<std::string> names;
};
FolderLevels lastFolderLevels(std::string_view folder, int levels = 3);

// A suggested path split for the save chooser: its folder (made absolute
// against `currentFolder`; `currentFolder` itself when the suggestion names
// none or names one that is not a folder) and the rest, trailing blanks
// removed, for the entry field.
struct SuggestedPath {
  std::string folder;
  std::string name;
};
SuggestedPath splitSuggestedPath(std::string_view suggested, const std::string& currentFolder);

// The full path for a name typed in the save chooser: the folder and the
// name as typed; a name that is itself an absolute path stands alone.
std::string pathForTypedName(const std::string& folder, std::string_view typed);

// The place that `folder` lies in: the one that is the longest leading part
// of it (0, the root, when none is).
int placeIndexFor(const std::vector<std::string>& places, std::string_view folder);
// The next place from `current` in `direction` (+1 or -1), wrapping, passing
// over places that `readable` refuses; `current` when no other is readable.
template <typename Readable>
int stepPlace(int placeCount, int current, int direction, Readable&& readable) {
  if (placeCount <= 0) return current;
  int next = current;
  for (int tries = 0; tries < placeCount; ++tries) {
    next = ((next + direction) % placeCount + placeCount) % placeCount;
    if (readable(next)) return next;
  }
  return current;
}

}  // namespace tv::dialogs

/*
 * Builds and orders the entries a file chooser shows and works out its path texts.
 * buildChooserList clears the list, walks the folder once and hands names to add, which moves
 * slots, tags and whole names together so that one index serves all three. The remaining functions
 * take path strings, not a list, and derive titles, folder levels, a split suggestion or the place
 * a folder lies in.
 */
#include "dialogs/file_chooser_list.h"

#include <algorithm>
#include <cstring>

#include "driver/glyphs.h"
#include "platform/bytes.h"
#include "platform/directory.h"

namespace tv::dialogs {

// Blanks stand in for the shorter name's missing bytes, so "AB" and "AB " compare equal. Bytes
// compare unsigned, which sorts non-ASCII UTF-8 after ASCII.
int compareEntryNames(std::string_view a, std::string_view b) {
  size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    uint8_t ca = i < a.size() ? uint8_t(a[i]) : uint8_t(' ');
    uint8_t cb = i < b.size() ? uint8_t(b[i]) : uint8_t(' ');
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

ChooserList::ChooserList(std::span<uint8_t> workBuffer)
    : buffer_(workBuffer), capacity_(int(workBuffer.size() / kEntryBytes)) {}

void ChooserList::clear() {
  names_.clear();
  hasParent_ = false;
}

uint16_t ChooserList::tag(int index) const { return loadLE<uint16_t>(tagAt(index)); }

bool ChooserList::addParent() {
  if (!names_.empty() || !add(kParentEntryName, kFolderTag)) return false;
  hasParent_ = true;
  return true;
}

bool ChooserList::add(std::string_view name, uint16_t tag) {
  if (full()) return false;
  // Starting at 1 keeps the parent first even against a name that would sort before it; a
  // duplicate goes behind its equals.
  int at = hasParent_ ? 1 : 0;
  while (at < count() && compareEntryNames(names_[size_t(at)], name) <= 0) ++at;
  // Taken before names_ grows: with 5 entries and at = 2, three slots and three tags move up one,
  // and the full() test has left room for the sixth.
  int n = count();
  std::memmove(slot(at + 1), slot(at), size_t(n - at) * kEntrySlotBytes);
  std::memmove(tagAt(at + 1), tagAt(at), size_t(n - at) * 2);
  uint8_t* s = slot(at);
  std::memset(s, ' ', kEntrySlotBytes - 1);
  std::memcpy(s, name.data(), std::min(name.size(), kEntrySlotBytes - 1));
  s[kEntrySlotBytes - 1] = 0;
  storeLE<uint16_t>(tagAt(at), tag);
  names_.insert(names_.begin() + at, std::string(name));
  return true;
}

std::vector<uint8_t> ChooserList::shownNames(int widthCells) const {
  size_t width = size_t(std::max(widthCells, 1));
  std::vector<uint8_t> shown(size_t(count()) * (width + 1), ' ');
  for (int i = 0; i < count(); ++i) {
    uint8_t* s = shown.data() + size_t(i) * (width + 1);
    // The parent's arrows are already screen codes, so only real names are converted.
    const std::string name = isParent(i) ? names_[size_t(i)] : driver::cp437ForScreen(names_[size_t(i)]);
    std::memcpy(s, name.data(), std::min(name.size(), width));
    s[width] = 0;
  }
  return shown;
}

ListingResult buildChooserList(ChooserList& list, const std::string& folder, std::optional<std::string_view> pattern,
                               uint16_t fileTag) {
  ListingResult result;
  list.clear();
  if (!platform::isRootFolder(folder)) list.addParent();
  // Folders first, then files, so that a full list still leads everywhere;
  // the folder is read once, its matching files kept until the folders are in.
  std::vector<std::string> files;
  result.readable = platform::forEachEntry(folder, [&](std::string_view name, platform::EntryKind kind) {
    if (kind == platform::EntryKind::File) {
      if (pattern && platform::matchesPattern(name, *pattern)) files.emplace_back(name);
      return true;
    }
    if (kind != platform::EntryKind::Folder) return true;
    // A folder whose name has an extension is never listed (the list holds
    // folders as "*." finds them).
    if (name.find('.', 1) != std::string_view::npos) return true;
    // The comma expression records the cut and returns false to end the walk; the files held back
    // are then not added.
    if (!list.add(name, kFolderTag)) return result.truncated = true, false;
    return true;
  });
  if (!result.readable || result.truncated) return result;
  for (const std::string& name : files) {
    if (list.add(name, fileTag)) continue;
    result.truncated = true;
    break;
  }
  return result;
}

// Lengths are taken after conversion, so they count screen characters. "../" and a 47-character
// tail make 50 at most; a tail whose first '/' is at index 4 loses 5 characters and gives 45.
// Without a '/', the tail starts inside a name.
std::string shortenedPath(std::string_view utf8Path) {
  constexpr size_t kLongest = 50, kTail = 47;
  const std::string shown = driver::cp437ForScreen(utf8Path);
  const std::string_view path = shown;
  if (path.size() <= kLongest) return std::string(path);
  std::string_view tail = path.substr(path.size() - kTail);
  if (size_t slash = tail.find('/'); slash != std::string_view::npos) tail = tail.substr(slash + 1);
  return "../" + std::string(tail);
}

FolderLevels lastFolderLevels(std::string_view folder, int levels) {
  std::vector<std::string> parts;
  std::string_view rest = folder;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    if (!part.empty()) parts.push_back(driver::cp437ForScreen(part));
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  FolderLevels out;
  // With 3 levels, "/a/b/c/d" has 4 parts, so it is deeper and b, c, d remain. Empty parts were
  // dropped, so doubled slashes add no level.
  out.deeper = parts.size() > size_t(levels);
  size_t first = out.deeper ? parts.size() - size_t(levels) : 0;
  out.names.assign(parts.begin() + long(first), parts.end());
  return out;
}

SuggestedPath splitSuggestedPath(std::string_view suggested, const std::string& currentFolder) {
  SuggestedPath out{currentFolder, {}};
  if (size_t nul = suggested.find('\0'); nul != std::string_view::npos) suggested = suggested.substr(0, nul);
  std::string_view name = suggested;
  if (size_t slash = suggested.rfind('/'); slash != std::string_view::npos) {
    // For "/x" the part before the slash is empty, so the root is named outright.
    std::string folder = platform::normalisePath(slash == 0 ? "/" : suggested.substr(0, slash), currentFolder);
    if (platform::isFolder(folder)) out.folder = folder;
    name = suggested.substr(slash + 1);
  }
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  out.name = std::string(name);
  return out;
}

std::string pathForTypedName(const std::string& folder, std::string_view typed) {
  if (typed.starts_with('/')) return std::string(typed);
  return platform::joinPath(folder, typed);
}

int placeIndexFor(const std::vector<std::string>& places, std::string_view folder) {
  int best = 0;
  size_t bestLength = 0;
  for (size_t i = 0; i < places.size(); ++i) {
    const std::string& p = places[i];
    // The '/' after the prefix keeps "/home/ab" out of "/home/a". Among equally long matches the
    // later place wins.
    bool inside =
        p == "/" || folder == p || (folder.starts_with(p) && folder.size() > p.size() && folder[p.size()] == '/');
    if (inside && p.size() >= bestLength) {
      best = int(i);
      bestLength = p.size();
    }
  }
  return best;
}

}  // namespace tv::dialogs

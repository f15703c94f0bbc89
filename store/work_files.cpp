/*
 * Decides which work files may be deleted, testing in turn the name, the file type, the lock and,
 * for "~LW~" files alone, the headers of the folder's other files. isStaleWorkFile hands its open
 * handle to the caller, so removeStaleWorkFile and staleWorkFiles close it once they are done with
 * the answer.
 */
#include "store/work_files.h"

#include <array>
#include <optional>

#include "store/format.h"

namespace tv::store {
namespace {

using platform::FileError;
using platform::FileHandle;

constexpr std::string_view kPrefixes[] = {"~LW~", "~LC~", "~LI~", "~LS~", "~LP~"};

// The number of a work file name (low hex digit first), or nothing.
std::optional<unsigned> workFileNumber(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  std::string_view digits = name.substr(prefix.size());
  if (digits.empty() || digits.size() > 2) return std::nullopt;
  unsigned n = 0, shift = 0;
  for (char c : digits) {
    unsigned d;
    if (c >= '0' && c <= '9') d = unsigned(c - '0');
    else if (c >= 'A' && c <= 'F') d = unsigned(c - 'A' + 10);
    else return std::nullopt;
    // Each further digit weighs sixteen times more: "F1" gives 15 + 1 * 16 = 31, and "01" gives
    // 16.
    n |= d << shift;
    shift += 4;
  }
  // A second digit of '0' adds nothing, so "10" would be a second spelling of 1 and is refused.
  if (n == 0 || n > 255 || (digits.size() == 2 && digits[1] == '0')) return std::nullopt;
  return n;
}

std::string fileNamePart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether a cardfile of `folder` was left changed and not closed with table
// file number `n`: its table lives in that file until it is opened again.
bool namedByACardfile(const std::string& folder, unsigned n) {
  std::vector<std::string> names;
  if (platform::listFiles(folder.empty() ? "./" : folder, "*", names) != FileError::None) return true;  // unsure: keep
  for (const std::string& name : names) {
    if (isWorkFileName(name)) continue;
    FileHandle f = platform::kNoFile;
    if (platform::openFile(folder + name, platform::FileMode::Read, f) != FileError::None) continue;
    std::array<uint8_t, kHeaderSize> head{};
    const bool read = platform::readAt(f, 0, head).bytes == head.size();
    platform::closeFile(f);
    if (!read) continue;
    CardfileHeader hd(head.data(), head.size());
    // Since n is at least 1, a header whose number bits are zero matches no work file.
    if (hd.magic() == kCardfileMagic && (hd.flags() & HeaderFlag::kTableNumberMask) == n) return true;
  }
  return false;
}

}  // namespace

bool isWorkFileName(std::string_view name) {
  for (std::string_view prefix : kPrefixes)
    if (workFileNumber(name, prefix)) return true;
  return false;
}

bool isStaleWorkFile(const std::string& path, FileHandle& held) {
  held = platform::kNoFile;
  const std::string name = fileNamePart(path);
  if (!isWorkFileName(name) || !platform::isPlainFile(path)) return false;
  if (platform::openFile(path, platform::FileMode::Read, held) != FileError::None) return false;
  // The lock is taken before the folder is searched, so the file stays held while its headers are
  // read.
  if (platform::lockFile(held) != FileError::None) return false;  // a running program's
  if (auto n = workFileNumber(name, "~LW~"); n && namedByACardfile(folderPart(path), *n)) return false;
  return true;
}

bool removeStaleWorkFile(const std::string& path) {
  FileHandle held = platform::kNoFile;
  // Deletion happens under the lock; closing first would let another program take the file up in
  // between.
  const bool stale = isStaleWorkFile(path, held) && platform::deleteFile(path) == FileError::None;
  platform::closeFile(held);
  return stale;
}

// Names are only collected here and each lock ends with its close, so an answer can be outdated by
// the time it is used; removeStaleWorkFile tests again.
std::vector<std::string> staleWorkFiles(const std::string& folder) {
  std::vector<std::string> names, stale;
  if (platform::listFiles(folder.empty() ? "./" : folder, "~L*", names) != FileError::None) return stale;
  for (const std::string& name : names) {
    FileHandle held = platform::kNoFile;
    if (isStaleWorkFile(folder + name, held)) stale.push_back(name);
    platform::closeFile(held);
  }
  return stale;
}

}  // namespace tv::store

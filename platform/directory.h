#pragma once
// Folders as the file chooser browses them: reading a folder's entries,
// matching file patterns, the places a user starts from (our stand-in for
// DOS drives) and absolute path arithmetic.
//
// Paths here are absolute POSIX paths without a trailing '/', except the root
// itself ("/"). Nothing here changes the process's current folder.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tv::platform {

enum class EntryKind { Folder, File };

// Reads the entries of `folder` and hands each folder and each regular file
// (symbolic links followed) to `visit`, in the order the system gives them.
// "." and ".." and hidden entries (names starting with '.') are left out, and
// so is anything that is neither a folder nor a regular file (devices, pipes,
// dangling links: opening those could block or do harm). `visit` returns false
// to stop. Returns false when the folder cannot be read at all.
bool forEachEntry(const std::string& folder, const std::function<bool(std::string_view name, EntryKind)>& visit);

// DOS-style wildcard match without regard to ASCII case: '*' any run of
// characters, '?' exactly one. "*.tyf" matches "A.TYF" but not "A".
bool matchesPattern(std::string_view name, std::string_view pattern);

bool isRootFolder(std::string_view folder);
// The folder above `folder`; the root for the root.
std::string parentFolder(std::string_view folder);
// `folder` + '/' + `name`, without doubling the root's '/'.
std::string joinPath(std::string_view folder, std::string_view name);
// Makes `path` absolute against `base` and removes ".", ".." and repeated
// '/' textually (no links resolved). A trailing '/' is dropped.
std::string normalisePath(std::string_view path, std::string_view base);

// The process's current folder ("/" when it cannot be found).
std::string currentFolder();
bool isFolder(const std::string& path);

// Where the places list looks. Defaults: the user's home, the current folder
// and the usual mount roots.
struct PlaceSources {
  std::string home;                     // empty: $HOME, else the password entry
  std::string current;                  // empty: currentFolder()
  std::vector<std::string> mountRoots;  // searched two levels deep for mount points
  static PlaceSources system();
};

// The places a user can step through with the drive buttons: the root, the
// home folder, the current folder and mounted media (folders under the mount
// roots that lie on another file system than their parent), without
// duplicates, in that order.
std::vector<std::string> startingPlaces(const PlaceSources& sources);

}  // namespace tv::platform

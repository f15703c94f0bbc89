/*
 * Scans folders with POSIX calls, matches names against wildcard patterns, does path arithmetic on
 * plain text and works out the places to start browsing from. Folder scans go through
 * forEachEntry, which decides what counts as an entry; subfolders builds on it, and startingPlaces
 * runs that over the mount roots. Places are brought to one spelling by normalisePath, so
 * duplicates show up as equal strings. Nothing is remembered between calls.
 */
#include "platform/directory.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

namespace tv::platform {

// The unique_ptr closes the stream on every way out. The name given to `visit` points into
// readdir's entry, so it must be copied to outlive the call. A stop asked for by `visit` still
// returns true.
bool forEachEntry(const std::string& folder, const std::function<bool(std::string_view, EntryKind)>& visit) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return false;
  while (dirent* e = readdir(dir.get())) {
    std::string_view name(e->d_name);
    if (name.empty() || name.front() == '.') continue;
    struct stat st {};
    // An entry deleted since readdir saw it also fails here; it is skipped and the scan goes on.
    if (fstatat(dirfd(dir.get()), e->d_name, &st, 0) != 0) continue;
    EntryKind kind;
    if (S_ISDIR(st.st_mode)) kind = EntryKind::Folder;
    else if (S_ISREG(st.st_mode)) kind = EntryKind::File;
    else continue;
    if (!visit(name, kind)) break;
  }
  return true;
}

namespace {
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
}  // namespace

bool matchesPattern(std::string_view name, std::string_view pattern) {
  // Iterative glob with one backtrack point: linear in practice, never
  // exponential on patterns with many stars.
  size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      // Let the last star take one more character and retry what follows it. With "*.tyf" on
      // "a.b.tyf", the first dot fits, "b" fails against "t", and the star grows until it covers
      // "a.b".
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool isRootFolder(std::string_view folder) { return folder == "/" || folder.empty(); }

std::string parentFolder(std::string_view folder) {
  size_t slash = folder.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return "/";
  return std::string(folder.substr(0, slash));
}

std::string joinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// The parts are views into `whole`, which must stay unchanged until they are joined. "../x//y/"
// against "/home/u" becomes "/home/u/../x//y/", keeps home, x and y, and gives "/home/x/y". A ".."
// at the root is dropped.
std::string normalisePath(std::string_view path, std::string_view base) {
  std::string whole = path.starts_with('/') ? std::string(path) : joinPath(base, path);
  std::vector<std::string_view> parts;
  std::string_view rest(whole);
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (std::string_view part : parts) {
    out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

std::string currentFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size())) return std::string(buffer.data());
    // The buffer doubles from 4096 bytes; the last try is made with 2 MiB.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return "/";
    buffer.resize(buffer.size() * 2);
  }
}

bool isFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

PlaceSources PlaceSources::system() {
  PlaceSources s;
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    s.home = home;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
    s.home = pw->pw_dir;
  }
  s.current = currentFolder();
  s.mountRoots = {"/media", "/run/media", "/mnt"};
  return s;
}

namespace {

bool sameDevice(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  // A folder that cannot be examined counts as no mount point, so it is not offered as a place.
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return true;
  return sa.st_dev == sb.st_dev;
}

std::vector<std::string> subfolders(const std::string& folder) {
  std::vector<std::string> names;
  forEachEntry(folder, [&](std::string_view name, EntryKind kind) {
    if (kind == EntryKind::Folder) names.emplace_back(name);
    return true;
  });
  // The system's order is arbitrary; sorting keeps the places in a steady order. A missing mount
  // root simply gives an empty list.
  std::sort(names.begin(), names.end());
  std::vector<std::string> paths;
  for (const auto& n : names) paths.push_back(joinPath(folder, n));
  return paths;
}

}  // namespace

std::vector<std::string> startingPlaces(const PlaceSources& sources) {
  std::vector<std::string> places;
  auto add = [&](const std::string& raw) {
    if (raw.empty()) return;
    std::string p = normalisePath(raw, "/");
    if (std::find(places.begin(), places.end(), p) == places.end()) places.push_back(p);
  };
  add("/");
  add(sources.home);
  add(sources.current.empty() ? currentFolder() : sources.current);
  // /media/LABEL on some systems, /media/USER/LABEL or /run/media/USER/LABEL
  // on others: a mount point is a folder on another device than its parent.
  for (const auto& root : sources.mountRoots) {
    for (const auto& first : subfolders(root)) {
      if (!sameDevice(first, root)) {
        add(first);
        // A mount point found at the first level is not searched for further ones inside it.
        continue;
      }
      for (const auto& second : subfolders(first))
        if (!sameDevice(second, first)) add(second);
    }
  }
  return places;
}

}  // namespace tv::platform

/*
 * Turns a stored file name into an ordered list of candidate paths, working on strings alone and
 * never looking at the disk. searchPaths builds the shortened names first, then the places, and
 * joins them place by place, so a bare file name in an early place comes before the full name in a
 * later one.
 */
#include "platform/search_paths.h"

#include <algorithm>

namespace tv::platform {

namespace {

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string withSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder;
}

}  // namespace

std::vector<std::string> searchPaths(const std::string& name, const std::string& holderName,
                                     const std::string& homeDirectory, const std::string& pathVariable) {
  // The relative names: the whole name, then without each leading folder.
  std::vector<std::string> relative;
  std::string rest = name;
  while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
  while (!rest.empty()) {
    relative.push_back(rest);
    const size_t slash = rest.find('/');
    if (slash == std::string::npos) break;
    rest.erase(0, slash + 1);
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
  }
  std::vector<std::string> prefixes{folderOf(holderName), "", withSlash(homeDirectory)};
  // The test is <= so that an empty variable and a trailing ':' end cleanly: "a:b" gives "a/",
  // then "b/", then start is 4 and the loop stops.
  for (size_t start = 0; start <= pathVariable.size();) {
    size_t end = pathVariable.find(':', start);
    if (end == std::string::npos) end = pathVariable.size();
    if (end > start) prefixes.push_back(withSlash(pathVariable.substr(start, end - start)));
    start = end + 1;
  }
  std::vector<std::string> paths, seenPrefixes;
  for (const std::string& prefix : prefixes) {
    // An empty holder folder or home directory yields "", the same prefix as the current folder,
    // and is dropped here.
    if (std::find(seenPrefixes.begin(), seenPrefixes.end(), prefix) != seenPrefixes.end()) continue;
    seenPrefixes.push_back(prefix);
    for (const std::string& r : relative) paths.push_back(prefix + r);
  }
  return paths;
}

}  // namespace tv::platform

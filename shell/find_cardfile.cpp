#include "shell/find_cardfile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "data/shell_variables.h"
#include "platform/files.h"
#include "platform/search_paths.h"
#include "runtime/runtime.h"
#include "shell/commands_shared.h"
#include "store/cardfile.h"
#include "store/services.h"

namespace tv::shell {

namespace {

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Asks the system to open the file for reading and writing, as the open will.
bool opensForReadWrite(const std::string& path) {
  platform::FileHandle h = platform::kNoFile;
  if (platform::openFile(path, platform::FileMode::ReadWrite, h) != platform::FileError::None) return false;
  platform::closeFile(h);
  return true;
}

// A path as CardfileName can hold it: itself, or, when it is too long, the
// same file named from the current folder; nullopt when neither fits.
std::optional<std::string> nameThatFits(const std::string& path) {
  if (path.size() <= data::kNameChars) return path;
  std::error_code ec;
  const std::string relative = std::filesystem::proximate(path, ec).string();
  if (ec || relative.empty() || relative.size() > data::kNameChars) return std::nullopt;
  return relative;
}

}  // namespace

uint8_t openCardfileAt(runtime::Runtime& rt, uint32_t handle, uint16_t mode, uint32_t nameRef, platform::ArenaRef card,
                       uint16_t resultOffset) {
  // A name the service refuses outright gives no result byte of its own:
  // it could not be retrieved.
  rt.mainData()[resultOffset] = store::OpenResult::kOther;
  store::service::openCardfile(rt, handle, mode, nameRef, mainRef(rt, card), resultOffset);
  return rt.mainData()[resultOffset];
}

std::vector<std::string> cardfileSearchPaths(const std::string& name, const std::string& holderName,
                                             const std::string& homeDirectory, const std::string& pathVariable) {
  return platform::searchPaths(name, holderName, homeDirectory, pathVariable);
}

uint8_t FindCardfile(runtime::Runtime& rt, uint32_t handle, uint16_t mode, uint16_t nameOffset,
                     platform::ArenaRef card, uint16_t resultOffset, const std::string& holderName) {
  const std::string name = textOf({rt.mainData() + nameOffset, data::kNameBytes});
  // Opens the cardfile at `path` as the name variable's; on success the
  // variable takes that path.
  auto openFound = [&](const std::string& path) {
    platform::ArenaBlock found = platform::ArenaBlock::allocate(rt.arena(), platform::paragraphsFor(path.size() + 1));
    if (!found) return rt.mainData()[resultOffset] = store::OpenResult::kNoMemory;
    std::memcpy(found.data(), path.c_str(), path.size() + 1);
    const uint8_t result = openCardfileAt(rt, handle, mode, mainRef(rt, found.get()), card, resultOffset);
    found.reset();
    if (result == store::OpenResult::kSuccess) {
      uint8_t* field = rt.mainData() + nameOffset;
      std::memset(field, 0, data::kNameBytes);
      std::memcpy(field, path.data(), path.size());
    }
    return result;
  };
  // A relative name (a link whose full path was too long to keep) is
  // relative to the folder of the cardfile that holds the link.
  if (!name.empty() && name.front() != '/' && !folderOf(holderName).empty())
    if (auto beside = nameThatFits(folderOf(holderName) + name); beside && opensForReadWrite(*beside))
      return openFound(*beside);
  uint8_t result = openCardfileAt(rt, handle, mode, nameOffset, card, resultOffset);
  if (result != store::OpenResult::kNotFound) return result;
  const char* path = std::getenv("PATH");
  for (const std::string& candidate : cardfileSearchPaths(name, holderName, rt.homeDirectory, path ? path : "")) {
    const std::optional<std::string> fitting = nameThatFits(candidate);
    if (!fitting || candidate == name || !opensForReadWrite(*fitting)) continue;
    return openFound(*fitting);
  }
  return result;
}

}  // namespace tv::shell

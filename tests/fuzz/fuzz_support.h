#pragma once
// What the fuzz targets share: a private folder, and input put into a file
// of it (the readers under test read files, as the program does).
#include <stdlib.h>

#include <cstdint>
#include <span>
#include <string>

#include "platform/files.h"

namespace tv::fuzz {

inline const std::string& folder() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/tv-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) abort();
    return std::string(made);
  }();
  return dir;
}

inline void put(const std::string& path, const uint8_t* data, size_t size) {
  platform::FileHandle f;
  platform::deleteFile(path);
  if (platform::openFile(path, platform::FileMode::CreateNew, f) != platform::FileError::None) abort();
  platform::writeAt(f, 0, std::span<const uint8_t>(data, size));
  platform::closeFile(f);
}

}  // namespace tv::fuzz

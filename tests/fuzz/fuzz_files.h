#pragma once
// Files the fuzz targets hand their input through: one scratch folder per
// process, and a file written whole from the input's bytes.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <string>

#include "platform/files.h"

namespace tv::fuzz {

// A folder made once per process (no trailing '/').
inline std::string scratchFolder() {
  static std::string dir = [] {
    char pattern[] = "/tmp/tv-fuzz-XXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  return dir;
}

inline void putFile(const std::string& path, const uint8_t* data, size_t size) {
  platform::FileHandle f;
  platform::deleteFile(path);
  if (platform::openFile(path, platform::FileMode::CreateNew, f) != platform::FileError::None) abort();
  platform::writeAt(f, 0, std::span<const uint8_t>(data, size));
  platform::closeFile(f);
}

}  // namespace tv::fuzz

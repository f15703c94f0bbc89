#pragma once
// Settings the benchmarks read from the environment: where their large
// files live and how many cards they hold.
#include <cstdint>
#include <cstdlib>
#include <string>

namespace tv::bench {

inline std::string settingText(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

inline uint32_t settingCount(const char* name, uint32_t fallback) {
  const char* v = std::getenv(name);
  return v ? uint32_t(std::strtoul(v, nullptr, 10)) : fallback;
}

}  // namespace tv::bench

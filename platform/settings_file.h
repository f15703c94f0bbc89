#pragma once
// A small settings file of key=value lines (window.conf) that several parts
// of the program keep keys in: each changes its own lines and keeps the
// others'. The file is outside input: it is read up to kMaxSettingsBytes,
// and lines without "=" or starting with "#" are kept but never values.
// It is written whole under a temporary name and renamed over the old one.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tv::platform {

constexpr size_t kMaxSettingsBytes = 4096;

// The file's text, empty when it is missing or unreadable.
std::string readSettingsText(const std::string& path);
// The value of the first line "key=value" (the key whole, before its "=").
std::optional<std::string> settingValue(std::string_view text, std::string_view key);
// The text with `key`'s line set to `value` (appended when absent; every
// other line kept).
std::string withSetting(std::string_view text, std::string_view key, std::string_view value);
// Writes `text`, creating the folder when missing; false when it could not
// (the old file is then left as it was).
bool writeSettingsText(const std::string& path, std::string_view text);

}  // namespace tv::platform

/*
 * Reads and writes two kinds of setting in one text file beside the option file: an on/off switch
 * and, per cardfile, a list of column numbers. Each call reads the file's text afresh, and a
 * setter puts one key into that text and writes the whole back, so nothing is cached between
 * calls. A cardfile's key is built from its path; a path that cannot serve as a key gives an empty
 * list or a false result.
 */
#include "shell/list_settings.h"

#include <charconv>
#include <filesystem>

#include "platform/settings_file.h"
#include "runtime/display_loader.h"

namespace tv::shell {

namespace {

constexpr char kFoldAccentsKey[] = "fold-accents";
constexpr int kMostColumns = 16;

// The key of a cardfile's columns: its whole path, which must not hold
// what would end the key or the line.
std::string columnsKey(const std::string& cardfilePath) {
  std::error_code ec;
  // Absolute and normalised, so that "x/../a" and "a" named from the same directory share one key.
  // Symbolic links are not resolved.
  const std::string whole = std::filesystem::absolute(cardfilePath, ec).lexically_normal().string();
  if (ec || whole.find_first_of("=\n\r#") != std::string::npos) return {};
  return "list-columns " + whole;
}

}  // namespace

std::string userSettingsPath() {
  return (std::filesystem::path(runtime::optionFilePath()).parent_path() / "window.conf").string();
}

bool foldAccentsSetting() {
  return platform::settingValue(platform::readSettingsText(userSettingsPath()), kFoldAccentsKey) == "on";
}

bool setFoldAccentsSetting(bool on) {
  const std::string path = userSettingsPath();
  return platform::writeSettingsText(
      path, platform::withSetting(platform::readSettingsText(path), kFoldAccentsKey, on ? "on" : "off"));
}

std::vector<int> listColumnsSetting(const std::string& cardfilePath) {
  std::vector<int> objects;
  const std::string key = columnsKey(cardfilePath);
  if (key.empty()) return objects;
  const std::optional<std::string> value = platform::settingValue(platform::readSettingsText(userSettingsPath()), key);
  if (!value) return objects;
  // Outside input: numbers 0 to 126 apart by commas, anything else ends it.
  const char* p = value->data();
  const char* end = p + value->size();
  while (p < end && objects.size() < size_t(kMostColumns)) {
    int n = -1;
    const auto [next, ec] = std::from_chars(p, end, n);
    if (ec != std::errc() || n < 0 || n > 126) break;
    objects.push_back(n);
    p = next;
    // What was read before the bad character stays: "3,1,2" gives 3, 1, 2, while "3;1" gives just
    // 3.
    if (p < end && *p != ',') break;
    if (p < end) ++p;
  }
  return objects;
}

bool setListColumnsSetting(const std::string& cardfilePath, const std::vector<int>& objects) {
  const std::string key = columnsKey(cardfilePath);
  if (key.empty()) return false;
  std::string value;
  for (const int o : objects) value += (value.empty() ? "" : ",") + std::to_string(o);
  const std::string path = userSettingsPath();
  return platform::writeSettingsText(path, platform::withSetting(platform::readSettingsText(path), key, value));
}

}  // namespace tv::shell

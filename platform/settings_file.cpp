/*
 * Reads, edits and rewrites key=value text while leaving other owners' lines in place. A change
 * takes three calls: read the text, let withSetting build a new one, and have writeSettingsText
 * replace the file with it. Lookup and edit share one line splitter, so they agree on what counts
 * as a key.
 */
#include "platform/settings_file.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/files.h"

namespace tv::platform {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Calls `line` with each line and its key (empty for a line that has none).
template <typename F>
void eachLine(std::string_view text, F line) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view whole = text.substr(0, end);
    // A newline ends a line rather than starting another, so "a=1\n" gives one line with no empty
    // one after it.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::string_view t = trimmed(whole);
    // Split at the first '=', so "a = b=c" gives the key "a" and the value "b=c".
    const size_t eq = t.find('=');
    const bool keyed = !t.empty() && t.front() != '#' && eq != std::string_view::npos;
    line(whole, keyed ? trimmed(t.substr(0, eq)) : std::string_view(), keyed ? trimmed(t.substr(eq + 1)) : "");
  }
}

}  // namespace

std::string readSettingsText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string text(kMaxSettingsBytes, '\0');
  in.read(text.data(), std::streamsize(text.size()));
  text.resize(size_t(in.gcount()));
  return text;
}

std::optional<std::string> settingValue(std::string_view text, std::string_view key) {
  std::optional<std::string> found;
  eachLine(text, [&](std::string_view, std::string_view k, std::string_view value) {
    if (!found && !k.empty() && k == key) found = std::string(value);
  });
  return found;
}

std::string withSetting(std::string_view text, std::string_view key, std::string_view value) {
  std::string out;
  bool set = false;
  eachLine(text, [&](std::string_view whole, std::string_view k, std::string_view) {
    if (!k.empty() && k == key) {
      if (set) return;  // a second line of the key would hide nothing: drop it
      out.append(key).append("=").append(value).append("\n");
      set = true;
      return;
    }
    // Copied untrimmed, so spacing and a CR survive; a last line without a newline gains one.
    out.append(whole).append("\n");
  });
  if (!set) out.append(key).append("=").append(value).append("\n");
  return out;
}

bool writeSettingsText(const std::string& path, std::string_view text) {
  std::error_code ec;
  const std::filesystem::path target(path);
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  // Placed beside the target so the rename stays within one folder; the process id keeps two
  // running programs off the same name.
  const std::string temporary = path + ".new" + std::to_string(getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing here brings out a failed write, such as a full disk, before the old file is
    // replaced.
    if (!out.flush()) {
      out.close();
      std::filesystem::remove(temporary, ec);
      return false;
    }
  }
  if (renameFile(temporary, path) != FileError::None) {
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace tv::platform

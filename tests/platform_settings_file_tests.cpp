// The shared key=value settings file: each part changes its own lines and
// keeps the others', and the file is read as outside input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/settings_file.h"

namespace tv::platform {
namespace {

namespace fs = std::filesystem;

TEST(SettingsFile, ValuesAreReadAndSetKeepingEveryOtherLine) {
  const std::string text = "# comment\ntones=off\n fold-accents = on \r\nno equals sign\nlist-columns /a b/C.TYF=1,2\n";
  EXPECT_EQ(settingValue(text, "fold-accents"), "on");
  EXPECT_EQ(settingValue(text, "list-columns /a b/C.TYF"), "1,2");
  EXPECT_EQ(settingValue(text, "tones"), "off");
  EXPECT_EQ(settingValue(text, "# comment"), std::nullopt);
  EXPECT_EQ(settingValue(text, "no equals sign"), std::nullopt);
  EXPECT_EQ(settingValue(text, "pixels"), std::nullopt);

  const std::string changed = withSetting(text, "fold-accents", "off");
  EXPECT_EQ(changed, "# comment\ntones=off\nfold-accents=off\nno equals sign\nlist-columns /a b/C.TYF=1,2\n");
  EXPECT_EQ(withSetting("", "fold-accents", "on"), "fold-accents=on\n");
  // A second line of the same key is dropped: it could only mislead.
  EXPECT_EQ(withSetting("k=1\nk=2\nj=3", "k", "4"), "k=4\nj=3\n");
}

TEST(SettingsFile, WrittenWholeByRenameAndReadUpToItsBound) {
  const fs::path dir = fs::temp_directory_path() / ("tvsf" + std::to_string(getpid()));
  fs::remove_all(dir);
  const std::string file = (dir / "deeper" / "window.conf").string();
  ASSERT_TRUE(writeSettingsText(file, "a=1\n"));
  EXPECT_EQ(readSettingsText(file), "a=1\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "deeper"), fs::directory_iterator()), 1);  // no leftovers
  EXPECT_EQ(readSettingsText((dir / "missing").string()), "");
  ASSERT_TRUE(writeSettingsText(file, std::string(kMaxSettingsBytes, '#') + "\nb=2\n"));
  EXPECT_EQ(settingValue(readSettingsText(file), "b"), std::nullopt);  // past the bound
  fs::create_directories(dir / "taken" / "window.conf");
  EXPECT_FALSE(writeSettingsText((dir / "taken" / "window.conf").string(), "a=1\n"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tv::platform

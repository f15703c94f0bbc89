// The cardfile name a link keeps for its target: the whole path when it
// fits the link value, else the path from the linking cardfile's folder,
// else nothing (a name is never cut).
#include <gtest/gtest.h>

#include <string>

#include "dialogs/link_chooser.h"

namespace tv::dialogs {
namespace {

TEST(LinkFileName, WholePathThenRelativeToTheHolderThenNothing) {
  const std::string longFolder = "/" + std::string(60, 'f');
  struct Case {
    const char* what;
    std::string target, holder;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"a path that fits", "/cards/OTHER.TYF", "/home/HOLD.TYF", "/cards/OTHER.TYF"},
      {"79 characters fit", "/" + std::string(74, 'x') + ".TYF", "/h/HOLD.TYF", "/" + std::string(74, 'x') + ".TYF"},
      {"80 do not: beside the holder", "/" + std::string(75, 'x') + ".TYF", "/" + std::string(75, 'x') + ".TYF.H",
       std::string(75, 'x') + ".TYF"},
      {"below the holder's folder", longFolder + "/sub/" + std::string(20, 'o') + ".TYF", longFolder + "/HOLD.TYF",
       "sub/" + std::string(20, 'o') + ".TYF"},
      {"a sibling folder", longFolder + "/b/" + std::string(20, 'o') + ".TYF", longFolder + "/a/HOLD.TYF",
       "../b/" + std::string(20, 'o') + ".TYF"},
      {"too long from anywhere", longFolder + "/" + std::string(80, 'o') + ".TYF", longFolder + "/HOLD.TYF",
       std::nullopt},
      {"nothing chosen", "", "/h/HOLD.TYF", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(linkFileName(c.target, c.holder), c.expected) << c.what;
}

}  // namespace
}  // namespace tv::dialogs

// Every help topic the program sets has a page of its own in the help file
// the build compiles: a new command or dialog without help fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "data/command_table.h"
#include "dialogs/help_file.h"
#include "dialogs/help_viewer.h"
#include "shell/menu_bar.h"
#include "shell/menu_help_topics.h"
#include "shell/shell.h"

namespace tv::shell {
namespace {

namespace fs = std::filesystem;

// Topics named in the code: a help topic constant (kHelpTopicSomething =
// n), a number stored into the topic word or handed to setHelpTopic, and
// the designer's dialog topics, in every subsystem's sources.
std::map<uint16_t, std::string> topicsInSources() {
  const std::regex named(R"(\bkHelpTopic\w+\s*=\s*(\d+))");
  const std::regex literal(R"((?:setHelpTopic\([^,()]+,|helpTopic\(\)\s*=)\s*(\d+)\b)");
  const std::regex designerTopics(R"(namespace DesignerTopic \{([^}]*)\})");
  const std::regex constant(R"(\bk\w+\s*=\s*(\d+))");
  std::map<uint16_t, std::string> found;
  for (const char* folder : {"shell", "runtime", "cards", "store", "dialogs", "designer", "data"}) {
    const fs::path dir = fs::path(TV_SOURCE_DIR) / folder;
    if (!fs::is_directory(dir)) continue;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      if (e.path().extension() != ".h" && e.path().extension() != ".cpp") continue;
      std::ifstream in(e.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string s = text.str();
      for (const std::regex* re : {&named, &literal})
        for (std::sregex_iterator m(s.begin(), s.end(), *re), end; m != end; ++m)
          found[uint16_t(std::stoi((*m)[1]))] = fs::relative(e.path(), TV_SOURCE_DIR).string();
      // The designer's dialogs: every constant of its topic namespace.
      std::smatch block;
      if (std::regex_search(s, block, designerTopics)) {
        const std::string body = block[1];
        for (std::sregex_iterator m(body.begin(), body.end(), constant), end; m != end; ++m)
          found[uint16_t(std::stoi((*m)[1]))] = fs::relative(e.path(), TV_SOURCE_DIR).string();
      }
    }
  }
  return found;
}

TEST(HelpTopics, EveryTopicTheProgramSetsHasItsOwnPage) {
  dialogs::HelpFile help;
  ASSERT_EQ(help.open(std::string(TV_BINARY_DIR) + "/data/" + dialogs::kHelpFileName), dialogs::HelpHeaderCheck::Valid);
  std::map<uint16_t, std::string> topics = topicsInSources();
  topics[uint16_t(kHelpTopicLoop)] = "the main loop";
  topics[uint16_t(kHelpTopicHelpMenu)] = "the Help command";
  for (const data::MenuCommand& c : data::menuCommands())
    if (c.helpTopic != 0) topics[c.helpTopic] = "command table";
  const auto& perMenu = menuHelpTopics();
  for (size_t m = 0; m < perMenu.size(); ++m)
    for (uint16_t t : perMenu[m])
      if (t != 0) topics[t] = "menu " + std::to_string(m + 1);
  ASSERT_GT(topics.size(), 20u);
  // The scan still sees the designer's dialogs (a renamed namespace would hide them).
  EXPECT_TRUE(topics.count(607) && topics.count(999)) << "the designer's dialog topics were not found";
  // A topic that falls back to page 1 has no page of its own (page 1 itself
  // has no topic).
  for (const auto& [topic, where] : topics) {
    EXPECT_TRUE(topic <= help.topicCount() && help.pageForTopic(topic) != 1)
        << "topic " << topic << " (" << where << ") has no help page: add \"topics: " << topic
        << "\" to a page in docs/help";
  }
}

TEST(HelpTopics, TheMenuTopicTableMatchesTheMenus) {
  // One topic per item, separators without one; the viewer's reading of
  // the table gives each item's topic.
  const std::vector<uint8_t> block = buildMenuBlock();
  const std::vector<uint8_t> table = menuTopicTable();
  const auto& perMenu = menuHelpTopics();
  ASSERT_EQ(perMenu.size(), size_t(kMenuCount));
  for (int m = 1; m <= kMenuCount; ++m) {
    ASSERT_EQ(perMenu[size_t(m - 1)].size(), size_t(menuItemCount(block, m))) << "menu " << m;
    for (int i = 1; i <= menuItemCount(block, m); ++i) {
      const bool separator = block[size_t(menuItemOffset(block, m, i))] == '.';
      const uint16_t t = dialogs::menuItemTopic(table, m, i);
      EXPECT_EQ(t == 0, separator) << "menu " << m << " item " << i;
      EXPECT_EQ(t, perMenu[size_t(m - 1)][size_t(i - 1)]);
    }
    EXPECT_EQ(dialogs::menuItemTopic(table, m, menuItemCount(block, m) + 40), 0);
  }
  EXPECT_EQ(dialogs::menuItemTopic(table, 0, 1), 0);
  EXPECT_EQ(dialogs::menuItemTopic(table, 200, 1), 0);
  // A command that sets a topic of its own shares it with its item.
  for (const data::MenuCommand& c : data::menuCommands()) {
    if (c.helpTopic != 0) { EXPECT_EQ(dialogs::menuItemTopic(table, c.menu, c.item), c.helpTopic); }
  }
}

}  // namespace
}  // namespace tv::shell

#pragma once
// The help topics of the pull-down menus' items, handed to the help viewer
// at start: F1 on a highlighted item opens that item's page.
#include <cstdint>
#include <vector>

namespace tv::shell {

// Per menu (menu 1 first) a topic per item (item 1 first, separators 0).
const std::vector<std::vector<uint16_t>>& menuHelpTopics();
// The same as the viewer's table: a u16 offset per menu to its topic list.
std::vector<uint8_t> menuTopicTable();

}  // namespace tv::shell

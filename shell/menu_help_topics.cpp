#include "shell/menu_help_topics.h"

#include "dialogs/help_viewer.h"

namespace tv::shell {

const std::vector<std::vector<uint16_t>>& menuHelpTopics() {
  // Items whose command sets a topic of its own share it; the others have
  // topics of their own so that each item has its page.
  static const std::vector<std::vector<uint16_t>> topics = {
      {100},                                // Help For Tallyvane
      {40, 41, 42, 43, 44, 0, 63, 64, 65},  // Next .. Previous Linked Card, Find a Card, Find Next Card, List of Cards
      {67, 68, 69, 0, 70, 0, 71, 72, 80},   // New, Delete, Edit this Card, Print Card, Undo, Redo, Restore
      {73, 74, 0, 75, 76, 77, 78, 0, 79, 255},  // Retrieve .. Compact, Print CardFile, Show CardFile Info
      {82, 83},                                 // Set Preferences, Set Key Choices
      {90, 91},                                 // No - Continue, Leave Tallyvane
  };
  return topics;
}

std::vector<uint8_t> menuTopicTable() { return dialogs::buildMenuTopicTable(menuHelpTopics()); }

}  // namespace tv::shell

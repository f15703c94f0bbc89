// The help's first page walks a new user from nothing to a cardfile: the
// steps it gives, followed by the real program from an empty folder, make
// a cardfile that holds the card typed in.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/help_file.h"
#include "platform/files.h"
#include "tests/support/design_script.h"
#include "tests/support/e2e.h"

namespace {

namespace fx = tv::testsupport;
using fx::contains;
using tv::data::ShellCommand;

class FirstCardfile : public fx::EndToEndTest {};

TEST_F(FirstCardfile, TheHelpContentsStartWithIt) {
  tv::dialogs::HelpFile help;
  ASSERT_EQ(help.open(fx::builtHelpFile().string()), tv::dialogs::HelpHeaderCheck::Valid);
  const auto contents = help.contents();
  ASSERT_TRUE(contents && contents->size() > 2);
  // The section heading, then the walk's two pages.
  EXPECT_TRUE(contains((*contents)[1].text, "Your first cardfile")) << (*contents)[1].text;
  EXPECT_TRUE(contains((*contents)[2].text, "Your first cardfile, continued")) << (*contents)[2].text;
}

TEST_F(FirstCardfile, FollowingTheHelpPagesMakesACardfileHoldingTheTypedCard) {
  // Steps 1-6: New CardFile, two Texts with a label each, a Done button,
  // Continue with the arrows; the designer's defaults everywhere else.
  fx::DesignScript d;
  d.textObject("Name", 0, 10, 2, 30);
  d.backgroundText({"Name:"}, 2, 2, 6);
  d.textObject("City", 0, 10, 4, 20);
  d.backgroundText({"City:"}, 2, 4, 6);
  d.button("Done", false, 1, 10, 8);
  d.finish("Friend", false, false, true, 50, 10, 60, 10);
  // Step 7: New Card, type into the fields, Tab, Enter on Done; step 8.
  const std::string fill = "type Ada Lovelace\nkey Tab\ntype London\nkey Tab\nkey Enter\nkey Enter\n";
  const std::string script = std::string(fx::kContinue) + fx::menuPick(ShellCommand::NewCardfile) +
                             "type FRIENDS\nkey Enter\n" + d.text + fx::menuPick(ShellCommand::NewCard) + fill +
                             "screen card.txt\n" + fx::leaveScript();
  auto r = run({}, script);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  const fx::ToolOutput exported = fx::runTool("export " + inRun("FRIENDS.TYF") + " --format json");
  const std::string& json = exported.out;
  EXPECT_EQ(exported.exitCode, 0) << json;
  EXPECT_TRUE(contains(json, "Ada Lovelace") && contains(json, "London")) << json << shot(r, "card.txt");
  // Reopened by name, as step 8 says, the card is there.
  auto again = run({"FRIENDS.TYF"}, std::string(fx::kContinue) + "screen reopened.txt\n" + fx::leaveScript());
  EXPECT_TRUE(contains(shot(again, "reopened.txt"), "Ada Lovelace")) << shot(again, "reopened.txt");
}

}  // namespace

// The card designer end to end: the real program, run headless from an
// empty folder, designing a card from New CardFile and filling it in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/e2e.h"

namespace {

namespace fx = tv::testsupport;
using fx::contains;
using tv::data::ShellCommand;

std::string saveAs(const std::string& name) { return "type " + name + "\nkey Enter\nkey Enter\n"; }

class DesignerEndToEnd : public fx::EndToEndTest {
 protected:
  const std::string kNewCardfile = fx::menuPick(ShellCommand::NewCardfile);
};

TEST_F(DesignerEndToEnd, Probe) {
  fx::HeadlessOptions o;
  o.png = true;
  std::string script = fx::readText("/tmp/dz/probe.txt");
  auto r = run({}, std::string(fx::kContinue) + kNewCardfile + saveAs("BOOKS") + script + "png /tmp/dz/p.png\n", o);
  std::cout << shot(r, "card") << shot(r, "arrows") << r.screenText << r.stderrText;
}

}  // namespace

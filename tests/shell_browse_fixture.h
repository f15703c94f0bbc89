/*
 * Carries the state that the browse tests share. SetUp makes an empty folder, starts the runtime,
 * registers the handle and attaches browsing to its number, in that order because each step uses
 * the one before. Tests then write cardfiles into the folder, open them through the shell's name
 * variable and read the outcome from the shell variables and the current design.
 */
#pragma once
// A started runtime without a display, the user's cardfile handle attached
// to browsing, and fixture cardfiles in a folder of the test's own. Without
// a display every fill-in ends at once with the empty event (as Esc would).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/shell_variables.h"
#include "runtime/runtime.h"
#include "shell/browse.h"
#include "shell/cardfile_open.h"
#include "shell/commands_shared.h"
#include "store/cardfile.h"
#include "store/cardfile_handles.h"
#include "tests/support/fixture_cardfiles.h"

namespace tv::shell::browse_test {

namespace fx = testsupport;
namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class BrowseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;
    // The process id and the counter keep folders apart between parallel runs and between tests.
    dir = std::filesystem::temp_directory_path() / ("tvs" + std::to_string(getpid()) + "_" + std::to_string(++serial));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    runtime::startRuntime(rt, 0);
    handleNumber = store::registerCardfileHandle(rt, &handle);
    attachBrowsing(rt, handleNumber, &preferenceOptions);
    data::ShellVariablesView v = vars();
    v.cardfileState() = 1;
    v.searchState() = 1;
    v.linkState() = 1;
  }
  void TearDown() override {
    // The cardfile is closed while its handle is still registered and its folder still exists.
    CloseCurrentCardfile(rt);
    store::unregisterCardfileHandle(rt, handleNumber);
    std::filesystem::remove_all(dir);
  }

  data::ShellVariablesView vars() { return shellVars(rt); }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  // Text too long for the field is cut to leave a closing zero.
  void setName(std::span<uint8_t> field, const std::string& text) {
    std::fill(field.begin(), field.end(), 0);
    std::memcpy(field.data(), text.data(), std::min(text.size(), field.size() - 1));
  }
  void open(const std::string& fullPath) {
    setName(vars().cardfileName(), fullPath);
    OpenNamedCardfile(rt);
  }
  std::string currentName() {
    const cards::Card design = currentDesign(rt);
    return textOf(design.valueOf(*design.findObject("Name")));
  }

  runtime::Runtime rt{runtime::RuntimeSettings{4 << 20, ""}};
  store::CardfileHandle handle;
  uint32_t handleNumber = 0;
  uint8_t preferenceOptions = 0x01;
  std::filesystem::path dir;
};

}  // namespace tv::shell::browse_test

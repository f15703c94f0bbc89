#pragma once
// Tests that run tallyvane-tool as a program, each in a folder of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tv_test_tool {

namespace fs = std::filesystem;

inline const std::string kTool = std::string(TV_BINARY_DIR) + "/tallyvane-tool";

struct ToolRun {
  int exitCode = -1;
  std::string out, err;
};

inline std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeText(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

inline std::string quoted(const std::string& a) {
  std::string q = "'";
  for (char c : a) {
    if (c == '\'') q += "'\\''";
    else q.push_back(c);
  }
  return q + "'";
}

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Short: the program refuses cardfile paths whose table file name would
    // not fit its 70-byte field.
    static int serial = 0;
    dir_ = fs::temp_directory_path() / ("tv_tool_" + std::to_string(getpid()) + "_" + std::to_string(++serial));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Runs the tool in the test's folder.
  // `fileSizeLimit`: the largest file it may write (prlimit --fsize), 0 for none.
  ToolRun tool(const std::vector<std::string>& args, const std::string& input = "", uint64_t fileSizeLimit = 0) {
    std::string command = "cd " + quoted(dir_.string()) + " && ";
    if (fileSizeLimit) command += "prlimit --fsize=" + std::to_string(fileSizeLimit) + " -- ";
    command += quoted(kTool);
    for (const std::string& a : args) command += " " + quoted(a);
    writeText(dir_ / ".stdin", input);
    command += " < .stdin > .stdout 2> .stderr";
    const int status = std::system(command.c_str());
    ToolRun r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readText(dir_ / ".stdout");
    r.err = readText(dir_ / ".stderr");
    return r;
  }

  // Files of the folder other than the tool's own redirections.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string()[0] != '.') names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

}  // namespace tv_test_tool

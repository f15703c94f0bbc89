#pragma once
// The subcommands of tallyvane-tool. Each takes the arguments after its
// name and returns the exit code (tools/cli/session.h, Exit).
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace tv::tools {

struct ToolIo {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  // Standard output is a terminal: what is written there must not hold
  // control characters that the terminal would take as commands.
  bool outIsTerminal;
};

using Args = std::vector<std::string>;

int runInfo(const Args& args, ToolIo io);
int runCheck(const Args& args, ToolIo io);
int runExport(const Args& args, ToolIo io);
int runImport(const Args& args, ToolIo io);
int runFind(const Args& args, ToolIo io);
int runList(const Args& args, ToolIo io);
int runCompact(const Args& args, ToolIo io);
int runSort(const Args& args, ToolIo io);
int runPicture(const Args& args, ToolIo io);
int runDeleted(const Args& args, ToolIo io);
int runRestore(const Args& args, ToolIo io);

// The whole tool: argv without the program name.
int runTool(const Args& args, ToolIo io);

// Reads a whole file of at most `limitBytes`; empty result and `problem`
// set when it cannot.
bool readWholeFile(const std::string& path, size_t limitBytes, std::string& out, std::string& problem);

// Case-insensitive comparison of object names (ASCII letters).
bool sameName(std::string_view a, std::string_view b);

}  // namespace tv::tools

// tallyvane-tool: cardfiles from the command line (info, check, export,
// import, find, compact, sort).
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tools/cli/commands.h"

int main(int argc, char** argv) {
  tv::platform::ignoreFileSizeSignal();
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  const int code = tv::tools::runTool(args, {std::cin, std::cout, std::cerr, isatty(STDOUT_FILENO) == 1});
  std::cout.flush();
  return code;
}

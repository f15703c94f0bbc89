// tallyvane-helpc: compiles the help pages of a folder into the help file.
//   tallyvane-helpc SOURCE_FOLDER OUTPUT
// Exit codes: 0 written, 1 the source was refused (each fault on standard
// error as FILE:LINE: message), 2 bad command line, 3 a file could not be
// read or written.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "tools/helpc/help_compiler.h"

int main(int argc, char** argv) {
  using namespace tv::tools::helpc;
  if (argc != 3) {
    std::cerr << "usage: tallyvane-helpc SOURCE_FOLDER OUTPUT\n";
    return 2;
  }
  std::vector<SourceFile> sources;
  std::string error;
  if (!readSources(argv[1], sources, error)) {
    std::cerr << error << "\n";
    return 3;
  }
  CompileResult r = compileHelp(sources);
  for (const Refusal& f : r.refusals) std::cerr << argv[1] << "/" << f.text() << "\n";
  if (!r.ok()) return 1;
  const std::string temporary = std::string(argv[2]) + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(r.bytes.data()), std::streamsize(r.bytes.size()));
    if (!out.good()) {
      std::cerr << temporary << ": cannot be written\n";
      return 3;
    }
  }
  if (std::rename(temporary.c_str(), argv[2]) != 0) {
    std::cerr << argv[2] << ": cannot be written\n";
    return 3;
  }
  return 0;
}

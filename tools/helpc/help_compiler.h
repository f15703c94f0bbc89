#pragma once
// The help compiler: page sources (docs/help/*.md, described in
// docs/help-format.md) into the help file the viewer reads.
//
// A source that would make a broken help file is refused with every fault
// found, each naming its file and line: a link or related page that names no
// page, a topic given to two pages, a page or line that does not fit the
// help window, a character the screen font lacks.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tv::tools::helpc {

struct SourceFile {
  std::string name;  // file name; a page's stem is its name ("_contents" is the table of contents), .pic a picture
  std::string text;
};

struct Refusal {
  std::string file;
  int line = 0;
  std::string message;
  std::string text() const { return file + ":" + std::to_string(line) + ": " + message; }
};

struct CompileResult {
  std::vector<uint8_t> bytes;  // the help file, empty when refused
  std::vector<Refusal> refusals;
  std::vector<std::string> pageNames;  // page n is pageNames[n - 1]
  std::map<uint16_t, uint16_t> topicPages;
  bool ok() const { return refusals.empty(); }
};

constexpr char kContentsName[] = "_contents";

CompileResult compileHelp(const std::vector<SourceFile>& sources);

// Reads every *.md and *.pic (pictures) of a folder, in name order, for
// compileHelp.
bool readSources(const std::string& folder, std::vector<SourceFile>& out, std::string& error);

}  // namespace tv::tools::helpc

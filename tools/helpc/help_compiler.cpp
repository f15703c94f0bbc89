/*
 * Turns help pages, a table of contents and pictures drawn in text into the bytes of one binary
 * help file. readSources loads a folder and compileHelp hands the sources to a fresh Compiler,
 * whose run feeds each one to the reader for its kind. The readers encode text at once but keep
 * page, picture and topic references as names and numbers with their source lines, since a page
 * has no number until all are read. build then numbers the pages, resolves the references and lays
 * out the blocks. Faults are collected as refusals, not thrown, and one refusal is enough to leave
 * the result without bytes.
 */
#include "tools/helpc/help_compiler.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "dialogs/help_format.h"
#include "driver/font.h"
#include "driver/glyphs.h"
#include "driver/screen.h"
#include "driver/utf8.h"
#include "platform/bytes.h"

namespace tv::tools::helpc {

namespace h = tv::dialogs::help;

namespace {

// One source page after reading. Source lines are kept beside the references so that build can
// still point a refusal at the right place.
struct Page {
  std::string name, file;
  int titleLine = 0, topicsLine = 0;
  std::string title;       // encoded
  std::string titlePlain;  // for sorting
  std::vector<uint16_t> topics;
  std::vector<std::pair<std::string, int>> indexTerms;  // term (encoded), line
  // Filled by related: lines first and by links in the body after them. Repeats and links to the
  // page itself stay here until build drops them.
  std::vector<std::pair<std::string, int>> related;     // page name, line
  std::vector<std::string> lines;                       // encoded
  struct PictureRef {
    std::string file;
    int line = 0;                         // source line of the header
    int row = 0, column = 0, colour = 1;  // screen cell of the top left
  };
  std::vector<PictureRef> pictures;
};

// A picture drawn in text: rows of '#' (ink) and '.' or blank (paper),
// 8 pixel rows and columns to a cell.
struct PictureBits {
  int widthCells = 0, heightCells = 0;
  // A picture of 16 x 8 pixels is 2 cells and 16 bytes: the 8 rows of the left cell, then the 8
  // rows of the right one.
  std::vector<uint8_t> bits;  // 8 bytes per cell, cells in reading order
};

// Page names are looked up only in build, because the contents may be read before the pages they
// list.
struct ContentsItem {
  bool heading = false;
  std::string text;  // heading text (encoded) or page name
  int line = 0;
};

// The stem is a page's name: "intro.md" is linked to as "intro", so two sources that differ only
// in extension clash.
std::string stemOf(const std::string& file) { return std::filesystem::path(file).stem().string(); }

// Text of nothing but blanks ends with a == b and gives an empty string, which callers use to test
// for a blank line.
std::string trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return std::string(s.substr(a, b - a));
}

// Blank lines are kept, so index + 1 is the line number in the source. A newline at the very end
// adds no extra line.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Parts are trimmed and empty ones dropped: "a, ,b" gives "a" and "b". The loop runs one step past
// the text so that the last part is closed like the others.
std::vector<std::string> splitList(std::string_view s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == sep) {
      std::string part = trim(s.substr(start, i - start));
      if (!part.empty()) out.push_back(part);
      start = i + 1;
    }
  return out;
}

// Good for one run only: the readers add to the shared members, build reads them, and run moves
// the result out at the end.
class Compiler {
 public:
  CompileResult run(const std::vector<SourceFile>& sources);

 private:
  // Records the fault and lets the caller go on, so one run can report several faults.
  void refuse(const std::string& file, int line, std::string message) {
    result_.refusals.push_back({file, line, std::move(message)});
  }
  // UTF-8 text into the screen's characters; columns counted into *width.
  bool encodeChars(std::string_view text, std::string& out, int& width, const std::string& file, int line);
  // A body line with its markup: *emphasis*, **heading style**, [text](page).
  std::string encodeLine(std::string_view text, Page& page, int line, int& width);
  void readPage(const SourceFile& src);
  void readContents(const SourceFile& src);
  void readPicture(const SourceFile& src);
  std::vector<uint8_t> build();

  CompileResult result_;
  std::vector<Page> pages_;
  std::vector<ContentsItem> contents_;
  std::string contentsFile_;
  // Page name to its index in pages_, which is the order of reading and not the final page number.
  std::map<std::string, size_t> byName_;
  // Keyed by the file name with its extension, as a picture: line gives it. build keeps pointers
  // to the values, so nothing may be removed or replaced while it runs.
  std::map<std::string, PictureBits> pictures_;
};

// On a refusal `out` and `width` keep what was encoded before the bad character; callers may
// ignore the return value because the refusal itself stops the build.
bool Compiler::encodeChars(std::string_view text, std::string& out, int& width, const std::string& file, int line) {
  for (size_t at = 0; at < text.size();) {
    char32_t u = driver::decodeUtf8(text, at);
    if (u == '\t') {
      refuse(file, line, "a tab character: use blanks");
      return false;
    }
    int c = u < 0x80 ? int(u) : driver::cp437FromUnicode(u);
    // Refusing codes below 32 also keeps zero out of encoded text, where a zero byte ends each
    // string in the file.
    if (c < 32 || c == 127) {
      refuse(file, line, "a character the screen font does not have");
      return false;
    }
    out.push_back(char(c));
    ++width;
  }
  return true;
}

// Style codes go into the output without being counted in `width`: "a **b** c" becomes a, blank,
// kStyle1, b, kNormalStyle, blank, c and counts 5 columns.
std::string Compiler::encodeLine(std::string_view text, Page& page, int line, int& width) {
  std::string out;
  bool emphasis = false, strong = false;
  for (size_t i = 0; i < text.size();) {
    // A backslash that ends the line has nothing to escape; it falls through to the last branch
    // and is written as itself.
    if (text[i] == '\\' && i + 1 < text.size()) {
      encodeChars(text.substr(i + 1, 1), out, width, page.file, line);
      i += 2;
    } else if (text.substr(i, 2) == "**") {
      // The pair has to be tested before the single star, or "**" would open and close emphasis
      // instead.
      strong = !strong;
      out.push_back(char(strong ? h::kStyle1 : h::kNormalStyle));
      i += 2;
    } else if (text[i] == '*') {
      emphasis = !emphasis;
      out.push_back(char(emphasis ? h::kStyle2 : h::kNormalStyle));
      ++i;
    } else if (text[i] == '[') {
      size_t close = text.find("](", i);
      // If "](" is missing, `end` takes over npos from `close`, so the one test below covers both
      // missing parts. A plain bracket in the text must therefore be written "\[".
      size_t end = close == std::string_view::npos ? close : text.find(')', close);
      if (end == std::string_view::npos) {
        refuse(page.file, line, "a link without its (page) after the [text]");
        return out;
      }
      out.push_back(char(h::kLinkStyle));
      // Link text goes straight to encodeChars, so stars and backslashes inside it are ordinary
      // characters.
      encodeChars(text.substr(i + 1, close - i - 1), out, width, page.file, line);
      out.push_back(char(h::kNormalStyle));
      page.related.push_back({trim(text.substr(close + 2, end - close - 2)), line});
      i = end + 1;
    } else {
      // The search starts one past i so that at least one byte is taken. Starting at i would give
      // n = 0 for a backslash at the end of the line, and the loop would not advance.
      size_t next = text.find_first_of("\\*[", i + 1);
      size_t n = (next == std::string_view::npos ? text.size() : next) - i;
      encodeChars(text.substr(i, n), out, width, page.file, line);
      i += n;
    }
  }
  if (emphasis || strong) refuse(page.file, line, "a * or ** that is not closed on its line");
  return out;
}

// Reads title, header lines and body in that order. Only a missing title or a name already taken
// keeps the page out of pages_; other faults are noted and reading goes on.
void Compiler::readPage(const SourceFile& src) {
  Page page;
  page.file = src.name;
  page.name = stemOf(src.name);
  const std::vector<std::string> lines = splitLines(src.text);
  size_t i = 0;
  while (i < lines.size() && trim(lines[i]).empty()) ++i;
  // The title is tested untrimmed, so a "#" after leading blanks is refused. When nothing but
  // blank lines is found, the line reported is the one after the last.
  if (i >= lines.size() || lines[i].rfind("# ", 0) != 0) {
    refuse(src.name, int(i + 1), "a page starts with its title: \"# Title\"");
    return;
  }
  page.titleLine = int(i + 1);
  int width = 0;
  const std::string titleText = trim(lines[i].substr(2));
  // The result can be ignored: a bad character has already been refused inside.
  encodeChars(titleText, page.title, width, src.name, page.titleLine);
  page.titlePlain = page.title;
  if (width > h::kMaxLineColumns - 4) refuse(src.name, page.titleLine, "the title is too long for the lists");
  // Header lines up to the first blank line.
  for (++i; i < lines.size() && !trim(lines[i]).empty(); ++i) {
    const int ln = int(i + 1);
    const std::string& l = lines[i];
    // A line without a colon gets an empty key and is refused below as unknown. Body text placed
    // right under the title, with no blank line between, ends up here.
    size_t colon = l.find(':');
    std::string key = colon == std::string::npos ? "" : trim(l.substr(0, colon));
    std::string value = colon == std::string::npos ? "" : trim(l.substr(colon + 1));
    if (key == "topics") {
      // With several topics: lines the last one is remembered, and build reports a topic already
      // taken there.
      page.topicsLine = ln;
      for (const std::string& t : splitList(value, ',')) {
        char* end = nullptr;
        long n = std::strtol(t.c_str(), &end, 10);
        // "12a" stops strtol at the "a", so *end is not zero. A number too big for long comes back
        // as its limit and fails the range test. What passes fits the uint16_t below.
        if (*end != 0 || n < 1 || n > 9999) refuse(src.name, ln, "topic \"" + t + "\" is not a number from 1 to 9999");
        else page.topics.push_back(uint16_t(n));
      }
    } else if (key == "index") {
      // Terms are parted by semicolons, so a term may itself hold a comma.
      for (const std::string& t : splitList(value, ';')) {
        std::string term;
        int w = 0;
        if (encodeChars(t, term, w, src.name, ln)) page.indexTerms.push_back({term, ln});
        if (w > h::kMaxLineColumns - 4) refuse(src.name, ln, "index term \"" + t + "\" is too long");
      }
    } else if (key == "related") {
      for (const std::string& r : splitList(value, ',')) page.related.push_back({r, ln});
    } else if (key == "picture") {
      // picture: FILE LINE COLUMN [COLOUR], LINE and COLUMN from 1 in the text.
      std::istringstream in(value);
      Page::PictureRef ref;
      int line = 0, column = 0;
      in >> ref.file >> line >> column;
      // A failed extraction may have put 0 into the colour, so the default is set again when none
      // is given.
      if (!(in >> ref.colour)) ref.colour = 1;
      if (ref.file.empty() || line < 1 || column < 1 || ref.colour < 0 || ref.colour > 15)
        refuse(src.name, ln, "a picture line is \"picture: FILE LINE COLUMN [COLOUR 0-15]\"");
      ref.line = ln;
      ref.row = h::kFirstLineRow + line - 1;
      ref.column = h::kFirstLineColumn + column - 1;
      page.pictures.push_back(ref);
    } else {
      refuse(src.name, ln, "unknown header line (topics:, index:, related: or picture: expected)");
    }
  }
  // The body: blank lines at its start and end are dropped, the rest kept.
  size_t first = i, last = lines.size();
  while (first < last && trim(lines[first]).empty()) ++first;
  while (last > first && trim(lines[last - 1]).empty()) --last;
  // Body lines are passed on untrimmed, so indentation is kept and counts towards the width.
  for (size_t k = first; k < last; ++k) {
    int w = 0;
    std::string encoded = encodeLine(lines[k], page, int(k + 1), w);
    if (w > h::kMaxLineColumns)
      refuse(src.name, int(k + 1),
             "line is " + std::to_string(w) + " columns wide; the window holds " + std::to_string(h::kMaxLineColumns));
    page.lines.push_back(std::move(encoded));
  }
  if (page.lines.size() > size_t(h::kMaxLines))
    refuse(
        src.name, int(first + h::kMaxLines + 1),
        "page has " + std::to_string(page.lines.size()) + " lines; the window holds " + std::to_string(h::kMaxLines));
  if (page.lines.empty()) refuse(src.name, page.titleLine, "page has no text");
  if (byName_.count(page.name)) {
    refuse(src.name, page.titleLine, "a second page named \"" + page.name + "\"");
    return;
  }
  // The index must be noted before the push, while pages_.size() is still the new page's place and
  // page.name has not been moved away.
  byName_[page.name] = pages_.size();
  pages_.push_back(std::move(page));
}

void Compiler::readContents(const SourceFile& src) {
  contentsFile_ = src.name;
  const std::vector<std::string> lines = splitLines(src.text);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string l = trim(lines[i]);
    const int ln = int(i + 1);
    if (l.empty()) continue;
    // Lines are trimmed before this test, so headings and entries may be indented here, unlike a
    // page's title.
    if (l.rfind("# ", 0) == 0) {
      ContentsItem item{true, "", ln};
      int w = 0;
      encodeChars(trim(l.substr(2)), item.text, w, src.name, ln);
      contents_.push_back(item);
    } else if (l.rfind("- ", 0) == 0) {
      contents_.push_back({false, trim(l.substr(2)), ln});
    } else {
      refuse(src.name, ln, "a contents line is \"# Heading\" or \"- page\"");
    }
  }
}

// The longest row sets the width and shorter rows count as paper to their right. A picture that is
// refused is not stored.
void Compiler::readPicture(const SourceFile& src) {
  const std::vector<std::string> rows = splitLines(src.text);
  size_t width = 0;
  for (const std::string& r : rows) width = std::max(width, r.size());
  if (rows.empty() || width == 0 || width % 8 != 0 || rows.size() % 8 != 0) {
    refuse(src.name, 1,
           "picture is " + std::to_string(width) + " x " + std::to_string(rows.size()) +
               " pixels: both must be multiples of 8");
    return;
  }
  PictureBits p;
  p.widthCells = int(width / 8);
  p.heightCells = int(rows.size() / 8);
  // Going cell by cell, then through the 8 rows of a cell, puts cell (cx, cy) at byte (cy *
  // widthCells + cx) * 8.
  for (int cy = 0; cy < p.heightCells; ++cy)
    for (int cx = 0; cx < p.widthCells; ++cx)
      for (int y = 0; y < 8; ++y) {
        const std::string& r = rows[size_t(cy * 8 + y)];
        uint8_t byte = 0;
        for (int x = 0; x < 8; ++x) {
          size_t at = size_t(cx * 8 + x);
          // The leftmost pixel is the highest bit: "#.#....." gives 0x80 | 0x20 = 0xA0.
          if (at < r.size() && r[at] == '#') byte |= uint8_t(0x80 >> x);
        }
        p.bits.push_back(byte);
      }
  pictures_[src.name] = std::move(p);
}

void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { storeLE<uint16_t>(b.data() + at, v); }
// Low byte first, to match put16: 0x1234 is appended as 0x34, 0x12.
void append16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

// Only A to Z change; the screen font's accented letters keep their codes above 127 and so sort
// after the plain ones.
std::string lowered(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// A list block: entry texts (with a leading 5 for a section's first entry),
// pages and, for the index, each entry's pages after its text.
struct ListEntry {
  std::string text;
  // 0 marks an entry that leads to no page, such as a heading; real pages count from 1.
  uint16_t page = 0;
  bool section = false;
  std::vector<uint16_t> pages;
};
// A table of fixed-size entries comes first, with entry 0 left zero, and the texts follow it.
// Offsets are 16 bits wide and not checked here; build refuses a block above 0xFFFF bytes.
std::vector<uint8_t> listBlock(const std::vector<ListEntry>& entries, bool withPages) {
  std::vector<uint8_t> block(h::kListEntryBytes * (entries.size() + 1), 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    const ListEntry& e = entries[i];
    h::ListEntryView v(block.data() + h::kListEntryBytes * (i + 1), h::kListEntryBytes);
    // The view points into block's storage, so its fields must be written before the first
    // push_back below, which may move that storage. The offset is the size before the text is
    // added, so it points at the section mark if there is one.
    v.textOffset() = uint16_t(block.size());
    v.page() = e.page;
    if (e.section) block.push_back(h::kSectionStart);
    block.insert(block.end(), e.text.begin(), e.text.end());
    block.push_back(0);
    if (withPages && e.page != 0) {
      for (uint16_t p : e.pages) append16(block, p);
      // A zero can end the list because no page has that number.
      append16(block, 0);
    }
  }
  return block;
}

// Works in two halves with a check after each: first names are resolved to numbers, then the bytes
// are laid out. An empty return means that refusals were added.
std::vector<uint8_t> Compiler::build() {
  // Page order: the table of contents, then the pages it leaves out.
  std::vector<size_t> order;
  std::set<size_t> placed;
  for (const ContentsItem& c : contents_) {
    if (c.heading) continue;
    auto it = byName_.find(c.text);
    if (it == byName_.end()) {
      refuse(contentsFile_, c.line, "no page named \"" + c.text + "\"");
      continue;
    }
    // A page listed twice in the contents takes its number from the first place; both entries
    // still appear in the list.
    if (placed.insert(it->second).second) order.push_back(it->second);
  }
  for (size_t i = 0; i < pages_.size(); ++i)
    if (!placed.count(i)) order.push_back(i);
  std::map<std::string, uint16_t> number;
  for (size_t n = 0; n < order.size(); ++n) number[pages_[order[n]].name] = uint16_t(n + 1);
  if (order.size() > 0xFFFE) refuse(contentsFile_, 1, "too many pages");

  // Topics, related pages.
  uint16_t topicCount = 0;
  std::map<uint16_t, std::string> topicOwner;
  for (size_t n : order) {
    const Page& p = pages_[n];
    for (uint16_t t : p.topics) {
      if (auto it = topicOwner.find(t); it != topicOwner.end()) {
        refuse(p.file, p.topicsLine,
               "topic " + std::to_string(t) + " is already the topic of page \"" + it->second + "\"");
        continue;
      }
      topicOwner[t] = p.name;
      result_.topicPages[t] = number[p.name];
      // The highest topic number, not how many there are: topics 3 and 40 give 40, which sizes the
      // topic map.
      topicCount = std::max(topicCount, t);
    }
  }
  std::vector<std::vector<uint16_t>> related(order.size());
  for (size_t n = 0; n < order.size(); ++n) {
    const Page& p = pages_[order[n]];
    for (const auto& [name, line] : p.related) {
      auto it = number.find(name);
      if (it == number.end()) {
        refuse(p.file, line, "no page named \"" + name + "\"");
        continue;
      }
      // n counts from 0, so n + 1 is the page's own number and a link to itself is dropped. The
      // rest keep the order of first mention.
      if (it->second != n + 1 && std::find(related[n].begin(), related[n].end(), it->second) == related[n].end())
        related[n].push_back(it->second);
    }
  }
  // The lists below look names up with operator[], which would quietly add an unknown name as
  // index 0, so nothing unresolved may get past here.
  if (!result_.refusals.empty()) return {};

  // Lists.
  std::vector<ListEntry> contents;
  // Lets a page that comes before any heading open the first section; headings open their own.
  bool sectionNext = true;
  for (const ContentsItem& c : contents_) {
    if (c.heading) {
      contents.push_back({char(h::kStyle1) + c.text, 0, true, {}});
      sectionNext = false;
    } else {
      contents.push_back({pages_[byName_[c.text]].title, number[c.text], sectionNext, {}});
      sectionNext = false;
    }
  }
  std::map<std::string, std::pair<std::string, std::vector<uint16_t>>> terms;  // sort key -> text, pages
  for (size_t n : order)
    for (const auto& [term, line] : pages_[n].indexTerms) {
      // Terms that differ only in case share an entry, shown in the spelling met last. "Copy" on
      // page 2 and "copy" on page 5 give "copy" with pages 2, 5.
      auto& entry = terms[lowered(term)];
      entry.first = term;
      uint16_t pn = number[pages_[n].name];
      if (std::find(entry.second.begin(), entry.second.end(), pn) == entry.second.end()) entry.second.push_back(pn);
    }
  std::vector<ListEntry> index;
  // No term starts with a zero byte, so the first one opens a section. The map is sorted, which
  // keeps terms with the same initial together.
  char letter = 0;
  for (const auto& [key, entry] : terms) {
    char first = key.empty() ? ' ' : key[0];
    if (first >= 'a' && first <= 'z') first = char(first - 'a' + 'A');
    if (first != letter) {
      letter = first;
      index.push_back({std::string{char(h::kStyle1), first}, 0, true, {}});
    }
    std::vector<uint16_t> pages = entry.second;
    // Pages were gathered in rising order, so the cut keeps the lowest numbers. front() below is
    // there because a term exists only through a page that names it.
    if (pages.size() > h::kMaxIndexPages) pages.resize(h::kMaxIndexPages);
    index.push_back({entry.first, pages.front(), false, pages});
  }
  const std::vector<uint8_t> contentsBytes = listBlock(contents, false);
  const std::vector<uint8_t> indexBytes = listBlock(index, true);
  // Sizes and the text offsets inside the lists are stored in 16 bits, and a longer block would
  // wrap round.
  if (contentsBytes.size() > 0xFFFF) refuse(contentsFile_, 1, "the table of contents is too long");
  if (indexBytes.size() > 0xFFFF) refuse(contentsFile_, 1, "the index is too long");

  // Pages and titles.
  std::vector<std::vector<uint8_t>> pageBytes, titleBytes;
  struct PictureFixup {
    size_t page, at;  // where the entry's bits offset lies in its page
    // Stays valid because the elements of a std::map do not move.
    const PictureBits* bits;
  };
  std::vector<PictureFixup> pictureFixups;
  for (size_t n = 0; n < order.size(); ++n) {
    const Page& p = pages_[order[n]];
    std::vector<uint8_t> b(h::kPageHeaderBytes, 0);
    // b grows below, so each header field is written through a fresh view.
    auto header = [&b] { return h::PageHeaderView(b.data(), h::kPageHeaderBytes); };
    // Cut to 8 bits, so kMaxLines, checked in readPage, must not go above 255.
    header().lineCount() = uint8_t(p.lines.size());
    for (const std::string& l : p.lines) {
      b.insert(b.end(), l.begin(), l.end());
      b.push_back(0);
    }
    // A page without related pages keeps a zero offset in its header. The list itself is a count
    // followed by that many page numbers.
    if (!related[n].empty()) {
      header().relatedListOffset() = uint16_t(b.size());
      append16(b, uint16_t(related[n].size()));
      for (uint16_t r : related[n]) append16(b, r);
    }
    if (!p.pictures.empty()) {
      header().pictureListOffset() = uint16_t(b.size());
      for (const Page::PictureRef& ref : p.pictures) {
        auto it = pictures_.find(ref.file);
        if (it == pictures_.end()) {
          refuse(p.file, ref.line, "no picture file \"" + ref.file + "\"");
          continue;
        }
        const PictureBits& bits = it->second;
        // The - 1 is there because the first row is covered too: 3 cells from row 5 fill rows 5, 6
        // and 7.
        if (ref.row + bits.heightCells - 1 > h::kTextBottomRow ||
            ref.column + bits.widthCells - 1 > h::kTextRightColumn)
          refuse(p.file, ref.line, "picture \"" + ref.file + "\" does not fit the window there");
        // The bits go behind the pages; their offset is filled in then.
        pictureFixups.push_back({n, b.size(), &bits});
        b.insert(b.end(), h::kPictureEntryBytes, 0);
        // Made after the insert, which may have moved b's storage.
        h::PictureEntryView v(b.data() + b.size() - h::kPictureEntryBytes, h::kPictureEntryBytes);
        v.row() = uint8_t(ref.row);
        v.column() = uint8_t(ref.column);
        v.widthCells() = uint8_t(bits.widthCells);
        v.heightCells() = uint8_t(bits.heightCells);
        v.colour() = uint8_t(ref.colour);
        v.mark() = h::kMark;
      }
      b.insert(b.end(), h::kPictureEntryBytes, 0);  // the end of the list
    }
    if (b.size() > 0xFFFF) refuse(p.file, p.titleLine, "page is too long");
    pageBytes.push_back(std::move(b));
    std::vector<uint8_t> t(p.title.begin(), p.title.end());
    t.push_back(0);
    titleBytes.push_back(std::move(t));
  }
  if (!result_.refusals.empty()) return {};

  // The file: header, styles, topic map, page and title indexes, lists,
  // titles, pages.
  const uint16_t n = uint16_t(order.size());
  // The header is filled in beside the file, which grows, and copied in last.
  std::array<uint8_t, h::kHeaderBytes> header{};
  h::HeaderView hv(header.data(), header.size());
  hv.mark0() = h::kMark;
  hv.version() = h::kVersion;
  hv.mark3() = h::kMark;
  // The header's room is taken up front so that file.size() is a final offset from here on.
  std::vector<uint8_t> file(h::kHeaderBytes, 0);
  const std::array<driver::TextStyle, h::kStyleCount> styles{{
      {driver::CellFace::Bold, driver::kBlue, driver::kKeepColour},        // headings
      {driver::CellFace::Bold, driver::kKeepColour, driver::kKeepColour},  // emphasis
      {driver::CellFace::Underlined, driver::kBlue, driver::kKeepColour},  // links
  }};
  for (int s = 0; s < h::kStyleCount; ++s) {
    const auto block = driver::textStyleBlock(styles[size_t(s)]);
    hv.styleOffset(s) = uint32_t(file.size());
    hv.styleSize(s) = uint16_t(block.size());
    file.insert(file.end(), block.begin(), block.end());
  }
  hv.topicMapOffset() = uint32_t(file.size());
  hv.topicCount() = topicCount;
  // Topic t lies at byte 2 * t, and topics without a page stay 0. With 40 as the highest topic the
  // map has 41 slots, or 82 bytes.
  std::vector<uint8_t> map(2 * (size_t(topicCount) + 1), 0);
  for (const auto& [t, page] : result_.topicPages) put16(map, 2 * size_t(t), page);
  file.insert(file.end(), map.begin(), map.end());

  const size_t pageIndexAt = file.size();
  // Both index tables are reserved as zeros, with entry 0 unused, and filled by appendIndexed once
  // the blocks' places are known.
  file.resize(file.size() + h::kIndexEntryBytes * (size_t(n) + 1), 0);
  const size_t titleIndexAt = file.size();
  file.resize(file.size() + h::kIndexEntryBytes * (size_t(n) + 1), 0);
  hv.pageIndexOffset() = uint32_t(pageIndexAt);
  hv.pageCount() = n;
  hv.titleIndexOffset() = uint32_t(titleIndexAt);

  hv.contentsOffset() = uint32_t(file.size());
  hv.contentsSize() = uint16_t(contentsBytes.size());
  hv.contentsCount() = uint16_t(contents.size());
  file.insert(file.end(), contentsBytes.begin(), contentsBytes.end());
  hv.indexOffset() = uint32_t(file.size());
  hv.indexSize() = uint16_t(indexBytes.size());
  hv.indexCount() = uint16_t(index.size());
  file.insert(file.end(), indexBytes.begin(), indexBytes.end());

  // Blocks behind a base offset, each found through its index entry.
  auto entryView = [&file](size_t indexAt, size_t k) {
    // Made anew for each use, since a view into file goes stale when file grows.
    return h::IndexEntryView(file.data() + indexAt + h::kIndexEntryBytes * (k + 1), h::kIndexEntryBytes);
  };
  // Blocks behind a base offset, each found through its index entry; returns the base.
  auto appendIndexed = [&](size_t indexAt, const std::vector<std::vector<uint8_t>>& blocks) {
    const size_t base = file.size();
    for (size_t k = 0; k < blocks.size(); ++k) {
      h::IndexEntryView e = entryView(indexAt, k);
      // Offsets count from the base: blocks of 10 and 6 bytes get 0 and 10. The entry is written
      // before the insert below can move file.
      e.offset() = uint32_t(file.size() - base);
      e.size() = uint16_t(blocks[k].size());
      file.insert(file.end(), blocks[k].begin(), blocks[k].end());
    }
    return uint32_t(base);
  };
  hv.titleDataBase() = appendIndexed(titleIndexAt, titleBytes);
  hv.pageDataBase() = appendIndexed(pageIndexAt, pageBytes);
  for (const PictureFixup& f : pictureFixups) {
    // The base of the page data, the page's offset from it and the entry's place in the page add
    // up to a position in the file, so the pages must be in place first.
    const size_t entry = hv.pageDataBase() + entryView(pageIndexAt, f.page).offset() + f.at;
    h::PictureEntryView(file.data() + entry, h::kPictureEntryBytes).bitsOffset() = uint32_t(file.size());
    // A picture used in several places is stored once for each use.
    file.insert(file.end(), f.bits->bits.begin(), f.bits->bits.end());
  }
  // Copied last because the title, page and other offsets were still being set in header until
  // now.
  std::copy(header.begin(), header.end(), file.begin());
  // Follows the page numbers: element 0 names page 1.
  for (size_t k : order) result_.pageNames.push_back(pages_[k].name);
  return file;
}

// build runs only when reading brought no refusal, so it can rely on pages, terms and pictures
// that passed their checks.
CompileResult Compiler::run(const std::vector<SourceFile>& sources) {
  bool haveContents = false;
  for (const SourceFile& s : sources)
    if (std::filesystem::path(s.name).extension() == ".pic") readPicture(s);
  for (const SourceFile& s : sources) {
    if (std::filesystem::path(s.name).extension() == ".pic") continue;
    if (stemOf(s.name) == kContentsName) {
      haveContents = true;
      readContents(s);
    } else {
      readPage(s);
    }
  }
  if (!haveContents) refuse(std::string(kContentsName) + ".md", 0, "no table of contents");
  if (pages_.empty()) refuse(std::string(kContentsName) + ".md", 0, "no pages");
  if (result_.refusals.empty()) result_.bytes = build();
  if (!result_.refusals.empty()) {
    // build may have filled topicPages before it refused, so everything but the refusals is
    // cleared.
    result_.bytes.clear();
    result_.pageNames.clear();
    result_.topicPages.clear();
  }
  return std::move(result_);
}

}  // namespace

CompileResult compileHelp(const std::vector<SourceFile>& sources) { return Compiler().run(sources); }

// Adds the .md and .pic files lying directly in the folder to `out`. After a failed read, `out`
// still holds the files read before it.
bool readSources(const std::string& folder, std::vector<SourceFile>& out, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<fs::path> files;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file() && (e.path().extension() == ".md" || e.path().extension() == ".pic"))
      files.push_back(e.path());
  // Tested after the loop: a folder that cannot be opened gives an end iterator, so the loop body
  // does not run.
  if (ec) {
    error = folder + ": " + ec.message();
    return false;
  }
  // Directory order is unspecified. Sorting gives pages the contents leave out the same numbers on
  // each run.
  std::sort(files.begin(), files.end());
  for (const fs::path& p : files) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Tests `in`, not `text`: an empty file sets the fail bit on `text` only and is accepted,
    // while a file that did not open has failed on `in`.
    if (!in.good() && !in.eof()) {
      error = p.string() + ": cannot be read";
      return false;
    }
    // Only the bare file name is kept; page names and picture lookups are built on it.
    out.push_back({p.filename().string(), text.str()});
  }
  return true;
}

}  // namespace tv::tools::helpc

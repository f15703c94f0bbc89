/*
 * Opens a help file, proves that the blocks its header names fit, and then decodes pages, titles
 * and lists from disk on request. open keeps the header, counts and styles in memory; the later
 * calls find their tables through that header and limit page numbers by pageCount_. Reads after
 * the header go through readExact, which needs the handle and file size open has stored. Without a
 * successful open, lookups yield nullopt, or page 1 for a topic.
 */
#include "dialogs/help_file.h"

#include <utility>

namespace tv::dialogs {

using namespace help;

namespace {

// A style block the display could take: the display checks its content.
constexpr uint16_t kMaxStyleBytes = 256;

// Subtracting instead of adding keeps huge values from wrapping: offset 90 and length 20 in 100
// fail because 20 exceeds the 10 left.
bool inside(uint64_t offset, uint64_t length, uint64_t total) { return offset <= total && length <= total - offset; }

}  // namespace

// The order of tests decides the code: a 10-byte file that begins with the mark is Short, while an
// empty one is Unreadable. The length test also guards the reads of bytes 1 and 3.
HelpHeaderCheck checkHelpHeader(std::span<const uint8_t> bytes, bool readError) {
  if (readError || bytes.empty() || bytes[0] != kMark) return HelpHeaderCheck::Unreadable;
  if (bytes.size() < kHeaderBytes || bytes[3] != kMark) return HelpHeaderCheck::Short;
  if (bytes[1] != kVersion) return HelpHeaderCheck::OtherVersion;
  return HelpHeaderCheck::Valid;
}

HelpFile::HelpFile(HelpFile&& other) noexcept { *this = std::move(other); }

HelpFile& HelpFile::operator=(HelpFile&& other) noexcept {
  if (this != &other) {
    close();
    // Taking the handle away leaves one owner, so the source's destructor cannot close this file.
    // The source keeps its counts, but its reads fail in readExact.
    file_ = std::exchange(other.file_, platform::kNoFile);
    fileBytes_ = other.fileBytes_;
    header_ = other.header_;
    pageCount_ = other.pageCount_;
    topicCount_ = other.topicCount_;
    contentsCount_ = other.contentsCount_;
    indexCount_ = other.indexCount_;
    styles_ = std::move(other.styles_);
  }
  return *this;
}

HelpFile::~HelpFile() { close(); }

// Zero counts make readIndexed refuse each page number and pageForTopic answer 1, so nothing of
// the former file is looked up. open also relies on this to undo a half-finished load.
void HelpFile::close() {
  platform::closeFile(file_);
  fileBytes_ = 0;
  pageCount_ = topicCount_ = contentsCount_ = indexCount_ = 0;
  styles_ = {};
}

// All or nothing: a short read counts as failure, so callers never decode a partly filled buffer.
bool HelpFile::readExact(uint64_t offset, std::span<uint8_t> out) const {
  if (file_ == platform::kNoFile || !inside(offset, out.size(), fileBytes_)) return false;
  platform::IoResult r = platform::readAt(file_, offset, out);
  return r.ok() && r.bytes == out.size();
}

HelpHeaderCheck HelpFile::open(const std::string& path, bool* notOpened) {
  close();
  if (notOpened) *notOpened = false;
  platform::FileHandle f = platform::kNoFile;
  if (platform::openFile(path, platform::FileMode::Read, f) != platform::FileError::None) {
    if (notOpened) *notOpened = true;
    return HelpHeaderCheck::Unreadable;
  }
  std::array<uint8_t, kHeaderBytes> bytes{};
  platform::IoResult r = platform::readAt(f, 0, bytes);
  // Only the bytes really read are passed on, so a short file is judged by its length and not by
  // the zeros that fill the array.
  HelpHeaderCheck check = checkHelpHeader(std::span<const uint8_t>(bytes.data(), r.bytes), !r.ok());
  uint64_t size = 0;
  if (check == HelpHeaderCheck::Valid && platform::fileSize(f, size) != platform::FileError::None)
    check = HelpHeaderCheck::Unreadable;
  if (check != HelpHeaderCheck::Valid) {
    platform::closeFile(f);
    return check;
  }
  // These must be set before the style loop, because readExact works on the member handle and
  // size; the close() below takes them back when a check fails.
  file_ = f;
  fileBytes_ = size;
  header_ = bytes;
  // The tables are addressed by page or topic number from 1, so each needs its count plus one
  // entries: 10 pages need 11, entry 0 going unused. For page and title data only the base is
  // checked here; each item's own range is checked when it is read.
  const HeaderView h = header();
  // Every block the header names lies inside the file, or the file is not a
  // help file this program can use.
  bool sound = h.pageCount() > 0 &&
               inside(h.pageIndexOffset(), kIndexEntryBytes * (uint64_t(h.pageCount()) + 1), size) &&
               inside(h.titleIndexOffset(), kIndexEntryBytes * (uint64_t(h.pageCount()) + 1), size) &&
               inside(h.topicMapOffset(), 2 * (uint64_t(h.topicCount()) + 1), size) &&
               inside(h.contentsOffset(), h.contentsSize(), size) && inside(h.indexOffset(), h.indexSize(), size) &&
               h.pageDataBase() <= size && h.titleDataBase() <= size;
  for (int i = 0; sound && i < kStyleCount; ++i) {
    // The size limit is tested before the resize, and the first bad style ends the loop.
    uint16_t n = h.styleSize(i);
    sound = n <= kMaxStyleBytes && inside(h.styleOffset(i), n, size);
    if (sound) {
      styles_[size_t(i)].resize(n);
      sound = readExact(h.styleOffset(i), styles_[size_t(i)]);
    }
  }
  if (!sound) {
    close();
    return HelpHeaderCheck::Short;
  }
  pageCount_ = h.pageCount();
  topicCount_ = h.topicCount();
  contentsCount_ = h.contentsCount();
  indexCount_ = h.indexCount();
  return HelpHeaderCheck::Valid;
}

uint16_t HelpFile::pageForTopic(uint16_t topic) const {
  if (topic == 0 || topic > topicCount_) return 1;
  const HeaderView h = header();
  std::array<uint8_t, 2> entry{};
  // Topic 3 is the two bytes at map offset + 6. A failed read falls back to page 1 like an unknown
  // topic.
  if (!readExact(uint64_t(h.topicMapOffset()) + 2 * uint64_t(topic), entry)) return 1;
  uint16_t page = loadLE<uint16_t>(entry.data());
  return page == 0 || page > pageCount_ ? 1 : page;
}

// Two reads: entry n of the index gives an offset and a size, and the offset counts from `base`,
// not from the start of the file. Pages and titles share this, each with its own index and base.
std::optional<std::vector<uint8_t>> HelpFile::readIndexed(uint32_t indexOffset, uint32_t base, uint16_t n) const {
  if (n < 1 || n > pageCount_) return std::nullopt;
  std::array<uint8_t, kIndexEntryBytes> bytes{};
  if (!readExact(uint64_t(indexOffset) + kIndexEntryBytes * uint64_t(n), bytes)) return std::nullopt;
  IndexEntryView e(bytes.data(), bytes.size());
  std::vector<uint8_t> out(e.size());
  if (!readExact(uint64_t(base) + e.offset(), out)) return std::nullopt;
  return out;
}

namespace {

// A zero-ended text starting at `at` inside `block`; nullopt when the block
// ends first.
std::optional<std::string> textAt(std::span<const uint8_t> block, size_t at, size_t* end = nullptr) {
  // A start past the block skips the loop and gives nullopt, so callers may pass offsets from the
  // file unchecked. *end is the byte after the zero, where the next item begins.
  for (size_t i = at; i < block.size(); ++i)
    if (block[i] == 0) {
      if (end) *end = i + 1;
      return std::string(reinterpret_cast<const char*>(block.data() + at), i - at);
    }
  return std::nullopt;
}

// Whether a text's control bytes are whole: a tab has its count byte.
bool wellFormed(std::string_view text) {
  // The inner ++i steps over the count byte, so a count equal to kTab is not taken for another
  // tab.
  for (size_t i = 0; i < text.size(); ++i)
    if (uint8_t(text[i]) == kTab && ++i >= text.size()) return false;
  return true;
}

}  // namespace

std::optional<HelpPage> HelpFile::page(uint16_t n) const {
  const HeaderView h = header();
  std::optional<std::vector<uint8_t>> bytes = readIndexed(h.pageIndexOffset(), h.pageDataBase(), n);
  if (!bytes || bytes->size() < kPageHeaderBytes) return std::nullopt;
  std::span<uint8_t> b(*bytes);
  PageHeaderView ph(b.data(), b.size());
  HelpPage page;
  size_t at = kPageHeaderBytes;
  if (ph.lineCount() > kMaxLines) return std::nullopt;
  for (int i = 0; i < ph.lineCount(); ++i) {
    // `at` goes in by value and is moved on through the pointer, so each line starts where the
    // last one ended.
    std::optional<std::string> line = textAt(b, at, &at);
    if (!line || !wellFormed(*line)) return std::nullopt;
    page.lines.push_back(std::move(*line));
  }
  if (uint16_t p = ph.pictureListOffset(); p != 0) {
    // Picture offsets count from the start of the page. Four zero bytes end the list and are
    // looked for before a whole entry is required, so the end marker may be the page's last four
    // bytes.
    for (size_t e = p;; e += kPictureEntryBytes) {
      // The list must reach its end marker inside the page.
      if (!inside(e, 4, b.size())) return std::nullopt;
      if (loadLE<uint32_t>(b.data() + e) == 0) break;
      if (!inside(e, kPictureEntryBytes, b.size())) return std::nullopt;
      PictureEntryView v(b.data() + e, kPictureEntryBytes);
      // An entry without the mark ends the list quietly; the pictures before it are kept and the
      // page is not refused.
      if (v.mark() != kMark) break;
      HelpPicture pic{v.row(), v.column(), v.widthCells(), v.heightCells(), v.mode(), v.colour(), {}};
      // A picture stays inside the window's text area.
      if (pic.widthCells < 1 || pic.heightCells < 1 || pic.row < kFirstLineRow || pic.column < kFirstLineColumn ||
          pic.row + pic.heightCells - 1 > kTextBottomRow || pic.column + pic.widthCells - 1 > kTextRightColumn)
        return std::nullopt;
      // Eight bytes a cell: 4 by 3 cells take 96. The area test above has already bounded this
      // size. The bits offset counts from the start of the file, unlike the list's.
      pic.bits.resize(size_t(pic.widthCells) * size_t(pic.heightCells) * 8);
      if (!readExact(v.bitsOffset(), pic.bits)) return std::nullopt;
      page.pictures.push_back(std::move(pic));
    }
  }
  if (uint16_t r = ph.relatedListOffset(); r != 0) {
    if (!inside(r, 2, b.size())) return std::nullopt;
    uint16_t count = loadLE<uint16_t>(b.data() + r);
    if (!inside(size_t(r) + 2, 2 * size_t(count), b.size())) return std::nullopt;
    for (uint16_t i = 0; i < count; ++i) {
      uint16_t to = loadLE<uint16_t>(b.data() + r + 2 + 2 * size_t(i));
      // A related page out of range is dropped on its own, whereas a list that overruns the page
      // refuses the whole page.
      if (to >= 1 && to <= pageCount_) page.related.push_back(to);
    }
  }
  return page;
}

std::optional<std::string> HelpFile::title(uint16_t n) const {
  const HeaderView h = header();
  std::optional<std::vector<uint8_t>> bytes = readIndexed(h.titleIndexOffset(), h.titleDataBase(), n);
  if (!bytes) return std::nullopt;
  std::string text(bytes->begin(), bytes->end());
  // The index entry gives the length, so a title needs no ending zero; one that is there cuts the
  // text.
  if (size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  if (!wellFormed(text)) return std::nullopt;
  return text;
}

std::optional<std::vector<HelpListEntry>> HelpFile::readList(uint32_t offset, uint16_t size, uint16_t count,
                                                             bool withPages) const {
  std::vector<uint8_t> block(size);
  if (!readExact(offset, block)) return std::nullopt;
  std::vector<HelpListEntry> list;
  for (size_t i = 1; i <= count; ++i) {
    // Slot 0 is passed over: entry i sits at i times the entry size, and text offsets count from
    // the start of the block.
    if (!inside(kListEntryBytes * i, kListEntryBytes, block.size())) return std::nullopt;
    ListEntryView v(block.data() + kListEntryBytes * i, kListEntryBytes);
    size_t end = 0;
    std::optional<std::string> text = textAt(block, v.textOffset(), &end);
    if (!text || !wellFormed(*text)) return std::nullopt;
    HelpListEntry entry;
    // Tested before the text is moved out below; a section's marker byte is stripped from the text
    // and kept as the flag.
    entry.startsSection = !text->empty() && uint8_t((*text)[0]) == kSectionStart;
    entry.text = entry.startsSection ? text->substr(1) : std::move(*text);
    entry.page = v.page() <= pageCount_ ? v.page() : 0;  // a page that is not there cannot be chosen
    if (withPages && entry.page != 0) {
      // The page numbers follow the text's zero and run to a 0. Numbers out of range or beyond
      // kMaxIndexPages are read but not kept, so the end is still found.
      for (size_t at = end;; at += 2) {
        if (!inside(at, 2, block.size())) return std::nullopt;
        uint16_t p = loadLE<uint16_t>(block.data() + at);
        if (p == 0) break;
        if (p <= pageCount_ && entry.pages.size() < kMaxIndexPages) entry.pages.push_back(p);
      }
      // When no listed page is usable, the entry's own page stands in, so a choosable index entry
      // has at least one page.
      if (entry.pages.empty()) entry.pages.push_back(entry.page);
    }
    list.push_back(std::move(entry));
  }
  return list;
}

std::optional<std::vector<HelpListEntry>> HelpFile::contents() const {
  const HeaderView h = header();
  return readList(h.contentsOffset(), h.contentsSize(), contentsCount_, false);
}

std::optional<std::vector<HelpListEntry>> HelpFile::index() const {
  const HeaderView h = header();
  return readList(h.indexOffset(), h.indexSize(), indexCount_, true);
}

std::string helpPlainText(std::string_view line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    uint8_t c = uint8_t(line[i]);
    // A tab followed by 4 becomes four blanks, and the count byte is consumed so that it is not
    // printed as a character.
    if (c == kTab && i + 1 < line.size()) out.append(uint8_t(line[++i]), ' ');
    else if (c >= 32) out.push_back(char(c));
  }
  return out;
}

}  // namespace tv::dialogs

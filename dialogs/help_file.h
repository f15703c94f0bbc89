#pragma once
// Reading the help file: the header check, the topic map, pages with their
// pictures and related pages, titles, the table of contents and the index.
//
// The file is outside input. Every offset and size is checked against the
// file before anything is read through it; a page or list that does not hold
// together is refused whole (nullopt) rather than shown in part, and the
// rest of the file stays usable.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dialogs/help_format.h"
#include "platform/files.h"

namespace tv::dialogs {

// The header check's result codes.
enum class HelpHeaderCheck : uint8_t {
  Valid = 0,
  OtherVersion = 1,  // the marks are right but the version is not 1: not used
  Short = 2,         // fewer than 76 bytes, or the fourth byte is not DFh
  Unreadable = 3,    // a read error, or the first byte is not DFh
};
HelpHeaderCheck checkHelpHeader(std::span<const uint8_t> bytesRead, bool readError);

struct HelpPicture {
  int row = 0, column = 0;  // the screen cell of its top left (25-row layout)
  int widthCells = 0, heightCells = 0;
  uint8_t mode = 0, colour = 0;
  std::vector<uint8_t> bits;  // width x height x 8 bytes, cell by cell in reading order
};

struct HelpPage {
  std::vector<std::string> lines;  // with their control bytes
  std::vector<HelpPicture> pictures;
  std::vector<uint16_t> related;  // page numbers, each within 1..N
};

struct HelpListEntry {
  std::string text;   // with its control bytes (a section's leading 5 removed)
  uint16_t page = 0;  // 0: a heading that cannot be chosen
  bool startsSection = false;
  std::vector<uint16_t> pages;  // index entries: every page of the entry (at most 18)
};

class HelpFile {
 public:
  HelpFile() = default;
  HelpFile(const HelpFile&) = delete;
  HelpFile& operator=(const HelpFile&) = delete;
  HelpFile(HelpFile&&) noexcept;
  HelpFile& operator=(HelpFile&&) noexcept;
  ~HelpFile();

  // Opens the file read-only and checks its header; the file stays open only
  // when the header is valid and every header block lies inside the file.
  // A file that cannot be opened reports Unreadable and sets *notOpened.
  HelpHeaderCheck open(const std::string& path, bool* notOpened = nullptr);
  bool isOpen() const { return file_ != platform::kNoFile; }
  void close();

  uint16_t pageCount() const { return pageCount_; }
  uint16_t topicCount() const { return topicCount_; }
  uint16_t contentsCount() const { return contentsCount_; }
  uint16_t indexCount() const { return indexCount_; }
  // The three text styles as stored (handed to the display unread).
  const std::array<std::vector<uint8_t>, help::kStyleCount>& styles() const { return styles_; }

  // The page of a topic: topic 0, a topic past the map and a map entry of 0
  // or past the last page all give page 1.
  uint16_t pageForTopic(uint16_t topic) const;
  // Page n (1..N); nullopt when n is out of range or the page is damaged.
  std::optional<HelpPage> page(uint16_t n) const;
  // The title of page n (control bytes kept); nullopt when damaged.
  std::optional<std::string> title(uint16_t n) const;
  // The lists; nullopt when the block is damaged (an empty list is valid).
  std::optional<std::vector<HelpListEntry>> contents() const;
  std::optional<std::vector<HelpListEntry>> index() const;

 private:
  // For reading only: the typed views have no const form.
  help::HeaderView header() const { return help::HeaderView(const_cast<uint8_t*>(header_.data()), header_.size()); }
  bool readExact(uint64_t offset, std::span<uint8_t> out) const;
  std::optional<std::vector<uint8_t>> readIndexed(uint32_t indexOffset, uint32_t base, uint16_t n) const;
  std::optional<std::vector<HelpListEntry>> readList(uint32_t offset, uint16_t size, uint16_t count,
                                                     bool withPages) const;

  platform::FileHandle file_ = platform::kNoFile;
  uint64_t fileBytes_ = 0;
  std::array<uint8_t, help::kHeaderBytes> header_{};
  uint16_t pageCount_ = 0, topicCount_ = 0, contentsCount_ = 0, indexCount_ = 0;
  std::array<std::vector<uint8_t>, help::kStyleCount> styles_;
};

// The text of a line or title without its control bytes (a tab becomes its
// blanks): what a reader sees.
std::string helpPlainText(std::string_view line);

}  // namespace tv::dialogs

#pragma once
// The inputs import reads, whatever their format: a header naming the
// columns, then one record per card with a value per column, each record
// with the line of the input it begins on. Each is read in pieces, from the
// start as often as needed, so memory is bounded by a piece and a record.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "tools/cli/csv.h"

namespace tv::tools {

// A regular file read in pieces from any offset (a UTF-8 byte order mark
// at its start skipped).
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();
  [[nodiscard]] bool open(const std::string& path, std::string& problem);
  // A source reading from the start (after the byte order mark).
  CsvReader::Source source() const;
  uint64_t size() const { return size_; }

 private:
  platform::FileHandle fd_ = platform::kNoFile;
  uint64_t start_ = 0, size_ = 0;
};

struct ReadFault {
  bool failed = false;
  int line = 0;
  std::string what;
};

class RecordInput {
 public:
  virtual ~RecordInput() = default;
  // Called with the header first (its names as fields), then with each
  // record and, when the record cannot be taken as it is, why (the record
  // then holds what could be read). Returning false stops the reading.
  using Sink = std::function<bool(const CsvRecord& record, std::string_view problem)>;
  // Reads the whole input from its start; the fault that ended it, if any.
  [[nodiscard]] virtual ReadFault read(const Sink& sink) = 0;
  // Whether the values of a list come in their one-line form (escapes).
  [[nodiscard]] virtual bool oneLineValues() const { return false; }
};

enum class InputFormat { Csv, Json, Vcard };

// Makes a source that reads the input from its start, each time it is called.
using SourceMaker = std::function<CsvReader::Source()>;

// The input of `format` read through `sources`.
std::unique_ptr<RecordInput> recordInput(InputFormat format, SourceMaker sources);

}  // namespace tv::tools

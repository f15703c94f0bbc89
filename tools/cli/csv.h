#pragma once
// CSV as RFC 4180 has it: fields separated by commas, records by CRLF (a
// lone LF is taken too), fields with commas, quotes or line breaks quoted,
// a quote inside a quoted field doubled.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tv::tools {

struct CsvRecord {
  int line = 0;  // line of the input on which the record begins (from 1)
  std::vector<std::string> fields;
};

struct CsvError {
  int line = 0;
  std::string what;
};

// Reads records one at a time from input that arrives in pieces, so that
// memory is bounded by a piece and the longest record, not by the input.
// A record is refused at the first malformed place: a quote inside an
// unquoted field, text after a closing quote, a quoted field that never
// ends, a NUL byte, or another number of fields than the first record has.
class CsvReader {
 public:
  // Fills `dst` with up to `room` bytes; 0 at the end of the input, -1 when
  // it cannot be read.
  using Source = std::function<long(char* dst, size_t room)>;
  explicit CsvReader(Source source, size_t pieceBytes = size_t(1) << 20);

  // The next record, its field strings reused. False at the end of the
  // input or at a fault (failed() then says so, error() what it was).
  bool next(CsvRecord& record);
  bool failed() const { return failed_; }
  const CsvError& error() const { return error_; }

 private:
  enum class Parse { Record, NeedMore, Failed };
  Parse parse(CsvRecord& record);
  bool fill();

  Source source_;
  std::string buf_;
  size_t begin_ = 0, end_ = 0;  // unread bytes of buf_
  bool eof_ = false, failed_ = false, started_ = false;
  int line_ = 1;
  size_t fieldCount_ = 0;  // of the first record
  CsvError error_;
};

// A record: its fields, comma-separated, ended by CRLF.
std::string csvRecord(const std::vector<std::string>& fields);
// One field appended to `out` as it is written: quoted when it holds a
// comma, a quote, a CR or an LF, or begins or ends with a blank.
void appendCsvField(std::string& out, std::string_view text);

}  // namespace tv::tools

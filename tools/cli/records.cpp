/*
 * Turns a CSV, JSON or vCard input into one stream of records, pushed into the caller's sink: the
 * header first, then a record per card. recordInput picks the reader and hands it a SourceMaker;
 * the CSV and JSON readers call that anew in each read, so an input can be read again from its
 * start. InputFile::source makes sources of this kind, each with its own offset. A sink that
 * returns false ends the reading without a fault, while a broken input gives a ReadFault with its
 * line, after the records before it have already been delivered.
 */
#include "tools/cli/records.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <streambuf>
#include <system_error>

#include "tools/cli/vcard.h"

namespace tv::tools {

namespace {
constexpr size_t kPieceBytes = size_t(1) << 20;
}  // namespace

// Copying is deleted, so one object owns the handle; this also closes it when open() got the
// handle but then refused the path.
InputFile::~InputFile() { platform::closeFile(fd_); }

bool InputFile::open(const std::string& path, std::string& problem) {
  const platform::FileError e = platform::openFile(path, platform::FileMode::Read, fd_);
  if (e != platform::FileError::None) {
    problem = path + ": cannot be opened (" + platform::fileErrorName(e) + ")";
    return false;
  }
  std::error_code ec;
  // With `ec` a failed lookup gives false instead of throwing, and so ends in the same message.
  if (!std::filesystem::is_regular_file(path, ec)) {
    problem = path + ": is not a regular file (it is read twice)";
    return false;
  }
  if (platform::fileSize(fd_, size_) != platform::FileError::None) size_ = 0;
  // A file shorter than three bytes fails the count test and start_ stays 0. With the mark,
  // source() begins at offset 3, which keeps the mark out of the first column's name.
  std::array<uint8_t, 3> bom{};
  if (platform::readAt(fd_, 0, bom).bytes == 3 && bom == std::array<uint8_t, 3>{0xEF, 0xBB, 0xBF})
    start_ = 3;  // a UTF-8 byte order mark
  return true;
}

CsvReader::Source InputFile::source() const {
  // The lambda advances its own copy of the offset, so two sources of one file do not disturb each
  // other. It holds the bare handle, so the InputFile must outlive it.
  uint64_t at = start_;
  const platform::FileHandle fd = fd_;
  return [fd, at](char* dst, size_t room) mutable -> long {
    const platform::IoResult r = platform::readAt(fd, at, {reinterpret_cast<uint8_t*>(dst), room});
    // Negative means failure and 0 the end; CountingBuffer tells the two apart by the sign.
    if (!r.ok()) return -1;
    at += r.bytes;
    return long(r.bytes);
  };
}

namespace {

class CsvRecords final : public RecordInput {
 public:
  explicit CsvRecords(SourceMaker sources) : sources_(std::move(sources)) {}
  ReadFault read(const Sink& sink) override {
    CsvReader reader(sources_(), kPieceBytes);
    CsvRecord record;
    while (reader.next(record)) {
      // A line break inside a quoted field is a line break, CRLF or not.
      for (std::string& f : record.fields)
        for (size_t at = 0; (at = f.find("\r\n", at)) != std::string::npos;) f.erase(at, 1);
      if (!sink(record, {})) return {};
    }
    // next() returns false at the end and on a failure alike, so the reason is asked for after the
    // loop.
    if (reader.failed()) return {true, reader.error().line, reader.error().what};
    return {};
  }
  bool oneLineValues() const override { return true; }

 private:
  SourceMaker sources_;
};

// The file's bytes for the JSON parser, with the line of the place it has
// read up to.
class CountingBuffer final : public std::streambuf {
 public:
  explicit CountingBuffer(CsvReader::Source source) : source_(std::move(source)), buf_(kPieceBytes, '\0') {}
  int line() {
    lines_ += int(std::count(counted_, static_cast<const char*>(gptr()), '\n'));
    counted_ = gptr();
    return lines_;
  }
  bool readFailed() const { return failed_; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // The refill overwrites buf_, so the line feeds of the old piece must be counted first.
    line();
    const long got = source_(buf_.data(), buf_.size());
    // The parser sees a plain end of input in both cases; failed_ keeps the difference for read().
    if (got <= 0) {
      failed_ = got < 0;
      return traits_type::eof();
    }
    setg(buf_.data(), buf_.data(), buf_.data() + got);
    counted_ = buf_.data();
    return traits_type::to_int_type(buf_[0]);
  }

 private:
  CsvReader::Source source_;
  std::string buf_;
  const char* counted_ = nullptr;
  int lines_ = 1;
  bool failed_ = false;
};

using Json = nlohmann::json;

// An array of objects, one per card, its members named by the columns and
// holding strings or numbers (null: empty), as export writes it. The first
// object's members are the columns.
class JsonRecords final : public RecordInput {
 public:
  explicit JsonRecords(SourceMaker sources) : sources_(std::move(sources)) {}

  ReadFault read(const Sink& sink) override {
    CountingBuffer buffer(sources_());
    std::istream in(&buffer);
    Handler h(buffer, sink);
    const bool done = Json::sax_parse(in, &h);
    // Asked first, because a failed read looks like a cut-off file to the parser and would
    // otherwise be reported as malformed JSON.
    if (buffer.readFailed()) return {true, buffer.line(), "the input cannot be read"};
    if (!h.fault.what.empty()) return h.fault;
    if (!done && !h.stopped) return {true, buffer.line(), "the JSON ends too soon"};
    // An empty array `[]` parses without a fault but brings no object, and ends here.
    if (!h.header) return {true, 1, "the input is empty; it needs an object naming the columns"};
    return {};
  }

 private:
  struct Handler {
    Handler(CountingBuffer& b, const Sink& s) : buffer(b), sink(s) {}
    CountingBuffer& buffer;
    const Sink& sink;
    ReadFault fault;
    bool stopped = false, header = false;
    int depth = 0;   // 1 inside the array, 2 inside an object
    int nested = 0;  // depth inside a member's array or object
    std::vector<std::string> columns;
    std::vector<std::string> keys;  // of the object being read
    CsvRecord record;
    std::string problem, member;

    bool fail(std::string what) {
      fault = {true, buffer.line(), std::move(what)};
      return false;
    }
    // A member's value.
    bool value(std::string text) {
      // Returning true keeps the parser going; values inside a member's own array or object are
      // passed over.
      if (nested) return true;
      if (depth != 2)
        return fail(depth == 0 ? "the input is not an array of objects" : "an element of the array is not an object");
      if (std::find(keys.begin(), keys.end(), member) != keys.end()) {
        if (problem.empty()) problem = "the member \"" + member + "\" comes twice";
        return true;
      }
      // keys and record.fields grow together, so keys[k] names fields[k]; end_object relies on it.
      keys.push_back(member);
      record.fields.push_back(std::move(text));
      return true;
    }
    // The member still gets an empty value, so it keeps its place as a column when it stands in
    // the first object. Only the object's first problem is kept.
    bool notAValue(const char* what) {
      if (!nested && depth == 2 && problem.empty())
        problem = "the member \"" + member + "\" holds " + what + ", not a string or a number";
      return value({});
    }
    bool null() { return value({}); }
    bool boolean(bool) { return notAValue("true or false"); }
    bool number_integer(Json::number_integer_t v) { return value(std::to_string(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return value(std::to_string(v)); }
    // The number's text from the input is passed on, so 1.50 stays 1.50 and is not rounded through
    // a double.
    bool number_float(Json::number_float_t, const Json::string_t& text) { return value(text); }
    bool string(Json::string_t& s) { return value(std::move(s)); }
    bool binary(Json::binary_t&) { return notAValue("binary data"); }
    bool start_object(size_t) {
      if (depth == 2 || nested) {
        if (!nested) notAValue("an object");
        ++nested;
        return true;
      }
      if (depth != 1) return fail("the input is not an array of objects");
      depth = 2;
      record.line = buffer.line();
      record.fields.clear();
      keys.clear();
      problem.clear();
      return true;
    }
    bool key(Json::string_t& k) {
      if (!nested) member = k;
      return true;
    }
    bool end_object() {
      if (nested) {
        --nested;
        return true;
      }
      depth = 1;
      // The first object is sent twice, as names and as values. After {"A":1,"B":"x"} the columns
      // are A and B, and a later {"B":"y"} gives the fields "" and "y".
      if (!header) {
        header = true;
        columns = keys;
        CsvRecord names{record.line, columns};
        if (!sink(names, {})) return stop();
        return sink(record, problem) || stop();
      }
      // In the order of the columns; a missing member is empty.
      CsvRecord ordered{record.line, std::vector<std::string>(columns.size())};
      for (size_t k = 0; k < keys.size(); ++k) {
        const auto at = std::find(columns.begin(), columns.end(), keys[k]);
        if (at == columns.end()) {
          if (problem.empty()) problem = "the member \"" + keys[k] + "\" is not one of the first object's";
          continue;
        }
        ordered.fields[size_t(at - columns.begin())] = std::move(record.fields[k]);
      }
      return sink(ordered, problem) || stop();
    }
    bool start_array(size_t) {
      if (depth == 2 || nested) {
        if (!nested) notAValue("an array");
        ++nested;
        return true;
      }
      if (depth != 0) return fail("an element of the array is not an object");
      depth = 1;
      return true;
    }
    bool end_array() {
      if (nested) --nested;
      else depth = 0;
      return true;
    }
    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception& e) {
      // The library's message says what it found; the position is the line.
      std::string what = e.what();
      // Skips the colon and blank, so the text starts at "syntax error" and the library's own
      // prefix with its position is dropped.
      if (const size_t at = what.find(": syntax error"); at != std::string::npos) what = what.substr(at + 2);
      return fail("the JSON is malformed (" + what + ")");
    }
    // False halts the parser just as fail() does; `stopped` lets read() see that the sink wanted
    // it.
    bool stop() {
      stopped = true;
      return false;
    }
  };

  SourceMaker sources_;
};

}  // namespace

std::unique_ptr<RecordInput> recordInput(InputFormat format, SourceMaker sources) {
  switch (format) {
    case InputFormat::Csv: return std::make_unique<CsvRecords>(std::move(sources));
    case InputFormat::Json: return std::make_unique<JsonRecords>(std::move(sources));
    case InputFormat::Vcard: return vcardRecords(std::move(sources));
  }
  // Reached only with a value that is none of the enumerators.
  return nullptr;
}

}  // namespace tv::tools

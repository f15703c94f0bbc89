#include "tools/cli/csv.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tv::tools {

namespace {
// The bytes that end or break an unquoted field.
constexpr auto kSpecial = [] {
  std::array<bool, 256> t{};
  for (uint8_t c : {uint8_t(','), uint8_t('\n'), uint8_t('\r'), uint8_t('"'), uint8_t(0)}) t[c] = true;
  return t;
}();
}  // namespace

CsvReader::CsvReader(Source source, size_t pieceBytes)
    : source_(std::move(source)), buf_(std::max<size_t>(pieceBytes, 64), '\0') {}

// Moves the unread bytes to the front and reads more behind them, growing
// the buffer when one record fills it. False at the end or a read fault.
bool CsvReader::fill() {
  if (eof_) return false;
  if (begin_ > 0) {
    std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // Room must be left for the source: asked for 0 bytes it would return 0, which reads as the end
  // of the input.
  if (end_ == buf_.size()) buf_.resize(buf_.size() * 2);
  const long got = source_(buf_.data() + end_, buf_.size() - end_);
  if (got < 0) {
    failed_ = true;
    error_ = {line_, "the input cannot be read"};
    return false;
  }
  // The end still returns true, so that next() parses the remaining bytes once more, now knowing
  // that nothing follows. That is how a last record without a line break is accepted.
  if (got == 0) eof_ = true;
  end_ += size_t(got);
  return true;
}

CsvReader::Parse CsvReader::parse(CsvRecord& record) {
  const char* in = buf_.data();
  const size_t n = end_;
  size_t i = begin_;
  int line = line_;
  size_t k = 0;
  auto fail = [&](int at, std::string what) {
    error_ = {at, std::move(what)};
    return Parse::Failed;
  };
  record.line = line;
  for (;;) {
    if (k == record.fields.size()) record.fields.emplace_back();
    std::string& field = record.fields[k++];
    field.clear();
    if (i < n && in[i] == '"') {
      const int opened = line;
      ++i;
      for (;;) {
        // The run up to the next quote (or the buffer's end) goes at once.
        const char* q = static_cast<const char*>(std::memchr(in + i, '"', n - i));
        const size_t stop = q ? size_t(q - in) : n;
        const char* run = in + i;
        if (std::memchr(run, '\0', stop - i) != nullptr) {
          for (size_t j = i; j < stop && in[j] != '\0'; ++j) line += in[j] == '\n';
          return fail(line, "the input holds a NUL byte");
        }
        line += int(std::count(run, in + stop, '\n'));
        field.append(run, stop - i);
        i = stop;
        if (i >= n) {
          if (!eof_) return Parse::NeedMore;
          return fail(opened, "a quoted field is not closed");
        }
        if (i + 1 >= n && !eof_) return Parse::NeedMore;
        if (i + 1 < n && in[i + 1] == '"') {
          field.push_back('"');
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      if ((i >= n || (in[i] == '\r' && i + 1 >= n)) && !eof_) return Parse::NeedMore;
      if (i < n && in[i] != ',' && in[i] != '\n' && !(in[i] == '\r' && i + 1 < n && in[i + 1] == '\n'))
        return fail(line, "text follows the closing quote of a field");
    } else {
      const size_t start = i;
      while (i < n) {
        const char c = in[i];
        if (!kSpecial[uint8_t(c)]) {
          ++i;
          continue;
        }
        if (c == ',' || c == '\n') break;
        if (c == '\r') {
          if (i + 1 >= n && !eof_) return Parse::NeedMore;
          if (i + 1 < n && in[i + 1] == '\n') break;
          return fail(line, "a carriage return inside an unquoted field");
        }
        if (c == '"') return fail(line, "a quote inside an unquoted field (quote the whole field)");
        if (c == '\0') return fail(line, "the input holds a NUL byte");
        ++i;
      }
      if (i >= n && !eof_) return Parse::NeedMore;
      field.assign(in + start, i - start);
    }
    if (i < n && in[i] == ',') {
      ++i;
      if (i >= n && !eof_) return Parse::NeedMore;
      continue;
    }
    break;
  }
  if (i < n && in[i] == '\r') ++i;
  if (i < n && in[i] == '\n') {
    ++i;
    ++line;
  }
  record.fields.resize(k);
  if (started_ && k != fieldCount_)
    return fail(record.line,
                "the record has " + std::to_string(k) + " fields, the header " + std::to_string(fieldCount_));
  begin_ = i;
  line_ = line;
  return Parse::Record;
}

bool CsvReader::next(CsvRecord& record) {
  if (failed_) return false;
  for (;;) {
    if (begin_ == end_) {
      if (eof_ || !fill()) return false;
      // No bytes came, and the last record was complete, so this is the ordinary end and failed()
      // stays false.
      if (begin_ == end_) return false;
      continue;
    }
    const Parse p = parse(record);
    if (p == Parse::Record) {
      if (!started_) fieldCount_ = record.fields.size();
      started_ = true;
      return true;
    }
    if (p == Parse::Failed) {
      failed_ = true;
      return false;
    }
    if (!fill()) return false;
  }
}

void appendCsvField(std::string& out, std::string_view text) {
  bool quote = !text.empty() && (text.front() == ' ' || text.back() == ' ');
  for (char c : text)
    if (c == ',' || c == '"' || c == '\r' || c == '\n') quote = true;
  if (!quote) {
    out += text;
    return;
  }
  // Inner quotes are doubled, so say "hi" is written as "say ""hi""".
  out.push_back('"');
  for (char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

std::string csvRecord(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out.push_back(',');
    appendCsvField(out, fields[i]);
  }
  out += "\r\n";
  return out;
}

}  // namespace tv::tools

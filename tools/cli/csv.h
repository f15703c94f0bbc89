#pragma once
// CSV as RFC 4180 has it: fields separated by commas, records by CRLF (a
// lone LF is taken too), fields with commas, quotes or line breaks quoted,
// a quote inside a quoted field doubled.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tv::tools {

struct CsvRecord {
  int line = 0;  // line of the input on which the record begins (from 1)
  std::vector<std::string> fields;
};

struct CsvTable {
  std::vector<CsvRecord> records;  // the header first
};

struct CsvError {
  int line = 0;
  std::string what;
};

// Reads the whole input. False with `error` set at the first malformed
// place: a quote inside an unquoted field, text after a closing quote, a
// quoted field that never ends, a NUL byte. Every record must have as many
// fields as the first.
bool readCsv(std::string_view input, CsvTable& table, CsvError& error);

// One field as it is written: quoted when it holds a comma, a quote, a CR
// or an LF, or begins or ends with a blank.
std::string csvField(std::string_view text);
// A record: its fields, comma-separated, ended by CRLF.
std::string csvRecord(const std::vector<std::string>& fields);

}  // namespace tv::tools

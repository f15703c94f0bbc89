#include "tools/cli/csv.h"

namespace tv::tools {

bool readCsv(std::string_view input, CsvTable& table, CsvError& error) {
  table.records.clear();
  int line = 1;
  size_t i = 0;
  const size_t n = input.size();
  auto fail = [&](int at, std::string what) {
    error = {at, std::move(what)};
    return false;
  };
  while (i < n) {
    CsvRecord record;
    record.line = line;
    for (;;) {
      std::string field;
      if (i < n && input[i] == '"') {
        const int opened = line;
        ++i;
        for (;;) {
          if (i >= n) return fail(opened, "a quoted field is not closed");
          const char c = input[i];
          if (c == '\0') return fail(line, "the input holds a NUL byte");
          if (c == '"') {
            if (i + 1 < n && input[i + 1] == '"') {
              field.push_back('"');
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          if (c == '\n') ++line;
          field.push_back(c);
          ++i;
        }
        if (i < n && input[i] != ',' && input[i] != '\n' && !(input[i] == '\r' && i + 1 < n && input[i + 1] == '\n'))
          return fail(line, "text follows the closing quote of a field");
      } else {
        while (i < n && input[i] != ',' && input[i] != '\n') {
          const char c = input[i];
          if (c == '\r' && i + 1 < n && input[i + 1] == '\n') break;
          if (c == '"') return fail(line, "a quote inside an unquoted field (quote the whole field)");
          if (c == '\0') return fail(line, "the input holds a NUL byte");
          if (c == '\r') return fail(line, "a carriage return inside an unquoted field");
          field.push_back(c);
          ++i;
        }
      }
      record.fields.push_back(std::move(field));
      if (i < n && input[i] == ',') {
        ++i;
        continue;
      }
      break;
    }
    if (i < n && input[i] == '\r') ++i;
    if (i < n && input[i] == '\n') {
      ++i;
      ++line;
    }
    if (!table.records.empty() && record.fields.size() != table.records.front().fields.size())
      return fail(record.line, "the record has " + std::to_string(record.fields.size()) + " fields, the header " +
                                   std::to_string(table.records.front().fields.size()));
    table.records.push_back(std::move(record));
  }
  return true;
}

std::string csvField(std::string_view text) {
  bool quote = !text.empty() && (text.front() == ' ' || text.back() == ' ');
  for (char c : text)
    if (c == ',' || c == '"' || c == '\r' || c == '\n') quote = true;
  if (!quote) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string csvRecord(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out.push_back(',');
    out += csvField(fields[i]);
  }
  out += "\r\n";
  return out;
}

}  // namespace tv::tools

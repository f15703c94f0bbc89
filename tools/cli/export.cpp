#include <algorithm>
#include <cstring>
#include <ostream>

#include "cards/card_record.h"
#include "cards/card_validate.h"
#include "cards/numbers.h"
#include "store/card_blocks.h"
#include "tools/cli/card_text.h"
#include "tools/cli/commands.h"
#include "tools/cli/csv.h"
#include "tools/cli/session.h"

namespace tv::tools {

namespace {

std::string jsonString(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    const auto c = uint8_t(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          static const char* const kHex = "0123456789abcdef";
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 15]);
        } else {
          out.push_back(ch);
        }
    }
  }
  return out + "\"";
}

// Whether a plain number text is also a JSON number ("100000000000000."
// and "NaN" are not).
bool isJsonNumber(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  const size_t intStart = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  if (i == intStart || (s[intStart] == '0' && i - intStart > 1)) return false;
  if (i < s.size() && s[i] == '.') {
    const size_t f = ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == f) return false;
  }
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const size_t e = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == e) return false;
  }
  return i == s.size();
}

// An exported object, worked out once for the design: where its value
// lies in a record and how it is written, so that each card costs only its
// values.
struct Column {
  cards::CardObject object;
  std::span<const uint8_t> value;  // inside the design's value area
  bool textLine = false;           // a text, not a list: usually one plain line
  bool number = false;             // a number, not a list
  bool picture = false;
  std::string jsonKey;  // "name":
};

std::vector<Column> exportColumns(const cards::Card& card, std::vector<std::string>& names) {
  std::vector<Column> columns;
  for (int i = 0; i < card.objectCount(); ++i) {
    const cards::CardObject o = card.object(i);
    if (!hasExportedValue(o)) continue;
    names.push_back(o.name().empty() ? "Object " + std::to_string(i + 1) : utf8FromCp437(o.name()));
    Column c{o, card.valueOf(o), false, false, false, {}};
    c.textLine = !o.isList() && o.kind() == cards::ObjectKind::Text;
    c.number = !o.isList() && cards::isNumberKind(o.kind());
    c.picture = o.kind() == cards::ObjectKind::Picture;
    c.jsonKey = jsonString(names.back()) + ": ";
    columns.push_back(std::move(c));
  }
  return columns;
}

// The column's value of the card whose record is in the design's value area.
std::string columnText(const cards::Card& card, const Column& c) {
  std::string text;
  if (c.textLine && plainTextLine(c.value, text)) return text;
  if (c.number) return plainNumberText(c.object.kind(), c.value);
  return valueText(card, c.object);
}

}  // namespace

int runExport(const Args& args, ToolIo io) {
  std::string path, format = "csv";
  PasswordSource password{false, &io.in};
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--format" && i + 1 < args.size()) {
      format = args[++i];
    } else if (args[i] == "--password-stdin") {
      password.fromStdin = true;
    } else if (path.empty() && !args[i].starts_with("--")) {
      path = args[i];
    } else {
      io.err << "export: unexpected argument \"" << args[i] << "\" (see tallyvane-tool export --help)\n";
      return Exit::kUsage;
    }
  }
  if (path.empty() || (format != "csv" && format != "json")) {
    io.err << "usage: tallyvane-tool export FILE [--format csv|json] (see tallyvane-tool export --help)\n";
    return Exit::kUsage;
  }
  Session s;
  if (std::string p = s.open(path, password, true); !p.empty()) {
    io.err << p << "\n";
    return Exit::kFailed;
  }
  const cards::Card card = s.card();
  std::vector<std::string> names;
  const std::vector<Column> columns = exportColumns(card, names);
  const bool csv = format == "csv";
  std::string out;
  if (csv) out = csvRecord(names);
  else out = "[";
  store::CardfileHandle& h = s.handle();
  const uint32_t count = h.cardCount();
  store::CardfileWalk walk(h);
  store::CardBlocks& blocks = walk.blocks();
  if (!blocks.ok()) {
    io.err << path << ": not enough memory to read the cards\n";
    return Exit::kFailed;
  }
  const std::span<uint8_t> values = card.valueArea();
  uint32_t n = 0;
  // A card that cannot be read ends the export there, as the reader does.
  auto unreadable = [&] {
    io.err << path << ": card " << (n + 1) << " could not be read\n";
    return Exit::kFailed;
  };
  while (blocks.next()) {
    for (uint32_t i = 0; i < blocks.count(); ++i, ++n) {
      std::memcpy(values.data(), blocks.record(i), values.size());
      // A record is outside input: one the card engine could not trust is not read.
      if (!cards::validateCardValues(card, values).ok) return unreadable();
      if (!csv) out += n ? ",\n  {" : "\n  {";
      for (size_t c = 0; c < columns.size(); ++c) {
        const Column& column = columns[c];
        std::string text = columnText(card, column);
        if (csv) {
          if (c) out.push_back(',');
          const bool plain = std::none_of(text.begin(), text.end(), [](char ch) { return ch == '\n' || ch == '\\'; });
          appendCsvField(out, plain ? text : escapeLines(text));
          continue;
        }
        if (c) out += ", ";
        out += column.jsonKey;
        out += column.number && isJsonNumber(text) ? text : column.picture ? text : jsonString(text);
      }
      out += csv ? "\r\n" : "}";
      if (out.size() > (size_t(1) << 20)) {
        io.out << out;
        out.clear();
      }
    }
  }
  if (blocks.failed() || n != count) return unreadable();
  if (!csv) out += count ? "\n]\n" : "]\n";
  io.out << out;
  io.out.flush();
  if (std::string p = s.close(); !p.empty()) {
    io.err << p << "\n";
    return Exit::kFailed;
  }
  return io.out ? Exit::kOk : Exit::kFailed;
}

}  // namespace tv::tools

#include <algorithm>
#include <ostream>

#include "cards/card_record.h"
#include "cards/numbers.h"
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
  std::vector<int> columns;
  std::vector<std::string> names;
  for (int i = 0; i < card.objectCount(); ++i) {
    const cards::CardObject o = card.object(i);
    if (!hasExportedValue(o)) continue;
    columns.push_back(i);
    names.push_back(o.name().empty() ? "Object " + std::to_string(i + 1) : utf8FromCp437(o.name()));
  }
  const bool csv = format == "csv";
  std::string out;
  if (csv)
    out = csvRecord(names);
  else
    out = "[";
  store::CardfileHandle& h = s.handle();
  store::MoveToCard(h, store::MoveMode::kFirst);
  const uint32_t count = h.cardCount();
  for (uint32_t n = 0; n < count; ++n) {
    if (store::ReadCard(h) != store::CardResult::kSuccess) {
      io.err << path << ": card " << (n + 1) << " could not be read\n";
      return Exit::kFailed;
    }
    std::vector<std::string> fields;
    if (!csv) out += n ? ",\n  {" : "\n  {";
    for (size_t c = 0; c < columns.size(); ++c) {
      const cards::CardObject o = card.object(columns[c]);
      std::string text = valueText(card, o);
      if (csv) {
        fields.push_back(escapeLines(text));
        continue;
      }
      if (c) out += ", ";
      out += jsonString(names[c]) + ": ";
      const bool number = !o.isList() && cards::isNumberKind(o.kind());
      out += number && isJsonNumber(text) ? text : o.kind() == cards::ObjectKind::Picture ? text : jsonString(text);
    }
    if (csv)
      out += csvRecord(fields);
    else
      out += "}";
    store::MoveToCard(h, store::MoveMode::kNext);
    if (out.size() > (size_t(1) << 20)) {
      io.out << out;
      out.clear();
    }
  }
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

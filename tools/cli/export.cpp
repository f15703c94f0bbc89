#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cards/card_record.h"
#include "cards/card_validate.h"
#include "cards/numbers.h"
#include "store/card_blocks.h"
#include "tools/cli/card_text.h"
#include "tools/cli/commands.h"
#include "tools/cli/csv.h"
#include "tools/cli/session.h"
#include "tools/cli/vcard.h"

namespace tv::tools {

namespace {

// A JSON string as the library writes it: UTF-8 as it is, quotes,
// backslashes and control characters escaped (ESC as \u001b).
void appendJsonString(std::string& out, const std::string& s, nlohmann::json& scratch) {
  // Most values need no escape at all: they go as they are, quoted.
  if (std::none_of(s.begin(), s.end(), [](char c) { return c == '"' || c == '\\' || uint8_t(c) < 0x20; })) {
    out.push_back('"');
    out += s;
    out.push_back('"');
    return;
  }
  scratch = s;
  out += scratch.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Whether a plain number text is also a JSON number ("100000000000000."
// and "NaN" are not).
bool isJsonNumber(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  const size_t intStart = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  // At least one digit is needed, and no leading zero before others: "0.5" and "-0" pass, ".5" and
  // "007" do not.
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
  bool bare = false;               // written into JSON as it is (a number or a picture)
  bool lines = false;              // may hold line breaks
  std::string jsonKey;             // "name":
};

std::vector<Column> exportColumns(const cards::Card& card, std::vector<std::string>& names) {
  std::vector<Column> columns;
  nlohmann::json scratch;
  for (int i = 0; i < card.objectCount(); ++i) {
    const cards::CardObject o = card.object(i);
    if (!hasExportedValue(o)) continue;
    names.push_back(o.name().empty() ? "Object " + std::to_string(i + 1) : utf8FromCp437(o.name()));
    Column c{o, card.valueOf(o), false, false, false, holdsLines(o), {}};
    c.textLine = !o.isList() && o.kind() == cards::ObjectKind::Text;
    c.number = !o.isList() && cards::isNumberKind(o.kind());
    c.bare = o.kind() == cards::ObjectKind::Picture;
    appendJsonString(c.jsonKey, names.back(), scratch);
    c.jsonKey += ": ";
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
  bool escapeBreaks = false;
  PasswordSource password{false, &io.in};
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--format" && i + 1 < args.size()) {
      format = args[++i];
    } else if (args[i] == "--escape-line-breaks") {
      escapeBreaks = true;
    } else if (args[i] == "--password-stdin") {
      password.fromStdin = true;
    } else if (path.empty() && !args[i].starts_with("--")) {
      path = args[i];
    } else {
      io.err << "export: unexpected argument \"" << args[i] << "\" (see tallyvane-tool export --help)\n";
      return Exit::kUsage;
    }
  }
  if (path.empty() || (format != "csv" && format != "json" && format != "vcard")) {
    io.err << "usage: tallyvane-tool export FILE [--format csv|json|vcard] [--escape-line-breaks]"
              " (see tallyvane-tool export --help)\n";
    return Exit::kUsage;
  }
  Session s;
  if (std::string p = s.open(path, password, true); !p.empty()) {
    io.err << shownText(p) << "\n";
    return Exit::kFailed;
  }
  const cards::Card card = s.card();
  std::vector<std::string> names;
  const std::vector<Column> columns = exportColumns(card, names);
  const bool csv = format == "csv", json = format == "json";
  // A terminal is shown a card's control characters (ESC, BEL) as escapes;
  // a file gets them as they are (JSON escapes them either way).
  auto forOutput = [&](std::string text) { return io.outIsTerminal ? shownText(text) : text; };
  std::string out;
  nlohmann::json scratch;
  if (csv) {
    std::vector<std::string> shown;
    for (const std::string& n : names) shown.push_back(forOutput(n));
    out = csvRecord(shown);
  } else if (json) {
    out = "[";
  }
  store::CardfileHandle& h = s.handle();
  const uint32_t count = h.cardCount();
  store::CardfileWalk walk(h);
  store::CardBlocks& blocks = walk.blocks();
  if (!blocks.ok()) {
    io.err << shownText(path) << ": not enough memory to read the cards\n";
    return Exit::kFailed;
  }
  const std::span<uint8_t> values = card.valueArea();
  uint32_t n = 0;
  // A card that cannot be read ends the export there, as the reader does.
  auto unreadable = [&] {
    io.err << shownText(path) << ": card " << (n + 1) << " could not be read\n";
    return Exit::kFailed;
  };
  std::vector<std::string> texts(columns.size());
  while (blocks.next()) {
    for (uint32_t i = 0; i < blocks.count(); ++i, ++n) {
      std::memcpy(values.data(), blocks.record(i), values.size());
      // A record is outside input: one the card engine could not trust is not read.
      if (!cards::validateCardValues(card, values).ok) return unreadable();
      for (size_t c = 0; c < columns.size(); ++c) texts[c] = columnText(card, columns[c]);
      if (!csv && !json) {
        out += vcardOf(names, texts);
      } else if (csv) {
        for (size_t c = 0; c < columns.size(); ++c) {
          if (c) out.push_back(',');
          const std::string& text = texts[c];
          const bool plain = !columns[c].lines ||
                             std::none_of(text.begin(), text.end(), [](char ch) { return ch == '\n' || ch == '\\'; });
          if (plain && !io.outIsTerminal) appendCsvField(out, text);
          else appendCsvField(out, forOutput(plain ? text : escapeLines(text, escapeBreaks)));
        }
        out += "\r\n";
      } else {
        out += n ? ",\n  {" : "\n  {";
        for (size_t c = 0; c < columns.size(); ++c) {
          const Column& column = columns[c];
          const std::string& text = texts[c];
          if (c) out += ", ";
          out += column.jsonKey;
          if ((column.number && isJsonNumber(text)) || column.bare) out += text;
          else appendJsonString(out, text, scratch);
        }
        out += "}";
      }
      if (out.size() > (size_t(1) << 20)) {
        io.out << out;
        out.clear();
      }
    }
  }
  if (blocks.failed() || n != count) return unreadable();
  if (json) out += count ? "\n]\n" : "]\n";
  io.out << out;
  io.out.flush();
  if (std::string p = s.close(); !p.empty()) {
    io.err << shownText(p) << "\n";
    return Exit::kFailed;
  }
  return io.out ? Exit::kOk : Exit::kFailed;
}

}  // namespace tv::tools

#include "tools/cli/vcard.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "tools/cli/commands.h"
#include "tools/cli/csv.h"
#include "tools/cli/records.h"

namespace tv::tools {

namespace {

constexpr char kPrefix[] = "X-TALLYVANE-";
constexpr size_t kFoldOctets = 75;
constexpr size_t kPieceBytes = size_t(1) << 20;

// The objects named like the usual fields and their properties. A name is
// matched without regard to case.
struct UsualField {
  const char* object;
  const char* property;
};
constexpr std::array<UsualField, 5> kSimpleFields{{
    {"Phone", "TEL"},
    {"Email", "EMAIL"},
    {"Notes", "NOTE"},
    {"Birthday", "BDAY"},
    {"Name", "FN"},
}};
// Components of N (family; given; ...) and of ADR (box; extended; street;
// locality; ...) that objects stand for.
constexpr size_t kFamily = 0, kGiven = 1, kStreet = 2, kLocality = 3;
constexpr size_t kNameParts = 5, kAddressParts = 7;

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

// A text value as RFC 6350 escapes it; in a structured value the
// semicolons that part its components are not escaped.
std::string escapeText(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case ',': out += "\\,"; break;
      case ';': out += "\\;"; break;
      case '\n': out += "\\n"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string unescapeText(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out.push_back(text[i]);
      continue;
    }
    const char next = text[++i];
    out.push_back(next == 'n' || next == 'N' ? '\n' : next);
  }
  return out;
}

// Components of a structured value, split on the semicolons not escaped.
std::vector<std::string> components(std::string_view value, size_t count) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      parts.back().append(value.substr(i, 2));
      ++i;
    } else if (value[i] == ';') {
      parts.emplace_back();
    } else {
      parts.back().push_back(value[i]);
    }
  }
  for (std::string& p : parts) p = unescapeText(p);
  parts.resize(std::max(parts.size(), count));
  return parts;
}

// A parameter value, always quoted; RFC 6868 writes the characters a
// quoted value cannot hold with a caret.
std::string paramValue(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '^') out += "^^";
    else if (c == '"') out += "^'";
    else if (c == '\n') out += "^n";
    else out.push_back(c);
  }
  return out + "\"";
}

std::string unquoteParam(std::string_view v) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '^' && i + 1 < v.size() && (v[i + 1] == '^' || v[i + 1] == '\'' || v[i + 1] == 'n')) {
      const char next = v[++i];
      out.push_back(next == '^' ? '^' : next == '\'' ? '"' : '\n');
    } else {
      out.push_back(v[i]);
    }
  }
  return out;
}

// A content line folded after every 75 octets, never inside a character.
void appendFolded(std::string& out, const std::string& line) {
  size_t used = 0;
  for (size_t i = 0; i < line.size();) {
    size_t len = 1;
    const auto lead = uint8_t(line[i]);
    if (lead >= 0xF0) len = 4;
    else if (lead >= 0xE0) len = 3;
    else if (lead >= 0xC0) len = 2;
    len = std::min(len, line.size() - i);
    if (used + len > kFoldOctets) {
      out += "\r\n ";
      used = 1;
    }
    out.append(line, i, len);
    used += len;
    i += len;
  }
  out += "\r\n";
}

std::string propertyNameFor(std::string_view object) {
  std::string name = kPrefix;
  for (char c : upper(object)) name.push_back((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '-');
  return name;
}

// Index of the value named `object` (without regard to case), if any.
std::optional<size_t> indexOf(const std::vector<std::string>& names, std::string_view object) {
  for (size_t i = 0; i < names.size(); ++i)
    if (sameName(names[i], object)) return i;
  return std::nullopt;
}

// One content line of a vCard: its name (upper case, group dropped), its
// parameters and its value as written.
struct ContentLine {
  std::string name;
  std::vector<std::pair<std::string, std::string>> params;
  std::string value;
};

std::optional<ContentLine> parseContentLine(std::string_view line) {
  // The colon that ends the name and parameters is the first outside quotes.
  bool quoted = false;
  size_t colon = std::string_view::npos;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    else if (line[i] == ':' && !quoted) {
      colon = i;
      break;
    }
  }
  if (colon == std::string_view::npos) return std::nullopt;
  ContentLine c;
  c.value = line.substr(colon + 1);
  std::string_view head = line.substr(0, colon);
  std::vector<std::string_view> parts;
  quoted = false;
  size_t start = 0;
  for (size_t i = 0; i <= head.size(); ++i) {
    if (i < head.size() && head[i] == '"') quoted = !quoted;
    if (i == head.size() || (head[i] == ';' && !quoted)) {
      parts.push_back(head.substr(start, i - start));
      start = i + 1;
    }
  }
  std::string_view name = parts[0];
  if (const size_t dot = name.find('.'); dot != std::string_view::npos) name = name.substr(dot + 1);
  if (name.empty()) return std::nullopt;
  c.name = upper(name);
  for (size_t i = 1; i < parts.size(); ++i) {
    const size_t eq = parts[i].find('=');
    // vCard 2.1 writes a bare type ("TEL;CELL:") and a bare encoding.
    if (eq == std::string_view::npos) c.params.emplace_back(upper(parts[i]), "");
    else c.params.emplace_back(upper(parts[i].substr(0, eq)), unquoteParam(parts[i].substr(eq + 1)));
  }
  return c;
}

std::string paramOf(const ContentLine& c, std::string_view name) {
  for (const auto& [k, v] : c.params)
    if (k == name) return v;
  return {};
}

bool quotedPrintable(const ContentLine& c) {
  for (const auto& [k, v] : c.params)
    if ((k == "ENCODING" && upper(v) == "QUOTED-PRINTABLE") || k == "QUOTED-PRINTABLE") return true;
  return false;
}

std::string decodeQuotedPrintable(std::string_view v) {
  auto hex = [](char ch) {
    return ch >= '0' && ch <= '9'   ? ch - '0'
           : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
           : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                                    : -1;
  };
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '=' && i + 2 < v.size() && hex(v[i + 1]) >= 0 && hex(v[i + 2]) >= 0) {
      out.push_back(char(hex(v[i + 1]) * 16 + hex(v[i + 2])));
      i += 2;
    } else {
      out.push_back(v[i]);
    }
  }
  return out;
}

// Properties that hold no field of a card: the vCard's own bookkeeping and
// binary data.
bool skipped(std::string_view name) {
  for (const char* s : {"BEGIN", "END", "VERSION", "PRODID", "REV", "UID", "PHOTO", "LOGO", "SOUND", "KEY"})
    if (name == s) return true;
  return false;
}

using Fields = std::vector<std::pair<std::string, std::string>>;

// The fields of one vCard as columns and values, in the order they come; a
// column that comes again is "Phone 2", "Phone 3" ...
Fields fieldsOf(const std::vector<ContentLine>& lines) {
  Fields fields;
  auto add = [&](std::string column, std::string value) {
    const std::string base = column;
    for (int n = 2; std::any_of(fields.begin(), fields.end(), [&](const auto& f) { return sameName(f.first, column); });
         ++n)
      column = base + " " + std::to_string(n);
    fields.emplace_back(std::move(column), std::move(value));
  };
  std::string formatted;
  bool hasFormatted = false;
  std::vector<std::string> name;
  for (const ContentLine& c : lines) {
    if (skipped(c.name)) continue;
    const std::string raw = quotedPrintable(c) ? decodeQuotedPrintable(c.value) : c.value;
    if (c.name == "FN") {
      formatted = unescapeText(raw);
      hasFormatted = true;
    } else if (c.name == "N") {
      // A part left empty makes no column: the card it came from may have
      // had no such object.
      name = components(raw, kNameParts);
      if (!name[kGiven].empty()) add("First Name", name[kGiven]);
      if (!name[kFamily].empty()) add("Last Name", name[kFamily]);
    } else if (c.name == "ADR") {
      const std::vector<std::string> adr = components(raw, kAddressParts);
      if (!adr[kStreet].empty()) add("Street", adr[kStreet]);
      if (!adr[kLocality].empty()) add("City", adr[kLocality]);
    } else if (c.name.starts_with(kPrefix)) {
      const std::string object = paramOf(c, "X-NAME");
      add(object.empty() ? c.name.substr(sizeof kPrefix - 1) : object, unescapeText(raw));
    } else {
      bool usual = false;
      for (const UsualField& f : kSimpleFields)
        if (c.name == f.property) {
          add(f.object, unescapeText(raw));
          usual = true;
        }
      if (!usual) add(c.name, unescapeText(raw));
    }
  }
  // FN only restates the name that N gives in the usual order when a card
  // keeps no whole name of its own.
  if (hasFormatted && !formatted.empty()) {
    std::string composed = name.empty() ? "" : name[kGiven];
    if (!name.empty() && !name[kFamily].empty()) composed += (composed.empty() ? "" : " ") + name[kFamily];
    if (name.empty() || formatted != composed) fields.insert(fields.begin(), {"Name", formatted});
  }
  return fields;
}

class VcardRecords final : public RecordInput {
 public:
  explicit VcardRecords(SourceMaker sources) : sources_(std::move(sources)) {}

  ReadFault read(const Sink& sink) override {
    // Once for the columns (every field any card has), once for the records;
    // the columns are kept for the next reading of the same input.
    if (!counted_) {
      ReadFault fault = cards([&](int, const Fields& fields) {
        for (const auto& f : fields)
          if (!indexOf(columns_, f.first)) columns_.push_back(f.first);
        return true;
      });
      if (fault.failed) return fault;
      counted_ = true;
    }
    const std::vector<std::string>& columns = columns_;
    if (columns.empty()) return {true, 1, "the input holds no vCard"};
    if (!sink(CsvRecord{1, columns}, {})) return {};
    CsvRecord record;
    return cards([&](int line, const Fields& fields) {
      record.line = line;
      record.fields.assign(columns.size(), {});
      for (const auto& f : fields) record.fields[*indexOf(columns, f.first)] = f.second;
      return sink(record, {});
    });
  }

 private:
  // Calls `each` with every vCard's first line and fields.
  template <typename Each>
  ReadFault cards(const Each& each) {
    CsvReader::Source source = sources_();
    std::string buf(kPieceBytes, '\0'), pending, logical;
    int lineNo = 0, logicalLine = 0, cardLine = 0;
    bool inCard = false;
    std::vector<ContentLine> lines;
    bool stopped = false;
    // A whole (unfolded) content line.
    auto take = [&](const std::string& text, int at) -> ReadFault {
      if (text.empty()) return {};
      std::optional<ContentLine> c = parseContentLine(text);
      if (!c) return {true, at, "a line of a vCard has no colon"};
      if (c->name == "BEGIN" && upper(c->value) == "VCARD") {
        if (inCard) return {true, at, "a vCard begins inside another"};
        inCard = true;
        cardLine = at;
        lines.clear();
        return {};
      }
      if (!inCard) return {true, at, "a line outside BEGIN:VCARD and END:VCARD"};
      if (c->name == "END" && upper(c->value) == "VCARD") {
        inCard = false;
        if (!each(cardLine, fieldsOf(lines))) stopped = true;
        return {};
      }
      lines.push_back(std::move(*c));
      return {};
    };
    auto physical = [&](std::string_view line) -> ReadFault {
      ++lineNo;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
        logical.append(line.substr(1));
        return {};
      }
      // vCard 2.1's quoted-printable soft line break joins the next line.
      if (!logical.empty() && logical.back() == '=' && logical.find("QUOTED-PRINTABLE") != std::string::npos) {
        logical.pop_back();
        logical += line;
        return {};
      }
      if (!logical.empty()) {
        if (ReadFault f = take(logical, logicalLine); f.failed) return f;
      }
      logical.assign(line);
      logicalLine = lineNo;
      return {};
    };
    for (;;) {
      const long got = source(buf.data(), buf.size());
      if (got < 0) return {true, lineNo, "the input cannot be read"};
      if (got == 0) break;
      pending.append(buf.data(), size_t(got));
      size_t start = 0;
      for (size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
        if (ReadFault f = physical(std::string_view(pending).substr(start, nl - start)); f.failed) return f;
        if (stopped) return {};
      }
      pending.erase(0, start);
    }
    if (!pending.empty())
      if (ReadFault f = physical(pending); f.failed) return f;
    if (ReadFault f = take(logical, logicalLine); f.failed) return f;
    if (inCard) return {true, cardLine, "a vCard has no END:VCARD"};
    return {};
  }

  SourceMaker sources_;
  std::vector<std::string> columns_;
  bool counted_ = false;
};

}  // namespace

std::unique_ptr<RecordInput> vcardRecords(SourceMaker sources) {
  return std::make_unique<VcardRecords>(std::move(sources));
}

std::string vcardOf(const std::vector<std::string>& names, const std::vector<std::string>& values) {
  std::string out = "BEGIN:VCARD\r\nVERSION:4.0\r\n";
  std::vector<bool> used(names.size(), false);
  auto valueOf = [&](std::string_view object) -> std::optional<std::string> {
    const std::optional<size_t> i = indexOf(names, object);
    if (!i) return std::nullopt;
    used[*i] = true;
    return values[*i];
  };
  const std::optional<std::string> first = valueOf("First Name"), last = valueOf("Last Name");
  std::optional<std::string> whole = valueOf("Name");
  std::string fn = whole.value_or("");
  if (!whole) {
    fn = first.value_or("");
    if (last && !last->empty()) fn += (fn.empty() ? "" : " ") + *last;
  }
  appendFolded(out, "FN:" + escapeText(fn));  // the one property every vCard has
  if (first || last) {
    std::vector<std::string> n(kNameParts);
    n[kGiven] = escapeText(first.value_or(""));
    n[kFamily] = escapeText(last.value_or(""));
    std::string line = "N:";
    for (size_t i = 0; i < n.size(); ++i) line += (i ? ";" : "") + n[i];
    appendFolded(out, line);
  }
  const std::optional<std::string> street = valueOf("Street"), city = valueOf("City");
  if ((street && !street->empty()) || (city && !city->empty())) {
    std::vector<std::string> adr(kAddressParts);
    adr[kStreet] = escapeText(street.value_or(""));
    adr[kLocality] = escapeText(city.value_or(""));
    std::string line = "ADR:";
    for (size_t i = 0; i < adr.size(); ++i) line += (i ? ";" : "") + adr[i];
    appendFolded(out, line);
  }
  for (const UsualField& f : kSimpleFields) {
    if (std::string_view(f.property) == "FN") continue;
    const std::optional<size_t> i = indexOf(names, f.object);
    if (!i) continue;
    used[*i] = true;
    if (!values[*i].empty()) appendFolded(out, std::string(f.property) + ":" + escapeText(values[*i]));
  }
  for (size_t i = 0; i < names.size(); ++i) {
    if (used[i] || values[i].empty()) continue;
    appendFolded(out, propertyNameFor(names[i]) + ";X-NAME=" + paramValue(names[i]) + ":" + escapeText(values[i]));
  }
  return out + "END:VCARD\r\n";
}

}  // namespace tv::tools

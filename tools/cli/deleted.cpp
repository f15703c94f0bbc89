// tallyvane-tool deleted and restore: the cards Restore a Deleted Card
// offers, and putting one of them back.
#include <cstdio>
#include <ostream>

#include "store/cardfile.h"
#include "store/deleted_cards.h"
#include "tools/cli/card_text.h"
#include "tools/cli/commands.h"
#include "tools/cli/session.h"

namespace tv::tools {

namespace {

constexpr size_t kSummaryChars = 70;

std::string idText(const store::CardId& id) {
  std::string out;
  char two[3];
  for (uint8_t b : id) {
    std::snprintf(two, sizeof two, "%02X", b);
    out += two;
  }
  return out;
}

// FILE and, for restore, N; the password option. False (with the usage
// said) when they are not there.
bool parseArgs(const char* command, const Args& args, bool wantsNumber, std::string& path, size_t& number,
               PasswordSource& password, ToolIo io) {
  std::string numberText;
  for (const std::string& a : args) {
    if (a == "--password-stdin") password.fromStdin = true;
    else if (path.empty() && !a.starts_with("--")) path = a;
    else if (wantsNumber && numberText.empty() && !a.starts_with("--")) numberText = a;
    else {
      io.err << command << ": unexpected argument \"" << a << "\" (see tallyvane-tool " << command << " --help)\n";
      return false;
    }
  }
  if (wantsNumber && !numberText.empty()) {
    number = 0;
    for (char c : numberText) {
      if (c < '0' || c > '9' || number > 1000000) {
        number = 0;
        break;
      }
      number = number * 10 + size_t(c - '0');
    }
  }
  if (path.empty() || (wantsNumber && number == 0)) {
    io.err << "usage: tallyvane-tool " << command << (wantsNumber ? " FILE N" : " FILE") << " (see tallyvane-tool "
           << command << " --help)\n";
    return false;
  }
  return true;
}

std::string summaryOf(Session& s, const store::DeletedCard& d) {
  std::vector<uint8_t> record(s.handle().recordBytes);
  if (store::readDataArea(s.handle(), d.recordOffset, record) != record.size()) return {};
  return utf8FromCp437(store::cardSummary(s.card(), record, kSummaryChars));
}

}  // namespace

int runDeleted(const Args& args, ToolIo io) {
  std::string path;
  size_t unused = 0;
  PasswordSource password{false, &io.in};
  if (!parseArgs("deleted", args, false, path, unused, password, io)) return Exit::kUsage;
  Session s;
  if (std::string p = s.open(path, password, true); !p.empty()) {
    io.err << p << "\n";
    return Exit::kFailed;
  }
  const std::vector<store::DeletedCard> list = store::findDeletedCards(s.handle());
  for (size_t i = 0; i < list.size(); ++i)
    io.out << i + 1 << "\t" << (list[i].idKnown ? idText(list[i].id) : std::string(16, '-')) << "\t"
           << summaryOf(s, list[i]) << "\n";
  return Exit::kOk;
}

int runRestore(const Args& args, ToolIo io) {
  std::string path;
  size_t number = 0;
  PasswordSource password{false, &io.in};
  if (!parseArgs("restore", args, true, path, number, password, io)) return Exit::kUsage;
  Session s;
  if (std::string p = s.open(path, password); !p.empty()) {
    io.err << p << "\n";
    return Exit::kFailed;
  }
  store::CardfileHandle& h = s.handle();
  const std::vector<store::DeletedCard> list = store::findDeletedCards(h);
  if (number > list.size()) {
    io.err << path << ": there are " << list.size() << " deleted cards (see tallyvane-tool deleted)\n";
    return Exit::kFailed;
  }
  const store::DeletedCard& d = list[number - 1];
  store::CardId id{};
  const store::CardResult r = store::restoreAtEnd(h, d, id);
  const bool keepsId = d.idKnown && id == d.id;
  if (r != store::CardResult::kSuccess) {
    io.err << path << ": "
           << (r == store::CardResult::kRefused ? "the protection does not allow adding cards"
                                                : "the card could not be put back")
           << "\n";
    return Exit::kFailed;
  }
  const uint32_t at = h.currentIndex + 1;
  if (std::string p = s.close(); !p.empty()) {
    io.err << p << "\n";
    return Exit::kFailed;
  }
  io.out << path << ": card " << at << " restored" << (keepsId ? " with its old CardId" : " with a new CardId") << "\n";
  return Exit::kOk;
}

}  // namespace tv::tools

// The parts of protection that meet the user: the password prompt at open
// and the "CardFile Protection" dialog.
#include <sodium.h>

#include <cstring>

#include "cards/card_fill.h"
#include "cards/card_record.h"
#include "cards/dialog_card.h"
#include "data/program_cards.h"
#include "driver/keys.h"
#include "driver/screen.h"
#include "runtime/error_box.h"
#include "runtime/runtime.h"
#include "runtime/windows.h"
#include "store/cardfile.h"
#include "store/protection.h"

namespace tv::store {

namespace {

constexpr int kPromptWidthCells = 40;
constexpr int kPromptHeightCells = 12;
// Column 20 centres the 40-cell box on 80 columns. The rows hold for a 25-row screen, where the
// offset added to them is 25 / 2 - 12 = 0; 50 rows give 13 and move the top from 6 to 19.
constexpr int kPromptColumn = 20;
constexpr int kPromptRow = 6;
constexpr int kPromptTextColumn = 24;
constexpr int kPromptTextRow = 8;
constexpr int kEntryColumn = 25;
constexpr int kEntryRow = 13;
constexpr char kPromptText[] =
    "Please enter your Password.\r"
    "If you do not have a password,\r"
    "just press the Enter key.";
constexpr uint8_t kTryAgainCancel = runtime::kErrorBoxTryAgainBit | runtime::kErrorBoxCancelBit;
constexpr char kConfirmText[] =
    "Please type the new Master\r"
    "Password again, to be sure\r"
    "that it is the one you meant.";

void shortTone(driver::Screen& s) { s.tone(880, 60); }

}  // namespace

bool promptForPassword(runtime::Runtime& rt, std::string& typed) { return promptForPassword(rt, typed, kPromptText); }

// True with an empty string is a proper answer: the user pressed Enter without a password. Only
// false means cancelled or no screen, so callers must look at the result and not at the length.
bool promptForPassword(runtime::Runtime& rt, std::string& typed, std::string_view text) {
  typed.clear();
  driver::Screen* s = rt.display();
  if (s == nullptr) return false;  // nobody to ask
  // The same centring as the error box.
  const int offset = rt.screen.screenRows / 2 - 12;
  const runtime::CellPos topLeft{kPromptRow + offset, kPromptColumn};
  // Kept here and put back at the end, so the caller's window is the current one again whether or
  // not the box could be saved under.
  const runtime::CellWindow keepWindow = rt.windows.window;
  const runtime::PixelRect keepPixels = rt.windows.pixelRect;
  const bool saved = runtime::openWindow(rt, topLeft, kPromptWidthCells, kPromptHeightCells);
  // The box's last row and column are inclusive, hence the - 1: 12 rows from row 6 end at row 17.
  const driver::CellRect box{topLeft.row, topLeft.column, topLeft.row + kPromptHeightCells - 1,
                             topLeft.column + kPromptWidthCells - 1};
  if (!saved) s->drawFramedBox(box);  // no memory to save under it: drawn all the same
  s->drawTextBlock({kPromptTextRow + offset, kPromptTextColumn, box.bottom - 1, box.right - 1}, text);
  const int row = kEntryRow + offset;
  bool entered = false;
  for (;;) {
    // The cursor stands one cell past the last star, at column 25 for an empty entry and 41 after
    // 16 characters, still inside the box.
    const driver::KeyCode key = s->waitKeyWithCursor(row, kEntryColumn + int(typed.size()));
    const uint8_t ch = uint8_t(key & 0xFF);
    // Quit is treated as Esc; neither sets entered, so the typed text is wiped below.
    if (key == driver::kKeyQuit || key == driver::kKeyEsc) break;
    if (key == driver::kKeyEnter) {
      entered = true;
      break;
    }
    if (key == driver::kKeyBackspace) {
      if (typed.empty()) {
        shortTone(*s);
      } else {
        typed.back() = 0;
        typed.pop_back();
        // The length has already shrunk, so it now points at the star to remove: from three
        // characters to two gives column 27, where the third star stood.
        s->drawText(row, kEntryColumn + int(typed.size()), " ");
      }
      continue;
    }
    // These are the bounds hasUntypablePassword tests, and the two must change together, or the
    // dialog could accept a password that cannot be entered here. The length limit means
    // normalisedPassword never has to cut this text; a 17th character only sounds the tone.
    if (ch >= kFirstPasswordChar && ch <= kLastPasswordChar && typed.size() < kPasswordSize) {
      typed.push_back(char(ch));
      s->drawText(row, kEntryColumn + int(typed.size()) - 1, "*");
      continue;
    }
    shortTone(*s);
  }
  // Without a saved background there is nothing to bring back, so the cells of the box are just
  // cleared.
  if (saved) {
    runtime::closeWindow(rt, topLeft, kPromptWidthCells, kPromptHeightCells);
  } else {
    s->clearCells(box);
  }
  rt.windows.window = keepWindow;
  rt.windows.pixelRect = keepPixels;
  if (!entered) {
    // The bytes are overwritten while the string still has its length; after clear there would be
    // nothing left to address.
    sodium_memzero(typed.data(), typed.size());
    typed.clear();
  }
  return entered;
}

// Both functions hold a reference to the runtime, so the asker must not outlive it.
PasswordAsker screenPasswordAsker(runtime::Runtime& rt) {
  PasswordAsker a;
  a.prompt = [&rt](std::string& typed) { return promptForPassword(rt, typed); };
  a.tryAgain = [&rt] {
    rt.errorCode = runtime::errorCodeOf(runtime::ErrorMessage::kBadPassword);
    // Only a result of 0 counts as "Try Again"; any other answer ends the check with a refusal.
    return runtime::showError(rt, runtime::ErrorMessage::kBadPassword, kTryAgainCancel) == 0;
  };
  return a;
}

void installPasswordCheck(runtime::Runtime& rt) {
  // The hook keeps a reference to the runtime until removePasswordCheck empties it, which must
  // happen before the runtime goes away.
  openHooks(rt).checkPassword = [&rt](CardfileHandle& h) {
    // These are the limits cardfileProtection seals with. If the two differed, the right password
    // would be refused.
    return checkPasswordAtOpen(h, screenPasswordAsker(rt), interactiveKdfLimits());
  };
}

void removePasswordCheck(runtime::Runtime& rt) { openHooks(rt).checkPassword = {}; }

// --- the dialog ---------------------------------------------------------------

namespace {

constexpr std::string_view kChoiceName = "Protection";
// The order must be that of kFieldLevel: the same index picks the name, the request's entry and
// the place in the stored block. Swapping two names would give a password the wrong level.
constexpr std::string_view kFieldNames[kPasswordFieldCount] = {"Master Password", "Card Editing Password",
                                                               "Card Adding Password", "Viewing Password"};
constexpr int kUnprotectBox = 1;
constexpr int kProtectBox = 2;
// Program dialogs are presented with these (no context, drawn first).
constexpr uint16_t kDialogOptions = 0;
constexpr uint16_t kDialogWaitOptions = 0x0800;
constexpr uint16_t kDialogDrawOptions = 0x0801;

std::string fieldText(std::span<const uint8_t> value) {
  size_t n = 0;
  while (n < value.size() && value[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(value.data()), n);
}

// At most size - 1 characters are copied, so a zero always ends the text for fieldText. An empty
// value returns early, before that subtraction could wrap round to a huge length.
void setFieldText(std::span<uint8_t> value, std::string_view text) {
  std::fill(value.begin(), value.end(), uint8_t(0));
  if (value.empty()) return;
  std::memcpy(value.data(), text.data(), std::min(text.size(), value.size() - 1));
}

// Whether the protect card holds the objects the dialog reads.
bool holdsProtectObjects(const cards::DialogCard& dialog) {
  if (!dialog.ok()) return false;
  const cards::Card c = dialog.card();
  if (!c.findObject(kChoiceName)) return false;
  for (std::string_view n : kFieldNames)
    if (!c.findObject(n)) return false;
  return true;
}
cards::CardObject objectOf(const cards::DialogCard& dialog, std::string_view name) {
  return *dialog.card().findObject(name);
}
std::span<uint8_t> valueOf(const cards::DialogCard& dialog, std::string_view name) {
  return dialog.card().valueOf(objectOf(dialog, name));
}

// Wipes the dialog's card, typed passwords and all, before its block is freed.
class WipeWhenDone {
 public:
  WipeWhenDone(platform::Arena& arena, platform::ArenaRef block) : arena_(arena), block_(block) {}
  ~WipeWhenDone() {
    // A dialog without a block has nothing to wipe.
    if (block_ == platform::kNoRef) return;
    std::span<uint8_t> b = arena_.block(block_);
    sodium_memzero(b.data(), b.size());
  }
  WipeWhenDone(const WipeWhenDone&) = delete;
  WipeWhenDone& operator=(const WipeWhenDone&) = delete;

 private:
  platform::Arena& arena_;
  platform::ArenaRef block_;
};

// Whether the Master field keeps the stored password, is empty, or is
// typed the same again; a mismatch says so (message 6).
bool newMasterConfirmed(runtime::Runtime& rt, const PasswordEntry& master) {
  // Nothing new was typed, so there is no typo to catch. An empty Master never gets this far from
  // the dialog, where masterMissing has already turned it away.
  if (master.keep || master.text.empty()) return true;
  std::string again;
  const bool typed = promptForPassword(rt, again, kConfirmText);
  // Both sides are normalised, so "abc" and "abc" with a blank behind it agree, as they would at
  // open. A cancelled prompt counts as not the same, but only a real mismatch shows the error box.
  const bool same = typed && normalisedPassword(again) == normalisedPassword(master.text);
  sodium_memzero(again.data(), again.size());
  if (typed && !same) {
    rt.errorCode = runtime::errorCodeOf(runtime::ErrorMessage::kBadPassword);
    (void)runtime::showError(rt, runtime::ErrorMessage::kBadPassword, runtime::kErrorBoxTryAgainBit);
  }
  return same;
}

}  // namespace

void cardfileProtection(runtime::Runtime& rt, CardfileHandle& h, uint8_t& result) {
  if (!h.isOpen()) {
    result = ProtectResult::kNotOpen;
    return;
  }
  // The test applyProtection makes again later; made here too, it spares the user a dialog whose
  // result would be refused.
  if (h.isProtected() && h.accessLevel() != Access::kMaster) {
    result = ProtectResult::kRefused;
    return;
  }
  std::array<uint8_t, kPasswordBlockSize> stored{};
  // For an unprotected file the array stays all zero, so no field shows the placeholder and
  // masterMissing finds no stored Master to keep.
  if (h.isProtected() && !readPasswordBlock(h, stored)) {
    result = ProtectResult::kRefused;
    return;
  }
  const cards::DialogCard dialog(rt, data::programCard(data::ProgramCard::kProtectCard));
  // Declared after the dialog, so it is destroyed before it, on every return below. The other
  // order would wipe a block the dialog had already given up.
  const WipeWhenDone wipe(rt.arena(), dialog.block());
  if (!holdsProtectObjects(dialog) || rt.display() == nullptr) {
    result = ProtectResult::kCancelled;  // no card or no screen: nothing was chosen
    return;
  }
  auto storedIsSet = [&](int i) {
    return h.isProtected() &&
           !isEmptyPassword(std::span<const uint8_t, kPasswordSize>(stored.data() + i * kPasswordSize, kPasswordSize));
  };
  // The choice and the fields; a set password shows the placeholder, never
  // itself, and what is typed shows as stars.
  {
    cards::Card c = dialog.card();
    c.modeFlags() = uint8_t(c.modeFlags() | cards::ModeFlag::kMaskText);
    std::span<uint8_t> values = c.valueArea();
    // Starts from an empty card, so the box checked next is the only choice marked.
    std::fill(values.begin(), values.end(), uint8_t(0));
    cards::setBoxChecked(objectOf(dialog, kChoiceName), valueOf(dialog, kChoiceName),
                         h.isProtected() ? kProtectBox : kUnprotectBox, true);
    for (int i = 0; i < kPasswordFieldCount; ++i)
      setFieldText(valueOf(dialog, kFieldNames[i]), storedIsSet(i) ? passwordPlaceholder() : std::string());
  }
  // Each round presents the same card and reads its fields afresh into a new request. The loop
  // ends only by cancelling or by a request that went to applyProtection, whatever its result.
  for (;;) {
    std::array<uint8_t, cards::kEventRecordSize> eventBytes{};
    cards::EventRecord event(eventBytes.data(), eventBytes.size());
    cards::Card c = dialog.card();
    cards::presentCard(rt, &c, cards::kNoCardfile, event, kDialogOptions, kDialogWaitOptions, kDialogDrawOptions);
    // Only a button of the card (Continue) goes on; Esc, Cancel and keys cancel.
    if (event.eventKind() != cards::EventKind::kObject) {
      result = ProtectResult::kCancelled;
      return;
    }
    ProtectionRequest request;
    // Only the "Protect File" box is read; when it is not checked, the request means unprotect and
    // the four fields have no effect.
    request.protect = cards::isBoxChecked(objectOf(dialog, kChoiceName), valueOf(dialog, kChoiceName), kProtectBox);
    for (int i = 0; i < kPasswordFieldCount; ++i)
      request.fields[size_t(i)] = entryFromFieldText(fieldText(valueOf(dialog, kFieldNames[i])), storedIsSet(i));
    // As with an empty Master field, the user is asked again.
    if (masterMissing(request, stored) || hasUntypablePassword(request)) {
      rt.display()->tone(880, 120);
      continue;
    }
    // A new Master password is typed twice: a typo in it would lock the
    // user out. Another answer, or none, goes back to the dialog.
    if (request.protect && !newMasterConfirmed(rt, request.fields[0])) {
      for (PasswordEntry& e : request.fields) sodium_memzero(e.text.data(), e.text.size());
      continue;
    }
    result = applyProtection(h, request, interactiveKdfLimits());
    // Wiped whether or not the change was made. This covers the request's own strings; the card's
    // copy is left to WipeWhenDone.
    for (PasswordEntry& e : request.fields) sodium_memzero(e.text.data(), e.text.size());
    return;
  }
}

}  // namespace tv::store

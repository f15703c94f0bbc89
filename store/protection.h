#pragma once
// Protection of a cardfile by up to four passwords, one per AccessLevel.
//
// Protection decides what the program lets a user do with an open cardfile
// (view, add, change, or everything); it does not encrypt the cards.
//
// The 64-byte password block holds four 16-byte fields (Master, Card
// Editing, Card Adding, Viewing). An all-zero field is an empty password.
// A set field is sealed: 8 random salt bytes, then the first 8 bytes of an
// Argon2id hash of the normalised password under that salt. Nothing in the
// block lets the password be read back; a typed password is checked by
// hashing it again under each field's salt.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "store/access.h"
#include "store/format.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::store {

class CardfileHandle;

// AccessLevel: 0 Viewing, 1 Adding, 2 Editing, 3 Master (values in Access::).
using AccessLevel = uint8_t;

// ProtectStatus: the summary byte "Protect Status" shows.
namespace ProtectStatus {
constexpr uint8_t kUnprotected = 1;
constexpr uint8_t kViewOnly = 2;
constexpr uint8_t kMayAdd = 3;
constexpr uint8_t kMayChange = 4;
constexpr uint8_t kMaster = 5;
constexpr uint8_t kNotOpen = 6;
}  // namespace ProtectStatus

// 6 when nothing is open, 1 when not protected, else 2 + the granted level.
void getProtectStatus(const CardfileHandle& handle, uint8_t& status);
// The status text of 1..5; empty for 6 and anything else.
std::string_view protectStatusText(uint8_t status);

// Result bytes of the "CardFile Protection" dialog.
namespace ProtectResult {
constexpr uint8_t kDone = 1;
constexpr uint8_t kCancelled = 2;
constexpr uint8_t kRefused = 3;  // not master, or the password block could not be written
constexpr uint8_t kNotOpen = 4;
}  // namespace ProtectResult

// --- passwords ---------------------------------------------------------------

using PasswordField = std::array<uint8_t, kPasswordSize>;

// Field index in the block, in checking order, and the level each grants.
constexpr int kPasswordFieldCount = 4;
constexpr AccessLevel kFieldLevel[kPasswordFieldCount] = {Access::kMaster, Access::kEditing, Access::kAdding,
                                                          Access::kViewing};

// The text up to the first zero byte (all 16 bytes without one) moved to the
// start without its leading blanks, trailing blanks removed, the rest zero.
// Case is kept: passwords are case-sensitive.
void normalisePassword(std::span<uint8_t, kPasswordSize> field);
// The normalised field of a typed text (cut at 16 bytes or its first NUL).
PasswordField normalisedPassword(std::string_view text);
bool isEmptyPassword(std::span<const uint8_t, kPasswordSize> field);

// Cost of the password hash. The program always uses interactiveKdfLimits();
// files sealed under other limits only open under those same limits, so
// cheaper limits are for tests that make and check their own files.
struct KdfLimits {
  unsigned long long opsLimit = 0;
  size_t memLimitBytes = 0;
};
KdfLimits interactiveKdfLimits();
KdfLimits minimumKdfLimits();

// Seals a normalised password into a stored field (never all zero). An empty
// password gives the empty field. False when the hash could not be made
// (the library could not start, or no memory for the hash).
bool sealPassword(std::span<const uint8_t, kPasswordSize> normalised, PasswordField& stored, const KdfLimits& limits);
// Whether a normalised typed password is the one a stored field holds: an
// empty password matches exactly the empty field. Compared in constant time.
bool passwordMatches(std::span<const uint8_t, kPasswordSize> normalised, std::span<const uint8_t, kPasswordSize> stored,
                     const KdfLimits& limits);
// The level the first matching field grants (Master, Card Editing, Card
// Adding, Viewing), or -1 when none matches.
int grantedLevel(std::span<const uint8_t, kPasswordBlockSize> block, std::string_view typed, const KdfLimits& limits);

// --- the password check at open ---------------------------------------------

// What the check asks of the user. prompt: false when cancelled (Esc);
// tryAgain: message 6, true for "Try Again".
struct PasswordAsker {
  std::function<bool(std::string& typed)> prompt;
  std::function<bool()> tryAgain;
};
constexpr int kPasswordAttempts = 3;
// Reads the block from the table file and gives up to three attempts. 0 with
// the granted level in the handle's flags, or CardCode::kRefused.
uint16_t checkPasswordAtOpen(CardfileHandle& handle, const PasswordAsker& asker, const KdfLimits& limits);

// The prompt on the runtime's screen: the 40 x 12 box, "*" echo of up to 16
// characters, Backspace, Enter, Esc (false). The screen is restored after.
bool promptForPassword(runtime::Runtime& rt, std::string& typed);
// The same box with another text (lines separated by CR).
bool promptForPassword(runtime::Runtime& rt, std::string& typed, std::string_view text);
// The asker of the running program: the prompt above and the error box.
PasswordAsker screenPasswordAsker(runtime::Runtime& rt);
// Installs the check at open of the running program (interactive limits);
// the runtime calls this at start and removePasswordCheck at stop.
void installPasswordCheck(runtime::Runtime& rt);
void removePasswordCheck(runtime::Runtime& rt);

// --- the protection dialog ----------------------------------------------------

// One password field as the user left it in the dialog.
struct PasswordEntry {
  bool keep = false;  // still shows the placeholder: the stored field stays as it is
  std::string text;   // otherwise the typed password; empty clears the field
};
struct ProtectionRequest {
  bool protect = false;  // "Protect File"; false: "Unprotect File"
  std::array<PasswordEntry, kPasswordFieldCount> fields;
};

// What a field whose password is set shows instead of it. Its character
// cannot be typed into a field, so a typed password never equals it.
constexpr char kPlaceholderChar = char(0xFA);
constexpr size_t kPlaceholderChars = 8;
std::string passwordPlaceholder();
// The entry of a dialog field's text: the placeholder keeps the stored
// password; otherwise what is left of the text (placeholder characters
// dropped) is the new one.
PasswordEntry entryFromFieldText(std::string_view text, bool storedIsSet);

// Whether the request can be applied: "Protect File" needs a Master password.
bool masterMissing(const ProtectionRequest& request, std::span<const uint8_t, kPasswordBlockSize> stored);
// The prompt at open takes codes 32 to 176 only; a field can hold more. A
// password the prompt cannot take could never be typed again.
constexpr uint8_t kFirstPasswordChar = 32;
constexpr uint8_t kLastPasswordChar = 176;
bool hasUntypablePassword(const ProtectionRequest& request);
// The block a request makes from the stored one: cleared for "Unprotect
// File"; else each field kept, cleared or sealed, then the copy rule for
// empty Card Editing and Card Adding fields. False when a hash failed.
bool buildPasswordBlock(const ProtectionRequest& request, std::span<const uint8_t, kPasswordBlockSize> stored,
                        std::span<uint8_t, kPasswordBlockSize> out, const KdfLimits& limits);
// Steps after the dialog: refuses (3) a protected file without master
// access; writes the block into the table file, sets the flags (protected
// with level 3, or bits 13-15 cleared) and writes the header. 1 done, 3
// refused or not written (the handle, its block and header as they were),
// 4 nothing open. A request without a Master password for "Protect File",
// or with a password the prompt cannot take, is refused with 3; the dialog
// asks again before it comes to that.
uint8_t applyProtection(CardfileHandle& handle, const ProtectionRequest& request, const KdfLimits& limits);

// The "CardFile Protection" dialog on the runtime's screen with the program
// card "Protect Card"; `result` receives the ProtectResult byte.
void cardfileProtection(runtime::Runtime& rt, CardfileHandle& handle, uint8_t& result);

}  // namespace tv::store

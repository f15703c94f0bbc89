/*
 * Turns typed passwords into sealed 16-byte fields and works out from them which access an open
 * cardfile grants. Text is normalised first, so that sealing and checking hash the same bytes; a
 * check repeats the hash under the stored field's own salt. At open, checkPasswordAtOpen reads the
 * block, calls grantedLevel for an attempt and keeps the level in the handle's flags. A change
 * goes the other way: buildPasswordBlock makes a new block from the request and the old block, and
 * applyProtection writes it before the header. The same limits must be used for sealing and for
 * checking.
 */
#include "store/protection.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

#include "store/cardfile.h"

namespace tv::store {

namespace {

constexpr size_t kSaltBytes = 8;
constexpr size_t kHashBytes = kPasswordSize - kSaltBytes;
// Keys the expansion of the stored salt into the library's salt, so the
// same stored bytes never serve another purpose.
constexpr std::string_view kSaltKey = "Tallyvane password salt v1";

bool sodiumReady() {
  // sodium_init gives 1 when the library was already started, so only a negative result is a
  // failure. The static keeps the first outcome: a failed start is not tried again.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::span<const uint8_t> passwordText(std::span<const uint8_t, kPasswordSize> normalised) {
  // A password of all 16 bytes has no terminator, so the bound is tested before the byte. The
  // result points into the caller's field and must not outlive it.
  size_t n = 0;
  while (n < kPasswordSize && normalised[n] != 0) ++n;
  return normalised.first(n);
}

// Argon2id of the password under the 8 stored salt bytes; false on failure.
bool hashUnderSalt(std::span<const uint8_t> text, const uint8_t* salt, uint8_t (&hash)[kHashBytes],
                   const KdfLimits& limits) {
  if (!sodiumReady()) return false;
  // Argon2id takes a salt of exactly 16 bytes, and the keyed hash below must be allowed to give an
  // output that short.
  static_assert(crypto_pwhash_SALTBYTES == 16 && crypto_generichash_BYTES_MIN <= 16);
  uint8_t librarySalt[crypto_pwhash_SALTBYTES];
  // The same 8 stored bytes must give the same 16-byte salt each time, or a right password would
  // no longer match. Changing kSaltKey would therefore make the passwords already sealed unusable.
  crypto_generichash(librarySalt, sizeof librarySalt, salt, kSaltBytes,
                     reinterpret_cast<const unsigned char*>(kSaltKey.data()), kSaltKey.size());
  // The library refuses outputs below its minimum, so at least 16 bytes are made and only the
  // first 8 are kept.
  uint8_t out[crypto_pwhash_BYTES_MIN < 16 ? 16 : crypto_pwhash_BYTES_MIN];
  int rc = crypto_pwhash(out, sizeof out, reinterpret_cast<const char*>(text.data()), text.size(), librarySalt,
                         limits.opsLimit, limits.memLimitBytes, crypto_pwhash_ALG_ARGON2ID13);
  // On failure the caller's hash array has not been written and must not be read.
  if (rc != 0) return false;
  std::memcpy(hash, out, kHashBytes);
  sodium_memzero(out, sizeof out);
  return true;
}

}  // namespace

// --- status -----------------------------------------------------------------

void getProtectStatus(const CardfileHandle& h, uint8_t& status) {
  // The order decides: a handle opened only to read reports viewing even with Master access. The
  // last case adds the level to kViewOnly, 2 + 3 = 5 for Master, so the status values must stay in
  // level order.
  if (!h.isOpen()) status = ProtectStatus::kNotOpen;
  else if (h.readOnly) status = ProtectStatus::kViewOnly;  // opened only to read
  else if (!h.isProtected()) status = ProtectStatus::kUnprotected;
  else status = uint8_t(ProtectStatus::kViewOnly + h.accessLevel());
}

std::string_view protectStatusText(uint8_t status) {
  switch (status) {
    case ProtectStatus::kUnprotected: return "The Cardfile is Unprotected";
    case ProtectStatus::kViewOnly: return "The Cardfile can only be Viewed";
    case ProtectStatus::kMayAdd: return "The Cardfile can be Added to";
    case ProtectStatus::kMayChange: return "The Cardfile can be Changed";
    case ProtectStatus::kMaster: return "The Cardfile has Master Access";
    default: return {};
  }
}

// --- passwords --------------------------------------------------------------

void normalisePassword(std::span<uint8_t, kPasswordSize> f) {
  // For two blanks, "ab" and a blank, end stops at 5, start moves to 2 and end falls back to 4,
  // leaving two bytes. A field of blanks alone ends with start equal to end and becomes the empty
  // password.
  size_t end = 0;
  while (end < kPasswordSize && f[end] != 0) ++end;
  size_t start = 0;
  while (start < end && f[start] == ' ') ++start;
  while (end > start && f[end - 1] == ' ') --end;
  // Source and target overlap when blanks are dropped, which memcpy does not allow.
  std::memmove(f.data(), f.data() + start, end - start);
  // Clears the old tail and whatever followed the first zero byte. Without it equal passwords
  // could differ as fields, and isEmptyPassword, which looks at all the bytes, could miss an empty
  // one.
  std::fill(f.begin() + std::ptrdiff_t(end - start), f.end(), uint8_t(0));
}

PasswordField normalisedPassword(std::string_view text) {
  PasswordField f{};
  // The cut comes before the trimming, so leading blanks use up room: two blanks and 16 letters
  // keep only 14 letters.
  size_t n = std::min(text.size(), kPasswordSize);
  std::memcpy(f.data(), text.data(), n);
  normalisePassword(f);
  return f;
}

bool isEmptyPassword(std::span<const uint8_t, kPasswordSize> field) {
  return sodium_is_zero(field.data(), field.size()) == 1;
}

KdfLimits interactiveKdfLimits() { return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE}; }

KdfLimits minimumKdfLimits() { return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN}; }

bool sealPassword(std::span<const uint8_t, kPasswordSize> normalised, PasswordField& stored, const KdfLimits& limits) {
  // Clearing first makes the empty password's result ready, without needing the library or a salt.
  stored.fill(0);
  std::span<const uint8_t> text = passwordText(normalised);
  if (text.empty()) return true;
  if (!sodiumReady()) return false;
  // A salt that is not all zero keeps a sealed field apart from the empty one.
  do randombytes_buf(stored.data(), kSaltBytes);
  while (sodium_is_zero(stored.data(), kSaltBytes));
  uint8_t hash[kHashBytes];
  if (!hashUnderSalt(text, stored.data(), hash, limits)) {
    // The salt is already in place here; left alone, it would look like a set password that
    // nothing matches. The caller must heed the false, since the cleared field reads as an empty
    // password.
    stored.fill(0);
    return false;
  }
  std::memcpy(stored.data() + kSaltBytes, hash, kHashBytes);
  return true;
}

bool passwordMatches(std::span<const uint8_t, kPasswordSize> normalised, std::span<const uint8_t, kPasswordSize> stored,
                     const KdfLimits& limits) {
  std::span<const uint8_t> text = passwordText(normalised);
  // Empty fields are settled without hashing, because their zero bytes are no salt and hash.
  if (isEmptyPassword(stored)) return text.empty();
  if (text.empty()) return false;
  uint8_t hash[kHashBytes];
  // A hash that could not be made counts as no match, so a failure never grants access.
  if (!hashUnderSalt(text, stored.data(), hash, limits)) return false;
  return sodium_memcmp(hash, stored.data() + kSaltBytes, kHashBytes) == 0;
}

// Fields are tried from Master down and the first match wins, so a password used for both Master
// and Viewing grants Master. An empty typed password stops at the first empty field: with only
// Master and Card Editing set, it grants Card Adding.
int grantedLevel(std::span<const uint8_t, kPasswordBlockSize> block, std::string_view typed, const KdfLimits& limits) {
  const PasswordField p = normalisedPassword(typed);
  // Fields filled by the copy rule share one salt: each salt is hashed once.
  struct Done {
    const uint8_t* field;
    bool matched;
  };
  Done done[kPasswordFieldCount];
  int doneCount = 0;
  for (int i = 0; i < kPasswordFieldCount; ++i) {
    std::span<const uint8_t, kPasswordSize> field(block.data() + i * kPasswordSize, kPasswordSize);
    bool matched = false;
    bool known = false;
    // Equal bytes mean equal salt and hash, so the outcome is the same. When Card Editing and Card
    // Adding are copies of Master, a wrong password costs one slow hash for the three instead of
    // three.
    for (int j = 0; j < doneCount && !known; ++j)
      if (std::memcmp(done[j].field, field.data(), kPasswordSize) == 0) {
        matched = done[j].matched;
        known = true;
      }
    if (!known) {
      matched = passwordMatches(p, field, limits);
      done[doneCount++] = {field.data(), matched};
    }
    if (matched) return kFieldLevel[i];
  }
  return -1;
}

// --- the check at open -----------------------------------------------------

uint16_t checkPasswordAtOpen(CardfileHandle& h, const PasswordAsker& asker, const KdfLimits& limits) {
  std::array<uint8_t, kPasswordBlockSize> block{};
  // A block that cannot be read refuses the file instead of counting as one without passwords.
  if (!readPasswordBlock(h, block) || !asker.prompt) return CardCode::kRefused;
  for (int attempt = 0; attempt < kPasswordAttempts; ++attempt) {
    // Asked only between attempts, so the third wrong password refuses at once. Without a tryAgain
    // function there is a single attempt.
    if (attempt > 0 && !(asker.tryAgain && asker.tryAgain())) return CardCode::kRefused;
    std::string typed;
    if (!asker.prompt(typed)) return CardCode::kRefused;
    int level = grantedLevel(block, typed, limits);
    sodium_memzero(typed.data(), typed.size());
    if (level >= 0) {
      // Only the access bits are replaced; the protected bit and the other flags stay. The header
      // is not written here, as the level belongs to this opening of the file.
      h.setFlags(uint16_t((h.flags() & ~HeaderFlag::kAccessMask) | (unsigned(level) << HeaderFlag::kAccessShift)));
      return CardCode::kOk;
    }
  }
  return CardCode::kRefused;
}

// --- the protection request --------------------------------------------------

std::string passwordPlaceholder() { return std::string(kPlaceholderChars, kPlaceholderChar); }

PasswordEntry entryFromFieldText(std::string_view text, bool storedIsSet) {
  PasswordEntry e;
  // The whole placeholder is needed to keep the password. If one of its 8 characters was deleted,
  // the other 7 are dropped below and the stored password is cleared; "new" typed behind it leaves
  // just "new".
  if (storedIsSet && text == passwordPlaceholder()) {
    e.keep = true;
    return e;
  }
  for (char c : text)
    if (c != kPlaceholderChar) e.text.push_back(c);
  return e;
}

namespace {

std::span<const uint8_t, kPasswordSize> fieldOf(std::span<const uint8_t, kPasswordBlockSize> block, int i) {
  return std::span<const uint8_t, kPasswordSize>(block.data() + i * kPasswordSize, kPasswordSize);
}

bool entryIsEmpty(const PasswordEntry& e, std::span<const uint8_t, kPasswordSize> stored) {
  if (e.keep) return isEmptyPassword(stored);
  // Normalised before the test, so a password of blanks alone counts as empty, just as
  // sealPassword would treat it.
  return isEmptyPassword(normalisedPassword(e.text));
}

}  // namespace

bool masterMissing(const ProtectionRequest& r, std::span<const uint8_t, kPasswordBlockSize> stored) {
  return r.protect && entryIsEmpty(r.fields[0], fieldOf(stored, 0));
}

bool hasUntypablePassword(const ProtectionRequest& r) {
  if (!r.protect) return false;
  // Kept entries are passed over, as they carry no typed text. The casts matter where char is
  // signed: code 200 would otherwise compare as a negative number.
  for (const PasswordEntry& e : r.fields)
    if (!e.keep)
      for (char c : e.text)
        if (uint8_t(c) < kFirstPasswordChar || uint8_t(c) > kLastPasswordChar) return true;
  return false;
}

bool buildPasswordBlock(const ProtectionRequest& r, std::span<const uint8_t, kPasswordBlockSize> stored,
                        std::span<uint8_t, kPasswordBlockSize> out, const KdfLimits& limits) {
  // The output must not share memory with the stored block, which is still read below for kept
  // fields. Results gather in a local array, so a failed hash leaves the output all zero, not half
  // filled.
  std::fill(out.begin(), out.end(), uint8_t(0));
  if (!r.protect) return true;
  PasswordBlock block(out.data(), out.size());
  std::array<PasswordField, kPasswordFieldCount> fields{};
  for (int i = 0; i < kPasswordFieldCount; ++i) {
    const PasswordEntry& e = r.fields[size_t(i)];
    if (e.keep) {
      std::copy_n(fieldOf(stored, i).begin(), kPasswordSize, fields[size_t(i)].begin());
    } else if (!sealPassword(normalisedPassword(e.text), fields[size_t(i)], limits)) {
      return false;
    }
  }
  constexpr size_t kMaster = 0, kEditing = 1, kAdding = 2, kViewing = 3;
  // An empty field lets in anyone who just presses Enter. With Viewing set and Card Adding empty,
  // that would grant more than viewing, so the gaps above a set field are closed with a higher
  // password.
  if (!isEmptyPassword(fields[kViewing]) || !isEmptyPassword(fields[kAdding])) {
    // Card Editing must be filled first, since Card Adding copies from it. With only Master and
    // Viewing set, both end up as byte copies of Master, salt included.
    if (isEmptyPassword(fields[kEditing])) fields[kEditing] = fields[kMaster];
    if (isEmptyPassword(fields[kAdding])) fields[kAdding] = fields[kEditing];
  }
  std::copy(fields[kMaster].begin(), fields[kMaster].end(), block.master().begin());
  std::copy(fields[kEditing].begin(), fields[kEditing].end(), block.cardEditing().begin());
  std::copy(fields[kAdding].begin(), fields[kAdding].end(), block.cardAdding().begin());
  std::copy(fields[kViewing].begin(), fields[kViewing].end(), block.viewing().begin());
  return true;
}

uint8_t applyProtection(CardfileHandle& h, const ProtectionRequest& r, const KdfLimits& limits) {
  if (!h.isOpen()) return ProtectResult::kNotOpen;
  if (h.isProtected() && h.accessLevel() != Access::kMaster) return ProtectResult::kRefused;
  std::array<uint8_t, kPasswordBlockSize> old{};
  // The old block supplies the kept fields and is also what goes back if the header cannot be
  // written.
  if (!readPasswordBlock(h, old)) return ProtectResult::kRefused;
  if (masterMissing(r, old) || hasUntypablePassword(r)) return ProtectResult::kRefused;
  std::array<uint8_t, kPasswordBlockSize> next{};
  // The hashes are made before anything is written, so a failure here leaves the file and the
  // handle untouched.
  if (!buildPasswordBlock(r, old, next, limits)) return ProtectResult::kRefused;
  if (!writePasswordBlock(h, next)) return ProtectResult::kRefused;
  const uint16_t oldFlags = h.flags();
  constexpr uint16_t kBits = HeaderFlag::kProtected | HeaderFlag::kAccessMask;
  // Setting all the access bits gives level 3, so whoever sets the passwords goes on with Master
  // access without opening the file again.
  h.setFlags(uint16_t(r.protect ? oldFlags | kBits : oldFlags & ~kBits));
  if (!writeHeader(h)) {
    // Half a change would leave passwords the header does not announce (or
    // the reverse): both go back, and the failure is reported.
    h.setFlags(oldFlags);
    writePasswordBlock(h, old);
    return ProtectResult::kRefused;
  }
  return ProtectResult::kDone;
}

}  // namespace tv::store

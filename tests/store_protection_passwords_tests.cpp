// Passwords: normalising, sealing, which field a typed password matches,
// and that a stored block gives nothing of its passwords away.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "store/protection.h"

namespace tv::store {
namespace {

const KdfLimits kFast = minimumKdfLimits();

std::string normalisedText(std::string_view typed) {
  PasswordField f = normalisedPassword(typed);
  return std::string(reinterpret_cast<const char*>(f.data()), strnlen(reinterpret_cast<const char*>(f.data()), 16));
}

TEST(PasswordNormalising, BlanksGoCaseStays) {
  struct Case {
    std::string typed, expected;
  } cases[] = {
      {"Hello", "Hello"},
      {"  Hello", "Hello"},
      {"Hello   ", "Hello"},
      {"  He llo ", "He llo"},
      {"   ", ""},
      {"", ""},
      {"HELLO", "HELLO"},
      {"0123456789abcdefXYZ", "0123456789abcdef"},  // 16 bytes at most
      {std::string("ab\0cd", 5), "ab"},             // the text ends at its first zero byte
  };
  for (const Case& c : cases) EXPECT_EQ(normalisedText(c.typed), c.expected) << c.typed;

  // A full field without a zero byte, blanks in front: moved, the tail zeroed.
  PasswordField f;
  std::string full = "  abcdefghijklmn";
  std::copy(full.begin(), full.end(), f.begin());
  normalisePassword(f);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data()), 14), "abcdefghijklmn");
  EXPECT_EQ(f[14], 0);
  EXPECT_EQ(f[15], 0);
}

TEST(PasswordSealing, EmptyStaysEmptyAndSetNeverIs) {
  PasswordField stored{1};
  ASSERT_TRUE(sealPassword(normalisedPassword("   "), stored, kFast));
  EXPECT_TRUE(isEmptyPassword(stored));
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(sealPassword(normalisedPassword("x"), stored, kFast));
    EXPECT_FALSE(isEmptyPassword(stored));
    EXPECT_TRUE(passwordMatches(normalisedPassword("x"), stored, kFast));
    EXPECT_FALSE(passwordMatches(normalisedPassword(""), stored, kFast));
  }
  PasswordField empty{};
  EXPECT_TRUE(passwordMatches(normalisedPassword(""), empty, kFast));
  EXPECT_FALSE(passwordMatches(normalisedPassword("x"), empty, kFast));
}

// The block the dialog makes from four typed fields (nothing stored before).
std::array<uint8_t, kPasswordBlockSize> blockOf(std::array<std::string, 4> typed) {
  ProtectionRequest r;
  r.protect = true;
  for (size_t i = 0; i < 4; ++i) r.fields[i].text = typed[i];
  std::array<uint8_t, kPasswordBlockSize> stored{}, out{};
  EXPECT_TRUE(buildPasswordBlock(r, stored, out, kFast));
  return out;
}

std::span<const uint8_t, kPasswordSize> field(const std::array<uint8_t, kPasswordBlockSize>& b, int i) {
  return std::span<const uint8_t, kPasswordSize>(b.data() + i * 16, 16);
}

TEST(PasswordMatching, LevelGrantedByEachTypedPassword) {
  struct Case {
    const char* what;
    std::array<std::string, 4> stored;               // Master, Card Editing, Card Adding, Viewing
    std::vector<std::pair<std::string, int>> typed;  // -1: refused
  } cases[] = {
      {"only Master: Enter alone grants Editing",
       {"Hello", "", "", ""},
       {{"Hello", 3}, {"hello", -1}, {"HELLO", -1}, {" Hello ", 3}, {"", 2}, {"Hell", -1}}},
      {"stored with blanks, typed without", {"  Hello  ", "", "", ""}, {{"Hello", 3}, {"Hello ", 3}}},
      {"Master and Card Editing: Enter alone grants Adding",
       {"boss", "edit", "", ""},
       {{"boss", 3}, {"edit", 2}, {"", 1}, {"Edit", -1}}},
      {"Master and Viewing: Enter alone refused",
       {"boss", "", "", "look"},
       {{"boss", 3}, {"look", 0}, {"", -1}, {"LOOK", -1}}},
      {"Master and Card Adding: Enter alone grants Viewing",
       {"boss", "", "add", ""},
       {{"boss", 3}, {"add", 1}, {"", 0}}},
      {"all four", {"m", "e", "a", "v"}, {{"m", 3}, {"e", 2}, {"a", 1}, {"v", 0}, {"", -1}, {"M", -1}}},
      {"the same password twice: the higher level wins", {"same", "", "", "same"}, {{"same", 3}}},
  };
  for (const Case& c : cases) {
    std::array<uint8_t, kPasswordBlockSize> block = blockOf(c.stored);
    for (const auto& [typed, level] : c.typed)
      EXPECT_EQ(grantedLevel(block, typed, kFast), level) << c.what << ": " << typed;
  }
}

TEST(PasswordMatching, CopyRuleFillsEmptyFieldsBelowMaster) {
  // Master and Viewing only: Card Editing and Card Adding hold the Master field.
  std::array<uint8_t, kPasswordBlockSize> b = blockOf({"boss", "", "", "look"});
  EXPECT_TRUE(std::equal(field(b, 0).begin(), field(b, 0).end(), field(b, 1).begin()));
  EXPECT_TRUE(std::equal(field(b, 0).begin(), field(b, 0).end(), field(b, 2).begin()));
  // Master and Card Adding: Card Editing copies Master; Viewing stays empty.
  b = blockOf({"boss", "", "add", ""});
  EXPECT_TRUE(std::equal(field(b, 0).begin(), field(b, 0).end(), field(b, 1).begin()));
  EXPECT_TRUE(isEmptyPassword(field(b, 3)));
  // Master and Card Editing only: nothing is copied.
  b = blockOf({"boss", "edit", "", ""});
  EXPECT_TRUE(isEmptyPassword(field(b, 2)));
  EXPECT_TRUE(isEmptyPassword(field(b, 3)));
}

TEST(PasswordMatching, KeptFieldsStayAsStoredAndClearedOnesEmpty) {
  std::array<uint8_t, kPasswordBlockSize> stored = blockOf({"boss", "edit", "add", "look"});
  ProtectionRequest r;
  r.protect = true;
  r.fields[0].keep = true;   // unchanged
  r.fields[1].text = "";     // cleared
  r.fields[2].text = "new";  // replaced
  r.fields[3].keep = true;
  std::array<uint8_t, kPasswordBlockSize> out{};
  ASSERT_TRUE(buildPasswordBlock(r, stored, out, kFast));
  EXPECT_TRUE(std::equal(field(stored, 0).begin(), field(stored, 0).end(), field(out, 0).begin()));
  EXPECT_TRUE(std::equal(field(stored, 3).begin(), field(stored, 3).end(), field(out, 3).begin()));
  // The cleared Card Editing field is filled from Master by the copy rule.
  EXPECT_EQ(grantedLevel(out, "boss", kFast), 3);
  EXPECT_EQ(grantedLevel(out, "edit", kFast), -1);
  EXPECT_EQ(grantedLevel(out, "add", kFast), -1);
  EXPECT_EQ(grantedLevel(out, "new", kFast), 1);
  EXPECT_EQ(grantedLevel(out, "look", kFast), 0);

  r.protect = false;  // "Unprotect File" clears everything, whatever the fields say
  ASSERT_TRUE(buildPasswordBlock(r, stored, out, kFast));
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0; }));
}

TEST(PasswordMatching, MasterMissingOnlyWhenProtectingWithoutOne) {
  std::array<uint8_t, kPasswordBlockSize> none{}, set = blockOf({"boss", "", "", ""});
  ProtectionRequest r;
  r.protect = true;
  r.fields[3].text = "look";
  EXPECT_TRUE(masterMissing(r, none));
  r.fields[0].text = "   ";
  EXPECT_TRUE(masterMissing(r, none));  // blanks alone are no password
  r.fields[0] = {true, ""};
  EXPECT_TRUE(masterMissing(r, none));  // keeping an empty field
  EXPECT_FALSE(masterMissing(r, set));  // keeping the stored Master
  r.fields[0] = {false, "boss"};
  EXPECT_FALSE(masterMissing(r, none));
  r = {};
  EXPECT_FALSE(masterMissing(r, none));  // unprotecting needs none
}

TEST(PasswordMatching, PasswordsThePromptCannotTakeAreRefused) {
  struct Case {
    std::string text;
    bool keep, untypable;
  } cases[] = {
      {"plain ~ \xB0", false, false},  // 32 to 176
      {"caf\xE9", false, true},        // a field takes E0h..F5h; the prompt does not
      {"tab\there", false, true},
      {"\xFA\xFA", true, false},  // kept: the stored field is not text
  };
  for (const Case& c : cases) {
    ProtectionRequest r;
    r.protect = true;
    r.fields[0] = {false, "boss"};
    r.fields[2] = {c.keep, c.text};
    EXPECT_EQ(hasUntypablePassword(r), c.untypable) << c.text;
    r.protect = false;
    EXPECT_FALSE(hasUntypablePassword(r));
  }
}

// Every run of three bytes of the text, forwards and backwards.
std::vector<std::string> runsOfThree(const std::string& s) {
  std::vector<std::string> runs;
  const std::string r(s.rbegin(), s.rend());
  for (const std::string* t : {&s, &r})
    for (size_t i = 0; i + 3 <= t->size(); ++i) runs.push_back(t->substr(i, 3));
  return runs;
}

TEST(PasswordSecrecy, BlockHoldsNoneOfThePasswordsBytes) {
  const std::array<std::string, 4> passwords = {"Tallyvane Master", "EditorsOnly", "AddAdd", "viewer"};
  std::array<uint8_t, kPasswordBlockSize> a = blockOf(passwords);
  std::array<uint8_t, kPasswordBlockSize> b = blockOf(passwords);
  EXPECT_NE(a, b) << "two files protected with the same passwords differ";
  for (const auto* block : {&a, &b}) {
    std::string bytes(block->begin(), block->end());
    for (const std::string& p : passwords) {
      for (const std::string& run : runsOfThree(p)) EXPECT_EQ(bytes.find(run), std::string::npos) << p << " " << run;
      // Nor its bytes in another order.
      std::string sorted = p;
      std::sort(sorted.begin(), sorted.end());
      for (size_t i = 0; i + p.size() <= bytes.size(); ++i) {
        std::string window = bytes.substr(i, p.size());
        std::sort(window.begin(), window.end());
        EXPECT_NE(window, sorted) << p;
      }
    }
  }
}

TEST(PasswordSecrecy, PlaceholderCannotBeConfusedWithTypedText) {
  const std::string ph = passwordPlaceholder();
  struct Case {
    std::string text;
    bool storedIsSet, keep;
    std::string expected;
  } cases[] = {
      {ph, true, true, ""},   // untouched: keep the stored password
      {"", true, false, ""},  // cleared
      {"fresh", true, false, "fresh"},
      {ph + "x", true, false, "x"},  // typed after the placeholder: only what was typed
      {ph, false, false, ""},        // no stored password to keep
  };
  for (const Case& c : cases) {
    PasswordEntry e = entryFromFieldText(c.text, c.storedIsSet);
    EXPECT_EQ(e.keep, c.keep) << c.text;
    EXPECT_EQ(e.text, c.expected) << c.text;
  }
}

}  // namespace
}  // namespace tv::store

// Two runtimes side by side: each has its own cardfiles, open hooks, pressed
// link and BlackBoxes, and stopping one leaves the other as it was.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "cards/card_fill.h"
#include "runtime/runtime.h"
#include "runtime/services.h"
#include "store/cardfile.h"
#include "store/cardfile_handles.h"
#include "store/link_values.h"
#include "store/open_hooks.h"
#include "store/protection.h"
#include "store/services.h"
#include "tests/support/fixture_cardfiles.h"

namespace tv::frontends {
namespace {

namespace fs = std::filesystem;
namespace fx = tv::testsupport;

class TwoRuntimes : public ::testing::Test {
 protected:
  TwoRuntimes() {
    char name[] = "/tmp/tv-runtimes-XXXXXX";
    dir = mkdtemp(name);
    runtime::startRuntime(first, 0);
    runtime::startRuntime(second, 0);
    // Each runtime numbers its own handles: both are number 1.
    EXPECT_EQ(store::registerCardfileHandle(first, &firstFile), 1u);
    EXPECT_EQ(store::registerCardfileHandle(second, &secondFile), 1u);
  }
  ~TwoRuntimes() override {
    if (firstFile.isOpen()) store::closeUnchecked(firstFile);
    if (secondFile.isOpen()) store::closeUnchecked(secondFile);
    runtime::stopRuntime(first);
    runtime::stopRuntime(second);
    fs::remove_all(dir);
  }

  // Protects the cardfile (a master password) outside either runtime.
  void protect(const std::string& file) {
    platform::Arena arena(1 << 20);
    store::CardfileHandle h;
    ASSERT_EQ(store::OpenCardfile(store::OpenMode::kOpenWithDesign, h, file, arena, platform::kNoRef),
              store::OpenResult::kSuccess);
    store::ProtectionRequest r;
    r.protect = true;
    r.fields[0].text = "Key";
    ASSERT_EQ(store::applyProtection(h, r, store::minimumKdfLimits()), store::ProtectResult::kDone);
    ASSERT_EQ(store::CloseCardfile(h), store::CloseResult::kSuccess);
  }

  // Opens `file` into the runtime's handle 1 through the open service.
  store::OpenResult open(runtime::Runtime& rt, const std::string& file) {
    const platform::ArenaBlock name =
        platform::ArenaBlock::allocate(rt.arena(), platform::paragraphsFor(file.size() + 1));
    std::memcpy(name.data(), file.c_str(), file.size() + 1);
    return store::service::openCardfile(rt, 1, store::OpenMode::kOpenWithDesign, rt.plainRef(name.get()),
                                        runtime::kNoArgRef);
  }

  // A password check that grants master access and counts its calls.
  static store::PasswordCheck grantingCheck(int& calls) {
    return [&calls](store::CardfileHandle& h) {
      ++calls;
      h.setFlags(uint16_t((h.flags() & ~store::HeaderFlag::kAccessMask) |
                          (store::Access::kMaster << store::HeaderFlag::kAccessShift)));
      return uint16_t(0);
    };
  }

  std::string dir;
  static runtime::RuntimeSettings settings() {
    runtime::RuntimeSettings s;
    s.memoryBytes = size_t(1) << 20;
    return s;
  }
  runtime::Runtime first{settings()};
  runtime::Runtime second{settings()};
  store::CardfileHandle firstFile, secondFile;
};

TEST_F(TwoRuntimes, EachOpensItsOwnCardfileWithItsOwnPasswordCheck) {
  const std::string people = dir + "/PEOPLE.TYF", places = dir + "/PLACES.TYF";
  ASSERT_FALSE(fx::makeCardfile(people, fx::fixtureDesign(), {"Ann", "Bob", "Cy"}).empty());
  ASSERT_FALSE(fx::makeCardfile(places, fx::fixtureDesign(), {"Oslo"}).empty());
  protect(people);
  protect(places);

  int firstCalls = 0, secondCalls = 0;
  store::openHooks(first).checkPassword = grantingCheck(firstCalls);
  store::openHooks(second).checkPassword = grantingCheck(secondCalls);
  ASSERT_EQ(open(first, people), store::OpenResult::kSuccess);
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(secondCalls, 0);
  ASSERT_EQ(open(second, places), store::OpenResult::kSuccess);
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(secondCalls, 1);

  // Handle 1 of each runtime is its own cardfile.
  EXPECT_EQ(store::cardfileHandle(first, 1)->cardCount(), 3u);
  EXPECT_EQ(store::cardfileHandle(second, 1)->cardCount(), 1u);

  // A runtime that stops takes back only its own hooks; the other still
  // asks its check, and one without a check refuses a protected cardfile.
  runtime::stopRuntime(first);
  EXPECT_FALSE(store::openHooks(first).checkPassword);
  ASSERT_TRUE(store::openHooks(second).checkPassword);
  EXPECT_EQ(store::CloseCardfile(secondFile), store::CloseResult::kSuccess);
  // The first still holds its cardfile open: the second cannot have it too.
  EXPECT_EQ(open(second, people), store::OpenResult::kOther);
  EXPECT_EQ(secondCalls, 1);
  EXPECT_EQ(store::CloseCardfile(firstFile), store::CloseResult::kSuccess);
  ASSERT_EQ(open(second, people), store::OpenResult::kSuccess);
  EXPECT_EQ(secondCalls, 2);
  EXPECT_EQ(secondFile.cardCount(), 3u);
}

TEST_F(TwoRuntimes, APressedLinkBelongsToItsRuntime) {
  const store::CardId id{1, 2, 3, 4, 5, 6, 7, 8};
  store::JoinLinkValue(cards::cardEngineState(first).lastLinkPressed, id, "OTHER.TYF");
  store::CardId got{};
  std::string name;
  store::GetLinkTarget(first, got, name);
  EXPECT_EQ(got, id);
  EXPECT_EQ(name, "OTHER.TYF");
  store::GetLinkTarget(second, got, name);
  EXPECT_EQ(got, store::CardId{});
  EXPECT_EQ(name, "");
}

TEST_F(TwoRuntimes, EachStartHasTheProgramsPasswordCheck) {
  // The store installs the program's check on every runtime as it starts.
  EXPECT_TRUE(store::openHooks(first).checkPassword);
  EXPECT_TRUE(store::openHooks(second).checkPassword);
  EXPECT_NE(&store::openHooks(first), &store::openHooks(second));
}

}  // namespace
}  // namespace tv::frontends

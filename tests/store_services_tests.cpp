// The store's services reached through their typed calls, as program code
// calls them: each call's arguments must arrive where its service reads them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/runtime.h"
#include "store/cardfile_handles.h"
#include "store/link_values.h"
#include "store/services.h"
#include "store_fixture.h"

namespace tv::store {
namespace {

using runtime::PlainRef;
using testing::StoreTest;

class StoreServicesTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    runtime::startRuntime(rt, 0);
    handle = registerCardfileHandle(rt, &h);
  }
  void TearDown() override {
    unregisterCardfileHandle(rt, handle);
    runtime::stopRuntime(rt);
    StoreTest::TearDown();
  }
  // Bytes in a block of their own, as a plain reference in the main data area.
  PlainRef put(const void* bytes, size_t size) {
    const platform::ArenaRef ref = rt.arena().allocate(platform::paragraphsFor(size));
    std::memcpy(rt.arena().ptr(ref), bytes, size);
    return rt.plainRef(ref);
  }
  PlainRef text(const std::string& t) { return put(t.c_str(), t.size() + 1); }
  uint8_t* at(PlainRef ref) { return rt.arena().ptr(rt.resolve(ref)); }

  runtime::Runtime rt{runtime::RuntimeSettings{size_t(1) << 20, ""}};
  CardfileHandle h;
  uint32_t handle = 0;
};

TEST_F(StoreServicesTest, ACardfileMadeCountedReadAndClosedThroughTheTypedCalls) {
  const std::vector<uint8_t> design = testing::makeDesign();
  const PlainRef card = put(design.data(), design.size());
  const PlainRef resultByte = text(" ");
  EXPECT_EQ(service::openCardfile(rt, handle, OpenMode::kCreateNew, text(path("s.tyf")), card, resultByte),
            OpenResult::kSuccess);
  EXPECT_EQ(*at(resultByte), OpenResult::kSuccess);
  // A second one under the same name is refused with the store's own result.
  CardfileHandle other;
  const uint32_t otherHandle = registerCardfileHandle(rt, &other);
  EXPECT_EQ(service::openCardfile(rt, otherHandle, OpenMode::kCreateNew, text(path("s.tyf")), card),
            OpenResult::kExists);
  unregisterCardfileHandle(rt, otherHandle);

  for (const char* name : {"one", "two"}) {
    setValues(h, name, 1);
    EXPECT_EQ(service::insertCard(rt, handle, resultByte), CardResult::kSuccess);
    EXPECT_EQ(*at(resultByte), CardResult::kSuccess);
  }
  const PlainRef words = put("\0\0\0\0\0\0\0\0", 8);
  const service::CardCounts counts = service::getCardCounts(rt, handle, words, words + 4);
  EXPECT_TRUE(counts.ok);
  EXPECT_EQ(counts.total, 2u);
  EXPECT_EQ(loadLE<uint32_t>(at(words)), 2u);
  EXPECT_EQ(loadLE<uint32_t>(at(words) + 4), counts.current);

  EXPECT_EQ(service::moveToCard(rt, handle, MoveMode::kNumber, 1), 1u);
  EXPECT_EQ(service::readCard(rt, handle), CardResult::kSuccess);
  const std::string first = nameOf(h);
  const PlainRef id = put("\0\0\0\0\0\0\0\0", 8);
  EXPECT_EQ(service::readCardId(rt, handle, id), CardResult::kSuccess);
  EXPECT_EQ(service::moveToCard(rt, handle, MoveMode::kNumber, 2), 2u);
  EXPECT_EQ(service::readCard(rt, handle), CardResult::kSuccess);
  EXPECT_NE(nameOf(h), first);
  EXPECT_EQ(service::moveToCard(rt, handle, MoveMode::kFind, 0, id), 1u);  // found again by its id
  EXPECT_EQ(service::readCard(rt, handle), CardResult::kSuccess);
  EXPECT_EQ(nameOf(h), first);
  EXPECT_EQ(service::deleteCard(rt, handle), CardResult::kSuccess);
  EXPECT_EQ(service::getCardCounts(rt, handle).total, 1u);

  EXPECT_TRUE(service::tableSize(rt, handle).ok);
  const service::CodeResult access = service::checkAccess(rt, handle, 3);
  EXPECT_TRUE(access.ok);
  EXPECT_EQ(access.code, 0u);
  EXPECT_TRUE(service::closeCardfile(rt, handle));
  // Nothing is open now: the card services and the access check say so.
  EXPECT_EQ(service::readCard(rt, handle), CardResult::kNotOpen);
  EXPECT_FALSE(service::checkAccess(rt, handle, 3).ok);
  // An unknown handle reaches no cardfile at all.
  EXPECT_EQ(service::writeCard(rt, 999), 0);
  EXPECT_FALSE(service::getCardCounts(rt, 999).ok);
}

TEST_F(StoreServicesTest, ALinkValueSplitsIntoWhatItWasJoinedFrom) {
  const uint8_t idBytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<uint8_t> zeros(kLinkValueBytes, 0);
  const PlainRef link = put(zeros.data(), zeros.size());
  ASSERT_TRUE(service::joinLinkValue(rt, link, put(idBytes, 8), text("OTHER.TYF")));
  const PlainRef id = put(zeros.data(), 8);
  const PlainRef name = put(zeros.data(), kLinkValueBytes - 8 + 1);
  ASSERT_TRUE(service::splitLinkValue(rt, link, id, name));
  EXPECT_EQ(std::memcmp(at(id), idBytes, 8), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(at(name))), "OTHER.TYF");
  // A missing buffer is refused.
  EXPECT_FALSE(service::splitLinkValue(rt, link, id, runtime::kNoArgRef));
}

}  // namespace
}  // namespace tv::store

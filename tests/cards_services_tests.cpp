// The card engine's services reached through their typed calls.
#include <gtest/gtest.h>

#include "cards/services.h"
#include "platform/bytes.h"
#include "runtime/runtime.h"

namespace tv::cards {
namespace {

using runtime::CallArea;

class CardServicesTest : public ::testing::Test {
 protected:
  CardServicesTest() { runtime::startRuntime(rt, 0); }
  ~CardServicesTest() override { runtime::stopRuntime(rt); }
  runtime::Runtime rt{runtime::RuntimeSettings{size_t(1) << 20, ""}};
};

TEST_F(CardServicesTest, ATypedCallRunsInTheDataAreaItNames) {
  // A module with its own data area: an offset is taken in the main data
  // area by default, in the caller's when it asks, and the caller's area is
  // current again afterwards.
  const platform::ArenaRef moduleArea = rt.arena().allocate(4);
  rt.setCurrentDataArea(moduleArea);
  ASSERT_TRUE(service::integerToNumber(rt, 7, 16, CallArea::Caller));
  ASSERT_TRUE(service::integerToNumber(rt, 9, 16));
  EXPECT_EQ(loadLE<double>(rt.arena().ptr(moduleArea + 16)), 7.0);
  EXPECT_EQ(loadLE<double>(rt.mainData() + 16), 9.0);
  EXPECT_EQ(rt.currentDataArea(), moduleArea);
  EXPECT_EQ(service::numberToInteger(rt, 16, CallArea::Caller), 7);
  EXPECT_EQ(service::numberToInteger(rt, 16), 9);
}

TEST_F(CardServicesTest, AListBlockThroughTheTypedCalls) {
  // 1Ch makes a block for 4 texts (the variable record at 2000 in the main
  // data area); 1Eh appends up to item 2; 1Dh and 41h report; 1Fh deletes.
  const platform::ArenaRef vars = rt.mainDataArea();
  const platform::ArenaRef list = service::makeListBlock(rt, 2000, 7, 4);
  ASSERT_NE(list, platform::kNoRef);
  EXPECT_EQ(loadLE<uint16_t>(rt.arena().ptr(vars + 2002)), 80);
  const service::ListArg arg{rt.plainRef(list), 7, 0};
  ASSERT_TRUE(service::listInsertItem(rt, arg, 2));
  ASSERT_TRUE(service::listPosition(rt, arg.list, 2010, 2012));
  EXPECT_EQ(loadLE<uint16_t>(rt.arena().ptr(vars + 2012)), 2);
  const service::ListItemPlace place = service::locateListItem(rt, arg, 2);
  ASSERT_TRUE(place.ok);
  EXPECT_EQ(place.offset, 2u);  // behind the first empty item's LF CR
  EXPECT_EQ(place.length, 0u);
  ASSERT_TRUE(service::listDeleteItem(rt, arg, 1));
  ASSERT_TRUE(service::listPosition(rt, arg.list, 2010, 2012));
  EXPECT_EQ(loadLE<uint16_t>(rt.arena().ptr(vars + 2012)), 1);
  // A list reference outside the arena is refused.
  EXPECT_FALSE(service::listInsertItem(rt, {0x7FFFFFF0, 7, 0}, 2));
}

}  // namespace
}  // namespace tv::cards

// The dispatcher: numbering, the status flag, data areas, start and stop.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/screen.h"
#include "platform/bytes.h"
#include "runtime/runtime.h"
#include "runtime/services.h"

namespace tv::runtime {
namespace {

// Each test gets its own runtime, already started with selector 0, so services answer from the
// first call. The command tail begins with two spaces on purpose: the prefix test checks that they
// survive.
class ServicesTest : public ::testing::Test {
 protected:
  ServicesTest() { startRuntime(rt, 0); }
  Runtime rt{RuntimeSettings{1 << 20, "  CARDS.TYF"}};
};

TEST_F(ServicesTest, EmptyServiceLeavesTheFlagAsOnEntry) {
  // Both entry values are needed: a service that simply returned Clear would pass the first round
  // and fail the second.
  for (Flag entry : {Flag::Clear, Flag::Set}) {
    for (uint16_t number : {kServiceNothing, uint16_t(kServiceNothing | kMainDataFlag)}) {
      ServiceArgs args;
      args.flag = entry;
      EXPECT_EQ(callService(rt, number, args), entry);
      EXPECT_EQ(args.flag, entry);
    }
  }
}

TEST_F(ServicesTest, NumbersAboveTheTableAreRefused) {
  // 0x45 is the first number past the table, since 0x44 is accepted below. 0x8045 is the same
  // number with the top bit set, which must not let it through.
  for (uint16_t number : {uint16_t(0x45), uint16_t(0x7FFF), uint16_t(0x8045)}) {
    ServiceArgs args;
    EXPECT_EQ(callService(rt, number, args), Flag::Set) << number;
  }
  ServiceArgs args;
  EXPECT_EQ(callService(rt, 0x44, args), Flag::Clear);
}

TEST_F(ServicesTest, ServicesOfPartsNotBuiltReportFailure) {
  for (uint16_t n = 0; n < kServiceCount; ++n) {
    // The empty service is left out because it hands back the entry flag instead of a failure.
    if (serviceImplemented(n) || n == kServiceNothing) continue;
    ServiceArgs args;
    EXPECT_EQ(callService(rt, n, args), Flag::Set) << serviceRole(n);
  }
}

TEST_F(ServicesTest, PlainReferencesAreTakenInTheCurrentDataArea) {
  // A module with its own data area: with the flag clear the offset is taken
  // there, with the flag set in the main data area, and the caller's area is
  // current again afterwards.
  platform::ArenaRef moduleArea = rt.arena().allocate(4);
  rt.setCurrentDataArea(moduleArea);
  ServiceArgs args;
  args.value[0] = 7;
  args.ref[0] = 16;  // an offset, not an arena reference
  ASSERT_EQ(callService(rt, kServiceIntegerToNumber, args), Flag::Clear);
  EXPECT_EQ(loadLE<double>(rt.arena().ptr(moduleArea + 16)), 7.0);
  EXPECT_EQ(rt.currentDataArea(), moduleArea);

  // A second value tells the two writes apart: 9 must land in the main data area while the
  // module's 7 at the same offset stays.
  args.value[0] = 9;
  ASSERT_EQ(callService(rt, kServiceIntegerToNumber | kMainDataFlag, args), Flag::Clear);
  EXPECT_EQ(loadLE<double>(rt.mainData() + 16), 9.0);
  EXPECT_EQ(loadLE<double>(rt.arena().ptr(moduleArea + 16)), 7.0);
  EXPECT_EQ(rt.currentDataArea(), moduleArea);
}

TEST_F(ServicesTest, ReferencesOutsideTheArenaAreRefused) {
  ServiceArgs args;
  // The arena is 1 << 20 bytes, so this reference lies far beyond its end.
  args.ref[0] = 0x7FFFFFF0;
  EXPECT_EQ(callService(rt, kServiceIntegerToNumber, args), Flag::Set);
  args.ref[0] = kNoArgRef;
  EXPECT_EQ(callService(rt, kServiceIntegerToNumber, args), Flag::Set);
}

TEST_F(ServicesTest, ProgramPrefixHoldsTheCommandTail) {
  ServiceArgs args;
  ASSERT_EQ(callService(rt, kServiceProgramPrefix, args), Flag::Clear);
  // The tail is stored as a length byte, the text and a closing 0x0D. Two spaces and the nine
  // characters of the name give 11, so the 0x0D sits at index 12.
  const uint8_t* p = rt.arena().ptr(args.result[0]);
  ASSERT_EQ(p[0], 11);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 1), 11), "  CARDS.TYF");
  EXPECT_EQ(p[12], 0x0D);
}

TEST_F(ServicesTest, StartReservesTheErrorBoxAreaAndStopFreesIt) {
  ServiceArgs args;
  ASSERT_EQ(callService(rt, kServiceReserveSaveArea, args), Flag::Clear);
  EXPECT_EQ(args.result[0], rt.reserveSaveArea);
  EXPECT_EQ(rt.arena().blockParagraphs(rt.reserveSaveArea), saveAreaParagraphs(rt.screen, 60, 12));
  EXPECT_EQ(rt.windows.saveAreaCount, 0);  // kept off the stack
  // Copied before the stop, so that the later check does not depend on what stopping leaves in the
  // runtime's field.
  platform::ArenaRef reserve = rt.reserveSaveArea;
  bool hookRan = false;
  rt.addStopHook([&](Runtime&) { hookRan = true; });
  EXPECT_EQ(callService(rt, kServiceStop, args), Flag::Clear);
  EXPECT_TRUE(hookRan);
  EXPECT_FALSE(rt.arena().isBlock(reserve));
  // A stopped runtime has no services.
  EXPECT_EQ(callService(rt, kServiceNothing, args), Flag::Set);
}

TEST(RuntimeStart, NonZeroSelectorDoesNothing) {
  Runtime rt(RuntimeSettings{1 << 20, ""});
  startRuntime(rt, 1);
  EXPECT_FALSE(rt.started());
  EXPECT_EQ(rt.reserveSaveArea, platform::kNoRef);
  ServiceArgs args;
  EXPECT_EQ(callService(rt, kServiceNothing, args), Flag::Set);
}

TEST(RuntimeStart, ReadsTheScreenFromTheDisplay) {
  Runtime rt(RuntimeSettings{1 << 20, ""});
  driver::Screen screen({43, true}, &rt.arena());
  // The display has to be set before the start, which takes the row count and plane mode from it.
  rt.setDisplay(&screen);
  startRuntime(rt, 0);
  EXPECT_EQ(rt.screen.screenRows, 43);
  EXPECT_EQ(rt.screen.planeMode, 1);
  // 344 is 43 rows of 8 pixels.
  EXPECT_EQ(rt.screen.pixelHeight, 344);
  EXPECT_EQ(rt.screen.centreOffset, 9);
  EXPECT_EQ(rt.arena().blockParagraphs(rt.reserveSaveArea), 360u);
}

TEST(RuntimeStart, MissingReserveLeavesTheBoxWithout) {
  Runtime rt(RuntimeSettings{24 * 1024, ""});  // too small for 1440 paragraphs
  // The reserve is optional: the start still succeeds and leaves kNoRef, so code using the reserve
  // has to test for that.
  startRuntime(rt, 0);
  EXPECT_TRUE(rt.started());
  EXPECT_EQ(rt.reserveSaveArea, platform::kNoRef);
  EXPECT_EQ(rt.windows.saveAreaCount, 0);
}

}  // namespace
}  // namespace tv::runtime

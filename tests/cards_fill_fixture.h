#pragma once
// A runtime with a display fed from a queue, and cards built into its arena,
// for driving the card engine with keys and clicks.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "cards/card_builder.h"
#include "cards/card_record.h"
#include "driver/presenter.h"
#include "driver/screen.h"
#include "runtime/runtime.h"

namespace tv::cards::testing {

class CardEngineFixture : public ::testing::Test {
 protected:
  CardEngineFixture() : rt(runtime::RuntimeSettings{size_t(4) << 20, {}}), screen({}, &rt.arena()) {
    screen.setPresenter(&input);
    rt.setDisplay(&screen);
    runtime::startRuntime(rt, 0);
  }

  // Builds the card into the arena; the view stays valid for the test.
  Card place(const CardBuilder& builder) {
    CardBuildResult built = builder.build();
    EXPECT_TRUE(built.ok) << built.problem;
    platform::ArenaRef ref = copyCardToArena(rt.arena(), built.bytes);
    EXPECT_NE(ref, platform::kNoRef);
    return cardInArena(rt.arena(), ref);
  }

  EventRecord event() { return EventRecord(eventBytes.data(), eventBytes.size()); }

  runtime::Runtime rt;
  driver::QueuePresenter input;
  driver::Screen screen;
  std::array<uint8_t, kEventRecordSize> eventBytes{};
};

}  // namespace tv::cards::testing

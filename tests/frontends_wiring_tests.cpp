// The wiring: once it has run (every test program's main runs it), each
// service number the table names does its work, as when the table held the
// handlers itself. A subsystem that forgets one of its numbers fails here.
#include <gtest/gtest.h>

#include "frontends/wiring.h"
#include "runtime/services.h"

namespace tv::frontends {
namespace {

TEST(Wiring, InstallsEveryServiceButTheTwoThatDoNothing) {
  wireSubsystems();  // the main has already; a second call does nothing
  for (uint16_t n = 0; n < runtime::kServiceCount; ++n) {
    // 17h shows no value and 36h runs no BlackBox file on this display layer.
    const bool expected = n != runtime::kServiceShowValue && n != runtime::kServiceRunBlackBoxFile;
    EXPECT_EQ(runtime::serviceImplemented(n), expected) << std::hex << n << " " << runtime::serviceRole(n);
  }
}

}  // namespace
}  // namespace tv::frontends

// Every test program's main: the subsystems wired as the program wires them,
// then GoogleTest.
#include <gtest/gtest.h>

#include "frontends/wiring.h"

int main(int argc, char** argv) {
  tv::frontends::wireSubsystems();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

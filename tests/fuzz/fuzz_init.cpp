// Every fuzz target starts with the subsystems wired as the program wires them.
#include "frontends/wiring.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tv::frontends::wireSubsystems();
  return 0;
}

#pragma once
// The shell's numbers in the runtime's service table: the condition test
// (31h) and the assignment (32h) on its condition and expression records.
namespace tv::shell {

void installShellServices();

}  // namespace tv::shell

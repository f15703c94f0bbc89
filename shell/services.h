#pragma once
// The shell's numbers in the runtime's service table: the condition test
// (31h) and the assignment (32h) on its condition and expression records.
//
// Beside them, their typed calls. A record is a plain reference
// (runtime::PlainRef) into the data area the call runs with, and its length
// in bytes (0: unknown, the evaluator reading no further than the record's
// own lengths).
#include <cstdint>

#include "data/condition_records.h"
#include "runtime/services.h"

namespace tv::shell {

void installShellServices();

namespace service {

using runtime::CallArea;
using runtime::PlainRef;

// 31h: whether the condition record holds.
bool testCondition(runtime::Runtime& rt, PlainRef record, uint32_t length, CallArea area = CallArea::Main);
// 32h: evaluates the expression record into `target` (an offset into the
// current data area); false when it could not.
bool assign(runtime::Runtime& rt, PlainRef record, uint32_t length, const data::AssignTarget& target,
            CallArea area = CallArea::Main);

}  // namespace service

}  // namespace tv::shell

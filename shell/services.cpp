#include "shell/services.h"

#include <cstdint>
#include <span>

#include "runtime/runtime.h"
#include "runtime/services.h"
#include "shell/conditions.h"

namespace tv::shell {

namespace {

using runtime::Flag;
using runtime::flagFrom;
using runtime::kNoArgRef;
using runtime::Runtime;
using runtime::ServiceArgs;

// --- 31h, 32h: conditions and assignments --------------------------------------
// A record argument: value `lengthSlot` gives its length (0: up to the end of
// the arena, the evaluator reading no further than the record's own lengths).
std::span<const uint8_t> recordArg(Runtime& rt, const ServiceArgs& a, int refIndex, int lengthSlot) {
  if (size_t length = a.value[lengthSlot]) {
    const uint8_t* bytes = runtime::argBytes(rt, a, refIndex, length);
    return bytes ? std::span<const uint8_t>(bytes, length) : std::span<const uint8_t>();
  }
  return runtime::argBytesUpTo(rt, a, refIndex, SIZE_MAX);
}
// The data areas a record's references are read against, as the call left them.
DataAreas areasOf(Runtime& rt) { return dataAreasOf(rt.arena(), rt.mainDataArea(), rt.currentDataArea()); }
Flag svcTestCondition(Runtime& rt, ServiceArgs& a) {
  std::span<const uint8_t> record = recordArg(rt, a, 0, 0);
  if (record.empty()) return Flag::Set;
  return flagFrom(testCondition(record, areasOf(rt)));
}
Flag svcAssign(Runtime& rt, ServiceArgs& a) {
  std::span<const uint8_t> record = recordArg(rt, a, 0, 4);
  // The target is an offset into the current data area.
  if (record.empty() || a.ref[1] == kNoArgRef || a.ref[1] > 0xFFFF) return Flag::Set;
  data::AssignTarget target;
  target.offset = uint16_t(a.ref[1]);
  target.valueType = uint8_t(a.value[0]);
  target.size = uint16_t(a.value[1]);
  target.itemNumber = uint16_t(a.value[2]);
  return flagFrom(assignExpression(record, target, areasOf(rt)));
}

}  // namespace

void installShellServices() {
  using namespace runtime;
  installService(kServiceTestCondition, svcTestCondition);
  installService(kServiceAssign, svcAssign);
}

namespace service {

bool testCondition(Runtime& rt, PlainRef record, uint32_t length, CallArea area) {
  ServiceArgs args;
  args.ref[0] = record;
  args.value[0] = length;
  return runtime::succeeded(runtime::callService(rt, runtime::kServiceTestCondition, args, area));
}
bool assign(Runtime& rt, PlainRef record, uint32_t length, const data::AssignTarget& target, CallArea area) {
  ServiceArgs args;
  args.ref[0] = record;
  args.value[4] = length;
  args.ref[1] = target.offset;
  args.value[0] = target.valueType;
  args.value[1] = target.size;
  args.value[2] = target.itemNumber;
  return runtime::succeeded(runtime::callService(rt, runtime::kServiceAssign, args, area));
}

}  // namespace service

}  // namespace tv::shell

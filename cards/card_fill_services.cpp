/*
 * Adapts the card drawing and filling functions to the form in which the runtime's dispatcher
 * calls them. Each service turns its plain references into views on arena bytes, makes its one
 * call into the card engine and answers with a Flag. Flag::Set means that a needed reference named
 * nothing usable or that presentCard reported failure.
 */
#include "cards/card_fill_services.h"

#include <optional>

#include "cards/card_display.h"
#include "cards/card_fill.h"
#include "runtime/runtime.h"

namespace tv::cards {

using runtime::Flag;
using runtime::ServiceArgs;

namespace {

std::optional<Card> cardArgument(runtime::Runtime& rt, uint32_t plain) {
  return wholeCardAt(rt.arena(), rt.resolve(plain));
}

// Gives an invalid view when the reference is absent or its 25 bytes do not fit in the arena.
// FillCard goes on without a record then, while PresentCard refuses.
EventRecord eventArgument(runtime::Runtime& rt, uint32_t plain) {
  const platform::ArenaRef ref = rt.resolve(plain);
  if (ref == platform::kNoRef || !rt.arena().contains(ref, kEventRecordSize)) return EventRecord();
  return EventRecord(rt.arena().ptr(ref), kEventRecordSize);
}

CardfileContext contextArgument(runtime::Runtime& rt, uint32_t value) {
  if (value == runtime::kNoArgRef) return kNoCardfile;
  const auto& resolve = cardChooserHooks(rt).resolveContext;
  return resolve ? resolve(rt, value) : kNoCardfile;
}

}  // namespace

Flag serviceDrawCard(runtime::Runtime& rt, ServiceArgs& a) {
  auto card = cardArgument(rt, a.ref[0]);
  if (!card) return Flag::Set;
  drawCard(rt, *card, contextArgument(rt, a.value[0]));
  return Flag::Clear;
}

Flag serviceFillCard(runtime::Runtime& rt, ServiceArgs& a) {
  auto card = cardArgument(rt, a.ref[0]);
  if (!card) return Flag::Set;
  a.result[0] = fillCard(rt, *card, contextArgument(rt, a.value[1]), eventArgument(rt, a.ref[1]), uint8_t(a.value[0]));
  return Flag::Clear;
}

Flag servicePresentCard(runtime::Runtime& rt, ServiceArgs& a) {
  // Tested before the result reference is looked at, so a null card succeeds even with an unusable
  // result.
  if (a.ref[1] == runtime::kNoArgRef) return Flag::Clear;  // a null card: nothing happens
  auto card = cardArgument(rt, a.ref[1]);
  EventRecord result = eventArgument(rt, a.ref[0]);
  if (!card || !result.valid()) return Flag::Set;
  const bool presented = presentCard(rt, &*card, contextArgument(rt, a.value[3]), result, uint16_t(a.value[0]),
                                     uint16_t(a.value[1]), uint16_t(a.value[2]));
  return presented ? Flag::Clear : Flag::Set;
}

Flag serviceShowCard(runtime::Runtime& rt, ServiceArgs& a) {
  if (a.ref[0] == runtime::kNoArgRef) return Flag::Clear;
  auto card = cardArgument(rt, a.ref[0]);
  if (!card) return Flag::Set;
  showCard(rt, &*card, uint16_t(a.value[0]), contextArgument(rt, a.value[1]));
  return Flag::Clear;
}

Flag serviceClearCardValues(runtime::Runtime& rt, ServiceArgs& a) {
  auto card = cardArgument(rt, a.ref[0]);
  if (!card) return Flag::Set;
  clearCardValues(rt, &*card);
  return Flag::Clear;
}

}  // namespace tv::cards

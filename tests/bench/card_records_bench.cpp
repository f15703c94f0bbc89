// Checking and making cards: validateCard runs once per card read from a
// cardfile, the builder once per design change; list services per key.
#include <benchmark/benchmark.h>

#include "cards/card_builder.h"
#include "cards/card_validate.h"
#include "cards/list_value.h"
#include "data/program_cards.h"
#include "platform/arena.h"

namespace {

using namespace tv::cards;

void BM_ValidateSortCard(benchmark::State& state) {
  const std::vector<uint8_t>& card = tv::data::programCard(tv::data::ProgramCard::kSortCard);
  for (auto _ : state) benchmark::DoNotOptimize(validateCard(card).ok);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(card.size()));
}
BENCHMARK(BM_ValidateSortCard);

// A design of n Text objects with labels beside them, built and checked.
void BM_BuildAndValidateDesign(benchmark::State& state) {
  const int objects = int(state.range(0));
  for (auto _ : state) {
    CardBuilder b("Bench");
    for (int i = 0; i < objects; ++i) {
      b.backgroundText(0, i % 40, 10, 1, "Label:\r");
      b.text("Field" + std::to_string(i), 30).at(12, i % 40);
    }
    CardBuildResult r = b.build();
    benchmark::DoNotOptimize(validateCard(r.bytes).ok);
  }
}
BENCHMARK(BM_BuildAndValidateDesign)->Arg(10)->Arg(127);

// Inserting and deleting at the front of a full text list of short lines.
void BM_TextListInsertDelete(benchmark::State& state) {
  tv::platform::Arena arena(1 << 20);
  uint8_t recordBytes[4];
  ListVariableRecord record(recordBytes, 4);
  tv::platform::ArenaRef block = makeListBlock(arena, record, 7, 400);
  ListValue list = ListValue::inBlock(arena, block, 7);
  for (int i = 0; i < 399; ++i) insertEmptyListItem(list, uint32_t(i + 1));
  for (auto _ : state) {
    insertEmptyListItem(list, 1);
    deleteListItem(list, 1);
  }
}
BENCHMARK(BM_TextListInsertDelete);

}  // namespace

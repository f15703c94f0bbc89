// Change CardFile Design as one whole process, for the timings of
// tests/bench/design_compare.sh: BM_ChangeDesignOnce opens TV_DESIGN_FILE,
// erases the object named TV_DESIGN_ERASE (default City), adds a Number in
// its place, counts the cards that would lose values (the question the
// designer asks) and rebuilds the cardfile for the new design, then closes
// it. A run that fails exits with 1.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_settings.h"
#include "cards/card_builder.h"
#include "cards/card_record.h"
#include "designer/rebuild.h"
#include "store/cardfile.h"

namespace {
using namespace tv::store;

// The object named `erase` goes; a new Number takes its place in the order
// (the arrow buttons stay last): its value is new, nothing carried to it.
std::vector<uint8_t> changedDesign(const CardfileHandle& h, const std::string& erase) {
  const tv::cards::Card old = tv::cards::cardInArena(*h.arena, h.cardInUse);
  tv::cards::CardBuilder b = tv::cards::CardBuilder::fromCard(old);
  for (int i = 0; i < b.objectCount(); ++i) {
    const tv::cards::CardObject o = b.objectAt(i).record();
    o.setOriginalOffset(uint16_t(old.objectOffset(i)));
    if (o.name() != erase) continue;
    o.setKind(tv::cards::ObjectKind::LongNumber);
    o.setName("Added");
    o.setOriginalOffset(0);
  }
  return tv::cards::buildOrDie(b);
}

void BM_ChangeDesignOnce(benchmark::State& state) {
  const std::string file = tv::bench::settingText("TV_DESIGN_FILE", "");
  const std::string erase = tv::bench::settingText("TV_DESIGN_ERASE", "City");
  tv::platform::Arena arena{size_t(64) << 20};
  for (auto _ : state) {
    CardfileHandle h;
    if (file.empty() ||
        OpenCardfile(OpenMode::kOpenWithDesign, h, file, arena, tv::platform::kNoRef) != OpenResult::kSuccess) {
      state.SkipWithError("open");
      break;
    }
    const std::vector<uint8_t> design = changedDesign(h, erase);
    const std::optional<uint32_t> losing = tv::designer::countCardsLosingValues(h, design);
    if (!losing || tv::designer::rebuildCardfile(h, file, design) != tv::designer::RebuildResult::kDone) {
      // An exit code farm-bench reports: a failed run is no figure.
      fprintf(stderr, "the design change failed\n");
      std::exit(1);
    }
    state.counters["losing"] = double(*losing);
    closeUnchecked(h);
  }
}
BENCHMARK(BM_ChangeDesignOnce)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

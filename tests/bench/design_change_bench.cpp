// Change CardFile Design as one whole process, for the timings of
// tests/bench/design_compare.sh: BM_ChangeDesignOnce opens TV_DESIGN_FILE,
// erases the object named TV_DESIGN_ERASE (default City), adds a Number,
// counts the cards that would lose values (the question the designer asks)
// and rebuilds the cardfile for the new design, then closes it.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_settings.h"
#include "cards/card_builder.h"
#include "cards/card_record.h"
#include "designer/rebuild.h"
#include "store/cardfile.h"

namespace {
using namespace tv::store;

std::vector<uint8_t> changedDesign(const CardfileHandle& h, const std::string& erase) {
  const tv::cards::Card old = tv::cards::cardInArena(*h.arena, h.cardInUse);
  tv::cards::CardBuilder b = tv::cards::CardBuilder::fromCard(old);
  for (int i = 0; i < b.objectCount(); ++i) b.objectAt(i).record().setOriginalOffset(uint16_t(old.objectOffset(i)));
  for (int i = 0; i < old.objectCount(); ++i)
    if (old.object(i).name() == erase) {
      b.removeObject(i);
      break;
    }
  b.object(tv::cards::ObjectKind::LongNumber, "Added").at(1, 1).size(10, 1);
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
    if (!losing || tv::designer::rebuildCardfile(h, file, design) != tv::designer::RebuildResult::kDone)
      state.SkipWithError("rebuild");
    else state.counters["losing"] = double(*losing);
    closeUnchecked(h);
  }
}
BENCHMARK(BM_ChangeDesignOnce)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

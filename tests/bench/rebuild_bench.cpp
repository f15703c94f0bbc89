// Rebuilding a cardfile of 100,000 cards of 105 bytes for a changed design
// (one Number added, every other object carried over), beside compacting
// the same file: both read every card and write a whole new cardfile. And
// the count of cards that would lose values, which reads every card.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "../store_fixture.h"
#include "cards/card_builder.h"
#include "designer/rebuild.h"

namespace {
using namespace tv::store;
using tv::store::testing::DesignOptions;
using tv::store::testing::makeDesign;

constexpr uint32_t kCards = 100000;

struct BenchFiles {
  std::string dir, pristine, file;
  tv::platform::Arena arena{size_t(64) << 20};
  BenchFiles() {
    char pattern[] = "/tmp/tv-rebuild-bench-XXXXXX";
    dir = mkdtemp(pattern);
    pristine = dir + "/pristine.tyf";
    file = dir + "/big.tyf";
    DesignOptions o;
    o.textWidth = 95;  // 96 + 4 + 4 + 1 = 105 bytes a card
    CardfileHandle h;
    if (OpenCardfile(OpenMode::kCreateReplace, h, pristine, arena, tv::cards::copyCardToArena(arena, makeDesign(o))) !=
        OpenResult::kSuccess)
      throw std::runtime_error("the bench cardfile could not be made");
    MoveToCard(h, MoveMode::kEnd);
    for (uint32_t i = 0; i < kCards; ++i) {
      std::span<uint8_t> v = h.valueArea();
      std::fill(v.begin(), v.end(), 0);
      snprintf(reinterpret_cast<char*>(v.data()), 96, "card number %u of the benchmark cardfile", i);
      tv::storeLE<uint32_t>(v.data() + 96, i);
      if (InsertCard(h) != CardResult::kSuccess) throw std::runtime_error("a bench card could not be added");
      MoveToCard(h, MoveMode::kNext);
    }
    closeUnchecked(h);
  }
  ~BenchFiles() { std::filesystem::remove_all(dir); }

  // A fresh copy of the cardfile, opened as the program opens it.
  bool open(CardfileHandle& h) {
    std::filesystem::copy_file(pristine, file, std::filesystem::copy_options::overwrite_existing);
    return OpenCardfile(OpenMode::kOpenWithDesign, h, file, arena, tv::platform::kNoRef) == OpenResult::kSuccess;
  }
};

BenchFiles& files() {
  static BenchFiles f;
  return f;
}

// Every object kept, one Number added.
std::vector<uint8_t> changedDesign(const CardfileHandle& h) {
  tv::cards::Card old = tv::cards::cardInArena(*h.arena, h.cardInUse);
  tv::cards::CardBuilder b = tv::cards::CardBuilder::fromCard(old);
  for (int i = 0; i < b.objectCount(); ++i) b.objectAt(i).record().setOriginalOffset(uint16_t(old.objectOffset(i)));
  b.object(tv::cards::ObjectKind::LongNumber, "Added").at(20, 1).size(10, 1);
  return tv::cards::buildOrDie(b);
}

template <typename Run>
void rewriteWholeFile(benchmark::State& state, Run run) {
  BenchFiles& f = files();
  for (auto _ : state) {
    state.PauseTiming();
    CardfileHandle h;
    if (!f.open(h)) state.SkipWithError("open");
    state.ResumeTiming();
    if (!run(h, f.file)) state.SkipWithError("failed");
    state.PauseTiming();
    closeUnchecked(h);
    state.ResumeTiming();
  }
  state.counters["cards"] = kCards;
  state.counters["cards/s"] =
      benchmark::Counter(double(kCards) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RebuildForChangedDesign(benchmark::State& state) {
  rewriteWholeFile(state, [](CardfileHandle& h, const std::string& file) {
    return tv::designer::rebuildCardfile(h, file, changedDesign(h)) == tv::designer::RebuildResult::kDone;
  });
}
BENCHMARK(BM_RebuildForChangedDesign)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The question's count at the designer's Continue reads every card too.
void BM_CountCardsLosingValues(benchmark::State& state) {
  rewriteWholeFile(state, [](CardfileHandle& h, const std::string&) {
    return tv::designer::countCardsLosingValues(h, changedDesign(h)).has_value();
  });
}
BENCHMARK(BM_CountCardsLosingValues)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CompactSameFile(benchmark::State& state) {
  rewriteWholeFile(state, [](CardfileHandle& h, const std::string& file) {
    return compactCardfile(h, file) == CompactResult::kDone;
  });
}
BENCHMARK(BM_CompactSameFile)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

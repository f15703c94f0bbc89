// Store figures for a cardfile of 1,000,000 cards of 105 bytes: building it
// card by card and in batches, open and close, an insertion at the front (the whole table
// moves), moving to the last card, and compaction.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../store_fixture.h"

namespace {
using namespace tv::store;
using tv::store::testing::DesignOptions;
using tv::store::testing::makeDesign;

constexpr uint32_t kCards = 1000000;

// Shared by the benchmarks through files(). Those from BM_OpenAndClose on open the file that the
// creating benchmarks leave, so a filter that picks one of them has to let a creating benchmark
// run first.
struct BenchFiles {
  std::string dir;
  std::string file;
  tv::platform::Arena arena{size_t(64) << 20};
  BenchFiles() {
    // An array and not a pointer to a literal, because mkdtemp writes the final name over the X
    // letters.
    char pattern[] = "/tmp/tv-store-bench-XXXXXX";
    dir = mkdtemp(pattern);
    file = dir + "/big.tyf";
  }
  // Runs when the program ends, as files() holds a static object; the cardfile therefore lasts for
  // one run and is made anew in the next.
  ~BenchFiles() { std::filesystem::remove_all(dir); }
  tv::platform::ArenaRef design() {
    DesignOptions o;
    o.textWidth = 95;  // 96 + 4 + 4 + 1 = 105 bytes a card
    return tv::cards::copyCardToArena(arena, makeDesign(o));
  }
};

BenchFiles& files() {
  static BenchFiles f;
  return f;
}

// Writes the values straight into the handle's value area, from which InsertCard() takes the new
// card, so call it after any move and before the insertion.
void fill(CardfileHandle& h, uint32_t i) {
  std::span<uint8_t> v = h.valueArea();
  // Clears what the previous card left, and keeps bytes 100 to 104, which nothing below writes, at
  // zero.
  std::fill(v.begin(), v.end(), 0);
  // 96 is the text width of 95 and its closing zero. snprintf stops there, so the text can't run
  // into the number that starts at byte 96.
  int n = snprintf(reinterpret_cast<char*>(v.data()), 96, "card number %u of the benchmark cardfile", i);
  (void)n;
  tv::storeLE<uint32_t>(v.data() + 96, i);
}

void BM_CreateMillionCards(benchmark::State& state) {
  BenchFiles& f = files();
  for (auto _ : state) {
    CardfileHandle h;
    if (OpenCardfile(OpenMode::kCreateReplace, h, f.file, f.arena, f.design()) != OpenResult::kSuccess)
      state.SkipWithError("create");
    // The first card goes in at the end; from then on the move after each insertion keeps the
    // place.
    MoveToCard(h, MoveMode::kEnd);
    for (uint32_t i = 0; i < kCards; ++i) {
      fill(h, i);
      if (InsertCard(h) != CardResult::kSuccess) {
        state.SkipWithError("insert");
        // Leaves the card loop only, so the handle is still closed below.
        break;
      }
      // Steps past the card just added, so that the next one goes in behind it.
      MoveToCard(h, MoveMode::kNext);
    }
    closeUnchecked(h);
  }
  state.counters["cards"] = kCards;
}
// One pass is already a million insertions, so the library is kept from choosing a larger number.
BENCHMARK(BM_CreateMillionCards)->Iterations(1)->Unit(benchmark::kSecond);

// The same cards in batches of 4 MB of records, as import adds them. The
// file it leaves is the one the other benchmarks use.
void BM_CreateMillionCardsInBatches(benchmark::State& state) {
  BenchFiles& f = files();
  for (auto _ : state) {
    CardfileHandle h;
    if (OpenCardfile(OpenMode::kCreateReplace, h, f.file, f.arena, f.design()) != OpenResult::kSuccess)
      state.SkipWithError("create");
    MoveToCard(h, MoveMode::kEnd);
    // Whole records only: 4194304 / 105 gives 39945 cards a batch. A million cards make 25 full
    // batches and a last one of 1375.
    const size_t perBatch = (size_t(4) << 20) / h.recordBytes;
    std::vector<uint8_t> batch;
    batch.reserve(perBatch * h.recordBytes);
    for (uint32_t i = 0; i < kCards; ++i) {
      fill(h, i);
      batch.insert(batch.end(), h.valueArea().begin(), h.valueArea().end());
      // InsertCards() is called only when the batch is full or the last card is in it; for the
      // other cards the left side is false and the call is skipped.
      if ((batch.size() >= perBatch * h.recordBytes || i + 1 == kCards) &&
          InsertCards(h, batch) != CardResult::kSuccess) {
        state.SkipWithError("insert");
        break;
      }
      // clear() keeps the reserved memory, so the next batch fills without allocating. The short
      // last batch needs no clearing, as the loop ends with it.
      if (batch.size() >= perBatch * h.recordBytes) batch.clear();
    }
    closeUnchecked(h);
  }
  state.counters["cards"] = kCards;
}
BENCHMARK(BM_CreateMillionCardsInBatches)->Iterations(1)->Unit(benchmark::kSecond);

void BM_OpenAndClose(benchmark::State& state) {
  BenchFiles& f = files();
  for (auto _ : state) {
    CardfileHandle h;
    if (OpenCardfile(OpenMode::kOpenWithDesign, h, f.file, f.arena, tv::platform::kNoRef) != OpenResult::kSuccess)
      state.SkipWithError("open");
    closeUnchecked(h);
  }
}
BENCHMARK(BM_OpenAndClose)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_InsertAtFront(benchmark::State& state) {
  BenchFiles& f = files();
  CardfileHandle h;
  // Opened outside the loop, so only the insertions are timed.
  if (OpenCardfile(OpenMode::kOpenWithDesign, h, f.file, f.arena, tv::platform::kNoRef) != OpenResult::kSuccess)
    state.SkipWithError("open");
  for (auto _ : state) {
    // Each pass leaves its card in the cardfile, so the table is one entry longer for the next.
    // The move puts the new card in front of all the others again.
    MoveToCard(h, MoveMode::kFirst);
    fill(h, 7);
    if (InsertCard(h) != CardResult::kSuccess) state.SkipWithError("insert");
  }
  closeUnchecked(h);
}
BENCHMARK(BM_InsertAtFront)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_MoveToLastCard(benchmark::State& state) {
  BenchFiles& f = files();
  CardfileHandle h;
  if (OpenCardfile(OpenMode::kOpenWithDesign, h, f.file, f.arena, tv::platform::kNoRef) != OpenResult::kSuccess)
    state.SkipWithError("open");
  for (auto _ : state) {
    MoveToCard(h, MoveMode::kFirst);
    // kEnd is the place behind the last card, where new cards are added, so one step back is
    // needed to have a card that can be read.
    MoveToCard(h, MoveMode::kEnd);
    MoveToCard(h, MoveMode::kPrevious);
    if (ReadCard(h) != CardResult::kSuccess) state.SkipWithError("read");
  }
  closeUnchecked(h);
}
BENCHMARK(BM_MoveToLastCard)->Unit(benchmark::kMicrosecond);

void BM_FindLastCardById(benchmark::State& state) {
  BenchFiles& f = files();
  CardfileHandle h;
  if (OpenCardfile(OpenMode::kOpenWithDesign, h, f.file, f.arena, tv::platform::kNoRef) != OpenResult::kSuccess)
    state.SkipWithError("open");
  MoveToCard(h, MoveMode::kEnd);
  MoveToCard(h, MoveMode::kPrevious);
  // The id is read once before the timing. It belongs to the last card, the farthest one from
  // where each pass starts.
  CardId id{};
  if (ReadCardId(h, id) != CardResult::kSuccess) state.SkipWithError("read id");
  for (auto _ : state) {
    // Without this the second pass would start on the card it is looking for.
    MoveToCard(h, MoveMode::kFirst);
    MoveToCard(h, MoveMode::kFind, 0, &id);
  }
  closeUnchecked(h);
}
BENCHMARK(BM_FindLastCardById)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Compact(benchmark::State& state) {
  BenchFiles& f = files();
  CardfileHandle h;
  if (OpenCardfile(OpenMode::kOpenWithDesign, h, f.file, f.arena, tv::platform::kNoRef) != OpenResult::kSuccess)
    state.SkipWithError("open");
  for (auto _ : state) {
    // The same handle serves both passes, so the second one compacts a file that has just been
    // compacted.
    if (compactCardfile(h, f.file) != CompactResult::kDone) state.SkipWithError("compact");
  }
  closeUnchecked(h);
}
BENCHMARK(BM_Compact)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

// Delete Card and New Card "Insert in Current" at the first card, through
// the store's card services, on cardfiles of 10,000 and 1,000,000 cards of
// 105 bytes: a change should cost the same whatever the number of cards.
//
// BM_EditOnce is for timing whole processes (tests/bench/edit_compare.sh):
// it opens TV_EDIT_FILE, makes TV_EDIT_COUNT changes of kind TV_EDIT_OP
// (delete or insert) and closes it. The cardfiles are made on the first
// run in TV_EDIT_BENCH_DIR (default /tmp/tv-edit-bench) as BENCH<n>.TYF.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../store_fixture.h"
#include "bench_settings.h"

namespace {
using namespace tv::store;
using tv::store::testing::DesignOptions;
using tv::store::testing::makeDesign;

tv::platform::Arena& arena() {
  static tv::platform::Arena a{size_t(64) << 20};
  return a;
}

void fill(CardfileHandle& h, uint32_t i) {
  std::span<uint8_t> v = h.valueArea();
  std::fill(v.begin(), v.end(), 0);
  const int n = snprintf(reinterpret_cast<char*>(v.data()), 96, "card number %u of the benchmark cardfile", i);
  static_cast<void>(n);
  tv::storeLE<uint32_t>(v.data() + 96, i);
}

// Made in batches of 4 MB of records, as import adds them.
bool makeCardfile(const std::string& file, uint32_t cards) {
  DesignOptions o;
  o.textWidth = 95;  // 96 + 4 + 4 + 1 = 105 bytes a card
  const tv::platform::ArenaRef design = tv::cards::copyCardToArena(arena(), makeDesign(o));
  CardfileHandle h;
  if (OpenCardfile(OpenMode::kCreateReplace, h, file + ".part", arena(), design) != OpenResult::kSuccess) return false;
  MoveToCard(h, MoveMode::kEnd);
  const size_t perBatch = (size_t(4) << 20) / h.recordBytes;
  std::vector<uint8_t> batch;
  for (uint32_t i = 0; i < cards; ++i) {
    fill(h, i);
    batch.insert(batch.end(), h.valueArea().begin(), h.valueArea().end());
    if (batch.size() >= perBatch * h.recordBytes || i + 1 == cards) {
      if (InsertCards(h, batch) != CardResult::kSuccess) return false;
      batch.clear();
    }
  }
  const bool closed = CloseCardfile(h) == CloseResult::kSuccess;
  arena().free(design);
  std::filesystem::rename(file + ".part", file);
  return closed;
}

std::string cardfileOf(uint32_t cards) {
  const std::string dir = tv::bench::settingText("TV_EDIT_BENCH_DIR", "/tmp/tv-edit-bench");
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/BENCH" + std::to_string(cards) + ".TYF";
  if (!std::filesystem::exists(file) && !makeCardfile(file, cards)) return {};
  return file;
}

enum class Edit { Delete, Insert };

bool edit(CardfileHandle& h, Edit kind, uint32_t i) {
  MoveToCard(h, MoveMode::kFirst);
  if (kind == Edit::Delete) return DeleteCard(h) == CardResult::kSuccess;
  fill(h, i);
  return InsertCard(h) == CardResult::kSuccess;  // in front of the current card
}

// Deletes and inserts alternate, so the cardfile keeps its size.
void editsInProcess(benchmark::State& state, Edit kind) {
  const std::string file = cardfileOf(uint32_t(state.range(0)));
  CardfileHandle h;
  if (file.empty() ||
      OpenCardfile(OpenMode::kOpenWithDesign, h, file, arena(), tv::platform::kNoRef) != OpenResult::kSuccess) {
    state.SkipWithError("open");
    return;
  }
  uint32_t i = 0;
  for (auto _ : state) {
    if (!edit(h, kind, i)) state.SkipWithError("edit");
    state.PauseTiming();
    if (!edit(h, kind == Edit::Delete ? Edit::Insert : Edit::Delete, i)) state.SkipWithError("undo");
    state.ResumeTiming();
    ++i;
  }
  closeUnchecked(h);
}

void BM_DeleteFirstCard(benchmark::State& state) { editsInProcess(state, Edit::Delete); }
void BM_InsertInCurrent(benchmark::State& state) { editsInProcess(state, Edit::Insert); }
BENCHMARK(BM_DeleteFirstCard)->Arg(10000)->Arg(1000000)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertInCurrent)->Arg(10000)->Arg(1000000)->Iterations(200)->Unit(benchmark::kMicrosecond);

// One whole run for the process timings; the file is made first when missing.
void BM_EditOnce(benchmark::State& state) {
  const std::string name = tv::bench::settingText("TV_EDIT_FILE", "");
  if (name.empty()) {
    state.SkipWithError("TV_EDIT_FILE names no cardfile");
    return;
  }
  const uint32_t cards = tv::bench::settingCount("TV_EDIT_CARDS", 0);
  if (cards > 0 && !std::filesystem::exists(name) && !makeCardfile(name, cards)) {
    state.SkipWithError("make");
    return;
  }
  const Edit kind = tv::bench::settingText("TV_EDIT_OP", "delete") == "insert" ? Edit::Insert : Edit::Delete;
  const uint32_t count = tv::bench::settingCount("TV_EDIT_COUNT", 1);
  for (auto _ : state) {
    CardfileHandle h;
    if (OpenCardfile(OpenMode::kOpenWithDesign, h, name, arena(), tv::platform::kNoRef) != OpenResult::kSuccess) {
      state.SkipWithError("open");
      break;
    }
    for (uint32_t i = 0; i < count; ++i)
      if (!edit(h, kind, i)) {
        state.SkipWithError("edit");
        break;
      }
    closeUnchecked(h);
  }
}
BENCHMARK(BM_EditOnce)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

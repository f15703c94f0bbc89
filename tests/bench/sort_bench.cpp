// Sorting a large cardfile in the process: one Text key and two, with
// memory for all cards at once and with a budget that makes runs and a
// merge. tests/bench/sort_compare.sh sets tallyvane-tool sort beside
// sqlite3 ORDER BY and GNU sort -f over the same rows.
//
// TV_SORT_BENCH_DIR (default /tmp/tv-sort-bench) holds the cardfile and a CSV
// of the same rows, made on the first run and reused; TV_SORT_BENCH_CARDS
// (default 1000000) their size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cards/card_builder.h"
#include "platform/files.h"
#include "runtime/runtime.h"
#include "shell/sort_cardfile.h"
#include "store/cardfile.h"
#include "tests/bench/bench_settings.h"

namespace {

using namespace tv;

std::string benchDir() { return bench::settingText("TV_SORT_BENCH_DIR", "/tmp/tv-sort-bench"); }
uint32_t benchCards() { return bench::settingCount("TV_SORT_BENCH_CARDS", 1000000); }

// About 60 bytes a card: three texts and a number.
std::vector<uint8_t> benchDesign() {
  cards::CardBuilder b("Sort Bench");
  b.at(2, 2).size(70, 8);
  b.text("Last", 20).at(1, 1);
  b.text("First", 15).at(1, 2);
  b.text("City", 15).at(1, 3);
  b.object(cards::ObjectKind::LongNumber, "Number").at(1, 4).size(10, 1);
  return cards::buildOrDie(b);
}

// Surnames from syllables (about 4,000 of them, so many cards tie on the
// first key), in mixed case; first names from a shorter list.
std::string lastName(std::mt19937& r) {
  static const char* kParts[] = {"ab",  "bel", "cor", "dun", "el",  "fen", "gar", "hol",
                                 "ing", "jor", "kel", "lin", "mor", "nor", "ost", "pen"};
  std::string s;
  const int parts = 2 + int(r() % 2);
  for (int i = 0; i < parts; ++i) s += kParts[r() % 16];
  if (r() % 2) s[0] = char(s[0] - 32);
  return s;
}
std::string firstName(std::mt19937& r) {
  static const char* kNames[] = {"Ada", "bram", "Celia", "Dmitri", "elsa", "Frieda", "Gus", "hana", "Ivo", "Jun"};
  return std::string(kNames[r() % 10]) + char('a' + r() % 26);
}

// Writes the cardfile directly in its closed form (header, design, records,
// table), which is much faster than a million insertions; the store checks
// it when it opens it.
void generate(const std::string& path, const std::string& csvPath, uint32_t count) {
  std::fprintf(stderr, "making %u cards in %s ...\n", count, path.c_str());
  std::vector<uint8_t> design = benchDesign();
  const cards::Card d = cards::cardView(design);
  const size_t record = size_t(d.totalSize()) - d.valueOffset();
  std::vector<uint8_t> file(store::kHeaderSize, 0);
  file.insert(file.end(), design.begin(), design.begin() + d.valueOffset());
  const uint32_t dataStart = uint32_t(file.size());
  std::FILE* csv = std::fopen(csvPath.c_str(), "w");
  std::fprintf(csv, "Last,First,City,Number\n");
  std::mt19937 random(7);
  static const char* kCities[] = {"Leeds", "York", "Bath", "Ely", "Wells", "Derby", "Truro", "Ripon"};
  std::vector<uint8_t> entries;
  for (uint32_t i = 0; i < count; ++i) {
    std::vector<uint8_t> values(record, 0);
    const std::string last = lastName(random), first = firstName(random), city = kCities[random() % 8];
    const int32_t number = int32_t(random() % 2000000) - 1000000;
    std::memcpy(&values[d.object(0).valueOffset()], last.data(), last.size());
    std::memcpy(&values[d.object(1).valueOffset()], first.data(), first.size());
    std::memcpy(&values[d.object(2).valueOffset()], city.data(), city.size());
    storeLE<int32_t>(&values[d.object(3).valueOffset()], number);
    std::fprintf(csv, "%s,%s,%s,%d\n", last.c_str(), first.c_str(), city.c_str(), number);
    uint8_t entry[store::kEntrySize] = {};
    storeLE<uint32_t>(entry, uint32_t(dataStart + size_t(i) * record));
    storeLE<uint32_t>(entry + 4, i);
    storeLE<uint32_t>(entry + 8, 0x5BE7C4A1u);
    entries.insert(entries.end(), entry, entry + sizeof entry);
    file.insert(file.end(), values.begin(), values.end());
  }
  std::fclose(csv);
  const uint32_t tableOffset = uint32_t(file.size());
  file.insert(file.end(), entries.begin(), entries.end());
  for (int i = 0; i < 8; ++i) file.push_back(0xFF);  // end marker, the one reserved value
  file.resize(file.size() + store::kPasswordBlockSize, 0);
  store::CardfileHeader h(file.data(), store::kHeaderSize);
  h.tableOffset() = tableOffset;
  h.cardCount() = count;
  h.magic() = store::kCardfileMagic;
  std::FILE* out = std::fopen((path + ".part").c_str(), "wb");
  std::fwrite(file.data(), 1, file.size(), out);
  std::fclose(out);
  std::rename((path + ".part").c_str(), path.c_str());
}

struct Bench {
  runtime::Runtime rt{runtime::RuntimeSettings{}};
  store::CardfileHandle handle;
  std::vector<uint8_t> original;  // the table entries as made

  Bench() {
    const std::string dir = benchDir();
    std::system(("mkdir -p '" + dir + "'").c_str());
    const uint32_t count = benchCards();
    const std::string path = dir + "/BENCH" + std::to_string(count) + ".TYF";
    if (!platform::fileExists(path)) generate(path, dir + "/cards" + std::to_string(count) + ".csv", count);
    // Sorted in a copy, so that the file made stays as it is.
    const std::string work = dir + "/WORK.TYF";
    std::system(("cp '" + path + "' '" + work + "'").c_str());
    if (store::OpenCardfile(store::OpenMode::kOpenWithDesign, handle, work, rt.arena(), platform::kNoRef) !=
        store::OpenResult::kSuccess) {
      std::fprintf(stderr, "cannot open %s\n", work.c_str());
      std::exit(1);
    }
    original.resize(size_t(handle.cardCount()) * store::kEntrySize);
    store::readTableEntries(handle, 0, handle.cardCount(), original);
  }
  ~Bench() { store::closeUnchecked(handle); }
};

Bench& bench() {
  static Bench b;
  return b;
}

// Arguments: the number of keys (Last; Last and First), and the memory left
// free in MiB (0: all the arena has).
void BM_SortCardfile(benchmark::State& state) {
  Bench& b = bench();
  const std::vector<std::string> keys =
      state.range(0) == 1 ? std::vector<std::string>{"Last"} : std::vector<std::string>{"Last", "First"};
  const std::vector<uint8_t> keyList = shell::makeKeyList(keys);
  platform::Arena& arena = b.rt.arena();
  shell::SortStats stats;
  for (auto _ : state) {
    state.PauseTiming();
    store::writeTableEntries(b.handle, 0, b.original);
    const uint32_t keep = uint32_t(state.range(1)) << 16;  // paragraphs
    const uint32_t free = arena.largestFreeParagraphs();
    const platform::ArenaRef filler = keep && keep < free ? arena.allocate(free - keep) : platform::kNoRef;
    state.ResumeTiming();
    const shell::SortResult result = shell::SortCardfile(b.handle, keyList, 1, &stats);
    state.PauseTiming();
    arena.free(filler);
    if (result != shell::SortResult::kSorted) state.SkipWithError("the sort failed");
    state.ResumeTiming();
  }
  state.counters["cards"] = double(b.handle.cardCount());
  state.counters["runs"] = stats.runs;
  state.counters["passes"] = stats.mergePasses;
}
BENCHMARK(BM_SortCardfile)
    ->ArgNames({"keys", "freeMiB"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 8})
    ->Args({2, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

// Find a Card on a large cardfile: one search whose only match is the last
// card, beside reading the same file once. tests/bench/find_compare.sh sets
// these beside `cat` and an sqlite3 LIKE query over the same data.
//
// TV_FIND_BENCH_DIR (default /tmp/tv-find-bench) holds the cardfile, made on
// the first run and reused; TV_FIND_BENCH_CARDS (default 1000000) its size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cards/card_builder.h"
#include "platform/files.h"
#include "runtime/runtime.h"
#include "shell/find_card.h"
#include "shell/find_card_copy.h"
#include "shell/find_card_search.h"
#include "store/cardfile.h"
#include "tests/bench/bench_settings.h"

namespace {

using namespace tv;

// Written in lower case while nameOf() writes "Zebulon", so the benchmarks succeed only when the
// search takes no notice of letter case. None of the surnames or cities contains it.
const char* kNeedle = "zebulon";

std::string benchDir() { return bench::settingText("TV_FIND_BENCH_DIR", "/tmp/tv-find-bench"); }
uint32_t benchCards() { return bench::settingCount("TV_FIND_BENCH_CARDS", 1000000); }

// About 100 bytes a card: two texts, numbers, boxes, a picture number.
std::vector<uint8_t> benchDesign() {
  // The order of the objects matters: generate() fills them by index (0 Name, 1 City, 2 Number),
  // and Bench() writes the needle into object 0.
  cards::CardBuilder b("Bench Card");
  b.at(2, 2).size(70, 12);
  b.text("Name", 39).at(1, 1);
  b.text("City", 29).at(1, 2);
  b.object(cards::ObjectKind::LongNumber, "Number").at(1, 3).size(10, 1);
  b.object(cards::ObjectKind::ShortNumber, "Small").at(1, 4).size(6, 1);
  b.object(cards::ObjectKind::DecimalNumber, "Amount").at(1, 5).size(12, 1);
  b.checkBoxes("Flags", 8, true).at(1, 6);
  b.object(cards::ObjectKind::Picture, "Photo").at(40, 3).size(8, 4);
  b.text("Code", 10).at(1, 8);
  return cards::buildOrDie(b);
}

// Only the last index gets the first name the needle matches. With 1000000 cards, card 0 is
// "Person Jones 0" and card 999999 is "Zebulon Roberts 999999" (999999 % 8 = 7). The longest
// possible result has 26 letters, which fits both buf and the 39 of the Name object.
std::string nameOf(uint32_t i, uint32_t count) {
  static const char* kSurnames[] = {"Jones", "Smith", "Brown", "Taylor", "Wilson", "Evans", "Thomas", "Roberts"};
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s %s %u", i + 1 == count ? "Zebulon" : "Person", kSurnames[i % 8], i);
  return buf;
}
std::string cityOf(uint32_t i) {
  // The city changes after every eight cards while the surname changes with each, so 64 cards in a
  // row hold every pair once. Card 9 is a Smith (9 % 8 = 1) in York (9 / 8 = 1).
  static const char* kCities[] = {"Leeds", "York", "Bath", "Ely", "Wells", "Derby", "Truro", "Ripon"};
  return kCities[(i / 8) % 8];
}

// Built once and shared by the benchmarks of this file, so each has to set the current card itself
// before it searches. rt comes first among the members because the handles and the two references
// depend on its arena: it is made before them and destroyed after them.
struct Bench {
  runtime::Runtime rt{runtime::RuntimeSettings{}};
  store::CardfileHandle handle;
  platform::ArenaRef design = platform::kNoRef, search = platform::kNoRef;
  std::string path;
  uint64_t fileBytes = 0;

  Bench() {
    const std::string dir = benchDir();
    std::system(("mkdir -p '" + dir + "'").c_str());
    const uint32_t count = benchCards();
    // The count is part of the name, so files of different sizes lie side by side and a changed
    // setting never picks up a file of another size.
    path = dir + "/BENCH" + std::to_string(count) + ".TYF";
    auto bytes = benchDesign();
    // The design has to be in the arena before generate() runs, which creates the cardfile from
    // it; the opening below takes the same reference.
    design = cards::copyCardToArena(rt.arena(), bytes);
    // The file is reused on its name alone. After a change to benchDesign(), nameOf() or cityOf(),
    // delete the old one, or the searches still run over the old cards.
    if (!platform::fileExists(path)) generate(count);
    if (store::OpenCardfile(store::OpenMode::kOpenMatching, handle, path, rt.arena(), design) !=
        store::OpenResult::kSuccess) {
      std::fprintf(stderr, "cannot open %s\n", path.c_str());
      std::exit(1);
    }
    platform::FileHandle f;
    platform::openFile(path, platform::FileMode::Read, f);
    platform::fileSize(f, fileBytes);
    platform::closeFile(f);

    std::vector<uint8_t> indirect = cards::buildOrDie(cards::CardBuilder("Search Card").indirect());
    search = cards::copyCardToArena(rt.arena(), indirect);
    // This has to come before followIndirect(), which goes through the indirect search card to the
    // copy that holds the values to look for.
    shell::makeSearchCopy(rt, search, design);
    cards::Card copy = cards::followIndirect(rt.arena(), cards::cardInArena(rt.arena(), search));
    // Clearing every value leaves Name as the one object with something to look for, and it
    // supplies the zero after the needle, as the memcpy below copies just its seven letters.
    std::memset(copy.valueArea().data(), 0, copy.valueArea().size());
    auto name = copy.valueOf(copy.object(0));
    std::memcpy(name.data(), kNeedle, std::strlen(kNeedle));
  }
  ~Bench() {
    // The shuffled copy is open only if its benchmark ran. Both handles are closed here in the
    // body, while rt and its arena still exist.
    if (shuffled.isOpen()) store::closeUnchecked(shuffled);
    store::closeUnchecked(handle);
  }

  // A copy of the cardfile whose table lists the cards in a fixed random
  // order (as after a sort), the matching card still last.
  store::CardfileHandle shuffled;
  uint32_t shuffledLastOffset = 0;
  // Makes the copy on the first call and returns at once on later ones. The new order is written
  // to the copy alone, so the cardfile the other benchmarks read keeps its order.
  bool openShuffled() {
    if (shuffled.isOpen()) return true;
    const std::string copy = benchDir() + "/SHUFFLED.TYF";
    std::system(("cp '" + path + "' '" + copy + "'").c_str());
    if (store::OpenCardfile(store::OpenMode::kOpenMatching, shuffled, copy, rt.arena(), design) !=
        store::OpenResult::kSuccess)
      return false;
    const uint32_t n = shuffled.cardCount();
    std::vector<uint8_t> entries(size_t(n) * store::kEntrySize);
    store::readTableEntries(shuffled, 0, n, entries);
    // A fixed seed gives the same order in every run, so the figures of two runs can be compared.
    uint64_t seed = 12345;
    // A Fisher-Yates shuffle that starts at n - 2 and so never touches entry n - 1, the matching
    // card. With five cards, i runs through 3, 2 and 1, and entry 4 stays where it is.
    for (uint32_t i = n - 2; i > 0; --i) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      // The upper bits are taken because the low bits of such a generator repeat after a short
      // period. j may equal i, which leaves that entry in place.
      const uint32_t j = uint32_t((seed >> 33) % (i + 1));
      // The 12 is the length of a table entry and has to agree with store::kEntrySize, by which
      // the buffer was sized.
      std::swap_ranges(entries.begin() + size_t(i) * 12, entries.begin() + size_t(i) * 12 + 12,
                       entries.begin() + size_t(j) * 12);
    }
    store::writeTableEntries(shuffled, 0, entries);
    // An entry begins with the offset of its record in the file, in four little-endian bytes. The
    // benchmark compares this with where the search stopped.
    shuffledLastOffset = loadLE<uint32_t>(entries.data() + size_t(n - 1) * 12);
    return true;
  }

  void generate(uint32_t count) {
    std::fprintf(stderr, "making %u cards in %s ...\n", count, path.c_str());
    // The cards go into a .part file that gets its real name only after the last one, so a run
    // broken off halfway leaves nothing that the next run would take for a finished cardfile.
    const std::string tmp = path + ".part";
    if (store::OpenCardfile(store::OpenMode::kCreateReplace, handle, tmp, rt.arena(), design) !=
        store::OpenResult::kSuccess)
      std::exit(1);
    FILE* csv = std::fopen((benchDir() + "/cards" + std::to_string(count) + ".csv").c_str(), "w");
    cards::Card d = cards::cardInArena(rt.arena(), design);
    for (uint32_t i = 0; i < count; ++i) {
      std::span<uint8_t> values = handle.valueArea();
      std::memset(values.data(), 0, values.size());
      const std::string name = nameOf(i, count), city = cityOf(i);
      std::memcpy(d.valueOf(d.object(0)).data(), name.data(), name.size());
      std::memcpy(d.valueOf(d.object(1)).data(), city.data(), city.size());
      storeLE<int32_t>(d.valueOf(d.object(2)).data(), int32_t(i));
      std::memcpy(handle.valueArea().data(), d.valueArea().data(), values.size());
      // Going to the end before each insertion keeps the cards in the order of i, which is what
      // makes the Zebulon card the last.
      store::MoveToCard(handle, store::MoveMode::kEnd);
      if (store::InsertCard(handle) != store::CardResult::kSuccess) std::exit(1);
      std::fprintf(csv, "%s,%s,%u\n", name.c_str(), city.c_str(), i);
    }
    std::fclose(csv);
    // Closed before the renaming, and also because Bench() opens the finished file with this same
    // handle.
    store::closeUnchecked(handle);
    platform::renameFile(tmp, path);
  }
};

Bench& bench() {
  // Made on the first call, which the benchmarks place before their timed loops, so making and
  // opening the cardfile is not timed.
  static Bench b;
  return b;
}

void BM_FindMatchingOnlyTheLastCard(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) {
    // The search starts from the current card, and the pass before ended on the last one.
    store::MoveToCard(b.handle, store::MoveMode::kFirst);
    int32_t found = 0;
    uint8_t r = shell::searchCardfile(b.rt, b.handle, b.search, shell::SearchMode::kFromCurrent, found);
    // Card numbers count from 1, so the last card's number equals the card count. The check keeps
    // a search that stopped early from passing as a fast one.
    if (r != shell::kSearchFound || uint32_t(found) != b.handle.cardCount()) state.SkipWithError("wrong card found");
    benchmark::DoNotOptimize(found);
  }
  // Each pass counts as the whole file, which gives a rate to set beside that of
  // BM_ReadCardfileOnce.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.fileBytes));
  state.counters["cards"] = b.handle.cardCount();
}
BENCHMARK(BM_FindMatchingOnlyTheLastCard)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same with letters matching with or without accents: every accented
// form of the first letter is looked for too.
void BM_FindMatchingOnlyTheLastCardFoldingAccents(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) {
    store::MoveToCard(b.handle, store::MoveMode::kFirst);
    int32_t found = 0;
    // The final true is the one difference from the benchmark above, so the gap between the two
    // figures is the cost of the folding.
    uint8_t r = shell::searchCardfile(b.rt, b.handle, b.search, shell::SearchMode::kFromCurrent, found, true);
    if (r != shell::kSearchFound || uint32_t(found) != b.handle.cardCount()) state.SkipWithError("wrong card found");
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.fileBytes));
  state.counters["cards"] = b.handle.cardCount();
}
BENCHMARK(BM_FindMatchingOnlyTheLastCardFoldingAccents)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same cards after a sort put them in another order: the table lists the
// records in no order of the file, and the last card's record lies anywhere.
void BM_FindInShuffledCardfile(benchmark::State& state) {
  Bench& b = bench();
  // Copying and shuffling happen here, outside the timed loop.
  if (!b.openShuffled()) {
    state.SkipWithError("cannot open the shuffled copy");
    return;
  }
  store::CardfileHandle& shuffled = b.shuffled;
  for (auto _ : state) {
    store::MoveToCard(shuffled, store::MoveMode::kFirst);
    int32_t found = 0;
    uint8_t r = shell::searchCardfile(b.rt, shuffled, b.search, shell::SearchMode::kFromCurrent, found);
    // The record offset is checked here, so the search must have stopped at the very record that
    // the last table entry names.
    if (r != shell::kSearchFound || shuffled.currentRecordOffset != b.shuffledLastOffset)
      state.SkipWithError("wrong card found");
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.fileBytes));
}
BENCHMARK(BM_FindInShuffledCardfile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same cardfile read once from start to end, as `cat` does.
void BM_ReadCardfileOnce(benchmark::State& state) {
  Bench& b = bench();
  std::vector<uint8_t> buffer(size_t(1) << 17);
  for (auto _ : state) {
    platform::FileHandle f;
    // Opening and closing are part of each timed pass.
    platform::openFile(b.path, platform::FileMode::Read, f);
    uint64_t at = 0;
    for (;;) {
      platform::IoResult r = platform::readAt(f, at, buffer);
      if (!r.ok() || r.bytes == 0) break;
      // A read may bring less than the 128 KiB buffer holds, so the position moves on by the bytes
      // that came.
      at += r.bytes;
    }
    platform::closeFile(f);
    benchmark::DoNotOptimize(at);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.fileBytes));
}
BENCHMARK(BM_ReadCardfileOnce)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

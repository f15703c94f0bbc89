// Building the chooser's list: read a folder, keep the entries sorted by
// insertion in the work buffer. Measured for a folder larger than the
// largest buffer the program lends (512 paragraphs, 546 entries).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialogs/file_chooser_list.h"

namespace {

namespace fs = std::filesystem;

class Folder {
 public:
  explicit Folder(int files) {
    std::string tmpl = (fs::temp_directory_path() / "tv-bench-XXXXXX").string();
    root_ = mkdtemp(tmpl.data());
    // Names in falling order: every insertion lands at the front, the worst case.
    for (int i = files; i > 0; --i) std::ofstream(root_ + "/card" + std::to_string(100000 + i) + ".tyf");
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const std::string& root() const { return root_; }

 private:
  std::string root_;
};

void BM_BuildChooserList(benchmark::State& state) {
  Folder folder(int(state.range(0)));
  std::vector<uint8_t> work(size_t(state.range(1)) * 16);
  for (auto _ : state) {
    tv::dialogs::ChooserList list(work);
    auto r = tv::dialogs::buildChooserList(list, folder.root(), "*.tyf", tv::dialogs::kCardfileTag);
    benchmark::DoNotOptimize(r);
    state.counters["entries"] = list.count();
  }
}
BENCHMARK(BM_BuildChooserList)->Args({100, 512})->Args({2000, 512})->Args({2000, 256})->Unit(benchmark::kMicrosecond);

}  // namespace

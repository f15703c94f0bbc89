// Full-screen redraws: clear, text in every cell, and presenting the frame
// headless (which encodes nothing unless asked).
#include <benchmark/benchmark.h>

#include <string>

#include "driver/screen.h"
#include "frontends/headless.h"

namespace {

using tv::driver::Screen;

void fullRedraw(Screen& s, int rows, int pass) {
  s.clearCells({0, 0, rows - 1, 79});
  std::string line(80, ' ');
  for (int r = 0; r < rows; ++r) {
    // The pass number shifts every cell's character by one, so successive frames differ
    // everywhere. Codes run from 32 to 231: row 2, column 39 of pass 0 gets 231, and column 40
    // starts again at 32.
    for (int c = 0; c < 80; ++c) line[size_t(c)] = char(32 + (r * 80 + c + pass) % 200);
    s.drawText(r, 0, line);
  }
}

void BM_FullRedrawAndPresent(benchmark::State& state) {
  int rows = int(state.range(0));
  Screen s({rows, state.range(1) == 1});
  tv::frontends::HeadlessPresenter presenter({}, "", "");
  s.setPresenter(&presenter);
  int pass = 0;
  for (auto _ : state) {
    fullRedraw(s, rows, pass++);
    s.present();
    benchmark::DoNotOptimize(s.frame().pixels[0]);
  }
  state.SetItemsProcessed(state.iterations() * rows * 80);  // cells drawn
}
BENCHMARK(BM_FullRedrawAndPresent)->Args({25, 4})->Args({60, 4})->Args({25, 1});

void BM_WindowSaveRestore(benchmark::State& state) {
  Screen s;
  // Sized for the window below, whose inclusive corners span 60 columns (10 to 69) and 12 rows (6
  // to 17); the two must change together.
  std::vector<uint8_t> area(s.saveBytesFor(60, 12));
  s.setSaveArea(area);
  for (auto _ : state) {
    s.openWindow({6, 10, 17, 69});
    s.closeWindow({6, 10, 17, 69});
  }
}
BENCHMARK(BM_WindowSaveRestore);

void BM_TextDump(benchmark::State& state) {
  Screen s;
  fullRedraw(s, 25, 0);
  // The screen is filled once before the loop, so only the dump is timed.
  for (auto _ : state) benchmark::DoNotOptimize(s.textDump());
}
BENCHMARK(BM_TextDump);

void BM_PngEncode(benchmark::State& state) {
  Screen s;
  fullRedraw(s, 25, 0);
  // The time includes writing the file, at the same path on each pass.
  for (auto _ : state) tv::frontends::writePng(s.frame(), "/tmp/tv_bench_screen.png");
}
BENCHMARK(BM_PngEncode);

}  // namespace

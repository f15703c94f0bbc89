// Pictures: a full-width picture drawn by put-image and by the converting
// put-image, a tall one clipped to a small box, and a .PCT rectangle cut
// from a file.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "dialogs/picture_format.h"
#include "dialogs/pictures.h"
#include "driver/screen.h"
#include "platform/arena.h"

namespace {

using namespace tv;

std::vector<uint8_t> pictureData(uint16_t lines, uint16_t width, uint8_t planes) {
  std::vector<uint8_t> d(size_t(dialogs::pictureDataBytes(lines, width, planes)));
  for (size_t i = 0; i < d.size(); ++i) d[i] = uint8_t(i * 37);
  storeLE<uint16_t>(&d[0], lines);
  storeLE<uint16_t>(&d[2], width);
  d[4] = planes;
  return d;
}

// Arguments: planes of the picture, planes of the screen.
void BM_DrawFullWidthPicture(benchmark::State& state) {
  driver::Screen s({25, state.range(1) == 1});
  const std::vector<uint8_t> data = pictureData(200, 640, uint8_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(dialogs::drawPictureData(s, 0, 0, data));
  state.SetItemsProcessed(state.iterations() * 640 * 200);  // pixels
}
BENCHMARK(BM_DrawFullWidthPicture)->Args({4, 4})->Args({1, 4})->Args({4, 1});

// A tall picture clipped to a 64 x 64 box costs the box, not the picture.
void BM_DrawTallPictureClipped(benchmark::State& state) {
  driver::Screen s;
  const std::vector<uint8_t> data = pictureData(3000, 640, 1);
  s.setClip({100, 100, 163, 163});
  for (auto _ : state) benchmark::DoNotOptimize(dialogs::drawPictureData(s, 100, 100, data));
  state.SetItemsProcessed(state.iterations() * 64 * 64);
}
BENCHMARK(BM_DrawTallPictureClipped);

void BM_CutPctRectangle(benchmark::State& state) {
  char name[] = "/tmp/tv-bench-pct-XXXXXX";
  const int fd = mkstemp(name);
  const int lines = 2000;
  std::vector<uint8_t> pct(dialogs::kPctHeaderBytes + 4 * size_t(lines) * 80, 0x5A);
  pct[0] = 0;
  storeLE<uint16_t>(&pct[1], uint16_t(lines));
  storeLE<uint16_t>(&pct[3], 640);
  pct[5] = 4;
  if (write(fd, pct.data(), pct.size()) != ssize_t(pct.size())) state.SkipWithError("cannot write");
  platform::Arena arena(size_t(16) << 20);
  const dialogs::PctFile header{uint16_t(lines), 4};
  for (auto _ : state) {
    const platform::ArenaRef block = dialogs::cutPct(arena, fd, header, {0, 500, 319, 699});
    benchmark::DoNotOptimize(block);
    arena.free(block);
  }
  state.SetBytesProcessed(state.iterations() * 4 * 200 * 40);
  close(fd);
  unlink(name);
}
BENCHMARK(BM_CutPctRectangle);

}  // namespace

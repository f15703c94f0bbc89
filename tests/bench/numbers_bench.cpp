// Throughput of the number text conversions: FormatNumber and ReadNumber
// over doubles of every magnitude and over money amounts.
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "cards/numbers.h"

namespace {

using namespace tv::cards;

// Times turning doubles and integers into text and reading such text back. The inputs are made
// before the timed loops from fixed seeds, so runs can be compared. Each loop goes round 4096
// values with i++ & 4095, which works because 4096 is a power of two: index 4096 becomes 0. The
// reading benchmarks take their texts from formatDouble, so they parse just what the formatter
// writes.
std::vector<double> randomDoubles(size_t n) {
  std::mt19937_64 rng(1);
  std::vector<double> v;
  while (v.size() < n) {
    // Random bits spread the values over the exponents, where a uniform range would give mostly
    // large numbers. About one pattern in 2048 is an infinity or NaN and is drawn again.
    double x = std::bit_cast<double>(rng());
    if (std::isfinite(x)) v.push_back(x);
  }
  return v;
}

std::vector<double> moneyAmounts(size_t n) {
  std::mt19937_64 rng(2);
  // Whole cents, both ends included, so the amounts run from -100,000.00 to 100,000.00: 1234567
  // becomes 12345.67.
  std::uniform_int_distribution<int64_t> cents(-10'000'000, 10'000'000);
  std::vector<double> v(n);
  for (double& x : v) x = double(cents(rng)) / 100.0;
  return v;
}

void BM_FormatDouble(benchmark::State& state) {
  const auto values = randomDoubles(4096);
  size_t i = 0;
  for (auto _ : state) {
    std::string s = formatDouble(values[i++ & 4095], conversion::kPlain);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatDouble);

void BM_FormatMoney(benchmark::State& state) {
  const auto values = moneyAmounts(4096);
  size_t i = 0;
  for (auto _ : state) {
    std::string s = formatDouble(values[i++ & 4095], conversion::kDollar | conversion::kCommas);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatMoney);

void BM_FormatInteger(benchmark::State& state) {
  std::mt19937 rng(3);
  std::vector<int32_t> values(4096);
  // The cast makes the upper half of the 32-bit draws negative, so minus signs are covered too.
  for (int32_t& v : values) v = int32_t(rng());
  size_t i = 0;
  for (auto _ : state) {
    std::string s = formatInteger(values[i++ & 4095], conversion::kPlain | conversion::kCommas, 1);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatInteger);

std::vector<std::string> texts(const std::vector<double>& values, uint8_t flags) {
  std::vector<std::string> t;
  for (double v : values) t.push_back(formatDouble(v, flags));
  return t;
}

void BM_ReadDouble(benchmark::State& state) {
  const auto t = texts(randomDoubles(4096), conversion::kPlain);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(readDouble(t[i++ & 4095]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadDouble);

void BM_ReadMoney(benchmark::State& state) {
  const auto t = texts(moneyAmounts(4096), conversion::kDollar | conversion::kCommas);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(readDouble(t[i++ & 4095]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadMoney);

}  // namespace

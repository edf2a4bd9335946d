// Text search in a DString against the C library's memmem and std::string::find, and the
// case-insensitive search against strcasestr, on 1 MiB of mixed-case words whose only match is at
// the end, so every search reads the whole text.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

#include "strings/dstring.h"

namespace {

constexpr size_t kTextSize = 1 << 20;
constexpr char kNeedle[] = "qUarTzitE";       // as it occurs in the text
constexpr char kUpperNeedle[] = "QUARTZITE";  // as the case-insensitive search is given it

const std::string& Text() {
  static const std::string text = [] {
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> letter(0, 25), wordLength(1, 9), upper(0, 3);
    std::string t;
    while (t.size() < kTextSize - sizeof kNeedle) {
      for (int n = wordLength(rng); n > 0; --n) {
        t += static_cast<char>((upper(rng) == 0 ? 'A' : 'a') + letter(rng));
      }
      t += ' ';
    }
    t.resize(kTextSize - (sizeof kNeedle - 1), ' ');
    return t + kNeedle;
  }();
  return text;
}

void Finish(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kTextSize));
}

void FindOurs(benchmark::State& state) {
  DString s(Text().c_str());
  for (auto _ : state) benchmark::DoNotOptimize(s.Find(kNeedle));
  Finish(state);
}

void FindMemmem(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) {
    benchmark::DoNotOptimize(memmem(text.data(), text.size(), kNeedle, sizeof kNeedle - 1));
  }
  Finish(state);
}

void FindStd(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) benchmark::DoNotOptimize(text.find(kNeedle));
  Finish(state);
}

void FindExNoCaseOurs(benchmark::State& state) {
  DString s(Text().c_str());
  for (auto _ : state) benchmark::DoNotOptimize(s.FindEx(kUpperNeedle, 0, false, true, false));
  Finish(state);
}

void FindStrcasestr(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) benchmark::DoNotOptimize(strcasestr(text.c_str(), kUpperNeedle));
  Finish(state);
}

}  // namespace

BENCHMARK(FindOurs)->Name("find/1MiB/ours");
BENCHMARK(FindMemmem)->Name("find/1MiB/memmem");
BENCHMARK(FindStd)->Name("find/1MiB/std");
BENCHMARK(FindExNoCaseOurs)->Name("findex_nocase/1MiB/ours");
BENCHMARK(FindMemmem)->Name("findex_nocase/1MiB/memmem");
BENCHMARK(FindStrcasestr)->Name("findex_nocase/1MiB/strcasestr");

BENCHMARK_MAIN();

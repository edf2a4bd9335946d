// SearchText against memmem and the standard library's Boyer-Moore and Boyer-Moore-Horspool
// searchers: 1 MiB of random lower-case letters whose only match of the needle is at its very end,
// so every search reads the whole text. Each iteration builds its searcher, as SearchText does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "strings/dstring.h"
#include "text/skip_table_search.h"

namespace {

constexpr size_t kTextSize = 1 << 20;

struct Haystack {
  std::string text;
  std::string needle;
  DString string;
};

const Haystack& HaystackFor(size_t needleSize) {
  static Haystack haystacks[2];
  Haystack& h = haystacks[needleSize == 16 ? 0 : 1];
  if (h.text.empty()) {
    std::mt19937 random(static_cast<uint32_t>(needleSize));
    std::uniform_int_distribution<int> letter('a', 'z');
    auto draw = [&](size_t n) {
      std::string s(n, ' ');
      for (char& c : s) c = static_cast<char>(letter(random));
      return s;
    };
    h.needle = draw(needleSize);
    h.text = draw(kTextSize - needleSize);
    // No earlier match: the drawn text is searched once and any stray occurrence broken up.
    for (size_t at = h.text.find(h.needle); at != std::string::npos; at = h.text.find(h.needle)) {
      h.text[at] = h.needle[0] == 'a' ? 'b' : 'a';
    }
    h.text += h.needle;
    h.string = DString(h.text.c_str());
  }
  return h;
}

void Report(benchmark::State& state, bool found) {
  if (!found) state.SkipWithError("the needle was not found at the end");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kTextSize));
}

void SearchOurs(benchmark::State& state, size_t needleSize) {
  const Haystack& h = HaystackFor(needleSize);
  int32_t at = 0;
  for (auto _ : state) {
    at = SearchText(h.string, h.needle.c_str());
    benchmark::DoNotOptimize(at);
  }
  Report(state, at == static_cast<int32_t>(kTextSize - needleSize));
}

void SearchMemmem(benchmark::State& state, size_t needleSize) {
  const Haystack& h = HaystackFor(needleSize);
  const void* at = nullptr;
  for (auto _ : state) {
    at = memmem(h.text.data(), h.text.size(), h.needle.data(), h.needle.size());
    benchmark::DoNotOptimize(at);
  }
  Report(state, at == h.text.data() + kTextSize - needleSize);
}

template <class Searcher>
void SearchStd(benchmark::State& state, size_t needleSize) {
  const Haystack& h = HaystackFor(needleSize);
  std::string::const_iterator at;
  for (auto _ : state) {
    Searcher searcher(h.needle.begin(), h.needle.end());
    at = std::search(h.text.begin(), h.text.end(), searcher);
    benchmark::DoNotOptimize(at);
  }
  Report(state, at == h.text.end() - static_cast<long>(needleSize));
}

void SearchStdBm(benchmark::State& state, size_t needleSize) {
  SearchStd<std::boyer_moore_searcher<std::string::const_iterator>>(state, needleSize);
}

void SearchStdBmh(benchmark::State& state, size_t needleSize) {
  SearchStd<std::boyer_moore_horspool_searcher<std::string::const_iterator>>(state, needleSize);
}

}  // namespace

BENCHMARK_CAPTURE(SearchOurs, 16, 16)->Name("search/needle16/ours");
BENCHMARK_CAPTURE(SearchMemmem, 16, 16)->Name("search/needle16/memmem");
BENCHMARK_CAPTURE(SearchStdBm, 16, 16)->Name("search/needle16/std_bm");
BENCHMARK_CAPTURE(SearchStdBmh, 16, 16)->Name("search/needle16/std_bmh");
BENCHMARK_CAPTURE(SearchOurs, 64, 64)->Name("search/needle64/ours");
BENCHMARK_CAPTURE(SearchMemmem, 64, 64)->Name("search/needle64/memmem");
BENCHMARK_CAPTURE(SearchStdBm, 64, 64)->Name("search/needle64/std_bm");
BENCHMARK_CAPTURE(SearchStdBmh, 64, 64)->Name("search/needle64/std_bmh");

BENCHMARK_MAIN();

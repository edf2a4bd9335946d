// SearchText against memmem and the standard library's Boyer-Moore searchers on English-like text
// of 16 bytes to 64 KiB, whose only match of the needle is at its very end, so every search reads
// the whole text; each iteration builds its searcher, as SearchText does. Also the time to build
// the tables for a 64 KiB pattern of one letter, the worst case of a naive construction.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "strings/dstring.h"
#include "text/skip_table_search.h"

namespace {

struct Haystack {
  std::string text;
  std::string needle;
  DString string;
};

// Words drawn from a small vocabulary with English-like frequencies, separated by spaces, with
// the needle (the text's last bytes) broken up wherever it occurs earlier.
const Haystack& HaystackOf(size_t size) {
  static std::map<size_t, Haystack> haystacks;
  Haystack& h = haystacks[size];
  if (!h.text.empty()) return h;
  static const char* const kWords[] = {
      "the",   "of",    "and",   "to",     "a",      "in",     "is",     "that", "for",
      "it",    "as",    "was",   "with",   "be",     "by",     "on",     "not",  "he",
      "this",  "are",   "or",    "his",    "from",   "at",     "which",  "but",  "have",
      "an",    "had",   "they",  "you",    "were",   "their",  "one",    "all",  "we",
      "route", "north", "map",   "signal", "street", "bridge", "turn",   "left", "right",
      "river", "miles", "along", "before", "after",  "within", "toward", "road", "station"};
  std::mt19937 random(static_cast<uint32_t>(size));
  // Earlier words are drawn more often.
  std::geometric_distribution<size_t> rank(0.08);
  const size_t needleSize = std::min<size_t>(size, 12);
  const size_t wordCount = sizeof kWords / sizeof kWords[0];
  std::string text;
  while (text.size() < size) {
    text += kWords[rank(random) % wordCount];
    text += ' ';
  }
  text.resize(size);
  h.needle = "rivers bend ";
  h.needle.resize(needleSize);
  std::string front = text.substr(0, size - needleSize);
  for (size_t at = front.find(h.needle); at != std::string::npos; at = front.find(h.needle)) {
    front[at] = '#';
  }
  h.text = front + h.needle;
  // A stray occurrence may still straddle the border; the first match must be the last bytes.
  for (size_t at = h.text.find(h.needle); at + needleSize < size; at = h.text.find(h.needle)) {
    h.text[at] = '#';
  }
  h.string = DString(h.text.c_str());
  return h;
}

void Report(benchmark::State& state, size_t size, bool found) {
  if (!found) state.SkipWithError("the needle was not found at the end");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}

void SearchOurs(benchmark::State& state, size_t size) {
  const Haystack& h = HaystackOf(size);
  int32_t at = 0;
  for (auto _ : state) {
    at = SearchText(h.string, h.needle.c_str());
    benchmark::DoNotOptimize(at);
  }
  Report(state, size, at == static_cast<int32_t>(size - h.needle.size()));
}

void SearchMemmem(benchmark::State& state, size_t size) {
  const Haystack& h = HaystackOf(size);
  const void* at = nullptr;
  for (auto _ : state) {
    at = memmem(h.text.data(), h.text.size(), h.needle.data(), h.needle.size());
    benchmark::DoNotOptimize(at);
  }
  Report(state, size, at == h.text.data() + size - h.needle.size());
}

template <class Searcher>
void SearchStd(benchmark::State& state, size_t size) {
  const Haystack& h = HaystackOf(size);
  std::string::const_iterator at;
  for (auto _ : state) {
    Searcher searcher(h.needle.begin(), h.needle.end());
    at = std::search(h.text.begin(), h.text.end(), searcher);
    benchmark::DoNotOptimize(at);
  }
  Report(state, size, at == h.text.end() - static_cast<long>(h.needle.size()));
}

void SearchStdBm(benchmark::State& state, size_t size) {
  SearchStd<std::boyer_moore_searcher<std::string::const_iterator>>(state, size);
}

void SearchStdBmh(benchmark::State& state, size_t size) {
  SearchStd<std::boyer_moore_horspool_searcher<std::string::const_iterator>>(state, size);
}

void BuildPeriodic(benchmark::State& state) {
  const std::string pattern(64 * 1024, 'a');
  for (auto _ : state) {
    TBoyerMoore search(pattern.c_str());
    benchmark::DoNotOptimize(search.GoodSuffix());
  }
}

void RegisterSearches() {
  struct Size {
    const char* name;
    size_t bytes;
  };
  for (Size size : {Size{"16B", 16}, Size{"256B", 256}, Size{"4KiB", 4096}, Size{"64KiB", 65536}}) {
    std::string prefix = std::string("search/") + size.name + "/";
    benchmark::RegisterBenchmark((prefix + "ours").c_str(), SearchOurs, size.bytes);
    benchmark::RegisterBenchmark((prefix + "memmem").c_str(), SearchMemmem, size.bytes);
    benchmark::RegisterBenchmark((prefix + "std_bm").c_str(), SearchStdBm, size.bytes);
    benchmark::RegisterBenchmark((prefix + "std_bmh").c_str(), SearchStdBmh, size.bytes);
  }
}

const bool kRegistered = (RegisterSearches(), true);

}  // namespace

BENCHMARK(BuildPeriodic)->Name("search_build/periodic_64KiB/ours")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

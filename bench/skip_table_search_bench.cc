// SearchText against memmem and the standard library's Boyer-Moore searchers on English-like text
// of 16 bytes to 64 KiB, and against memmem on real Latin and Cyrillic text of 4 KiB and 64 KiB
// (the benchmark corpora), whose only match of the needle is at its very end, so every search
// reads the whole text; each iteration builds its searcher, as SearchText does. Also the time to
// build the tables for a 64 KiB pattern of one letter, the worst case of a naive construction.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "bench/corpora/corpora.h"
#include "strings/dstring.h"
#include "text/skip_table_search.h"

namespace {

struct Haystack {
  std::string text;
  std::string needle;
  DString string;
};

// The needle `needle` put at the end of `text`, cut to `size`, and broken up wherever it occurs
// earlier.
void PlaceNeedle(Haystack& h, std::string text, size_t size) {
  const size_t needleSize = h.needle.size();
  text.resize(size);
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
}

// The corpus's texts one after another, with the needle the last 12 bytes (from the start of a
// character) of the text they make; empty when the corpus is not installed.
const Haystack& CorpusHaystackOf(const std::string& corpus, size_t size) {
  static std::map<std::pair<std::string, size_t>, Haystack> haystacks;
  Haystack& h = haystacks[{corpus, size}];
  if (!h.text.empty()) return h;
  std::string text;
  for (const std::string& piece : CorpusTexts(corpus, size)) text += piece + " ";
  if (text.size() < size) return h;
  size_t start = size - 12;
  while ((static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
  h.needle = text.substr(start, size - start);
  PlaceNeedle(h, text, size);
  return h;
}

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
  h.needle = "rivers bend ";
  h.needle.resize(needleSize);
  PlaceNeedle(h, text, size);
  return h;
}

void Report(benchmark::State& state, size_t size, bool found) {
  if (!found) state.SkipWithError("the needle was not found at the end");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}

// Where a search runs: the vocabulary's text (no corpus) or a corpus's, of `size` bytes.
struct Where {
  std::string corpus;
  size_t size;
};

const Haystack& HaystackOf(const Where& where) {
  return where.corpus.empty() ? HaystackOf(where.size) : CorpusHaystackOf(where.corpus, where.size);
}

void SearchOurs(benchmark::State& state, const Where& where) {
  const Haystack& h = HaystackOf(where);
  const size_t size = where.size;
  if (h.text.empty()) {
    state.SkipWithError("no corpus: the benchmark packages are not installed");
    return;
  }
  int32_t at = 0;
  for (auto _ : state) {
    at = SearchText(h.string, h.needle.c_str());
    benchmark::DoNotOptimize(at);
  }
  Report(state, size, at == static_cast<int32_t>(size - h.needle.size()));
}

void SearchMemmem(benchmark::State& state, const Where& where) {
  const Haystack& h = HaystackOf(where);
  const size_t size = where.size;
  if (h.text.empty()) {
    state.SkipWithError("no corpus: the benchmark packages are not installed");
    return;
  }
  const void* at = nullptr;
  for (auto _ : state) {
    at = memmem(h.text.data(), h.text.size(), h.needle.data(), h.needle.size());
    benchmark::DoNotOptimize(at);
  }
  Report(state, size, at == h.text.data() + size - h.needle.size());
}

template <class Searcher>
void SearchStd(benchmark::State& state, const Where& where) {
  const Haystack& h = HaystackOf(where);
  const size_t size = where.size;
  std::string::const_iterator at;
  for (auto _ : state) {
    Searcher searcher(h.needle.begin(), h.needle.end());
    at = std::search(h.text.begin(), h.text.end(), searcher);
    benchmark::DoNotOptimize(at);
  }
  Report(state, size, at == h.text.end() - static_cast<long>(h.needle.size()));
}

void SearchStdBm(benchmark::State& state, const Where& where) {
  SearchStd<std::boyer_moore_searcher<std::string::const_iterator>>(state, where);
}

void SearchStdBmh(benchmark::State& state, const Where& where) {
  SearchStd<std::boyer_moore_horspool_searcher<std::string::const_iterator>>(state, where);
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
    Where where{"", size.bytes};
    benchmark::RegisterBenchmark((prefix + "ours").c_str(), SearchOurs, where);
    benchmark::RegisterBenchmark((prefix + "memmem").c_str(), SearchMemmem, where);
    benchmark::RegisterBenchmark((prefix + "std_bm").c_str(), SearchStdBm, where);
    benchmark::RegisterBenchmark((prefix + "std_bmh").c_str(), SearchStdBmh, where);
  }
  for (Size size : {Size{"4KiB", 4096}, Size{"64KiB", 65536}}) {
    for (const char* corpus : {"latin", "cyrillic"}) {
      std::string prefix = std::string("search/") + size.name + "_" + corpus + "/";
      Where where{corpus, size.bytes};
      benchmark::RegisterBenchmark((prefix + "ours").c_str(), SearchOurs, where);
      benchmark::RegisterBenchmark((prefix + "memmem").c_str(), SearchMemmem, where);
    }
  }
}

const bool kRegistered = (RegisterSearches(), true);

}  // namespace

BENCHMARK(BuildPeriodic)->Name("search_build/periodic_64KiB/ours")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

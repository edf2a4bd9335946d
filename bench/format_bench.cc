// Format against snprintf and fmt::format_to, parsed at run time and compiled (FMT_COMPILE), on one
// composite format. %a has no peer conversion,
// so the peers write the same two letters as a text padded to five; every implementation computes
// the letters or digits inside its timed loop and writes the same 26 bytes.
#include <benchmark/benchmark.h>
#include <fmt/compile.h>
#include <fmt/format.h>

#include <cstdio>
#include <string_view>

#include "strings/dstring.h"
#include "text/format.h"

namespace {

constexpr int32_t kNumber = -1234567;
constexpr const char* kWord = "route";
constexpr uint32_t kHex = 0xBEEF;
constexpr uint32_t kLetters = 28;

void FormatOurs(benchmark::State& state) {
  DString target;
  int32_t length = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kLetters);
    length = Format(target, "%d %s %08x %5.2a", kNumber, kWord, kHex, kLetters);
    benchmark::DoNotOptimize(target.Text());
  }
  state.SetBytesProcessed(state.iterations() * length);
}

void FormatSnprintf(benchmark::State& state) {
  char buffer[64];
  int length = 0;
  for (auto _ : state) {
    uint32_t value = kLetters;
    benchmark::DoNotOptimize(value);
    char letters[3] = {static_cast<char>('A' + value / 26), static_cast<char>('A' + value % 26), 0};
    length = std::snprintf(buffer, sizeof buffer, "%d %s %08x %5s", kNumber, kWord, kHex, letters);
    benchmark::DoNotOptimize(buffer);
  }
  state.SetBytesProcessed(state.iterations() * length);
}

// fmt writes the same text as the others, its format parsed at run time or at compile time.
template <class Write>
void FormatFmtWith(benchmark::State& state, Write write) {
  char buffer[64];
  long length = 0;
  for (auto _ : state) {
    uint32_t value = kLetters;
    benchmark::DoNotOptimize(value);
    char letters[2] = {static_cast<char>('A' + value / 26), static_cast<char>('A' + value % 26)};
    char* end = write(buffer, std::string_view(letters, 2));
    *end = '\0';
    length = end - buffer;
    benchmark::DoNotOptimize(buffer);
  }
  state.SetBytesProcessed(state.iterations() * length);
}

void FormatFmt(benchmark::State& state) {
  FormatFmtWith(state, [](char* out, std::string_view letters) {
    return fmt::format_to(out, "{} {} {:08x} {:>5}", kNumber, kWord, kHex, letters);
  });
}

void FormatFmtCompiled(benchmark::State& state) {
  FormatFmtWith(state, [](char* out, std::string_view letters) {
    return fmt::format_to(out, FMT_COMPILE("{} {} {:08x} {:>5}"), kNumber, kWord, kHex, letters);
  });
}

}  // namespace

BENCHMARK(FormatOurs)->Name("format/composite/ours");
BENCHMARK(FormatSnprintf)->Name("format/composite/snprintf");
BENCHMARK(FormatFmt)->Name("format/composite/fmt");
BENCHMARK(FormatFmtCompiled)->Name("format/composite/fmt_compiled");

// Appending to a DString against std::string and against the floor its layout sets: with no
// stored length every append measures the text first, so the floor is strlen plus memcpy of the
// same sizes. Also AppendInt against std::to_chars into a buffer.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "strings/dstring.h"

namespace {

constexpr char kPiece[] = "8 bytes!";
constexpr size_t kPieceSize = sizeof kPiece - 1;

// Each iteration appends one 8-byte piece to a text of `size` bytes and cuts it back.
void Append8Ours(benchmark::State& state) {
  auto size = static_cast<int32_t>(state.range(0));
  DString s;
  s.Fill('x', size);
  s.Reserve(size + 64, false);
  char* cut = s.At(size);  // the block no longer moves
  for (auto _ : state) {
    s.AppendText(kPiece);
    *cut = '\0';
    benchmark::DoNotOptimize(s.Text());
  }
  state.SetBytesProcessed(state.iterations() * (size + static_cast<int64_t>(kPieceSize)));
}

void Append8Std(benchmark::State& state) {
  auto size = static_cast<size_t>(state.range(0));
  std::string s(size, 'x');
  s.reserve(size + 64);
  for (auto _ : state) {
    s.append(kPiece, kPieceSize);
    s.resize(size);
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size + kPieceSize));
}

void Append8Floor(benchmark::State& state) {
  auto size = static_cast<size_t>(state.range(0));
  std::vector<char> buffer(size + 64, 'x');
  buffer[size] = '\0';
  char* text = buffer.data();
  for (auto _ : state) {
    benchmark::DoNotOptimize(text);
    size_t length = std::strlen(text);
    std::memcpy(text + length, kPiece, kPieceSize + 1);
    text[size] = '\0';
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size + kPieceSize));
}

std::vector<int32_t> RandomInts() {
  std::mt19937 random(5);
  std::vector<int32_t> values(1024);
  // Every length of decimal text, both signs.
  for (int32_t& v : values) v = static_cast<int32_t>(random()) >> (random() % 32);
  return values;
}

void AppendIntOurs(benchmark::State& state) {
  std::vector<int32_t> values = RandomInts();
  DString s;
  s.Reserve(32, false);
  size_t i = 0;
  for (auto _ : state) {
    s.Empty();
    s.AppendInt(values[i++ & 1023]);
    benchmark::DoNotOptimize(s.Text());
  }
}

void AppendIntToChars(benchmark::State& state) {
  std::vector<int32_t> values = RandomInts();
  char buffer[16];
  size_t i = 0;
  for (auto _ : state) {
    char* end = std::to_chars(buffer, buffer + sizeof buffer, values[i++ & 1023]).ptr;
    *end = '\0';
    benchmark::DoNotOptimize(buffer);
    benchmark::ClobberMemory();
  }
}


}  // namespace

BENCHMARK(Append8Ours)->Name("append8/64B/ours")->Arg(64);
BENCHMARK(Append8Floor)->Name("append8/64B/floor")->Arg(64);
BENCHMARK(Append8Std)->Name("append8/64B/std")->Arg(64);
BENCHMARK(Append8Ours)->Name("append8/4KiB/ours")->Arg(4096);
BENCHMARK(Append8Floor)->Name("append8/4KiB/floor")->Arg(4096);
BENCHMARK(Append8Std)->Name("append8/4KiB/std")->Arg(4096);
BENCHMARK(Append8Ours)->Name("append8/64KiB/ours")->Arg(65536);
BENCHMARK(Append8Floor)->Name("append8/64KiB/floor")->Arg(65536);
BENCHMARK(Append8Std)->Name("append8/64KiB/std")->Arg(65536);
BENCHMARK(AppendIntOurs)->Name("append_int/int32/ours");
BENCHMARK(AppendIntToChars)->Name("append_int/int32/to_chars");

BENCHMARK_MAIN();

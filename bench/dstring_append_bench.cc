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
void Append8Ours(benchmark::State& state, int64_t textSize) {
  auto size = static_cast<int32_t>(textSize);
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

void Append8Std(benchmark::State& state, int64_t textSize) {
  auto size = static_cast<size_t>(textSize);
  std::string s(size, 'x');
  s.reserve(size + 64);
  for (auto _ : state) {
    s.append(kPiece, kPieceSize);
    s.resize(size);
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size + kPieceSize));
}

void Append8Floor(benchmark::State& state, int64_t textSize) {
  auto size = static_cast<size_t>(textSize);
  std::vector<char> buffer(size + 64, 'x');
  buffer[size] = '\0';
  char* text = buffer.data();
  // The piece's size is not known to the compiler, as it is not to a string's append.
  size_t pieceSize = kPieceSize;
  benchmark::DoNotOptimize(pieceSize);
  for (auto _ : state) {
    benchmark::DoNotOptimize(text);
    size_t length = std::strlen(text);
    std::memcpy(text + length, kPiece, pieceSize);
    text[length + pieceSize] = '\0';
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

int main(int argc, char** argv) {
  const struct {
    const char* name;
    int64_t size;
  } sizes[] = {{"64B", 64}, {"4KiB", 4096}, {"64KiB", 65536}};
  for (const auto& size : sizes) {
    std::string prefix = std::string("append8/") + size.name;
    benchmark::RegisterBenchmark((prefix + "/ours").c_str(), Append8Ours, size.size);
    benchmark::RegisterBenchmark((prefix + "/floor").c_str(), Append8Floor, size.size);
    benchmark::RegisterBenchmark((prefix + "/std").c_str(), Append8Std, size.size);
  }
  benchmark::RegisterBenchmark("append_int/int32/ours", AppendIntOurs);
  benchmark::RegisterBenchmark("append_int/int32/to_chars", AppendIntToChars);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

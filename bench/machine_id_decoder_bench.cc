// Decoding machine identity codes with the library key, as `halctl id decode` does for a fleet's
// codes: a batch of different codes, each made as the device makes it (a 12-digit identifier
// under its own session key), decoded one after another with the key loaded once.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench/identity_codes.h"
#include "fleet/machine_id_decoder.h"

namespace {

constexpr int kBatch = 100000;

void DecodeBatch(benchmark::State& state) {
  MachineKey key;
  if (!LoadMachineKey(key)) {
    state.SkipWithError("the library key could not be loaded");
    return;
  }
  std::mt19937 random(15);
  std::vector<std::string> codes;
  for (int i = 0; i < kBatch; ++i) codes.push_back(MakeIdentityCode(key, random));
  MachineIdDecoder decoder(key);
  for (auto _ : state) {
    for (const std::string& code : codes) {
      MachineIdDecoding decoded = decoder.Decode(code);
      if (!decoded.valid) state.SkipWithError("a code did not decode");
      benchmark::DoNotOptimize(decoded);
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

}  // namespace

BENCHMARK(DecodeBatch)->Name("id_decode/batch/ours")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

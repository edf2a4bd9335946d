// Decoding machine identity codes with the library key, as `halctl id decode` does for a fleet's
// codes: a batch of different codes, each made as the device makes it (a 12-digit identifier
// under its own session key), decoded one after another with the key loaded once.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "crypto/rc5.h"
#include "hal/base32_codec.h"
#include "hal/machine_id.h"
#include "tools/halctl/machine_id_decoder.h"

namespace {

constexpr int kBatch = 100000;

// The code of a 12-character identifier text, enciphered as the device does.
std::string MakeCode(const MachineKey& key, std::mt19937& random) {
  const char* const kDigits = "0123456789ABCDEF";
  uint8_t bytes[kSessionKeySize + 16] = {};
  for (int i = 0; i < kSessionKeySize; ++i) bytes[i] = static_cast<uint8_t>(random());
  for (int i = 0; i < 12; ++i)
    bytes[kSessionKeySize + i] = static_cast<uint8_t>(kDigits[random() % 16]);
  Rc5Context text;
  Rc5Init(text, bytes, kSessionKeySize, nullptr, kIdentityRounds);
  Rc5EncryptCbc(text, bytes + kSessionKeySize, 16);
  Rc5Context session;
  Rc5Init(session, key.bytes, kMachineKeyLength, nullptr, kIdentityRounds);
  Rc5EncryptCbc(session, bytes, kSessionKeySize);
  DString code;
  BytesToCode(bytes, code, sizeof bytes);
  return code.Text();
}

void DecodeBatch(benchmark::State& state) {
  MachineKey key;
  if (!LoadMachineKey(key)) {
    state.SkipWithError("the library key could not be loaded");
    return;
  }
  std::mt19937 random(15);
  std::vector<std::string> codes;
  for (int i = 0; i < kBatch; ++i) codes.push_back(MakeCode(key, random));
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

// TwoFish-256 CBC encryption throughput: the library's cipher beside libgcrypt and Crypto++,
// each keyed once outside the timed loop, enciphering the same buffer in place.
#include <benchmark/benchmark.h>
#include <cryptopp/modes.h>
#include <cryptopp/twofish.h>
#include <gcrypt.h>

#include <cstdint>
#include <vector>

#include "crypto/twofish.h"

namespace {

// Each benchmark template sets up its cipher with the same 32-byte key and 16-byte vector, then
// enciphers one buffer of kBytes over and over. The output of one iteration is the input of the
// next, so the bytes change while the amount of work does not. The two peers add no padding here,
// so kBytes has to be a multiple of the 16-byte block: 1024 bytes are 64 blocks.
const std::vector<uint8_t> kKey(32, 0x5A);
const std::vector<uint8_t> kVector(16, 0xA5);

template <int kBytes>
void Ours(benchmark::State& state) {
  std::vector<uint8_t> data(kBytes, 1);
  TwoFishContext context;
  TwoFishInit(context, kKey.data(), 32, kVector.data());
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        TwoFishEncryptCbc(context, data.data(), static_cast<int32_t>(data.size())));
    // Makes the compiler assume the buffer is read, so the stores of the encryption cannot be
    // dropped.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

template <int kBytes>
void Gcrypt(benchmark::State& state) {
  // libgcrypt initialises itself in the version check, which has to come before its other calls.
  gcry_check_version(nullptr);
  gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  std::vector<uint8_t> data(kBytes, 1);
  gcry_cipher_hd_t handle = nullptr;
  gcry_cipher_open(&handle, GCRY_CIPHER_TWOFISH, GCRY_CIPHER_MODE_CBC, 0);
  gcry_cipher_setkey(handle, kKey.data(), kKey.size());
  for (auto _ : state) {
    // Encryption leaves the last cipher block as the chaining value; setting the vector again
    // starts a new message, and its cost is timed too.
    gcry_cipher_setiv(handle, kVector.data(), kVector.size());
    gcry_cipher_encrypt(handle, data.data(), data.size(), nullptr, 0);
    benchmark::ClobberMemory();
  }
  gcry_cipher_close(handle);
  state.SetBytesProcessed(state.iterations() * kBytes);
}

template <int kBytes>
void CryptoPP(benchmark::State& state) {
  std::vector<uint8_t> data(kBytes, 1);
  CryptoPP::CBC_Mode<CryptoPP::Twofish>::Encryption cipher(kKey.data(), kKey.size(),
                                                           kVector.data());
  for (auto _ : state) {
    cipher.Resynchronize(kVector.data());
    cipher.ProcessData(data.data(), data.data(), data.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

BENCHMARK_TEMPLATE(Ours, 1024)->Name("twofish/cbc_1KiB/ours");
BENCHMARK_TEMPLATE(Gcrypt, 1024)->Name("twofish/cbc_1KiB/gcrypt");
BENCHMARK_TEMPLATE(CryptoPP, 1024)->Name("twofish/cbc_1KiB/cryptopp");
BENCHMARK_TEMPLATE(Ours, 65536)->Name("twofish/cbc_64KiB/ours");
BENCHMARK_TEMPLATE(Gcrypt, 65536)->Name("twofish/cbc_64KiB/gcrypt");
BENCHMARK_TEMPLATE(CryptoPP, 65536)->Name("twofish/cbc_64KiB/cryptopp");

}  // namespace

BENCHMARK_MAIN();

// MD5 against OpenSSL's EVP interface, its one-shot MD5() and libgcrypt, RC5-32/12 and RC6-32/20 in
// CBC mode against Crypto++, over the same buffers in one run. Each iteration is one whole message:
// a digest from its start, or a CBC pass that starts again from the chaining vector. OpenSSL's
// MD5() is deprecated in favour of EVP, but it is the one-shot call programs still use.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <benchmark/benchmark.h>
#include <crypto++/modes.h>
#include <crypto++/rc5.h>
#include <crypto++/rc6.h>
#include <gcrypt.h>
#include <openssl/evp.h>
#include <openssl/md5.h>

#include <cstdint>
#include <string>
#include <vector>

#include "crypto/md5.h"
#include "crypto/rc5.h"
#include "crypto/rc6.h"

namespace {

// Times MD5 digests and RC5 and RC6 encryption in CBC mode, with the project's routines and the
// peer libraries starting from identical generated messages. Each benchmark sets up its buffers,
// keys and contexts first, so the loop times only the work on one message. The CBC benchmarks
// encrypt in place, so an iteration takes the previous one's ciphertext as its input. main has to
// prepare libgcrypt and register the cases before the benchmarks run.
struct Size {
  const char* name;
  size_t bytes;
};
// MD5 adds at least 9 bytes of padding and works in 64-byte blocks, so 16 bytes take one block
// while 64 bytes already take two.
constexpr Size kDigestSizes[] = {
    {"16B", 16}, {"64B", 64}, {"1KiB", 1024}, {"64KiB", 64 * 1024}, {"1MiB", 1024 * 1024}};
// Both sizes are multiples of the 8-byte RC5 and 16-byte RC6 blocks, since CBC without padding
// takes whole blocks only.
constexpr Size kCipherSizes[] = {{"1KiB", 1024}, {"64KiB", 64 * 1024}};

std::vector<uint8_t> Message(size_t size) {
  std::vector<uint8_t> bytes(size);
  // The cast keeps the low 8 bits, so the bytes run 7, 138, 13 (269 - 256) and so on, repeating
  // after 256. The content is the same for every library and every run.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + 7);
  return bytes;
}

void Md5Ours(benchmark::State& state, size_t size) {
  std::vector<uint8_t> message = Message(size);
  uint8_t digest[kMd5DigestSize];
  for (auto _ : state) {
    Md5Digest(message.data(), static_cast<int32_t>(size), digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}

// The EVP context and the algorithm are made once, as a program digesting many messages would.
void Md5OpenSsl(benchmark::State& state, size_t size) {
  std::vector<uint8_t> message = Message(size);
  EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  for (auto _ : state) {
    // Final ends a digest, so the context must be initialized again before the next Update; this
    // restart is part of the timed work.
    EVP_DigestInit_ex2(context, md, nullptr);
    EVP_DigestUpdate(context, message.data(), size);
    EVP_DigestFinal_ex(context, digest, &length);
    benchmark::DoNotOptimize(digest);
  }
  EVP_MD_CTX_free(context);
  // A fetched algorithm is owned by the caller, so it is released here along with the context.
  EVP_MD_free(md);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}

void Md5OpenSslOneShot(benchmark::State& state, size_t size) {
  std::vector<uint8_t> message = Message(size);
  uint8_t digest[MD5_DIGEST_LENGTH];
  for (auto _ : state) {
    MD5(message.data(), size, digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}

void Md5Gcrypt(benchmark::State& state, size_t size) {
  std::vector<uint8_t> message = Message(size);
  uint8_t digest[16];
  for (auto _ : state) {
    // Works without a handle, but relies on main having finished libgcrypt's initialization.
    gcry_md_hash_buffer(GCRY_MD_MD5, digest, message.data(), size);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}

const uint8_t kKey[16] = {0x91, 0x5F, 0x46, 0x19, 0xBE, 0x41, 0xB2, 0x51,
                          0x63, 0x55, 0xA5, 0x01, 0x10, 0xA9, 0xCE, 0x91};
const uint8_t kIv[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// The cipher's functions are template arguments, so one body serves RC5 and RC6 and the calls are
// fixed at compile time instead of going through a pointer at run time.
template <class Context, void (*Init)(Context&, const void*, int32_t, const void*, int32_t),
          bool (*Encrypt)(const Context&, void*, int32_t)>
void CbcOurs(benchmark::State& state, size_t size, int rounds) {
  std::vector<uint8_t> data = Message(size);
  Context context;
  // Done once, so the key schedule stays out of the timing, as it does with SetKey in CbcCryptopp.
  Init(context, kKey, sizeof kKey, kIv, rounds);
  for (auto _ : state) {
    Encrypt(context, data.data(), static_cast<int32_t>(size));
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}

template <class Cipher>
void CbcCryptopp(benchmark::State& state, size_t size, int rounds) {
  std::vector<uint8_t> data = Message(size);
  typename CryptoPP::CBC_Mode<Cipher>::Encryption peer;
  // The round count is passed by name, so that the peer does the same number of rounds as our
  // cipher and not its own default. The vector is cut to the cipher's block: 8 bytes of kIv for
  // RC5, all 16 for RC6.
  peer.SetKey(kKey, sizeof kKey,
              CryptoPP::MakeParameters(CryptoPP::Name::Rounds(), rounds)(
                  CryptoPP::Name::IV(), CryptoPP::ConstByteArrayParameter(kIv, Cipher::BLOCKSIZE)));
  for (auto _ : state) {
    // A Crypto++ CBC object keeps the last ciphertext block as the vector for the next call.
    // Without this reset the iterations would form one long message instead of separate ones.
    peer.Resynchronize(kIv);
    peer.ProcessData(data.data(), data.data(), size);
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}

void RegisterAll() {
  for (const Size& size : kDigestSizes) {
    std::string prefix = std::string("md5/") + size.name + "/";
    size_t bytes = size.bytes;
    benchmark::RegisterBenchmark((prefix + "ours").c_str(), Md5Ours, bytes);
    benchmark::RegisterBenchmark((prefix + "openssl").c_str(), Md5OpenSsl, bytes);
    benchmark::RegisterBenchmark((prefix + "openssl_oneshot").c_str(), Md5OpenSslOneShot, bytes);
    benchmark::RegisterBenchmark((prefix + "gcrypt").c_str(), Md5Gcrypt, bytes);
  }
  for (const Size& size : kCipherSizes) {
    std::string rc5 = std::string("rc5_cbc/") + size.name + "/";
    std::string rc6 = std::string("rc6_cbc/") + size.name + "/";
    size_t bytes = size.bytes;
    // The arguments after the function are stored and passed on each run: the size, then 12 rounds
    // for RC5 or 20 for RC6.
    benchmark::RegisterBenchmark((rc5 + "ours").c_str(),
                                 CbcOurs<Rc5Context, Rc5Init, Rc5EncryptCbc>, bytes, 12);
    benchmark::RegisterBenchmark((rc5 + "cryptopp").c_str(), CbcCryptopp<CryptoPP::RC5>, bytes, 12);
    benchmark::RegisterBenchmark((rc6 + "ours").c_str(),
                                 CbcOurs<Rc6Context, Rc6Init, Rc6EncryptCbc>, bytes, 20);
    benchmark::RegisterBenchmark((rc6 + "cryptopp").c_str(), CbcCryptopp<CryptoPP::RC6>, bytes, 20);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // libgcrypt requires this call before its other functions, as it also initializes the library; a
  // null argument asks for no minimum version.
  gcry_check_version(nullptr);
  // Declares the initialization complete, which has to happen before the first digest.
  gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  RegisterAll();
  // Takes the benchmark library's own flags, such as a name filter, out of argv before the run
  // uses them.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

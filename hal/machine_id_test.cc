// HAL_GetMachineID through the real library: codes for identifiers of each size read back with
// the decoder, the caller's buffer, the key setting, the random source and what the journal holds.
// The decoder comes from the support library linked into this test; the export under test is the
// loaded library's own.
#include "hal/machine_id.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "crypto/rc5.h"
#include "fleet/machine_id_decoder.h"
#include "hal/vorelhal.h"
#include "platform/device/control.h"
#include "platform/host/host_facts.h"
#include "testing/hal_test.h"

namespace {

using IdentifierSource = sim::HostBacked<std::vector<uint8_t>>::Source;

class MachineIdTest : public HalTest {
 protected:
  void TearDown() override {
    // The environment outlives a test, so a key file chosen here would otherwise carry over to the
    // next test in the process.
    unsetenv(kMachineKeyFileVariable);
    HalTest::TearDown();
  }

  void GiveIdentifier(std::vector<uint8_t> bytes) {
    sim::Update([&](sim::DeviceState& s) { s.kernelUuid = {IdentifierSource::kGiven, bytes}; });
  }

  // The export's result and the text it left, in a buffer with guard bytes after 57.
  bool GetMachineId(std::string& code) {
    char buffer[80];
    std::memset(buffer, '#', sizeof buffer);
    bool result = Export<HAL_BOOL(char*)>("HAL_GetMachineID")(buffer) != 0;
    // The filled buffer holds no zero of its own, so this read relies on the export ending its
    // text even when it fails. It does, because it empties the buffer before its first fallible
    // step.
    code = buffer;
    for (size_t i = 57; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << "byte " << i;
    return result;
  }

  static std::string Decode(const std::string& code) {
    MachineKey key;
    Result<void> loaded = LoadMachineKey(key);
    EXPECT_TRUE(loaded.ok()) << loaded.error();
    MachineIdDecoding decoded = DecodeMachineId(code, key);
    EXPECT_TRUE(decoded.valid) << code << ": " << decoded.error;
    return decoded.identifier;
  }
};

std::vector<uint8_t> Sequence(size_t size) {
  std::vector<uint8_t> bytes(size);
  // Neighbouring bytes differ, so the decoded text shows which bytes were used: "A4" is byte 4.
  // Values wrap to 0 after 96 bytes.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(0xA0 + i);
  return bytes;
}

TEST_F(MachineIdTest, CodesForEachIdentifierSize) {
  struct Case {
    size_t size;
    size_t codeLength;
    const char* identifier;
  };
  // Code lengths follow from the padded sizes. Sixteen bytes give 12 characters, padded to 16,
  // plus the 16-byte session key: 32 bytes, 56 characters. Five bytes give 2 characters, padded to
  // 8: 24 bytes, 40 characters. The 256-byte identifier just fills the library's buffer.
  const Case cases[] = {
      {16, 56, "A4A5A6A7A8A9"},
      {5, 40, "A4"},
      {256, 56, "A4A5A6A7A8A9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    GiveIdentifier(Sequence(c.size));
    std::string code;
    ASSERT_TRUE(GetMachineId(code));
    EXPECT_EQ(code.size(), c.codeLength);
    EXPECT_EQ(code.find_first_not_of("WX23456789ABCDEFGHIJKYMNZPQRSTUV"), std::string::npos);
    EXPECT_EQ(Decode(code), c.identifier);
  }
}

TEST_F(MachineIdTest, FailsWithTheEmptyTextWithoutAnIdentifier) {
  // Four bytes make eight digits, so the slice starting at character 8 is empty; 257 bytes are one
  // more than the library's buffer holds.
  const std::vector<std::vector<uint8_t>> identifiers = {{}, Sequence(4), Sequence(257)};
  for (const auto& identifier : identifiers) {
    SCOPED_TRACE(identifier.size());
    GiveIdentifier(identifier);
    std::string code;
    EXPECT_FALSE(GetMachineId(code));
    EXPECT_EQ(code, "");
  }
  sim::Update([](sim::DeviceState& s) { s.kernelUuid = {IdentifierSource::kNone, {}}; });
  std::string code;
  EXPECT_FALSE(GetMachineId(code));
  EXPECT_EQ(code, "");
  // A usable identifier is put back first, so that only the injected failure can make the call
  // fail.
  GiveIdentifier(Sequence(16));
  sim::FailCall("KernelIoControl");
  EXPECT_FALSE(GetMachineId(code));
  EXPECT_EQ(code, "");
}

TEST_F(MachineIdTest, HostIdentifierByDefault) {
  auto host = ce::HostMachineId();
  if (!host) GTEST_SKIP() << "this host has no /etc/machine-id";
  std::string hex;
  for (uint8_t byte : *host)
    hex += "0123456789ABCDEF"[byte >> 4], hex += "0123456789ABCDEF"[byte & 15];
  std::string first;
  std::string second;
  ASSERT_TRUE(GetMachineId(first));
  ASSERT_TRUE(GetMachineId(second));
  // Each call draws a new session key, so the same identifier gives different codes that decode to
  // the same text.
  EXPECT_NE(first, second);
  EXPECT_EQ(Decode(first), hex.substr(8, 12));
  EXPECT_EQ(Decode(second), hex.substr(8, 12));
}

// The session key comes from the installed source, draws reversed, and the runtime library's
// generator is left alone.
TEST_F(MachineIdTest, SessionKeyFromTheRandomSource) {
  GiveIdentifier(Sequence(16));
  uint32_t next = 0;
  // Draws lie above 255 to show that only the low eight bits are kept. The first, 0x300, becomes 0
  // in byte 15; the sixteenth, 0x300 + 105, becomes 0x69 in byte 0.
  sim::SetRandomSource([&next] { return 0x300 + 7 * next++; });
  std::srand(99);
  int expectedRand = std::rand();
  // Seeding again replays the sequence, so a single rand() call inside the library would shift the
  // value compared below.
  std::srand(99);
  std::string code;
  ASSERT_TRUE(GetMachineId(code));
  EXPECT_EQ(std::rand(), expectedRand);

  Result<std::vector<uint8_t>> read = ReadIdentityCodeBytes(code);
  ASSERT_TRUE(read.ok()) << read.error();
  std::vector<uint8_t>& bytes = *read;
  MachineKey key;
  ASSERT_TRUE(LoadMachineKey(key).ok());
  Rc5Context context;
  // The code's first 16 bytes are the enciphered session key, so the context is set up with the
  // same arguments that EncipherIdentity uses for that part.
  Rc5Init(context, key.bytes, kMachineKeyLength, nullptr, kIdentityRounds);
  ASSERT_TRUE(Rc5DecryptCbc(context, bytes.data(), kSessionKeySize));
  for (uint32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(bytes[i], static_cast<uint8_t>(0x300 + 7 * (15 - i))) << "key byte " << i;
  }
}

// A random source that refuses (as under a seccomp filter) fails the code, and the process lives
// on.
TEST_F(MachineIdTest, ARefusedRandomSourceFailsTheCode) {
  GiveIdentifier(Sequence(16));
  for (int nth : {1, 16}) {
    SCOPED_TRACE(nth);
    ASSERT_TRUE(sim::FailHostCall("getrandom", nth, ENOSYS));
    std::string code;
    EXPECT_FALSE(GetMachineId(code));
    EXPECT_EQ(code, "");
  }
  std::string code;
  EXPECT_TRUE(GetMachineId(code));
}

TEST_F(MachineIdTest, KeySetting) {
  GiveIdentifier(Sequence(16));
  TempFile otherKey("another-key-of-26-letters!\n");
  setenv(kMachineKeyFileVariable, otherKey.path().c_str(), 1);
  std::string code;
  ASSERT_TRUE(GetMachineId(code));
  EXPECT_EQ(Decode(code), "A4A5A6A7A8A9");
  MachineKey defaultKey;
  unsetenv(kMachineKeyFileVariable);
  ASSERT_TRUE(LoadMachineKey(defaultKey).ok());
  // Failure under the default key shows that the export really used the key from the file.
  EXPECT_FALSE(DecodeMachineId(code, defaultKey).valid);

  TempFile shortKey("too-short\n");
  // A missing or too short key file must fail the call, with no fallback to the default key.
  for (const char* path : {"/nonexistent/key", shortKey.path().c_str()}) {
    SCOPED_TRACE(path);
    setenv(kMachineKeyFileVariable, path, 1);
    EXPECT_FALSE(GetMachineId(code));
    EXPECT_EQ(code, "");
  }
}

TEST_F(MachineIdTest, JournalHoldsNoKey) {
  GiveIdentifier(Sequence(16));
  TempFile keyFile("journal-must-not-see-this!\n");
  std::string code;
  // This run uses the default key and the next one the key file, so the journal covers both
  // sources.
  ASSERT_TRUE(GetMachineId(code));
  setenv(kMachineKeyFileVariable, keyFile.path().c_str(), 1);
  ASSERT_TRUE(GetMachineId(code));
  for (const std::string& entry : sim::Journal()) {
    EXPECT_EQ(entry.find("ZUVEK9"), std::string::npos) << entry;
    // Searches for the beginning of the file's key only, so an entry holding a cut-off key is
    // caught as well.
    EXPECT_EQ(entry.find("journal-must"), std::string::npos) << entry;
  }
}

}  // namespace

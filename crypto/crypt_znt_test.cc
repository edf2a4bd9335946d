// The facade: the name table (exact, case-sensitive, anything else TCryptNulo), forwarding to the
// inner cipher, the MD5 digest, and a facade whose inner cipher could not be allocated.
#include "crypto/crypt_znt.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>

#include "crypto/crypt_scramblers.h"
#include "testing/test_support.h"

namespace {

// The next nothrow allocation of exactly this many bytes fails (0: none).
size_t g_failAllocationOfSize = 0;

}  // namespace

// Takes the place of the library's nothrow operator new in the whole test program. The facade
// builds its inner cipher with new (std::nothrow), so a failure can be aimed at that allocation
// while plain new keeps working.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (g_failAllocationOfSize != 0 && size == g_failAllocationOfSize) {
    // Disarmed before returning, so just one allocation fails; the zero also tells the test that
    // the failure was delivered.
    g_failAllocationOfSize = 0;
    return nullptr;
  }
  // An exception that left this noexcept function would end the program, so a failure of the plain
  // operator becomes a null result.
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

namespace {

void ExpectNulo(TCryptZNT& facade) {
  facade.SetKey(DString("key"));
  // The output starts with text of its own, so a call that cleared it would be noticed as well as
  // one that wrote to it.
  DString output("before");
  facade.Encrypt(DString("text"), output);
  EXPECT_STREQ(output.Text(), "before");
  EXPECT_FALSE(facade.Decrypt(DString("74657874"), output));
  EXPECT_FALSE(facade.Digest(DString("text"), output));
  EXPECT_STREQ(output.Text(), "before");
}

TEST(CryptFacade, NamesOutsideTheTableGiveTheCipherThatDoesNothing) {
  // Near misses of the table: two differ in case, one has a trailing space, and "ZNT" is a prefix
  // of "ZNT7".
  for (const char* name : {"md5", "twofish", "TwoFish ", "ZNT", "", "Nulo"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(TCryptZNT::Knows(name));
    TCryptZNT facade(name);
    ExpectNulo(facade);
  }
  TCryptZNT unnamed;
  ExpectNulo(unnamed);
  EXPECT_FALSE(TCryptZNT::Knows(nullptr));
}

TEST(CryptFacade, EachNameForwardsToItsCipher) {
  struct Case {
    const char* name;
    TCryptBase* direct;
  };
  TCryptZNT7 znt7;
  TCrypt23 crypt23;
  TCryptNSM nsm;
  const Case cases[] = {{"ZNT7", &znt7}, {"crypt23", &crypt23}, {"NSM", &nsm}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(TCryptZNT::Knows(c.name));
    TCryptZNT facade(c.name);
    DString viaFacade, direct;
    facade.Encrypt(DString("forwarded"), viaFacade);
    c.direct->Encrypt(DString("forwarded"), direct);
    // A round trip alone would pass with whichever reversible cipher the name gave; equal output
    // from a cipher built directly shows that the right one was picked. Neither side is given a
    // key.
    EXPECT_STREQ(viaFacade.Text(), direct.Text());
    DString back;
    EXPECT_TRUE(facade.Decrypt(viaFacade, back));
    EXPECT_STREQ(back.Text(), "forwarded");
  }
}

TEST(CryptFacade, Md5DigestIsWrittenAndReportedAsFalse) {
  TCryptZNT facade("MD5");
  struct Case {
    const char* text;
    const char* digest;
  };
  for (const Case& c : {Case{"abc", "900150983CD24FB0D6963F7D28E17F72"},
                        Case{"", "D41D8CD98F00B204E9800998ECF8427E"}}) {
    // At 46 characters this is longer than the 32 digits of a digest, so a leftover tail would
    // show.
    DString output("a longer text that was there before the digest");
    output.SetCodePage(1252);
    EXPECT_FALSE(facade.Digest(DString(c.text), output));
    EXPECT_STREQ(output.Text(), c.digest);
    EXPECT_EQ(output.CodePage(), 1252);
  }
  // Enciphering is not among its operations.
  DString output("before");
  facade.Encrypt(DString("abc"), output);
  EXPECT_STREQ(output.Text(), "before");
  EXPECT_FALSE(facade.Decrypt(DString("abc"), output));
}

class CryptFacadeTwoFish : public DeviceTest {};

TEST_F(CryptFacadeTwoFish, DeciphersWhatItEnciphered) {
  TCryptZNT facade("TwoFish");
  facade.SetKey(DString("a key text"));
  DString sealed;
  facade.Encrypt(DString("through the facade"), sealed);
  EXPECT_EQ(std::string(sealed.Text()).size(), 32u + 64u);
  DString back;
  EXPECT_TRUE(facade.Decrypt(sealed, back));
  EXPECT_STREQ(back.Text(), "through the facade");

  DString output("before");
  EXPECT_FALSE(facade.Digest(DString("abc"), output));
  EXPECT_STREQ(output.Text(), "before");
}

TEST(CryptFacade, AnInnerCipherThatCouldNotBeAllocatedActsAsNulo) {
  for (const char* name : {"TwoFish", "MD5", "unknown"}) {
    SCOPED_TRACE(name);
    // The hook knows the inner cipher by its size alone, which works as long as the derived
    // ciphers add no data to TCryptBase. If one grew, the hook would stay armed and the next check
    // would fail.
    g_failAllocationOfSize = sizeof(TCryptBase);
    TCryptZNT facade(name);
    EXPECT_EQ(g_failAllocationOfSize, 0u) << "the inner cipher's allocation was not seen";
    // Disarms a failure that was not used, which would otherwise hit a later allocation of the
    // same size.
    g_failAllocationOfSize = 0;
    ExpectNulo(facade);
  }
}

}  // namespace

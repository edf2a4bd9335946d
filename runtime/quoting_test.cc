// The quoting of outside text in messages: where a long text is cut (never inside a UTF-8
// character) and how control bytes are written.
#include "runtime/quoting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Quoted, CutsAtAWholeCharacterAndEscapesControlBytes) {
  struct Case {
    std::string text;
    size_t limit;
    std::string quoted;
  };
  const Case cases[] = {
      {"short", 40, "short"},
      {"", 40, ""},
      {"abcdef", 6, "abcdef"},
      {"abcdefg", 6, "abcdef..."},
      // A two-byte character across the limit is left out whole, a four-byte one too.
      {"abcde\xC3\xA9", 6, "abcde..."},
      {"ab\xF0\x9F\x98\x80x", 5, "ab..."},
      {"ab\xF0\x9F\x98\x80x", 6, "ab\xF0\x9F\x98\x80..."},
      {"a\nb\rc\td\x01\x7F", 40, "a\\nb\\rc\\td\\x01\\x7f"},
      // Bytes that are no character at all are cut where the limit says.
      {"\x80\x80\x80\x80\x80\x80", 3, "\x80\x80\x80..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(EscapedControls(c.text));
    EXPECT_EQ(Quoted(c.text, c.limit), c.quoted);
  }
}

}  // namespace

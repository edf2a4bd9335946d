// Eight bytes are read at once: the stores may alias the source, which would otherwise be read
// again byte by byte after each of them.
#include "runtime/byte_table.h"

#include <utility>

#include "runtime/byte_order.h"

namespace {

// The characters of the eight bytes of `word`, lowest byte first, each a separate lookup so that
// none waits for the store before it.
template <size_t... k>
void DecodeWord(const ByteCharacters& characterOf, uint64_t word, char16_t* destination,
                std::index_sequence<k...>) {
  ((destination[k] = characterOf[static_cast<size_t>(word >> (8 * k) & 0xFF)]), ...);
}

}  // namespace

void DecodeThroughByteTable(const ByteCharacters& characterOf, const uint8_t* bytes, size_t length,
                            char16_t* destination) {
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    DecodeWord(characterOf, LoadLe64(bytes + i), destination + i, std::make_index_sequence<8>());
  }
  for (; i < length; ++i) destination[i] = characterOf[bytes[i]];
}

// The identity code decoder on arbitrary text under the default key: no crash or sanitizer
// report, and every code it accepts, with separators dropped and characters in their alphabet
// form, is exactly what the encoder writes for the code's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fleet/machine_id_decoder.h"
#include "hal/base32_codec.h"
#include "hal/machine_key.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view code(reinterpret_cast<const char*>(data), size);
  MachineKey key;
  if (!LoadMachineKey(key)) std::abort();

  MachineIdDecoding decoded = DecodeMachineId(code, key);
  Result<std::vector<uint8_t>> read = ReadIdentityCodeBytes(code);
  if (decoded.valid && !read) std::abort();
  if (!read) return 0;
  const std::vector<uint8_t>& bytes = *read;

  std::string canonical;
  for (char c : WithoutCodeSeparators(code)) canonical += Base32Digit(Base32Value(c));
  DString reencoded;
  BytesToCode(bytes.data(), reencoded, static_cast<int32_t>(bytes.size()));
  if (canonical != reencoded.Text()) std::abort();
  if (decoded.valid && decoded.identifier.empty()) std::abort();
  return 0;
}

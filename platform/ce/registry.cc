// The simulated registry: the device's one key, built from the device state when it is opened,
// and a table of open handles. Key and value names match without regard to ASCII case.
#include "platform/ce/registry.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/device/device.h"
#include "platform/host/host_facts.h"
#include "runtime/byte_order.h"

namespace ce {
namespace {

// Opening a key takes a snapshot of the device state: the description text is converted to UTF-16,
// filed under its upper-cased name and stored under a fresh handle number. Queries and closes then
// work from the handle table alone, so a later change of the device state does not reach a key
// that is already open. One mutex guards the table and the handle counter. An open must come
// before a query, and a close ends the handle's use.
struct OpenKey {
  std::map<std::u16string, std::u16string> values;  // upper-cased name -> text without NUL
};

std::mutex g_handlesMutex;
std::map<HKEY, OpenKey> g_openKeys;
HKEY g_nextHandle = 1;

// Stored names and looked-up names must be folded alike: "Desc" finds the entry "DESC". Units
// outside a to z stay as they are, and a null pointer gives an empty string.
std::u16string Upper(const WCHAR* text) {
  std::u16string result;
  for (; text != nullptr && *text != 0; ++text) {
    WCHAR c = *text;
    result += (c >= u'a' && c <= u'z') ? static_cast<WCHAR>(c - u'a' + u'A') : c;
  }
  return result;
}

// Makes the readable argument for the call record only; lookups use the full UTF-16 name. Each
// non-ASCII unit becomes one '?', so a surrogate pair shows as two.
std::string Narrow(const WCHAR* text) {
  std::string result;
  for (; text != nullptr && *text != 0; ++text) {
    result += *text < 0x80 ? static_cast<char>(*text) : '?';
  }
  return result;
}

// The Ident key as the device state describes it; nothing when the profile removed it.
std::optional<OpenKey> IdentKey() {
  using Source = sim::HostBacked<std::string>::Source;
  auto desc =
      sim::WithDevice([](const sim::DeviceState& device) { return device.registryIdentDesc; });
  if (desc.source == Source::kNone) return std::nullopt;
  OpenKey key;
  std::optional<std::string> text =
      desc.source == Source::kGiven ? std::optional(desc.value) : HostOsPrettyName();
  if (text) {
    if (auto wide = Utf8ToUtf16(*text)) key.values[u"DESC"] = *wide;
  }
  return key;
}

}  // namespace

LONG RegOpenKeyExW(HKEY root, const WCHAR* subKey, DWORD, DWORD, HKEY* result) {
  if (sim::BeginCall("RegOpenKeyExW",
                     sim::HexArg(static_cast<uint32_t>(root)) + ", " + Narrow(subKey))) {
    return static_cast<LONG>(kErrorGenFailure);
  }
  if (result == nullptr) return static_cast<LONG>(kErrorInvalidParameter);
  std::optional<OpenKey> key;
  if (root == HKEY_LOCAL_MACHINE && Upper(subKey) == u"IDENT") key = IdentKey();
  if (!key) return static_cast<LONG>(kErrorFileNotFound);
  std::lock_guard<std::mutex> lock(g_handlesMutex);
  // Numbers only count up, so a closed handle stays invalid instead of naming a key opened later.
  HKEY handle = g_nextHandle++;
  g_openKeys.emplace(handle, std::move(*key));
  *result = handle;
  return static_cast<LONG>(kErrorSuccess);
}

LONG RegQueryValueExW(HKEY key, const WCHAR* valueName, DWORD*, DWORD* type, BYTE* data,
                      DWORD* dataSize) {
  if (sim::BeginCall("RegQueryValueExW", Narrow(valueName) + (data == nullptr ? ", size" : ""))) {
    return static_cast<LONG>(kErrorGenFailure);
  }
  std::lock_guard<std::mutex> lock(g_handlesMutex);
  auto open = g_openKeys.find(key);
  if (open == g_openKeys.end()) return static_cast<LONG>(kErrorInvalidHandle);
  auto value = open->second.values.find(Upper(valueName));
  if (value == open->second.values.end()) return static_cast<LONG>(kErrorFileNotFound);
  const std::u16string& text = value->second;
  // The size is in bytes and counts the NUL: "CE" gives (2 + 1) * 2 = 6.
  DWORD size = static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR));
  if (type != nullptr) *type = REG_SZ;
  if (data == nullptr) {
    if (dataSize == nullptr) return static_cast<LONG>(kErrorSuccess);
    *dataSize = size;
    return static_cast<LONG>(kErrorSuccess);
  }
  if (dataSize == nullptr) return static_cast<LONG>(kErrorInvalidParameter);
  // Nothing is copied when the buffer is short; the caller gets the needed size and can retry.
  if (*dataSize < size) {
    *dataSize = size;
    return static_cast<LONG>(kErrorMoreData);
  }
  // Stored little-endian with the terminating NUL, as the device stores string values.
  for (size_t i = 0; i <= text.size(); ++i) {
    WCHAR unit = i < text.size() ? text[i] : u'\0';
    StoreLe16(data + 2 * i, unit);
  }
  *dataSize = size;
  return static_cast<LONG>(kErrorSuccess);
}

LONG RegCloseKey(HKEY key) {
  sim::BeginCall("RegCloseKey", "");
  std::lock_guard<std::mutex> lock(g_handlesMutex);
  return static_cast<LONG>(g_openKeys.erase(key) == 1 ? kErrorSuccess : kErrorInvalidHandle);
}

}  // namespace ce

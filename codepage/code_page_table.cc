// The registry and its lookup cache. The cache is one atomic word (code page and slot together),
// so a lookup on one thread never pairs another thread's code page with its own slot.
#include "codepage/code_page_table.h"

#include <algorithm>

#include "codepage/byte_of_unit.h"
#include "strings/dstring.h"

namespace {

constexpr uint64_t kEmptyCache = ~uint64_t{0};  // code page -1, slot -1

uint64_t CacheWord(uint32_t codePage, int32_t slot) {
  return static_cast<uint64_t>(codePage) << 32 | static_cast<uint32_t>(slot);
}

}  // namespace

// Built by the library's start-up, first of its objects.
TCodePageTable* g_codePages = nullptr;

TCodePageTable::TCodePageTable() : Vector<TCodePageVorel>(0, 10, true), lastLookup_(kEmptyCache) {}

TCodePageTable::~TCodePageTable() = default;

int32_t TCodePageTable::Find(uint32_t codePage) const {
  if (codePage == 0) codePage = kCodePageWestern;
  uint64_t cached = lastLookup_.load(std::memory_order_acquire);
  if (static_cast<uint32_t>(cached >> 32) == codePage) return static_cast<int32_t>(cached);
  int32_t found = -1;
  for (int32_t index = FirstIndex(); index < FirstIndex() + Count(); ++index) {
    if (IsValid(index) && At(index).codePage == codePage) {
      found = index;
      break;
    }
  }
  lastLookup_.store(CacheWord(codePage, found), std::memory_order_release);
  return found;
}

bool TCodePageTable::LoadCodePage(const CodePageSource& source) {
  TCodePageVorel& record = AddNew(-1);
  // The source fills a private copy: the zeroed record in the registry (code page 0, which no
  // lookup asks for) takes the contents only once they are complete and valid.
  TCodePageVorel filled{};
  if (!source(filled) || !filled.HasValidBlocks()) {
    Remove(&record);
    return false;
  }
  record = filled;
  reverseLookups_.emplace_back(&record, std::make_unique<ByteOfUnit>(record));
  SlotsChanged();
  return true;
}

const ByteOfUnit* TCodePageTable::ReverseLookup(const TCodePageVorel& record) const {
  for (const auto& [loaded, lookup] : reverseLookups_) {
    if (loaded == &record) return lookup->BuiltFrom(record) ? lookup.get() : nullptr;
  }
  return nullptr;
}

void TCodePageTable::SlotsChanged() {
  lastLookup_.store(kEmptyCache, std::memory_order_release);
  // A removed record's lookup goes with it (a later record could take its address).
  std::erase_if(reverseLookups_, [this](const auto& entry) { return SlotOf(entry.first) < 0; });
}

const TCodePageVorel* FindCodePageRecord(const TCodePageTable* registry, uint32_t codePage) {
  if (registry == nullptr) return nullptr;
  int32_t index = registry->Find(codePage);
  if (index < 0) return nullptr;
  const TCodePageVorel& record = registry->At(index);
  return record.HasValidBlocks() ? &record : nullptr;
}

bool IsRightToLeft(uint32_t codePage) {
  return codePage == 1255 || codePage == 1256;
}

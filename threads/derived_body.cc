// The one read of a table of virtual operations by position. It is sound only under the Itanium
// C++ ABI with its classic layout, so any other ABI, or a variant that moves or signs the entries,
// stops the build here instead of starting a wrong function.
#include "threads/derived_body.h"

#include <cstddef>
#include <cstring>

#include "threads/thread_znt.h"

#if !defined(__GXX_ABI_VERSION)
#error "TThreadZNT finds its body by the Itanium C++ ABI's layout, which this compiler does not use"
#endif
#if defined(_WIN32) && defined(__i386__)
#error "a member function here is not called as a function taking the object first"
#endif
#if defined(__has_feature)
#if __has_feature(cxx_abi_relative_vtable) || __has_feature(ptrauth_calls)
#error "the table's entries are offsets or signed pointers here, not plain function pointers"
#endif
#endif

namespace {

// An object of a polymorphic class without bases starts with a pointer to its table, whose
// entries follow the declaration order of TThreadZNT: the virtual destructor's two entries
// (complete and deleting), Run, Wake.
constexpr std::size_t kRunEntry = 2;

static_assert(sizeof(ThreadBody) == sizeof(void*), "an entry is one function pointer");

}  // namespace

ThreadBody DerivedBodyOf(TThreadZNT* thread) {
  const ThreadBody* table = nullptr;
  std::memcpy(&table, static_cast<const void*>(thread), sizeof table);
  return table[kRunEntry];
}

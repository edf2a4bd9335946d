// Opening libVorelHAL.so with dlopen and resolving its exports by name; a missing export is
// thrown as ExportMissing, and the default path is found beside the running program.
#include "hal_loader/hal_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

HalLibrary::~HalLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

Result<void> HalLibrary::Open(const std::string& path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* message = dlerror();
    return Failure{message != nullptr ? message : "unknown loader error"};
  }
  return {};
}

void* HalLibrary::Symbol(const char* name) const {
  void* symbol = dlsym(handle_, name);
  if (symbol == nullptr) throw ExportMissing{std::string("the library has no export ") + name};
  return symbol;
}

std::string DefaultLibraryPath() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    // The library's run-time name (its SONAME), which the runtime package holds without the
    // development package's link name.
    for (const char* relative : {"../lib/libVorelHAL.so.1", "libVorelHAL.so.1"}) {
      std::filesystem::path candidate = self.parent_path() / relative;
      if (std::filesystem::exists(candidate, error)) return candidate.lexically_normal().string();
    }
  }
  return "libVorelHAL.so.1";
}

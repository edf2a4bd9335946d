// A getter of the simulated device whose state is shared through a state file, as an application
// calls it through the loaded libVorelHAL.so, against the floor of reading any small file: one
// open, read and close of an attribute. While no other process changes the file, a getter reads
// nothing but the file's status, so it should cost no more than that floor.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/device/control.h"

namespace {

// A folder with a profile that shares the device through a state file, and an attribute file.
class SharedStateFolder {
 public:
  SharedStateFolder() {
    char name[] = "/tmp/vorelhal-bench-XXXXXX";
    if (mkdtemp(name) != nullptr) path_ = name;
    std::ofstream(Profile()) << "state = device.state\n";
    std::ofstream(Attribute()) << "5\n";
  }
  ~SharedStateFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string Profile() const { return path_ + "/device.txt"; }
  std::string Attribute() const { return path_ + "/brightness"; }

 private:
  std::string path_;
};

void BrightnessSharedState(benchmark::State& state) {
  SharedStateFolder folder;
  setenv("VORELHAL_DEVICE", folder.Profile().c_str(), 1);
  sim::Reset();
  void* library = dlopen(VORELHAL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  auto* getBrightness = library != nullptr
                            ? reinterpret_cast<int32_t (*)()>(dlsym(library, "HAL_GetBrightness"))
                            : nullptr;
  if (getBrightness == nullptr || getBrightness() <= 0) {
    state.SkipWithError("the library's brightness could not be read");
  } else {
    for (auto _ : state) benchmark::DoNotOptimize(getBrightness());
  }
  if (library != nullptr) dlclose(library);
  unsetenv("VORELHAL_DEVICE");
  sim::Reset();
  state.SetItemsProcessed(state.iterations());
}

void AttributeRead(benchmark::State& state) {
  SharedStateFolder folder;
  std::string path = folder.Attribute();
  char value[16];
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    benchmark::DoNotOptimize(read(fd, value, sizeof value));
    close(fd);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BrightnessSharedState)->Name("hal_getter/brightness_shared_state/ours");
BENCHMARK(AttributeRead)->Name("hal_getter/brightness_shared_state/attribute_read");

BENCHMARK_MAIN();

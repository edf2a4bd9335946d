// The start-up seen from outside: the library loaded and unloaded with dlopen and dlclose, its
// objects' construction and teardown read from the stand-in's journal.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device/control.h"
#include "testing/test_support.h"

namespace {

class Startup : public DeviceTest {};

// The entries of `journal` that start with one of `wanted`, in their order.
std::vector<std::string> Only(const std::vector<std::string>& journal,
                              const std::vector<std::string>& wanted) {
  std::vector<std::string> kept;
  for (const std::string& entry : journal) {
    for (const std::string& name : wanted) {
      if (entry.starts_with(name)) kept.push_back(entry);
    }
  }
  return kept;
}

TEST_F(Startup, LoadBuildsInOrderAndUnloadTearsDownInReverse) {
  const std::vector<std::string> kSteps = {"InitializeCriticalSection", "ProcessOwnerValue",
                                           "EnterCriticalSection", "LeaveCriticalSection",
                                           "DeleteCriticalSection"};
  void* library = dlopen(VORELHAL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  EXPECT_EQ(
      Only(sim::Journal(), kSteps),
      (std::vector<std::string>{"InitializeCriticalSection()", "ProcessOwnerValue(8, 0, 0, 0)"}));
  sim::ClearJournal();
  ASSERT_EQ(dlclose(library), 0);
  // The text goes under its lock, then the lock itself.
  EXPECT_EQ(Only(sim::Journal(), kSteps),
            (std::vector<std::string>{"EnterCriticalSection()", "LeaveCriticalSection()",
                                      "DeleteCriticalSection()"}));
}

TEST_F(Startup, UnloadReallyUnloadsAndTheLibraryLoadsAgain) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    void* library = dlopen(VORELHAL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    ASSERT_NE(dlsym(library, "HAL_INIT"), nullptr);
    ASSERT_EQ(dlclose(library), 0);
    EXPECT_EQ(dlopen(VORELHAL_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr);
  }
}

}  // namespace

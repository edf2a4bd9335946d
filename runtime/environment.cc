// One line says why a variable that is set had no effect, so a person who set it is not left
// guessing; it is said once per variable, however often the library reads it, and outside the
// lock, as the diagnostics sink reads its own variable through here.
#include "runtime/environment.h"

#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "runtime/diagnostics.h"

const char* SettingFromEnvironment(const char* name) {
  const char* value = secure_getenv(name);
  if (value == nullptr && std::getenv(name) != nullptr) {
    static std::mutex* mutex = new std::mutex;
    static auto* reported = new std::set<std::string>;
    bool first = false;
    {
      std::lock_guard<std::mutex> lock(*mutex);
      first = reported->insert(name).second;
    }
    if (first) {
      Diagnose(std::string(name) +
               " ignored: this process runs with more privilege than its caller");
    }
  }
  return value != nullptr && *value != '\0' ? value : nullptr;
}

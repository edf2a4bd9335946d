// One line says why a variable that is set had no effect, so a person who set it is not left
// guessing; it is said once per variable, however often the library reads it.
#include "runtime/environment.h"

#include <cstdlib>
#include <iostream>
#include <mutex>
#include <set>
#include <string>

const char* SettingFromEnvironment(const char* name) {
  const char* value = secure_getenv(name);
  if (value == nullptr && std::getenv(name) != nullptr) {
    static std::mutex* mutex = new std::mutex;
    static auto* reported = new std::set<std::string>;
    std::lock_guard<std::mutex> lock(*mutex);
    if (reported->insert(name).second) {
      std::cerr << name << " ignored: this process runs with more privilege than its caller\n";
    }
  }
  return value != nullptr && *value != '\0' ? value : nullptr;
}

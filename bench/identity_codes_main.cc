// identity_codes COUNT: prints COUNT different identity codes, one a line, made with the library
// key, so that `halctl id decode` can be timed on a file of a fleet's codes.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "bench/identity_codes.h"

int main(int argc, char** argv) {
  long count = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 0;
  if (count <= 0) {
    std::fprintf(stderr, "usage: identity_codes COUNT (a positive number)\n");
    return 2;
  }
  MachineKey key;
  if (Result<void> loaded = LoadMachineKey(key); !loaded) {
    std::fprintf(stderr, "identity_codes: %s\n", loaded.error().c_str());
    return 1;
  }
  std::mt19937 random(15);
  for (long i = 0; i < count; ++i) {
    std::string line = MakeIdentityCode(key, random) + "\n";
    if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size()) return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

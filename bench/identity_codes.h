// Machine identity codes made as the device makes them (a 12-digit identifier under its own
// session key, enciphered with the library key), for the decoder's benchmark and for timing
// `halctl id decode` on a file of different codes.
#pragma once

#include <random>
#include <string>

#include "hal/machine_key.h"

// The code of a random 12-character identifier text.
std::string MakeIdentityCode(const MachineKey& key, std::mt19937& random);

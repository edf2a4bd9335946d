// CLI11 for halctl's commands. GCC's -Wnull-dereference flags a std::string inside CLI11's own
// string splitting (a false alarm in the library's inline code), so it is silenced for this header
// only; halctl's code keeps the warning.
#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CLI/CLI.hpp>
#pragma GCC diagnostic pop

/*
 * Prints the broken property to stderr and then aborts the process.
 */
#include <cstdio>
#include <cstdlib>

#include "fuzz_target.h"

namespace kv::fuzz {

void property_failed(const char* what) {
  std::fprintf(stderr, "property failed: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace kv::fuzz

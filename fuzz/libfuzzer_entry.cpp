// The entry of one fuzz target, chosen by TAVRI_FUZZ_TARGET at build time.
#include <cstddef>
#include <cstdint>

#include "fuzz/targets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::TAVRI_FUZZ_TARGET(data, size);
  return 0;
}

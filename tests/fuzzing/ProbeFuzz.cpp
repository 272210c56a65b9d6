/*
 * Passes libFuzzer's inputs straight to ProbeParse.
 */
#include <cstddef>
#include <cstdint>

#include "tests/fuzzing/ProbeParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ProbeParse(data, size);
  // ProbeParse's -1 stays unreturned; libFuzzer would keep such input out of the corpus.
  return 0;
}

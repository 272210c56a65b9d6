// A small parser for the fuzzing check's own tests (see CMakeLists.txt).
#include "tests/fuzzing/ProbeParser.h"

int ProbeParse(const unsigned char* Data, unsigned long Size) {
  if (Size < 2 || Data[0] != 'P') return -1;
  return Data[1] == '1' ? 1 : 0;
}

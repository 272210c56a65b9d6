// TGA files: decoding must stay inside the buffers whatever the header says.
#include "graphics/TgaCodec.h"
#include "tests/graphics/fuzz/FuzzCommon.h"

using namespace vantor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TMemoryReader source(Data, Size);
  TTgaReader reader(source, fuzz::kLimits);
  std::vector<uint8_t> pixels;
  fuzz::DecodeInto(reader, pixels);
  return 0;
}

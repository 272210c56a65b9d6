// Shared by the image fuzz targets: decode with small limits, and re-encode what decoded
// to check that writing and reading agree.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "graphics/ImageCodec.h"

namespace vantor::fuzz {

inline constexpr TImageLimits kLimits{.MaxImageBytes = 2u << 20};

inline bool DecodeInto(TImageReader& Reader, std::vector<uint8_t>& Pixels) {
  if (Reader.ReadHeader() != TImageStatus::Ok) return false;
  const TDIBDescription& d = Reader.Description();
  if (d.Width <= 0) return false;
  Pixels.assign(static_cast<size_t>(d.ImageSize()), 0);
  return Reader.ReadPixels(Pixels.data(), Pixels.size()) == TImageStatus::Ok;
}

[[noreturn]] inline void Fail(const char* What) {
  std::fprintf(stderr, "fuzz check failed: %s\n", What);
  std::abort();
}

}  // namespace vantor::fuzz

// PNG pictures the development host writes, read back for the command tests. Holds the
// PNG reader's implementation: include it in one source file of a test program.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include "stb_image.h"
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "tests/host/HostRun.h"

namespace vantorhost::testing {

struct TPicture {
  int W = 0, H = 0;
  std::vector<uint8_t> Rgb;
  uint32_t At(int x, int y) const {
    const uint8_t* p = &Rgb[3 * (static_cast<size_t>(y) * W + x)];
    return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
  }
  // Pixels that differ from `other` inside a rectangle.
  int Differing(const TPicture& other, int l, int t, int r, int b) const {
    int n = 0;
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) n += At(x, y) != other.At(x, y);
    return n;
  }
};

inline TPicture LoadPicture(const std::wstring& path) {
  const std::string bytes = Slurp(path);
  TPicture pic;
  int n = 0;
  unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &pic.W, &pic.H, &n, 3);
  EXPECT_NE(px, nullptr) << "not a PNG";
  if (px) pic.Rgb.assign(px, px + 3 * static_cast<size_t>(pic.W) * pic.H);
  stbi_image_free(px);
  return pic;
}

}  // namespace vantorhost::testing

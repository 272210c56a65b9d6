/*
 * Turns pixel words or grey bytes into packed byte arrays and hands them to stb_image_write, whose
 * function bodies are compiled here through the macro set before its include. Each writer first
 * makes a full converted copy of the picture, then passes a row length of width times channels,
 * without padding. A zero result from stb comes back as false.
 */
#include "tools/png_out/PngOut.h"

#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#include "stb_image_write.h"
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace pngout {

bool WritePremultiplied(const std::string& path, const uint32_t* px, int width, int height) {
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<unsigned char> rgba(n * 4);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = px[i], a = p >> 24;
    // Divides alpha out, rounding to nearest: at alpha 128 a channel of 64 gives (16320 + 64) /
    // 128 = 128. Alpha 0 gives 0 without dividing. A channel must not exceed alpha, or the result
    // passes 255.
    auto un = [a](uint32_t c) { return a ? static_cast<unsigned char>((c * 255 + a / 2) / a) : 0; };
    rgba[i * 4 + 0] = un((p >> 16) & 255);
    rgba[i * 4 + 1] = un((p >> 8) & 255);
    rgba[i * 4 + 2] = un(p & 255);
    rgba[i * 4 + 3] = static_cast<unsigned char>(a);
  }
  return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

bool WriteRgb(const std::string& path, const uint32_t* px, int width, int height) {
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<unsigned char> rgb(n * 3);
  for (size_t i = 0; i < n; ++i) {
    rgb[3 * i] = static_cast<unsigned char>(px[i] >> 16);
    rgb[3 * i + 1] = static_cast<unsigned char>(px[i] >> 8);
    rgb[3 * i + 2] = static_cast<unsigned char>(px[i]);
  }
  return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
}

bool WriteGrey(const std::string& path, const uint8_t* px, int width, int height) {
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<unsigned char> rgb(n * 3);
  for (size_t i = 0; i < n; ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = px[i];
  return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
}

}  // namespace pngout

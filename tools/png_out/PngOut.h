// PNG files for the developer tools (galleries, comparisons): one place that turns our
// pixel words into what the PNG writer takes.
#pragma once

#include <cstdint>
#include <string>

namespace pngout {

// Premultiplied 32-bit pixels (alpha in the high byte, blue in the low byte), written
// as straight-alpha RGBA.
bool WritePremultiplied(const std::string& path, const uint32_t* px, int width, int height);

// 0x00RRGGBB pixels, written as RGB; the high byte is ignored.
bool WriteRgb(const std::string& path, const uint32_t* px, int width, int height);

// 8-bit grey levels, written as RGB.
bool WriteGrey(const std::string& path, const uint8_t* px, int width, int height);

}  // namespace pngout

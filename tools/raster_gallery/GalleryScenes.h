// The gallery's scenes: one picture per feature of the rasterizer object, drawn through its
// operation table. The gallery program writes them as PNG files; the rasterizer tests check
// pixel facts on the same scenes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "companions/rasterizer/RasterObject.h"

namespace raster_gallery {

constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
  return r | (g << 8) | (b << 16) | (a << 24);
}

// Writes a two-colour ramp (colours as for SetFillColor) into paint `index`.
void SetRamp(TRasterObject* o, int index, uint32_t from, uint32_t to);

struct Scene {
  const char* name;
  int width, height;
  uint32_t background;  // device pixel (premultiplied, blue low)
  void (*draw)(TRasterObject* o);
};

const std::vector<Scene>& Scenes();
const Scene* FindScene(const std::string& name);

// Renders a scene into pixels (width x height device pixels, rows top to bottom).
std::vector<uint32_t> Render(const Scene& s);

}  // namespace raster_gallery

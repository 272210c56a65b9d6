// The gallery's scenes: one picture per primitive of the bitmaps, each with a row or grid
// of varied parameters, drawn on a 32-bit premultiplied surface. The gallery program
// writes them as PNG files; the primitive tests check pixel facts on the same scenes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/DIBSurface.h"

namespace dib_gallery {

struct TScene {
  const char* Name;
  int Width, Height;
  uint32_t Background;  // device pixel (premultiplied, blue low)
  void (*Draw)(vantor::TDIBSurface& S);
};

const std::vector<TScene>& Scenes();
const TScene* FindScene(const std::string& Name);

// Renders a scene into pixels (Width x Height, rows top to bottom).
std::vector<uint32_t> Render(const TScene& S);

}  // namespace dib_gallery

// The rasterizer benchmark's scenes as plain data, so that any rasterizer can be run on
// exactly the same shapes: paths of move/line/quadratic/cubic/ellipse commands in pixel
// coordinates (pixel (x, y) is the square from (x, y) to (x + 1, y + 1)), each filled by
// the non-zero rule or stroked, in a solid colour or a radial gradient between two colours.
// Random numbers come from a fixed 32-bit generator, identical on every platform.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace raster_bench {

struct PathOp {
  enum Kind : uint8_t { Move, Line, Quad, Cubic, Close, Ellipse } kind;
  double v[6];  // Move/Line: x y; Quad: cx cy x y; Cubic: c1 c2 end; Ellipse: cx cy rx ry dir
};

struct Shape {
  std::vector<PathOp> path;
  uint32_t color = 0xFFFFFFFFu;  // red in bits 0-7, alpha (not premultiplied) in 24-31
  bool stroke = false;           // stroked centred at strokeWidth, round joins, butt caps
  double strokeWidth = 1;
  bool radial = false;           // radial gradient: rampFrom at the centre, rampTo at radius
  double cx = 0, cy = 0, radius = 0;
  uint32_t rampFrom = 0, rampTo = 0;
};

struct Scene {
  std::string name;
  int width = 512, height = 512;
  std::vector<Shape> shapes;
};

// All scenes; the text scene needs a TrueType font file (it is left out when the file
// cannot be read).
std::vector<Scene> MakeScenes(const std::string& fontPath);

}  // namespace raster_bench

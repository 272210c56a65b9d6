// Pixel facts on the gallery's scenes (the pictures the gallery program writes).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "companions/rasterizer/PixelPath.h"
#include "tools/raster_gallery/GalleryScenes.h"

namespace {

using raster_gallery::FindScene;
using vantor::raster::PixelPath;
using raster_gallery::Render;

struct Picture {
  const raster_gallery::Scene* scene;
  std::vector<uint32_t> px;
  explicit Picture(const char* name) : scene(FindScene(name)) {
    if (scene) px = Render(*scene);
  }
  uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * scene->width + x]; }
  bool Background(int x, int y) const { return At(x, y) == scene->background; }
};

TEST(Gallery, EveryScenePaintsSomethingAndKeepsPixelsPremultiplied) {
  for (const auto& s : raster_gallery::Scenes()) {
    std::vector<uint32_t> px = Render(s);
    size_t changed = 0;
    for (uint32_t p : px) {
      changed += p != s.background;
      uint32_t a = p >> 24;
      ASSERT_LE((p >> 16) & 255, a) << s.name;
      ASSERT_LE((p >> 8) & 255, a) << s.name;
      ASSERT_LE(p & 255, a) << s.name;
    }
    EXPECT_GT(changed, px.size() / 50) << s.name;
  }
}

TEST(Gallery, WindingSceneShowsTheHoleTheOverlapAndTheStar) {
  Picture p("winding");
  ASSERT_TRUE(p.scene);
  EXPECT_TRUE(p.Background(40, 40));    // hole of the square: opposite direction
  EXPECT_EQ(p.At(120, 40), 0xFF50C850u); // overlap of one direction stays filled (green)
  EXPECT_EQ(p.At(200, 42), 0xFF5A8CFAu); // the star's centre has winding 2: filled
  EXPECT_EQ(p.At(15, 15), 0xFFDC5050u);
}

TEST(Gallery, ClipSceneDrawsOnlyInsideItsBoxes) {
  Picture p("clip");
  ASSERT_TRUE(p.scene);
  // Inside the first box and the disc; outside every box but inside the disc.
  EXPECT_EQ(p.At(40, 50), 0xFF64B4FAu);
  EXPECT_TRUE(p.Background(64, 50));
  EXPECT_TRUE(p.Background(40, 75));
}

TEST(Gallery, SharedEdgesInOnePathLeaveNoSeam) {
  Picture p("alpha");
  ASSERT_TRUE(p.scene);
  // Along the shared slanted edge from (200, 10) to (170.3, 90) every pixel is fully white.
  for (int y = 12; y < 88; ++y) {
    int x = static_cast<int>(200 - (200 - 170.3) * (y + 0.5 - 10) / 80);
    for (int dx = -1; dx <= 1; ++dx) ASSERT_EQ(p.At(x + dx, y), 0xFFFAFAFAu) << x + dx << "," << y;
  }
}

TEST(Gallery, GradientSceneEndsInTheRampsEndColours) {
  Picture p("gradients");
  ASSERT_TRUE(p.scene);
  EXPECT_EQ(p.At(6, 20), 0xFFFF0000u);   // left of the start: entry 0 (red)
  EXPECT_EQ(p.At(74, 20), 0xFF0000FFu);  // right of the end: entry 255 (blue)
  EXPECT_EQ(p.At(205, 40), 0xFFFFFFFFu); // radial centre: entry 0
}

// FNV-1a over the pixel bytes.
uint32_t Digest(const std::vector<uint32_t>& px) {
  uint32_t h = 2166136261u;
  for (uint32_t p : px)
    for (int i = 0; i < 4; ++i) h = (h ^ ((p >> (8 * i)) & 255)) * 16777619u;
  return h;
}

// The pictures as they are, in both trees and on every pixel path. A change of coverage,
// blending or gradients anywhere shows here; when a scene is changed on purpose, its new
// digest is printed by the failure.
TEST(Gallery, PicturesAreTheSameBytesInEveryTreeAndOnEveryPixelPath) {
  const std::map<std::string, uint32_t> digests = {
      {"discs", 0xc5ef9793u},
      {"rings", 0xd2f0a981u},
      {"winding", 0xa69b4c11u},
      {"arcs", 0x14f282d7u},
      {"curves", 0x0f6e8d8eu},
      {"joins", 0xd47797b1u},
      {"caps", 0x63bef796u},
      {"outlines", 0xf74f35b9u},
      {"gradients", 0x0e39dc53u},
      {"clip", 0xa0395cb6u},
      {"transforms", 0x7d6a531bu},
      {"alpha", 0x0ce229d1u},
      {"knob", 0xf379165fu},
  };
  const PixelPath best = vantor::raster::BestPixelPath();
  for (const auto& s : raster_gallery::Scenes()) {
    for (int p = 0; p <= static_cast<int>(best); ++p) {
      const auto path = static_cast<PixelPath>(p);
      if (!vantor::raster::SetPixelPath(path)) continue;
      const uint32_t d = Digest(Render(s));
      auto it = digests.find(s.name);
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08xu", d);
      EXPECT_TRUE(it != digests.end() && it->second == d)
          << s.name << " on the " << vantor::raster::PixelPathName(path) << " path: digest " << hex;
    }
  }
  vantor::raster::SetPixelPath(best);
}

}  // namespace
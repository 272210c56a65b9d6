// Pixel facts on the gallery's scenes (the pictures the gallery program writes).
#include <gtest/gtest.h>

#include "tools/raster_gallery/GalleryScenes.h"

namespace {

using raster_gallery::FindScene;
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

}  // namespace

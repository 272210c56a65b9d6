// Pixel facts on the gallery's own scenes, so that the pictures people look at are the
// ones the tests check: every scene draws, stays inside its surface (the sanitizers watch
// the native run) and keeps a few facts of its primitives.
#include <gtest/gtest.h>

#include "tools/dib_gallery/DibScenes.h"

namespace {

TEST(DibGallery, EveryScenePaintsSomething) {
  for (const auto& s : dib_gallery::Scenes()) {
    const auto px = dib_gallery::Render(s);
    size_t changed = 0;
    for (uint32_t p : px) changed += p != s.Background;
    EXPECT_GT(changed, px.size() / 50) << s.Name;
  }
}

TEST(DibGallery, PixelFactsOfTheScenes) {
  const auto at = [](const dib_gallery::TScene& s, const std::vector<uint32_t>& px, int x, int y) {
    return px[static_cast<size_t>(y) * s.Width + x];
  };
  const auto* discs = dib_gallery::FindScene("discs");
  ASSERT_NE(discs, nullptr);
  const auto d = dib_gallery::Render(*discs);
  EXPECT_EQ(at(*discs, d, 0, 0), discs->Background);
  const auto* gradients = dib_gallery::FindScene("gradients");
  ASSERT_NE(gradients, nullptr);
  const auto g = dib_gallery::Render(*gradients);
  EXPECT_EQ(at(*gradients, g, 10, 10), 0xFF000000u);   // black to white: the ends
  EXPECT_EQ(at(*gradients, g, 109, 265), 0xFFFFFFFFu);
  const auto* rects = dib_gallery::FindScene("round-rects");
  ASSERT_NE(rects, nullptr);
  const auto r = dib_gallery::Render(*rects);
  EXPECT_EQ(at(*rects, r, 60, 35), 0xFFFFFFFFu);
  EXPECT_NE(at(*rects, r, 10, 10), 0xFFFFFFFFu);  // a rounded corner
  EXPECT_EQ(dib_gallery::FindScene("no such scene"), nullptr);
}

}  // namespace

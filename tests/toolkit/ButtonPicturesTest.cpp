// The gallery's button pages, painted by real buttons, against their stored reference
// pictures (tests/data/toolkit/buttons/toolkit-PAGE-PPI.png). A page that differs is
// written with a difference image into toolkit-gallery-diff/ beside the test, and the
// test fails; a reference is replaced only after looking at the new picture. Beside the
// comparison, a few facts of the pictures are measured directly, so that a reference
// taken from a broken build cannot hide the fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/PngCodec.h"
#include "tests/toolkit/QuickControlsTestKit.h"
#include "tools/png_out/PngOut.h"
#include "tools/toolkit_gallery/GalleryPage.h"
#include "tools/toolkit_gallery/GalleryStyle.h"

namespace {

using namespace toolkit_gallery;

const auto* const kUnits = ::testing::AddGlobalTestEnvironment(new tktest::TUnits);

const char* const kButtonPages[] = {"buttons", "button-glyphs", "button-captions", "button-arrows"};

// A channel may move by this much (rounding of the blends).
constexpr int kTolerance = 1;

bool ReadRgb(const std::string& Path, int& Width, int& Height, std::vector<uint32_t>& Rgb) {
  std::ifstream f(Path, std::ios::binary);
  if (!f) return false;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  vantor::TMemoryReader in(bytes.data(), bytes.size());
  vantor::TPngReader png(in, vantor::TImageLimits{});
  if (png.ReadHeader() != vantor::TImageStatus::Ok) return false;
  const auto& d = png.Description();
  std::vector<uint8_t> px(d.ImageSize());
  if (png.ReadPixels(px.data(), px.size()) != vantor::TImageStatus::Ok) return false;
  const int bpp = d.BitCount / 8;
  Width = d.Width, Height = d.Height;
  Rgb.assign(static_cast<size_t>(Width) * Height, 0);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      const uint8_t* p = px.data() + y * d.WidthBytes() + x * bpp;
      Rgb[static_cast<size_t>(y) * Width + x] = p[0] | (p[1] << 8) | (p[2] << 16);
    }
  return true;
}

int ChannelDifference(uint32_t A, uint32_t B) {
  int worst = 0;
  for (int k = 0; k < 24; k += 8)
    worst = std::max(worst, std::abs(static_cast<int>((A >> k) & 255) - static_cast<int>((B >> k) & 255)));
  return worst;
}

TEST(ButtonPictures, EveryButtonPageMatchesItsReference) {
  const std::filesystem::path out = "toolkit-gallery-diff";
  for (const char* name : kButtonPages) {
    const TGalleryPage* page = FindPage(name);
    ASSERT_NE(page, nullptr) << name;
    for (int ppi : kGalleryPPIs) {
      const std::string file = std::string("toolkit-") + name + "-" + std::to_string(ppi);
      SCOPED_TRACE(file);
      const auto canvas = RenderPage(*page, ppi);
      std::vector<uint32_t> actual;
      for (uint32_t p : canvas->Pixels()) actual.push_back(p & 0xFFFFFF);
      const std::string refPath = std::string(VANTOR_TEST_DATA) + "/toolkit/buttons/" + file + ".png";
      int w = 0, h = 0;
      std::vector<uint32_t> ref;
      const bool haveRef = ReadRgb(refPath, w, h, ref);
      const bool sameSize = haveRef && w == canvas->Width() && h == canvas->Height();
      long long differing = 0;
      int largest = 0;
      std::vector<uint32_t> diff(actual.size());
      if (sameSize)
        for (size_t i = 0; i < actual.size(); ++i) {
          const int d = ChannelDifference(actual[i], ref[i]);
          largest = std::max(largest, d);
          differing += d > kTolerance;
          diff[i] = d > kTolerance ? static_cast<uint32_t>(std::min(255, 64 + 4 * d)) << 16 : (actual[i] >> 2) & 0x3F3F3F;
        }
      if (sameSize && differing == 0) continue;
      std::filesystem::create_directories(out);
      const std::string actualPath = (out / (file + "-actual.png")).string();
      ASSERT_TRUE(pngout::WriteRgb(actualPath, actual.data(), canvas->Width(), canvas->Height()));
      if (!sameSize) {
        ADD_FAILURE() << (haveRef ? "the reference has another size: " : "no reference picture: ") << refPath
                      << "; the page was written to " << actualPath;
        continue;
      }
      const std::string diffPath = (out / (file + "-diff.png")).string();
      pngout::WriteRgb(diffPath, diff.data(), canvas->Width(), canvas->Height());
      ADD_FAILURE() << differing << " pixels differ (largest channel difference " << largest << "); see "
                    << actualPath << " and " << diffPath;
    }
  }
}

// Measured facts of the state page: every button cell shows something besides the page
// colour at its centre and its drop cell has arrow ink at its right end, at both
// resolutions (a painter that loses its place on the bitmap leaves cells empty).
TEST(ButtonPictures, EveryCellOfTheStatePageIsPaintedWhereItsButtonIs) {
  const TGalleryPage* page = FindPage("buttons");
  ASSERT_NE(page, nullptr);
  for (int ppi : kGalleryPPIs) {
    SCOPED_TRACE(ppi);
    const auto canvas = RenderPage(*page, ppi);
    const auto& px = canvas->Pixels();
    const float s = ppi / 96.0f;
    auto at = [&](float x, float y) {
      return px[static_cast<size_t>(y * s) * canvas->Width() + static_cast<size_t>(x * s)] & 0xFFFFFF;
    };
    const uint32_t pageColor = kPageDIBColor & 0xFFFFFF;
    // The layout of the page: cells 72 x 22 from (100, 18), 80 apart across and 28 down.
    auto inked = [&](float x0, float y0, float x1, float y1, float otherX) {
      int n = 0;
      for (float y = y0; y < y1; y += 1 / s)
        for (float x = x0; x < x1; x += 1 / s) n += at(x, y) != (otherX < 0 ? pageColor : at(x + otherX, y));
      return n;
    };
    for (int row = 0; row < 14; ++row)
      for (int col = 0; col < 6; ++col) {
        SCOPED_TRACE(testing::Message() << "row " << row << " column " << col);
        const float x = 100 + col * 80, y = 18 + row * 28;
        EXPECT_GT(inked(x, y, x + 72, y + 22, -1), 72 * 22 / 8 * s * s) << "the button is painted in its cell";
        if (col == 5)
          EXPECT_GT(inked(x + 58, y + 6, x + 70, y + 16, -5 * 80), 3 * s * s) << "the drop arrow";
      }
  }
}

}  // namespace

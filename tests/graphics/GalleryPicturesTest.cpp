// The toolkit gallery's pages against their stored reference pictures
// (tests/data/toolkit/toolkit-PAGE-PPI.png): a page that differs writes what it drew and
// a difference image beside the test (toolkit-gallery-diff/) and fails. References are
// replaced only deliberately: look at the new picture, then copy it over the old one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/PngCodec.h"
#include "tools/png_out/PngOut.h"
#include "tools/toolkit_gallery/GalleryPage.h"

namespace {

using namespace toolkit_gallery;

// A pixel counts as different when a channel moves by more than this.
constexpr int kTolerance = 1;

// Rgb holds Width * Height entries, top row first and without row padding, so two pictures of
// equal size can be compared index by index.
struct TPicture {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Rgb;  // 0x00RRGGBB
};

// A missing file and one that does not decode both give false, so the caller reports either as a
// missing reference. Out is written only after the pixels have been read, and keeps its zero size
// on failure.
bool ReadPng(const std::string& Path, TPicture& Out) {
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
  Out.Width = d.Width, Out.Height = d.Height;
  Out.Rgb.resize(static_cast<size_t>(d.Width) * d.Height);
  for (int y = 0; y < d.Height; ++y)
    for (int x = 0; x < d.Width; ++x) {
      // Rows are WidthBytes() apart, not Width * bpp, because DIB rows are padded to four bytes:
      // three 24-bit pixels fill 9 bytes of a 12-byte row. The first byte is blue, so bytes 1, 2,
      // 3 become 0x030201.
      const uint8_t* p = px.data() + y * d.WidthBytes() + x * bpp;
      Out.Rgb[static_cast<size_t>(y) * d.Width + x] = p[0] | (p[1] << 8) | (p[2] << 16);
    }
  return true;
}

std::string ReferencePath(const std::string& Name) { return std::string(VANTOR_TEST_DATA) + "/toolkit/" + Name + ".png"; }

TEST(GalleryPictures, EveryPageMatchesItsReference) {
  // With no pages the loop below would check nothing and pass.
  ASSERT_FALSE(Pages().empty());
  const std::filesystem::path out = "toolkit-gallery-diff";
  for (const auto& page : Pages()) {
    for (int ppi : kGalleryPPIs) {
      const std::string name = std::string("toolkit-") + page.Name + "-" + std::to_string(ppi);
      SCOPED_TRACE(name);
      const auto canvas = RenderPage(page, ppi);
      TPicture actual{canvas->Width(), canvas->Height(), {}};
      for (uint32_t p : canvas->Pixels()) {
        EXPECT_EQ(p >> 24, 255u) << "pages are opaque";
        actual.Rgb.push_back(p & 0xFFFFFF);
      }
      TPicture ref;
      const bool haveRef = ReadPng(ReferencePath(name), ref);
      int maxDiff = 0;
      long long sumDiff = 0, differing = 0;
      std::vector<uint32_t> diff(actual.Rgb.size(), 0);
      // Short-circuiting keeps ref out of the test when none was read. A size mismatch skips the
      // comparison, since one index would then mean different places in the two pictures.
      const bool sameSize = haveRef && ref.Width == actual.Width && ref.Height == actual.Height;
      if (sameSize) {
        for (size_t i = 0; i < diff.size(); ++i) {
          int worst = 0;
          for (int k = 0; k < 3; ++k) {
            // Both channels become int before the subtraction; as unsigned values, 5 - 7 would
            // wrap to a huge number.
            const int d = std::abs(static_cast<int>((actual.Rgb[i] >> (8 * k)) & 255) -
                                   static_cast<int>((ref.Rgb[i] >> (8 * k)) & 255));
            worst = std::max(worst, d);
            sumDiff += d;
          }
          maxDiff = std::max(maxDiff, worst);
          if (worst > kTolerance) {
            ++differing;
            // The red starts at 64 so that the smallest counted difference can be seen: 2 gives
            // 72, while 48 and more reach the cap of 255.
            const uint32_t v = static_cast<uint32_t>(std::min(255, 64 + worst * 4));
            diff[i] = v << 16;  // red where the pictures part
          } else {
            // The shift moves low bits of one channel into the top of the next, and the mask
            // clears them: 0xFFFFFF becomes 0x3FFFFF, then 0x3F3F3F.
            diff[i] = ((actual.Rgb[i] >> 2) & 0x3F3F3F);  // the picture, dimmed
          }
        }
      }
      // A missing reference or a wrong size leaves differing at 0, so sameSize has to be tested
      // too for those pages to reach the reports below.
      if (sameSize && differing == 0) continue;
      std::filesystem::create_directories(out);
      const std::string actualPath = (out / (name + "-actual.png")).string();
      ASSERT_TRUE(pngout::WriteRgb(actualPath, actual.Rgb.data(), actual.Width, actual.Height));
      if (!haveRef) {
        ADD_FAILURE() << "no reference picture " << ReferencePath(name) << "; the page was written to "
                      << actualPath << ": look at it and copy it there";
        continue;
      }
      if (!sameSize) {
        ADD_FAILURE() << "the page is " << actual.Width << " x " << actual.Height << ", its reference " << ref.Width
                      << " x " << ref.Height << "; written to " << actualPath;
        continue;
      }
      const std::string diffPath = (out / (name + "-diff.png")).string();
      pngout::WriteRgb(diffPath, diff.data(), actual.Width, actual.Height);
      // The sum also takes in differences within the tolerance, so it can exceed what the counted
      // pixels alone account for.
      ADD_FAILURE() << differing << " pixels differ from the reference (largest channel difference " << maxDiff
                    << ", sum " << sumDiff << "); see " << actualPath << " and " << diffPath;
    }
  }
}

TEST(GalleryPictures, PagesScaleWithTheResolution) {
  for (const auto& page : Pages()) {
    SCOPED_TRACE(page.Name);
    const auto small = RenderPage(page, 96), large = RenderPage(page, 192);
    EXPECT_EQ(small->Width(), page.DesignWidth);
    EXPECT_EQ(large->Width(), 2 * page.DesignWidth);
    EXPECT_EQ(large->Height(), 2 * page.DesignHeight);
  }
  // Lookup by name gives null for an unknown page.
  EXPECT_NE(FindPage("corners"), nullptr);
  EXPECT_NE(FindPage("frames"), nullptr);
  EXPECT_EQ(FindPage("no such page"), nullptr);
}

}  // namespace

/*
 * Keeps the list of gallery pages and paints a chosen one into a picture in memory. Registrars add
 * their pages to one shared list, which Pages and FindPage read. RenderPage sizes a canvas for the
 * wanted pixels per inch, runs the page's Draw on it and hands it to the caller. Surface and
 * rasterizer work on the same pixel buffer, so what either draws lands in one picture.
 */
#include "tools/toolkit_gallery/GalleryPage.h"

#include <algorithm>
#include <cmath>

#include "companions/rasterizer/RasterObject.h"

namespace toolkit_gallery {
namespace {

// Built on first call, so registrars in other source files can use it whatever order their static
// objects are constructed in.
std::vector<TGalleryPage>& Registry() {
  static std::vector<TGalleryPage> pages;
  return pages;
}

// 3 x 5 block letters, one row per entry, bit 2 the left column.
struct TLetter {
  char Ch;
  uint8_t Rows[5];
};
constexpr TLetter kLetters[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 3, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 2, 2}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}},
    {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}},
    {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}}, {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 2}},
    {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}}, {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}},
    {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}}, {'Q', {2, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}},
    {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}}, {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}},
    {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}}, {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}},
    {'_', {0, 0, 0, 0, 7}}, {'-', {0, 0, 7, 0, 0}}, {'.', {0, 0, 0, 0, 2}}, {' ', {0, 0, 0, 0, 0}},
};

// Lower case finds the capital's shape; a character without one gives null, which Label turns into
// a blank of normal width.
const TLetter* Find(char C) {
  if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
  for (const auto& l : kLetters)
    if (l.Ch == C) return &l;
  return nullptr;
}

}  // namespace

TGalleryCanvas::TGalleryCanvas(int Width, int Height, int PPI, vantor::TDIBColor Background)
    : Pixels_(static_cast<size_t>(Width) * Height, Background),
      View_(Pixels_.data(), Width, Height, 32, Width * 4),
      Raster_(VantorCreateRasterObject()) {
  Metrics_.SetPPI(PPI, PPI);
  if (Raster_) {
    Raster_->ops->AttachBuffer(Raster_, Pixels_.data(), Width, Height, Width * 4);
    Raster_->ops->SetClipBox(Raster_, 0, 0, Width, Height);
  }
}

TGalleryCanvas::~TGalleryCanvas() {
  // Runs before the members are destroyed, so the attached pixel buffer still exists here.
  if (Raster_) Raster_->ops->Release(Raster_);
}

void TGalleryCanvas::Label(float X, float Y, const std::string& Text, vantor::TDIBColor Color) {
  // At least one pixel, so that letters do not vanish at small scales.
  const int dot = std::max(1, Px(1));
  int x = Px(X);
  const int y = Px(Y);
  for (char ch : Text) {
    if (const TLetter* l = Find(ch)) {
      for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
          if (l->Rows[r] & (4 >> c)) View_.FillRect({x + c * dot, y + r * dot, x + (c + 1) * dot, y + (r + 1) * dot}, Color);
    }
    // Three dots of letter and one of gap: 4 pixels a character at 96 ppi, 8 at 192.
    x += 4 * dot;
  }
}

const std::vector<TGalleryPage>& Pages() { return Registry(); }

// The match is case-sensitive. The pointer leads into the list, so registering another page can
// invalidate it.
const TGalleryPage* FindPage(const std::string& Name) {
  for (const auto& p : Registry())
    if (Name == p.Name) return &p;
  return nullptr;
}

std::unique_ptr<TGalleryCanvas> RenderPage(const TGalleryPage& Page, int PPI) {
  vantor::TDispMetrics m;
  m.SetPPI(PPI, PPI);
  auto c = std::make_unique<TGalleryCanvas>(static_cast<int>(std::lround(Page.DesignWidth * m.Scale)),
                                            static_cast<int>(std::lround(Page.DesignHeight * m.Scale)), PPI,
                                            Page.Background);
  Page.Draw(*c);
  return c;
}

// Kept in name order, so that the listing does not depend on the link order.
TPageRegistrar::TPageRegistrar(const TGalleryPage& Page) {
  auto& pages = Registry();
  // Compares as strings, since comparing the char pointers would order addresses. A page with an
  // equal name goes after the existing one, so FindPage keeps returning the earlier.
  const auto at = std::find_if(pages.begin(), pages.end(),
                               [&](const TGalleryPage& P) { return std::string(P.Name) > Page.Name; });
  pages.insert(at, Page);
}

}  // namespace toolkit_gallery

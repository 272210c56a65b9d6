// The toolkit gallery's pages: each page family lives in its own source file and
// registers its pages with a static TPageRegistrar; the gallery program and the picture
// tests render every registered page at the pixels per inch they ask for. A page is
// designed at 96 pixels per inch and draws with the canvas's metrics, so the same page
// at 192 is the same picture at twice the size.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/DIBSurface.h"
#include "platform/QuickDispMetrics.h"

struct TRasterObject;

namespace toolkit_gallery {

// A 32-bit premultiplied picture with a surface and a rasterizer attached to it.
class TGalleryCanvas {
 public:
  TGalleryCanvas(int Width, int Height, int PPI, vantor::TDIBColor Background);
  ~TGalleryCanvas();
  TGalleryCanvas(const TGalleryCanvas&) = delete;
  TGalleryCanvas& operator=(const TGalleryCanvas&) = delete;

  vantor::TDIBSurface& Surface() { return View_; }
  ::TRasterObject* Raster() const { return Raster_; }
  const vantor::TDispMetrics& Metrics() const { return Metrics_; }
  int Width() const { return View_.Width(); }
  int Height() const { return View_.Height(); }
  const std::vector<uint32_t>& Pixels() const { return Pixels_; }
  // A design size (96 pixels per inch) in pixels, and a design rectangle.
  int Px(float Design) const { return static_cast<int>(Design * Metrics_.Scale + 0.5f); }
  float PxF(float Design) const { return Design * Metrics_.Scale; }

  // A label in the gallery's small block letters (digits, A to Z, _ and -), with its
  // top-left at the design position; each letter is 3 x 5 design pixels.
  void Label(float X, float Y, const std::string& Text, vantor::TDIBColor Color);

 private:
  std::vector<uint32_t> Pixels_;
  vantor::TDIBView View_;
  ::TRasterObject* Raster_;
  vantor::TDispMetrics Metrics_;
};

struct TGalleryPage {
  const char* Name;
  int DesignWidth, DesignHeight;  // at 96 pixels per inch
  vantor::TDIBColor Background;   // opaque, so that the pictures need no alpha
  void (*Draw)(TGalleryCanvas& C);
};

// Pages in name order.
const std::vector<TGalleryPage>& Pages();
const TGalleryPage* FindPage(const std::string& Name);
// The pixels of a page at PPI.
std::unique_ptr<TGalleryCanvas> RenderPage(const TGalleryPage& Page, int PPI);
// The pixels per inch every page is rendered at.
inline constexpr int kGalleryPPIs[] = {96, 192};

struct TPageRegistrar {
  explicit TPageRegistrar(const TGalleryPage& Page);
};

}  // namespace toolkit_gallery

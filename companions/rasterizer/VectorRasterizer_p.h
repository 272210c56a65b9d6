// VectorRasterizer: the rasterizer object behind the operation table of RasterObject.h.
//
// Drawing a path runs the stages in order: the path is flattened in user coordinates
// (error bound scaled by the transform so that it holds in device pixels), strokes and
// outline bands are built there (Stroker), the resulting polygons are mapped to device
// pixels and accumulated as cells (CellRasterizer, clipped to the clip box), and the sweep
// hands coverage spans to the paint, which blends them premultiplied source-over into the
// attached buffer. Hot path: cell generation, the sweep and the span blenders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "companions/rasterizer/Paint_p.h"
#include "companions/rasterizer/PathStorage.h"
#include "companions/rasterizer/RasterCore.h"
#include "companions/rasterizer/Stroker.h"

namespace vantor::raster {

class VectorRasterizer {
public:
  void AttachBuffer(void* pixels, int width, int height, int bytesPerRow);
  void SetFillColor(uint32_t color);
  void SetLineColor(uint32_t color);
  void SetLineWidth(double width);
  void SetLineJoin(int join);
  void SetLineCap(int cap);
  void ResetTransform() { m_ = Affine{}; }
  void Scale(double sx, double sy) { m_ = m_.Then(Affine::Scaling(sx, sy)); }
  void Translate(double dx, double dy) { m_ = m_.Then(Affine::Translation(dx, dy)); }
  PathStorage& Path() { return path_; }
  void DrawPath(int mode);
  uint16_t* GradientRamp(int index);
  void SetLinearGradient(double x1, double y1, double x2, double y2, int index);
  void SetRadialGradient(double cx, double cy, double radius, double factor, int index);
  void SetClipBox(int left, int top, int right, int bottom);
  bool HitTest(double x, double y);
  void SetResolutionScale(double scale);
  void SetOutlineParams(double offset, double width);
  void StrokeLine(double x1, double y1, double x2, double y2);
  void FillEllipse(double cx, double cy, double rx, double ry);

  const Affine& Transform() const { return m_; }

private:
  double UserTolerance() const;
  StrokeStyle Style() const;
  void Fill(const std::vector<Contour>& contours, const Paint& paint, FillRule rule = FillRule::NonZero);
  void Outline(const std::vector<Contour>& contours);
  void Stroke(const std::vector<Contour>& contours, const StrokeStyle& style);
  void Render(const Paint& paint, FillRule rule);
  bool FillEllipses(const Paint& paint);

  uint8_t* pixels_ = nullptr;
  int width_ = 0, height_ = 0;
  ptrdiff_t stride_ = 0;
  int clipL_ = -(1 << 15), clipT_ = -(1 << 15), clipR_ = 1 << 15, clipB_ = 1 << 15;
  Affine m_;
  PathStorage path_;
  Paint paints_[2];  // 0 line, 1 fill
  double lineWidth_ = 1;
  LineJoin join_ = LineJoin::Round;
  LineCap cap_ = LineCap::Butt;
  double outlineOffset_ = 0, outlineWidth_ = 1;
  double resolutionScale_ = 1;

  CellRasterizer cells_;
  std::vector<Contour> flat_, shapes_;
  PointPool pool_;  // their point buffers, reused from draw to draw
  std::vector<int32_t> xy_;    // device points of the shape being filled, sub-pixel units
  std::vector<uint32_t> ends_;  // one past each contour's last point
  std::vector<uint32_t> row_;
  uint32_t rampTable_[256] = {};
};

}  // namespace vantor::raster

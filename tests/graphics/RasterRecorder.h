// A rasterizer object that writes down every operation called on it and passes it on to a
// real rasterizer drawing into 32-bit pixels, so that painter tests can check both the
// calls (paths, colours, outline parameters) and the pixels they give.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "companions/rasterizer/RasterObject.h"
#include "graphics/DIBSurface.h"

namespace vantor::testshapes {

// Calls made through the object from Object() are written to a list and then carried out by a real
// rasterizer on the recorder's own pixels. The table kOps leads to static functions, which find
// the recorder through the owner pointer stored behind the object, log the name and arguments, and
// forward to the same operation. Release is the exception and does nothing, as the recorder owns
// the real rasterizer. Tests then read the calls through Named and PathOps and the result through
// At and RampEntry. The object is valid only as long as the recorder lives.
struct TRasterCall {
  std::string Op;
  // Integers and colours are stored as doubles, which hold any 32-bit value exactly. AttachBuffer
  // logs no arguments, and HitTest leaves out its last one.
  std::vector<double> Args;
};

class TRecordingRaster {
 public:
  // Pixels is declared before View, so the buffer exists when View takes its address. The buffer
  // is attached directly on the real rasterizer, so Calls starts empty.
  TRecordingRaster(int Width, int Height, uint32_t Fill = 0)
      : Pixels(static_cast<size_t>(Width) * Height, Fill), View(Pixels.data(), Width, Height, 32, Width * 4) {
    Self_.Base.ops = &kOps;
    Self_.Owner = this;
    Real_ = VantorCreateRasterObject();
    Real_->ops->AttachBuffer(Real_, Pixels.data(), Width, Height, Width * 4);
  }
  // Runs before the members are destroyed, so the pixels are still there while the rasterizer is
  // released.
  ~TRecordingRaster() { Real_->ops->Release(Real_); }
  // A copy would keep an Owner pointer to the first recorder and share its rasterizer.
  TRecordingRaster(const TRecordingRaster&) = delete;
  TRecordingRaster& operator=(const TRecordingRaster&) = delete;

  ::TRasterObject* Object() { return &Self_.Base; }
  // X and Y must lie inside the image. Rows follow each other without padding.
  uint32_t At(int X, int Y) const { return Pixels[static_cast<size_t>(Y) * View.Width() + X]; }
  // Refills the pixels in place, so the address held by View and the rasterizer stays good.
  // Rasterizer state such as colours, path and clip box is not reset.
  void Clear(uint32_t Fill = 0) {
    std::fill(Pixels.begin(), Pixels.end(), Fill);
    Calls.clear();
  }
  // Calls named Op, in order.
  std::vector<TRasterCall> Named(const std::string& Op) const {
    std::vector<TRasterCall> out;
    for (const auto& c : Calls)
      if (c.Op == Op) out.push_back(c);
    return out;
  }
  // The path's segments as the names of the calls from ResetPath to ClosePath.
  std::vector<std::string> PathOps() const {
    std::vector<std::string> out;
    for (const auto& c : Calls) {
      // Only the last path remains: ResetPath, MoveTo, LineTo, ResetPath, MoveTo, ClosePath gives
      // MoveTo, ClosePath. ArcTo and AddEllipse leave no entry.
      if (c.Op == "ResetPath") out.clear();
      if (c.Op == "MoveTo" || c.Op == "LineTo" || c.Op == "CubicTo" || c.Op == "ClosePath") out.push_back(c.Op);
    }
    return out;
  }
  // The ramp entry (red, green, blue, alpha) of paint Index as it is now.
  std::vector<int> RampEntry(int Index, int Entry) {
    // Asks the real rasterizer directly, so that reading a ramp in a test adds nothing to Calls.
    const uint16_t* r = Real_->ops->GradientRamp(Real_, Index);
    return {r[Entry * 4], r[Entry * 4 + 1], r[Entry * 4 + 2], r[Entry * 4 + 3]};
  }

  // Must not be resized, as View and the rasterizer keep its address.
  std::vector<uint32_t> Pixels;
  TDIBView View;
  std::vector<TRasterCall> Calls;

 private:
  // Base has to stay the first member: Of casts the object's address straight back to TSelf.
  struct TSelf {
    ::TRasterObject Base;
    TRecordingRaster* Owner;
  };
  static TRecordingRaster& Of(::TRasterObject* O) { return *reinterpret_cast<TSelf*>(O)->Owner; }
  static ::TRasterObject* Real(::TRasterObject* O) { return Of(O).Real_; }
  static void Log(::TRasterObject* O, const char* Op, std::vector<double> Args = {}) {
    Of(O).Calls.push_back({Op, std::move(Args)});
  }

// Name serves as function name, logged text and table member at once. The lists come in
// parentheses so that their commas do not split the macro arguments, and the first parameter must
// be called self. SetLineWidth with 2 logs {2} and then calls SetLineWidth on the real object.
#define VANTOR_REC(Name, Params, Values, Forward)                 \
  static void VANTOR_RASTER_CALL Name Params {                    \
    Log(self, #Name, std::vector<double> Values);                 \
    Real(self)->ops->Name Forward;                                \
  }
  VANTOR_REC(SetFillColor, (::TRasterObject * self, uint32_t c), ({double(c)}), (Real(self), c))
  VANTOR_REC(SetLineColor, (::TRasterObject * self, uint32_t c), ({double(c)}), (Real(self), c))
  VANTOR_REC(SetLineWidth, (::TRasterObject * self, double w), ({w}), (Real(self), w))
  VANTOR_REC(SetLineJoin, (::TRasterObject * self, int32_t j), ({double(j)}), (Real(self), j))
  VANTOR_REC(ResetTransform, (::TRasterObject * self), ({}), (Real(self)))
  VANTOR_REC(Scale, (::TRasterObject * self, double x, double y), ({x, y}), (Real(self), x, y))
  VANTOR_REC(Translate, (::TRasterObject * self, double x, double y), ({x, y}), (Real(self), x, y))
  VANTOR_REC(ResetPath, (::TRasterObject * self), ({}), (Real(self)))
  VANTOR_REC(MoveTo, (::TRasterObject * self, double x, double y), ({x, y}), (Real(self), x, y))
  VANTOR_REC(LineTo, (::TRasterObject * self, double x, double y), ({x, y}), (Real(self), x, y))
  VANTOR_REC(ArcTo, (::TRasterObject * self, double rx, double ry, double a, int32_t l, int32_t s, double x, double y),
             ({rx, ry, a, double(l), double(s), x, y}), (Real(self), rx, ry, a, l, s, x, y))
  VANTOR_REC(CubicTo, (::TRasterObject * self, double x1, double y1, double x2, double y2, double x, double y),
             ({x1, y1, x2, y2, x, y}), (Real(self), x1, y1, x2, y2, x, y))
  VANTOR_REC(AddEllipse, (::TRasterObject * self, double cx, double cy, double rx, double ry, int32_t d),
             ({cx, cy, rx, ry, double(d)}), (Real(self), cx, cy, rx, ry, d))
  VANTOR_REC(ClosePath, (::TRasterObject * self), ({}), (Real(self)))
  VANTOR_REC(DrawPath, (::TRasterObject * self, int32_t m), ({double(m)}), (Real(self), m))
  VANTOR_REC(SetLinearGradient, (::TRasterObject * self, double x1, double y1, double x2, double y2, int32_t i),
             ({x1, y1, x2, y2, double(i)}), (Real(self), x1, y1, x2, y2, i))
  VANTOR_REC(SetSimpleRadialGradient, (::TRasterObject * self, double cx, double cy, double r, int32_t i),
             ({cx, cy, r, double(i)}), (Real(self), cx, cy, r, i))
  VANTOR_REC(SetRadialGradient,
             (::TRasterObject * self, double cx, double cy, double r, int32_t u1, int32_t u2, double f, int32_t i),
             ({cx, cy, r, double(u1), double(u2), f, double(i)}), (Real(self), cx, cy, r, u1, u2, f, i))
  VANTOR_REC(SetClipBox, (::TRasterObject * self, int32_t l, int32_t t, int32_t r, int32_t b),
             ({double(l), double(t), double(r), double(b)}), (Real(self), l, t, r, b))
  VANTOR_REC(SetResolutionScale, (::TRasterObject * self, double s), ({s}), (Real(self), s))
  VANTOR_REC(SetOutlineParams, (::TRasterObject * self, double o, double w), ({o, w}), (Real(self), o, w))
  VANTOR_REC(SetLineCap, (::TRasterObject * self, int32_t c), ({double(c)}), (Real(self), c))
  VANTOR_REC(StrokeLine, (::TRasterObject * self, double x1, double y1, double x2, double y2), ({x1, y1, x2, y2}),
             (Real(self), x1, y1, x2, y2))
  VANTOR_REC(FillEllipse, (::TRasterObject * self, double cx, double cy, double rx, double ry), ({cx, cy, rx, ry}),
             (Real(self), cx, cy, rx, ry))
#undef VANTOR_REC
  static void VANTOR_RASTER_CALL Release(::TRasterObject*) {}
  // Forwards the new buffer, while Pixels and View keep referring to the recorder's own.
  static void VANTOR_RASTER_CALL AttachBuffer(::TRasterObject* self, void* p, int32_t w, int32_t h, int32_t b) {
    Log(self, "AttachBuffer");
    Real(self)->ops->AttachBuffer(Real(self), p, w, h, b);
  }
  // Written by hand because it returns a value. The caller gets the real ramp, and what it stores
  // there is not logged; RampEntry shows it.
  static uint16_t* VANTOR_RASTER_CALL GradientRamp(::TRasterObject* self, int32_t i) {
    Log(self, "GradientRamp", {double(i)});
    return Real(self)->ops->GradientRamp(Real(self), i);
  }
  static int32_t VANTOR_RASTER_CALL HitTest(::TRasterObject* self, double x, double y, int32_t r) {
    Log(self, "HitTest", {x, y});
    return Real(self)->ops->HitTest(Real(self), x, y, r);
  }

  // Entries are matched by position, so their order must follow TRasterOps. Swapping two with the
  // same signature, such as MoveTo and LineTo, would still compile.
  static constexpr TRasterOps kOps = {
      Release,        AttachBuffer,  SetFillColor,      SetLineColor,      SetLineWidth,
      SetLineJoin,    ResetTransform, Scale,            Translate,         ResetPath,
      MoveTo,         LineTo,        ArcTo,             CubicTo,           AddEllipse,
      ClosePath,      DrawPath,      GradientRamp,      SetLinearGradient, SetSimpleRadialGradient,
      SetRadialGradient, SetClipBox, HitTest,           SetResolutionScale, SetOutlineParams,
      SetLineCap,     StrokeLine,    FillEllipse,
  };

  TSelf Self_;
  ::TRasterObject* Real_;
};

}  // namespace vantor::testshapes

// The operation table of RasterObject.h over VectorRasterizer.
#include "companions/rasterizer/RasterObject.h"

#include <new>

#include "companions/rasterizer/VectorRasterizer_p.h"

namespace vantor::raster {
namespace {

// The C handle and the rasterizer share one allocation. Every entry casts the handle back to
// Object, which works only while base sits at offset zero.
struct Object {
  TRasterObject base;  // first: the caller sees only the table pointer
  VectorRasterizer r;
};

// No check is made: self must come from VantorCreateRasterObject and not have been released.
VectorRasterizer& R(TRasterObject* self) { return reinterpret_cast<Object*>(self)->r; }

#define OP VANTOR_RASTER_CALL

// Deletes through the full type, so that the rasterizer's destructor runs too. The handle is
// dangling afterwards.
void OP Release(TRasterObject* self) { delete reinterpret_cast<Object*>(self); }
void OP AttachBuffer(TRasterObject* s, void* px, int32_t w, int32_t h, int32_t bpr) { R(s).AttachBuffer(px, w, h, bpr); }
void OP SetFillColor(TRasterObject* s, uint32_t c) { R(s).SetFillColor(c); }
void OP SetLineColor(TRasterObject* s, uint32_t c) { R(s).SetLineColor(c); }
void OP SetLineWidth(TRasterObject* s, double w) { R(s).SetLineWidth(w); }
void OP SetLineJoin(TRasterObject* s, int32_t j) { R(s).SetLineJoin(j); }
void OP ResetTransform(TRasterObject* s) { R(s).ResetTransform(); }
void OP Scale(TRasterObject* s, double sx, double sy) { R(s).Scale(sx, sy); }
void OP Translate(TRasterObject* s, double dx, double dy) { R(s).Translate(dx, dy); }
void OP ResetPath(TRasterObject* s) { R(s).Path().Reset(); }
void OP MoveTo(TRasterObject* s, double x, double y) { R(s).Path().MoveTo(x, y); }
void OP LineTo(TRasterObject* s, double x, double y) { R(s).Path().LineTo(x, y); }
// The two flags arrive as integers, and any nonzero value counts as true: 2 acts like 1.
void OP ArcTo(TRasterObject* s, double rx, double ry, double a, int32_t large, int32_t sweep, double x, double y) {
  R(s).Path().ArcTo(rx, ry, a, large != 0, sweep != 0, x, y);
}
void OP CubicTo(TRasterObject* s, double x1, double y1, double x2, double y2, double x, double y) {
  R(s).Path().CubicTo(x1, y1, x2, y2, x, y);
}
void OP AddEllipse(TRasterObject* s, double cx, double cy, double rx, double ry, int32_t dir) {
  R(s).Path().AddEllipse(cx, cy, rx, ry, dir);
}
void OP ClosePath(TRasterObject* s) { R(s).Path().ClosePath(); }
void OP DrawPath(TRasterObject* s, int32_t mode) { R(s).DrawPath(mode); }
uint16_t* OP GradientRamp(TRasterObject* s, int32_t i) { return R(s).GradientRamp(i); }
void OP SetLinearGradient(TRasterObject* s, double x1, double y1, double x2, double y2, int32_t i) {
  R(s).SetLinearGradient(x1, y1, x2, y2, i);
}
// The same call as SetRadialGradient below with f fixed at 1.
void OP SetSimpleRadialGradient(TRasterObject* s, double cx, double cy, double r, int32_t i) {
  R(s).SetRadialGradient(cx, cy, r, 1, i);
}
// The two unnamed integers are ignored, but they must stay in the signature: they keep f and i at
// the places where callers of the table pass them.
void OP SetRadialGradient(TRasterObject* s, double cx, double cy, double r, int32_t, int32_t, double f, int32_t i) {
  R(s).SetRadialGradient(cx, cy, r, f, i);
}
void OP SetClipBox(TRasterObject* s, int32_t l, int32_t t, int32_t r, int32_t b) { R(s).SetClipBox(l, t, r, b); }
// The last argument is ignored. The result is exactly 1 or 0.
int32_t OP HitTest(TRasterObject* s, double x, double y, int32_t) { return R(s).HitTest(x, y) ? 1 : 0; }
void OP SetResolutionScale(TRasterObject* s, double k) { R(s).SetResolutionScale(k); }
void OP SetOutlineParams(TRasterObject* s, double o, double w) { R(s).SetOutlineParams(o, w); }
void OP SetLineCap(TRasterObject* s, int32_t c) { R(s).SetLineCap(c); }
void OP StrokeLine(TRasterObject* s, double x1, double y1, double x2, double y2) { R(s).StrokeLine(x1, y1, x2, y2); }
void OP FillEllipse(TRasterObject* s, double cx, double cy, double rx, double ry) { R(s).FillEllipse(cx, cy, rx, ry); }

#undef OP

// One constant table shared by all objects. The entries are positional and must follow the order
// of TRasterOps. Several have the same signature (Scale, Translate, MoveTo, LineTo and
// SetOutlineParams, or SetFillColor and SetLineColor), so swapping two of those still compiles and
// silently calls the wrong operation.
const TRasterOps kOps = {
    Release,        AttachBuffer,      SetFillColor,
    SetLineColor,   SetLineWidth,      SetLineJoin,
    ResetTransform, Scale,             Translate,
    ResetPath,      MoveTo,            LineTo,
    ArcTo,          CubicTo,           AddEllipse,
    ClosePath,      DrawPath,          GradientRamp,
    SetLinearGradient, SetSimpleRadialGradient, SetRadialGradient,
    SetClipBox,     HitTest,           SetResolutionScale,
    SetOutlineParams, SetLineCap,      StrokeLine,
    FillEllipse,
};

}  // namespace
}  // namespace vantor::raster

extern "C" TRasterObject* VantorCreateRasterObject(void) {
  using vantor::raster::Object;
  // With nothrow, running out of memory for the object gives the caller a null handle instead of
  // an exception.
  Object* o = new (std::nothrow) Object;
  if (!o) return nullptr;
  // Must be set before the handle goes out, since callers reach every operation through this
  // pointer.
  o->base.ops = &vantor::raster::kOps;
  // The caller owns the object and ends it through the table's Release entry. Freeing the handle
  // directly would skip the rasterizer's destructor.
  return &o->base;
}

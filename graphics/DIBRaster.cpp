// The bitmap's anti-aliased primitives (forwarded to DIBVector) and its helpers over the
// vector rasterizer: scaling the transform about a point, the ring-around-disc path and the
// gradient ramps of the two paints. Without a rasterizer (the library has no factory) the
// helpers draw nothing.
#include "companions/rasterizer/RasterObject.h"
#include "graphics/DIBVector.h"
#include "graphics/DIBmp.h"

namespace vantor {
namespace {

// The bitmap's handle on the object and the object's full operation table are the same
// pointer seen through two declarations.
::TRasterObject* Object(TRasterObject* R) { return reinterpret_cast<::TRasterObject*>(R); }

// Hands out the rasterizer's own ramp, so the Write functions change it in place and no copy back
// is needed. A null result makes the four gradient setters below do nothing. Index goes to the
// rasterizer unchecked.
TGradientRamp* RampOf(TDIB& D, int Index) {
  ::TRasterObject* o = Object(D.Rasterizer());
  if (!o) return nullptr;
  return reinterpret_cast<TGradientRamp*>(o->ops->GradientRamp(o, Index));
}

}  // namespace

// The vantor:: prefix is needed here and in the forwarders below: inside the class the plain name
// finds the member, which hides the free function of the same name.
void TDIB::FillDisc(TDIBColor Color, float CX, float CY, float Radius, float InnerRadius, float Alpha) {
  vantor::FillDisc(*this, Color, CX, CY, Radius, InnerRadius, Alpha);
}
void TDIB::FillSoftRing(TDIBColor Color, float CX, float CY, float Radius, float InnerRadius, float Alpha,
                        bool Steep) {
  vantor::FillSoftRing(*this, Color, CX, CY, Radius, InnerRadius, Alpha, Steep);
}
void TDIB::FillGlow(TDIBColor Color, float CX, float CY, float Radius, float InnerRadius, float Alpha,
                    float Curve) {
  vantor::FillGlow(*this, Color, CX, CY, Radius, InnerRadius, Alpha, Curve);
}
void TDIB::FillEllipseGlow(TDIBColor Color, float CX, float CY, float Radius, float YScale, float Alpha,
                           float Curve) {
  vantor::FillEllipseGlow(*this, Color, CX, CY, Radius, YScale, Alpha, Curve);
}
void TDIB::DrawLine(TDIBColor Color, uint32_t Trims, float Alpha, float HalfWidth, float X1, float Y1, float X2,
                    float Y2) {
  vantor::DrawLine(*this, Color, Trims, Alpha, HalfWidth, X1, Y1, X2, Y2);
}
// The radii come before the centre here, while FillDisc and the glows take the centre first. All
// are floats, so a mix-up compiles silently.
void TDIB::FillAngularRing(TDIBColor Color, float Cycles, float Contrast, float WaveAmount, float WaveSize,
                           float StartAngle, int Flags, float Alpha, float Radius, float InnerRadius, float CX,
                           float CY) {
  vantor::FillAngularRing(*this, Color, Cycles, Contrast, WaveAmount, WaveSize, StartAngle, Flags, Alpha, Radius,
                          InnerRadius, CX, CY);
}
// The corner flags run top-left, top-right, bottom-left, bottom-right, not clockwise as the corner
// arrays of BtnShapes do.
void TDIB::FillRoundRect(const TRect& Rect, int Radius, TDIBColor Color, int Weight, bool RoundTL, bool RoundTR,
                         bool RoundBL, bool RoundBR) {
  vantor::FillRoundRect(*this, Rect, Radius, Color, Weight, RoundTL, RoundTR, RoundBL, RoundBR);
}
// Weight sits between the two colours, and integers convert silently, so swapped arguments raise
// no error. GradientFill places Flags and Weight between its colours in the same way.
void TDIB::FillRoundRectGradient(const TRect& Rect, int Radius, TDIBColor TopColor, int Weight,
                                 TDIBColor BottomColor, bool RoundTL, bool RoundTR, bool RoundBL, bool RoundBR) {
  vantor::FillRoundRectGradient(*this, Rect, Radius, TopColor, Weight, BottomColor, RoundTL, RoundTR, RoundBL,
                                RoundBR);
}
void TDIB::FrameRoundRect(const TRect& Rect, int Radius, TDIBColor Color, int Weight, int Thickness, bool RoundTL,
                          bool RoundTR, bool RoundBL, bool RoundBR) {
  vantor::FrameRoundRect(*this, Rect, Radius, Color, Weight, Thickness, RoundTL, RoundTR, RoundBL, RoundBR);
}
void TDIB::GradientFill(const TRect& Rect, TDIBColor TopColor, int Flags, int Weight, TDIBColor BottomColor) {
  vantor::GradientFill(*this, Rect, TopColor, Flags, Weight, BottomColor);
}
void TDIB::PatternFill(const TRect& Rect, TDIBColor Color1, int Kind, TDIBColor Color2, TDIBColor Color3) {
  vantor::PatternFill(*this, Rect, Color1, Kind, Color2, Color3);
}

// Moves the centre to zero, scales, then moves it back, so the order of the three steps matters.
// With origin 10, CX 5, SX 2 and DX 1, position 15 lands on 16 and position 20 on 26. DX and DY
// join the last step and are therefore not scaled. The existing transform is extended, not
// replaced, so repeated calls add up.
void TDIB::ScaleAbout(double CX, double CY, double SX, double SY, double DX, double DY) {
  ::TRasterObject* o = Object(Rasterizer());
  if (!o) return;
  o->ops->Translate(o, -(OriginX() + CX), -(OriginY() + CY));
  o->ops->Scale(o, SX, SY);
  o->ops->Translate(o, OriginX() + CX + DX, OriginY() + CY + DY);
}

void TDIB::RingPath(double Width, double Radius, double CX, double CY) {
  ::TRasterObject* o = Object(Rasterizer());
  if (!o) return;
  // The ring's inner edge lies slightly inside the disc's edge, so the two overlap and no gap
  // shows between them. With Radius 10 and Width 2 the ring spans about 9.29 to 12 under a disc of
  // 10.
  const double inner = Radius - 0.70710678118;
  o->ops->ResetPath(o);
  o->ops->AddEllipse(o, CX, CY, Radius + Width, Radius + Width, 1);
  o->ops->AddEllipse(o, CX, CY, inner, inner, 0);
  o->ops->DrawPath(o, 3);
  // The ring must leave the path before the disc is added, or its ellipses would be drawn again
  // with the disc. Drawing the disc second lets it cover the overlap.
  o->ops->ResetPath(o);
  o->ops->AddEllipse(o, CX, CY, Radius, Radius, 1);
  o->ops->DrawPath(o, 0);
}

// Flags and Index are neighbouring integers, so swapping them compiles but addresses another ramp.
void TDIB::SetGradient(uint32_t Color1, uint32_t Color2, float Shape, int Flags, int Index) {
  if (TGradientRamp* r = RampOf(*this, Index)) WriteGradient(*r, Color1, Color2, Shape, Flags);
}

void TDIB::SetGradient3(uint32_t Color1, uint32_t Color2, uint32_t Color3, int Split, float Shape1, float Shape2,
                        int Flags, int Index) {
  if (TGradientRamp* r = RampOf(*this, Index)) WriteGradient3(*r, Color1, Color2, Color3, Split, Shape1, Shape2, Flags);
}

void TDIB::SetShadeGradient(uint32_t Color, int Flags, float From, float To, float Shape, int Index) {
  if (TGradientRamp* r = RampOf(*this, Index)) WriteShadeGradient(*r, Color, Flags, From, To, Shape);
}

// Takes Start where SetShadeGradient takes Flags. Both are integers in the same position, so
// calling the wrong one of the two compiles without complaint.
void TDIB::SetShadeGradientFrom(uint32_t Color, int Start, float From, float To, float Shape, int Index) {
  if (TGradientRamp* r = RampOf(*this, Index)) WriteShadeGradientFrom(*r, Color, Start, From, To, Shape);
}

}  // namespace vantor

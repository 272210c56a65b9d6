// Button shapes: a rectangle whose four corners each take one of 38 corner styles, built
// as an outline on a bitmap's vector rasterizer and painted in one of the vector frame
// styles. Free of any platform header: the painters work on a pixel surface and the
// rasterizer object attached to it (a TDIB hands over both, see ShapeTargetOf), so tests,
// the gallery and benchmarks draw on plain surfaces in both trees.
//
// Geometry: ComputeShapeGeometry turns a TShapeSpec into per-corner radii, curve factors
// and curve kinds; AddShapePath walks the outline clockwise from the top of the left edge,
// each corner drawn in its own frame (origin at the corner point, u along the horizontal
// edge and v along the vertical edge, both pointing into the shape). Path coordinates
// are those of the rasterizer: pixel (x, y) is the square from (x, y) to (x + 1, y + 1).
//
// Painting: PaintShape derives every colour of a style from the shape's one colour and a
// contrast K = 3.85 x luma / 256, lays an optional border (a darker outline band, a drop
// shadow for the double kinds) under the body and fills and outlines the body with solid
// colours or gradients. It leaves the content rectangle (where glyph and caption go) in
// the shape description. Rasterizer colours are red-low with the alpha in bits 24-31.
#pragma once

#include <cstdint>

#include "graphics/DIBSurface.h"
#include "platform/QuickDispMetrics.h"
#include "vcl/Colors.h"

struct TRasterObject;  // the vector rasterizer (companions/rasterizer/RasterObject.h)

namespace vantor {

using vcl::TColor;

enum TBtnCornerStyle : uint8_t {
  BC_Square,
  BC_Rounded_Light,
  BC_Rounded_Medium,
  BC_Rounded_Full,
  BC_Rounded_Full_MoreRoom,
  BC_Rounded_Full_H,
  BC_Rounded_Full_V,
  BC_Rounded_Rel_Light,
  BC_Balloon_Light,
  BC_Balloon_Medium,
  BC_Balloon_Full,
  BC_CRT,
  BC_Pad_Soft,
  BC_Pad_Light,
  BC_Pad_Medium,
  BC_Pad_Full,
  BC_Pad_Cut,
  BC_Bulge_H,
  BC_Bulge_V,
  BC_Drop_H,
  BC_Drop_V,
  BC_Bean,
  BC_Bean_H,
  BC_Bean_V,
  BC_Bean_Alt_H,
  BC_Cushion_Light_H,
  BC_Cushion_Medium_H,
  BC_Drop_In_H,
  BC_Arrow_In_H,
  BC_Arrow_In_V,
  BC_Arrow_Out_H,
  BC_Arrow_Out_V,
  BC_Skew_H,
  BC_Skew_V,
  BC_AltSkew_H,
  BC_AltSkew_V,
  BC_SharpSkew_H,
  BC_SharpSkew_V,
};
inline constexpr int kCornerStyleCount = 38;
// In all four corner bytes: no outline is built (the caller's own path is painted).
inline constexpr uint8_t kNoShapePath = 255;
const char* CornerStyleName(int Style);

enum TBtnFrameStyle : uint8_t {
  // Drawn by the button itself (the classic styles of BtnFrames).
  FS_Bitmap,
  FS_Transparent,
  FS_Gol3D,
  FS_Gol3D2,
  FS_GolFlat,
  FS_GolFlat2,
  FS_GolGradient,
  FS_Raised,
  FS_Engraved,
  FS_Plain,
  FS_FlatBorder,
  FS_Glass,
  FS_Glass2,
  FS_GolFlatOld,
  // The vector styles of PaintShape.
  FS_VectorTransparent,
  FS_Sober,
  FS_SoberCombo,
  FS_SoberDarkBottom,
  FS_SoberFlat,
  FS_SoberLight,
  FS_SoberLightFill,
  FS_SoberGlass,
  FS_SoberPlain,
  FS_Pad,
  FS_TitleBar,
  FS_DigiWheel,
  FS_SoberSunken,
  FS_SoberOutline,
  FS_SoberOutlineColor,
  FS_SoberOutlineTransparent,
  FS_SoberOutlineSwitch,
  FS_SoberOutlineFill,
  FS_SoberPlainFadeIn,
  FS_Channel,
  FS_PanelTab,
  FS_DistinctArrow,
  FS_ColorBtn,
  FS_Pad2Color,
};
inline constexpr int kFrameStyleCount = 38;
const char* FrameStyleName(int Style);
inline constexpr bool IsOutlineStyle(int Style) { return Style >= FS_SoberOutline && Style <= FS_SoberOutlineFill; }

// Members of the 16-bit BorderStyleEx set, by bit number. PaintShape reads the first ten.
enum TQuickBorderStyleEx : int {
  bsxSingle,
  bsxDouble,
  bsxDoubleAlt,
  bsxDoubleOutline,
  bsxRoom,
  bsxOpaque,
  bsxColor,
  bsxMiter,
  bsxBlackFill,
  bsxGradient,
  bsxOldRaised,
  bsxOldFlat,
  bsxOldRounded,
};
using TQuickBorderStyleExSet = uint16_t;
inline constexpr TQuickBorderStyleExSet Bsx(TQuickBorderStyleEx Member) {
  return static_cast<TQuickBorderStyleExSet>(1u << Member);
}
inline constexpr TQuickBorderStyleExSet kBsxDoubleKinds = Bsx(bsxDouble) | Bsx(bsxDoubleAlt) | Bsx(bsxDoubleOutline);

// What a control hands to the painters; InsetShape and PaintShape change the rectangle.
// Colours are plain red-low colours (system colours resolved first); their high byte is
// ignored.
struct TShapeSpec {
  TColor Color = 0;        // the main colour
  TColor ParentColor = 0;  // the surface behind the shape
  TColor ExtraColor = 0;   // second colour of the pad and two-colour styles
  float Amount = 0;        // 0..1: hover or press progress (0 up, 1 down)
  float Reserved = 0;
  float Glow = 0;          // 0..1
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
  uint8_t Corners[4] = {};  // top-left, top-right, bottom-right, bottom-left
  uint8_t FrameStyle = FS_Sober;
  TQuickBorderStyleExSet BorderStyleEx = 0;
  const TDispMetrics* Metrics = nullptr;  // null: 96 pixels per inch
};

// Corner order everywhere: top-left, top-right, bottom-right, bottom-left.
struct TShapeGeometry {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
  float RX[4] = {};
  float RY[4] = {};
  float Factor[4] = {};
  uint8_t Kind[4] = {};
};

// The pixels a painter writes and the rasterizer attached to them (whose transform maps
// the surface's origin-relative coordinates to its storage). Without a rasterizer the
// path operations do nothing; fills of the surface still happen.
struct TShapeTarget {
  TDIBSurface& Surface;
  ::TRasterObject* Raster;
};
// A bitmap that owns its rasterizer (TDIB).
template <class TBitmap>
  requires requires(TBitmap& B) { B.Rasterizer(); }
TShapeTarget ShapeTargetOf(TBitmap& B) {
  return {B, B.Rasterizer()};
}

void SetAllCorners(uint8_t (&Corners)[4], uint8_t Style);

TShapeGeometry ComputeShapeGeometry(const TShapeSpec& Spec);
// Builds and closes the outline on the rasterizer's path (replacing it); draws nothing.
void AddShapePath(::TRasterObject* Raster, const TShapeGeometry& Geometry);
void DrawShapeOutline(const TShapeSpec& Spec, ::TRasterObject* Raster);
// Whether (X, Y) lies inside the shape; false without a rasterizer.
bool ShapeHitTest(const TShapeSpec& Spec, ::TRasterObject* Raster, float X, float Y);
// Moves the rectangle inward by the insets of its corner styles.
void InsetShape(TShapeSpec& Spec);
// The straight part of the right edge (Vertical) or of the bottom edge.
void ShapeEdge(const TShapeSpec& Spec, bool Vertical, float& Start, float& End);
// Paints a vector frame style and replaces the shape's rectangle by the content rectangle.
// Nothing is drawn outside the shape's rectangle (rounded out to whole pixels), nor when
// the outline and border leave the body no room; the rasterizer's clip box is left at the
// surface's clip rectangle.
void PaintShape(TShapeSpec& Spec, const TShapeTarget& Target);

template <class TBitmap>
  requires requires(TBitmap& B) { B.Rasterizer(); }
void PaintShape(TShapeSpec& Spec, TBitmap& B) {
  PaintShape(Spec, ShapeTargetOf(B));
}
template <class TBitmap>
  requires requires(TBitmap& B) { B.Rasterizer(); }
bool ShapeHitTest(const TShapeSpec& Spec, TBitmap& B, float X, float Y) {
  return ShapeHitTest(Spec, B.Rasterizer(), X, Y);
}

// ---- Colour arithmetic of the painters (red-low colours, alpha in bits 24-31) ----
namespace shapecolor {
inline int Red(uint32_t C) { return C & 255; }
inline int Green(uint32_t C) { return (C >> 8) & 255; }
inline int Blue(uint32_t C) { return (C >> 16) & 255; }
inline int Alpha(uint32_t C) { return C >> 24; }
inline uint32_t Opaque(uint32_t C) { return (C & 0xFFFFFFu) | 0xFF000000u; }
inline uint32_t WithAlpha(uint32_t C, int A) { return (C & 0xFFFFFFu) | (static_cast<uint32_t>(A & 255) << 24); }
// Red, green and blue each plus N, clamped to 0..255; alpha kept.
uint32_t Brighten(uint32_t C, int N);
// 4899 R + 9617 G + 1868 B: 0..4177920.
inline int Luma16(uint32_t C) { return 4899 * Red(C) + 9617 * Green(C) + 1868 * Blue(C); }
// The bitmap's pixel order (blue low), alpha kept.
inline TDIBColor ToDIB(uint32_t C) {
  return (C & 0xFF00FF00u) | ((C & 255) << 16) | ((C >> 16) & 255);
}
}  // namespace shapecolor

}  // namespace vantor

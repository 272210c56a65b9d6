/* RasterObject.h - the rasterizer object of the signal-processing library.
 *
 * The library exports one factory:
 *     TRasterObject* __stdcall AggCreateInstance(void);
 * It returns a new object (never shared; NULL only when memory runs out). An object is a
 * pointer to its operation table; every operation uses the __stdcall convention and takes
 * the object first:  obj->ops->SetFillColor(obj, 0xFF0000FF);
 * Integers are 32-bit, coordinates and sizes doubles. The table's order is fixed: new
 * operations only ever go at its end.
 *
 * Coordinates. A path point is given in user coordinates and mapped to device pixels by
 * the transform in force when the path is drawn; pixel (x, y) of the buffer is the square
 * from (x, y) to (x + 1, y + 1). Gradients keep the transform in force when they are set.
 *
 * Colours. Colours passed in have red in bits 0-7, green 8-15, blue 16-23 and the alpha
 * (opacity, not premultiplied) in bits 24-31. The buffer holds 32-bit premultiplied pixels
 * with blue in the low byte; drawing is source-over with exact-area anti-aliasing and the
 * non-zero winding rule.
 *
 * Paints. Two paints: the line paint (index 0) and the fill paint (index 1). A paint is a
 * solid colour (SetLineColor, SetFillColor) or a gradient (SetLinearGradient,
 * SetSimpleRadialGradient, SetRadialGradient with its index), whichever was set last. Its
 * ramp (GradientRamp) has 256 entries of four 16-bit values red, green, blue, alpha, each
 * an 8-bit value x 128 (0..32640); entries above 32640 count as 32640 and entries of
 * 0xC000 and more (negative 16-bit numbers) as 0.
 *
 * State kept between calls until changed: the buffer, the clip box, the transform, the
 * path, both paints and ramps, line width (1), line join (2), line cap (0), outline
 * parameters (offset 0, width 1) and the resolution scale (1).
 *
 * Operations, in table order:
 *  Release()                       destroys the object.
 *  AttachBuffer(pixels, width, height, bytesPerRow)
 *                                  draws into that memory from now on (pixels is row 0;
 *                                  bytesPerRow may be negative for bottom-up rows). A
 *                                  buffer of another size resets the clip box to the whole
 *                                  buffer; re-attaching one of the same size keeps it. A
 *                                  null buffer, an empty size or rows shorter than the width
 *                                  draw nothing.
 *  SetFillColor(colour), SetLineColor(colour)
 *                                  that paint becomes the solid colour.
 *  SetLineWidth(width)             width of strokes (DrawPath 2, StrokeLine).
 *  SetLineJoin(join)               corners of strokes and outline bands: 0 mitred (mitre
 *                                  limit 4, bevelled beyond), 2 round, 3 bevelled; other
 *                                  values count as 2.
 *  ResetTransform()                identity.
 *  Scale(sx, sy), Translate(dx, dy)
 *                                  applied after the current transform, in device space.
 *  ResetPath()                     empty path.
 *  MoveTo(x, y)                    starts a sub-path.
 *  LineTo(x, y)                    straight segment (a MoveTo when no sub-path is open).
 *  ArcTo(rx, ry, angle, largeArc, sweep, x, y)
 *                                  elliptical arc to (x, y): radii, rotation of the
 *                                  ellipse's x axis in radians, large-arc flag, sweep flag
 *                                  (non-zero: clockwise on screen). Radii too small for the
 *                                  end points are scaled up; a zero radius gives a line.
 *  CubicTo(x1, y1, x2, y2, x, y)   cubic Bezier with two control points.
 *  AddEllipse(cx, cy, rx, ry, direction)
 *                                  closed ellipse sub-path; direction 1 clockwise on
 *                                  screen, 0 counter-clockwise, so an inner ellipse of the
 *                                  other direction cuts a hole.
 *  ClosePath()                     closes the current sub-path.
 *  DrawPath(mode)                  renders the path: 0 fills it with the fill paint;
 *                                  1 draws its outline band with the line paint; 2 strokes
 *                                  it, centred, at the line width with the line paint (open
 *                                  sub-paths get the line cap); 3 fills it with the line
 *                                  paint; 5 = 0 then 1. Other modes draw nothing.
 *  GradientRamp(index)             address of that paint's ramp (uint16_t[256][4]), which
 *                                  the caller writes; null for an index other than 0 or 1.
 *  SetLinearGradient(x1, y1, x2, y2, index)
 *                                  ramp entry 0 at (x1, y1), 255 at (x2, y2), constant
 *                                  beyond the ends.
 *  SetSimpleRadialGradient(cx, cy, radius, index)
 *                                  entry 0 at the centre, 255 at the radius and beyond.
 *  SetRadialGradient(cx, cy, radius, unused1, unused2, factor, index)
 *                                  as the simple one, stretched horizontally: the
 *                                  horizontal extent is radius x factor (factor 0 counts
 *                                  as 1). The two integers are reserved (0).
 *  SetClipBox(left, top, right, bottom)
 *                                  device pixels, right and bottom exclusive, limited to
 *                                  the buffer; nothing is drawn outside.
 *  HitTest(x, y, reserved)         non-zero when the point (user coordinates, mapped by the
 *                                  transform) lies inside the current path by the non-zero
 *                                  rule; every sub-path counts as closed.
 *  SetResolutionScale(scale)       finer curve flattening for high-resolution displays:
 *                                  the flattening error is divided by the scale (limited
 *                                  to 1/4..16). Geometry is not scaled.
 *  SetOutlineParams(offset, width) the outline band of DrawPath 1 and 5: the path is moved
 *                                  outward (away from what it fills) by offset, and the
 *                                  band is the strip of the given width inside the moved
 *                                  path, i.e. between offset and offset - width from the
 *                                  path. A negative width makes DrawPath 1 fill the moved
 *                                  path instead.
 *  SetLineCap(cap)                 ends of open strokes: 0 butt, 1 square, 2 round.
 *  StrokeLine(x1, y1, x2, y2)      strokes one segment at the line width with the line cap
 *                                  and the line paint; the path is left as it was.
 *  FillEllipse(cx, cy, rx, ry)     fills an ellipse with the fill paint; the path is left
 *                                  as it was.
 */
#ifndef VANTOR_RASTER_OBJECT_H
#define VANTOR_RASTER_OBJECT_H

#include <stdint.h>

#if defined(_WIN32) && defined(__i386__)
#define VANTOR_RASTER_CALL __stdcall
#else
#define VANTOR_RASTER_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TRasterObject TRasterObject;

typedef struct TRasterOps {
  void (VANTOR_RASTER_CALL* Release)(TRasterObject* self);
  void (VANTOR_RASTER_CALL* AttachBuffer)(TRasterObject* self, void* pixels, int32_t width, int32_t height,
                                          int32_t bytesPerRow);
  void (VANTOR_RASTER_CALL* SetFillColor)(TRasterObject* self, uint32_t color);
  void (VANTOR_RASTER_CALL* SetLineColor)(TRasterObject* self, uint32_t color);
  void (VANTOR_RASTER_CALL* SetLineWidth)(TRasterObject* self, double width);
  void (VANTOR_RASTER_CALL* SetLineJoin)(TRasterObject* self, int32_t join);
  void (VANTOR_RASTER_CALL* ResetTransform)(TRasterObject* self);
  void (VANTOR_RASTER_CALL* Scale)(TRasterObject* self, double sx, double sy);
  void (VANTOR_RASTER_CALL* Translate)(TRasterObject* self, double dx, double dy);
  void (VANTOR_RASTER_CALL* ResetPath)(TRasterObject* self);
  void (VANTOR_RASTER_CALL* MoveTo)(TRasterObject* self, double x, double y);
  void (VANTOR_RASTER_CALL* LineTo)(TRasterObject* self, double x, double y);
  void (VANTOR_RASTER_CALL* ArcTo)(TRasterObject* self, double rx, double ry, double angle, int32_t largeArc,
                                   int32_t sweep, double x, double y);
  void (VANTOR_RASTER_CALL* CubicTo)(TRasterObject* self, double x1, double y1, double x2, double y2, double x,
                                     double y);
  void (VANTOR_RASTER_CALL* AddEllipse)(TRasterObject* self, double cx, double cy, double rx, double ry,
                                        int32_t direction);
  void (VANTOR_RASTER_CALL* ClosePath)(TRasterObject* self);
  void (VANTOR_RASTER_CALL* DrawPath)(TRasterObject* self, int32_t mode);
  uint16_t* (VANTOR_RASTER_CALL* GradientRamp)(TRasterObject* self, int32_t index);
  void (VANTOR_RASTER_CALL* SetLinearGradient)(TRasterObject* self, double x1, double y1, double x2, double y2,
                                               int32_t index);
  void (VANTOR_RASTER_CALL* SetSimpleRadialGradient)(TRasterObject* self, double cx, double cy, double radius,
                                                     int32_t index);
  void (VANTOR_RASTER_CALL* SetRadialGradient)(TRasterObject* self, double cx, double cy, double radius,
                                               int32_t unused1, int32_t unused2, double factor, int32_t index);
  void (VANTOR_RASTER_CALL* SetClipBox)(TRasterObject* self, int32_t left, int32_t top, int32_t right,
                                        int32_t bottom);
  int32_t (VANTOR_RASTER_CALL* HitTest)(TRasterObject* self, double x, double y, int32_t reserved);
  void (VANTOR_RASTER_CALL* SetResolutionScale)(TRasterObject* self, double scale);
  void (VANTOR_RASTER_CALL* SetOutlineParams)(TRasterObject* self, double offset, double width);
  void (VANTOR_RASTER_CALL* SetLineCap)(TRasterObject* self, int32_t cap);
  void (VANTOR_RASTER_CALL* StrokeLine)(TRasterObject* self, double x1, double y1, double x2, double y2);
  void (VANTOR_RASTER_CALL* FillEllipse)(TRasterObject* self, double cx, double cy, double rx, double ry);
} TRasterOps;

struct TRasterObject {
  const TRasterOps* ops;
};

typedef TRasterObject* (VANTOR_RASTER_CALL* TAggCreateInstance)(void);

/* The factory behind the export, callable directly where the library is linked in. */
TRasterObject* VantorCreateRasterObject(void);

#ifdef __cplusplus
}
#endif

#endif

// The scenes written with AGG: paths through conv_curve (and conv_stroke with round joins
// and butt caps for strokes), ellipses with agg::ellipse at its own step count, the
// non-zero rule, packed scanlines for solid colours and a radial span_gradient over the
// same 256 premultiplied colours for gradients (gradient_circle; from the headers alone,
// gradient_radial_d).
#include "bench/raster/AggBaseline.h"

#include <agg_basics.h>
#ifndef VANTOR_AGG_HEADERS_ONLY
#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#endif
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_p.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_span_gradient.h>
#include <agg_span_interpolator_linear.h>
#include <agg_trans_affine.h>

namespace raster_bench {
namespace {

agg::rgba8 Premultiplied(uint32_t c) {  // red in the low byte
  agg::rgba8 v(c & 255, (c >> 8) & 255, (c >> 16) & 255, c >> 24);
  v.premultiply();
  return v;
}

// The shape's path; ellipses become agg::ellipse sub-paths (direction 1 clockwise on screen).
void AddShape(agg::rasterizer_scanline_aa<>& ras, const Shape& s) {
  agg::path_storage path;
  for (const PathOp& op : s.path) {
    const double* v = op.v;
    switch (op.kind) {
      case PathOp::Move: path.move_to(v[0], v[1]); break;
      case PathOp::Line: path.line_to(v[0], v[1]); break;
      case PathOp::Quad: path.curve3(v[0], v[1], v[2], v[3]); break;
      case PathOp::Cubic: path.curve4(v[0], v[1], v[2], v[3], v[4], v[5]); break;
      case PathOp::Close: path.close_polygon(); break;
      case PathOp::Ellipse: {
        agg::ellipse e(v[0], v[1], v[2], v[3], 0, v[4] == 0);
        path.concat_path(e);
        break;
      }
    }
  }
#ifdef VANTOR_AGG_HEADERS_ONLY
  ras.add_path(path);  // Supports() let through no curves and no strokes
#else
  agg::conv_curve<agg::path_storage> curves(path);
  if (s.stroke) {
    agg::conv_stroke<agg::conv_curve<agg::path_storage>> stroke(curves);
    stroke.width(s.strokeWidth);
    stroke.line_join(agg::round_join);
    stroke.line_cap(agg::butt_cap);
    ras.add_path(stroke);
  } else {
    ras.add_path(curves);
  }
#endif
}

}  // namespace

bool AggBaseline::Available() { return true; }

bool AggBaseline::Supports(const Scene& scene) {
#ifdef VANTOR_AGG_HEADERS_ONLY
  for (const Shape& s : scene.shapes) {
    if (s.stroke) return false;
    for (const PathOp& op : s.path)
      if (op.kind == PathOp::Quad || op.kind == PathOp::Cubic) return false;
  }
#else
  (void)scene;
#endif
  return true;
}

void AggBaseline::Draw(const Scene& scene, uint32_t* px) {
  using PixFmt = agg::pixfmt_bgra32_pre;
  agg::rendering_buffer buf(reinterpret_cast<agg::int8u*>(px), scene.width, scene.height, scene.width * 4);
  PixFmt pixf(buf);
  agg::renderer_base<PixFmt> base(pixf);
  agg::rasterizer_scanline_aa<> ras;
  agg::scanline_p8 packed;
  agg::scanline_u8 unpacked;
  agg::span_allocator<agg::rgba8> alloc;
  for (const Shape& s : scene.shapes) {
    ras.reset();
    ras.filling_rule(agg::fill_non_zero);
    AddShape(ras, s);
    if (!s.radial) {
      agg::render_scanlines_aa_solid(ras, packed, base, Premultiplied(s.color));
      continue;
    }
    agg::pod_auto_array<agg::rgba8, 256> colors;
    for (int i = 0; i < 256; ++i) {
      uint32_t c = 0;
      for (int ch = 0; ch < 4; ++ch) {
        int a = (s.rampFrom >> (8 * ch)) & 255, b = (s.rampTo >> (8 * ch)) & 255;
        c |= static_cast<uint32_t>(a + (b - a) * i / 255) << (8 * ch);
      }
      colors[i] = Premultiplied(c);
    }
    agg::trans_affine toGradient = agg::trans_affine_translation(-s.cx, -s.cy);  // device -> gradient
    using Interp = agg::span_interpolator_linear<>;
#ifdef VANTOR_AGG_HEADERS_ONLY
    using Radius = agg::gradient_radial_d;  // gradient_circle's square-root tables are in the library
#else
    using Radius = agg::gradient_circle;
#endif
    using Gradient = agg::span_gradient<agg::rgba8, Interp, Radius, agg::pod_auto_array<agg::rgba8, 256>>;
    Interp interp(toGradient);
    Radius shape;
    Gradient gen(interp, shape, colors, 0, s.radius);
    agg::render_scanlines_aa(ras, unpacked, base, alloc, gen);
  }
}

}  // namespace raster_bench

// Fuzz target: a byte string read as a program of rasterizer operations (opcode byte, then
// arguments as small integers or raw doubles) run on a 64 x 48 buffer. Every operation
// must stay inside the buffer and terminate, whatever the numbers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "companions/rasterizer/RasterObject.h"

namespace {

// Decodes the input through a consuming cursor, and each decoded opcode drives one call on a
// single raster object, so state such as path, transform, gradients and clip box carries over from
// one step to the next. The pixel buffer outlives that object and ends in guard words, which are
// inspected only after the object has been released.
struct Reader {
  const uint8_t* p;
  size_t n;
  uint8_t Byte() {
    // An exhausted input yields zeros, so an operation cut short still gets all its arguments: -16
    // from an ordinary Num, 0.0 from a raw one.
    if (!n) return 0;
    --n;
    return *p++;
  }
  // Mostly ordinary coordinates (-16..240 in 1/8 steps); opcode bit 7 switches to raw
  // doubles, which brings in NaN, infinities and huge values.
  double Num(bool raw) {
    // Two bytes of 20 give (160 + 4) / 8 - 16 = 4.5.
    if (!raw) return (static_cast<int>(Byte()) * 8 + Byte() % 8) / 8.0 - 16;
    double d = 0;
    uint8_t b[8] = {};
    for (uint8_t& c : b) c = Byte();
    std::memcpy(&d, b, 8);
    return d;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int W = 64, H = 48;
  // The 16 extra words lie past the last row and keep the fill pattern unless something writes
  // beyond the image.
  std::vector<uint32_t> px(W * H + 16, 0xA5A5A5A5u);
  TRasterObject* o = VantorCreateRasterObject();
  const TRasterOps* p = o->ops;
  p->AttachBuffer(o, px.data(), W, H, W * 4);
  Reader r{data, size};
  int steps = 0;
  // Each pass consumes at least the opcode byte; the cap bounds the work on long inputs.
  while (r.n && steps++ < 400) {
    uint8_t op = r.Byte();
    bool raw = op & 0x80;
    auto N = [&] { return r.Num(raw); };
    // The raw bit takes part in the modulo: 0x80 is 128, and 128 % 24 = 8, a MoveTo with raw
    // doubles. The 128 raw opcodes still reach all 24 cases.
    switch (op % 24) {
      case 0: p->SetFillColor(o, r.Byte() * 0x01010101u); break;
      case 1: p->SetLineColor(o, r.Byte() * 0x01000101u); break;
      case 2: p->SetLineWidth(o, N() / 8); break;
      case 3: p->SetLineJoin(o, r.Byte() % 4); break;
      case 4: p->ResetTransform(o); break;
      // Separate declarations fix the order in which a and b consume bytes; call arguments have no
      // specified order.
      case 5: { double a = N() / 64, b = N() / 64; p->Scale(o, a, b); break; }
      case 6: { double a = N(), b = N(); p->Translate(o, a, b); break; }
      case 7: p->ResetPath(o); break;
      case 8: { double a = N(), b = N(); p->MoveTo(o, a, b); break; }
      case 9: { double a = N(), b = N(); p->LineTo(o, a, b); break; }
      case 10: {
        double rx = N(), ry = N(), ang = N(), x = N(), y = N();
        p->ArcTo(o, rx, ry, ang, r.Byte() & 1, r.Byte() & 1, x, y);
        break;
      }
      case 11: {
        double a = N(), b = N(), c = N(), d = N(), e = N(), f = N();
        p->CubicTo(o, a, b, c, d, e, f);
        break;
      }
      case 12: {
        double a = N(), b = N(), c = N(), d = N();
        p->AddEllipse(o, a, b, c, d, r.Byte() & 1);
        break;
      }
      case 13: p->ClosePath(o); break;
      case 14: p->DrawPath(o, r.Byte() % 8); break;
      case 15: {
        uint16_t* ramp = p->GradientRamp(o, r.Byte() % 3);
        // The largest index is 255 * 4 + 3 = 1023, so a non-null ramp must hold 1024 entries.
        if (ramp) ramp[r.Byte() * 4 + r.Byte() % 4] = static_cast<uint16_t>(r.Byte() << 8 | r.Byte());
        break;
      }
      case 16: { double a = N(), b = N(), c = N(), d = N(); p->SetLinearGradient(o, a, b, c, d, r.Byte() % 3); break; }
      case 17: { double a = N(), b = N(), c = N(); p->SetSimpleRadialGradient(o, a, b, c, r.Byte() % 3); break; }
      case 18: { double a = N(), b = N(), c = N(), f = N() / 32; p->SetRadialGradient(o, a, b, c, 0, 0, f, r.Byte() % 3); break; }
      case 19: {
        // Signed bytes allow boxes that are inverted or outside the image: l = 100 with rr = 20
        // passes 100 and 40.
        int l = static_cast<int8_t>(r.Byte()), t = static_cast<int8_t>(r.Byte());
        int rr = static_cast<int8_t>(r.Byte()), b = static_cast<int8_t>(r.Byte());
        p->SetClipBox(o, l, t, rr * 2, b * 2);
        break;
      }
      case 20: { double a = N(), b = N(); p->HitTest(o, a, b, 0); break; }
      case 21: { double a = N(), b = N() / 16; p->SetOutlineParams(o, a / 16, b); break; }
      case 22: { double a = N(), b = N(), c = N(), d = N(); p->StrokeLine(o, a, b, c, d); break; }
      case 23: { double a = N(), b = N(), c = N(), d = N(); p->FillEllipse(o, a, b, c, d); break; }
    }
  }
  // Releasing before the check means writes made during release are caught too.
  p->Release(o);
  for (int i = W * H; i < W * H + 16; ++i)
    if (px[i] != 0xA5A5A5A5u) __builtin_trap();  // wrote past the buffer
  return 0;
}

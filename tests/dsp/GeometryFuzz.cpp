// Fuzz target: random geometry for the routines that compute their own reach (resize,
// box filter, border copies). Every image is allocated to exactly the size the call
// may touch, so the sanitizers catch any read or write outside it; the resize work
// buffer is exactly the queried size.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "companions/dsp_ippv2/IppExports.h"

namespace {

// Hands out the fuzz input byte by byte and gives zeros once it is used up, so a short input still
// yields a complete geometry, made of the lowest values from there on.
struct TBytes {
  const uint8_t* p;
  size_t n;
  uint8_t Next() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  // Needs hi >= lo, or the modulus is not positive. For Range(-8, 40) there are 49 values, so byte
  // 50 gives -8 + 1 = -7.
  int Range(int lo, int hi) { return lo + Next() % (hi - lo + 1); }
};

void FuzzResize(TBytes& in) {
  static const int modes[] = {IPPI_INTER_NN, IPPI_INTER_LINEAR, IPPI_INTER_CUBIC,
                              IPPI_INTER_CUBIC2P_BSPLINE, IPPI_INTER_CUBIC2P_CATMULLROM,
                              IPPI_INTER_CUBIC2P_B05C03, IPPI_INTER_SUPER, IPPI_INTER_LANCZOS};
  int mode = modes[in.Next() % 8];
  const uint8_t flags = in.Next();
  if (flags & 1) mode |= IPPI_ANTIALIASING;
  if (flags & 2) mode |= IPPI_SMOOTH_EDGE;
  if (flags & 4) mode |= IPPI_SUBPIXEL_EDGE;
  static const int channels[] = {1, 3, 4};
  const int n = channels[in.Next() % 3];
  const IppiSize srcSize = {in.Range(1, 40), in.Range(1, 40)};
  // The source region may start before the image or run past it, even lie wholly outside, so the
  // routine has to clip it against srcSize.
  const IppiRect srcRoi = {in.Range(-8, 40), in.Range(-8, 40), in.Range(1, 48), in.Range(1, 48)};
  const IppiRect dstRoi = {in.Range(0, 10), in.Range(0, 10), in.Range(1, 40), in.Range(1, 40)};
  auto factor = [&]() {
    uint8_t e = in.Next(), m = in.Next();
    if (e == 255) return 1e-10;
    if (e == 254) return 1e10;
    // The integer division gives exponents from -16 to 15, and m a mantissa from 1 to just under
    // 2: e = 136 and m = 128 make 1.5 * 2 = 3. The two highest values of e are kept for extreme
    // factors.
    double f = std::ldexp(1.0 + m / 256.0, (e - 128) / 8);
    return f;
  };
  const double fx = factor(), fy = factor();
  const double sx = static_cast<int8_t>(in.Next()) / 4.0, sy = static_cast<int8_t>(in.Next()) / 4.0;

  int size = 0;
  // A negative status is an error, and the case ends there because no buffer size can be taken
  // from it.
  if (ippiResizeGetBufSize(srcRoi, dstRoi, n, mode, &size) < 0) return;
  std::vector<uint8_t> src(static_cast<size_t>(srcSize.width) * srcSize.height * n);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 37 + in.Next());
  // The destination runs from the image origin to the far corner of the region: x = 10 with width
  // 40 makes 50 columns.
  const int dstW = dstRoi.x + dstRoi.width, dstH = dstRoi.y + dstRoi.height;
  std::vector<uint8_t> dst(static_cast<size_t>(dstW) * dstH * n, 0x55);
  std::vector<uint8_t> buffer(static_cast<size_t>(size));
  auto call = n == 1 ? ippiResizeSqrPixel_8u_C1R
                     : (n == 3 ? ippiResizeSqrPixel_8u_C3R : ippiResizeSqrPixel_8u_C4R);
  call(src.data(), srcSize, srcSize.width * n, srcRoi, dst.data(), dstW * n, dstRoi, fx, fy, sx, sy,
       mode, buffer.data());
}

void FuzzBox(TBytes& in) {
  const int n = in.Next() & 1 ? 4 : 3;
  const IppiSize roi = {in.Range(1, 30), in.Range(1, 30)};
  const IppiSize mask = {in.Range(1, 12), in.Range(1, 12)};
  const IppiPoint anchor = {in.Range(0, mask.width - 1), in.Range(0, mask.height - 1)};
  // The windows reach mask - 1 pixels beyond the region in total: a region 30 wide under a mask 5
  // wide needs 34 columns.
  const int w = roi.width + mask.width - 1, h = roi.height + mask.height - 1;
  std::vector<uint8_t> img(static_cast<size_t>(w) * h * n);
  for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<uint8_t>(i * 13 + in.Next());
  // The anchor is the mask cell on the output pixel, so anchor.x columns and anchor.y rows must
  // lie before the region; the rest of the reach lies after it.
  uint8_t* origin = img.data() + static_cast<size_t>(anchor.y) * w * n + anchor.x * n;
  (n == 3 ? ippiFilterBox_8u_C3IR : ippiFilterBox_8u_C4IR)(origin, w * n, roi, mask, anchor);
}

void FuzzBorder(TBytes& in) {
  const int n = in.Next() & 1 ? 4 : 3;
  const IppiSize srcSize = {in.Range(1, 20), in.Range(1, 20)};
  const int top = in.Range(0, 8), left = in.Range(0, 8);
  // Adding the source size to the offsets keeps the geometry valid; the last term leaves 0 to 8
  // pixels for the right or bottom border.
  const IppiSize dstSize = {srcSize.width + left + in.Range(0, 8), srcSize.height + top + in.Range(0, 8)};
  std::vector<uint8_t> src(static_cast<size_t>(srcSize.width) * srcSize.height * n, 7);
  std::vector<uint8_t> dst(static_cast<size_t>(dstSize.width) * dstSize.height * n);
  const Ipp8u value[4] = {1, 2, 3, 4};
  if (in.Next() & 1) {
    (n == 3 ? ippiCopyReplicateBorder_8u_C3R : ippiCopyReplicateBorder_8u_C4R)(
        src.data(), srcSize.width * n, srcSize, dst.data(), dstSize.width * n, dstSize, top, left);
  } else if (n == 3) {
    ippiCopyConstBorder_8u_C3R(src.data(), srcSize.width * n, srcSize, dst.data(), dstSize.width * n,
                               dstSize, top, left, value);
  } else {
    ippiCopyConstBorder_8u_C4R(src.data(), srcSize.width * n, srcSize, dst.data(), dstSize.width * n,
                               dstSize, top, left, value);
  }
}

}  // namespace

// The first byte selects the routine and the rest is its geometry. An empty input reads as zero
// and runs the resize with a 1 x 1 source.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TBytes in{data, size};
  switch (in.Next() % 3) {
    case 0: FuzzResize(in); break;
    case 1: FuzzBox(in); break;
    default: FuzzBorder(in); break;
  }
  return 0;
}

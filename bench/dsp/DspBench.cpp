// Speed of the signal-processing library's paint-path kernels against plain scalar
// loops of the same result. Prints one line per kernel: microseconds per call of
// both and the speed-up (scalar time / library time). Targets: at least 1.0
// everywhere, several times on the hot row kernels (alpha composition,
// premultiplication, box filter, resize). The program checks that both give the same
// pixels and fails only when they do not; it never fails on speed.
//   dsp_bench [--quick]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "bench/dsp/ScalarLoops.h"
#include "platform/DSP_IPP.h"

using namespace vantor;
using namespace dspbench;

namespace {

// Set once in main before the first measurement; Time reads it at each call to choose its rounds.
bool quick = false;

// Best time of a few rounds, in microseconds per call.
double Time(const std::function<void()>& f) {
  // With --quick two rounds of at least 2 ms each, otherwise five of 50 ms; the factor 1e6 turns
  // seconds into the microseconds Report prints.
  return benchtiming::BestSecondsPerCall(f, quick ? 0.002 : 0.05, quick ? 2 : 5) * 1e6;
}

// Kernels whose outputs differed by more than their allowance; main turns a nonzero count into
// exit code 1.
int failures = 0;

// Prints the speed-up as scalar over lib, so 10 us against 2 us shows as 5.00x and a figure below
// 1 means the library was slower. Only maxDiff decides failure: a difference equal to allowed
// still passes.
void Report(const char* name, double lib, double scalar, int maxDiff, int allowed) {
  std::printf("%-34s %10.2f us %10.2f us %8.2fx%s\n", name, lib, scalar, scalar / lib,
              maxDiff > allowed ? "   RESULTS DIFFER" : "");
  if (maxDiff > allowed) ++failures;
}

// Largest difference of two bytes at the same position, 0 for empty buffers. The loop runs over
// a's length, so b must be at least as long. The bytes are promoted to int before subtracting, so
// 10 against 250 gives -240 and counts as 240.
int MaxDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int m = 0;
  for (size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(a[i] - b[i]));
  return m;
}

// The seed fixes the sequence, so a kernel meets the same pixels in every run; the cast keeps the
// low 8 bits of each 32-bit draw.
std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) quick |= std::strcmp(argv[i], "--quick") == 0;
  // The library must be loaded before the first ippi or ipps call below. Exit code 2 keeps a
  // failed load apart from 1, which means differing results.
  if (!LoadIPP()) {
    std::fprintf(stderr, "dsp_bench: dsp_ippv2.dll not found or incomplete (run make install)\n");
    return 2;
  }
  // The editor panel's size, and a larger layer.
  const int W = 500, H = 105, step = W * 4;
  const IppiSize roi = {W, H};
  std::printf("%-34s %13s %13s %9s\n", "kernel (500 x 105 unless noted)", "library", "scalar", "speed-up");

  {
    auto src = RandomBytes(step * H, 1), a = src, b = src;
    double lib = Time([&] { ippiCopy_8u_C4R(src.data(), step, a.data(), step, roi); });
    double sc = Time([&] { ScalarCopyC4(src.data(), step, b.data(), step, W, H); });
    Report("copy C4", lib, sc, MaxDiff(a, b), 0);
  }
  {
    // Three bytes per pixel without padding, so a row is 1500 bytes.
    const int step3 = W * 3;
    std::vector<uint8_t> a(step3 * H), b(step3 * H);
    const Ipp8u v[3] = {10, 20, 30};
    double lib = Time([&] { ippiSet_8u_C3R(v, a.data(), step3, roi); });
    double sc = Time([&] { ScalarSetC3(v, b.data(), step3, W, H); });
    Report("set C3", lib, sc, MaxDiff(a, b), 0);
  }
  {
    auto A = RandomBytes(step * H, 2), B = RandomBytes(step * H, 3);
    std::vector<uint8_t> a(step * H), b(step * H);
    // A is weighted with the constant alpha 180 and B with 255; the scalar loop takes only the
    // 180, since an opaque B adds no factor of its own.
    double lib = Time([&] {
      ippiAlphaCompC_8u_C4R(A.data(), step, 180, B.data(), step, 255, a.data(), step, roi, ippAlphaOverPremul);
    });
    double sc = Time([&] { ScalarOverPremulC4(A.data(), B.data(), b.data(), step, W, H, 180); });
    Report("alpha composition C4 (over)", lib, sc, MaxDiff(a, b), 0);
  }
  {
    auto src = RandomBytes(step * H, 4), a = src, b = src;
    // Premultiplying twice changes the pixels; time on copies refreshed by a memcpy
    // in both loops.
    double lib = Time([&] {
      std::memcpy(a.data(), src.data(), src.size());
      ippiAlphaPremul_8u_AC4IR(a.data(), step, roi);
    });
    double sc = Time([&] {
      std::memcpy(b.data(), src.data(), src.size());
      ScalarPremulAC4(b.data(), step, W, H);
    });
    Report("premultiply AC4", lib, sc, MaxDiff(a, b), 0);
  }
  for (int mask : {3, 9}) {
    // The buffer is larger than the region by the mask's reach, so that the mask reads real pixels
    // at the edges. For mask 9 it is 508 x 113 and the region starts 4 rows down and 4 pixels in.
    const int bw = W + mask - 1, bh = H + mask - 1, bstep = bw * 4, off = (mask - 1) / 2;
    auto src = RandomBytes(bstep * bh, 5 + mask), a = src, b = src;
    double lib = Time([&] {
      std::memcpy(a.data(), src.data(), src.size());
      ippiFilterBox_8u_C4IR(a.data() + off * bstep + off * 4, bstep, roi, {mask, mask}, {off, off});
    });
    // The scalar loop reads from src, so it needs no fresh copy for its input; the memcpy gives
    // both timings the same extra work. MaxDiff later compares the whole buffers, border included.
    double sc = Time([&] {
      std::memcpy(b.data(), src.data(), src.size());
      ScalarBoxC4(src.data() + off * bstep + off * 4, b.data() + off * bstep + off * 4, bstep, W, H, mask, mask);
    });
    std::string name = "box filter C4 " + std::to_string(mask) + "x" + std::to_string(mask);
    Report(name.c_str(), lib, sc, MaxDiff(a, b), 0);
  }
  for (double f : {2.0, 0.5}) {
    // The sizes are truncated: at 0.5 the 105 rows give 52, not 52.5.
    const int dw = static_cast<int>(W * f), dh = static_cast<int>(H * f), dstep = dw * 4;
    auto src = RandomBytes(step * H, 9);
    std::vector<uint8_t> a(dstep * dh), b(dstep * dh);
    const IppiRect sr = {0, 0, W, H}, dr = {0, 0, dw, dh};
    int size = 0;
    // The work buffer's size depends on both rectangles and the interpolation, so it is asked for
    // at each scale, and the buffer is allocated outside the timed call.
    ippiResizeGetBufSize(sr, dr, 4, IPPI_INTER_LINEAR, &size);
    std::vector<uint8_t> buf(size);
    double lib = Time([&] {
      ippiResizeSqrPixel_8u_C4R(src.data(), roi, step, sr, a.data(), dstep, dr, f, f, 0, 0,
                                IPPI_INTER_LINEAR, buf.data());
    });
    double sc = Time([&] { ScalarLinearResizeC4(src.data(), W, H, step, b.data(), dw, dh, dstep, f, f); });
    std::string name = std::string("resize C4 linear x") + (f > 1 ? "2" : "0.5");
    // Interpolation in floating point may round to a neighbouring level, so one step of difference
    // is accepted here, unlike in the other kernels.
    Report(name.c_str(), lib, sc, MaxDiff(a, b), 1);
  }
  {
    const int n = 4096;
    std::vector<float> src(n), a(n), b(n);
    std::mt19937 rng(7);
    // No value is negative, so the square root below stays within real numbers.
    for (auto& x : src) x = std::uniform_real_distribution<float>(0, 1000)(rng);
    double lib = Time([&] { ippsMulC_32f(src.data(), 0.37f, a.data(), n); });
    double sc = Time([&] { ScalarMulC(src.data(), 0.37f, b.data(), n); });
    // Floats are compared bit by bit over n * 4 bytes; any mismatch becomes 1 against an allowance
    // of 0.
    Report("float row multiply (4096)", lib, sc, std::memcmp(a.data(), b.data(), n * 4) ? 1 : 0, 0);
    lib = Time([&] { ippsSqrt_32f_A11(src.data(), a.data(), n); });
    sc = Time([&] { ScalarSqrt(src.data(), b.data(), n); });
    Report("float row square root (4096)", lib, sc, std::memcmp(a.data(), b.data(), n * 4) ? 1 : 0, 0);
  }
  if (failures) std::fprintf(stderr, "dsp_bench: %d kernels differ from their scalar loops\n", failures);
  return failures ? 1 : 0;
}

// The routines with integer results give the same answers whatever floating-point
// modes the calling thread has: a host may call us with any rounding mode, with
// flush-to-zero on or off and with any x87 precision.
#include <string>

#include "tests/dsp/DspTest.h"

#if defined(__i386__) || defined(__x86_64__)
#include <xmmintrin.h>
#define VANTOR_TEST_MODES 1
#endif

using namespace dsptest;

namespace {

#if VANTOR_TEST_MODES
// Sets unusual modes for its lifetime: SSE round toward zero without FTZ/DAZ, x87
// 53-bit precision rounding down.
class TStrangeModes {
 public:
  TStrangeModes() {
    csr_ = _mm_getcsr();
    _mm_setcsr((csr_ & ~0xE040u) | 0x6000u);  // RC = toward zero, FTZ and DAZ off
    __asm__ __volatile__("fnstcw %0" : "=m"(cw_));
    unsigned short cw = static_cast<unsigned short>((cw_ & ~0x0F00) | 0x0200 | 0x0400);
    __asm__ __volatile__("fldcw %0" : : "m"(cw));
  }
  ~TStrangeModes() {
    _mm_setcsr(csr_);
    __asm__ __volatile__("fldcw %0" : : "m"(cw_));
  }

 private:
  unsigned csr_;
  unsigned short cw_;
};

// Fixed random inputs, made once under the normal modes (random floats depend on the
// rounding mode too).
struct TInputs {
  std::vector<uint8_t> A, B, Box;
  std::vector<float> F;
  TInputs() {
    std::mt19937 rng(99);
    auto bytes = [&](size_t n) {
      std::vector<uint8_t> v(n);
      for (auto& b : v) b = static_cast<uint8_t>(rng());
      return v;
    };
    A = bytes(37 * 4 * 5);
    B = bytes(37 * 4 * 5);
    Box = bytes(40 * 12 * 4);
    F.resize(1000);
    for (auto& x : F) x = static_cast<float>(static_cast<int>(rng() % 2000001) - 1000000) / 8.0f;
    F[0] = 2.5f, F[1] = -3.5f, F[2] = 0.49999997f;
  }
};

// Runs the integer routines and returns every output byte.
std::vector<uint8_t> RunIntegerRoutines(const TInputs& in) {
  std::vector<uint8_t> out;
  auto append = [&](const std::vector<uint8_t>& v) { out.insert(out.end(), v.begin(), v.end()); };
  const IppiSize roi = {37, 5};
  const int step = 37 * 4;
  std::vector<uint8_t> d(in.A);
  for (int type : {ippAlphaOver, ippAlphaATop, ippAlphaPlus, ippAlphaXorPremul}) {
    vantor::ippiAlphaCompC_8u_C4R(in.A.data(), step, 77, in.B.data(), step, 201, d.data(), step, roi,
                                  static_cast<IppiAlphaType>(type));
    append(d);
  }
  d = in.A;
  vantor::ippiAlphaPremul_8u_AC4IR(d.data(), step, roi);
  append(d);
  std::vector<uint8_t> img(in.Box);
  vantor::ippiFilterBox_8u_C4IR(img.data() + 1 * 160 + 4, 160, {37, 9}, {3, 3}, {1, 1});
  append(img);
  const int modes[] = {IPPI_INTER_LINEAR, IPPI_INTER_CUBIC, IPPI_INTER_LANCZOS | IPPI_ANTIALIASING,
                       IPPI_INTER_SUPER, IPPI_INTER_LINEAR | IPPI_SMOOTH_EDGE};
  for (int mode : modes) {
    const IppiRect sr = {0, 0, 37, 5}, dr = {0, 0, 60, 9};
    int size = 0;
    vantor::ippiResizeGetBufSize(sr, dr, 4, mode, &size);
    std::vector<uint8_t> buf(size), dst(60 * 9 * 4, 0);
    vantor::ippiResizeSqrPixel_8u_C4R(in.A.data(), {37, 5}, step, sr, dst.data(), 240, dr, 1.55, 1.3,
                                      0.25, 0.1, mode, buf.data());
    append(dst);
  }
  std::vector<int32_t> c(in.F.size());
  vantor::ippsConvert_32f32s_Sfs(in.F.data(), c.data(), static_cast<int>(c.size()), ippRndNear, 0);
  const uint8_t* cb = reinterpret_cast<const uint8_t*>(c.data());
  out.insert(out.end(), cb, cb + 4 * c.size());
  return out;
}
#endif

}  // namespace

#if VANTOR_TEST_MODES
TEST(FloatModes, IntegerResultsDoNotDependOnTheCallersModes) {
  const TInputs inputs;
  const std::vector<uint8_t> normal = RunIntegerRoutines(inputs);
  std::vector<uint8_t> strange;
  {
    TStrangeModes modes;
    strange = RunIntegerRoutines(inputs);
  }
  ASSERT_EQ(normal.size(), strange.size());
  size_t differing = 0;
  for (size_t i = 0; i < normal.size(); ++i) {
    if (normal[i] != strange[i] && differing < 10)
      ADD_FAILURE() << "byte " << i << ": " << int(normal[i]) << " vs " << int(strange[i]);
    differing += normal[i] != strange[i];
  }
  EXPECT_EQ(differing, 0u);
}
#endif

#if VANTOR_TEST_MODES
TEST(FloatModes, FlushToZeroAndDenormalsAreZeroSwitchTheThreadsModes) {
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(0x1F80 & ~0x0800u);  // underflow unmasked: flush-to-zero must mask it
  unsigned previousMask = 7;
  ASSERT_EQ(vantor::ippSetFlushToZero(1, &previousMask), ippStsNoErr);
  EXPECT_EQ(previousMask, 0u);
  EXPECT_EQ(_mm_getcsr() & 0x8800u, 0x8800u);
  // A product below the normal range comes out as zero.
  float tiny[4] = {1e-30f, 1e-30f, 1e-30f, 1e-30f}, out[4];
  ASSERT_EQ(vantor::ippsMul_32f(tiny, tiny, out, 4), ippStsNoErr);
  EXPECT_EQ(out[0], 0.0f);
  ASSERT_EQ(vantor::ippSetFlushToZero(0, nullptr), ippStsNoErr);
  EXPECT_EQ(_mm_getcsr() & 0x8000u, 0u);
  EXPECT_NE(_mm_getcsr() & 0x0800u, 0u);  // the mask stays
  ASSERT_EQ(vantor::ippSetFlushToZero(1, &previousMask), ippStsNoErr);
  EXPECT_EQ(previousMask, 1u);

  ASSERT_EQ(vantor::ippSetDenormAreZeros(1), ippStsNoErr);
  EXPECT_NE(_mm_getcsr() & 0x0040u, 0u);
  float denormal[4] = {1e-40f, 1e-40f, 1e-40f, 1e-40f};
  ASSERT_EQ(vantor::ippsMulC_32f(denormal, 1e30f, out, 4), ippStsNoErr);
  EXPECT_EQ(out[0], 0.0f);  // the input counted as zero
  ASSERT_EQ(vantor::ippSetDenormAreZeros(0), ippStsNoErr);
  EXPECT_EQ(_mm_getcsr() & 0x0040u, 0u);
  ASSERT_EQ(vantor::ippsMulC_32f(denormal, 1e30f, out, 4), ippStsNoErr);
  EXPECT_GT(out[0], 0.0f);
  _mm_setcsr(saved);
}
#endif

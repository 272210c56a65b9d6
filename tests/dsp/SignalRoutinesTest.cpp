// The vector routines against plain scalar references: every length and misalignment,
// in place and not, special values, saturation, and the status codes of bad calls.
#include <functional>
#include <limits>
#include <string>

#include "tests/dsp/DspTest.h"

using namespace dsptest;

namespace {

// One row of the table that drives the main float test. Each routine is bound to a uniform shape,
// with its constant captured inside the lambda, so a single loop can exercise unary, constant and
// two-operand routines alike. A null Call or CallInPlace makes the loop skip that form.
struct TFloatOp {
  const char* Name;
  // Out of place (may be null when the routine has only the in-place form).
  std::function<IppStatus(const float* a, const float* b, float* d, int n)> Call;
  // In place on d (null when the routine has no in-place form).
  std::function<IppStatus(const float* b, float* d, int n)> CallInPlace;
  // For the in-place form, a is what d held before the call. Sub therefore computes d - b, and its
  // reference is a - b.
  std::function<float(float a, float b)> Ref;  // b: the second operand or constant
};

// The routines and the references share this one float, so its rounding from decimal is the same
// on both sides. Threshold_LT uses the negated value as its level.
const float kC = 0.7f;  // the constant of the ...C routines

// Builds the table anew on each call. The square roots have no separate in-place routine, so their
// CallInPlace passes d as both source and destination, which requires them to accept identical
// pointers. Routines without a second operand ignore b.
std::vector<TFloatOp> FloatOps() {
  using namespace vantor;
  return {
      {"AddC", [](const float* a, const float*, float* d, int n) { return ippsAddC_32f(a, kC, d, n); },
       [](const float*, float* d, int n) { return ippsAddC_32f_I(kC, d, n); },
       [](float a, float) { return a + kC; }},
      {"MulC", [](const float* a, const float*, float* d, int n) { return ippsMulC_32f(a, kC, d, n); },
       [](const float*, float* d, int n) { return ippsMulC_32f_I(kC, d, n); },
       [](float a, float) { return a * kC; }},
      {"SubCRev",
       [](const float* a, const float*, float* d, int n) { return ippsSubCRev_32f(a, kC, d, n); },
       [](const float*, float* d, int n) { return ippsSubCRev_32f_I(kC, d, n); },
       [](float a, float) { return kC - a; }},
      {"Sub", nullptr,  // pSrcDst = pSrcDst - pSrc
       [](const float* b, float* d, int n) { return ippsSub_32f_I(b, d, n); },
       [](float a, float b) { return a - b; }},
      {"Mul", [](const float* a, const float* b, float* d, int n) { return ippsMul_32f(a, b, d, n); },
       [](const float* b, float* d, int n) { return ippsMul_32f_I(b, d, n); },
       [](float a, float b) { return a * b; }},
      {"Sqr", [](const float* a, const float*, float* d, int n) { return ippsSqr_32f(a, d, n); },
       [](const float*, float* d, int n) { return ippsSqr_32f_I(d, n); },
       [](float a, float) { return a * a; }},
      {"Sqrt_A11",
       [](const float* a, const float*, float* d, int n) { return ippsSqrt_32f_A11(a, d, n); },
       [](const float*, float* d, int n) { return ippsSqrt_32f_A11(d, d, n); },
       [](float a, float) { return std::sqrt(a); }},
      {"Sqrt_A21",
       [](const float* a, const float*, float* d, int n) { return ippsSqrt_32f_A21(a, d, n); },
       [](const float*, float* d, int n) { return ippsSqrt_32f_A21(d, d, n); },
       [](float a, float) { return std::sqrt(a); }},
      {"Threshold_GT",
       [](const float* a, const float*, float* d, int n) { return ippsThreshold_GT_32f(a, d, n, kC); },
       [](const float*, float* d, int n) { return ippsThreshold_GT_32f_I(d, n, kC); },
       [](float a, float) { return a > kC ? kC : a; }},
      {"Threshold_LT", nullptr,
       [](const float*, float* d, int n) { return ippsThreshold_LT_32f_I(d, n, -kC); },
       [](float a, float) { return a < -kC ? -kC : a; }},
  };
}

// Runs each table row at each length and offset, first out of place and then in place, against the
// same expected values.
TEST(FloatVectorRoutines, MatchTheScalarReferenceAtEveryLengthAndAlignment) {
  for (const TFloatOp& op : FloatOps()) {
    for (int len : Lengths()) {
      for (int off : ElementOffsets()) {
        SCOPED_TRACE(std::string(op.Name) + " len " + std::to_string(len) + " offset " +
                     std::to_string(off));
        std::vector<float> a = InterestingFloats(len), b = InterestingFloats(len);
        std::vector<float> want(len);
        // Expected values come from the plain vectors a and b, not from the guarded copies, so
        // they stay valid after the in-place call has overwritten sa.
        for (int i = 0; i < len; ++i) want[i] = op.Ref(a[i], b[i]);
        // The three buffers get different misalignments, so a routine cannot rely on its pointers
        // sharing one. The offsets are in bytes: an off of 3 gives 12 for sa, 0 for sb and 4 for
        // d.
        TGuarded<float> sa(len, off * 4), sb(len, ((off + 1) % 4) * 4), d(len, ((off + 2) % 4) * 4);
        std::memcpy(sa.data(), a.data(), len * 4);
        std::memcpy(sb.data(), b.data(), len * 4);
        if (op.Call) {
          // A status of zero or above passes, because a square root that meets a negative input
          // reports the warning ippStsDomain and still has to deliver all its results.
          ASSERT_EQ(op.Call(sa.data(), sb.data(), d.data(), len) >= 0, true);
          for (int i = 0; i < len; ++i)
            ASSERT_TRUE(SameFloat(d[i], want[i])) << "at " << i << ": " << a[i] << ", " << b[i]
                                                  << " gave " << d[i] << ", want " << want[i];
          EXPECT_TRUE(d.GuardsIntact());
          // The source is left alone.
          EXPECT_EQ(std::memcmp(sa.data(), a.data(), len * 4), 0);
        }
        if (op.CallInPlace) {
          // sa now plays the destination, so it is loaded again with the first operand. Results
          // are then read from sa, while sb still holds the second operand.
          std::memcpy(sa.data(), a.data(), len * 4);
          ASSERT_EQ(op.CallInPlace(sb.data(), sa.data(), len) >= 0, true);
          for (int i = 0; i < len; ++i)
            ASSERT_TRUE(SameFloat(sa[i], want[i])) << "in place at " << i;
          EXPECT_TRUE(sa.GuardsIntact());
        }
      }
    }
  }
}

// A comparison with NaN is false, so a threshold that replaces values only when the comparison
// holds lets NaN through. Code built on a minimum or maximum can easily return the level instead,
// or change the sign of a zero.
TEST(FloatVectorRoutines, ThresholdsKeepNaNAndSignedZero) {
  float v[] = {NAN, -0.0f, 0.0f, 2.0f, -2.0f, INFINITY, -INFINITY};
  float gt[7], lt[7];
  ASSERT_EQ(vantor::ippsThreshold_GT_32f(v, gt, 7, 0.0f), ippStsNoErr);
  // The lower threshold is tested in place and needs its own copy. The call above wrote to gt, so
  // v still holds the inputs.
  std::memcpy(lt, v, sizeof v);
  ASSERT_EQ(vantor::ippsThreshold_LT_32f_I(lt, 7, 0.0f), ippStsNoErr);
  EXPECT_TRUE(std::isnan(gt[0]));
  EXPECT_TRUE(std::isnan(lt[0]));
  EXPECT_TRUE(std::signbit(gt[1]));  // -0 is not greater than 0: kept
  EXPECT_TRUE(std::signbit(lt[1]));  // nor less
  EXPECT_EQ(gt[3], 0.0f);
  EXPECT_EQ(gt[4], -2.0f);
  EXPECT_EQ(gt[5], 0.0f);
  EXPECT_EQ(lt[4], 0.0f);
  EXPECT_EQ(lt[6], 0.0f);
  EXPECT_EQ(lt[5], INFINITY);
}

// Draws from the whole int range, so a comparison done by subtracting the level would overflow and
// show up here.
TEST(IntegerVectorRoutines, ThresholdGT32sClampsAboveTheLevelOnly) {
  for (int len : Lengths()) {
    std::vector<int32_t> v(len);
    for (auto& x : v) x = RandInt(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    // Pins the largest int and the level itself whenever there is room for both. This must come
    // before got is copied, since v serves as the reference afterwards.
    if (len > 2) v[1] = std::numeric_limits<int>::max(), v[2] = 17;
    std::vector<int32_t> got = v;
    ASSERT_EQ(vantor::ippsThreshold_GT_32s_I(got.data(), len, 17), ippStsNoErr);
    for (int i = 0; i < len; ++i) ASSERT_EQ(got[i], v[i] > 17 ? 17 : v[i]) << i;
  }
}

// The warning must not stop the work: the elements after the negative one are still computed.
TEST(FloatVectorRoutines, SquareRootOfANegativeNumberWarnsAndGivesNaN) {
  float v[] = {4.0f, -1.0f, -0.0f, INFINITY};
  float r[4];
  EXPECT_EQ(vantor::ippsSqrt_32f_A21(v, r, 4), ippStsDomain);
  EXPECT_EQ(r[0], 2.0f);
  EXPECT_TRUE(std::isnan(r[1]));
  // Negative zero compares equal to zero, so the sign bit is checked separately. Its square root
  // is negative zero, not NaN.
  EXPECT_TRUE(std::signbit(r[2]) && r[2] == 0.0f);
  EXPECT_EQ(r[3], INFINITY);
  float ok[] = {-0.0f, 0.0f, 9.0f};
  // Without a truly negative element the status must be plain success, so negative zero alone may
  // not trigger the domain warning.
  EXPECT_EQ(vantor::ippsSqrt_32f_A11(ok, r, 3), ippStsNoErr);
}

// Relative error bound of each accuracy class, in bits of significand.
TEST(FloatVectorRoutines, ExpAndAtanMeetTheirAccuracyAndSpecialValues) {
  const int len = 1000;
  std::vector<float> x(len), e(len), t(len);
  // The random power of two spreads the magnitudes from tiny values, where the arctangent is close
  // to x, to large ones, where it is close to plus or minus half pi.
  for (int i = 0; i < len; ++i) x[i] = RandFloat(-1.0f, 1.0f) * std::ldexp(1.0f, RandInt(-10, 20));
  ASSERT_EQ(vantor::ippsAtan_32f_A11(x.data(), t.data(), len), ippStsNoErr);
  for (int i = 0; i < len; ++i) {
    double want = std::atan(static_cast<double>(x[i]));
    // The tolerance is relative: with x = 1 the result is about 0.785 and may be off by about
    // 3.7e-7. The reference is computed in double, so its own error hardly counts.
    ASSERT_NEAR(t[i], want, std::fabs(want) * std::ldexp(1.0, -21)) << x[i];
  }
  // This range keeps the results normal floats: exp(-87) is about 1.6e-38 and exp(88) about
  // 1.7e38, so neither underflow nor overflow disturbs the relative bound.
  for (int i = 0; i < len; ++i) x[i] = RandFloat(-87.0f, 88.0f);
  ASSERT_EQ(vantor::ippsExp_32f_A11(x.data(), e.data(), len), ippStsNoErr);
  for (int i = 0; i < len; ++i) {
    double want = std::exp(static_cast<double>(x[i]));
    ASSERT_NEAR(e[i], want, want * std::ldexp(1.0, -21)) << x[i];
  }
  float s[] = {0.0f, -INFINITY, INFINITY, NAN, -200.0f, 100.0f};
  float r[6];
  // Length 5 leaves out the final 100. An infinite input gives infinity without an overflow
  // status, and -200 underflows to zero with plain success.
  EXPECT_EQ(vantor::ippsExp_32f_A11(s, r, 5), ippStsNoErr);
  EXPECT_EQ(r[0], 1.0f);
  EXPECT_EQ(r[1], 0.0f);
  EXPECT_EQ(r[2], INFINITY);
  EXPECT_TRUE(std::isnan(r[3]));
  EXPECT_EQ(r[4], 0.0f);
  EXPECT_EQ(vantor::ippsExp_32f_A11(s, r, 6), ippStsOverflow);  // exp(100) overflows
  EXPECT_EQ(r[5], INFINITY);
  // Starting at s + 1 picks just the two infinities.
  EXPECT_EQ(vantor::ippsAtan_32f_A11(s + 1, r, 2), ippStsNoErr);
  const double halfPi = 1.57079632679489661923;
  EXPECT_FLOAT_EQ(r[0], static_cast<float>(-halfPi));
  EXPECT_FLOAT_EQ(r[1], static_cast<float>(halfPi));
}

// Each element must equal the offset plus slope times index, worked out in double and rounded to
// float once. Adding the slope repeatedly in float would gather rounding error and fail the exact
// comparison on the long ramps.
TEST(FloatVectorRoutines, VectorSlopeDoesNotDriftOverLongRamps) {
  for (int len : {1, 3, 8, 1000, 100000}) {
    std::vector<float> r(len);
    ASSERT_EQ(vantor::ippsVectorSlope_32f(r.data(), len, 0.1f, 0.001f), ippStsNoErr);
    for (int i = 0; i < len; ++i)
      ASSERT_EQ(r[i], static_cast<float>(0.1f + static_cast<double>(0.001f) * i)) << i;
  }
}

// One conversion: Want is Value divided by 2 to the power Scale, rounded by Mode and clamped to
// the int32 range. A negative Scale multiplies, so 1.25 with Scale -2 gives 5.
struct TConvertCase {
  float Value;
  IppRoundMode Mode;
  int Scale;
  int32_t Want;
};

TEST(Conversion, RoundsByModeScalesAndSaturates) {
  const float big = 3e9f;
  // ippRndNear sends ties to the even neighbour (2.5 to 2, 3.5 to 4), ippRndFinancial sends them
  // away from zero, and ippRndZero truncates. NaN becomes 0. Scales of 1000 either way lie beyond
  // a float's exponent range, yet must still saturate or vanish cleanly. 2147483520 is the largest
  // float below 2 to the 31st and must convert exactly, without being clamped.
  const TConvertCase cases[] = {
      {2.5f, ippRndNear, 0, 2},        {3.5f, ippRndNear, 0, 4},
      {-2.5f, ippRndNear, 0, -2},      {-3.5f, ippRndNear, 0, -4},
      {2.4999998f, ippRndNear, 0, 2},  {2.5f, ippRndFinancial, 0, 3},
      {-2.5f, ippRndFinancial, 0, -3}, {2.9f, ippRndZero, 0, 2},
      {-2.9f, ippRndZero, 0, -2},      {5.0f, ippRndNear, 1, 2},  // 2.5 -> 2
      {7.0f, ippRndNear, 1, 4},        {1.25f, ippRndNear, -2, 5},
      {big, ippRndNear, 0, std::numeric_limits<int32_t>::max()},
      {-big, ippRndNear, 0, std::numeric_limits<int32_t>::min()},
      {INFINITY, ippRndZero, 0, std::numeric_limits<int32_t>::max()},
      {-INFINITY, ippRndZero, 0, std::numeric_limits<int32_t>::min()},
      {NAN, ippRndNear, 0, 0},         {1e-30f, ippRndNear, -1000, std::numeric_limits<int32_t>::max()},
      {1e30f, ippRndNear, 1000, 0},    {2147483520.0f, ippRndNear, 0, 2147483520},
  };
  for (const TConvertCase& c : cases) {
    // No case expects -77, so a call that writes nothing fails the comparison.
    int32_t got = -77;
    ASSERT_EQ(vantor::ippsConvert_32f32s_Sfs(&c.Value, &got, 1, c.Mode, c.Scale), ippStsNoErr);
    EXPECT_EQ(got, c.Want) << c.Value << " mode " << c.Mode << " scale " << c.Scale;
  }
  float v = 1.0f;
  int32_t d;
  EXPECT_EQ(vantor::ippsConvert_32f32s_Sfs(&v, &d, 1, static_cast<IppRoundMode>(3), 0),
            ippStsRoundModeNotSupportedErr);
}

// Scale 2 divides by 4. The division in double is exact, and nearbyint in the default rounding
// mode sends ties to even, as ippRndNear does. Results stay within about 250000, so saturation
// plays no part.
TEST(Conversion, LongRowsMatchTheReference) {
  for (int len : Lengths()) {
    std::vector<float> x(len);
    for (auto& f : x) f = RandFloat(-1e6f, 1e6f);
    std::vector<int32_t> got(len);
    ASSERT_EQ(vantor::ippsConvert_32f32s_Sfs(x.data(), got.data(), len, ippRndNear, 2), ippStsNoErr);
    for (int i = 0; i < len; ++i)
      ASSERT_EQ(got[i], static_cast<int32_t>(std::nearbyint(x[i] / 4.0))) << x[i];
  }
}

TEST(VectorCopies, CopyAndMoveKeepTheSourceAcrossOverlaps) {
  // Forward and backward overlaps, and disjoint blocks, for Move and both Copies.
  for (int shift : {-5, -1, 0, 1, 5, 2000}) {
    std::vector<uint8_t> buf(5000), want;
    for (auto& b : buf) b = static_cast<uint8_t>(RandInt(0, 255));
    want = buf;
    // The block covers elements 1000 to 2002. Shifts of 1 and 5 either way overlap it, 0 copies it
    // onto itself, and 2000 lands clear of it, ending at 4002, well inside the buffer.
    const int src = 1000, len = 1003;
    // memmove is defined for overlapping blocks, so it supplies the reference. The whole buffer is
    // compared afterwards, which also catches writes outside the target block.
    std::memmove(want.data() + src + shift, want.data() + src, len);
    std::vector<uint8_t> got = buf;
    ASSERT_EQ(vantor::ippsMove_8u(got.data() + src, got.data() + src + shift, len), ippStsNoErr);
    EXPECT_EQ(got, want) << "move, shift " << shift;

    std::vector<float> f(5000), fw;
    for (auto& x : f) x = RandFloat(-1, 1);
    fw = f;
    // The two Copy routines are held to the same overlap rule as Move: every destination element
    // must receive the value its source had before the call. Changing them to a plain forward copy
    // would break the small positive shifts.
    std::memmove(fw.data() + src + shift, fw.data() + src, len * 4);
    ASSERT_EQ(vantor::ippsCopy_32f(f.data() + src, f.data() + src + shift, len), ippStsNoErr);
    EXPECT_EQ(f, fw) << "copy 32f, shift " << shift;

    std::vector<int32_t> s(5000), sw;
    for (auto& x : s) x = RandInt(-1000, 1000);
    sw = s;
    std::memmove(sw.data() + src + shift, sw.data() + src, len * 4);
    ASSERT_EQ(vantor::ippsCopy_32s(s.data() + src, s.data() + src + shift, len), ippStsNoErr);
    EXPECT_EQ(s, sw) << "copy 32s, shift " << shift;
  }
}

// Guards on both sides of each buffer catch writes past the requested length, while the element
// loops catch a tail left unwritten.
TEST(VectorFills, SetZeroAndOrWriteExactlyTheirLength) {
  for (int len : Lengths()) {
    for (int off : ElementOffsets()) {
      SCOPED_TRACE("len " + std::to_string(len) + " offset " + std::to_string(off));
      TGuarded<int32_t> s(len, off * 4);
      ASSERT_EQ(vantor::ippsSet_32s(-123456789, s.data(), len), ippStsNoErr);
      for (int i = 0; i < len; ++i) ASSERT_EQ(s[i], -123456789);
      EXPECT_TRUE(s.GuardsIntact());

      // The 64-bit value travels by value: both halves must arrive.
      TGuarded<int64_t> q(len, off * 4);
      // The two 32-bit halves differ and both have their top bit set, so a lost, repeated, swapped
      // or sign-extended half changes the result.
      const int64_t v = static_cast<int64_t>(0x8123456789ABCDEFull);
      ASSERT_EQ(vantor::ippsSet_64s(v, q.data(), len), ippStsNoErr);
      for (int i = 0; i < len; ++i) {  // may sit on a 4-byte boundary: read by bytes
        int64_t x;
        std::memcpy(&x, reinterpret_cast<const uint8_t*>(q.data()) + 8 * i, 8);
        ASSERT_EQ(x, v);
      }
      EXPECT_TRUE(q.GuardsIntact());

      // Elements are single bytes here, so off is used as it is, reaching odd addresses.
      TGuarded<uint8_t> z(len, off);
      // Filled with ones first, so a byte the routine skips cannot pass as zero.
      std::memset(z.data(), 0xFF, len);
      ASSERT_EQ(vantor::ippsZero_8u(z.data(), len), ippStsNoErr);
      for (int i = 0; i < len; ++i) ASSERT_EQ(z[i], 0);
      EXPECT_TRUE(z.GuardsIntact());

      TGuarded<uint32_t> o(len, off * 4);
      std::vector<uint32_t> before(len);
      // Multiplying by 3 reaches the upper bits without wrapping, since 3 times 2 to the 30th
      // still fits in 32 bits. The routine works in place, so the old values are kept in before.
      for (int i = 0; i < len; ++i) o[i] = before[i] = static_cast<uint32_t>(RandInt(0, 1 << 30)) * 3u;
      // The mask sets the top eight bits and the lowest one and must leave the others alone:
      // 0x00000002 becomes 0xFF000003.
      ASSERT_EQ(vantor::ippsOrC_32u_I(0xFF000001u, o.data(), len), ippStsNoErr);
      for (int i = 0; i < len; ++i) ASSERT_EQ(o[i], before[i] | 0xFF000001u);
      EXPECT_TRUE(o.GuardsIntact());
    }
  }
}

// Every vector routine: a null pointer gives -8 and a length of 0 or less -6, and
// nothing is written.
TEST(VectorRoutineErrors, NullPointersAndBadLengthsAreRefused) {
  using namespace vantor;
  // Four elements match the longest length passed below. The entries share these arrays, which
  // works because every call in the loop is expected to be refused.
  float f[4] = {1, 2, 3, 4};
  int32_t s[4] = {1, 2, 3, 4};
  int64_t q[4] = {};
  uint8_t b[4] = {};
  uint32_t u[4] = {};
  // call(p, len): p false passes a null pointer in place of the first data pointer.
  const std::vector<std::pair<const char*, std::function<IppStatus(bool, int)>>> calls = {
      {"AddC", [&](bool p, int n) { return ippsAddC_32f(p ? f : nullptr, 1, f, n); }},
      {"AddC_I", [&](bool p, int n) { return ippsAddC_32f_I(1, p ? f : nullptr, n); }},
      {"MulC", [&](bool p, int n) { return ippsMulC_32f(f, 1, p ? f : nullptr, n); }},
      {"MulC_I", [&](bool p, int n) { return ippsMulC_32f_I(1, p ? f : nullptr, n); }},
      {"SubCRev", [&](bool p, int n) { return ippsSubCRev_32f(p ? f : nullptr, 1, f, n); }},
      {"SubCRev_I", [&](bool p, int n) { return ippsSubCRev_32f_I(1, p ? f : nullptr, n); }},
      {"Sub_I", [&](bool p, int n) { return ippsSub_32f_I(p ? f : nullptr, f, n); }},
      {"Mul", [&](bool p, int n) { return ippsMul_32f(f, p ? f : nullptr, f, n); }},
      {"Mul_I", [&](bool p, int n) { return ippsMul_32f_I(f, p ? f : nullptr, n); }},
      {"Sqr", [&](bool p, int n) { return ippsSqr_32f(f, p ? f : nullptr, n); }},
      {"Sqr_I", [&](bool p, int n) { return ippsSqr_32f_I(p ? f : nullptr, n); }},
      {"Sqrt_A11", [&](bool p, int n) { return ippsSqrt_32f_A11(p ? f : nullptr, f, n); }},
      {"Sqrt_A21", [&](bool p, int n) { return ippsSqrt_32f_A21(f, p ? f : nullptr, n); }},
      {"Exp_A11", [&](bool p, int n) { return ippsExp_32f_A11(p ? f : nullptr, f, n); }},
      {"Atan_A11", [&](bool p, int n) { return ippsAtan_32f_A11(f, p ? f : nullptr, n); }},
      {"VectorSlope", [&](bool p, int n) { return ippsVectorSlope_32f(p ? f : nullptr, n, 0, 1); }},
      {"Threshold_GT", [&](bool p, int n) { return ippsThreshold_GT_32f(f, p ? f : nullptr, n, 0); }},
      {"Threshold_GT_I", [&](bool p, int n) { return ippsThreshold_GT_32f_I(p ? f : nullptr, n, 0); }},
      {"Threshold_LT_I", [&](bool p, int n) { return ippsThreshold_LT_32f_I(p ? f : nullptr, n, 0); }},
      {"Threshold_GT_32s_I",
       [&](bool p, int n) { return ippsThreshold_GT_32s_I(p ? s : nullptr, n, 0); }},
      {"Convert",
       [&](bool p, int n) { return ippsConvert_32f32s_Sfs(f, p ? s : nullptr, n, ippRndNear, 0); }},
      {"Copy_32f", [&](bool p, int n) { return ippsCopy_32f(p ? f : nullptr, f, n); }},
      {"Copy_32s", [&](bool p, int n) { return ippsCopy_32s(s, p ? s : nullptr, n); }},
      {"Set_32s", [&](bool p, int n) { return ippsSet_32s(0, p ? s : nullptr, n); }},
      {"Set_64s", [&](bool p, int n) { return ippsSet_64s(0, p ? q : nullptr, n); }},
      {"Zero_8u", [&](bool p, int n) { return ippsZero_8u(p ? b : nullptr, n); }},
      {"Move_8u", [&](bool p, int n) { return ippsMove_8u(p ? b : nullptr, b, n); }},
      {"OrC_32u_I", [&](bool p, int n) { return ippsOrC_32u_I(1, p ? u : nullptr, n); }},
  };
  // The null replaces the source in some entries, such as AddC, and the destination in others,
  // such as MulC.
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    float before[4];
    std::memcpy(before, f, sizeof f);
    EXPECT_EQ(call(false, 4), ippStsNullPtrErr);
    EXPECT_EQ(call(false, 0), ippStsNullPtrErr);  // pointers are checked first
    EXPECT_EQ(call(true, 0), ippStsSizeErr);
    EXPECT_EQ(call(true, -1), ippStsSizeErr);
    EXPECT_EQ(std::memcmp(before, f, sizeof f), 0);
  }
}

}  // namespace

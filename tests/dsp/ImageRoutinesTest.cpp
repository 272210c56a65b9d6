// The image routines against scalar references on random images with padded,
// misaligned rows: fills, copies, borders, arithmetic with scaling, alpha composition,
// premultiplication and the box filter; pixels outside the region stay untouched.
#include <algorithm>
#include <functional>
#include <string>

#include "tests/dsp/DspTest.h"

using namespace dsptest;

namespace {

// Shared by the fill, copy, arithmetic and premultiply tests, so an added size multiplies through
// their loops: the scaled arithmetic alone makes 5 routines * 9 scale factors * 5 sizes = 225
// calls.
const IppiSize kSizes[] = {{1, 1}, {3, 2}, {8, 3}, {1000, 2}, {17, 9}};

std::string Describe(IppiSize s, int n) {
  return std::to_string(s.width) + "x" + std::to_string(s.height) + " C" + std::to_string(n);
}

// The region is the image without a one-pixel frame, so writes outside it show.
struct TFramed {
  // Two extra pixels in each direction give one frame pixel per side: a 17 x 9 region sits in a 19
  // x 11 image. The routine under test gets Origin() with the full image's step.
  TFramed(IppiSize roi, int n) : Img(roi.width + 2, roi.height + 2, n), Roi(roi) {}
  uint8_t* Origin() { return Img.At(1, 1); }
  // Takes image coordinates, in which the region starts at 1, so the upper bounds are inclusive.
  bool InRoi(int x, int y) const { return x >= 1 && y >= 1 && x <= Roi.width && y <= Roi.height; }
  TImage Img;
  IppiSize Roi;
};

// Checks every byte of a framed image: inside the region against want(x, y, c) (region
// coordinates), outside against the copy taken before the call.
void ExpectImage(TFramed& f, const std::vector<uint8_t>& before,
                 const std::function<int(int x, int y, int c)>& want) {
  // A failed assertion returns from this helper only, so the first wrong byte is reported and the
  // calling test goes on with its next case.
  for (int y = 0; y < f.Img.H; ++y)
    for (int x = 0; x < f.Img.W; ++x)
      for (int c = 0; c < f.Img.N; ++c) {
        int got = f.Img.Byte(x, y, c);
        // The copy holds the rows with their padding, so the offset is computed with Step and not
        // with W * N.
        size_t at = static_cast<size_t>(y) * f.Img.Step + x * f.Img.N + c;
        int expect = f.InRoi(x, y) ? want(x - 1, y - 1, c) : before[at];
        ASSERT_EQ(got, expect) << "pixel " << x - 1 << "," << y - 1 << " channel " << c
                               << (f.InRoi(x, y) ? "" : " (outside the region)");
      }
  ASSERT_TRUE(f.Img.GuardsIntact());
}

TEST(ImageFills, SetC3FillsTheRegionOnly) {
  for (IppiSize s : kSizes) {
    SCOPED_TRACE(Describe(s, 3));
    TFramed f(s, 3);
    auto before = f.Img.Bytes();
    const Ipp8u v[3] = {11, 222, 33};
    ASSERT_EQ(vantor::ippiSet_8u_C3R(v, f.Origin(), f.Img.Step, s), ippStsNoErr);
    ExpectImage(f, before, [&](int, int, int c) { return v[c]; });
  }
}

// One row of the copy table. Call hides the routines' differing signatures, and Want receives the
// old destination byte so that a layout can state which channels it leaves alone.
struct TCopyCase {
  const char* Name;
  int SrcN, DstN;
  std::function<IppStatus(const Ipp8u*, int, Ipp8u*, int, IppiSize)> Call;
  // The expected destination byte from the source pixel and the old destination byte.
  std::function<int(const uint8_t* src, int c, int old)> Want;
};

TEST(ImageCopies, EveryLayoutCopiesTheRegionOnly) {
  using namespace vantor;
  const TCopyCase cases[] = {
      {"C3R", 3, 3, ippiCopy_8u_C3R, [](const uint8_t* s, int c, int) { return s[c]; }},
      {"C4R", 4, 4, ippiCopy_8u_C4R, [](const uint8_t* s, int c, int) { return s[c]; }},
      {"C3AC4R", 3, 4, ippiCopy_8u_C3AC4R,
       [](const uint8_t* s, int c, int old) { return c < 3 ? s[c] : old; }},
      {"AC4C3R", 4, 3, ippiCopy_8u_AC4C3R, [](const uint8_t* s, int c, int) { return s[c]; }},
      {"CopyManaged", 1, 1,
       [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) {
         return ippiCopyManaged_8u_C1R(s, ss, d, ds, r, IPP_NONTEMPORAL_STORE | IPP_NONTEMPORAL_LOAD);
       },
       [](const uint8_t* s, int c, int) { return s[c]; }},
      // One channel into the second byte of each four-byte pixel.
      {"C1C4R", 1, 4,
       [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) {
         return ippiCopy_8u_C1C4R(s, ss, d + 1, ds, r);
       },
       [](const uint8_t* s, int c, int old) { return c == 1 ? s[0] : old; }},
  };
  for (const TCopyCase& k : cases) {
    for (IppiSize s : kSizes) {
      SCOPED_TRACE(std::string(k.Name) + " " + Describe(s, k.DstN));
      // Padding 3 and offset 2 differ from the destination's defaults of 5 and 1, so source and
      // destination rows have different steps and alignments.
      TImage src(s.width, s.height, k.SrcN, 3, 2);
      TFramed f(s, k.DstN);
      auto before = f.Img.Bytes();
      ASSERT_EQ(k.Call(src.Data(), src.Step, f.Origin(), f.Img.Step, s), ippStsNoErr);
      ExpectImage(f, before, [&](int x, int y, int c) {
        // x and y are region coordinates, so the frame adds one to each. For four channels,
        // channel 1 of region pixel (0, 0) is found at Step + 4 + 1.
        size_t at = static_cast<size_t>(y + 1) * f.Img.Step + (x + 1) * f.Img.N + c;
        return k.Want(src.At(x, y), c, before[at]);
      });
    }
  }
}

// Copies a 3 x 2 source into a 7 x 5 image and works out each destination byte from its position
// relative to the source. The template argument picks the routine pair and the rule for border
// pixels; n picks the routine within the pair.
template <bool Replicate>
void CheckBorder(int n) {
  using namespace vantor;
  const IppiSize srcSize = {3, 2}, dstSize = {7, 5};
  const int top = 1, left = 2;  // right border 2, bottom border 2
  TImage src(srcSize.width, srcSize.height, n);
  // The destination starts with random bytes, so a border pixel the routine skips is likely to
  // show up as a mismatch.
  TImage dst(dstSize.width, dstSize.height, n);
  const Ipp8u value[4] = {1, 2, 3, 4};
  IppStatus st;
  if (Replicate)
    st = n == 3 ? ippiCopyReplicateBorder_8u_C3R(src.Data(), src.Step, srcSize, dst.Data(), dst.Step,
                                                 dstSize, top, left)
                : ippiCopyReplicateBorder_8u_C4R(src.Data(), src.Step, srcSize, dst.Data(), dst.Step,
                                                 dstSize, top, left);
  else
    st = n == 3 ? ippiCopyConstBorder_8u_C3R(src.Data(), src.Step, srcSize, dst.Data(), dst.Step,
                                             dstSize, top, left, value)
                : ippiCopyConstBorder_8u_C4R(src.Data(), src.Step, srcSize, dst.Data(), dst.Step,
                                             dstSize, top, left, value);
  ASSERT_EQ(st, ippStsNoErr);
  for (int y = 0; y < dstSize.height; ++y)
    for (int x = 0; x < dstSize.width; ++x)
      for (int c = 0; c < n; ++c) {
        // Position relative to the source. Destination (0, 0) becomes (-2, -1), which replication
        // clamps to source pixel (0, 0); destination (6, 4) becomes (4, 3) and clamps to the last
        // pixel, (2, 1).
        int sx = x - left, sy = y - top;
        bool inside = sx >= 0 && sy >= 0 && sx < srcSize.width && sy < srcSize.height;
        int want;
        if (inside)
          want = src.Byte(sx, sy, c);
        else if (!Replicate)
          want = value[c];
        else
          want = src.Byte(std::clamp(sx, 0, srcSize.width - 1), std::clamp(sy, 0, srcSize.height - 1), c);
        ASSERT_EQ(dst.Byte(x, y, c), want) << "at " << x << "," << y << " channel " << c;
      }
  EXPECT_TRUE(dst.GuardsIntact());
}

TEST(ImageBorders, ConstantAndReplicatedBordersSurroundTheSource) {
  CheckBorder<false>(3);
  CheckBorder<false>(4);
  CheckBorder<true>(3);
  CheckBorder<true>(4);
}

TEST(ImageBorders, BadGeometryIsRefused) {
  using namespace vantor;
  Ipp8u src[64] = {}, dst[256] = {};
  const Ipp8u v[4] = {};
  // Runs the same geometry through a constant and a replicating routine, one with four channels
  // and one with three, and requires the same status from both, so a single expectation covers the
  // two.
  auto call = [&](IppiSize s, IppiSize d, int top, int left, int ss, int ds) {
    IppStatus a = ippiCopyConstBorder_8u_C4R(src, ss, s, dst, ds, d, top, left, v);
    IppStatus b = ippiCopyReplicateBorder_8u_C3R(src, ss, s, dst, ds, d, top, left);
    EXPECT_EQ(a, b);
    return a;
  };
  // The accepted baseline: an offset of 1 plus 2 source pixels fits into 4 in both directions. An
  // offset of 3 below would need 3 + 2 = 5.
  EXPECT_EQ(call({2, 2}, {4, 4}, 1, 1, 8, 16), ippStsNoErr);
  EXPECT_EQ(call({2, 2}, {4, 4}, -1, 1, 8, 16), ippStsSizeErr);
  EXPECT_EQ(call({2, 2}, {4, 4}, 1, -1, 8, 16), ippStsSizeErr);
  EXPECT_EQ(call({2, 2}, {4, 4}, 3, 0, 8, 16), ippStsSizeErr);  // too little height
  EXPECT_EQ(call({2, 2}, {4, 4}, 0, 3, 8, 16), ippStsSizeErr);  // too little width
  EXPECT_EQ(call({0, 2}, {4, 4}, 0, 0, 8, 16), ippStsSizeErr);
  EXPECT_EQ(call({2, 2}, {4, 0}, 0, 0, 8, 16), ippStsSizeErr);
  EXPECT_EQ(call({2, 2}, {4, 4}, 0, 0, 0, 16), ippStsStepErr);
  EXPECT_EQ(call({2, 2}, {4, 4}, 0, 0, 8, -16), ippStsStepErr);
  // Null pointers are tested outside the lambda because only the constant border takes a value
  // array; the other call passes a null source.
  EXPECT_EQ(ippiCopyConstBorder_8u_C3R(src, 8, {2, 2}, dst, 16, {4, 4}, 0, 0, nullptr),
            ippStsNullPtrErr);
  EXPECT_EQ(ippiCopyReplicateBorder_8u_C4R(nullptr, 8, {2, 2}, dst, 16, {4, 4}, 0, 0),
            ippStsNullPtrErr);
}

// p op value, times 2^-sf, to nearest with ties to even, saturated.
int RefScaled(long long x, int sf) {
  // Scaling by a power of two is exact for these small integers, so rounding happens only in
  // nearbyint, which follows the thread's rounding mode and needs the default, to nearest. The
  // clamp comes before the cast because 1 at sf = -40 is 2^40, too large for an int.
  double v = std::nearbyint(std::ldexp(static_cast<double>(x), -sf));
  return static_cast<int>(std::clamp(v, 0.0, 255.0));
}

enum class TArith { Add, Sub, Mul };

TEST(ImageArithmetic, ScaledResultsRoundToEvenAndSaturate) {
  using namespace vantor;
  struct TCase {
    const char* Name;
    TArith Op;
    int N;
    // One pointer type serves the whole table, since the add, subtract and multiply routines share
    // a signature for both channel counts.
    ippiAddC_8u_C3IRSfs_fn Call;
  };
  const TCase cases[] = {
      {"AddC C3", TArith::Add, 3, ippiAddC_8u_C3IRSfs}, {"AddC C4", TArith::Add, 4, ippiAddC_8u_C4IRSfs},
      {"SubC C3", TArith::Sub, 3, ippiSubC_8u_C3IRSfs}, {"SubC C4", TArith::Sub, 4, ippiSubC_8u_C4IRSfs},
      {"MulC C3", TArith::Mul, 3, ippiMulC_8u_C3IRSfs},
  };
  for (const TCase& k : cases) {
    // Negative factors scale up: at -3 a sum of 40 becomes 320 and saturates to 255. At 40 even
    // the largest product, 255 * 255 = 65025, rounds to 0; at -40 a positive result saturates.
    for (int sf : {0, 1, 2, 7, 9, -1, -3, 40, -40}) {
      for (IppiSize s : kSizes) {
        SCOPED_TRACE(std::string(k.Name) + " sf " + std::to_string(sf) + " " + Describe(s, k.N));
        // Channels 1 and 2 get the fixed extremes 0 and 255 on each run, and the others a random
        // value. In the four-channel routines the fourth byte is calculated like the rest.
        const Ipp8u value[4] = {static_cast<Ipp8u>(RandInt(0, 255)), 0, 255,
                                static_cast<Ipp8u>(RandInt(0, 255))};
        TFramed f(s, k.N);
        auto before = f.Img.Bytes();
        ASSERT_EQ(k.Call(value, f.Origin(), f.Img.Step, s, sf), ippStsNoErr);
        ExpectImage(f, before, [&](int x, int y, int c) {
          size_t at = static_cast<size_t>(y + 1) * f.Img.Step + (x + 1) * f.Img.N + c;
          long long p = before[at], v = value[c];
          // The wide signed type keeps a negative difference intact until the clamp: 10 - 255 =
          // -245 ends as 0.
          long long r = k.Op == TArith::Add ? p + v : (k.Op == TArith::Sub ? p - v : p * v);
          return RefScaled(r, sf);
        });
      }
    }
  }
}

TEST(ImageArithmetic, HalvesGoToTheEvenNeighbour) {
  // 1 + 2 = 3 -> 1.5 -> 2; 2 + 3 = 5 -> 2.5 -> 2; 3 + 4 = 7 -> 3.5 -> 4.
  Ipp8u px[4] = {1, 2, 3, 0};
  const Ipp8u add[4] = {2, 3, 4, 0};
  ASSERT_EQ(vantor::ippiAddC_8u_C4IRSfs(add, px, 4, {1, 1}, 1), ippStsNoErr);
  EXPECT_EQ(px[0], 2);
  EXPECT_EQ(px[1], 2);
  EXPECT_EQ(px[2], 4);
  // With a scale factor of 0 the products 400 and 300 go over the range, while 3 * 3 = 9 comes
  // through unchanged.
  Ipp8u m[3] = {200, 100, 3};
  const Ipp8u mul[3] = {2, 3, 3};
  ASSERT_EQ(vantor::ippiMulC_8u_C3IRSfs(mul, m, 3, {1, 1}, 0), ippStsNoErr);
  EXPECT_EQ(m[0], 255);  // saturated
  EXPECT_EQ(m[1], 255);
  EXPECT_EQ(m[2], 9);
}

// The composition formulas of the routines' documentation, in real arithmetic.
double RefCompose(int type, double A, double B, double a1, double a2) {
  // A and B are byte values from 0 to 255, a1 and a2 run from 0 to 1. The first six formulas
  // weight each image by its own alpha; the Premul ones take the colours as already weighted. Over
  // with A = 200, B = 100, a1 = 0.5 and a2 = 1 gives 100 + 50 = 150. Sums may pass 255, and the
  // caller limits them.
  switch (type) {
    case ippAlphaOver: return a1 * A + (1 - a1) * a2 * B;
    case ippAlphaIn: return a1 * A * a2;
    case ippAlphaOut: return a1 * A * (1 - a2);
    case ippAlphaATop: return a1 * A * a2 + (1 - a1) * a2 * B;
    case ippAlphaXor: return a1 * A * (1 - a2) + (1 - a1) * a2 * B;
    case ippAlphaPlus: return a1 * A + a2 * B;
    case ippAlphaOverPremul: return A + (1 - a1) * B;
    case ippAlphaInPremul: return A * a2;
    case ippAlphaOutPremul: return A * (1 - a2);
    case ippAlphaATopPremul: return A * a2 + (1 - a1) * B;
    case ippAlphaXorPremul: return A * (1 - a2) + (1 - a1) * B;
    case ippAlphaPlusPremul: return A + B;
  }
  // For a type without a formula: the caller rounds this to -1, which no byte can equal, so the
  // comparison fails.
  return -1;
}

TEST(AlphaComposition, EveryTypeMatchesTheFormulaRoundedToNearest) {
  // The pairs of 0 and 255 make whole terms of the formulas vanish; the pairs in between leave
  // fractions to be rounded.
  const int alphas[][2] = {{255, 255}, {0, 0}, {255, 0}, {0, 255}, {128, 77}, {1, 254}, {200, 200}};
  for (int n : {3, 4}) {
    // The composition types are the consecutive values 0 to 11, so the loop reaches each formula
    // in RefCompose. The neighbours 12 and -1 serve as invalid types in the next test.
    for (int type = 0; type <= 11; ++type) {
      for (const auto& a : alphas) {
        for (IppiSize s : {IppiSize{1, 1}, IppiSize{7, 3}, IppiSize{300, 2}}) {
          SCOPED_TRACE("type " + std::to_string(type) + " alphas " + std::to_string(a[0]) + "/" +
                       std::to_string(a[1]) + " " + Describe(s, n));
          // The two sources and the destination each have their own padding and offset, so a
          // routine that used one image's step for another would read or write the wrong rows.
          TImage A(s.width, s.height, n, 1, 3), B(s.width, s.height, n, 2, 5);
          TFramed f(s, n);
          auto before = f.Img.Bytes();
          auto call = n == 3 ? vantor::ippiAlphaCompC_8u_C3R : vantor::ippiAlphaCompC_8u_C4R;
          ASSERT_EQ(call(A.Data(), A.Step, static_cast<Ipp8u>(a[0]), B.Data(), B.Step,
                         static_cast<Ipp8u>(a[1]), f.Origin(), f.Img.Step, s,
                         static_cast<IppiAlphaType>(type)),
                    ippStsNoErr);
          ExpectImage(f, before, [&](int x, int y, int c) {
            double r = RefCompose(type, A.Byte(x, y, c), B.Byte(x, y, c), a[0] / 255.0, a[1] / 255.0);
            // Adding a half and taking the floor sends ties upwards, unlike the scaled arithmetic
            // above, which rounds them to even. Only the upper limit is needed, as no term is
            // negative: 200 + 100 under PlusPremul is cut to 255.
            return static_cast<int>(std::min(255.0, std::floor(r + 0.5)));
          });
        }
      }
    }
  }
}

// At alpha1 = 255 the weight of B is zero, so the result must be A exactly whatever alpha2 is.
// Writing into B also requires the routine to read a source pixel before it overwrites it.
TEST(AlphaComposition, OpaqueOverGivesTheFirstImageAndInPlaceWorks) {
  TImage A(50, 4, 4), B(50, 4, 4);
  auto a = A.Bytes();
  // Over with alpha1 = 255, written into B itself.
  ASSERT_EQ(vantor::ippiAlphaCompC_8u_C4R(A.Data(), A.Step, 255, B.Data(), B.Step, 99, B.Data(),
                                          B.Step, {50, 4}, ippAlphaOver),
            ippStsNoErr);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 50; ++x)
      for (int c = 0; c < 4; ++c) ASSERT_EQ(B.Byte(x, y, c), A.Byte(x, y, c));
  Ipp8u p[4] = {};
  // Pointers, steps and region are valid here, which leaves the type as the only reason for a
  // refusal.
  EXPECT_EQ(vantor::ippiAlphaCompC_8u_C3R(p, 4, 1, p, 4, 1, p, 4, {1, 1}, static_cast<IppiAlphaType>(12)),
            ippStsAlphaTypeErr);
  EXPECT_EQ(vantor::ippiAlphaCompC_8u_C4R(p, 4, 1, p, 4, 1, p, 4, {1, 1}, static_cast<IppiAlphaType>(-1)),
            ippStsAlphaTypeErr);
}

TEST(AlphaPremultiply, ColoursScaleByAlphaAndAlphaStays) {
  for (IppiSize s : kSizes) {
    SCOPED_TRACE(Describe(s, 4));
    TFramed f(s, 4);
    // Make sure the extremes occur.
    f.Img.Byte(1, 1, 3) = 0;
    // The last pixel of the region in image coordinates. In the 1 x 1 case it is the same pixel as
    // the first, so 255 replaces the 0 set above. Both writes must come before the copy is taken.
    f.Img.Byte(s.width, s.height, 3) = 255;
    auto before = f.Img.Bytes();
    ASSERT_EQ(vantor::ippiAlphaPremul_8u_AC4IR(f.Origin(), f.Img.Step, s), ippStsNoErr);
    ExpectImage(f, before, [&](int x, int y, int c) {
      // Offset of the pixel's first byte. Colour and alpha both come from the copy, because the
      // routine has already overwritten the image in place.
      size_t px = static_cast<size_t>(y + 1) * f.Img.Step + (x + 1) * 4;
      int alpha = before[px + 3];
      if (c == 3) return alpha;
      // Colour 100 at alpha 128 gives 50.196 and so 50. An exact half cannot occur, since 255 is
      // odd, so this is the nearest integer without any rule for ties.
      return static_cast<int>(std::floor(before[px + c] * alpha / 255.0 + 0.5));
    });
  }
  // Every colour and alpha pair once.
  std::vector<Ipp8u> all(256 * 256 * 4);
  // A 256 x 256 image with the alpha as the row and the colour as the column.
  for (int a = 0; a < 256; ++a)
    for (int c = 0; c < 256; ++c) {
      Ipp8u* p = &all[(a * 256 + c) * 4];
      // Complementing and the exclusive or only reorder the 256 values, so each of the three
      // channels meets every colour at every alpha, while the channels within a pixel hold
      // different values.
      p[0] = static_cast<Ipp8u>(c), p[1] = static_cast<Ipp8u>(255 - c), p[2] = static_cast<Ipp8u>(c ^ 0x55);
      p[3] = static_cast<Ipp8u>(a);
    }
  auto orig = all;
  ASSERT_EQ(vantor::ippiAlphaPremul_8u_AC4IR(all.data(), 256 * 4, {256, 256}), ippStsNoErr);
  for (size_t i = 0; i < all.size(); i += 4)
    for (int c = 0; c < 3; ++c)
      ASSERT_EQ(all[i + c], static_cast<int>(std::floor(orig[i + c] * orig[i + 3] / 255.0 + 0.5)));
}

// The anchor is the mask cell, counted from the top left, that lies on the output pixel. Mask 5 x
// 2 with anchor (0, 1) therefore reads four columns to the right and one row above.
struct TBoxCase {
  IppiSize Mask;
  IppiPoint Anchor;
};

// The filter writes over its own input, so the expected means are summed from a copy taken before
// the call. A routine that read back pixels it had already filtered would give different sums.
TEST(BoxFilter, InPlaceResultEqualsTheMeanOfTheOriginalNeighbourhood) {
  const TBoxCase cases[] = {{{1, 1}, {0, 0}}, {{3, 3}, {1, 1}}, {{5, 2}, {0, 1}}, {{1, 7}, {0, 6}},
                            {{4, 4}, {3, 0}}, {{2, 1}, {1, 0}}, {{9, 9}, {4, 4}}};
  for (int n : {3, 4}) {
    for (const TBoxCase& k : cases) {
      for (IppiSize roi : {IppiSize{1, 1}, IppiSize{3, 2}, IppiSize{40, 9}, IppiSize{300, 3}}) {
        SCOPED_TRACE("mask " + std::to_string(k.Mask.width) + "x" + std::to_string(k.Mask.height) +
                     " anchor " + std::to_string(k.Anchor.x) + "," + std::to_string(k.Anchor.y) +
                     " " + Describe(roi, n));
        // The image holds the region plus the border the mask reads, plus one more
        // pixel of frame that nothing may touch.
        const int bl = k.Anchor.x, bt = k.Anchor.y;
        // The anchor cell itself is neither left nor right, hence the - 1. Left and right reach
        // add up to the mask width less one, and the same holds for the rows.
        const int br = k.Mask.width - k.Anchor.x - 1, bb = k.Mask.height - k.Anchor.y - 1;
        // Region, reach and frame together: a 3 x 2 region under a 3 x 3 mask with a centred
        // anchor gives 3 + 1 + 1 + 2 = 7 columns and 2 + 1 + 1 + 2 = 6 rows.
        TImage img(roi.width + bl + br + 2, roi.height + bt + bb + 2, n);
        auto before = img.Bytes();
        auto orig = [&](int x, int y, int c) {
          return before[static_cast<size_t>(y) * img.Step + x * n + c];
        };
        const int ox = bl + 1, oy = bt + 1;  // region origin in the image
        auto call = n == 3 ? vantor::ippiFilterBox_8u_C3IR : vantor::ippiFilterBox_8u_C4IR;
        ASSERT_EQ(call(img.At(ox, oy), img.Step, roi, k.Mask, k.Anchor), ippStsNoErr);
        const long long area = static_cast<long long>(k.Mask.width) * k.Mask.height;
        for (int y = 0; y < img.H; ++y)
          for (int x = 0; x < img.W; ++x)
            for (int c = 0; c < n; ++c) {
              int want;
              // Only the region may change. The border the mask reads and the outer frame both
              // have to keep their old bytes.
              if (x >= ox && y >= oy && x < ox + roi.width && y < oy + roi.height) {
                long long sum = 0;
                for (int j = 0; j < k.Mask.height; ++j)
                  for (int i = 0; i < k.Mask.width; ++i)
                    sum += orig(x - k.Anchor.x + i, y - k.Anchor.y + j, c);
                // Integer division rounding to nearest with halves upwards: sum 7 over area 2
                // gives (14 + 2) / 4 = 4 for the mean 3.5.
                want = static_cast<int>((2 * sum + area) / (2 * area));
              } else {
                want = orig(x, y, c);
              }
              ASSERT_EQ(img.Byte(x, y, c), want) << "at " << x - ox << "," << y - oy << " channel " << c;
            }
        ASSERT_TRUE(img.GuardsIntact());
      }
    }
  }
}

TEST(BoxFilter, LargeMasksUseExactSums) {
  // 200 x 200 = 40000 cells: past the float fast path.
  const IppiSize mask = {200, 200}, roi = {3, 2};
  // The extra 199 is the mask size less one, so the windows of the region cover the image exactly,
  // with no frame and no padding left over.
  TImage img(roi.width + 199, roi.height + 199, 4, 0, 0);
  img.Fill(255);
  // With the anchor at 100, the window of image pixel (100, 100) starts at column and row 0 and
  // includes this cell; the window of pixel (101, 100) starts at column 1 and misses it.
  img.Byte(0, 0, 0) = 0;  // one dark cell in the first window only
  ASSERT_EQ(vantor::ippiFilterBox_8u_C4IR(img.At(100, 100), img.Step, roi, mask, {100, 100}),
            ippStsNoErr);
  // (40000 * 255 - 255) / 40000 = 254.99 -> 255; the others see no dark cell.
  EXPECT_EQ(img.Byte(100, 100, 0), 255);
  EXPECT_EQ(img.Byte(101, 100, 1), 255);
}

TEST(BoxFilter, BadArgumentsAreRefused) {
  Ipp8u img[4 * 16] = {};
  // Both channel counts must refuse a bad argument with the same status, so one expectation per
  // line is enough.
  auto call = [&](Ipp8u* p, int step, IppiSize roi, IppiSize mask, IppiPoint anchor) {
    IppStatus a = vantor::ippiFilterBox_8u_C4IR(p, step, roi, mask, anchor);
    IppStatus b = vantor::ippiFilterBox_8u_C3IR(p, step, roi, mask, anchor);
    EXPECT_EQ(a, b);
    return a;
  };
  EXPECT_EQ(call(nullptr, 16, {1, 1}, {1, 1}, {0, 0}), ippStsNullPtrErr);
  EXPECT_EQ(call(img, 0, {1, 1}, {1, 1}, {0, 0}), ippStsStepErr);
  EXPECT_EQ(call(img, -16, {1, 1}, {1, 1}, {0, 0}), ippStsStepErr);
  EXPECT_EQ(call(img, 16, {0, 1}, {1, 1}, {0, 0}), ippStsSizeErr);
  EXPECT_EQ(call(img, 16, {1, 1}, {0, 1}, {0, 0}), ippStsMaskSizeErr);
  EXPECT_EQ(call(img, 16, {1, 1}, {1, -2}, {0, 0}), ippStsMaskSizeErr);
  // Valid anchors run from 0 to the mask size less one, so 2 is already outside a mask 2 wide.
  EXPECT_EQ(call(img, 16, {1, 1}, {2, 2}, {2, 0}), ippStsAnchorErr);
  EXPECT_EQ(call(img, 16, {1, 1}, {2, 2}, {0, -1}), ippStsAnchorErr);
}

// Every image routine: a null pointer gives -8 and an empty region -6.
TEST(ImageRoutineErrors, NullPointersAndEmptyRegionsAreRefused) {
  using namespace vantor;
  // Two rows at a step of 16 with two pixels of up to four bytes fit easily into 64 bytes, so the
  // accepted calls stay inside the arrays.
  Ipp8u a[64] = {}, b[64] = {};
  const Ipp8u v[4] = {};
  // The flag tells whether the pointers are valid; when false, one of them becomes null. Which one
  // differs between the entries: the image, the value array, the source or the destination.
  const std::vector<std::pair<const char*, std::function<IppStatus(bool, IppiSize)>>> calls = {
      {"Set C3", [&](bool p, IppiSize r) { return ippiSet_8u_C3R(v, p ? a : nullptr, 16, r); }},
      {"Set C3 value", [&](bool p, IppiSize r) { return ippiSet_8u_C3R(p ? v : nullptr, a, 16, r); }},
      {"AddC C3", [&](bool p, IppiSize r) { return ippiAddC_8u_C3IRSfs(v, p ? a : nullptr, 16, r, 0); }},
      {"AddC C4", [&](bool p, IppiSize r) { return ippiAddC_8u_C4IRSfs(p ? v : nullptr, a, 16, r, 0); }},
      {"SubC C3", [&](bool p, IppiSize r) { return ippiSubC_8u_C3IRSfs(v, p ? a : nullptr, 16, r, 0); }},
      {"SubC C4", [&](bool p, IppiSize r) { return ippiSubC_8u_C4IRSfs(v, p ? a : nullptr, 16, r, 0); }},
      {"MulC C3", [&](bool p, IppiSize r) { return ippiMulC_8u_C3IRSfs(v, p ? a : nullptr, 16, r, 0); }},
      {"Copy C3", [&](bool p, IppiSize r) { return ippiCopy_8u_C3R(p ? a : nullptr, 16, b, 16, r); }},
      {"Copy C4", [&](bool p, IppiSize r) { return ippiCopy_8u_C4R(a, 16, p ? b : nullptr, 16, r); }},
      {"Copy C3AC4", [&](bool p, IppiSize r) { return ippiCopy_8u_C3AC4R(p ? a : nullptr, 16, b, 16, r); }},
      {"Copy AC4C3", [&](bool p, IppiSize r) { return ippiCopy_8u_AC4C3R(a, 16, p ? b : nullptr, 16, r); }},
      {"Copy C1C4", [&](bool p, IppiSize r) { return ippiCopy_8u_C1C4R(p ? a : nullptr, 16, b, 16, r); }},
      {"CopyManaged", [&](bool p, IppiSize r) { return ippiCopyManaged_8u_C1R(a, 16, p ? b : nullptr, 16, r, 0); }},
      {"AlphaCompC C3",
       [&](bool p, IppiSize r) { return ippiAlphaCompC_8u_C3R(a, 16, 1, p ? b : nullptr, 16, 1, a, 16, r, ippAlphaOver); }},
      {"AlphaCompC C4",
       [&](bool p, IppiSize r) { return ippiAlphaCompC_8u_C4R(a, 16, 1, b, 16, 1, p ? a : nullptr, 16, r, ippAlphaOver); }},
      {"AlphaPremul", [&](bool p, IppiSize r) { return ippiAlphaPremul_8u_AC4IR(p ? a : nullptr, 16, r); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    EXPECT_EQ(call(false, {2, 2}), ippStsNullPtrErr);
    EXPECT_EQ(call(true, {0, 2}), ippStsSizeErr);
    EXPECT_EQ(call(true, {2, -1}), ippStsSizeErr);
    // The accepted call shows that the remaining arguments are in order, so the refusals above
    // come from the null pointer or the empty region alone.
    EXPECT_EQ(call(true, {2, 2}), ippStsNoErr);
  }
}

}  // namespace

// Natural logarithm and exponential for the compressor's per-frame loop: inline,
// table driven, in double precision, and accurate to about one unit in the last place
// of a double, so that their results rounded to 32-bit floats are the values an
// extended-precision evaluation gives (a mismatch needs a result within about 1e-16
// of a rounding boundary of the float).
//
// Both work the same on every compiler and machine: plain IEEE double arithmetic, no
// library calls, no dependence on the x87 precision control.
//
//   Exp(x):  x = (64 k + j) ln2/64 + r, |r| <= ln2/128; 2^k 2^(j/64) (1 + p(r)).
//   LnF(f):  f = 2^e m, m in [1, 2); c = 1 + j/128 from the top mantissa bits;
//            ln f = e ln2 + ln c + log1p((m - c) / c), with m - c exact. From
//            m >= 1.5 on, the table holds ln(c/2) and e counts one more, so that
//            values near 1 from below do not cancel against ln 2. The table's second
//            column is 2^-23 / c: (m - c) / c straight from the low mantissa bits.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The frame loops must not call out: their helpers are always inlined.
#if defined(__GNUC__)
#define VANTOR_HOT inline __attribute__((always_inline))
#else
#define VANTOR_HOT inline
#endif

namespace vantor::fastmath {

// 2^(j/64), j = 0 .. 63
alignas(64) constexpr double kExp2Table[64] = {
    0x1.0000000000000p+0, 0x1.02c9a3e778061p+0, 0x1.059b0d3158574p+0, 0x1.0874518759bc8p+0,
    0x1.0b5586cf9890fp+0, 0x1.0e3ec32d3d1a2p+0, 0x1.11301d0125b51p+0, 0x1.1429aaea92de0p+0,
    0x1.172b83c7d517bp+0, 0x1.1a35beb6fcb75p+0, 0x1.1d4873168b9aap+0, 0x1.2063b88628cd6p+0,
    0x1.2387a6e756238p+0, 0x1.26b4565e27cddp+0, 0x1.29e9df51fdee1p+0, 0x1.2d285a6e4030bp+0,
    0x1.306fe0a31b715p+0, 0x1.33c08b26416ffp+0, 0x1.371a7373aa9cbp+0, 0x1.3a7db34e59ff7p+0,
    0x1.3dea64c123422p+0, 0x1.4160a21f72e2ap+0, 0x1.44e086061892dp+0, 0x1.486a2b5c13cd0p+0,
    0x1.4bfdad5362a27p+0, 0x1.4f9b2769d2ca7p+0, 0x1.5342b569d4f82p+0, 0x1.56f4736b527dap+0,
    0x1.5ab07dd485429p+0, 0x1.5e76f15ad2148p+0, 0x1.6247eb03a5585p+0, 0x1.6623882552225p+0,
    0x1.6a09e667f3bcdp+0, 0x1.6dfb23c651a2fp+0, 0x1.71f75e8ec5f74p+0, 0x1.75feb564267c9p+0,
    0x1.7a11473eb0187p+0, 0x1.7e2f336cf4e62p+0, 0x1.82589994cce13p+0, 0x1.868d99b4492edp+0,
    0x1.8ace5422aa0dbp+0, 0x1.8f1ae99157736p+0, 0x1.93737b0cdc5e5p+0, 0x1.97d829fde4e50p+0,
    0x1.9c49182a3f090p+0, 0x1.a0c667b5de565p+0, 0x1.a5503b23e255dp+0, 0x1.a9e6b5579fdbfp+0,
    0x1.ae89f995ad3adp+0, 0x1.b33a2b84f15fbp+0, 0x1.b7f76f2fb5e47p+0, 0x1.bcc1e904bc1d2p+0,
    0x1.c199bdd85529cp+0, 0x1.c67f12e57d14bp+0, 0x1.cb720dcef9069p+0, 0x1.d072d4a07897cp+0,
    0x1.d5818dcfba487p+0, 0x1.da9e603db3285p+0, 0x1.dfc97337b9b5fp+0, 0x1.e502ee78b3ff6p+0,
    0x1.ea4afa2a490dap+0, 0x1.efa1bee615a27p+0, 0x1.f50765b6e4540p+0, 0x1.fa7c1819e90d8p+0,
};
// ln(c) (ln(c/2) from j = 64 on) and 2^-23 / c, c = 1 + j/128.
alignas(64) constexpr double kLogTable[128][2] = {
    {0x0.0p+0, 0x1.0000000000000p-23}, {0x1.fe02a6b106789p-8, 0x1.fc07f01fc07f0p-24},
    {0x1.fc0a8b0fc03e4p-7, 0x1.f81f81f81f820p-24}, {0x1.7b91b07d5b11bp-6, 0x1.f44659e4a4271p-24},
    {0x1.f829b0e783300p-6, 0x1.f07c1f07c1f08p-24}, {0x1.39e87b9febd60p-5, 0x1.ecc07b301ecc0p-24},
    {0x1.77458f632dcfcp-5, 0x1.e9131abf0b767p-24}, {0x1.b42dd711971bfp-5, 0x1.e573ac901e574p-24},
    {0x1.f0a30c01162a6p-5, 0x1.e1e1e1e1e1e1ep-24}, {0x1.16536eea37ae1p-4, 0x1.de5d6e3f8868ap-24},
    {0x1.341d7961bd1d1p-4, 0x1.dae6076b981dbp-24}, {0x1.51b073f06183fp-4, 0x1.d77b654b82c34p-24},
    {0x1.6f0d28ae56b4cp-4, 0x1.d41d41d41d41dp-24}, {0x1.8c345d6319b21p-4, 0x1.d0cb58f6ec074p-24},
    {0x1.a926d3a4ad563p-4, 0x1.cd85689039b0bp-24}, {0x1.c5e548f5bc743p-4, 0x1.ca4b3055ee191p-24},
    {0x1.e27076e2af2e6p-4, 0x1.c71c71c71c71cp-24}, {0x1.fec9131dbeabbp-4, 0x1.c3f8f01c3f8f0p-24},
    {0x1.0d77e7cd08e59p-3, 0x1.c0e070381c0e0p-24}, {0x1.1b72ad52f67a0p-3, 0x1.bdd2b899406f7p-24},
    {0x1.29552f81ff523p-3, 0x1.bacf914c1bad0p-24}, {0x1.371fc201e8f74p-3, 0x1.b7d6c3dda338bp-24},
    {0x1.44d2b6ccb7d1ep-3, 0x1.b4e81b4e81b4fp-24}, {0x1.526e5e3a1b438p-3, 0x1.b2036406c80d9p-24},
    {0x1.5ff3070a793d4p-3, 0x1.af286bca1af28p-24}, {0x1.6d60fe719d21dp-3, 0x1.ac5701ac5701bp-24},
    {0x1.7ab890210d909p-3, 0x1.a98ef606a63bep-24}, {0x1.87fa06520c911p-3, 0x1.a6d01a6d01a6dp-24},
    {0x1.9525a9cf456b4p-3, 0x1.a41a41a41a41ap-24}, {0x1.a23bc1fe2b563p-3, 0x1.a16d3f97a4b02p-24},
    {0x1.af3c94e80bff3p-3, 0x1.9ec8e951033d9p-24}, {0x1.bc286742d8cd6p-3, 0x1.9c2d14ee4a102p-24},
    {0x1.c8ff7c79a9a22p-3, 0x1.999999999999ap-24}, {0x1.d5c216b4fbb91p-3, 0x1.970e4f80cb872p-24},
    {0x1.e27076e2af2e6p-3, 0x1.948b0fcd6e9e0p-24}, {0x1.ef0adcbdc5936p-3, 0x1.920fb49d0e229p-24},
    {0x1.fb9186d5e3e2bp-3, 0x1.8f9c18f9c18fap-24}, {0x1.0402594b4d041p-2, 0x1.8d3018d3018d3p-24},
    {0x1.0a324e27390e3p-2, 0x1.8acb90f6bf3aap-24}, {0x1.1058bf9ae4ad5p-2, 0x1.886e5f0abb04ap-24},
    {0x1.1675cababa60ep-2, 0x1.8618618618618p-24}, {0x1.1c898c16999fbp-2, 0x1.83c977ab2beddp-24},
    {0x1.22941fbcf7966p-2, 0x1.8181818181818p-24}, {0x1.2895a13de86a3p-2, 0x1.7f405fd017f40p-24},
    {0x1.2e8e2bae11d31p-2, 0x1.7d05f417d05f4p-24}, {0x1.347dd9a987d55p-2, 0x1.7ad2208e0ecc3p-24},
    {0x1.3a64c556945eap-2, 0x1.78a4c8178a4c8p-24}, {0x1.404308686a7e4p-2, 0x1.767dce434a9b1p-24},
    {0x1.4618bc21c5ec2p-2, 0x1.745d1745d1746p-24}, {0x1.4be5f957778a1p-2, 0x1.724287f46debcp-24},
    {0x1.51aad872df82dp-2, 0x1.702e05c0b8170p-24}, {0x1.5767717455a6cp-2, 0x1.6e1f76b4337c7p-24},
    {0x1.5d1bdbf5809cap-2, 0x1.6c16c16c16c17p-24}, {0x1.62c82f2b9c795p-2, 0x1.6a13cd1537290p-24},
    {0x1.686c81e9b14afp-2, 0x1.6816816816817p-24}, {0x1.6e08eaa2ba1e4p-2, 0x1.661ec6a5122f9p-24},
    {0x1.739d7f6bbd007p-2, 0x1.642c8590b2164p-24}, {0x1.792a55fdd47a2p-2, 0x1.623fa77016240p-24},
    {0x1.7eaf83b82afc3p-2, 0x1.6058160581606p-24}, {0x1.842d1da1e8b17p-2, 0x1.5e75bb8d015e7p-24},
    {0x1.89a3386c1425bp-2, 0x1.5c9882b931057p-24}, {0x1.8f11e873662c7p-2, 0x1.5ac056b015ac0p-24},
    {0x1.947941c2116fbp-2, 0x1.58ed2308158edp-24}, {0x1.99d958117e08bp-2, 0x1.571ed3c506b3ap-24},
    {-0x1.269621134db92p-2, 0x1.5555555555555p-24}, {-0x1.214456d0eb8d4p-2, 0x1.5390948f40febp-24},
    {-0x1.1bf99635a6b95p-2, 0x1.51d07eae2f815p-24}, {-0x1.16b5ccbacfb73p-2, 0x1.5015015015015p-24},
    {-0x1.1178e8227e47cp-2, 0x1.4e5e0a72f0539p-24}, {-0x1.0c42d676162e3p-2, 0x1.4cab88725af6ep-24},
    {-0x1.07138604d5862p-2, 0x1.4afd6a052bf5bp-24}, {-0x1.01eae5626c691p-2, 0x1.49539e3b2d067p-24},
    {-0x1.f991c6cb3b379p-3, 0x1.47ae147ae147bp-24}, {-0x1.ef5ade4dcffe6p-3, 0x1.460cbc7f5cf9ap-24},
    {-0x1.e530effe71012p-3, 0x1.446f86562d9fbp-24}, {-0x1.db13db0d48940p-3, 0x1.42d6625d51f87p-24},
    {-0x1.d1037f2655e7bp-3, 0x1.4141414141414p-24}, {-0x1.c6ffbc6f00f71p-3, 0x1.3fb013fb013fbp-24},
    {-0x1.bd087383bd8adp-3, 0x1.3e22cbce4a902p-24}, {-0x1.b31d8575bce3dp-3, 0x1.3c995a47babe7p-24},
    {-0x1.a93ed3c8ad9e3p-3, 0x1.3b13b13b13b14p-24}, {-0x1.9f6c407089664p-3, 0x1.3991c2c187f63p-24},
    {-0x1.95a5adcf7017fp-3, 0x1.3813813813814p-24}, {-0x1.8beafeb38fe8cp-3, 0x1.3698df3de0748p-24},
    {-0x1.823c16551a3c2p-3, 0x1.3521cfb2b78c1p-24}, {-0x1.7898d85444c73p-3, 0x1.33ae45b57bcb2p-24},
    {-0x1.6f0128b756abcp-3, 0x1.323e34a2b10bfp-24}, {-0x1.6574ebe8c133ap-3, 0x1.30d190130d190p-24},
    {-0x1.5bf406b543db2p-3, 0x1.2f684bda12f68p-24}, {-0x1.527e5e4a1b58dp-3, 0x1.2e025c04b8097p-24},
    {-0x1.4913d8333b561p-3, 0x1.2c9fb4d812ca0p-24}, {-0x1.3fb45a59928ccp-3, 0x1.2b404ad012b40p-24},
    {-0x1.365fcb0159016p-3, 0x1.29e4129e4129ep-24}, {-0x1.2d1610c86813ap-3, 0x1.288b01288b013p-24},
    {-0x1.23d712a49c202p-3, 0x1.27350b8812735p-24}, {-0x1.1aa2b7e23f72ap-3, 0x1.25e22708092f1p-24},
    {-0x1.1178e8227e47cp-3, 0x1.2492492492492p-24}, {-0x1.08598b59e3a07p-3, 0x1.23456789abcdfp-24},
    {-0x1.fe89139dbd566p-4, 0x1.21fb78121fb78p-24}, {-0x1.ec739830a1120p-4, 0x1.20b470c67c0d9p-24},
    {-0x1.da727638446a2p-4, 0x1.1f7047dc11f70p-24}, {-0x1.c885801bc4b23p-4, 0x1.1e2ef3b3fb874p-24},
    {-0x1.b6ac88dad5b1cp-4, 0x1.1cf06ada2811dp-24}, {-0x1.a4e7640b1bc38p-4, 0x1.1bb4a4046ed29p-24},
    {-0x1.9335e5d594989p-4, 0x1.1a7b9611a7b96p-24}, {-0x1.8197e2f40e3f0p-4, 0x1.19453808ca29cp-24},
    {-0x1.700d30aeac0e1p-4, 0x1.1811811811812p-24}, {-0x1.5e95a4d9791cbp-4, 0x1.16e0689427379p-24},
    {-0x1.4d3115d207eacp-4, 0x1.15b1e5f75270dp-24}, {-0x1.3bdf5a7d1ee64p-4, 0x1.1485f0e0acd3bp-24},
    {-0x1.2aa04a44717a5p-4, 0x1.135c81135c811p-24}, {-0x1.1973bd1465567p-4, 0x1.12358e75d3033p-24},
    {-0x1.08598b59e3a07p-4, 0x1.1111111111111p-24}, {-0x1.eea31c006b87cp-5, 0x1.0fef010fef011p-24},
    {-0x1.ccb73cdddb2ccp-5, 0x1.0ecf56be69c90p-24}, {-0x1.aaef2d0fb10fcp-5, 0x1.0db20a88f4696p-24},
    {-0x1.894aa149fb343p-5, 0x1.0c9714fbcda3bp-24}, {-0x1.67c94f2d4bb58p-5, 0x1.0b7e6ec259dc8p-24},
    {-0x1.466aed42de3eap-5, 0x1.0a6810a6810a7p-24}, {-0x1.252f32f8d183fp-5, 0x1.0953f39010954p-24},
    {-0x1.0415d89e74444p-5, 0x1.0842108421084p-24}, {-0x1.c63d2ec14aaf2p-6, 0x1.073260a47f7c6p-24},
    {-0x1.8492528c8cabfp-6, 0x1.0624dd2f1a9fcp-24}, {-0x1.432a925980cc1p-6, 0x1.05197f7d73404p-24},
    {-0x1.0205658935847p-6, 0x1.0410410410410p-24}, {-0x1.82448a388a2aap-7, 0x1.03091b51f5e1ap-24},
    {-0x1.010157588de71p-7, 0x1.0204081020408p-24}, {-0x1.0080559588b35p-8, 0x1.0101010101010p-24},
};


constexpr double kLn2 = 0x1.62e42fefa39efp-1;
constexpr double kLn2By64 = 0x1.62e42fefa39efp-7;
constexpr double k64ByLn2 = 0x1.71547652b82fep+6;
constexpr double kShift = 0x1.8p52;  // adding it rounds to an integer in the low bits

VANTOR_HOT uint64_t Bits(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}
VANTOR_HOT double FromBits(uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// e^x. Overflows to infinity above 709.78 and underflows to 0 below -745; the
// compressor rounds the result to a float, which saturates long before.
VANTOR_HOT double Exp(double x) {
  if (!(x <= 200.0 && x >= -200.0)) {
    if (x > 200.0) return std::numeric_limits<double>::infinity();
    if (x < -200.0) return 0.0;
    return x;  // NaN
  }
  const double kd = x * k64ByLn2 + kShift;
  const double k = kd - kShift;
  // k ln2/64 in one product: its rounding error (1e-16 of x) is far below what a
  // float result can show.
  const double r = x - k * kLn2By64;
  // The low 6 bits of kd's mantissa pick the table entry; the rest, shifted into the
  // exponent field, scales it (the bits of kShift drop out of the top).
#if defined(__SSE2__)
  // In vector registers: 32-bit machines have no 64-bit integer registers.
  const __m128i ki = _mm_castpd_si128(_mm_set_sd(kd));
  const __m128i entry = _mm_castpd_si128(_mm_load_sd(&kExp2Table[_mm_cvtsi128_si32(ki) & 63]));
  const double scale = _mm_cvtsd_f64(_mm_castsi128_pd(_mm_add_epi64(entry, _mm_slli_epi64(_mm_srli_epi64(ki, 6), 52))));
#else
  const uint64_t ki = Bits(kd);
  const double scale = FromBits(Bits(kExp2Table[ki & 63]) + ((ki >> 6) << 52));
#endif
  const double p = r * (1.0 + r * (0.5 + r * (1.0 / 6 + r * (1.0 / 24 + r * (1.0 / 120)))));
  return scale + scale * p;
}

// ln of a 32-bit float, in double. 0 gives -infinity, negative values and NaN give
// NaN, infinity gives infinity, denormals are exact.
VANTOR_HOT double LnF(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  double bias = 0;
  if (b - 0x00800000u >= 0x7F000000u) {  // not a positive normal number
    if (b == 0 || b == 0x80000000u) return -std::numeric_limits<double>::infinity();
    if (b > 0x7F800000u) return std::numeric_limits<double>::quiet_NaN();  // negative or NaN
    if (b == 0x7F800000u) return std::numeric_limits<double>::infinity();
    // Denormal: scale into the normal range.
    f *= 0x1p23f;
    std::memcpy(&b, &f, sizeof b);
    bias = -23;
  }
  const uint32_t j = (b >> 16) & 127;
  const int32_t e = static_cast<int32_t>(b >> 23) - 127 + static_cast<int32_t>(j >> 6);
  // m - c is exactly the mantissa bits below the table index.
  const double r = static_cast<double>(static_cast<int32_t>(b & 0xFFFF)) * kLogTable[j][1];
  const double q = r * (1.0 + r * (-0.5 + r * (1.0 / 3 + r * (-0.25 + r * (0.2 + r * (-1.0 / 6))))));
  return (static_cast<double>(e) + bias) * kLn2 + (kLogTable[j][0] + q);
}

#if defined(__SSE2__)
// The same two functions on several lanes at once, with the same operations in the
// same order: every lane gives exactly the result of the scalar function.

// A constant of both lanes, read from memory: with eight vector registers (32-bit
// code) the compiler would otherwise build it again in a register at every use.
struct alignas(16) TPair {
  double V[2];
  VANTOR_HOT __m128d Load() const { return _mm_load_pd(V); }
};
constexpr TPair Pair(double x) { return {{x, x}}; }

// The constants of the two polynomials (the scalar functions' coefficients, innermost
// first) and of the reductions. Defined out of line on purpose: a compiler that sees
// their values builds them again from a scalar at every use.
struct TVectorConstants {
  TPair LnPoly[6], ExpPoly[5], Ln2, By64Ln2, Shift, Ln2By64, ExpHigh, ExpLow;
};
extern const TVectorConstants kVec;

// True when all four lanes of f are positive normal floats, the only inputs LnF4 takes.
VANTOR_HOT bool AllPositiveNormal(__m128 f) {
  // b - 0x00800000 < 0x7F000000 unsigned, as a signed compare of b - 0x80800000.
  const __m128i b = _mm_sub_epi32(_mm_castps_si128(f), _mm_set1_epi32(static_cast<int32_t>(0x80800000u)));
  const __m128i bad = _mm_cmpgt_epi32(b, _mm_set1_epi32(static_cast<int32_t>(0xFEFFFFFFu)));
  return _mm_movemask_epi8(bad) == 0;
}

// ln of two lanes: the table rows r0 and r1, the low mantissa bits and the exponents.
VANTOR_HOT __m128d LnPair(__m128d row0, __m128d row1, __m128d low, __m128d e) {
  const TPair* c = kVec.LnPoly;
  const __m128d r = _mm_mul_pd(low, _mm_unpackhi_pd(row0, row1));
  __m128d q = _mm_add_pd(c[1].Load(), _mm_mul_pd(r, c[0].Load()));
  q = _mm_add_pd(c[2].Load(), _mm_mul_pd(r, q));
  q = _mm_add_pd(c[3].Load(), _mm_mul_pd(r, q));
  q = _mm_add_pd(c[4].Load(), _mm_mul_pd(r, q));
  q = _mm_add_pd(c[5].Load(), _mm_mul_pd(r, q));
  q = _mm_mul_pd(r, q);
  return _mm_add_pd(_mm_mul_pd(e, kVec.Ln2.Load()), _mm_add_pd(_mm_unpacklo_pd(row0, row1), q));
}

// ln of the four lanes of f (positive normal floats), lanes 0-1 to lo and 2-3 to hi.
VANTOR_HOT void LnF4(__m128 f, __m128d& lo, __m128d& hi) {
  const __m128i b = _mm_castps_si128(f);
  const __m128i j = _mm_and_si128(_mm_srli_epi32(b, 16), _mm_set1_epi32(127));
  const __m128i e = _mm_add_epi32(_mm_sub_epi32(_mm_srli_epi32(b, 23), _mm_set1_epi32(127)), _mm_srli_epi32(j, 6));
  const __m128i low = _mm_and_si128(b, _mm_set1_epi32(0xFFFF));
  lo = LnPair(_mm_load_pd(kLogTable[_mm_extract_epi16(j, 0)]), _mm_load_pd(kLogTable[_mm_extract_epi16(j, 2)]),
              _mm_cvtepi32_pd(low), _mm_cvtepi32_pd(e));
  hi = LnPair(_mm_load_pd(kLogTable[_mm_extract_epi16(j, 4)]), _mm_load_pd(kLogTable[_mm_extract_epi16(j, 6)]),
              _mm_cvtepi32_pd(_mm_shuffle_epi32(low, 0xEE)), _mm_cvtepi32_pd(_mm_shuffle_epi32(e, 0xEE)));
}

// e^x of both lanes; lanes outside the direct range (or NaN) go through the scalar
// function.
VANTOR_HOT __m128d Exp2(__m128d x) {
  const __m128d ok = _mm_and_pd(_mm_cmple_pd(x, kVec.ExpHigh.Load()), _mm_cmpge_pd(x, kVec.ExpLow.Load()));
  if (_mm_movemask_pd(ok) != 3) {
    alignas(16) double v[2];
    _mm_store_pd(v, x);
    return _mm_setr_pd(Exp(v[0]), Exp(v[1]));
  }
  const __m128d kd = _mm_add_pd(_mm_mul_pd(x, kVec.By64Ln2.Load()), kVec.Shift.Load());
  const __m128d k = _mm_sub_pd(kd, kVec.Shift.Load());
  const __m128d r = _mm_sub_pd(x, _mm_mul_pd(k, kVec.Ln2By64.Load()));
  const __m128i ki = _mm_castpd_si128(kd);
  const __m128d entry = _mm_loadh_pd(_mm_load_sd(&kExp2Table[_mm_cvtsi128_si32(ki) & 63]),
                                     &kExp2Table[_mm_cvtsi128_si32(_mm_srli_si128(ki, 8)) & 63]);
  const __m128d scale =
      _mm_castsi128_pd(_mm_add_epi64(_mm_castpd_si128(entry), _mm_slli_epi64(_mm_srli_epi64(ki, 6), 52)));
  const TPair* c = kVec.ExpPoly;
  __m128d p = _mm_add_pd(c[1].Load(), _mm_mul_pd(r, c[0].Load()));
  p = _mm_add_pd(c[2].Load(), _mm_mul_pd(r, p));
  p = _mm_add_pd(c[3].Load(), _mm_mul_pd(r, p));
  p = _mm_add_pd(c[4].Load(), _mm_mul_pd(r, p));
  p = _mm_mul_pd(r, p);
  return _mm_add_pd(scale, _mm_mul_pd(scale, p));
}
#endif

}  // namespace vantor::fastmath

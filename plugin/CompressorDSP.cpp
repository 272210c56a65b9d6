#include "plugin/CompressorDSP.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

// Every multiply-add is written out: a compiler that fused others of its own accord
// where the processor has the instruction would round differently from one that does
// not, and the builds of this code must agree bit for bit.
#if defined(__clang__)
#pragma clang fp contract(off)
#endif

#include "plugin/FastMath_p.h"

#if (defined(__i386__) || defined(__x86_64__)) && defined(__GNUC__)
#include <cpuid.h>
#define VANTOR_FUSED 1
#else
#define VANTOR_FUSED 0
#endif

namespace vantor {

#if defined(__SSE2__)
namespace fastmath {
const TVectorConstants kVec = {
    {Pair(-1.0 / 6), Pair(0.2), Pair(-0.25), Pair(1.0 / 3), Pair(-0.5), Pair(1.0)},
    {Pair(1.0 / 120), Pair(1.0 / 24), Pair(1.0 / 6), Pair(0.5), Pair(1.0)},
    Pair(kLn2), Pair(k64ByLn2), Pair(kShift), Pair(kLn2By64), Pair(200.0), Pair(-200.0)};
}  // namespace fastmath
#endif

namespace {

// The coefficients are evaluated in extended precision, one expression at a time,
// and stored as floats.
using Ext = long double;

constexpr float kKneeTable[4] = {0, 6, 7, 15};  // half width in dB by Type mod 4

// t^2 (3 - 2t) with t = min((j + 1) / 64, 1): the guard's fade over the ring. Every
// entry is exact in double.
struct TFadeTable {
  double W[TCompressorState::kRingLength];
  constexpr TFadeTable() : W() {
    for (int j = 0; j < TCompressorState::kRingLength; ++j) {
      const double t = j + 1 >= 64 ? 1.0 : (j + 1) / 64.0;
      W[j] = t * t * (3 - 2 * t);
    }
  }
};
constexpr TFadeTable kFade;

VANTOR_HOT float Sanitize(float x) { return std::fabs(x) <= FLT_MAX ? x : 0.0f; }

}  // namespace

// ---- Floating-point environment ---------------------------------------------------

#if defined(__i386__) || defined(__x86_64__)
namespace {

struct TX87Env {
  unsigned char Bytes[28];
};

// Out of line on purpose: at a call the x87 register stack is empty, so loading a
// saved environment (tag word included) cannot disturb live values.
__attribute__((noinline)) void EnterEnv(unsigned char* x87, uint32_t* mxcsr) {
  TX87Env* env = reinterpret_cast<TX87Env*>(x87);
  // fnstenv also masks every exception; the caller's pending flags are cleared so
  // that nothing of theirs fires inside, and come back with the environment.
  __asm__ volatile("fnstenv %0\n\tfnclex" : "=m"(*env));
  const uint16_t cw = 0x037F;  // 64-bit precision, round to nearest, all masked
  __asm__ volatile("fldcw %0" : : "m"(cw));
  __asm__ volatile("stmxcsr %0" : "=m"(*mxcsr));
  const uint32_t sse = 0x1F80;  // all masked, round to nearest, no flush to zero
  __asm__ volatile("ldmxcsr %0" : : "m"(sse));
}

__attribute__((noinline)) void LeaveEnv(const unsigned char* x87, const uint32_t* mxcsr) {
  // The caller's control words and flags; the flags raised inside are dropped.
  __asm__ volatile("ldmxcsr %0" : : "m"(*mxcsr));
  __asm__ volatile("fldenv %0" : : "m"(*reinterpret_cast<const TX87Env*>(x87)));
}

}  // namespace

TFpEnvGuard::TFpEnvGuard() { EnterEnv(x87_, &mxcsr_); }
TFpEnvGuard::~TFpEnvGuard() { LeaveEnv(x87_, &mxcsr_); }

TSseEnvGuard::TSseEnvGuard() {
  __asm__ volatile("stmxcsr %0" : "=m"(mxcsr_));
  const uint32_t sse = 0x1F80;  // all masked, round to nearest, no flush to zero
  __asm__ volatile("ldmxcsr %0" : : "m"(sse));
}
// The caller's control bits and flags; the flags raised inside are dropped.
TSseEnvGuard::~TSseEnvGuard() { __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr_)); }

uint16_t CurrentX87ControlWord() {
  uint16_t cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  return cw;
}
uint32_t CurrentMxcsr() {
  uint32_t v;
  __asm__ volatile("stmxcsr %0" : "=m"(v));
  return v;
}
void SetX87ControlWord(uint16_t cw) {
  __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(cw));
}
void SetMxcsr(uint32_t v) { __asm__ volatile("ldmxcsr %0" : : "m"(v)); }

#else
TFpEnvGuard::TFpEnvGuard() {}
TFpEnvGuard::~TFpEnvGuard() {}
TSseEnvGuard::TSseEnvGuard() {}
TSseEnvGuard::~TSseEnvGuard() {}
uint16_t CurrentX87ControlWord() { return 0; }
uint32_t CurrentMxcsr() { return 0; }
void SetX87ControlWord(uint16_t) {}
void SetMxcsr(uint32_t) {}
#endif

// ---- State --------------------------------------------------------------------------

TCompressorState::TCompressorState() {
  std::fill(std::begin(GuardRing), std::end(GuardRing), 1.0f);
  std::fill(std::begin(DelayLine), std::end(DelayLine), 0.0f);
}

bool TCompressorState::Finite() const {
  const float v[] = {DCStateL, DCPrevL, DCStateR, DCPrevR, Envelope, SmoothGain,
                     PeakGain, DynReleaseCoef, GuardGain, GuardOut, Recovery};
  for (float x : v)
    if (!(std::fabs(x) <= FLT_MAX)) return false;
  return true;
}

// ---- Parameters and thread hand-over --------------------------------------------------

TCompressor::TCompressor() : fused_(FusedArithmeticAvailable()) {
  for (int i = 0; i < kParamCount; ++i) params_[i].store(KnobTable[i].Initial, std::memory_order_relaxed);
}

void TCompressor::SetParam(int32_t index, int32_t raw) {
  if (index < 0 || index >= kParamCount) return;
  params_[index].store(raw, std::memory_order_relaxed);
  Dirty.store(true, std::memory_order_release);
}

int32_t TCompressor::Param(int32_t index) const {
  if (index < 0 || index >= kParamCount) return 0;
  return params_[index].load(std::memory_order_relaxed);
}

void TCompressor::SetSampleRate(int32_t rate) { sampleRate_.store(rate, std::memory_order_relaxed); }
int32_t TCompressor::SampleRate() const { return sampleRate_.load(std::memory_order_relaxed); }

void TCompressor::RequestReset() {
  resetPending_.store(true, std::memory_order_relaxed);
  Dirty.store(true, std::memory_order_release);
}

void TCompressor::ResetState() {
  State = TCompressorState();
  Dirty.store(true, std::memory_order_release);
}

// ---- Coefficients -------------------------------------------------------------------

float TCompressor::TimeCoef(float t) const {
  if (t == 0) return 0;
  const float n = static_cast<float>(static_cast<Ext>(coefRate_) * t / 1000);
  const float r = static_cast<float>(1 / static_cast<Ext>(n));
  return static_cast<float>(std::pow(0.1L, static_cast<Ext>(r)));
}

void TCompressor::UpdateCoefficients() {
  TFpEnvGuard env;
  Dirty.exchange(false, std::memory_order_acquire);
  RecomputeCoefficients();
}

void TCompressor::RecomputeCoefficients() {
  const int32_t threshold = params_[piThreshold].load(std::memory_order_relaxed);
  const int32_t ratioRaw = params_[piRatio].load(std::memory_order_relaxed);
  const int32_t gain = params_[piGain].load(std::memory_order_relaxed);
  const int32_t attack = params_[piAttack].load(std::memory_order_relaxed);
  const int32_t release = params_[piRelease].load(std::memory_order_relaxed);
  const int32_t type = params_[piType].load(std::memory_order_relaxed);
  // A host that hands no usable rate gets the framework's default.
  coefRate_ = sampleRate_.load(std::memory_order_relaxed);
  if (coefRate_ <= 0) coefRate_ = 44100;

  TCompressorCoefs& c = Coefs;
  TCompressorState& s = State;
  s.PeakGain = 1;
  c.DetAttackCoef = TimeCoef(0.01f);
  c.DetReleaseCoef = TimeCoef(1);
  c.AttackCoef = TimeCoef(static_cast<float>(static_cast<Ext>(attack) / 10));
  const int32_t effective = EffectiveType(type);
  const float knee = kKneeTable[effective & 3];
  c.Vintage = (effective & 3) == 2;
  c.FastReleaseCoef = effective >= 4 ? TimeCoef(static_cast<float>(release * 0.1L))
                                     : TimeCoef(static_cast<float>(static_cast<Ext>(release) * 1));
  c.ReleaseCoef = TimeCoef(static_cast<float>(release));
  c.HoldReleaseCoef = TimeCoef(static_cast<float>(release));
  c.ThresholdLin = static_cast<float>(std::pow(10.0L, static_cast<Ext>(threshold) / 200));
  const float ratio = static_cast<float>(static_cast<Ext>(ratioRaw) / 10);
  c.MakeupGain = static_cast<float>(std::pow(10.0L, static_cast<Ext>(gain) / 200));
  c.KneeFactor = static_cast<float>(std::pow(10.0L, -static_cast<Ext>(knee) / 20));
  c.Slope = static_cast<float>(1 / static_cast<Ext>(ratio) - 1);
  c.LnThreshold = static_cast<float>(std::log(static_cast<Ext>(c.ThresholdLin)));
  c.LnKneeLow = static_cast<float>(std::log(static_cast<Ext>(c.ThresholdLin) * c.KneeFactor));
  c.LnKneeHigh = static_cast<float>(std::log(static_cast<Ext>(c.ThresholdLin) / c.KneeFactor));
  c.KneeQuad = static_cast<float>(0.5L / (static_cast<Ext>(c.LnKneeHigh) - c.LnKneeLow));
  if (c.Vintage) {
    c.LnKneeHigh = static_cast<float>(std::pow(static_cast<Ext>(ratioRaw) / 10, 0.25L) * 1.25L +
                                      c.LnThreshold);
    c.VintageGain =
        static_cast<float>(std::exp((static_cast<Ext>(c.LnKneeHigh) - c.LnThreshold) * c.Slope));
    c.LnKneeHigh = static_cast<float>(std::log(std::exp(static_cast<Ext>(c.LnKneeHigh)) / c.KneeFactor));
    c.Slope = static_cast<float>(std::log(static_cast<Ext>(c.VintageGain)) /
                                 (static_cast<Ext>(c.LnKneeHigh) - c.LnThreshold));
  }
  s.GuardGain = 1;
  s.HoldCount = 0;
  s.LookAhead = TCompressorState::kLookAhead;
  s.RingLength = TCompressorState::kRingLength;
  s.Recovery = static_cast<float>(0.01L);
  const float t = static_cast<float>(std::tan(9.42477796076938L / coefRate_));
  c.DCCoef = static_cast<float>((static_cast<Ext>(t) - 1) / (static_cast<Ext>(t) + 1));

  c.KneeBlend = static_cast<float>(std::min(static_cast<Ext>(c.LnThreshold) - c.LnKneeLow, 1.0L));
  c.InvKneeWidth = static_cast<float>(1 / (static_cast<Ext>(c.LnKneeHigh) - c.LnKneeLow));
  c.VintageScale = static_cast<float>((static_cast<Ext>(c.LnKneeHigh) - c.LnThreshold) * c.Slope);

  // Shortcuts, with a margin in the log domain far wider than the rounding of the
  // level's logarithm: they only skip work whose result is already known.
  const double margin = 1e-4 + 1e-6 * std::fabs(static_cast<double>(c.LnKneeLow));
  skipBelow_ = static_cast<float>(std::exp(static_cast<double>(c.LnKneeLow) - margin) * (1 - 1e-6));
  const double marginHigh = 1e-4 + 1e-6 * std::fabs(static_cast<double>(c.LnKneeHigh));
  const float above = static_cast<float>(std::exp(static_cast<double>(c.LnKneeHigh) + marginHigh) * (1 + 1e-6));
  skipAbove_ = c.Vintage && above > skipBelow_ ? above : std::numeric_limits<float>::infinity();
  if (std::isnan(skipBelow_)) skipBelow_ = 0;
}

// ---- Render ---------------------------------------------------------------------------
//
// Every frame goes through three stages: (1) highpass and detector, (2) the gain
// curve, (3) gain smoothing, output gain, clip guard and delay. Stages 1 and 3 each
// carry a chain of state from frame to frame and keep it in registers; stage 2
// depends on nothing but its frame's envelope. A block runs in chunks of kChunk
// frames (or two halves, when shorter than two chunks), with the highpassed samples
// and the envelopes (then gains) of a chunk in small buffers on the stack: stage 1 of
// the next chunk shares stage 3's loop, then stage 2 runs over it. The arithmetic of
// each frame is exactly the frame-by-frame order.

namespace {

#if VANTOR_FUSED
// Helpers of the fused forms. They are only ever inlined into the loops compiled for
// processors with fused multiply-add (elsewhere the builtins would be library calls).

// Both positive (or zero) and within a factor of two of each other: a - b is exact
// in float, so b + c (a - b) with a float c is one fused multiply-add of floats,
// rounded once, as the extended-precision expression is.
VANTOR_HOT bool Near(float a, float b) { return a <= 2 * b && b <= 2 * a; }
VANTOR_HOT float Fma(float a, float b, float c) { return __builtin_fmaf(a, b, c); }
VANTOR_HOT double Fma(double a, double b, double c) { return __builtin_fma(a, b, c); }
// x < 0 ? 0 : x, but for NaN (then 0; a state that holds one is reset at the end of
// the block anyway).
VANTOR_HOT float AtLeastZero(float x) { return std::max(0.0f, x); }

// b + c (a - b) rounded to float, as one extended-precision expression rounds it.
VANTOR_HOT float Follow(float c, float a, float b) {
  return Near(a, b) ? Fma(c, a - b, b)
                    : static_cast<float>(Fma(static_cast<double>(c), static_cast<double>(a) - b, static_cast<double>(b)));
}
#endif

// Stage 1, with its state in registers for the length of a block.
template <bool Fused>
struct TDetector {
  double DCCoef, DetAttack, DetRelease;
  float DetAttackF, DetReleaseF;
  float DCStateL, DCPrevL, DCStateR, DCPrevR, Envelope;

  TDetector(const TCompressorCoefs& c, const TCompressorState& s)
      : DCCoef(c.DCCoef), DetAttack(c.DetAttackCoef), DetRelease(c.DetReleaseCoef),
        DetAttackF(c.DetAttackCoef), DetReleaseF(c.DetReleaseCoef),
        DCStateL(s.DCStateL), DCPrevL(s.DCPrevL), DCStateR(s.DCStateR), DCPrevR(s.DCPrevR),
        Envelope(s.Envelope) {
#if defined(__SSE2__)
    state_ = _mm_cvtps_pd(_mm_setr_ps(DCStateL, DCStateR, 0, 0));
    prev_ = _mm_cvtps_pd(_mm_setr_ps(DCPrevL, DCPrevR, 0, 0));
#endif
  }

  void Store(TCompressorState& s) {
#if defined(__SSE2__)
    alignas(16) float v[4];
    _mm_store_ps(v, _mm_cvtpd_ps(state_));
    DCStateL = v[0];
    DCStateR = v[1];
    _mm_store_ps(v, _mm_cvtpd_ps(prev_));
    DCPrevL = v[0];
    DCPrevR = v[1];
#endif
    s.DCStateL = DCStateL;
    s.DCPrevL = DCPrevL;
    s.DCStateR = DCStateR;
    s.DCPrevR = DCPrevR;
    s.Envelope = Envelope;
  }

  // One frame: the highpassed pair to h, the envelope to env. A non-finite sample is
  // silence. A sum or product of two floats rounded once is what the float operation
  // gives. The highpass is half the difference between the input and its allpass.
  VANTOR_HOT void Frame(const float* in, float* h, float* env) {
#if defined(__SSE2__)
    // Both channels in the two lanes of one register: the same operations, lane by lane.
    const __m128 raw = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(in)));
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 finite = _mm_cmple_ps(_mm_and_ps(raw, absMask), _mm_set1_ps(FLT_MAX));
    const __m128 x = _mm_add_ps(_mm_and_ps(raw, finite), _mm_set1_ps(1e-30f));
    const __m128d xd = _mm_cvtps_pd(x);
    const __m128 a = _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(DCCoef), _mm_sub_pd(xd, state_)), prev_));
    state_ = _mm_cvtps_pd(a);
    prev_ = xd;
    const __m128 hv = _mm_mul_ps(_mm_sub_ps(x, a), _mm_set1_ps(0.5f));
    _mm_storel_pi(reinterpret_cast<__m64*>(h), hv);
    const __m128 mag = _mm_and_ps(hv, absMask);
    const float lvl = _mm_cvtss_f32(_mm_add_ss(_mm_max_ss(mag, _mm_shuffle_ps(mag, mag, 1)), _mm_set_ss(1e-30f)));
#else
    const float xL = Sanitize(in[0]) + 1e-30f;
    const float xR = Sanitize(in[1]) + 1e-30f;
    const float aL = static_cast<float>(DCCoef * (static_cast<double>(xL) - DCStateL) + DCPrevL);
    DCStateL = aL;
    DCPrevL = xL;
    const float hL = (xL - aL) * 0.5f;
    const float aR = static_cast<float>(DCCoef * (static_cast<double>(xR) - DCStateR) + DCPrevR);
    DCStateR = aR;
    DCPrevR = xR;
    const float hR = (xR - aR) * 0.5f;
    h[0] = hL;
    h[1] = hR;
    const float lvl = std::max(std::fabs(hL), std::fabs(hR)) + 1e-30f;
#endif
    // Stereo-linked peak detector.
#if VANTOR_FUSED
    if constexpr (Fused) {
      // Its chain from frame to frame sets the pace once the gain's is short.
      Envelope = Follow(lvl > Envelope ? DetAttackF : DetReleaseF, Envelope, lvl);
      *env = Envelope;
      return;
    }
#endif
    const double coef = lvl > Envelope ? DetAttack : DetRelease;
    Envelope = static_cast<float>(lvl + coef * (static_cast<double>(Envelope) - lvl));
    *env = Envelope;
  }

#if defined(__SSE2__)
 private:
  __m128d state_, prev_;  // the allpass memory of both channels, float values held as doubles
#endif
};

// Stage 2: the gain curve, which depends on nothing but its frame's envelope. With
// SSE2 four frames go through it at once (the logarithm, the knee and the exponential
// on pairs of doubles, the same operations as one frame's, then the choice of the
// branch by masks); the frames of an odd end, and the logarithms of any four envelopes
// that are not all positive normal floats, go one by one. Below SkipBelow an envelope
// is certainly under the knee and above SkipAbove a Vintage knee is certainly passed:
// one frame at a time, or four quiet frames together, skip their logarithm.
template <bool Vintage>
struct TGainCurve {
  float LnKneeLow, LnKneeHigh;
  double LnThreshold, Slope, KneeQuad, InvKneeWidth, KneeBlend, VintageScale;
  float VintageGain;
  float SkipBelow, SkipAbove;

  TGainCurve(const TCompressorCoefs& c, float skipBelow, float skipAbove)
      : LnKneeLow(c.LnKneeLow), LnKneeHigh(c.LnKneeHigh), LnThreshold(c.LnThreshold), Slope(c.Slope),
        KneeQuad(c.KneeQuad), InvKneeWidth(c.InvKneeWidth), KneeBlend(c.KneeBlend),
        VintageScale(c.VintageScale), VintageGain(c.VintageGain), SkipBelow(skipBelow),
        SkipAbove(skipAbove) {
#if defined(__SSE2__)
    InitLanes();
#endif
  }

  // Envelopes to gains, in place; n <= kChunk. Two sweeps, so that the long but
  // independent computations of many frames overlap: the logarithms, then the gains.
  void Apply(float* gain, int32_t n) const {
    alignas(16) float L[TCompressor::kChunk];
    int32_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
      const __m128 e = _mm_loadu_ps(gain + i);
      if (_mm_movemask_ps(_mm_cmplt_ps(e, _mm_load_ps(v_.SkipBelowF))) == 15) {
        _mm_store_ps(L + i, _mm_load_ps(v_.MinusInfF));  // quiet: four frames certainly under the knee
      } else if (fastmath::AllPositiveNormal(e)) {
        __m128d lo, hi;
        fastmath::LnF4(e, lo, hi);
        _mm_store_ps(L + i, _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)));
      } else {
        for (int32_t k = 0; k < 4; ++k) L[i + k] = Level(gain[i + k]);
      }
    }
#endif
    for (; i < n; ++i) L[i] = Level(gain[i]);
    i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
      const __m128 l = _mm_load_ps(L + i);
      // Four frames under the knee need no exponential.
      const bool below = _mm_movemask_ps(_mm_cmplt_ps(l, _mm_load_ps(v_.LowF))) == 15;
      _mm_storeu_ps(gain + i, below ? _mm_load_ps(v_.OneF) : Four(l));
    }
#endif
    for (; i < n; ++i) gain[i] = Gain(L[i]);
  }

  // The level (the logarithm of the envelope) one frame at a time.
  VANTOR_HOT float Level(float e) const {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    return e < SkipBelow                  ? -kInf
           : Vintage && e > SkipAbove ? kInf
                                          : static_cast<float>(fastmath::LnF(e));
  }

  // The gain of a level, one frame at a time.
  VANTOR_HOT float Gain(float L) const {
    if (L < LnKneeLow) return 1;
    if (Vintage) {
      if (L >= LnKneeHigh) return VintageGain;
      const float x = static_cast<float>((static_cast<double>(L) - LnKneeLow) * InvKneeWidth);
      const float sm = static_cast<float>((3 - 2 * static_cast<double>(x)) * x * x);
      const float y = static_cast<float>(x + (static_cast<double>(sm) - x) * KneeBlend);
      return static_cast<float>(fastmath::Exp(VintageScale * y));
    }
    const float d = static_cast<float>(static_cast<double>(L) - LnKneeLow);
    const double arg = L >= LnKneeHigh ? (static_cast<double>(L) - LnThreshold) * Slope : Slope * d * d * KneeQuad;
    return static_cast<float>(fastmath::Exp(arg));
  }

#if defined(__SSE2__)
  // A float rounding of each lane, back in double.
  static VANTOR_HOT __m128d Round(__m128d x) { return _mm_cvtps_pd(_mm_cvtpd_ps(x)); }

  // The argument of the exponential for a pair of levels; 0 where the gain is not an
  // exponential (below the knee, and above a Vintage knee), so that those lanes never
  // leave the exponential's direct range.
  VANTOR_HOT __m128d Argument(__m128d L) const {
    __m128d unused = _mm_cmplt_pd(L, v_.Low.Load());
    __m128d arg;
    if (Vintage) {
      unused = _mm_or_pd(unused, _mm_cmpge_pd(L, v_.High.Load()));
      const __m128d x = Round(_mm_mul_pd(_mm_sub_pd(L, v_.Low.Load()), v_.InvKneeWidth.Load()));
      const __m128d sm = Round(_mm_mul_pd(_mm_mul_pd(_mm_sub_pd(v_.Three.Load(), _mm_add_pd(x, x)), x), x));
      const __m128d y = Round(_mm_add_pd(x, _mm_mul_pd(_mm_sub_pd(sm, x), v_.KneeBlend.Load())));
      arg = _mm_mul_pd(v_.VintageScale.Load(), y);
    } else {
      const __m128d d = Round(_mm_sub_pd(L, v_.Low.Load()));
      const __m128d line = _mm_mul_pd(_mm_sub_pd(L, v_.LnThreshold.Load()), v_.Slope.Load());
      const __m128d quad = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(v_.Slope.Load(), d), d), v_.KneeQuad.Load());
      const __m128d above = _mm_cmpge_pd(L, v_.High.Load());
      arg = _mm_or_pd(_mm_and_pd(above, line), _mm_andnot_pd(above, quad));
    }
    return _mm_andnot_pd(unused, arg);
  }

  // The gains of four levels.
  VANTOR_HOT __m128 Four(__m128 L) const {
    const __m128d gLo = fastmath::Exp2(Argument(_mm_cvtps_pd(L)));
    const __m128d gHi = fastmath::Exp2(Argument(_mm_cvtps_pd(_mm_movehl_ps(L, L))));
    __m128 g = _mm_movelh_ps(_mm_cvtpd_ps(gLo), _mm_cvtpd_ps(gHi));
    if (Vintage) {
      const __m128 above = _mm_cmpge_ps(L, _mm_load_ps(v_.HighF));
      g = _mm_or_ps(_mm_and_ps(above, _mm_load_ps(v_.VintageGainF)), _mm_andnot_ps(above, g));
    }
    const __m128 below = _mm_cmplt_ps(L, _mm_load_ps(v_.LowF));
    return _mm_or_ps(_mm_and_ps(below, _mm_load_ps(v_.OneF)), _mm_andnot_ps(below, g));
  }

  // The constants of the block in both (or all four) lanes, read from memory.
  struct TLanes {
    fastmath::TPair Low, High, LnThreshold, Slope, KneeQuad, InvKneeWidth, KneeBlend, VintageScale, Three;
    alignas(16) float LowF[4], HighF[4], VintageGainF[4], OneF[4], SkipBelowF[4], MinusInfF[4];
  } v_;

  void InitLanes() {
    v_.Low = fastmath::Pair(LnKneeLow);
    v_.High = fastmath::Pair(LnKneeHigh);
    v_.LnThreshold = fastmath::Pair(LnThreshold);
    v_.Slope = fastmath::Pair(Slope);
    v_.KneeQuad = fastmath::Pair(KneeQuad);
    v_.InvKneeWidth = fastmath::Pair(InvKneeWidth);
    v_.KneeBlend = fastmath::Pair(KneeBlend);
    v_.VintageScale = fastmath::Pair(VintageScale);
    v_.Three = fastmath::Pair(3);
    for (int i = 0; i < 4; ++i) {
      v_.LowF[i] = LnKneeLow;
      v_.HighF[i] = LnKneeHigh;
      v_.VintageGainF[i] = VintageGain;
      v_.OneF[i] = 1;
      v_.SkipBelowF[i] = SkipBelow;
      v_.MinusInfF[i] = -std::numeric_limits<float>::infinity();
    }
  }
#endif
};

// Stage 3, with its state in registers for the length of a block. With a fixed
// release both ends of the blend are equal, so the blend has no effect and the
// release coefficient is ReleaseCoef from the frame after the first on; PeakGain
// only matters for the program-dependent types and starts again at 1 whenever the
// type changes, so it is left alone then.
template <bool Vintage, bool ProgramRelease, bool Fused>
struct TOutputStage {
  double Attack, Release, FastRelease, HoldRelease, HoldKeep, Spread;
  float AttackF, ReleaseF, HoldReleaseF, SpreadF, Makeup;
  bool SpreadExact;  // FastRelease - Release is a float
  float Smooth, Peak, Dyn, GuardGain, GuardOut, Recovery;
  int32_t Hold, RingPos, DelayPos;
  float* Ring;
  float* Delay;

  TOutputStage(const TCompressorCoefs& c, TCompressorState& s)
      : Attack(c.AttackCoef), Release(c.ReleaseCoef), FastRelease(c.FastReleaseCoef),
        HoldRelease(c.HoldReleaseCoef), HoldKeep(1 - HoldRelease), Spread(FastRelease - Release),
        AttackF(c.AttackCoef), ReleaseF(c.ReleaseCoef), HoldReleaseF(c.HoldReleaseCoef),
        SpreadF(c.FastReleaseCoef - c.ReleaseCoef), Makeup(c.MakeupGain), SpreadExact(SpreadF == Spread),
        Smooth(s.SmoothGain), Peak(s.PeakGain), Dyn(s.DynReleaseCoef), GuardGain(s.GuardGain),
        GuardOut(s.GuardOut), Recovery(s.Recovery), Hold(s.HoldCount), RingPos(s.RingPos),
        DelayPos(s.DelayPos), Ring(s.GuardRing), Delay(s.DelayLine) {}

  void Store(TCompressorState& s) const {
    s.SmoothGain = Smooth;
    s.PeakGain = Peak;
    s.DynReleaseCoef = Dyn;
    s.GuardGain = GuardGain;
    s.GuardOut = GuardOut;
    s.Recovery = Recovery;
    s.HoldCount = Hold;
    s.RingPos = RingPos;
    s.DelayPos = DelayPos;
  }

  // One frame: from the highpassed pair h and the gain g to the output pair out.
  VANTOR_HOT void Frame(const float* h, float g, float* out) {
    float G;
    if constexpr (Fused) {
      G = SmoothFused(g);
    } else {
      G = SmoothPlain(g);
    }
    Output(h, G, out);
  }

#if VANTOR_FUSED
  // The same smoothing, peak and release coefficient with fused multiply-adds. The
  // serial chain from one frame's gain to the next is the latency of these few
  // operations, so where the differences of the operands are exact it stays in
  // float (no conversions at all); elsewhere each expression is one double fused
  // multiply-add rounded to float.
  VANTOR_HOT float SmoothFused(float g) {
    float Ga, Gr;
    if (Near(g, Smooth)) {
      const float diff = Smooth - g;
      Ga = Fma(AttackF, diff, g);
      Gr = Fma(Dyn, diff, g);
    } else {
      const double diff = static_cast<double>(Smooth) - g;
      Ga = static_cast<float>(Fma(Attack, diff, static_cast<double>(g)));
      Gr = static_cast<float>(Fma(static_cast<double>(Dyn), diff, static_cast<double>(g)));
    }
    const float G = g <= Smooth ? Ga : Gr;
    Smooth = G;
    if (ProgramRelease) {
      // std::max(x, y) is x < y ? y : x: the comparisons of the loop.
      // The Vintage blend does not read the peak: its one form has no branch.
      const float q = !Vintage && Near(Peak, G)
                          ? Fma(HoldReleaseF, Peak - G, G)
                          : static_cast<float>(Fma(HoldKeep, static_cast<double>(G), HoldRelease * Peak));
      Peak = std::max(q, G);
      // Peak - G is q - G where q >= G, else 0 (the max makes Peak = G). The blend is
      // raised to 0 after the multiply-add rather than before: for b <= 0 the
      // coefficient is ReleaseF, chosen while the multiply-add runs.
      const float b = Vintage ? static_cast<float>((0.707 - G) * 1.414) : q - G;
      const float dyn = AtLeastZero(SpreadExact ? Fma(SpreadF, b, ReleaseF)
                                                : static_cast<float>(Fma(Spread, static_cast<double>(b), Release)));
      Dyn = b > 0 ? dyn : ReleaseF;
    } else {
      Dyn = ReleaseF;
    }
    return G;
  }
#else
  VANTOR_HOT float SmoothFused(float g) { return SmoothPlain(g); }
#endif

  VANTOR_HOT float SmoothPlain(float g) {
    // Gain smoothing with the program-dependent release.
    const double diff = static_cast<double>(Smooth) - g;
    const float Ga = static_cast<float>(g + Attack * diff);
    const float Gr = static_cast<float>(g + static_cast<double>(Dyn) * diff);
    const float G = g <= Smooth ? Ga : Gr;
    Smooth = G;
    if (ProgramRelease) {
      // std::max(x, y) is x < y ? y : x: the comparisons of the loop, without branches.
      // G + HoldRelease (Peak - G), rearranged so that the chain from G to the next
      // frame's release coefficient is one operation shorter: HoldRelease Peak waits
      // for nothing of this frame. Both are evaluated in double and rounded to a float
      // once (1 - HoldRelease is exact).
      Peak = std::max(static_cast<float>(HoldRelease * Peak + HoldKeep * G), G);
      float b = Vintage ? static_cast<float>((0.707 - G) * 1.414) : Peak - G;
      // Above 0.707 the Vintage blend turns negative and would push the release
      // coefficient to 1 or more, leaving the gain stuck below 1: the blend stops at 0.
      b = std::max(b, 0.0f);
      Dyn = std::max(static_cast<float>(Release + (FastRelease - Release) * b), 0.0f);
    } else {
      Dyn = ReleaseF;
    }
    return G;
  }

  // Output gain, clip guard, ring and delay line.
  VANTOR_HOT void Output(const float* h, float G, float* out) {
    const float m = G * Makeup;
    const float yL = h[0] * m;
    const float yR = h[1] * m;

    // Clip guard.
    const float p = std::max(std::fabs(yL), std::fabs(yR));
    if (p <= 1) {
      if (Hold <= 0) {
        Recovery = static_cast<float>(Recovery + (0.09 - Recovery) * 0.00005);
        GuardGain = static_cast<float>(GuardGain + (1 - static_cast<double>(GuardGain)) * Recovery);
      }
    } else if (p > 1) {
      const float need = static_cast<float>(0.9885531 / p);
      if (need >= GuardGain) {
        if (Hold <= 0) {
          Recovery = static_cast<float>(Recovery + (0.09 - Recovery) * 0.00005);
          GuardGain = static_cast<float>(GuardGain + (static_cast<double>(need) - GuardGain) * Recovery);
        }
      } else {
        Deeper(need);
      }
    }
    if (Hold > 0) --Hold;

    // Ring and delay line.
    GuardOut = Ring[RingPos];
    Ring[RingPos] = GuardGain;
    // The host never gets a non-finite sample (only absurd parameter values can make
    // one): it would poison everything mixed after it.
    const float outL = Sanitize(Delay[DelayPos] * GuardOut);
    const float outR = Sanitize(Delay[DelayPos + 1] * GuardOut);
    Delay[DelayPos] = yL;
    Delay[DelayPos + 1] = yR;
    out[0] = outL;
    out[1] = outR;
    DelayPos = (DelayPos + 2) & (TCompressorState::kDelayLength - 1);
    RingPos = (RingPos + 1) & (TCompressorState::kRingLength - 1);
  }

  // A new, deeper reduction: fade the queued guard gains down to it over the next 64
  // frames and hold it for 64 more.
  void Deeper(float need) {
    GuardGain = need;
    const float start = GuardOut;
    if (Hold <= 0) std::fill(Ring, Ring + TCompressorState::kRingLength, start);
    Hold = TCompressorState::kLookAhead;
    Recovery = 0;
    const double span = static_cast<double>(need) - start;
    for (int32_t j = 0; j < TCompressorState::kRingLength; ++j) {
      const int32_t k = (RingPos + j) & (TCompressorState::kRingLength - 1);
      const float v = static_cast<float>(start + span * kFade.W[j]);
      if (v < Ring[k]) Ring[k] = v;
    }
  }
};

// The frames of a block: stages 1 and 3 each wait on their own chains from frame to
// frame, so stage 1 of chunk c runs in one loop with stage 3 of chunk c - 1, and the
// work of each fills the waits of the other. Two chunks are in flight; a block
// shorter than two chunks is split in halves so that it overlaps as well.
template <bool Vintage, bool ProgramRelease, bool Fused>
VANTOR_HOT void RenderFrames(const TCompressorCoefs& coefs, TCompressorState& state, float skipBelow,
                             float skipAbove, const float* source, float* dest, int32_t length) {
  constexpr int32_t kChunk = TCompressor::kChunk;
  TDetector<Fused> detect(coefs, state);
  const TGainCurve<Vintage> curve(coefs, skipBelow, skipAbove);
  TOutputStage<Vintage, ProgramRelease, Fused> output(coefs, state);
  const int32_t chunk = length < 2 * kChunk ? (length + 1) / 2 : kChunk;
  float h[2][2 * kChunk];
  float g[2][kChunk];
  int cur = 0;
  int32_t pending = 0;
  for (int32_t done = 0; done < length;) {
    const int32_t n = std::min(length - done, chunk);
    const float* in = source + 2 * done;
    float* hc = h[cur];
    float* gc = g[cur];
    const float* hp = h[cur ^ 1];
    const float* gp = g[cur ^ 1];
    // Stage 3 writes the previous chunk, which stage 1 has read completely: source
    // and dest may be the same buffer.
    float* out = dest + 2 * (done - pending);
    const int32_t both = std::min(n, pending);
    for (int32_t k = 0; k < both; ++k) {
      detect.Frame(in + 2 * k, hc + 2 * k, gc + k);
      output.Frame(hp + 2 * k, gp[k], out + 2 * k);
    }
    for (int32_t k = both; k < n; ++k) detect.Frame(in + 2 * k, hc + 2 * k, gc + k);
    for (int32_t k = both; k < pending; ++k) output.Frame(hp + 2 * k, gp[k], out + 2 * k);
    curve.Apply(gc, n);
    pending = n;
    done += n;
    cur ^= 1;
  }
  float* out = dest + 2 * (length - pending);
  for (int32_t k = 0; k < pending; ++k) output.Frame(h[cur ^ 1] + 2 * k, g[cur ^ 1][k], out + 2 * k);
  detect.Store(state);
  output.Store(state);
}

template <bool Vintage, bool ProgramRelease>
void RenderPlain(const TCompressorCoefs& coefs, TCompressorState& state, float skipBelow, float skipAbove,
                 const float* source, float* dest, int32_t length) {
  RenderFrames<Vintage, ProgramRelease, false>(coefs, state, skipBelow, skipAbove, source, dest, length);
}

#if VANTOR_FUSED
// The same loops compiled for processors with fused multiply-add.
template <bool Vintage, bool ProgramRelease>
#if defined(__clang__)
__attribute__((target("fma")))
#else
__attribute__((target("fma"), optimize("fp-contract=off")))
#endif
void RenderFused(const TCompressorCoefs& coefs, TCompressorState& state, float skipBelow, float skipAbove,
                 const float* source, float* dest, int32_t length) {
  RenderFrames<Vintage, ProgramRelease, true>(coefs, state, skipBelow, skipAbove, source, dest, length);
}

bool DetectFusedArithmetic() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  constexpr unsigned kFma = 1u << 12, kOsXsave = 1u << 27, kAvx = 1u << 28;
  if ((c & (kFma | kOsXsave | kAvx)) != (kFma | kOsXsave | kAvx)) return false;
  // The system must save the vector registers' wider state that these instructions use.
  unsigned lo, hi;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (lo & 6) == 6;
}
#else
template <bool Vintage, bool ProgramRelease>
void RenderFused(const TCompressorCoefs& coefs, TCompressorState& state, float skipBelow, float skipAbove,
                 const float* source, float* dest, int32_t length) {
  RenderPlain<Vintage, ProgramRelease>(coefs, state, skipBelow, skipAbove, source, dest, length);
}
bool DetectFusedArithmetic() { return false; }
#endif

using TRenderFn = void (*)(const TCompressorCoefs&, TCompressorState&, float, float, const float*, float*, int32_t);

// By [fused][Vintage][program-dependent release].
constexpr TRenderFn kRenderers[2][2][2] = {
    {{RenderPlain<false, false>, RenderPlain<false, true>}, {RenderPlain<true, false>, RenderPlain<true, true>}},
    {{RenderFused<false, false>, RenderFused<false, true>}, {RenderFused<true, false>, RenderFused<true, true>}},
};

}  // namespace

bool TCompressor::FusedArithmeticAvailable() {
  static const bool available = DetectFusedArithmetic();
  return available;
}

void TCompressor::Render(const float* source, float* dest, int32_t length) {
  if (length <= 0 || !source || !dest) return;
  if (resetPending_.exchange(false, std::memory_order_acq_rel)) ResetState();
  if (Dirty.exchange(false, std::memory_order_acquire)) {
    TFpEnvGuard env;
    RecomputeCoefficients();
  }
  TSseEnvGuard sse;
  const bool programRelease = Coefs.FastReleaseCoef != Coefs.ReleaseCoef;
  kRenderers[fused_][Coefs.Vintage][programRelease](Coefs, State, skipBelow_, skipAbove_, source, dest, length);
  if (!State.Finite()) State = TCompressorState();
}

}  // namespace vantor

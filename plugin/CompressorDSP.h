// The compressor's signal path: coefficients from the six raw parameters and the
// sample rate, and the per-frame render loop (3 Hz highpass, stereo-linked peak
// detector, gain curve of four knees with fixed or program-dependent release, output
// gain, and a 64-frame look-ahead clip guard with its ring of future guard gains and
// its delay line).
//
// Threads: the user-interface thread stores parameters (SetParam: one atomic word
// plus the atomic Dirty flag) and may ask for a reset or a new sample rate; the audio
// thread calls Render, which at the start of a block clears Dirty, recomputes the
// coefficients when it was set, and then runs the whole block with that one set.
// Coefficients and render state belong to the audio thread alone.
//
// Arithmetic: every stored value is a 32-bit float. The coefficients are computed in
// extended precision. The render loop evaluates each expression in double precision
// with accurate inline logarithm and exponential (FastMath_p.h), which rounds to the
// same floats as an extended-precision evaluation (but for results within about 1e-16
// of a rounding boundary of the float; one expression, the peak of the gain, is
// evaluated in an equal rearranged form). Where the processor has fused multiply-add,
// the detector's envelope, the gain smoothing and the program-dependent release use
// it: in float where the difference inside an expression is exact (then one
// rounding, as in extended precision), else in double. No other multiply and add is
// ever fused, so every build of this code gives the same samples on the same
// processor.
//
// UpdateCoefficients sets the floating-point environment it needs (x87: 64-bit
// precision, round to nearest, exceptions masked; SSE: the same, no flush to zero);
// Render sets the SSE part of it for its frame loops, which do no x87 arithmetic, and
// the whole of it only to recompute the coefficients. Both give the caller back its
// own control words and flags before returning.
//
// Hot path: Render's frame loops (a block runs in chunks through three stages, see
// CompressorDSP.cpp): two transcendental evaluations at most per frame, none far
// below the knee; no allocation, no calls. The 128-step fade of the guard runs only
// in a frame where a deeper guard reduction starts.
//
// Robustness: a non-finite input sample counts as silence, a non-finite output
// sample is given as 0, and a render state that became non-finite (only absurd
// parameter values or inputs near the float limit get there) is reset at the end of
// the block, so one bad block never leaves the compressor stuck.
//
// Platform-independent: no window system, builds in the native tree as well.
#pragma once

#include <atomic>
#include <cstdint>

#include "plugin/CompressorParams.h"

namespace vantor {

// Coefficients, recomputed by UpdateCoefficients.
struct TCompressorCoefs {
  float DetAttackCoef = 0, DetReleaseCoef = 0;  // detector: rising and falling level
  float AttackCoef = 0;                         // gain falling (reduction grows)
  float ReleaseCoef = 0, FastReleaseCoef = 0;   // ends of the program-dependent release
  float HoldReleaseCoef = 0;                    // decay of PeakGain
  float ThresholdLin = 1;
  float Slope = 0;
  float MakeupGain = 1;
  float KneeFactor = 1;  // 10^(-knee/20)
  float LnThreshold = 0, LnKneeLow = 0, LnKneeHigh = 0;
  float KneeQuad = 0;
  bool Vintage = false;
  float VintageGain = 1;
  float DCCoef = 0;  // first-order allpass of the 3 Hz highpass
  // Constants of every block, derived from the above.
  float KneeBlend = 0;     // min(LnThreshold - LnKneeLow, 1)
  float InvKneeWidth = 0;  // 1 / (LnKneeHigh - LnKneeLow); infinite for the hard knee
  float VintageScale = 0;  // (LnKneeHigh - LnThreshold) x Slope
};

// Render state. It persists across blocks and is never saved.
struct TCompressorState {
  static constexpr int32_t kRingLength = 128;
  static constexpr int32_t kLookAhead = 64;
  static constexpr int32_t kDelayLength = 2 * kLookAhead;  // interleaved stereo

  float DCStateL = 1e-30f, DCPrevL = 1e-30f, DCStateR = 1e-30f, DCPrevR = 1e-30f;
  float Envelope = 0;
  float SmoothGain = 1;
  float PeakGain = 1;
  float DynReleaseCoef = 0.5f;
  float GuardGain = 1;
  float GuardOut = 1;
  float Recovery = 0.01f;
  int32_t HoldCount = 0;
  int32_t LookAhead = kLookAhead;
  int32_t RingLength = kRingLength;
  int32_t RingPos = 0;
  int32_t DelayPos = 0;
  float GuardRing[kRingLength];
  float DelayLine[kDelayLength];

  TCompressorState();
  // True when every scalar of the state is finite.
  bool Finite() const;
};

class TCompressor {
 public:
  // Frames a block is processed in at a time.
  static constexpr int32_t kChunk = 64;

  TCompressor();

  // ---- Any thread (the user-interface thread in practice) ----
  // One atomic store of the raw value, then Dirty.
  void SetParam(int32_t index, int32_t raw);
  int32_t Param(int32_t index) const;
  // The rate the next coefficient computation uses; does not set Dirty.
  void SetSampleRate(int32_t rate);
  int32_t SampleRate() const;
  // The next Render starts with ResetState.
  void RequestReset();

  // Set by every parameter store and by ResetState; cleared by the coefficient
  // computation before it reads the parameters.
  std::atomic<bool> Dirty{true};

  // ---- The audio thread (or before rendering starts) ----
  // Render state to its start values; sets Dirty.
  void ResetState();
  // Clears Dirty, then recomputes the coefficients from the parameters and the rate.
  void UpdateCoefficients();
  // Length interleaved stereo frames; source and dest may be the same buffer.
  void Render(const float* source, float* dest, int32_t length);
  // One-pole coefficient covering 90 % of a step in t ms at the current rate.
  float TimeCoef(float t) const;

  // The frame loops use fused multiply-add where the processor has it (chosen at
  // construction). Asking for it where it is missing keeps the plain form. Set before
  // rendering starts: tests and the benchmark compare both forms with the plain
  // extended-precision loop.
  static bool FusedArithmeticAvailable();
  void SetFusedArithmetic(bool on) { fused_ = on && FusedArithmeticAvailable(); }
  bool FusedArithmetic() const { return fused_; }

  TCompressorCoefs Coefs;
  TCompressorState State;

 private:
  void RecomputeCoefficients();

  std::atomic<int32_t> params_[kParamCount];
  std::atomic<int32_t> sampleRate_{44100};
  std::atomic<bool> resetPending_{false};
  int32_t coefRate_ = 44100;  // the rate of the current coefficients (audio thread)
  bool fused_ = false;
  // Shortcuts of the gain computer: below skipBelow_ the level is certainly under the
  // knee (gain 1); above skipAbove_ a Vintage knee is certainly passed.
  float skipBelow_ = 0;
  float skipAbove_ = 0;
};

// The floating-point environment the compressor computes in, and back. Not nested
// inside another instance on the same thread with a different purpose; cheap enough
// for once per block.
class TFpEnvGuard {
 public:
  TFpEnvGuard();
  ~TFpEnvGuard();
  TFpEnvGuard(const TFpEnvGuard&) = delete;
  TFpEnvGuard& operator=(const TFpEnvGuard&) = delete;

 private:
  alignas(16) unsigned char x87_[32];
  uint32_t mxcsr_ = 0;
};

// The SSE part of that environment alone (MXCSR), for code that does no x87
// arithmetic: the frame loops. A few cycles where the whole environment costs a few
// hundred.
class TSseEnvGuard {
 public:
  TSseEnvGuard();
  ~TSseEnvGuard();
  TSseEnvGuard(const TSseEnvGuard&) = delete;
  TSseEnvGuard& operator=(const TSseEnvGuard&) = delete;

 private:
  uint32_t mxcsr_ = 0;
};

// The caller-visible control words, for tests: the x87 control word (0 where there is
// no x87 unit) and MXCSR (0 where there is no SSE).
uint16_t CurrentX87ControlWord();
uint32_t CurrentMxcsr();
void SetX87ControlWord(uint16_t cw);
void SetMxcsr(uint32_t v);

}  // namespace vantor

/*
 * Takes each stereo frame through a DC filter, an envelope follower, a gain curve on the logarithm
 * of the envelope, gain smoothing and makeup, and finally a look-ahead limiter. One smoothed gain
 * drives both channels, so the stereo balance is kept. The scaled frame enters a 64-frame delay
 * while the limiter writes its coming gains into a ring of 128 entries, so a reduction is in place
 * when the peak leaves the delay. Filter memory, gains and buffer positions stay in the state
 * object, so consecutive blocks continue one signal and must be rendered in order.
 */
#include "tests/compressor/support/ReferenceCompressor.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace vantor::reference {

using Ext = long double;

void RenderBlock(TCompressor& comp, const float* source, float* dest, int32_t length) {
  if (length <= 0) return;
  TFpEnvGuard env;
  if (comp.Dirty.load()) comp.UpdateCoefficients();
  RenderFrames(comp.Coefs, comp.State, source, dest, length);
  // A non-finite value would feed back into later blocks, so the state is replaced whole, which
  // also drops the delayed audio. This block's output is already written by then.
  if (!comp.State.Finite()) comp.State = TCompressorState();
}

void RenderFrames(const TCompressorCoefs& c, TCompressorState& s, const float* source, float* dest,
                  int32_t length) {
  for (int32_t i = 0; i < length; ++i) {
    float inL = source[2 * i], inR = source[2 * i + 1];
    if (!std::isfinite(inL)) inL = 0;
    if (!std::isfinite(inR)) inR = 0;
    const float xL = static_cast<float>(inL + 1e-30L);
    const float xR = static_cast<float>(inR + 1e-30L);

    // A first-order all-pass: for a constant input a settles at x itself, so (x - a) / 2 goes to
    // zero and the offset disappears.
    float a = static_cast<float>(c.DCCoef * (static_cast<Ext>(xL) - s.DCStateL) + s.DCPrevL);
    s.DCStateL = a;
    s.DCPrevL = xL;
    const float hL = static_cast<float>((static_cast<Ext>(xL) - a) * 0.5L);
    a = static_cast<float>(c.DCCoef * (static_cast<Ext>(xR) - s.DCStateR) + s.DCPrevR);
    s.DCStateR = a;
    s.DCPrevR = xR;
    const float hR = static_cast<float>((static_cast<Ext>(xR) - a) * 0.5L);

    const float lvl = static_cast<float>(std::max(std::fabs(hL), std::fabs(hR)) + 1e-30L);
    if (lvl > s.Envelope)
      s.Envelope = static_cast<float>(lvl + c.DetAttackCoef * (static_cast<Ext>(s.Envelope) - lvl));
    else
      s.Envelope = static_cast<float>(lvl + c.DetReleaseCoef * (static_cast<Ext>(s.Envelope) - lvl));

    const float L = static_cast<float>(std::log(static_cast<Ext>(s.Envelope)));
    float g;
    if (L < c.LnKneeLow) {
      g = 1;
    } else if (c.Vintage) {
      if (L >= c.LnKneeHigh) {
        g = c.VintageGain;
      } else {
        const float x = static_cast<float>((static_cast<Ext>(L) - c.LnKneeLow) * c.InvKneeWidth);
        const float sm = static_cast<float>((3 - 2 * static_cast<Ext>(x)) * x * x);
        const float y = static_cast<float>(x + (static_cast<Ext>(sm) - x) * c.KneeBlend);
        g = static_cast<float>(std::exp(static_cast<Ext>(c.VintageScale) * y));
      }
    } else if (L >= c.LnKneeHigh) {
      g = static_cast<float>(std::exp((static_cast<Ext>(L) - c.LnThreshold) * c.Slope));
    } else {
      const float d = static_cast<float>(static_cast<Ext>(L) - c.LnKneeLow);
      // The exponent is zero with zero slope at the lower knee edge, so the curve leaves g = 1
      // without a step.
      g = static_cast<float>(std::exp(static_cast<Ext>(c.Slope) * d * d * c.KneeQuad));
    }

    // The release branch uses the coefficient the previous frame left; it is recomputed below from
    // the gain smoothed here.
    if (g <= s.SmoothGain)
      s.SmoothGain = static_cast<float>(g + c.AttackCoef * (static_cast<Ext>(s.SmoothGain) - g));
    else
      s.SmoothGain = static_cast<float>(g + s.DynReleaseCoef * (static_cast<Ext>(s.SmoothGain) - g));
    const float G = s.SmoothGain;
    s.PeakGain = static_cast<float>(G + c.HoldReleaseCoef * (static_cast<Ext>(s.PeakGain) - G));
    if (s.PeakGain < G) s.PeakGain = G;
    float b = c.Vintage ? static_cast<float>((0.707L - G) * 1.414L)
                        : static_cast<float>(static_cast<Ext>(s.PeakGain) - G);
    if (b < 0) b = 0;
    s.DynReleaseCoef =
        static_cast<float>(c.ReleaseCoef + (static_cast<Ext>(c.FastReleaseCoef) - c.ReleaseCoef) * b);
    // b can exceed 1, which extrapolates past the fast coefficient; a negative result would make
    // the gain overshoot its target.
    if (s.DynReleaseCoef < 0) s.DynReleaseCoef = 0;

    const float m = static_cast<float>(static_cast<Ext>(G) * c.MakeupGain);
    const float yL = static_cast<float>(static_cast<Ext>(hL) * m);
    const float yR = static_cast<float>(static_cast<Ext>(hR) * m);

    const float p = std::max(std::fabs(yL), std::fabs(yR));
    if (p <= 1) {
      if (s.HoldCount <= 0) {
        s.Recovery = static_cast<float>(s.Recovery + (0.09L - s.Recovery) * 0.00005L);
        s.GuardGain = static_cast<float>(s.GuardGain + (1 - static_cast<Ext>(s.GuardGain)) * s.Recovery);
      }
    } else if (p > 1) {
      // A peak of 2 needs 0.494, which brings the delayed frame out at 0.9885531.
      const float need = static_cast<float>(0.9885531L / p);
      if (need >= s.GuardGain) {
        if (s.HoldCount <= 0) {
          s.Recovery = static_cast<float>(s.Recovery + (0.09L - s.Recovery) * 0.00005L);
          s.GuardGain =
              static_cast<float>(s.GuardGain + (static_cast<Ext>(need) - s.GuardGain) * s.Recovery);
        }
      } else {
        s.GuardGain = need;
        const float start = s.GuardOut;
        // With no hold running, old ring entries are replaced by the gain in use, so the ramp
        // starts there. During a hold they stay, and the minimum below keeps the deeper of two
        // overlapping ramps.
        if (s.HoldCount <= 0)
          for (float& r : s.GuardRing) r = start;
        s.HoldCount = s.LookAhead;
        s.Recovery = 0;
        // The ramp reaches need at j = 63, one frame before the current frame leaves the delay at
        // j = 64; the remaining entries hold it.
        for (int32_t j = 0; j <= 127; ++j) {
          int32_t k = s.RingPos + j;
          if (k >= 128) k -= 128;
          const float t = static_cast<float>(std::min(static_cast<Ext>(j + 1) / 64, 1.0L));
          const float v = static_cast<float>(start + (static_cast<Ext>(need) - start) * t * t * (3 - 2 * static_cast<Ext>(t)));
          s.GuardRing[k] = std::min(s.GuardRing[k], v);
        }
      }
    }
    if (s.HoldCount > 0) --s.HoldCount;

    s.GuardOut = s.GuardRing[s.RingPos];
    s.GuardRing[s.RingPos] = s.GuardGain;
    const float outL = static_cast<float>(static_cast<Ext>(s.DelayLine[s.DelayPos]) * s.GuardOut);
    const float outR = static_cast<float>(static_cast<Ext>(s.DelayLine[s.DelayPos + 1]) * s.GuardOut);
    s.DelayLine[s.DelayPos] = yL;
    s.DelayLine[s.DelayPos + 1] = yR;
    dest[2 * i] = outL;
    dest[2 * i + 1] = outR;
    s.DelayPos += 2;
    if (s.DelayPos >= 128) s.DelayPos = 0;
    s.RingPos += 1;
    if (s.RingPos >= 128) s.RingPos = 0;
  }
}

}  // namespace vantor::reference

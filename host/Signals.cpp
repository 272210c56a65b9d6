#include "host/Signals.h"

#include <algorithm>
#include <cmath>

namespace vantorhost {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMaster = 0.6;

// Xorshift noise, uniform in [-1, 1).
double NextNoise(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return static_cast<int32_t>(state) * (1.0 / 2147483648.0);
}

}  // namespace

std::vector<float> GenerateGroove(int32_t rate, double seconds, uint32_t seed) {
  TGrooveGenerator groove(rate, seconds, seed);
  std::vector<float> out(static_cast<size_t>(groove.Frames()) * 2);
  groove.Next(out.data(), out.size() / 2);
  return out;
}

TGrooveGenerator::TGrooveGenerator(int32_t rate, double seconds, uint32_t seed)
    : rate_(rate),
      seconds_(seconds),
      frames_(seconds > 0 && rate > 0 ? static_cast<int64_t>(seconds * rate) : 0),
      noise_(seed * 2654435761u + 1) {}

size_t TGrooveGenerator::Next(float* out, size_t count) {
  const int32_t rate = rate_;
  const double seconds = seconds_;
  const int64_t end = pos_ + static_cast<int64_t>(std::min<uint64_t>(count, static_cast<uint64_t>(frames_ - pos_)));
  const double beat = 0.5;  // 120 beats per minute
  const double bassNotes[8] = {55.0, 55.0, 65.41, 73.42, 55.0, 82.41, 73.42, 65.41};
  const double chord[3] = {220.0, 261.63, 329.63};
  double hatState = hatState_, snareState = snareState_;
  for (int64_t i = pos_; i < end; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double beatPos = std::fmod(t, beat);
    const int64_t beatIndex = static_cast<int64_t>(t / beat);
    const double eighth = std::fmod(t, beat / 2);
    // Sections: quiet intro, loud middle, breakdown, loud end.
    const double section = t / (seconds > 0 ? seconds : 1);
    const double level = section < 0.25 ? 0.15 : section < 0.6 ? 1.0 : section < 0.75 ? 0.35 : 1.1;

    // Kick on beats 1 and 3: a falling sine with a fast decay.
    double kick = 0;
    if (beatIndex % 2 == 0) {
      const double f = 45 + 90 * std::exp(-beatPos * 30);
      kick = std::sin(2 * kPi * f * beatPos) * std::exp(-beatPos * 9) * 0.95;
    }
    // Snare on beats 2 and 4: a tone and filtered noise.
    double snare = 0;
    const double n1 = NextNoise(noise_);
    snareState += 0.6 * (n1 - snareState);
    if (beatIndex % 2 == 1)
      snare = (0.35 * std::sin(2 * kPi * 185 * beatPos) + 0.55 * snareState) * std::exp(-beatPos * 22);
    // Hats on every eighth: highpassed noise.
    const double n2 = NextNoise(noise_);
    const double hat = (n2 - hatState) * std::exp(-eighth * 60) * 0.12;
    hatState = n2;
    // Bass: a few harmonics of the note of the beat.
    const double fb = bassNotes[beatIndex % 8];
    const double bass = 0.28 * (std::sin(2 * kPi * fb * t) + 0.4 * std::sin(4 * kPi * fb * t) +
                                0.2 * std::sin(6 * kPi * fb * t)) *
                        (0.6 + 0.4 * std::exp(-beatPos * 4));
    // Pad: a chord, slightly detuned between the channels, slowly swelling.
    double padL = 0, padR = 0;
    const double swell = 0.5 + 0.5 * std::sin(2 * kPi * 0.25 * t);
    for (double f : chord) {
      padL += std::sin(2 * kPi * f * t);
      padR += std::sin(2 * kPi * f * 1.003 * t + 0.5);
    }
    padL *= 0.06 * swell;
    padR *= 0.06 * swell;

    // The loudest part peaks just below full scale.
    const double mid = kick + snare + bass;
    out[static_cast<size_t>(2 * (i - pos_))] = static_cast<float>(kMaster * level * (mid + 0.7 * hat + padL));
    out[static_cast<size_t>(2 * (i - pos_) + 1)] = static_cast<float>(kMaster * level * (mid + 1.3 * hat + padR));
  }
  hatState_ = hatState;
  snareState_ = snareState;
  const size_t made = static_cast<size_t>(end - pos_);
  pos_ = end;
  return made;
}

}  // namespace vantorhost

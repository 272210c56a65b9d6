// The sample-rate holder shared by audio code: the rate and quantities derived from it.
#pragma once

#include <cstdint>

namespace vantor {

class TAudioRenderer {
 public:
  // Copies the rate of another renderer, or starts at 44100 Hz.
  explicit TAudioRenderer(const TAudioRenderer* from = nullptr);
  virtual ~TAudioRenderer() = default;

  virtual void SetSampleRate(int32_t rate);

  int32_t SampleRate = 44100;
  double InvRate = 0;        // 1 / rate
  double Ratio44100 = 0;     // 44100 / rate
  double RadPerSample = 0;   // 2 pi / rate
  double NearNyquist = 0;    // 0.4999 x rate
};

}  // namespace vantor

#include "host/PlotData.h"

#include <algorithm>
#include <cmath>

namespace vantorhost {
namespace {

constexpr double kDbPerNeper = 20 / 2.302585092994046;

void Configure(vantor::TCompressor& c, const int32_t (&raw)[vantor::kParamCount], int32_t rate) {
  for (int32_t i = 0; i < vantor::kParamCount; ++i) c.SetParam(i, raw[i]);
  c.SetSampleRate(rate);
  c.ResetState();
  c.UpdateCoefficients();
}

}  // namespace

TStaticCurve MeasureStaticCurve(const int32_t (&raw)[vantor::kParamCount], int32_t rate, double fromDb, double toDb,
                                double stepDb) {
  int32_t settings[vantor::kParamCount];
  std::copy(std::begin(raw), std::end(raw), settings);
  // The settled gain does not depend on how fast it is reached.
  settings[vantor::piAttack] = 0;
  TStaticCurve curve;
  vantor::TCompressor comp;
  Configure(comp, settings, rate);
  curve.ThresholdDb = comp.Coefs.LnThreshold * kDbPerNeper;
  curve.KneeLowDb = comp.Coefs.LnKneeLow * kDbPerNeper;
  curve.KneeHighDb = comp.Coefs.LnKneeHigh * kDbPerNeper;

  // Long enough for the guard's fade (64 frames), its hold (64) and its ring (128).
  constexpr int32_t kFrames = 512, kTail = 64;
  std::vector<float> tone(2 * kFrames), out(2 * kFrames);
  const int32_t steps = static_cast<int32_t>(std::floor((toDb - fromDb) / stepDb + 1e-9));
  for (int32_t k = 0; k <= steps; ++k) {
    const double db = fromDb + k * stepDb;
    const float a = static_cast<float>(std::pow(10.0, db / 20));
    for (int32_t i = 0; i < kFrames; ++i) tone[2 * i] = tone[2 * i + 1] = i % 2 ? -a : a;
    Configure(comp, settings, rate);
    // The state the tone leaves behind after a long time: the highpass's allpass at
    // minus the previous input, the detector at the tone's level.
    vantor::TCompressorState& s = comp.State;
    s.DCStateL = s.DCStateR = a;
    s.DCPrevL = s.DCPrevR = -a;
    s.Envelope = a;
    comp.Render(tone.data(), out.data(), kFrames);
    float peak = 0;
    for (int32_t i = 2 * (kFrames - kTail); i < 2 * kFrames; ++i) peak = std::max(peak, std::fabs(out[i]));
    curve.Points.push_back({db, peak > 0 ? 20 * std::log10(static_cast<double>(peak)) : -1000.0});
  }
  return curve;
}

TLevelTrace::TLevelTrace(const int32_t (&raw)[vantor::kParamCount], int32_t rate, uint64_t frames, int32_t columns)
    : frames_(frames), columns_(static_cast<size_t>(std::max(columns, 1))), touched_(columns_.size(), 0) {
  Configure(comp_, raw, rate);
}

size_t TLevelTrace::ColumnOf(uint64_t frame) const {
  if (frames_ == 0) return 0;
  return std::min(static_cast<size_t>(frame * columns_.size() / frames_), columns_.size() - 1);
}

size_t TLevelTrace::Advance(TCursor& cursor, uint64_t frame) const {
  if (frame >= cursor.Next) {
    cursor.Column = ColumnOf(frame);
    // The first frame f with f x columns / frames >= Column + 1.
    const uint64_t c = cursor.Column + 1, n = columns_.size();
    cursor.Next = c >= n ? UINT64_MAX : (c * frames_ + n - 1) / n;
  }
  return cursor.Column;
}

void TLevelTrace::Push(const float* stereo, size_t frames) {
  for (size_t k = 0; k < frames; ++k) {
    const float l = stereo[2 * k], r = stereo[2 * k + 1];
    if (rendered_ + fill_ < frames_) {
      const size_t col = Advance(inCursor_, rendered_ + fill_);
      columns_[col].InPeak = std::max(columns_[col].InPeak, std::max(std::fabs(l), std::fabs(r)));
      touched_[col] = 1;
    }
    in_[2 * fill_] = l;
    in_[2 * fill_ + 1] = r;
    if (++fill_ == kBlock) RenderBlock();
  }
}

void TLevelTrace::RenderBlock() {
  if (fill_ == 0) return;
  comp_.Render(in_, out_, static_cast<int32_t>(fill_));
  const uint64_t latency = vantor::TCompressorState::kLookAhead;
  for (size_t k = 0; k < fill_; ++k) {
    const uint64_t r = rendered_ + k;
    if (r < latency || r - latency >= frames_) continue;
    TLevelColumn& c = columns_[Advance(outCursor_, r - latency)];
    c.OutPeak = std::max(c.OutPeak, std::max(std::fabs(out_[2 * k]), std::fabs(out_[2 * k + 1])));
  }
  // The gains at the end of the block stand for its frames (a block is far shorter
  // than any attack a picture can show). The compressor's gain belongs to the frames
  // it was computed for; the guard's to the frames leaving the delay line, 64 earlier.
  const uint64_t first = rendered_, last = rendered_ + fill_ - 1;
  if (first < frames_)
    for (size_t col = ColumnOf(first); col <= ColumnOf(std::min(last, frames_ - 1)); ++col)
      columns_[col].Gain = std::min(columns_[col].Gain, comp_.State.SmoothGain);
  if (last >= latency && first - std::min(first, latency) < frames_) {
    const uint64_t from = first >= latency ? first - latency : 0;
    for (size_t col = ColumnOf(from); col <= ColumnOf(std::min(last - latency, frames_ - 1)); ++col)
      columns_[col].Guard = std::min(columns_[col].Guard, comp_.State.GuardOut);
  }
  rendered_ += fill_;
  fill_ = 0;
}

void TLevelTrace::Finish() {
  const float silence[2] = {0, 0};
  while (rendered_ + fill_ < frames_ + vantor::TCompressorState::kLookAhead) Push(silence, 1);
  RenderBlock();
  for (size_t i = 1; i < columns_.size(); ++i)
    if (!touched_[i]) columns_[i] = columns_[i - 1];
}

}  // namespace vantorhost

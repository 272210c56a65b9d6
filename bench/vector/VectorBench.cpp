// vector_bench: draws fixed scenes of the bitmap primitives on a 512 x 512 surface and
// prints, per scene, the time per frame, megapixels of primitive area per second and
// shapes per second. Targets (printed beside the figures): discs and glows of knob size
// well above 50 megapixels per second, so that repainting a 500 x 105 editor's knobs
// stays far below a millisecond.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "graphics/DIBVector.h"
#include "platform/DSP_IPP.h"

namespace {

using namespace vantor;
using Clock = std::chrono::steady_clock;

// One row of the scene table. Shapes and Area are entered by hand and must agree with the loop in
// Draw: if they drift apart, ms/frame stays right but the two throughput columns do not.
struct TScene {
  const char* Name;
  int Shapes;
  // Nominal: parts that hang over the surface edge and the holes of rings count too.
  double Area;  // pixels of primitive area per frame
  void (*Draw)(TDIBSurface& S, std::mt19937& Rng);
};

// The distribution is built anew on each call, so the sequence depends on the generator alone.
float Uniform(std::mt19937& r, float a, float b) { return std::uniform_real_distribution<float>(a, b)(r); }

const TScene kScenes[] = {
    {"1000 discs r 2..40", 1000, 1000 * 3.14159 * 21 * 21,
     [](TDIBSurface& S, std::mt19937& r) {
       // C++ leaves the order of the three Uniform calls open, so another compiler may lay out the
       // same seed differently.
       for (int i = 0; i < 1000; ++i)
         FillDisc(S, 0xFF808080, Uniform(r, 0, 512), Uniform(r, 0, 512), Uniform(r, 2, 40), 0, 0.8f);
     }},
    {"1000 rings r 2..40", 1000, 1000 * 3.14159 * 21 * 21,
     [](TDIBSurface& S, std::mt19937& r) {
       for (int i = 0; i < 1000; ++i) {
         // Drawn first because it is used twice: the inner value scales with it, for example 12 to
         // 38 for R = 40.
         const float R = Uniform(r, 2, 40);
         FillDisc(S, 0xFF808080, Uniform(r, 0, 512), Uniform(r, 0, 512), R, R * Uniform(r, 0.3f, 0.95f), 1);
       }
     }},
    {"1 disc r 200", 1, 3.14159 * 200 * 200,
     [](TDIBSurface& S, std::mt19937&) { FillDisc(S, 0xFF808080, 256, 256, 200, 0, 1); }},
    {"200 glows r 20 (add)", 200, 200 * 3.14159 * 400,
     [](TDIBSurface& S, std::mt19937& r) {
       S.SetPixelMode(pmAdd);
       for (int i = 0; i < 200; ++i) FillGlow(S, 0x40404040, Uniform(r, 0, 512), Uniform(r, 0, 512), 20, 0, 0.5f, 16);
       // The mode belongs to the surface, which all scenes share; left at pmAdd, it would change
       // the scenes that follow.
       S.SetPixelMode(pmNormal);
     }},
    {"200 angular rings r 40", 200, 200 * 3.14159 * 1600,
     [](TDIBSurface& S, std::mt19937& r) {
       for (int i = 0; i < 200; ++i)
         FillAngularRing(S, 0xFFFFFFFF, 3, 0.1f, 0.2f, 1, 0, 26, 0.5f, 40, 0, Uniform(r, 0, 512), Uniform(r, 0, 512));
     }},
    {"1000 lines hw 1.5", 1000, 1000 * 3.0 * 100,
     [](TDIBSurface& S, std::mt19937& r) {
       for (int i = 0; i < 1000; ++i) {
         // Each line is 100 long and 2 * 1.5 = 3 wide, hence 300 pixels in Area; its far end may
         // leave the surface.
         const float x = Uniform(r, 0, 512), y = Uniform(r, 0, 512), a = Uniform(r, 0, 6.2832f);
         DrawLine(S, 0xFFFFFFFF, 0, 1, 1.5f, x, y, x + 100 * std::cos(a), y + 100 * std::sin(a));
       }
     }},
    {"full gradient", 1, 512.0 * 512,
     [](TDIBSurface& S, std::mt19937&) { GradientFill(S, {0, 0, 512, 512}, 0xFF000000, 0, 256, 0xFFFFFFFF); }},
    {"100 round rects 80x40", 100, 100 * 80.0 * 40,
     [](TDIBSurface& S, std::mt19937& r) {
       for (int i = 0; i < 100; ++i) {
         // The ranges keep each shape inside the surface: 430 + 80 and 470 + 40 both give 510,
         // below 512.
         const int x = static_cast<int>(Uniform(r, 0, 430)), y = static_cast<int>(Uniform(r, 0, 470));
         FillRoundRect(S, {x, y, x + 80, y + 40}, 6, 0xFF606060, 256, true, true, true, true);
       }
     }},
    // The editor's shapes: a 76 x 93 gradient bevel with its frame, and a 44 x 44 knob.
    {"100 bevels 76x93", 100, 100 * 76.0 * 93,
     [](TDIBSurface& S, std::mt19937& r) {
       for (int i = 0; i < 100; ++i) {
         const int x = static_cast<int>(Uniform(r, 0, 430)), y = static_cast<int>(Uniform(r, 0, 410));
         const TRect b{x, y, x + 76, y + 93};
         FillRoundRectGradient(S, b, 6, 0xFF404448, 256, 0xFF2A2C30, true, true, true, true);
         FrameRoundRect(S, b, 6, 0xFF101010, 200, 1, true, true, true, true);
       }
     }},
    {"100 bevels, 20x12 clip", 100, 100 * 20.0 * 12,
     [](TDIBSurface& S, std::mt19937& r) {
       for (int i = 0; i < 100; ++i) {
         const int x = static_cast<int>(Uniform(r, 0, 430)), y = static_cast<int>(Uniform(r, 0, 410));
         const TRect b{x, y, x + 76, y + 93};
         // Only 20 x 12 = 240 pixels of each bevel can be written, so the scene shows what a shape
         // costs when most of it is clipped away.
         S.SetClipRect({x + 30, y + 40, x + 50, y + 52});
         FillRoundRectGradient(S, b, 6, 0xFF404448, 256, 0xFF2A2C30, true, true, true, true);
         FrameRoundRect(S, b, 6, 0xFF101010, 200, 1, true, true, true, true);
       }
       // Without this the knobs of the next scene would be cut to the last small rectangle.
       S.ResetClip();
     }},
    {"100 knobs 44x44", 100, 100 * 44.0 * 44,
     [](TDIBSurface& S, std::mt19937& r) {
       for (int i = 0; i < 100; ++i) {
         // The glow reaches 22 from the centre, so it stays within 8 to 502. Area counts the 44 x
         // 44 square once, although three shapes overlap there.
         const float x = Uniform(r, 30, 480), y = Uniform(r, 30, 480);
         FillGlow(S, 0xFF3080FF, x, y, 22, 18, 0.6f, 1.5f);
         FillDisc(S, 0xFF606468, x, y, 17, 0, 1);
         DrawLine(S, 0xFFFFFFFF, 0, 1, 1.2f, x, y, x, y - 14);
       }
     }},
};

}  // namespace

int main() {
  if (!LoadIPP()) return 1;
  std::vector<uint32_t> px(512 * 512, 0xFF000000);
  // The stride is 512 * 4 = 2048 bytes. The pixels are not cleared between frames or scenes.
  TDIBView view(px.data(), 512, 512, 32, 512 * 4);
  std::printf("%-26s %12s %12s %14s\n", "scene", "ms/frame", "Mpx/s", "shapes/s");
  for (const TScene& s : kScenes) {
    int frames = 0;
    const auto start = Clock::now();
    double seconds = 0;
    while (seconds < 0.3) {
      // Reseeding per frame makes each frame draw the same shapes, so the average does not depend
      // on the frame count.
      std::mt19937 rng(7);
      s.Draw(view, rng);
      ++frames;
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    // The loop runs at least once, so frames is not zero. With 100 frames in 0.3 s, a frame takes
    // 3 ms and the full gradient gives 262144 / 0.003 / 1e6 = 87.4 Mpx/s.
    const double perFrame = seconds / frames;
    std::printf("%-26s %12.3f %12.1f %14.0f\n", s.Name, perFrame * 1000, s.Area / perFrame / 1e6, s.Shapes / perFrame);
  }
  // Printed for the reader only: the figures are not compared with it, and a slow run still
  // returns 0.
  std::printf("target: discs and glows above 50 Mpx/s in the optimised build\n");
  return 0;
}

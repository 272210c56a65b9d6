// What knobs draw, measured on their pictures: the editor knob's centre, ring and pointer
// at 96, 144 and 192 pixels per inch at rest and under full hover, the centred fill of
// the Gain knob, ruler ticks, colours, the precise hit test, the room pause marks take,
// and every style of the catalogue against stored reference pictures of our own (a
// changed recipe fails and leaves a difference image beside the test's output).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/toolkit/QuickControlsTestKit.h"
#include "tests/toolkit/WheelTestKit.h"
#include "vcl/Filer.h"

namespace {

using namespace tktest;
using namespace wheeltest;
using vcl::TRect;

const auto* const kUnits = ::testing::AddGlobalTestEnvironment(new TUnits);

constexpr double kPi = 3.14159265358979323846;
constexpr TDIBColor kBevel = 0xFF46433C;  // the editor's bevel, 4604732, as a pixel

// A knob drawn on its own on the bevel colour, at a given density.
class TKnobPicture {
 public:
  explicit TKnobPicture(int ppi = 96) {
    metrics.SetPPI(ppi, ppi);
    knob = new TVectorWheel(nullptr);
    SetDispMetrics(knob, &metrics);
  }
  ~TKnobPicture() {
    SetFancyAnimations(2);
    delete knob;
  }
  // Scales the 96 ppi design to this density as a form does.
  void Scale() {
    if (metrics.PPI != 96) knob->ChangeScale(metrics.PPI, 96);
  }
  // Sets the hover and press effect to Level 0 or 1 at once.
  void Effect(bool on) {
    SetFancyAnimations(0);
    knob->StartFX(on);
  }
  TDIB& Render() {
    const TRect o = knob->OutsideRect();
    dib.SetSize(o.Width(), o.Height(), 32);
    dib.FillRect({0, 0, o.Width(), o.Height()}, kBevel);
    PaintControlToDIB(knob, dib, -o.Left, -o.Top);
    ox = -o.Left, oy = -o.Top;
    return dib;
  }
  // The pixel at knob coordinates.
  uint32_t At(int x, int y) { return dib.GetPixel(x + ox, y + oy); }
  TDispMetrics metrics;
  TVectorWheel* knob;
  TDIB dib;
  int ox = 0, oy = 0;
};

// Where a straight edge crosses half coverage along a run of coverages, by linear
// interpolation: the run starts at position Start and steps by Step.
double HalfCrossing(const std::vector<double>& cov, double start, double step) {
  for (size_t i = 1; i < cov.size(); ++i) {
    const double a = cov[i - 1], b = cov[i];
    if ((a - 0.5) * (b - 0.5) <= 0 && a != b) return start + step * (i - 1 + (a - 0.5) / (a - b));
  }
  return -1;
}

// The editor's knob figures, from the design and the density's line widths.
struct TFigures {
  double cx, cy, K, Rg, Rc, Ri, outer, from, to, hw;
};

TFigures Expected(const TDispMetrics& m, int width, int height, bool hover) {
  TFigures f{};
  const double LW = m.LineWidthF, TL = m.ThinLineWidthF, E = std::max(0.9 * LW, 1.4);
  const double R = std::min(width, height) / 2.0;
  f.cx = width / 2.0 - 0.5;
  f.cy = R - 0.5;
  f.K = R - TL;
  f.Rg = std::min(std::nearbyint(f.K * 0.8), f.K - 2 * LW);
  f.Rc = f.Rg - (hover ? std::nearbyint(f.Rg * 0.1) : 0);
  f.Ri = f.Rc + 0.125 - 1.0 / 6 - LW - E / 2;
  f.outer = f.Rc + 0.125 + 1.0 / 3;
  f.from = 0.31 * (f.Rc - LW);
  f.to = f.Ri;
  f.hw = std::clamp(0.1 * (f.to - f.from), 5.0 / 6 * LW, 7.0 / 6 * LW) + 0.5;
  return f;
}

TEST(WheelPicture, TheEditorKnobAt96PpiHasTheFiguresOfItsDesign) {
  struct Case {
    bool hover;
    double Rc, Ri, outer, from, to, hw;
  } cases[] = {
      {false, 15, 13.258333, 15.458333, 4.34, 13.258333, 1.3918333},
      {true, 13, 11.258333, 13.458333, 3.72, 11.258333, 4.0 / 3},
  };
  for (const Case& c : cases) {
    TKnobPicture p;
    AsThreshold(p.knob);
    p.Effect(c.hover);
    const TWheelGeometry g = p.knob->Geometry();
    EXPECT_DOUBLE_EQ(g.CX, 22.5);
    EXPECT_DOUBLE_EQ(g.CY, 19.5);
    EXPECT_DOUBLE_EQ(g.R, 20);
    EXPECT_DOUBLE_EQ(g.K, 19);
    EXPECT_DOUBLE_EQ(g.Rg, 15);
    EXPECT_NEAR(g.Rc, c.Rc, 1e-9);
    EXPECT_NEAR(g.Ri, c.Ri, 1e-5);
    EXPECT_NEAR(g.RingOuter, c.outer, 1e-5);
    EXPECT_NEAR(g.Ri - g.E / 2, c.Ri - 0.7, 1e-5);  // the cap's face
    EXPECT_NEAR(g.SpanFrom, c.from, 1e-5);
    EXPECT_NEAR(g.SpanTo, c.to, 1e-5);
    EXPECT_NEAR(g.PointerHalfWidth, c.hw, 1e-5);
  }
}

// The pointer stands straight up at the middle of the range; the picture is read along
// the row through the middle of the pointer and along the ray to the right of the
// centre, where nothing but the rail, the ring and the cap's rim lie.
void CheckEdges(int ppi, bool hover) {
  TKnobPicture p(ppi);
  AsThreshold(p.knob);
  p.Scale();
  p.knob->SetValue(-300);
  p.Effect(hover);
  TDIB& d = p.Render();
  (void)d;
  const TFigures f = Expected(p.metrics, p.knob->Width(), p.knob->Height(), hover);
  const TWheelGeometry g = p.knob->Geometry();
  ASSERT_NEAR(g.CX, f.cx, 1e-9) << ppi;
  ASSERT_NEAR(g.CY, f.cy, 1e-9) << ppi;
  ASSERT_NEAR(g.RingOuter, f.outer, 1e-9) << ppi;
  const uint32_t fill = ColorAsPixel(14529509);
  // Across the pointer: coverage summed over the row is the drawn width.
  const int row = int(std::lround(f.cy - (f.from + f.to) / 2));
  const uint32_t face = p.At(int(f.cx) - int(f.hw) - 3, row);
  double sum = 0, moment = 0;
  for (int x = int(f.cx - f.hw) - 2; x <= int(f.cx + f.hw) + 3; ++x) {
    const double c = std::clamp(Coverage(p.At(x, row), face, fill), 0.0, 1.0);
    sum += c;
    moment += c * x;
  }
  // DrawLine's coverage ramps over the last pixel of its half width.
  EXPECT_NEAR(sum / 2, f.hw - 0.5, 0.25) << ppi << " hover " << hover;
  EXPECT_NEAR(moment / sum, f.cx, 0.25) << ppi << " hover " << hover;
  // Along the pointer's axis: its far end.
  {
    std::vector<double> cov;
    const int x0 = int(std::floor(f.cx)), x1 = x0 + 1;  // the two columns beside the axis
    const uint32_t rim = p.At(x0, int(std::lround(f.cy - f.to - 3)));
    (void)rim;
    // Half coverage of a round end of half width hw - 0.5 at a column half a pixel
    // off the axis (the centre lies between two columns).
    const double off = f.cx - x0, r = f.hw - 0.5;
    const double tipAxis = f.to - 0.5;  // on the axis the end lies half a pixel inside
    const double expect = (f.to - f.hw) + std::sqrt(std::max(0.0, r * r - off * off));
    (void)tipAxis;
    for (int y = int(f.cy - f.to) - 3; y <= int(f.cy - f.to) + 4; ++y) {
      const uint32_t bg = p.At(x0 - int(std::ceil(f.hw)) - 2, y);
      cov.push_back(std::clamp((Coverage(p.At(x0, y), bg, fill) + Coverage(p.At(x1, y), bg, fill)) / 2, 0.0, 1.0));
    }
    const double yc = HalfCrossing(cov, int(f.cy - f.to) - 3, 1);
    ASSERT_GE(yc, 0) << ppi;
    EXPECT_NEAR(f.cy - yc, expect, 0.25) << ppi << " hover " << hover;
  }
  // To the right of the centre: the rail body, then the ring's outer edge (a disc whose
  // coverage ramp ends at its radius), then the rim's outer edge (an exact-area path).
  {
    const int y = int(std::floor(f.cy));  // the row just above the centre
    const double dy = f.cy - y;
    auto dist = [&](int x) { return std::sqrt((x - f.cx) * (x - f.cx) + dy * dy); };
    const uint32_t ring = ColorAsPixel(p.knob->GearOutColor());
    std::vector<double> outerCov, xs;
    const uint32_t body = p.At(int(f.cx + (f.outer + f.K) / 2 + 1), y);

    for (int x = int(f.cx + f.outer) + 2; x >= int(f.cx + f.outer) - 2; --x) {
      outerCov.push_back(std::clamp(Coverage(p.At(x, y), body, ring), 0.0, 1.0));
      xs.push_back(dist(x));
    }
    // Interpolate the crossing in distance.
    double crossing = -1;
    for (size_t i = 1; i < outerCov.size(); ++i)
      if ((outerCov[i - 1] - 0.5) * (outerCov[i] - 0.5) <= 0 && outerCov[i] != outerCov[i - 1]) {
        crossing = xs[i - 1] + (xs[i] - xs[i - 1]) * (outerCov[i - 1] - 0.5) / (outerCov[i - 1] - outerCov[i]);
        break;  // the first one met from outside; the cap's rim lies further in
      }
    const double R = f.outer;
    EXPECT_NEAR(crossing, std::sqrt(R * R - R), 0.25) << ppi << " hover " << hover << " ring outer edge";
  }
}

TEST(WheelPicture, ThePointerAndTheRingLieWhereTheRadiiPutThem) {
  for (int ppi : {96, 144, 192})
    for (bool hover : {false, true}) CheckEdges(ppi, hover);
}

TEST(WheelPicture, ScalingKeepsTheParityOfTheSizeSoTheCentreStaysOnItsSubPixel) {
  struct Case {
    int ppi, width, height;
  } cases[] = {{96, 46, 40}, {120, 58, 50}, {144, 70, 60}, {192, 92, 80}};
  for (const Case& c : cases) {
    TKnobPicture p(c.ppi);
    AsThreshold(p.knob);
    p.Scale();
    EXPECT_EQ(p.knob->Width(), c.width) << c.ppi;
    EXPECT_EQ(p.knob->Height(), c.height) << c.ppi;
    const TWheelGeometry g = p.knob->Geometry();
    EXPECT_EQ(g.CX - std::floor(g.CX), 0.5) << c.ppi;
    EXPECT_EQ(g.CY - std::floor(g.CY), 0.5) << c.ppi;
  }
}

// Fill colour share of the pixel at a radius between the cap and the gauge's edge.
double FillAt(TKnobPicture& p, double angle) {
  const TWheelGeometry g = p.knob->Geometry();
  const double r = (g.RingOuter + g.K) / 2 + 0.5;
  const int x = int(std::lround(g.CX + r * std::cos(angle))), y = int(std::lround(g.CY - r * std::sin(angle)));
  const uint32_t px = p.At(x, y), fill = ColorAsPixel(14529509);
  return 1 - (std::abs(Ch(px, 0) - Ch(fill, 0)) + std::abs(Ch(px, 1) - Ch(fill, 1)) + std::abs(Ch(px, 2) - Ch(fill, 2))) /
                 (3 * 255.0);
}

TEST(WheelPicture, TheCentredGainKnobFillsFromTheTopTowardsItsValue) {
  struct Case {
    int32_t value;
    bool leftLit, rightLit;
  } cases[] = {{0, false, false}, {300, false, true}, {-300, true, false}, {150, false, true}};
  for (const Case& c : cases) {
    TKnobPicture p;
    StyleAsEditorKnob(p.knob);
    p.knob->SetOptions({wwCentered});
    p.knob->SetMin(-300);
    p.knob->SetMax(300);
    p.knob->SetValue(c.value);
    p.Render();
    const double left = FillAt(p, kPi / 2 + 0.4), right = FillAt(p, kPi / 2 - 0.4);
    EXPECT_EQ(left > 0.9, c.leftLit) << c.value << " left " << left;
    EXPECT_EQ(right > 0.9, c.rightLit) << c.value << " right " << right;
    // Far ends stay unfilled unless the value reaches them.
    EXPECT_EQ(FillAt(p, p.knob->AngleOf(0.02)) > 0.9, c.value == -300) << c.value;
    EXPECT_EQ(FillAt(p, p.knob->AngleOf(0.98)) > 0.9, c.value == 300) << c.value;
  }
}

TEST(WheelPicture, AnEndlessRingWithoutGapFillsA27DegreeWedgeAroundThePointer) {
  TKnobPicture p;
  StyleAsEditorKnob(p.knob);
  p.knob->SetStartAngle(kPi / 2);
  p.knob->SetEndAngle(kPi / 2);
  p.knob->SetOptions({wwEndless});
  p.knob->SetMin(0);
  p.knob->SetMax(99);
  p.knob->SetValue(25);
  const TWheelGeometry g = p.knob->Geometry();
  EXPECT_NEAR(g.FillTo - g.FillFrom, 27 * kPi / 180, 1e-6);
  EXPECT_NEAR((g.FillTo + g.FillFrom) / 2, g.P, 1e-9);
  p.Render();
  EXPECT_GT(FillAt(p, g.P + 0.15), 0.9);
  EXPECT_GT(FillAt(p, g.P - 0.15), 0.9);
  EXPECT_LT(FillAt(p, g.P + 0.4), 0.9);
  EXPECT_LT(FillAt(p, g.P - 0.4), 0.9);
}

TEST(WheelPicture, RulerStepsFollowTheBigAndSmallCounts) {
  struct Case {
    int big, small;
    size_t ticks;
    std::vector<size_t> bigAt;
  } cases[] = {
      {0, 0, 0, {}},
      {2, 9, 19, {0, 9, 18}},  // the editor's knobs
      {8, 4, 33, {0, 4, 8, 12, 16, 20, 24, 28, 32}},
      {0, 5, 6, {}},           // small ticks only
      {3, 0, 4, {0, 1, 2, 3}},  // big ticks only
  };
  for (const Case& c : cases) {
    TVectorWheel w(nullptr);
    w.SetRulerBigSteps(c.big);
    w.SetRulerSmallSteps(c.small);
    ASSERT_EQ(w.RulerSteps().size(), c.ticks) << c.big << "/" << c.small;
    std::vector<size_t> big;
    for (size_t i = 0; i < w.RulerSteps().size(); ++i)
      if (w.RulerSteps()[i].Length < 0) big.push_back(i);
    EXPECT_EQ(big, c.bigAt) << c.big << "/" << c.small;
    if (c.ticks) {
      EXPECT_EQ(w.RulerSteps().front().Position, 0.0f);
      EXPECT_EQ(w.RulerSteps().back().Position, 1.0f);
    }
  }
}

TEST(WheelPicture, RulerPausesSnapBigTicksToValuesInsideTheRange) {
  TVectorWheel w(nullptr);
  w.SetMin(0);
  w.SetMax(10);
  w.SetOptions({wwRulerPauses});
  w.SetRulerBigSteps(4);
  w.SetRulerSmallSteps(2);
  EXPECT_EQ(w.Pauses(), (std::vector<int32_t>{2, 5, 8}));  // 2.5 and 7.5 round to even
}

TEST(WheelPicture, ColorSetsRailGearAndCapAndReadsTheCap) {
  TVectorWheel w(nullptr);
  w.SetKnobColor(0x123456);
  EXPECT_EQ(w.RailColor(), 0x123456);
  EXPECT_EQ(w.GearColor() & 0xFFFFFF, 0x123456);
  EXPECT_EQ(uint32_t(w.GearColor()) >> 24, 255u);  // the gear colour carries an opaque alpha
  EXPECT_EQ(w.CapColor(), 0x123456);
  w.SetCapColor(0x654321);
  EXPECT_EQ(w.KnobColor(), 0x654321);
}

TEST(WheelPicture, ReflectionChangesNothingDrawn) {
  TKnobPicture a, b;
  AsThreshold(a.knob);
  AsThreshold(b.knob);
  b.knob->SetVectorOptions(b.knob->VectorOptions() - TVectorWheelOptions{vwReflection});
  a.knob->SetValue(-200);
  b.knob->SetValue(-200);
  TDIB& da = a.Render();
  TDIB& db = b.Render();
  for (int y = 0; y < da.Height(); ++y)
    for (int x = 0; x < da.Width(); ++x) ASSERT_EQ(da.GetPixel(x, y), db.GetPixel(x, y)) << x << "," << y;
}

TEST(WheelPicture, ThePreciseHitTestFollowsTheDiscWidenedByTheHotSides) {
  TVectorWheel w(nullptr);
  AsThreshold(&w);
  w.SetPreciseHitTest(true);
  struct Case {
    int x, y;
    bool hit;
  } cases[] = {
      {22, 19, true},  {23, 0, true},   {23, -1, true},  {23, -2, false},  // top: R' + 1 = 20.5
      {45, 19, true},  {46, 19, true},  {47, 19, false},                  // right: +4 of HotSideX
      {-1, 20, true},  {-2, 20, false}, {45, 39, false}, {2, 2, false},   // corners lie outside the disc
  };
  for (const Case& c : cases)
    EXPECT_EQ(w.Perform(vcl::CM_HITTEST, 0, MAKELPARAM(c.x, c.y)) != 0, c.hit) << c.x << "," << c.y;
  w.SetPreciseHitTest(false);
  EXPECT_NE(w.Perform(vcl::CM_HITTEST, 0, MAKELPARAM(2, 2)), 0);
}

TEST(WheelPicture, PauseMarksReserveTheirRoomEvenWhileHidden) {
  TKnobPicture p;
  AsThreshold(p.knob);
  const TRect bare = p.knob->OutsideRect();
  EXPECT_EQ(bare.Top, 0);
  EXPECT_GT(bare.Bottom, 40 - 1);  // the cap's shadow may reach below
  p.knob->SetPauseStepStyle(VWPS_Dot);
  p.knob->SetOptions({wwPause});
  p.knob->SetDefaultValue(-300);
  const TRect marked = p.knob->OutsideRect();
  // 2 LW + Z (1.5 at 96 ppi for a radius of 20: 0.1 R = 2 capped at 5) rounded: 4.
  EXPECT_EQ(marked.Left, -4);
  EXPECT_EQ(marked.Top, -4);
  EXPECT_EQ(marked.Right, 46 + 4);
  EXPECT_EQ(p.knob->PauseMarksShown(), 2);
}

// ---- The catalogue against reference pictures ----

std::wstring WinPath(const std::string& unix) {
  std::wstring w = L"Z:";
  for (char c : unix) w += c == '/' ? L'\\' : wchar_t(c);
  return w;
}

struct TStyleCase {
  std::string name;
  void (*setup)(TVectorWheel* w, int index);
  int count;
};

void BaseStyle(TVectorWheel* w) {
  StyleAsEditorKnob(w);
  w->SetBounds(0, 0, 48, 48);
  w->SetMin(0);
  w->SetMax(100);
  w->SetValue(70);
  w->SetFillColor(0x30A0F0);
  w->SetFillPressedColor(0x60D0FF);
}

const TStyleCase kStyles[] = {
    {"cap", [](TVectorWheel* w, int i) { w->SetCapStyle(TVectorWheelCapStyle(i)); }, kCapStyleCount},
    {"pointer", [](TVectorWheel* w, int i) { w->SetPointerStyle(TVectorWheelPointerStyle(i)); }, kPointerStyleCount},
    {"rail", [](TVectorWheel* w, int i) {
       w->SetRailStyle(TVectorWheelRailStyle(i));
       w->SetVectorOptions({vwFillRuler});
     }, kRailStyleCount},
    {"gear", [](TVectorWheel* w, int i) {
       // Three shapes, each with four textures, at rest and under full effect.
       w->SetGearStyle(TVectorWheelGearStyle(1 + i % 3));
       w->SetGearTexture(TVectorWheelGearTexture(i / 3));
       w->SetGearSize(0.9f);
       w->SetCapSize(0.7f);
       w->SetDentSize(0.2f);
       w->SetCapStyle(VWC_SoftBump);
     }, 3 * kGearTextureCount},
    {"pause", [](TVectorWheel* w, int i) {
       w->SetPauseStepStyle(TVectorWheelPauseStepStyle(VWPS_Dot + i));
       w->SetOptions({wwRulerPauses});
       w->SetRulerBigSteps(4);
       w->SetRulerSmallSteps(1);
       w->SetValue(50);
     }, 4},
};

// Renders style Index of a family at rest (left) and under full effect (right).
void RenderStyle(const TStyleCase& s, int index, TDIB& out) {
  TDIB halves[2];
  int w = 0, h = 0;
  for (int fx = 0; fx < 2; ++fx) {
    TKnobPicture p;
    BaseStyle(p.knob);
    s.setup(p.knob, index);
    p.knob->UpdateOutsideRect();
    p.Effect(fx == 1);
    TDIB& d = p.Render();
    halves[fx].SetSize(d.Width(), d.Height(), 32);
    d.DrawOn(halves[fx], 0, 0, {0, 0, d.Width(), d.Height()});
    w = d.Width(), h = d.Height();
  }
  out.SetSize(2 * w, h, 32);
  halves[0].DrawOn(out, 0, 0, {0, 0, w, h});
  halves[1].DrawOn(out, w, 0, {0, 0, w, h});
}

TEST(WheelPicture, EveryStyleOfTheCatalogueDrawsItsReferencePicture) {
  const std::string refDir = std::string(VANTOR_TEST_DATA) + "/toolkit/knobs/";
  const bool update = std::getenv("VANTOR_UPDATE_PICTURES") != nullptr;
  CreateDirectoryW(WinPath(std::string(VANTOR_BIN_DIR) + "/knob-diffs").c_str(), nullptr);
  int compared = 0;
  for (const TStyleCase& s : kStyles) {
    for (int i = 0; i < s.count; ++i) {
      const std::string name = s.name + "-" + std::to_string(i);
      TDIB pic;
      RenderStyle(s, i, pic);
      const std::wstring ref = WinPath(refDir + name + ".png");
      if (update) {
        pic.SaveAsPNG(ref);
        continue;
      }
      TDIB want;
      try {
        want.LoadFromFile(ref);
      } catch (...) {
        ADD_FAILURE() << "no reference picture " << name << ".png (VANTOR_UPDATE_PICTURES=1 writes them)";
        continue;
      }
      ++compared;
      bool same = want.Width() == pic.Width() && want.Height() == pic.Height();
      int worst = 0;
      TDIB diff(pic.Width(), pic.Height(), 32);
      if (same) {
        for (int y = 0; y < pic.Height(); ++y)
          for (int x = 0; x < pic.Width(); ++x) {
            const uint32_t a = pic.GetPixel(x, y), b = want.GetPixel(x, y);
            int d = 0;
            for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(Ch(a, k) - Ch(b, k)));  // the files keep no alpha
            worst = std::max(worst, d);
            const int v = std::min(255, d * 8);
            diff.SetPixel(x, y, 0xFF000000u | (uint32_t(v) << 16) | (uint32_t(v / 2) << 8));
          }
        same = worst <= 2;  // rounding of the float paths, no more
      }
      if (!same) {
        const std::string out = std::string(VANTOR_BIN_DIR) + "/knob-diffs/" + name;
        pic.SaveAsPNG(WinPath(out + "-got.png"));
        if (want.Width() == pic.Width() && want.Height() == pic.Height()) diff.SaveAsPNG(WinPath(out + "-diff.png"));
        ADD_FAILURE() << name << " differs from its reference (largest channel difference " << worst
                      << "); see " << out << "-diff.png";
      }
    }
  }
  if (!update) {
    EXPECT_GT(compared, 0);
  }
}

// ---- Kept parts of the drawing ----

// Paints of one knob at several values, each onto the same noise (every byte random, so
// that any blend that differs shows), at two places of a larger bitmap and with the clip
// whole or cut; with the draw cache on, the first paint keeps the groups and the later
// ones replay them.
std::vector<TDIB*> PaintsOnNoise(TVectorWheel* knob, const std::vector<int32_t>& values) {
  std::vector<TDIB*> out;
  const TRect o = knob->OutsideRect();
  const struct {
    int x, y;
    bool cut;
  } places[] = {{-o.Left, -o.Top, false}, {7 - o.Left, 3 - o.Top, false}, {5 - o.Left, 9 - o.Top, true}};
  for (int32_t v : values)
    for (const auto& at : places) {
      knob->SetValue(v);
      auto* dib = new TDIB(o.Width() + 16, o.Height() + 16, 32);
      uint32_t seed = 12345;
      for (int y = 0; y < dib->Height(); ++y)
        for (int x = 0; x < dib->Width(); ++x) {
          seed = seed * 1664525u + 1013904223u;
          std::memcpy(dib->PixelAddress(x, y), &seed, 4);
        }
      if (at.cut) dib->SetClipRect({at.x + o.Left + 3, at.y + o.Top + 5, at.x + o.Right - 6, at.y + o.Bottom - 2}, 1);
      PaintControlToDIB(knob, *dib, at.x, at.y);
      out.push_back(dib);
    }
  return out;
}

TEST(WheelPicture, KeptPartsOfTheDrawingGiveTheSameBytesAsDrawingEverything) {
  struct TCase {
    std::string name;
    int ppi;
    std::function<void(TVectorWheel*)> setup;
  };
  std::vector<TCase> cases;
  for (int ppi : {96, 144, 192})
    cases.push_back({"threshold@" + std::to_string(ppi), ppi, [](TVectorWheel* w) { AsThreshold(w); }});
  for (const TStyleCase& s : kStyles)
    for (int i = 0; i < s.count; ++i)
      cases.push_back({s.name + "-" + std::to_string(i), 96, [&s, i](TVectorWheel* w) {
                         BaseStyle(w);
                         s.setup(w, i);
                       }});
  for (const TCase& c : cases)
    for (float fx : {0.0f, 1.0f}) {
      TKnobPicture p(c.ppi);
      c.setup(p.knob);
      p.Scale();
      p.knob->UpdateOutsideRect();
      p.Effect(fx == 1);
      const int32_t lo = p.knob->Min(), hi = p.knob->Max();
      const std::vector<int32_t> values{lo + (hi - lo) / 3, hi, lo, lo + (hi - lo) * 3 / 4};
      SetWheelDrawCache(false);
      const std::vector<TDIB*> direct = PaintsOnNoise(p.knob, values);
      SetWheelDrawCache(true);
      const std::vector<TDIB*> kept = PaintsOnNoise(p.knob, values);
      for (size_t k = 0; k < direct.size(); ++k) {
        int differing = 0;
        for (int y = 0; y < direct[k]->Height(); ++y)
          differing += std::memcmp(direct[k]->PixelAddress(0, y), kept[k]->PixelAddress(0, y),
                                   4 * size_t(direct[k]->Width())) != 0;
        EXPECT_EQ(differing, 0) << c.name << (fx ? " hovered" : " at rest") << ", paint " << k << ": rows differ";
        delete direct[k];
        delete kept[k];
      }
    }
  EXPECT_TRUE(WheelDrawCache());
}

TEST(WheelPicture, TheDrawCacheStaysBoundedAndAHugeKnobStillDrawsItsBytes) {
  SetWheelDrawCache(true);
  for (int size = 20; size <= 260; size += 8) {
    TKnobPicture p(192);
    AsThreshold(p.knob);
    p.knob->SetBounds(0, 0, size, size);
    p.Render();
    EXPECT_LE(WheelDrawCacheBytes(), 512u << 10) << size;
  }
  EXPECT_GT(WheelDrawCacheBytes(), 0u);
  // Its groups are too large to keep: drawn directly, the same bytes either way.
  TKnobPicture p;
  AsThreshold(p.knob);
  p.knob->SetBounds(0, 0, 400, 380);
  p.knob->SetValue(-150);
  const std::vector<TDIB*> kept = PaintsOnNoise(p.knob, {-150});
  SetWheelDrawCache(false);
  const std::vector<TDIB*> direct = PaintsOnNoise(p.knob, {-150});
  SetWheelDrawCache(true);
  for (size_t k = 0; k < direct.size(); ++k) {
    for (int y = 0; y < direct[k]->Height(); ++y)
      ASSERT_EQ(std::memcmp(direct[k]->PixelAddress(0, y), kept[k]->PixelAddress(0, y), 4 * size_t(direct[k]->Width())),
                0)
          << "paint " << k << ", row " << y;
    delete direct[k];
    delete kept[k];
  }
}

}  // namespace

namespace {

// The editor's knob as its form file holds it.
const char kEditorKnobText[] =
    "object GainWheel: TVectorWheel\n"
    "  Left = 337\n  Top = 8\n  Width = 46\n  Height = 40\n"
    "  Tag = 2\n"
    "  Min = -300\n  Max = 300\n  Value = 120\n  DefaultValue = 0\n"
    "  Options = [wwCentered, wwSmoothing]\n"
    "  HotSideX = 4\n  MoveSpeed = 20\n  SlowMotionDiv = 4\n"
    "  VectorOptions = [vwReflection, vwSnapRuler, vwSnapHandle, vwFillRail]\n"
    "  RulerBigSteps = 2\n  RulerSmallSteps = 9\n"
    "  RailColor = 5328454\n  RailRingColor = clNone\n"
    "  StartAngle = 4.263589859008789\n  EndAngle = 5.161188125610352\n"
    "  PauseStepStyle = VWPS_None\n  CapStyle = VWC_Bevelled\n  PointerStyle = VWP_LongLine\n"
    "  FillColor = 14529509\n  FillPressedColor = 14529509\n  GearColor = -11712449\n  CapColor = 5064767\n"
    "  GearSize = 0.8\n  CapSize = 1.0\n  GearShadowSize = 0.1\n  CapShadowSize = 0.2\n  DentSize = 0.1\n"
    "  FXWhen = FX_OnOver\n"
    "end\n";

TEST(WheelForm, TheEditorsKnobReadsFromItsFormText) {
  TVectorWheel w(nullptr);
  vcl::ReadComponentText(kEditorKnobText, &w);
  EXPECT_EQ(w.Min(), -300);
  EXPECT_EQ(w.Max(), 300);
  EXPECT_EQ(w.Value(), 120);
  EXPECT_EQ(w.DefaultValue(), 0);
  EXPECT_EQ(w.Options(), (TWheelOptions{wwCentered, wwSmoothing}));
  EXPECT_EQ(w.MoveSpeed(), 20);
  EXPECT_EQ(w.HotSideX(), 4);
  EXPECT_EQ(w.RulerSteps().size(), 19u);
  EXPECT_EQ(w.CapStyle(), VWC_Bevelled);
  EXPECT_EQ(w.PointerStyle(), VWP_LongLine);
  EXPECT_EQ(w.PauseStepStyle(), VWPS_None);
  EXPECT_EQ(w.FXWhen(), FX_OnOver);
  EXPECT_EQ(w.GearColor() & 0xFFFFFF, 5064767);
  EXPECT_FLOAT_EQ(w.GearSize(), 0.8f);
  EXPECT_FLOAT_EQ(w.StartAngle(), 4.263589859008789f);
  EXPECT_DOUBLE_EQ(w.DisplayPosition(), 420 / 600.0);  // loading shows the value at once
}

TEST(WheelForm, AFreshKnobWritesItsAnglesAndNoDefaults) {
  TVectorWheel w(nullptr);
  w.SetName(L"Knob");
  const std::string text = vcl::WriteComponentText(&w);
  EXPECT_NE(text.find("StartAngle"), std::string::npos) << text;
  EXPECT_NE(text.find("EndAngle"), std::string::npos) << text;
  EXPECT_NE(text.find("Max = 65536"), std::string::npos) << text;
  for (const char* absent : {"\n  CapStyle", "\n  PointerStyle", "\n  RailStyle", "\n  Options", "\n  FXWhen",
                             "\n  DentCount", "\n  Color =", "\n  RailRingColor", "\n  CapPressedColor"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
  // Read back, it is the same knob.
  TVectorWheel again(nullptr);
  vcl::ReadComponentText(text, &again);
  EXPECT_FLOAT_EQ(again.StartAngle(), w.StartAngle());
  EXPECT_EQ(again.Max(), 65536);
}

}  // namespace

namespace {

// The spread of one channel over points of a circle around the knob's centre, across
// the upper half (inside the sweep, where a full fill lies behind everything alike).
int SpreadOnCircle(TKnobPicture& p, double r) {
  const TWheelGeometry g = p.knob->Geometry();
  int lo = 255, hi = 0;
  for (int i = 0; i <= 48; ++i) {
    const double a = 0.2 + (kPi - 0.4) * i / 48;
    const uint32_t px = p.At(int(std::lround(g.CX + r * std::cos(a))), int(std::lround(g.CY - r * std::sin(a))));
    lo = std::min(lo, Ch(px, 1));
    hi = std::max(hi, Ch(px, 1));
  }
  return hi - lo;
}

TEST(WheelPicture, CogAndDentedGearsAreRoundAtRestAndGrowTeethWithTheEffectWhileSmoothOnesAlwaysWave) {
  struct Case {
    TVectorWheelGearStyle style;
    bool restRound, effectRound;
  } cases[] = {{VWG_Cog, true, false}, {VWG_Dented, true, false}, {VWG_Smooth, false, false}};
  for (const Case& c : cases) {
    for (bool effect : {false, true}) {
      TKnobPicture p;
      StyleAsEditorKnob(p.knob);
      p.knob->SetBounds(0, 0, 64, 64);
      p.knob->SetMin(0);
      p.knob->SetMax(100);
      p.knob->SetValue(100);  // the fill lies behind the whole sweep
      p.knob->SetGearStyle(c.style);
      p.knob->SetGearTexture(VWGT_Plain);  // one flat colour: only the outline varies
      p.knob->SetGearSize(0.9f);
      p.knob->SetDentSize(0.3f);
      p.knob->SetGearShadowSize(0);
      p.knob->SetCapSize(0.6f);
      p.knob->SetDentCount(8);
      p.Effect(effect);
      p.Render();
      // Just inside the gear radius: the outline of a round gear, teeth and gaps otherwise.
      const int spread = SpreadOnCircle(p, p.knob->Geometry().Rg - 2.5);
      const bool round = spread <= 24;
      EXPECT_EQ(round, effect ? c.effectRound : c.restRound)
          << "gear " << int(c.style) << (effect ? " under the effect" : " at rest") << ": spread " << spread;
    }
  }
}

TEST(WheelPicture, APauseMarkAtTheValueTakesTheFillColourAndNoneDoesWhenShownDisabled) {
  for (bool disabled : {false, true}) {
    TKnobPicture p;
    StyleAsEditorKnob(p.knob);
    p.knob->SetMin(0);
    p.knob->SetMax(100);
    p.knob->SetPauseStepStyle(VWPS_Dot);
    p.knob->SetOptions(disabled ? TWheelOptions{wwPause, wwShowDisabled} : TWheelOptions{wwPause});
    p.knob->SetDefaultValue(50);
    p.knob->SetPauses({25, 50});
    p.knob->SetValue(50);
    p.Render();
    const TWheelGeometry g = p.knob->Geometry();
    // A dot of size Z = 0.1 R = 2 centred Z / 2 outside R + 2 LW; the best covered of the
    // four pixels around its centre tells its colour.
    auto mark = [&](int value, vcl::TColor color) {
      const double a = p.knob->AngleOf(value / 100.0), r = g.R + 2 + 1.0;
      const double x = g.CX + r * std::cos(a), y = g.CY - r * std::sin(a);
      double best = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx)
          best = std::max(best, Coverage(p.At(int(std::floor(x)) + dx, int(std::floor(y)) + dy), kBevel,
                                         ColorAsPixel(color)));
      return best;
    };
    const vcl::TColor fill = 14529509, shade = p.knob->GearOutColor();  // the rail shade
    EXPECT_EQ(mark(50, fill) > 0.4, !disabled) << "disabled " << disabled << ": " << mark(50, fill);
    EXPECT_EQ(mark(50, shade) > 0.4, disabled) << "disabled " << disabled << ": " << mark(50, shade);
    EXPECT_GT(mark(25, shade), 0.4) << "disabled " << disabled;
    EXPECT_LT(mark(25, fill), 0.2) << "disabled " << disabled;
  }
}

}  // namespace

namespace {

TEST(WheelPicture, CapStylesThatChangeThePointersSpanChangeIt) {
  // The editor's knob at 96 ppi: Rc 15, Ri 13.258, E 1.4, LW 1.
  const double Rc = 15, Ri = 15 + 0.125 - 1.0 / 6 - 1 - 0.7, ro = Ri + 0.7 + 0.5;
  struct Case {
    TVectorWheelCapStyle cap;
    double from, to;
  } cases[] = {
      {VWC_Bevelled, 0.31 * 14, Ri},
      {VWC_Nothing, 0, Rc + 5.0 / 6},
      {VWC_GearOutline, 0, Rc + 5.0 / 6},
      {VWC_Chrome2, 0, ro - std::nearbyint(0.5 + 2) - 0.5},  // t = max(0.06 Rc, 2 LW) = 2
      {VWC_Chrome5, 0, ro - std::nearbyint(0.5 + 2) - 0.5},
      {VWC_ColorRing, 0, ro - 4.0 / 3 - 0.5 - 1},
      {VWC_BevelledDezor, 0.71 * 14, Ri},
      {VWC_SoftBump, 0, Ri},
  };
  for (const Case& c : cases) {
    TKnobPicture p;
    AsThreshold(p.knob);
    p.knob->SetCapStyle(c.cap);
    const TWheelGeometry g = p.knob->Geometry();
    EXPECT_NEAR(g.SpanFrom, c.from, 1e-9) << CapStyleInfo.Names[c.cap];
    EXPECT_NEAR(g.SpanTo, c.to, 1e-9) << CapStyleInfo.Names[c.cap];
  }
}

}  // namespace

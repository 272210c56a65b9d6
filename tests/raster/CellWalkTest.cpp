// The cell walk against a plain reference cut: every edge cut at each row boundary, then
// at each column boundary inside the row, every crossing point computed directly from the
// canonical end points (no stepping), the cells summed in a map. The rasterizer's walks -
// stepped boundaries, 32-bit arithmetic, division through tables, cuts without branches
// - must give exactly the coverage this reference gives, on every sweep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "companions/rasterizer/RasterCore.h"

using namespace vantor::raster;

namespace {

constexpr int32_t kOne = CellRasterizer::kOne;
constexpr int kShift = CellRasterizer::kShift;

using Contour = std::vector<int32_t>;  // x, y pairs in sub-pixel units, closed implicitly

// floor(a / b) for b > 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

struct ReferenceCells {
  std::map<std::pair<int, int>, std::pair<int64_t, int64_t>> cells;  // (row, column) -> (cover, area)

  void Add(int ey, int ex, int64_t cover, int64_t area) {
    auto& c = cells[{ey, ex}];
    c.first += cover;
    c.second += area;
  }

  // A piece inside row ey, fy local to the row, fy1 <= fy2, x absolute.
  void Piece(int ey, int64_t x1, int64_t fy1, int64_t x2, int64_t fy2, int sign) {
    const int64_t dy = fy2 - fy1;
    if (dy == 0) return;
    const int64_t ex1 = FloorDiv(x1, kOne), ex2 = FloorDiv(x2, kOne);
    const int64_t adx = x2 > x1 ? x2 - x1 : x1 - x2;
    // Cell ex from x entering at xa (height ya) to xb (height yb).
    int64_t xa = x1, ya = fy1;
    int64_t ex = ex1;
    const int step = x2 > x1 ? 1 : -1;
    while (ex != ex2) {
      const int64_t bound = step > 0 ? (ex + 1) * kOne : ex * kOne;
      const int64_t run = step > 0 ? bound - x1 : x1 - bound;
      const int64_t yb = fy1 + (dy * run + adx / 2) / adx;
      if (yb != ya) Add(ey, static_cast<int>(ex), sign * (yb - ya), sign * (yb - ya) * ((xa - ex * kOne) + (bound - ex * kOne)));
      xa = bound;
      ya = yb;
      ex += step;
    }
    if (fy2 != ya) Add(ey, static_cast<int>(ex), sign * (fy2 - ya), sign * (fy2 - ya) * ((xa - ex * kOne) + (x2 - ex * kOne)));
  }

  void Line(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    if (y1 == y2) return;
    int sign = 1;
    if (y1 > y2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
      sign = -1;
    }
    const int64_t adx = x2 > x1 ? x2 - x1 : x1 - x2, dy = y2 - y1;
    auto xAt = [&](int64_t y) {
      if (y == y1) return x1;
      if (y == y2) return x2;
      const int64_t q = (adx * (y - y1) + dy / 2) / dy;  // halves away from zero
      return x2 > x1 ? x1 + q : x1 - q;
    };
    for (int64_t ey = FloorDiv(y1, kOne); ey * kOne < y2; ++ey) {
      const int64_t ya = std::max(y1, ey * kOne), yb = std::min(y2, (ey + 1) * kOne);
      Piece(static_cast<int>(ey), xAt(ya), ya - ey * kOne, xAt(yb), yb - ey * kOne, sign);
    }
  }
};

// Coverage (0..255) of a raw area value, 2 x kOne x kOne for a full pixel.
int Coverage(int64_t raw, FillRule rule) {
  constexpr int64_t full = int64_t{1} << (2 * kShift + 1);
  int64_t a = raw < 0 ? -raw : raw;
  if (rule == FillRule::EvenOdd) {
    a &= 2 * full - 1;
    if (a > full) a = 2 * full - a;
  } else if (a >= full) {
    return 255;
  }
  return static_cast<int>((a * 255 + full / 2) >> (2 * kShift + 1));
}

struct Canvas {
  int width, height;
  std::vector<uint8_t> px;
  Canvas(int w, int h) : width(w), height(h), px(static_cast<size_t>(w) * h, 0) {}
  uint8_t& At(int x, int y) { return px[static_cast<size_t>(y) * width + x]; }
};

// `copies`: every contour counted that many times (the cells' sums wrap at 32 bits, as the
// rasterizer's do).
Canvas Reference(const std::vector<Contour>& contours, FillRule rule, int width, int height, int copies) {
  ReferenceCells ref;
  for (const Contour& c : contours) {
    const size_t n = c.size() / 2;
    for (size_t i = 0; i < n; ++i) {
      const size_t j = (i + 1) % n;
      ref.Line(c[2 * i], c[2 * i + 1], c[2 * j], c[2 * j + 1]);
    }
  }
  Canvas out(width, height);
  int row = -1, x = 0;
  int64_t acc = 0;
  auto solidTo = [&](int end) {
    for (; x < end; ++x) out.At(x, row) = static_cast<uint8_t>(Coverage(acc << (kShift + 1), rule));
  };
  for (const auto& [at, cell] : ref.cells) {
    if (at.first != row) {
      if (row >= 0) solidTo(width);
      row = at.first;
      x = 0;
      acc = 0;
    }
    solidTo(at.second);
    const int64_t cover = static_cast<int32_t>(static_cast<uint32_t>(cell.first * copies));
    const int64_t area = static_cast<int32_t>(static_cast<uint32_t>(cell.second * copies));
    out.At(at.second, row) = static_cast<uint8_t>(Coverage(((acc + cover) << (kShift + 1)) - area, rule));
    acc += cover;
    x = at.second + 1;
  }
  if (row >= 0) solidTo(width);
  return out;
}

// The rasterizer's three sweeps: stored edges in bands, the whole shape's spans and its runs.
std::vector<Canvas> Swept(const std::vector<Contour>& contours, FillRule rule, int width, int height, int copies) {
  std::vector<Canvas> out(3, Canvas(width, height));
  CellRasterizer c;
  c.SetClipBox(0, 0, width, height);
  std::vector<int32_t> xy;
  std::vector<uint32_t> ends;
  for (const Contour& p : contours)
    for (int copy = 0; copy < copies; ++copy) {
      const size_t n = p.size() / 2;
      for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        c.AddLineSub(p[2 * i], p[2 * i + 1], p[2 * j], p[2 * j + 1]);
      }
      xy.insert(xy.end(), p.begin(), p.end());
      ends.push_back(static_cast<uint32_t>(xy.size() / 2));
    }
  auto into = [](Canvas& m) {
    return [&m](int y, const CoverSpan* s, int n) {
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < s[i].len; ++k) m.At(s[i].x + k, y) = s[i].covers ? s[i].covers[k] : s[i].cover;
    };
  };
  c.Sweep(rule, into(out[0]));
  c.Reset();
  c.SweepPolygonsSub(xy.data(), ends.data(), ends.size(), rule, into(out[1]));
  struct Sink {
    Canvas& m;
    void Box(int, int, int, int) {}
    void Covers(int y, int x, int len, const uint8_t* covers) {
      for (int k = 0; k < len; ++k) m.At(x + k, y) = covers[k];
    }
    void Covers4(int y, int x, int len, uint32_t four) {
      for (int k = 0; k < len; ++k) m.At(x + k, y) = static_cast<uint8_t>(four >> (8 * k));
    }
    void Fill(int y, int x, int len, int cover) {
      for (int k = 0; k < len; ++k) m.At(x + k, y) = static_cast<uint8_t>(cover);
    }
  } sink{out[2]};
  c.SweepPolygonsSubRuns(xy.data(), ends.data(), ends.size(), rule, sink);
  return out;
}

// With copies > 1 the even-odd coverage of the piled-up copies magnifies the area of every
// cell `copies` times, so that a crossing point off by one sub-pixel shows in the bytes.
void ExpectReferenceCoverage(const std::vector<Contour>& contours, int width, int height, const char* what,
                             int copies = 1) {
  for (FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
    if (copies > 1 && rule == FillRule::NonZero) continue;
    const Canvas want = Reference(contours, rule, width, height, copies);
    const std::vector<Canvas> got = Swept(contours, rule, width, height, copies);
    static const char* const kWays[] = {"stored edges", "whole-shape spans", "whole-shape runs"};
    for (int way = 0; way < 3; ++way)
      for (size_t i = 0; i < want.px.size(); ++i)
        ASSERT_EQ(got[way].px[i], want.px[i]) << what << ", " << kWays[way] << ", pixel " << i % width << ","
                                              << i / width;
  }
}

// A random walk of steps of the given kind (sub-pixel units), inside [margin, size - margin].
Contour Walk(std::mt19937& rng, int steps, int width, int height, int kind) {
  auto uniform = [&](int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(rng() % static_cast<uint32_t>(hi - lo + 1));
  };
  const int32_t maxX = (width - 2) * kOne, maxY = (height - 2) * kOne;
  int32_t x = uniform(2 * kOne, maxX), y = uniform(2 * kOne, maxY);
  Contour c;
  for (int i = 0; i < steps; ++i) {
    c.push_back(x);
    c.push_back(y);
    int32_t dx = 0, dy = 0;
    switch (kind == 7 ? static_cast<int>(rng() % 7) : kind) {
      case 0:  // about a ring's flattened step: a pixel or three
        dx = uniform(-3 * kOne, 3 * kOne);
        dy = uniform(-3 * kOne, 3 * kOne);
        break;
      case 1:  // a stroke's side: up to a dozen pixels
        dx = uniform(-12 * kOne, 12 * kOne);
        dy = uniform(-12 * kOne, 12 * kOne);
        break;
      case 2: {  // about two pixels across per row: pieces near 2^11 sub-pixels wide
        dy = uniform(-8 * kOne, 8 * kOne);
        const int32_t w = 2 * dy + uniform(-4, 4) * (rng() % 2 ? 1 : 64);
        dx = rng() % 2 ? w : -w;
        break;
      }
      case 3:  // onto pixel boundaries, exactly one pixel or a few rows
        x = (x / kOne + uniform(-1, 1)) * kOne;
        dy = uniform(-3, 3) * kOne;
        dx = uniform(-1, 1) * kOne;
        break;
      case 4:  // long sides
        dx = uniform(-120 * kOne, 120 * kOne);
        dy = uniform(-120 * kOne, 120 * kOne);
        break;
      case 5:  // tiny
        dx = uniform(-40, 40);
        dy = uniform(-40, 40);
        break;
      default:  // from near a row boundary, a few rows down or up at a small slope: boundaries
                // that fall on whole sub-pixels, or exactly half way between two
        y = (y / kOne) * kOne + uniform(-2, 2);
        dy = (rng() % 2 ? 1 : -1) * (uniform(1, 6) * kOne + uniform(-2, 2));
        dx = rng() % 2 ? uniform(-12, 12) : uniform(-6, 6) * kOne / 2 + uniform(-3, 3);
        break;
    }
    x = std::clamp(x + dx, 2 * kOne, maxX);
    y = std::clamp(y + dy, 2 * kOne, maxY);
  }
  return c;
}

TEST(CellWalk, EveryEdgeIsCutAsTheReferenceCutsIt) {
  std::mt19937 rng(23);
  for (int kind = 0; kind <= 7; ++kind)
    for (int round = 0; round < 6; ++round) {
      std::vector<Contour> contours;
      for (int k = 0; k < 1 + round % 3; ++k) contours.push_back(Walk(rng, 20 + static_cast<int>(rng() % 120), 200, 150, kind));
      ExpectReferenceCoverage(contours, 200, 150, ("kind " + std::to_string(kind) + " round " + std::to_string(round)).c_str());
    }
}

// A closed curve of sides 1.5 to 3.5 pixels long turning slowly, as a large ellipse is
// flattened: sides of one to three rows crossing up to four columns, at every slope.
Contour Curve(std::mt19937& rng, double cx, double cy, double rx, double ry) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Contour c;
  const double start = 6.283185307179586 * unit(rng);
  for (double t = 0; t < 6.283185307179586;) {
    c.push_back(static_cast<int32_t>((cx + rx * std::cos(start + t)) * kOne));
    c.push_back(static_cast<int32_t>((cy + ry * std::sin(start + t)) * kOne));
    t += (1.5 + 2.0 * unit(rng)) / std::max(rx, ry);
  }
  return c;
}

TEST(CellWalk, CurvesOfSidesAFewPixelsLongAreCutAsTheReferenceCutsThem) {
  // Shapes whose sides are mostly of one to three rows and a few columns go through the
  // medium cut in vector lanes where the processor has it; the sides it leaves (the long
  // closing side of a spiral) through the others.
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int round = 0; round < 12; ++round) {
    std::vector<Contour> contours;
    const double rx = 30 + 60 * unit(rng), ry = 20 + 50 * unit(rng);
    contours.push_back(Curve(rng, 100 + 5 * unit(rng), 75 + 5 * unit(rng), rx, ry));
    contours.push_back(Curve(rng, 100 + 5 * unit(rng), 75 + 5 * unit(rng), 0.8 * rx, 0.7 * ry));
    if (round % 3 == 2) {  // a spiral: its closing side is long
      Contour& c = contours.back();
      for (size_t i = 0; i < c.size(); i += 2) {
        const double f = 0.6 + 0.4 * static_cast<double>(i) / static_cast<double>(c.size());
        c[i] = static_cast<int32_t>(100 * kOne + (c[i] - 100 * kOne) * f);
        c[i + 1] = static_cast<int32_t>(75 * kOne + (c[i + 1] - 75 * kOne) * f);
      }
    }
    ExpectReferenceCoverage(contours, 200, 150, ("curve round " + std::to_string(round)).c_str(), round % 2 ? 301 : 1);
  }
}

TEST(CellWalk, TallWideAndNearlyFlatEdgesAreCutAsTheReferenceCutsThem) {
  // Sides hundreds of rows high (the banded sweep enters them part way down), sides of
  // almost no slope crossing a dozen columns per row, and a shape wider than 2048 pixels
  // (whose rows keep their extent).
  const int32_t o = kOne;
  ExpectReferenceCoverage({{3 * o + 17, 2 * o + 5, 190 * o + 3, 600 * o + 999, 40 * o + 512, 601 * o},
                           {100 * o, 3 * o + 1, 101 * o + 7, 598 * o + 3, 99 * o + 2, 300 * o + 511}},
                          200, 610, "tall");
  ExpectReferenceCoverage({{2 * o + 100, 5 * o + 7, 190 * o + 33, 7 * o + 1000, 180 * o, 12 * o + 3},
                           {10 * o, 20 * o, 150 * o + 1, 20 * o + 1, 10 * o + 1023, 21 * o + 512}},
                          200, 30, "flat");
  std::mt19937 rng(5);
  std::vector<Contour> wide = {Walk(rng, 40, 2200, 40, 1)};
  wide.push_back({5 * o + 3, 3 * o + 200, 2190 * o + 7, 30 * o + 1, 2100 * o, 36 * o + 900, 6 * o, 9 * o});
  ExpectReferenceCoverage(wide, 2200, 40, "wide");
}

TEST(CellWalk, EdgesEnteringABandPartWayAreCutAsTheReferenceCutsThem) {
  // Two specks make the stored edges' grid 2047 columns wide, so that its bands are eight
  // rows high: most walks' sides then enter or leave a band part way, at boundaries that
  // often fall on whole sub-pixels.
  const int32_t o = kOne;
  std::mt19937 rng(8);
  for (int kind : {7, 1, 0}) {
    std::vector<Contour> contours = {{1 * o, 10 * o, 2 * o, 10 * o, 1 * o + 512, 11 * o},
                                     {2046 * o, 50 * o, 2047 * o + 512, 50 * o, 2047 * o, 51 * o}};
    for (int k = 0; k < 3; ++k) {
      Contour c = Walk(rng, 150, 120, 64, kind);
      for (size_t i = 0; i < c.size(); i += 2) c[i] += 900 * o;
      contours.push_back(c);
    }
    ExpectReferenceCoverage(contours, 2050, 64, ("bands, kind " + std::to_string(kind)).c_str());
  }
}

TEST(CellWalk, BoundariesHalfWayBetweenSubPixelsAreRoundedAsTheReferenceRoundsThem) {
  // Sides from row 7 across the boundary of rows 8 (where the stored edges' eight-row bands
  // meet) whose x at the boundary, or at the one below, falls exactly half way between two
  // sub-pixels or one part in 2 dy below it: the cases a rounding off by one gets wrong.
  // Piled up 301 times, each cell's area counts enough to show a point off by one.
  const int32_t o = kOne;
  std::mt19937 rng(9);
  std::vector<Contour> contours = {{1 * o, 0, 2 * o, 0, 1 * o + 512, 1 * o},  // the bands start at row 0
                                   {2046 * o, 30 * o, 2047 * o + 512, 30 * o, 2047 * o, 31 * o}};
  for (int i = 0; i < 600; ++i) {
    const int32_t a = 1 + static_cast<int32_t>(rng() % 1023), rows = static_cast<int32_t>(rng() % 3);
    const int32_t dy = a + rows * o + 1 + static_cast<int32_t>(rng() % 1023);
    const int32_t t = a + (rows > 0 && rng() % 2 ? o : 0);  // the boundary looked at
    const bool below = rng() % 2;
    int32_t adx = 0;
    for (int32_t k = 1 + static_cast<int32_t>(rng() % 1500); k < 4000 && adx == 0; ++k) {
      const int64_t r = (int64_t{k} * t + dy / 2) % dy;
      if (r == (below ? dy - 1 : 0)) adx = k;
    }
    if (adx == 0) continue;
    const int32_t x = (20 + static_cast<int32_t>(rng() % 2000)) * o + static_cast<int32_t>(rng() % o), y = 8 * o - a;
    const int32_t dir = rng() % 2 ? 1 : -1;
    contours.push_back({x, y, x + dir * adx, y + dy, x + dir * adx + 3 * o, y + dy});
  }
  ExpectReferenceCoverage(contours, 2050, 40, "half way", 301);
}

}  // namespace

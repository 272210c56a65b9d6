// RasterCore: the exact-area coverage rasterizer at the heart of all vector drawing.
//
// A shape is fed as one or more contours of lines and curves (float pixel coordinates,
// or 24.8 fixed point); the rasterizer turns every line into cells - one per pixel the
// line passes through - each holding the signed height the line covers in that pixel
// ("cover") and twice the signed area between the line and the pixel's left edge
// ("area"). A sweep then walks each row left to right: the running sum of covers is the
// winding of everything to the left, so a pixel's coverage is exact:
//     coverage = (running cover + cell cover) - area / (2 * one pixel)
// with the fill rule (non-zero or even-odd) applied only there. Coverage is therefore
// the exact area of the pixel square inside the (sub-pixel quantized) polygon; shapes
// that share an edge get coverages that add up to a full pixel.
//
// Pixel (x, y) is the square from (x, y) to (x + 1, y + 1). Output: for each row that
// has coverage, in increasing y, one call with that row's spans in increasing x; a span
// is either a run of per-pixel coverages or a run of one coverage value (0..255).
//
// Lines are kept as clipped edges until the sweep; the sweep then works in bands of rows
// and accumulates each band's cells straight into a small grid (a fixed pool of cells the
// width of the shape and a few rows high, reused for every band), with one bit per cell
// that marks where edges passed. Rows are read off the grid from those bits: no sorting,
// and the memory for cells does not grow with the path. A whole shape given at once
// (SweepPolygonsSub) whose box is small enough skips the edges and goes straight into a
// grid of its box. Cells are summed exactly whatever the banding, so every way gives the
// same coverage.
// Invariants: nothing is produced outside the clip box; edges exist only for rows inside
// it and for columns up to its right edge (parts of lines left of the clip are folded
// onto its left edge, so they still count for the winding). Memory is reused between
// shapes: once warmed up, rasterizing allocates nothing.
// Hot path: the cell walk (Cells.cpp; a whole shape's short sides several at a time in
// vector lanes, ShortSides_p.h) and the per-row sweep (Sweep.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantor::raster {

// NonZero and EvenOdd as usual. Positive and Negative count only windings of one sign (a
// contour running counter-clockwise on screen, y down, winds positively): they fill a
// self-overlapping offset outline without the little loops its reversed parts make.
enum class FillRule : uint8_t { NonZero, EvenOdd, Positive, Negative };

struct ShortSidesGrid;  // ShortSides_p.h

// One run of a row. When covers is null all len pixels have coverage `cover`.
struct CoverSpan {
  int32_t x;
  int32_t len;
  const uint8_t* covers;
  uint8_t cover;
};

// Cell accumulator and sweep (cells are kept in device pixels, sub-pixel units inside).
class CellRasterizer {
public:
  // Sub-pixel precision of the cells: 1/1024 pixel. The public fixed-point entry points
  // take 24.8 and are shifted up, so callers never depend on this value.
  static constexpr int kShift = 10;
  static constexpr int32_t kOne = 1 << kShift;
  // Coordinates are kept within +-kLimit pixels.
  static constexpr int32_t kLimit = 1 << 20;

  CellRasterizer();

  // Removes all cells; keeps the clip box and the memory.
  void Reset();
  // Clip box in pixels, right and bottom exclusive. Default: +-32768 pixels.
  void SetClipBox(int left, int top, int right, int bottom);
  void ClipBox(int& left, int& top, int& right, int& bottom) const;

  // A line in sub-pixel units (kShift bits of fraction). Lines are only parts of closed
  // contours: the caller (or Contour below) closes every contour.
  void AddLineSub(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void AddLine(double x1, double y1, double x2, double y2);

  bool Empty() const { return edges_.empty(); }
  // Bounds of the produced coverage (pixels, right/bottom exclusive); false when empty.
  bool Bounds(int& left, int& top, int& right, int& bottom) const;

  // Sweeps all cells: calls row(y, spans, count) once per non-empty row, top to bottom.
  // `row` is any callable taking (int y, const CoverSpan* spans, int count).
  template <class RowFn> void Sweep(FillRule rule, RowFn&& row);

  // Reset, closed polygons, Sweep and Reset in one: contour i is points ends[i - 1] ..
  // ends[i] - 1 of xy (x, y pairs in sub-pixel units), closed back to its first point.
  // The same coverage as AddLineSub for every side; a shape whose box, clipped, holds at
  // most 2^18 pixels is accumulated straight into a grid of that box, without storing its
  // edges.
  template <class RowFn>
  void SweepPolygonsSub(const int32_t* xy, const uint32_t* ends, size_t contours, FillRule rule, RowFn&& row);

  // SweepPolygonsSub for painters to whom a coverage of zero is nothing: each row's runs go
  // to the sink as they are read off the grid, with no spans built. sink.Covers(y, x, len,
  // covers) takes a run of more than four of the cells edges passed through, and
  // sink.Covers4(y, x, len, four) a run of one to four, their coverages in the bytes of
  // `four` from the lowest (either may hold coverages of zero); sink.Fill(y, x, len, cover)
  // takes the pixels of one coverage (1..255) between and after them. Rows come top to
  // bottom, runs left to right; every pixel gets the coverage the spans give it. A shape
  // that goes straight into a grid of its box first tells sink.Box(left, top, width, rows)
  // where its runs will lie, before its cells are made (a painter may fetch those pixels
  // meanwhile).
  template <class Sink>
  void SweepPolygonsSubRuns(const int32_t* xy, const uint32_t* ends, size_t contours, FillRule rule, Sink& sink);

  // The box of the points of the next SweepPolygonsSub or SweepPolygonsSubRuns (sub-pixel
  // units, smallest and largest x and y), from a maker of the points that knows it: that
  // sweep then need not look through them. Only a sweep of exactly these points uses it;
  // ClearPointsBox forgets it.
  void SetPointsBox(const int32_t* xy, uint32_t count, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    pointsBox_ = {xy, count, x0, y0, x1, y1};
  }
  void ClearPointsBox() { pointsBox_.xy = nullptr; }
  // An upper bound of the runs of sides going one way in y (up or down, a level side ending
  // a run) over the contours of sub-pixel points, each closed by a side back to its start.
  static uint32_t MonotoneRuns(const int32_t* xy, const uint32_t* ends, size_t contours);

  // Converts a coordinate in pixels to sub-pixel units (rounded half up), saturating huge
  // values; NaN becomes 0.
  static int32_t ToSub(double v) {
    double s = v * kOne;
    if (!(s == s)) return 0;
    constexpr double lim = static_cast<double>(kLimit) * kOne;
    if (s > lim) return static_cast<int32_t>(lim);
    if (s < -lim) return static_cast<int32_t>(-lim);
    double t = s + 0.5;
    int32_t i = static_cast<int32_t>(t);
    return i > t ? i - 1 : i;
  }

private:
  // A clipped line in canonical order (y1 < y2), sub-pixel units; sign is its direction.
  struct Edge { int32_t x1, y1, x2, y2, sign; };
  using Bits = uintptr_t;  // a word of the touched-cell bitmap
  static constexpr int kBits = static_cast<int>(sizeof(Bits) * 8);

  void PushEdge(const Edge& e);
  void AddEdge(const Edge& e);
  void AddEdgeCut(const Edge& e);
  // Every side of closed polygons into the direct grid; `clipped`: sides reaching out of
  // the clip go through AddLineSub.
  void AddSidesInside(const int32_t* xy, const uint32_t* ends, size_t contours, bool clipped);
  template <bool branchFree, bool clipped> void AddSides(const int32_t* xy, const uint32_t* ends, size_t contours);
  // `vectors`: the short sides would be cut in vector lanes.
  bool ChooseBranchFree(const int32_t* xy, const uint32_t* ends, size_t contours, bool vectors) const;
  // One row of the grid being filled.
  struct GridRow {
    uint32_t* cells;  // cover, area per cell
    Bits* bits;
    size_t index;     // row in the band
  };
  GridRow RowOf(int32_t ey);
  void RowLine(const GridRow& row, int32_t x1, int32_t fy1, int32_t x2, int32_t fy2, int32_t sign);
  static void RowLineAcross(uint32_t* cells, Bits* bits, int32_t left, int32_t x1, int32_t fy1, int32_t x2, int32_t fy2,
                            int32_t sign);
  void EdgeRows(const Edge& e, int32_t firstRow, int32_t lastRow);
  // The grid as the short-edge path sees it: copied once per shape, so that it stays in
  // registers while cells are written.
  struct GridView {
    uint32_t* cells;
    Bits* bits;
    int32_t left, top;
    size_t rowCells, rowWords;  // per row: 2 x width, bitWords_
  };
  GridView View() const;
  // The walk of small edges with the grid in registers (Cells.cpp).
  static void PutCell(uint32_t* cells, Bits* bits, uint32_t c, int32_t cover, int32_t area);
  template <int kCross>
  static void CellsAcross(uint32_t* cells, Bits* bits, int32_t left, int32_t x1, int32_t fy1, int32_t x2, int32_t fy2,
                          int32_t sign);
  static void PieceCells(uint32_t* cells, Bits* bits, int32_t left, int32_t x1, int32_t fy1, int32_t x2, int32_t fy2,
                         int32_t sign);
  static bool IsSmall(const Edge& e);
  static void SmallEdge(const GridView& g, const Edge& e);
  static void SmallRows(const GridView& g, const Edge& e, int32_t from, int32_t to);
  static bool IsShort(const Edge& e);
  static void ShortEdge(const GridView& g, const Edge& e);
  template <bool branchFree> void AddSide(const GridView& g, const Edge& e);
  static void ShortPiece(const GridView& g, int32_t ey, int32_t x1, int32_t fy1, int32_t x2, int32_t fy2, int32_t sign);
  void AddCell(const GridRow& row, int32_t ex, int32_t cover, int32_t area);
  bool BeginSweep();          // false: nothing to sweep
  void PrepareGrid();
  void AddPolygonsSub(const int32_t* xy, const uint32_t* ends, size_t contours);
  bool RasterizeDirect(const int32_t* xy, const uint32_t* ends, size_t contours);
  bool PlanDirect(const int32_t* xy, const uint32_t* ends, size_t contours, bool& inside);
  void AddSidesDirect(const int32_t* xy, const uint32_t* ends, size_t contours, bool inside);
  int RasterizeBand(int band);  // rows of the band (its cells are in the grid)
  bool BuildRow(int bandRow, FillRule rule);  // false: the row has no spans
  template <FillRule rule, class Acc = int64_t> bool BuildRowFor(int bandRow);
  template <FillRule rule> static int CoverageOf(int64_t raw);
  template <class Run> static void ForEachRun(Bits* bits, int32_t first, int32_t last, int32_t right, Run&& run);
  // The winding and raw coverages of a row in Acc: int64_t, or uint32_t (wrapping) where
  // the shape's sides keep them within 32 bits (SweepPolygonsSubRuns).
  template <FillRule rule, class Acc, class Sink> void ReadRow(int bandRow, Sink& sink);
  template <FillRule rule, class Acc, class Sink> void ReadRows(Sink& sink);
  template <FillRule rule> static int CoverageOf32(int32_t raw);
  template <FillRule rule, class Acc> static int CoverageOfSum(Acc raw);
  // The branch-free cut of short sides, several sides at a time in vector lanes
  // (ShortSides_p.h); the sides of p[k] .. p[k + 1] it leaves (bits of `left`) take the
  // usual cut.
  using ShortSidesKernel = void (*)(const ShortSidesGrid&, const int32_t*, uint32_t, uint8_t*);
  void AddShortSides(const int32_t* xy, const uint32_t* ends, size_t contours, bool clipped, ShortSidesKernel cut,
                     int lanes);
  void AddLeftSides(const int32_t* p, unsigned left, bool clipped);

  std::vector<Edge> edges_;
  bool droppedRight_ = false;  // parts of lines right of the clip were left out

  int clipL_, clipT_, clipR_, clipB_;
  int minY_, maxY_;      // rows of the edges
  int32_t minX_, maxX_;  // sub-pixel x extent of the edges

  // Sweep scratch: edges counted into bands by their first row, the edges reaching into the
  // current band, and the band's grid (cover, area per cell), touched bits and extents.
  std::vector<Edge> sorted_;
  std::vector<int32_t> bandStart_;
  std::vector<int32_t> active_;
  std::vector<uint32_t> grid_;
  std::vector<Bits> touched_;
  std::vector<int32_t> rowMin_, rowMax_;
  int bandRows_ = 0, bandCount_ = 0, bandTop_ = 0;
  bool direct_ = false;   // the grid already holds all cells (SweepPolygonsSub)
  bool branchFree_ = false;  // short edges of the shape take the branch-free cut (Cells.cpp)
  bool extents_ = false;  // rows keep their touched extent (wide grids)
  int gridLeft_ = 0, gridWidth_ = 0, bitWords_ = 0;
  std::vector<CoverSpan> spans_;  // the row's spans: the first spanCount_
  int spanCount_ = 0;
  std::vector<uint8_t> covers_;
  struct PointsBox {
    const int32_t* xy;
    uint32_t count;
    int32_t x0, y0, x1, y1;
  };
  PointsBox pointsBox_{};  // SetPointsBox
  std::vector<uint8_t> leftSides_;  // AddShortSides: the sides each batch left
  // Whether the sides of the points keep every row's sums within 32 bits (see
  // SweepPolygonsSubRuns), and whether BuildRow may read the rows in them.
  static bool SumsFit32(const int32_t* xy, const uint32_t* ends, size_t contours);
  bool sums32_ = false;
};

// Contours of lines, quadratic and cubic curves on top of a CellRasterizer. Curves are
// flattened with a bounded distance error (Tolerance, in pixels). Every contour is
// closed automatically by MoveTo, Close and before the sweep. The contours are kept as
// points in sub-pixel units until the sweep, which hands them to the cell rasterizer
// whole (SweepPolygonsSub); a sweep can be repeated until Reset.
class CoverageRasterizer {
public:
  CoverageRasterizer();

  void Reset();
  void SetClipBox(int left, int top, int right, int bottom) { cells_.SetClipBox(left, top, right, bottom); }
  // Largest distance between a curve and its flattened polyline, in pixels.
  void SetTolerance(double pixels);
  double Tolerance() const { return tolerance_; }

  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void QuadTo(double cx, double cy, double x, double y);
  void CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
  void Close();

  // 24.8 fixed-point coordinates (256 = one pixel).
  void MoveTo24_8(int32_t x, int32_t y);
  void LineTo24_8(int32_t x, int32_t y);
  void QuadTo24_8(int32_t cx, int32_t cy, int32_t x, int32_t y);
  void CubicTo24_8(int32_t c1x, int32_t c1y, int32_t c2x, int32_t c2y, int32_t x, int32_t y);

  bool Bounds(int& left, int& top, int& right, int& bottom);

  template <class RowFn> void Sweep(FillRule rule, RowFn&& row) {
    Close();
    cells_.SweepPolygonsSub(xy_.data(), ends_.data(), ends_.size(), rule, static_cast<RowFn&&>(row));
  }

  // Writes coverage into an 8-bit buffer whose element (0, 0) is pixel (originX, originY);
  // pixels outside width x height are skipped. Pixels without coverage are left as they are.
  void RenderMask(FillRule rule, uint8_t* mask, int width, int height, ptrdiff_t stride,
                  int originX = 0, int originY = 0);

  // The cell rasterizer underneath (its clip box; it holds cells only during a sweep).
  CellRasterizer& Cells() { return cells_; }

private:
  void LineSub(int32_t x, int32_t y);
  int32_t* CurveRoom(int n);  // n more points of the open contour, written by the caller
  void FlushQuad();

  // A quadratic's points are made when the next call comes: its piece count is known
  // at once, so that the next one's can be worked out while they are made.
  bool pending_ = false;
  int pendingPieces_ = 0;
  double pendingQuad_[6] = {};  // start, control, end

  CellRasterizer cells_;
  double tolerance_;
  int32_t startX_ = 0, startY_ = 0, curX_ = 0, curY_ = 0;
  double curFx_ = 0, curFy_ = 0;
  bool open_ = false;
  std::vector<int32_t> xy_;     // points of the contours, x y pairs in sub-pixel units
  std::vector<uint32_t> ends_;  // one past each closed contour's last point
};

}  // namespace vantor::raster

#include "companions/rasterizer/Sweep_p.h"

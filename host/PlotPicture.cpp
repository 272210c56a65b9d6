/*
 * Paints a static compression curve, and beside it an optional trace of levels and gain reduction,
 * into an off-screen bitmap and copies it out as a plain pixel array. TPlotPicture::Draw derives
 * the size from the layout constants and the trace's column count, creates one TCanvas and passes
 * it to DrawCurvePanel and DrawTracePanels. The panels map decibels and seconds to pixels through
 * TScale and paint from back to front: area, grid, data, frame. The canvas is shared, so a clip
 * rectangle set for the data has to be reset before anything is drawn outside it.
 */
#include "host/PlotPicture.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "graphics/DIBmp.h"
#include "graphics/QuickFont.h"

namespace vantorhost {
namespace {

using vantor::TDIB;
using vantor::TDIBColor;
using vantor::TQFRect;
using vantor::TQuickFont;
using vantor::TRect;

// Colours, 0xAARRGGBB.
constexpr TDIBColor kBackground = 0xFFF6F7F9;
constexpr TDIBColor kPlotArea = 0xFFFFFFFF;
constexpr TDIBColor kGridMinor = 0xFFEDEFF2;
constexpr TDIBColor kGridMajor = 0xFFD5D9DF;
constexpr TDIBColor kAxis = 0xFF5B626D;
constexpr TDIBColor kText = 0xFF23272E;
constexpr TDIBColor kTextDim = 0xFF5B626D;
constexpr TDIBColor kCurve = 0xFF1B63D6;
constexpr TDIBColor kUnity = 0xFF9AA1AB;
constexpr TDIBColor kKnee = 0xFFF3A43B;
constexpr TDIBColor kThreshold = 0xFFE8710A;
constexpr TDIBColor kInput = 0xFF3A3F47;
constexpr TDIBColor kOutput = 0xFF2F7BEA;
constexpr TDIBColor kReduction = 0xFFD63B3B;
constexpr TDIBColor kGuard = 0xFF8A3FB0;

// Text alignment bits of the font cache library.
constexpr uint32_t kLeft = 0, kRight = 1, kCentre = 2, kMiddle = 0x20, kWordWrap = 0x0800, kNoPrefix = 0x8000;

// Pixel layout, at 96 pixels per inch.
constexpr int kMargin = 24;
constexpr int kTitleHeight = 82;   // the title and one or two lines of settings above the plots
constexpr int kAxisLeft = 56;      // tick labels left of a plot
constexpr int kAxisBottom = 52;    // tick labels and the axis title under a plot
constexpr int kCurveSize = 512;    // the square of the static curve
constexpr int kPanelGap = 72;      // between the curve and the time plots
constexpr int kLevelHeight = 300;  // the level plot; the reduction plot takes the rest
constexpr int kStackGap = 44;

// Holds the bitmap together with the two fonts drawn into it, so a panel needs only this one
// object. Coordinates are pixels from the top left, and the right and bottom edges of filled
// rectangles are exclusive.
class TCanvas {
 public:
  TCanvas(int width, int height) : dib_(width, height, 32, true) {
    dib_.FillRect(TRect{0, 0, width, height}, kBackground);
    label_.SetName(L"P_Normal");
    label_.SetHeight(13);
    title_.SetName(L"P_NormalBold");
    title_.SetHeight(16);
  }
  TDIB& Dib() { return dib_; }

  void Text(TQuickFont& font, const std::wstring& text, double x0, double y0, double x1, double y1, uint32_t align,
            TDIBColor color) {
    // The colour's alpha byte is masked off before the call. kNoPrefix is added here for all text,
    // and LabelWidth measures with the same bit, so that measured and drawn widths agree.
    TQFRect r{x0, y0, x1, y1};
    font.DrawText(dib_, text, 256, color & 0xFFFFFF, align | kNoPrefix, r);
  }
  void Label(const std::wstring& text, double x0, double y0, double x1, double y1, uint32_t align,
             TDIBColor color = kTextDim) {
    Text(label_, text, x0, y0, x1, y1, align, color);
  }
  void Title(const std::wstring& text, double x0, double y0, double x1, double y1, uint32_t align = kLeft) {
    Text(title_, text, x0, y0, x1, y1, align, kText);
  }
  double LabelWidth(const std::wstring& text) {
    double w = 0, h = 0;
    label_.TextExtentF(text, kNoPrefix, w, h);
    return w;
  }

  // Crisp one-pixel lines on pixel rows and columns.
  void HLine(int x0, int x1, int y, TDIBColor c) { dib_.FillRect(TRect{x0, y, x1, y + 1}, c); }
  void VLine(int x, int y0, int y1, TDIBColor c) { dib_.FillRect(TRect{x, y0, x + 1, y1}, c); }
  void Line(double x0, double y0, double x1, double y1, TDIBColor c, float halfWidth, float alpha = 1) {
    dib_.DrawLine(c, 0, alpha, halfWidth, static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                  static_cast<float>(y1));
  }
  void Dashed(double x0, double y0, double x1, double y1, TDIBColor c, float halfWidth, double dash = 6,
              double gap = 4) {
    const double len = std::hypot(x1 - x0, y1 - y0);
    // A line without length has no direction; going on would divide by zero.
    if (len <= 0) return;
    const double ux = (x1 - x0) / len, uy = (y1 - y0) / len;
    // Advances by one dash and one gap at a time and cuts the last dash at the end point. A length
    // of 25 with the default 6 and 4 gives dashes 0 to 6, 10 to 16 and 20 to 25.
    for (double t = 0; t < len; t += dash + gap) {
      const double e = std::min(len, t + dash);
      Line(x0 + ux * t, y0 + uy * t, x0 + ux * e, y0 + uy * e, c, halfWidth);
    }
  }
  // A column from y (top, fractional) down to `bottom`; the partial top pixel blended.
  void Column(int x, double y, int bottom, TDIBColor c, int weight = 256) {
    if (y >= bottom) return;
    // Rows from the rounded-up y down are filled whole, and the row above gets the remaining
    // fraction. With y = 10.3 and bottom = 20, rows 11 to 19 are solid and row 10 is blended with
    // 0.7 of the weight, 179 of 256.
    const int full = static_cast<int>(std::ceil(y));
    if (full < bottom) dib_.FillRect(TRect{x, full, x + 1, bottom}, c, weight);
    const double part = full - y;
    // A y between -1 and 0 has its partial pixel in row -1, above the bitmap, so that pixel is
    // skipped.
    if (part > 0 && full - 1 >= 0) dib_.BlendPixel(x, full - 1, static_cast<int>(part * weight + 0.5), c);
  }
  // A column from `top` down to y (fractional).
  void Hanging(int x, int top, double y, TDIBColor c, int weight = 256) {
    if (y <= top) return;
    // The mirror of Column: whole rows first, the fraction below them. With top = 10, y = 12.25
    // and a weight of 200, rows 10 and 11 are solid and row 12 is blended with 50.
    const int full = static_cast<int>(std::floor(y));
    if (full > top) dib_.FillRect(TRect{x, top, x + 1, full}, c, weight);
    const double part = y - full;
    if (part > 0) dib_.BlendPixel(x, full, static_cast<int>(part * weight + 0.5), c);
  }
  void Swatch(int x, int y, TDIBColor c) { dib_.FillRect(TRect{x, y, x + 12, y + 12}, c); }

 private:
  TDIB dib_;
  TQuickFont label_, title_;
};

// A linear axis from Lo to Hi over pixels From to To (To may be less than From).
struct TScale {
  // Lo and Hi must differ, since their distance is the divisor. Vertical axes put the larger pixel
  // number in From: with Lo = -60, Hi = 0, From = 406 and To = 106, a value of -15 lands on 406 -
  // 0.75 * 300 = 181.
  double Lo, Hi, From, To;
  double operator()(double v) const { return From + (v - Lo) / (Hi - Lo) * (To - From); }
};

std::wstring Num(double v, int decimals = 0) {
  wchar_t buf[32];
  // Grid values are summed step by step and may miss zero by a rounding error; without this a tiny
  // negative would be labelled as minus zero.
  if (std::fabs(v) < 1e-9) v = 0;
  swprintf(buf, 32, L"%.*f", decimals, v);
  std::wstring s = buf;
  if (!s.empty() && s[0] == L'-') s[0] = L'\x2212';  // a real minus sign
  return s;
}

// A step for about `count` ticks over `span` from the series 1, 2, 3, 6, 12 ... or
// seconds and minutes.
double NiceStep(double span, double count, const std::vector<double>& steps) {
  // The steps must be in ascending order and not empty, as the first one that gives few enough
  // ticks wins. For 45 seconds and a count of 10, a step of 2 would give 22.5 ticks and is passed
  // over, while 5 gives 9 and is taken.
  for (double s : steps)
    if (span / s <= count) return s;
  // Longer spans than the list provides for get the largest step and therefore more ticks than
  // asked for.
  return steps.back();
}

std::wstring TimeText(double seconds, double step, bool minutes) {
  if (!minutes) return Num(seconds, step < 1 ? 1 : 0) + L" s";
  // Rounded to whole seconds, then split up: 125 becomes 2:05, and 3725 becomes 1:02:05.
  const long s = std::lround(seconds);
  wchar_t buf[32];
  if (s >= 3600)
    swprintf(buf, 32, L"%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    swprintf(buf, 32, L"%ld:%02ld", s / 60, s % 60);
  return buf;
}

// The grid and the tick labels of a decibel axis on the left of a plot.
void DbGrid(TCanvas& cv, const TRect& area, const TScale& y, double minor, double major) {
  // Starts at the first multiple of `minor` inside the axis, so lines sit on round values even if
  // Lo does not. The small tolerance keeps the line at Hi when the summed steps end slightly above
  // it.
  for (double v = std::ceil(y.Lo / minor) * minor; v <= y.Hi + 1e-9; v += minor) {
    const int py = static_cast<int>(std::lround(y(v)));
    // std::remainder measures the distance to the nearest multiple, so a value just below or just
    // above a major line both give nearly zero. std::fmod could return almost a full `major` for
    // one of them.
    const bool isMajor = std::fabs(std::remainder(v, major)) < 1e-6;
    cv.HLine(area.Left, area.Right, py, isMajor ? kGridMajor : kGridMinor);
    if (isMajor) cv.Label(Num(v), 0, py - 10, area.Left - 8, py + 10, kRight | kMiddle);
  }
}

// The outline uses a rectangle one pixel larger on each side, which keeps it off the outermost
// rows and columns of the data.
void Frame(TCanvas& cv, const TRect& area) { cv.Dib().FrameRect(TRect{area.Left - 1, area.Top - 1, area.Right + 1, area.Bottom + 1}, kAxis); }

// Needs at least two points, ordered by input level with different ends, because the first and
// last set the range; Draw checks the count. Both axes span the same range, which makes the 1 : 1
// line the diagonal of the square. The scales end at Right - 1 and Bottom - 1, the last pixels
// inside the area.
void DrawCurvePanel(TCanvas& cv, const TStaticCurve& curve, const TRect& area) {
  const double lo = curve.Points.front().InDb, hi = curve.Points.back().InDb;
  const TScale x{lo, hi, static_cast<double>(area.Left), static_cast<double>(area.Right - 1)};
  const TScale y{lo, hi, static_cast<double>(area.Bottom - 1), static_cast<double>(area.Top)};
  cv.Dib().FillRect(area, kPlotArea);
  // The knee, shaded over the height of the plot.
  const double k0 = std::clamp(curve.KneeLowDb, lo, hi), k1 = std::clamp(curve.KneeHighDb, lo, hi);
  // A knee of 0.05 dB or less is not shaded. Clamping both ends to the axis also shrinks a knee
  // wholly outside the range to nothing. The legend below applies the same test, so it lists the
  // knee only when the band was considered wide enough to draw.
  if (k1 - k0 > 0.05)
    cv.Dib().FillRect(TRect{static_cast<int>(std::lround(x(k0))), area.Top, static_cast<int>(std::lround(x(k1))),
                            area.Bottom},
                      kKnee, 46);
  // Up to 72 dB the labels are 12 dB apart, beyond that 24, with an unlabelled line halfway
  // between. A range from -84 to 0 thus gets labels every 24 dB.
  const double major = hi - lo > 72 ? 24 : 12, minor = major / 2;
  DbGrid(cv, area, y, minor, major);
  for (double v = std::ceil(lo / minor) * minor; v <= hi + 1e-9; v += minor) {
    const int px = static_cast<int>(std::lround(x(v)));
    const bool isMajor = std::fabs(std::remainder(v, major)) < 1e-6;
    cv.VLine(px, area.Top, area.Bottom, isMajor ? kGridMajor : kGridMinor);
    if (isMajor) cv.Label(Num(v), px - 30, area.Bottom + 6, px + 30, area.Bottom + 24, kCentre);
  }
  cv.Label(L"input level (dBFS)", area.Left, area.Bottom + 26, area.Right, area.Bottom + 46, kCentre, kText);
  cv.Label(L"output level (dBFS)", area.Left - kAxisLeft, area.Top - 24, area.Right, area.Top - 6, kLeft, kText);

  // The curve may run along the frame (the clip guard holds the output at full scale).
  cv.Dib().SetClipRect(TRect{area.Left - 2, area.Top - 2, area.Right + 2, area.Bottom + 2});
  // The reference line and the threshold come first, so that the curve is painted over them.
  cv.Dashed(x(lo), y(lo), x(hi), y(hi), kUnity, 0.6f);
  if (curve.ThresholdDb >= lo && curve.ThresholdDb <= hi)
    cv.Dashed(x(curve.ThresholdDb), area.Bottom, x(curve.ThresholdDb), area.Top, kThreshold, 0.9f);
  for (size_t i = 1; i < curve.Points.size(); ++i) {
    const TCurvePoint& a = curve.Points[i - 1];
    const TCurvePoint& b = curve.Points[i];
    // Outputs far below the range are held 20 dB under its lower end: with lo = -60, an output of
    // -200 is drawn at -80. The segment still leaves through the bottom edge, where the clip
    // rectangle cuts it, but its coordinates stay moderate.
    cv.Line(x(a.InDb), y(std::max(a.OutDb, lo - 20)), x(b.InDb), y(std::max(b.OutDb, lo - 20)), kCurve, 1.3f);
  }
  cv.Dib().ResetClip();
  Frame(cv, area);

  // What the marks are, in the plot's upper left corner, where a curve seldom goes,
  // on a backing of its own so that neither grid nor curve crosses the text.
  std::vector<std::pair<TDIBColor, std::wstring>> items = {{kCurve, L"output level, settled"}};
  if (curve.ThresholdDb >= lo && curve.ThresholdDb <= hi)
    items.push_back({kThreshold, L"threshold " + Num(curve.ThresholdDb, 1) + L" dB"});
  const bool band = k1 - k0 > 0.05;
  if (band) items.push_back({kKnee, L"knee " + Num(curve.KneeLowDb, 1) + L" to " + Num(curve.KneeHighDb, 1) + L" dB"});
  items.push_back({kUnity, L"1 : 1"});
  double textWidth = 0;
  // The backing must cover the widest entry, so the texts are measured before anything of the
  // legend is drawn. Its height follows the number of entries at 20 pixels a row, the same pitch
  // as in the drawing loop.
  for (const auto& item : items) textWidth = std::max(textWidth, cv.LabelWidth(item.second));
  const int lx = area.Left + 12, top = area.Top + 10;
  const TRect backing{lx - 6, top - 5, lx + 20 + static_cast<int>(std::ceil(textWidth)) + 8,
                      top + 20 * static_cast<int>(items.size()) - 1};
  cv.Dib().FillRect(backing, kPlotArea, 235);
  cv.Dib().FrameRect(backing, kGridMajor);
  int ly = top;
  for (const auto& [color, text] : items) {
    // The colour identifies the entry: the knee gets a shaded box as in the plot, the others a
    // short line.
    if (color == kKnee && band)
      cv.Dib().FillRect(TRect{lx, ly, lx + 14, ly + 12}, kKnee, 110);
    else
      cv.Line(lx, ly + 6, lx + 14, ly + 6, color, 1.1f);
    cv.Label(text, lx + 20, ly - 3, area.Right - 8, ly + 15, kLeft, kText);
    ly += 20;
  }
}

// Both rectangles must be as wide as the trace has columns, since column i is painted at Left + i;
// Draw sizes them that way. The level axis starts at the floor derived from the threshold, while
// the reduction axis is fitted to the deepest reduction found in the trace.
void DrawTracePanels(TCanvas& cv, const TLevelTrace& trace, const TStaticCurve& curve, const TPlotLabels& labels,
                     const TRect& levels, const TRect& reduction) {
  const std::vector<TLevelColumn>& cols = trace.Columns();
  const double floorDb = TPlotPicture::CurveFloorDb(curve.ThresholdDb);
  const TScale y{floorDb, 0, static_cast<double>(levels.Bottom), static_cast<double>(levels.Top)};
  auto db = [](float v) { return v > 0 ? 20 * std::log10(static_cast<double>(v)) : -1000.0; };

  // Levels.
  cv.Dib().FillRect(levels, kPlotArea);
  DbGrid(cv, levels, y, 6, 12);
  // The output filled, the input as a line over it: both stay visible where the
  // output gain lifts the output above the input.
  for (size_t i = 0; i < cols.size(); ++i) {
    const int px = levels.Left + static_cast<int>(i);
    // An OutPeak of 0.5 is about -6 dB. Peaks over full scale are held at the 0 dB line. Silence
    // comes out of `db` as -1000 and is clamped to the floor, which maps to the bottom edge, where
    // Column draws nothing.
    cv.Column(px, y(std::clamp(db(cols[i].OutPeak), floorDb, 0.0)), levels.Bottom, kOutput, 120);
  }
  cv.Dib().SetClipRect(levels);
  for (size_t i = 1; i < cols.size(); ++i) {
    const double x0 = levels.Left + static_cast<double>(i - 1), x1 = x0 + 1;
    // The input may go 1 dB below the floor, unlike the output. Silence then runs under the plot,
    // where the clip rectangle hides it, instead of leaving a line along the bottom edge.
    cv.Line(x0, y(std::clamp(db(cols[i - 1].InPeak), floorDb - 1, 0.0)), x1,
            y(std::clamp(db(cols[i].InPeak), floorDb - 1, 0.0)), kInput, 0.55f);
  }
  cv.Dib().ResetClip();
  cv.Dib().SetClipRect(levels);
  if (curve.ThresholdDb > floorDb)
    cv.Dashed(levels.Left, y(curve.ThresholdDb), levels.Right, y(curve.ThresholdDb), kThreshold, 0.9f);
  cv.Dib().ResetClip();
  Frame(cv, levels);
  cv.Label(L"peak level (dBFS)", levels.Left - kAxisLeft, levels.Top - 24, levels.Right, levels.Top - 6, kLeft, kText);

  // Gain reduction, hanging from 0 dB.
  float lowest = 1;
  bool guard = false;
  for (const TLevelColumn& c : cols) {
    lowest = std::min(lowest, std::min(c.Gain, c.Guard));
    // Values within rounding distance of 1 do not count as guard activity; 0.9999 is a reduction
    // of less than 0.001 dB. The flag decides on both the second set of columns and the legend
    // entry.
    guard = guard || c.Guard < 0.9999f;
  }
  const double deepest = -db(lowest);
  // Rounds up to a multiple of 6 dB with at least half a decibel to spare, and never below 6. A
  // deepest reduction of 4 dB gives a span of 6, while 5.8 gives 6.3 / 6, rounded up to 2, and so
  // 12.
  const double span = std::max(6.0, std::ceil((deepest + 0.5) / 6) * 6);
  const double gmajor = span > 24 ? 12 : 6;
  const TScale g{-span, 0, static_cast<double>(reduction.Bottom), static_cast<double>(reduction.Top)};
  cv.Dib().FillRect(reduction, kPlotArea);
  DbGrid(cv, reduction, g, gmajor / 2, gmajor);
  for (size_t i = 0; i < cols.size(); ++i) {
    const int px = reduction.Left + static_cast<int>(i);
    // A gain above 1 would map above the top edge, and Hanging then draws nothing.
    cv.Hanging(px, reduction.Top, g(std::max(db(cols[i].Gain), -span)), kReduction, 200);
  }
  if (guard) {
    for (size_t i = 0; i < cols.size(); ++i) {
      if (!(cols[i].Guard < 0.9999f)) continue;
      const int px = reduction.Left + static_cast<int>(i);
      // Painted over the compressor's column from the top again, with both gains multiplied, so
      // its lower end shows the total reduction. The value is held at the bottom of the axis.
      cv.Hanging(px, reduction.Top, g(std::max(db(cols[i].Gain * cols[i].Guard), -span)), kGuard, 220);
    }
  }
  Frame(cv, reduction);
  cv.Label(L"gain reduction (dB)", reduction.Left - kAxisLeft, reduction.Top - 24, reduction.Right,
           reduction.Top - 6, kLeft, kText);

  // Time, under the reduction plot; the grid through both.
  const double seconds = static_cast<double>(trace.Frames()) / labels.SampleRate;
  // From two minutes on, labels switch to clock form and steps come from a list of whole minutes.
  // 300 seconds with at most 8 steps gives one tick a minute; 10 seconds with at most 10 gives one
  // a second.
  const bool minutes = seconds >= 120;
  const double step = minutes ? NiceStep(seconds, 8, {60, 120, 300, 600, 900, 1800, 3600, 7200})
                              : NiceStep(seconds, 10, {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30});
  // An empty trace gets an axis of one second, as a span of zero would divide by zero; only the
  // tick at 0 is then drawn.
  const TScale t{0, seconds > 0 ? seconds : 1, static_cast<double>(levels.Left),
                 static_cast<double>(levels.Left + static_cast<int>(cols.size()))};
  for (double v = 0; v <= seconds + 1e-9; v += step) {
    // A tick at the very end of the sound would fall on Right, one pixel past the plot, and is
    // moved to the last column.
    const int px = std::min(static_cast<int>(std::lround(t(v))), levels.Right - 1);
    for (const TRect* r : {&levels, &reduction}) {
      cv.Dib().FillRect(TRect{px, r->Bottom, px + 1, r->Bottom + 4}, kAxis);
    }
    cv.Label(TimeText(v, step, minutes), px - 40, reduction.Bottom + 6, px + 40, reduction.Bottom + 24, kCentre);
  }
  cv.Label(minutes ? L"time (minutes:seconds)" : L"time", reduction.Left, reduction.Bottom + 26, reduction.Right,
           reduction.Bottom + 46, kCentre, kText);

  // Legends, right-aligned above each plot.
  auto legend = [&](const TRect& r, std::vector<std::pair<TDIBColor, std::wstring>> items) {
    double x = r.Right;
    // Works from the right edge leftwards: text width, 20 pixels for the mark, then a gap of 16.
    // Going through the items backwards makes them read in the order given.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      const double w = cv.LabelWidth(it->second);
      x -= w;
      cv.Label(it->second, x, r.Top - 24, x + w + 2, r.Top - 6, kLeft, kText);
      x -= 20;
      // Lines for what is drawn as a line, squares for what is filled.
      if (it->first == kInput || it->first == kThreshold)
        cv.Line(x, r.Top - 14, x + 14, r.Top - 14, it->first, 1.1f);
      else
        cv.Swatch(static_cast<int>(x) + 1, r.Top - 20, it->first);
      x -= 16;
    }
  };
  legend(levels, {{kInput, L"input"}, {kOutput, L"output"}, {kThreshold, L"threshold"}});
  if (guard)
    legend(reduction, {{kReduction, L"compressor"}, {kGuard, L"with clip guard"}});
  else
    legend(reduction, {{kReduction, L"compressor"}});
}

}  // namespace

// A threshold of -24 gives -42, rounded down to -48, so -60 applies. A threshold of -50 gives -68
// and hence -72.
double TPlotPicture::CurveFloorDb(double thresholdDb) {
  // At least 60 dB, and always 18 dB below the threshold, in steps of 12.
  return std::min(-60.0, std::floor((thresholdDb - 18) / 12) * 12);
}

void TPlotPicture::Draw(const TStaticCurve& curve, const TLevelTrace* trace, const TPlotLabels& labels,
                        std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) {
  // Without a trace the width is 616 pixels; 760 columns add 72 + 56 + 760 and make it 1504. The
  // height is 682 in both cases.
  const int w = kMargin + kAxisLeft + kCurveSize + kMargin +
                (trace ? kPanelGap + kAxisLeft + static_cast<int>(trace->Columns().size()) : 0);
  const int h = kMargin + kTitleHeight + kCurveSize + kAxisBottom + kMargin / 2;
  auto cv = std::make_unique<TCanvas>(w, h);
  cv->Title(L"Vantor Compressor", kMargin, kMargin - 4, w - kMargin, kMargin + 18);
  // The settings wrap between items only (their own spaces do not break).
  std::wstring settings = labels.Settings;
  // A space with no other space beside it becomes a no-break space; runs of two or more are kept
  // as the places to wrap. Writing i + 1 < size() keeps an empty string from wrapping the unsigned
  // size around.
  for (size_t i = 0; i + 1 < settings.size(); ++i)
    if (settings[i] == L' ' && settings[i + 1] != L' ' && (i == 0 || settings[i - 1] != L' ')) settings[i] = L'\x00A0';
  cv->Label(settings, kMargin, kMargin + 18, w - kMargin, kMargin + 56, kLeft | kWordWrap, kText);
  if (trace && !labels.Sound.empty()) {
    // The sound's file name and length, right-aligned on the title's line.
    const size_t slash = labels.Sound.find_last_of(L"\\/");
    wchar_t length[48];
    swprintf(length, 48, L", %.2f s", static_cast<double>(trace->Frames()) / labels.SampleRate);
    cv->Title(labels.Sound.substr(slash == std::wstring::npos ? 0 : slash + 1) + length, kMargin, kMargin - 4,
              w - kMargin, kMargin + 18, kRight);
  }
  const int top = kMargin + kTitleHeight;
  const TRect curveArea{kMargin + kAxisLeft, top, kMargin + kAxisLeft + kCurveSize, top + kCurveSize};
  // With fewer than two points there is no range for the axes, so the panel stays blank while the
  // layout is unchanged.
  if (curve.Points.size() >= 2) DrawCurvePanel(*cv, curve, curveArea);
  if (trace) {
    const int left = curveArea.Right + kPanelGap + kAxisLeft;
    const int right = left + static_cast<int>(trace->Columns().size());
    const TRect levels{left, top, right, top + kLevelHeight};
    // The reduction plot gets the remaining 512 - 300 - 44 = 168 rows and ends level with the
    // curve's square.
    const TRect reduction{left, top + kLevelHeight + kStackGap, right, top + kCurveSize};
    DrawTracePanels(*cv, *trace, curve, labels, levels, reduction);
  }
  TDIB& dib = cv->Dib();
  // The rows are copied without padding, so pixel (x, y) is at y * w + x. Masking drops the
  // bitmap's alpha byte, and whatever the caller's vector held is overwritten.
  pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(dib.ScanLine(y));
    for (int x = 0; x < w; ++x) pixels[static_cast<size_t>(y) * w + x] = row[x] & 0xFFFFFF;
  }
  width = w;
  height = h;
}

}  // namespace vantorhost

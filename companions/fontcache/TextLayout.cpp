/*
 * Turns a UTF-16 string and a rectangle into positioned glyphs, underlines and bounding boxes.
 * Decode makes runs of characters, one per paragraph; Wrap may break them into lines, and Shorten
 * cuts lines that are too wide when an ellipsis flag is set. LayoutText then places each line
 * horizontally with its baseline relative to the first, and only afterwards moves the whole block
 * vertically, since some modes need the ink measured first. TMeasure supplies the widths in all
 * these steps, so breaking, shortening and placing agree on kerning and spacing.
 */
#include "companions/fontcache/TextLayout_p.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "companions/fontcache/FontCache.h"

namespace fontcache {
namespace {

// Counted in UTF-16 units, not characters.
constexpr size_t kMaxChars = 1 << 20;  // a runaway string stops here
constexpr uint32_t kEllipsis = 0x2026;

// A glyph of 0 means that nothing is drawn; such a character has no width either, except a tab,
// which is recognised by cp.
struct TChar {
  uint32_t cp;
  uint32_t glyph;
  bool accel;
};
using TRun = std::vector<TChar>;

// The no-break space U+00A0 is not in the list, so lines neither break nor get trimmed there.
bool IsBreakSpace(uint32_t cp) { return cp == ' ' || cp == '\t' || cp == 0x3000; }

class TMeasure {
public:
  TMeasure(const TLayoutFont& f, double xs) : font_(f), xs_(xs) {
    uint32_t space = f.Glyph(' ');
    // A tab has a fixed width, not a stop position: four spaces, or one line height when the font
    // has no space glyph.
    tab_ = 4 * (space ? f.Advance(space) : f.LineHeight() * 0.25);
  }
  double Advance(const TChar& c) const {
    if (c.cp == '\t') return tab_;
    return c.glyph ? font_.Advance(c.glyph) : 0;
  }
  // Distance from the pen of `a` to the pen of `b` that follows it.
  double Step(const TChar& a, const TChar& b, double extra = 0) const {
    double k = (a.glyph && b.glyph) ? font_.Kerning(a.glyph, b.glyph) : 0;
    return Advance(a) + k + xs_ + extra;
  }
  // The last character counts with its bare advance, without spacing after it: three characters of
  // 5 with spacing 1 give 6 + 6 + 5 = 17.
  double Width(const TRun& run, size_t from = 0, size_t to = SIZE_MAX) const {
    to = std::min(to, run.size());
    if (from >= to) return 0;
    double w = 0;
    for (size_t i = from; i + 1 < to; ++i) w += Step(run[i], run[i + 1]);
    return w + Advance(run[to - 1]);
  }

private:
  const TLayoutFont& font_;
  double xs_;
  double tab_;
};

TChar MakeChar(const TLayoutFont& font, uint32_t cp, bool accel = false) {
  uint32_t g = 0;
  if (cp >= 0x20 && cp != 0x7F) g = font.Glyph(cp);
  return TChar{cp, g, accel};
}

// UTF-16 to characters, with prefix processing; paragraphs split at line breaks.
std::vector<TRun> Decode(const TLayoutFont& font, const char16_t* text, uint32_t flags) {
  // Starting with one paragraph means that null or empty text still yields one empty line.
  std::vector<TRun> paras(1);
  if (!text) return paras;
  const bool prefix = !(flags & rfNoPrefix);
  const bool single = flags & rfSingleLine;
  bool accelPending = false, accelUsed = false;
  size_t i = 0;
  auto next = [&](uint32_t& cp) -> bool {
    if (i >= kMaxChars) return false;
    uint32_t u = text[i];
    if (u == 0) return false;
    ++i;
    if (u >= 0xD800 && u <= 0xDBFF) {
      // At the end of the string this reads the terminator, which fails the test and isn't
      // consumed. An unpaired surrogate becomes U+FFFD; the pair D83D DE00 gives 0x10000 + 0xF400
      // + 0x200 = 0x1F600.
      uint32_t v = text[i];
      if (v >= 0xDC00 && v <= 0xDFFF) {
        ++i;
        cp = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
        return true;
      }
      cp = 0xFFFD;
      return true;
    }
    cp = (u >= 0xDC00 && u <= 0xDFFF) ? 0xFFFD : u;
    return true;
  };
  uint32_t cp;
  while (next(cp)) {
    if (cp == '\r' || cp == '\n') {
      // CR LF counts as one break. A break at the very end of the text adds an empty last line.
      if (cp == '\r' && text[i] == '\n') ++i;
      if (single) paras.back().push_back(MakeChar(font, ' '));
      else paras.emplace_back();
      continue;
    }
    // "&&" gives a literal ampersand, and a single one marks the character after it. Once a
    // character has been marked, further single ampersands are just dropped.
    if (prefix && cp == '&') {
      if (text[i] == '&') {
        ++i;
        paras.back().push_back(MakeChar(font, '&', false));
      } else if (!accelUsed) {
        accelPending = true;
      }
      continue;
    }
    bool accel = accelPending;
    if (accelPending) accelPending = false, accelUsed = true;
    // With rfHidePrefix the ampersand is still removed, but no underline is requested.
    paras.back().push_back(MakeChar(font, cp, accel && !(flags & rfHidePrefix)));
  }
  return paras;
}

TRun EllipsisRun(const TLayoutFont& font) {
  TChar e = MakeChar(font, kEllipsis);
  // Fonts without the ellipsis character get three full stops.
  if (e.glyph) return TRun{e};
  TChar dot = MakeChar(font, '.');
  return TRun{dot, dot, dot};
}

TRun Join(const TRun& a, const TRun& b, const TRun& c) {
  TRun r;
  r.reserve(a.size() + b.size() + c.size());
  r.insert(r.end(), a.begin(), a.end());
  r.insert(r.end(), b.begin(), b.end());
  r.insert(r.end(), c.begin(), c.end());
  return r;
}

void TrimSpaces(TRun& r, bool front, bool back) {
  if (back)
    while (!r.empty() && IsBreakSpace(r.back().cp)) r.pop_back();
  if (front) {
    size_t k = 0;
    while (k < r.size() && IsBreakSpace(r[k].cp)) ++k;
    r.erase(r.begin(), r.begin() + k);
  }
}

// Largest n in [0, max] with fits(n) (fits is monotonic: true for small n).
template <class Fn>
size_t LargestFitting(size_t max, Fn fits) {
  // The midpoint is rounded up because lo = mid must make progress: with lo 3 and hi 4, rounding
  // down would test 3 forever. fits(0) is never tried, so a result of 0 doesn't prove that it
  // fits.
  size_t lo = 0, hi = max;
  while (lo < hi) {
    size_t mid = (lo + hi + 1) / 2;
    if (fits(mid)) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

// Returns the line cut to w with an ellipsis. If even the ellipsis is wider than w, the result
// still exceeds it. rfPathEllipsis takes precedence over the modes in rfEllipsisMask.
TRun Shorten(const TLayoutFont& font, const TMeasure& m, const TRun& line, double w, uint32_t flags) {
  const TRun ell = EllipsisRun(font);
  const TRun none;
  const size_t n = line.size();
  // Spaces next to the cut are trimmed, so the ellipsis touches the text; the width tests use the
  // same trimmed pieces.
  auto head = [&](size_t k) { TRun r(line.begin(), line.begin() + k); TrimSpaces(r, false, true); return r; };
  auto tail = [&](size_t k) { TRun r(line.end() - k, line.end()); TrimSpaces(r, true, false); return r; };
  auto endEllipsis = [&](const TRun& src) {
    size_t k = LargestFitting(src.size(), [&](size_t k) {
      TRun h(src.begin(), src.begin() + k);
      TrimSpaces(h, false, true);
      return m.Width(Join(h, ell, none)) <= w;
    });
    TRun h(src.begin(), src.begin() + k);
    TrimSpaces(h, false, true);
    return Join(h, ell, none);
  };

  if (flags & rfPathEllipsis) {
    size_t sep = n;
    for (size_t i = n; i-- > 0;)
      if (line[i].cp == '\\' || line[i].cp == '/') { sep = i; break; }
    if (sep < n && sep > 0) {
      // The last part keeps its separator, so a shortened path reads like "C:\fol…\name.txt". A
      // separator at index 0 has no folder part before it to shorten.
      TRun last(line.begin() + sep, line.end());
      if (m.Width(Join(ell, last, none)) <= w) {
        size_t k = LargestFitting(sep, [&](size_t k) { return m.Width(Join(head(k), ell, last)) <= w; });
        return Join(head(k), ell, last);
      }
    }
    // No room for the folder part: keep the end of the path.
    size_t k = LargestFitting(n, [&](size_t k) { return m.Width(Join(ell, tail(k), none)) <= w; });
    return Join(ell, tail(k), none);
  }
  switch (flags & rfEllipsisMask) {
    case rfEllipsisStart: {
      size_t k = LargestFitting(n, [&](size_t k) { return m.Width(Join(ell, tail(k), none)) <= w; });
      return Join(ell, tail(k), none);
    }
    case rfEllipsisMiddle: {
      // Keep k characters: the larger half at the start.
      auto split = [&](size_t k) { return Join(head((k + 1) / 2), ell, tail(k / 2)); };
      size_t k = LargestFitting(n, [&](size_t k) { return m.Width(split(k)) <= w; });
      return split(k);
    }
    default:
      return endEllipsis(line);
  }
}

// Greedy breaking at spaces (and after hyphens); words wider than the line are cut.
void Wrap(const TMeasure& m, const TRun& para, double w, std::vector<TRun>& lines) {
  const size_t n = para.size();
  // An empty paragraph must still take up a line.
  if (n == 0) {
    lines.emplace_back();
    return;
  }
  size_t i = 0;
  while (i < n) {
    size_t k = i, lastBreak = SIZE_MAX;
    double width = 0;
    while (k < n) {
      // Grows the width by one character and agrees with TMeasure::Width: the previous bare
      // advance is replaced by a full step. With width 10, previous advance 5, kerning -1, no
      // spacing and a new advance of 6, the result is 10 + 4 - 5 + 6 = 15.
      double next = k == i ? m.Advance(para[k]) : width + m.Step(para[k - 1], para[k]) - m.Advance(para[k - 1]) + m.Advance(para[k]);
      // The first character is accepted at any width, or the outer loop would never advance.
      // Spaces may run past the edge, as they are trimmed from the line's end.
      if (next > w && k > i && !IsBreakSpace(para[k].cp)) break;
      width = next;
      ++k;
      uint32_t cp = para[k - 1].cp;
      // A hyphen allows a break after it only when it follows a non-space on the same line, so the
      // sign in " -5" stays with its number.
      if (IsBreakSpace(cp) || (cp == '-' && k - 1 > i && !IsBreakSpace(para[k - 2].cp))) lastBreak = k;
    }
    size_t end = k;
    // Without a break opportunity the word is cut at k.
    if (k < n && lastBreak != SIZE_MAX && lastBreak > i) end = lastBreak;
    TRun line(para.begin() + i, para.begin() + end);
    // Only the back is trimmed, so spaces that indent a paragraph survive.
    TrimSpaces(line, false, true);
    lines.push_back(std::move(line));
    i = end;
    while (i < n && i > 0 && IsBreakSpace(para[i].cp) && end != n) ++i;  // spaces after a break vanish
  }
}

// Halves go up for negative values too: -2.5 gives -2, where std::lround gives -3.
double RoundHalfUp(double v) { return std::floor(v + 0.5); }

}  // namespace

void LayoutText(const TLayoutFont& font, const TLayoutInput& in, TLayoutResult& out) {
  out = TLayoutResult{};
  // NaN and infinities become 0, and the rest is limited, so the arithmetic below works with
  // finite numbers.
  auto finite = [](double v) { return std::isfinite(v) ? std::clamp(v, -1e9, 1e9) : 0.0; };
  const double left = finite(in.left), top = finite(in.top);
  // An inverted rectangle becomes an empty one, so width and height can't be negative.
  const double right = std::max(left, finite(in.right)), bottom = std::max(top, finite(in.bottom));
  const double width = right - left, height = bottom - top;
  const uint32_t flags = in.flags;
  const double xs = std::isfinite(in.xSpacing) ? std::clamp(in.xSpacing, -1000.0, 1000.0) : 0.0;
  const double ys = std::isfinite(in.ySpacing) ? std::clamp(in.ySpacing, 0.0, 100.0) : 1.0;
  const double maxXs = std::isfinite(in.maxXSpacing) ? std::clamp(in.maxXSpacing, 0.0, 1000.0) : 0.0;
  TMeasure m(font, xs);

  std::vector<TRun> paras = Decode(font, in.text, flags);
  std::vector<TRun> lines;
  if (flags & rfWordWrap) {
    for (const TRun& p : paras) Wrap(m, p, width, lines);
  } else {
    lines = std::move(paras);
  }

  const double lineH = font.LineHeight();
  const double lineAdv = lineH * ys;
  const bool ellipsis = (flags & (rfEllipsisMask | rfPathEllipsis)) != 0;
  if (ellipsis && (flags & rfWordWrap) && lines.size() > 1) {
    size_t fit = 1;
    // The first line needs its full height and each further one only lineAdv: height 50 with both
    // at 16 gives floor(2.125) + 1 = 3 lines. The small term keeps an exact fit from being lost to
    // rounding.
    if (lineAdv > 0) fit = size_t(std::max(0.0, std::floor((height - lineH) / lineAdv + 1e-9))) + 1;
    if (fit < lines.size()) {
      lines.resize(fit);
      TRun& last = lines.back();
      TRun withEll = Join(last, EllipsisRun(font), TRun{});
      // The last line kept gets an ellipsis even if it fits by itself, because text after it was
      // dropped. The cut is at the end whichever ellipsis mode was asked for.
      last = m.Width(withEll) <= width ? withEll : Shorten(font, m, last, width, rfEllipsisEnd);
    }
  }
  if (ellipsis)
    for (TRun& l : lines)
      if (m.Width(l) > width + 1e-9) l = Shorten(font, m, l, width, flags);

  const size_t nLines = lines.size();
  out.lines = int(nLines);
  // Line spacing applies between lines, not after the last: three lines of height 16 with an
  // advance of 20 take 56.
  const double blockH = lineH + (nLines > 1 ? double(nLines - 1) * lineAdv : 0.0);
  const bool rounding = font.RoundBaselines();
  // Rounds the total offset, not each step, so errors don't add up: an advance of 18.4 gives 0,
  // 18, 37, 55.
  auto lineOffset = [&](size_t i) { return rounding ? RoundHalfUp(double(i) * lineAdv) : double(i) * lineAdv; };

  // Horizontal placement of each line, at baseline 0 for now.
  struct TLine { double x, w, extra; };
  std::vector<TLine> placed(nLines);
  for (size_t li = 0; li < nLines; ++li) {
    const TRun& l = lines[li];
    double w = m.Width(l);
    double x = left, extra = 0;
    switch (flags & rfAlignMask) {
      case rfAlignRight: x = right - w; break;
      case rfAlignCenter: x = left + (width - w) / 2; break;
      case rfAlignFill:
        if (l.size() > 1 && w < width) {
          // Spreads the free width over the gaps, up to maxXs each: 20 units over 11 characters
          // add 2 per gap. w grows too, because the text box is computed from it.
          extra = std::min(maxXs, (width - w) / double(l.size() - 1));
          w += extra * double(l.size() - 1);
        }
        break;
      default: break;
    }
    placed[li] = {x, w, extra};
  }

  // Glyphs and underlines relative to the first baseline at 0.
  std::vector<TPlacedGlyph> glyphs;
  std::vector<TUnderline> unders;
  // The glyphs of line li are those from lineFirst[li] up to lineFirst[li + 1]; the extra entry
  // closes the last line.
  std::vector<size_t> lineFirst(nLines + 1, 0);
  const double underGap = std::max(1.0, RoundHalfUp(font.Descent() * 0.3));
  const double underH = std::max(1.0, RoundHalfUp(lineH / 14));
  for (size_t li = 0; li < nLines; ++li) {
    const TRun& l = lines[li];
    lineFirst[li] = glyphs.size();
    double x = placed[li].x, y = lineOffset(li);
    for (size_t i = 0; i < l.size(); ++i) {
      // Characters without a glyph get no entry, so glyph indices differ from character indices.
      if (l[i].glyph) glyphs.push_back({l[i].glyph, x, y});
      if (l[i].accel) unders.push_back({x, x + m.Advance(l[i]), y + underGap, underH});
      if (i + 1 < l.size()) x += m.Step(l[i], l[i + 1], placed[li].extra);
    }
  }
  lineFirst[nLines] = glyphs.size();

  const bool keepInside = flags & rfKeepInside;
  // rfVertCenterUpper is tested first and overrides the mode in rfVertMask.
  const uint32_t vmode = (flags & rfVertCenterUpper) ? rfVertCenterUpper : (flags & rfVertMask);
  const bool needInk = in.needInk || keepInside || vmode == rfVertCenterInk;
  // Unites the ink of a range of glyphs as left, top, right, bottom. InkBox gets only x, so the
  // rounded baseline is added here. Without ink it returns false and leaves the box untouched.
  auto inkOf = [&](size_t from, size_t to, double dy, int box[4]) {
    bool any = false;
    for (size_t i = from; i < to; ++i) {
      int b[4];
      if (!font.InkBox(glyphs[i].glyph, glyphs[i].x, b)) continue;
      int y = int(std::lround(glyphs[i].y + dy));
      b[1] += y, b[3] += y;
      if (!any) std::copy(b, b + 4, box), any = true;
      else box[0] = std::min(box[0], b[0]), box[1] = std::min(box[1], b[1]),
           box[2] = std::max(box[2], b[2]), box[3] = std::max(box[3], b[3]);
    }
    return any;
  };

  if (keepInside) {
    for (size_t li = 0; li < nLines; ++li) {
      int b[4];
      if (!inkOf(lineFirst[li], lineFirst[li + 1], 0, b)) continue;
      double shift = 0;
      if (b[2] - b[0] <= width) {
        if (b[0] < left) shift = left - b[0];
        else if (b[2] > right) shift = right - b[2];
      } else {
        // Ink wider than the rectangle is lined up at the left, so the overflow is on the right.
        shift = left - b[0];
      }
      // A whole-number shift keeps the fractional part of each x, on which the glyph's ink may
      // depend.
      shift = std::ceil(shift - 1e-9);
      if (shift == 0) continue;
      placed[li].x += shift;
      for (size_t i = lineFirst[li]; i < lineFirst[li + 1]; ++i) glyphs[i].x += shift;
      for (TUnderline& u : unders)
        if (u.y - underGap == lineOffset(li)) u.x0 += shift, u.x1 += shift;
    }
  }

  // Vertical placement: the block's top.
  const double asc = font.Ascent();
  double blockTop = top;
  switch (vmode) {
    case rfVertBottom: blockTop = bottom - blockH; break;
    case rfVertCenter: blockTop = top + (height - blockH) / 2; break;
    case rfVertCenterUpper: {
      // The band reaches from the capitals' top on the first line to the last baseline. With
      // height 40, ascent 14, cap height 10 and one line, blockTop is top + 15 - 4, which leaves
      // 15 above the capitals and 15 below the baseline.
      double band = font.CapHeight() + lineOffset(nLines ? nLines - 1 : 0);
      blockTop = top + (height - band) / 2 - (asc - font.CapHeight());
      break;
    }
    case rfVertCenterInk: {
      int b[4];
      // The ink was measured with the first baseline at 0. For ink from -10 to 2 in a height of
      // 30, the baseline lands at top + 19 and 9 remains on both sides.
      if (inkOf(0, glyphs.size(), 0, b)) blockTop = top + (height - (b[3] - b[1])) / 2 - b[1] - asc;
      else blockTop = top + (height - blockH) / 2;
      break;
    }
    default: break;
  }
  double base0 = blockTop + asc;
  // Line offsets are whole in this mode, so rounding the first baseline makes the others whole as
  // well. The box is derived from the rounded value and moves with the text.
  if (rounding) base0 = RoundHalfUp(base0);
  for (TPlacedGlyph& g : glyphs) g.y += base0;
  for (TUnderline& u : unders) u.y += base0;
  const double boxTop = base0 - asc;

  out.boxTop = boxTop;
  out.boxBottom = boxTop + blockH;
  if (nLines == 0 || std::all_of(lines.begin(), lines.end(), [](const TRun& r) { return r.empty(); })) {
    // Without characters the box has no width but keeps its height, and it sits where alignment
    // put the first line.
    out.boxLeft = out.boxRight = placed.empty() ? left : placed[0].x;
    if (placed.empty() || (flags & rfAlignMask) == rfAlignLeft) out.boxLeft = out.boxRight = left;
  } else {
    out.boxLeft = std::numeric_limits<double>::max();
    out.boxRight = -std::numeric_limits<double>::max();
    for (size_t li = 0; li < nLines; ++li) {
      // An empty line has a position but no text, and would otherwise stretch the box.
      if (lines[li].empty()) continue;
      out.boxLeft = std::min(out.boxLeft, placed[li].x);
      out.boxRight = std::max(out.boxRight, placed[li].x + placed[li].w);
    }
  }

  if (needInk) {
    int b[4];
    // Measured again because the glyphs now have their final baselines. Underlines are rounded
    // outwards and count as ink, so a marked character without ink can still produce a box.
    bool any = inkOf(0, glyphs.size(), 0, b);
    for (const TUnderline& u : unders) {
      int ub[4] = {int(std::floor(u.x0)), int(std::floor(u.y)), int(std::ceil(u.x1)), int(std::ceil(u.y + u.height))};
      if (ub[2] <= ub[0]) continue;
      if (!any) std::copy(ub, ub + 4, b), any = true;
      else b[0] = std::min(b[0], ub[0]), b[1] = std::min(b[1], ub[1]), b[2] = std::max(b[2], ub[2]), b[3] = std::max(b[3], ub[3]);
    }
    out.hasInk = any;
    if (any) std::copy(b, b + 4, out.ink);
  }
  out.glyphs = std::move(glyphs);
  out.underlines = std::move(unders);
}

}  // namespace fontcache

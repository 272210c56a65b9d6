// cvfontc - compiles glyph artwork sources (.cvglyphs) into .cvfont glyph fonts.
//
//   cvfontc <source.cvglyphs> <output.cvfont>
//
// Source format: one statement per line, '#' starts a comment. Coordinates are in
// design units on a grid with y pointing down (as on screen); `origin` names the
// design point that becomes the glyph's pen position on the baseline (for cursors:
// the hot spot).
//
//   grid <n>              design units per em (default 16)
//   units <n>             font units per em in the file (default 1024)
//   ascent|descent|gap|xheight|capheight <v>   font metrics, design units
//   origin <x> <y>        default origin of the glyphs that follow
//   glyph <c> [name]      starts a glyph: c is one character or U+XXXX
//     advance <w>         (default: the grid)
//     origin <x> <y>
//     nogrid              the glyph is never snapped to the pixel grid
//     rotate <deg> [<cx> <cy>]   later shapes turn clockwise about (cx, cy) (default: origin)
//     scale <s> [<cx> <cy>]      later shapes are scaled about (cx, cy)
//     [hole] <shape>      a shape; `hole` cuts it out of what is filled
//   end
//
// Shapes: path <M x y | L x y | H x | V y | Q cx cy x y | C x1 y1 x2 y2 x y | Z ...>,
// polygon <x y>..., rect x y w h, roundrect x y w h r, circle cx cy r,
// ellipse cx cy rx ry, ring cx cy outer inner, star cx cy outer inner points,
// gear cx cy outer inner teeth, stroke <width> <butt|square|round> <x y>...
// (a polyline; round caps get round joins, the others mitred joins), arc cx cy r
// <from> <to> <width> <butt|round> (degrees, clockwise from +x), use <c> [dx dy]
// (the shapes of an earlier glyph, its origin on this one's).
//
// All filled shapes wind the same way and overlaps join (non-zero rule); a `hole` shape
// winds the other way.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "companions/fontcache/CvFontFormat.h"

using namespace fontcache;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kKappa = 0.5522847498307936;  // cubic control distance of a quarter circle

struct TPt {
  double x, y;
  char tag;  // 'o' on-curve, 'c' cubic control, 'q' quadratic control
};
using TContour = std::vector<TPt>;

struct TShapeContour {
  TContour pts;
  bool hole;
};

struct TGlyphSrc {
  uint32_t cp = 0;
  std::string name;
  double advance = -1;
  double ox = 0, oy = 0;
  bool grid = true;
  std::vector<TShapeContour> contours;  // design units relative to the origin
  int line = 0;
};

struct TError {
  std::string text;
};

[[noreturn]] void Fail(const std::string& s) { throw TError{s}; }

double Num(const std::vector<std::string>& t, size_t i) {
  if (i >= t.size()) Fail("missing number");
  char* end = nullptr;
  double v = std::strtod(t[i].c_str(), &end);
  if (!end || *end || !std::isfinite(v)) Fail("not a number: " + t[i]);
  return v;
}

TContour Reversed(const TContour& c) {
  if (c.size() < 2) return c;
  TContour r;
  r.push_back(c[0]);
  for (size_t i = c.size(); i-- > 1;) r.push_back(c[i]);
  return r;
}

double Area(const TContour& c) {
  double a = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    const TPt& p = c[i];
    const TPt& q = c[(i + 1) % c.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a;
}

// Closed contour of straight points.
TContour Polygon(const std::vector<std::pair<double, double>>& pts) {
  TContour c;
  for (auto& p : pts) c.push_back({p.first, p.second, 'o'});
  return c;
}

TContour Ellipse(double cx, double cy, double rx, double ry) {
  double kx = rx * kKappa, ky = ry * kKappa;
  return TContour{{cx + rx, cy, 'o'},      {cx + rx, cy + ky, 'c'}, {cx + kx, cy + ry, 'c'}, {cx, cy + ry, 'o'},
                  {cx - kx, cy + ry, 'c'}, {cx - rx, cy + ky, 'c'}, {cx - rx, cy, 'o'},      {cx - rx, cy - ky, 'c'},
                  {cx - kx, cy - ry, 'c'}, {cx, cy - ry, 'o'},      {cx + kx, cy - ry, 'c'}, {cx + rx, cy - ky, 'c'}};
}

TContour RoundRect(double x, double y, double w, double h, double r) {
  r = std::clamp(r, 0.0, std::min(w, h) / 2);
  if (r <= 0) return Polygon({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
  double k = r * (1 - kKappa);
  double x1 = x + w, y1 = y + h;
  TContour c;
  auto on = [&](double a, double b) { c.push_back({a, b, 'o'}); };
  auto ctl = [&](double a, double b) { c.push_back({a, b, 'c'}); };
  on(x + r, y);
  on(x1 - r, y), ctl(x1 - k, y), ctl(x1, y + k), on(x1, y + r);
  on(x1, y1 - r), ctl(x1, y1 - k), ctl(x1 - k, y1), on(x1 - r, y1);
  on(x + r, y1), ctl(x + k, y1), ctl(x, y1 - k), on(x, y1 - r);
  on(x, y + r), ctl(x, y + k), ctl(x + k, y);
  return c;
}

// Outline pieces of a stroked polyline (joined by the non-zero rule).
std::vector<TContour> Stroke(std::vector<std::pair<double, double>> pts, double width, const std::string& cap) {
  std::vector<TContour> out;
  const double h = width / 2;
  if (pts.size() < 2 || !(h > 0)) Fail("a stroke needs a width and two points");
  const bool round = cap == "round";
  const bool closed = pts.size() > 2 && std::hypot(pts.front().first - pts.back().first,
                                                    pts.front().second - pts.back().second) < 1e-9;
  if (closed) pts.pop_back();
  const size_t n = pts.size();
  const size_t segs = closed ? n : n - 1;
  for (size_t i = 0; i < segs; ++i) {
    auto [ax, ay] = pts[i];
    auto [bx, by] = pts[(i + 1) % n];
    double dx = bx - ax, dy = by - ay, l = std::hypot(dx, dy);
    if (l < 1e-9) continue;
    dx /= l, dy /= l;
    double nx = -dy * h, ny = dx * h;
    if (cap == "square" && !closed) {
      if (i == 0) ax -= dx * h, ay -= dy * h;
      if (i + 1 == segs) bx += dx * h, by += dy * h;
    }
    out.push_back(Polygon({{ax + nx, ay + ny}, {bx + nx, by + ny}, {bx - nx, by - ny}, {ax - nx, ay - ny}}));
  }
  // Joins at inner points (every point of a closed line).
  for (size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
    auto [px, py] = pts[i];
    if (round) {
      out.push_back(Ellipse(px, py, h, h));
      continue;
    }
    auto [ax, ay] = pts[(i + n - 1) % n];
    auto [bx, by] = pts[(i + 1) % n];
    double ux = px - ax, uy = py - ay, vx = bx - px, vy = by - py;
    double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    if (lu < 1e-9 || lv < 1e-9) continue;
    ux /= lu, uy /= lu, vx /= lv, vy /= lv;
    double cross = ux * vy - uy * vx;
    if (std::fabs(cross) < 1e-9) continue;
    double side = cross > 0 ? -1 : 1;  // the outer side of the turn
    double n1x = -uy * h * side, n1y = ux * h * side, n2x = -vy * h * side, n2y = vx * h * side;
    double mx = n1x + n2x, my = n1y + n2y;
    double d = 1 + (n1x * n2x + n1y * n2y) / (h * h);
    if (d > 2.0 / 16) {  // mitre up to four half widths, else a bevel
      mx /= d, my /= d;
      out.push_back(Polygon({{px, py}, {px + n1x, py + n1y}, {px + mx, py + my}, {px + n2x, py + n2y}}));
    } else {
      out.push_back(Polygon({{px, py}, {px + n1x, py + n1y}, {px + n2x, py + n2y}}));
    }
  }
  if (round && !closed) {
    out.push_back(Ellipse(pts.front().first, pts.front().second, h, h));
    out.push_back(Ellipse(pts.back().first, pts.back().second, h, h));
  }
  return out;
}

class TCompiler {
public:
  void Parse(std::istream& in, const std::string& file);
  TCvFont Build();

private:
  void Statement(std::vector<std::string> t);
  void Shape(std::vector<std::string> t, bool hole);
  void Add(TContour c, bool hole) {
    for (TPt& p : c) {
      double x = p.x - rcx_, y = p.y - rcy_;
      double xr = rcx_ + (x * rcos_ - y * rsin_) * scale_, yr = rcy_ + (x * rsin_ + y * rcos_) * scale_;
      p.x = xr - cur_->ox, p.y = yr - cur_->oy;
    }
    cur_->contours.push_back({std::move(c), hole});
  }
  uint32_t ParseChar(const std::string& s);

  double grid_ = 16, units_ = 1024;
  double ascent_ = 13, descent_ = 3, gap_ = 0, xheight_ = 8, capheight_ = 11;
  double ox_ = 0, oy_ = 0;
  std::vector<TGlyphSrc> glyphs_;
  TGlyphSrc* cur_ = nullptr;
  double rcos_ = 1, rsin_ = 0, rcx_ = 0, rcy_ = 0, scale_ = 1;
};

uint32_t TCompiler::ParseChar(const std::string& s) {
  if (s.size() > 2 && (s[0] == 'U' || s[0] == 'u') && s[1] == '+') {
    char* end = nullptr;
    unsigned long v = std::strtoul(s.c_str() + 2, &end, 16);
    if (*end || v > 0x10FFFF) Fail("bad code point " + s);
    return uint32_t(v);
  }
  if (s.size() == 1) return uint8_t(s[0]);
  Fail("a glyph is one character or U+XXXX: " + s);
}

void TCompiler::Parse(std::istream& in, const std::string& file) {
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream ss(line);
    std::vector<std::string> t;
    for (std::string w; ss >> w;) t.push_back(w);
    if (t.empty()) continue;
    try {
      Statement(std::move(t));
      if (cur_ && cur_->line == 0) cur_->line = number;
    } catch (const TError& e) {
      Fail(file + ":" + std::to_string(number) + ": " + e.text);
    }
  }
  if (cur_) Fail(file + ": glyph without end");
}

void TCompiler::Statement(std::vector<std::string> t) {
  const std::string& k = t[0];
  if (!cur_) {
    if (k == "grid") grid_ = Num(t, 1);
    else if (k == "units") units_ = Num(t, 1);
    else if (k == "ascent") ascent_ = Num(t, 1);
    else if (k == "descent") descent_ = Num(t, 1);
    else if (k == "gap") gap_ = Num(t, 1);
    else if (k == "xheight") xheight_ = Num(t, 1);
    else if (k == "capheight") capheight_ = Num(t, 1);
    else if (k == "origin") ox_ = Num(t, 1), oy_ = Num(t, 2);
    else if (k == "glyph") {
      if (t.size() < 2) Fail("glyph needs a character");
      glyphs_.emplace_back();
      cur_ = &glyphs_.back();
      cur_->cp = ParseChar(t[1]);
      if (t.size() > 2) cur_->name = t[2];
      cur_->ox = ox_, cur_->oy = oy_;
      rcos_ = 1, rsin_ = 0, scale_ = 1, rcx_ = cur_->ox, rcy_ = cur_->oy;
    } else Fail("unknown statement outside a glyph: " + k);
    if (!(grid_ > 0) || units_ < 16 || units_ > 16384) Fail("grid and units must be positive (units 16..16384)");
    return;
  }
  if (k == "end") {
    cur_ = nullptr;
  } else if (k == "advance") {
    cur_->advance = Num(t, 1);
  } else if (k == "origin") {
    if (!cur_->contours.empty()) Fail("origin must come before the shapes");
    cur_->ox = Num(t, 1), cur_->oy = Num(t, 2);
    rcx_ = cur_->ox, rcy_ = cur_->oy;
  } else if (k == "scale") {
    scale_ = Num(t, 1);
    if (!(scale_ > 0)) Fail("scale must be positive");
    rcx_ = t.size() > 3 ? Num(t, 2) : cur_->ox;
    rcy_ = t.size() > 3 ? Num(t, 3) : cur_->oy;
  } else if (k == "nogrid") {
    cur_->grid = false;
  } else if (k == "rotate") {
    double a = Num(t, 1) * kPi / 180;
    rcos_ = std::cos(a), rsin_ = std::sin(a);
    rcx_ = t.size() > 3 ? Num(t, 2) : cur_->ox;
    rcy_ = t.size() > 3 ? Num(t, 3) : cur_->oy;
  } else if (k == "hole") {
    t.erase(t.begin());
    if (t.empty()) Fail("hole needs a shape");
    Shape(std::move(t), true);
  } else {
    Shape(std::move(t), false);
  }
}

void TCompiler::Shape(std::vector<std::string> t, bool hole) {
  const std::string k = t[0];
  auto points = [&](size_t from) {
    std::vector<std::pair<double, double>> p;
    if ((t.size() - from) % 2) Fail("coordinates come in pairs");
    for (size_t i = from; i < t.size(); i += 2) p.push_back({Num(t, i), Num(t, i + 1)});
    return p;
  };
  if (k == "path") {
    // Contours of one path keep their relative windings; the first decides the turn.
    std::vector<TContour> cs;
    TContour c;
    double x = 0, y = 0;
    size_t i = 1;
    auto flush = [&] {
      if (c.size() >= 3 || (c.size() >= 2 && c.back().tag != 'o')) cs.push_back(c);
      else if (!c.empty()) Fail("a contour needs at least three points");
      c.clear();
    };
    while (i < t.size()) {
      const std::string op = t[i++];
      if (op == "M") flush(), x = Num(t, i), y = Num(t, i + 1), i += 2, c.push_back({x, y, 'o'});
      else if (op == "Z") flush();
      else {
        if (c.empty()) Fail("path edge before M");
        if (op == "L") x = Num(t, i), y = Num(t, i + 1), i += 2, c.push_back({x, y, 'o'});
        else if (op == "H") x = Num(t, i++), c.push_back({x, y, 'o'});
        else if (op == "V") y = Num(t, i++), c.push_back({x, y, 'o'});
        else if (op == "Q") {
          c.push_back({Num(t, i), Num(t, i + 1), 'q'});
          x = Num(t, i + 2), y = Num(t, i + 3), i += 4;
          c.push_back({x, y, 'o'});
        } else if (op == "C") {
          c.push_back({Num(t, i), Num(t, i + 1), 'c'});
          c.push_back({Num(t, i + 2), Num(t, i + 3), 'c'});
          x = Num(t, i + 4), y = Num(t, i + 5), i += 6;
          c.push_back({x, y, 'o'});
        } else Fail("unknown path command " + op);
      }
    }
    flush();
    if (cs.empty()) Fail("empty path");
    // A closing point equal to the start is implied.
    for (TContour& cc : cs)
      if (cc.size() > 1 && cc.back().tag == 'o' && std::hypot(cc.back().x - cc[0].x, cc.back().y - cc[0].y) < 1e-9)
        cc.pop_back();
    // Screen winding (y down): clockwise fills. The first contour sets the turn.
    bool flip = (Area(cs[0]) > 0) == hole;
    for (TContour& cc : cs) {
      TContour o = flip ? Reversed(cc) : cc;
      bool isHole = Area(o) < 0;  // after the turn: counter-clockwise contours cut
      Add(std::move(o), isHole);
    }
    return;
  }
  std::vector<TContour> cs;
  if (k == "polygon") {
    auto p = points(1);
    if (p.size() < 3) Fail("a polygon needs three points");
    cs.push_back(Polygon(p));
  } else if (k == "rect") {
    double x = Num(t, 1), y = Num(t, 2), w = Num(t, 3), h = Num(t, 4);
    cs.push_back(Polygon({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}));
  } else if (k == "roundrect") {
    cs.push_back(RoundRect(Num(t, 1), Num(t, 2), Num(t, 3), Num(t, 4), Num(t, 5)));
  } else if (k == "circle") {
    double r = Num(t, 3);
    cs.push_back(Ellipse(Num(t, 1), Num(t, 2), r, r));
  } else if (k == "ellipse") {
    cs.push_back(Ellipse(Num(t, 1), Num(t, 2), Num(t, 3), Num(t, 4)));
  } else if (k == "ring") {
    double cx = Num(t, 1), cy = Num(t, 2), ro = Num(t, 3), ri = Num(t, 4);
    if (!(ri > 0 && ri < ro)) Fail("a ring needs 0 < inner < outer");
    Add(Ellipse(cx, cy, ro, ro), hole);
    Add(Ellipse(cx, cy, ri, ri), !hole);
    return;
  } else if (k == "star" || k == "gear") {
    double cx = Num(t, 1), cy = Num(t, 2), ro = Num(t, 3), ri = Num(t, 4);
    int n = int(Num(t, 5));
    if (n < 3 || n > 64) Fail("3 to 64 points");
    std::vector<std::pair<double, double>> p;
    for (int i = 0; i < n; ++i) {
      double a = -kPi / 2 + 2 * kPi * i / n;
      if (k == "star") {
        p.push_back({cx + ro * std::cos(a), cy + ro * std::sin(a)});
        double b = a + kPi / n;
        p.push_back({cx + ri * std::cos(b), cy + ri * std::sin(b)});
      } else {
        // Trapezoid teeth: a quarter of the pitch at the tip, half at the root.
        double pitch = 2 * kPi / n;
        for (double f : {-0.25, -0.125, 0.125, 0.25}) {
          double r = std::fabs(f) > 0.2 ? ri : ro;
          p.push_back({cx + r * std::cos(a + f * pitch), cy + r * std::sin(a + f * pitch)});
        }
      }
    }
    cs.push_back(Polygon(p));
  } else if (k == "stroke") {
    if (t.size() < 3) Fail("stroke <width> <cap> points");
    double w = Num(t, 1);
    std::string cap = t[2];
    if (cap != "butt" && cap != "square" && cap != "round") Fail("cap is butt, square or round");
    for (TContour& c : Stroke(points(3), w, cap)) cs.push_back(std::move(c));
  } else if (k == "arc") {
    double cx = Num(t, 1), cy = Num(t, 2), r = Num(t, 3), a0 = Num(t, 4), a1 = Num(t, 5), w = Num(t, 6);
    std::string cap = t.size() > 7 ? t[7] : "butt";
    int steps = std::max(2, int(std::ceil(std::fabs(a1 - a0) / 7.5)));
    std::vector<std::pair<double, double>> p;
    for (int i = 0; i <= steps; ++i) {
      double a = (a0 + (a1 - a0) * i / steps) * kPi / 180;
      p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    for (TContour& c : Stroke(p, w, cap == "round" ? "round" : "butt")) cs.push_back(std::move(c));
  } else if (k == "use") {
    uint32_t cp = ParseChar(t.size() > 1 ? t[1] : "");
    double dx = t.size() > 3 ? Num(t, 2) : 0, dy = t.size() > 3 ? Num(t, 3) : 0;
    const TGlyphSrc* src = nullptr;
    for (const TGlyphSrc& g : glyphs_)
      if (&g != cur_ && g.cp == cp) src = &g;
    if (!src) Fail("use of a glyph not defined before");
    for (const TShapeContour& sc : src->contours) {
      TContour c = sc.pts;
      for (TPt& p : c) p.x += cur_->ox + dx, p.y += cur_->oy + dy;
      Add(c, sc.hole != hole);
    }
    return;
  } else {
    Fail("unknown shape " + k);
  }
  for (TContour& c : cs) {
    bool wrong = (Area(c) > 0) == hole;  // y down: positive area is clockwise on screen
    Add(wrong ? Reversed(c) : c, hole);
  }
}

TCvFont TCompiler::Build() {
  const double s = units_ / grid_;
  auto fu = [&](double v) {
    double r = std::round(v * s);
    if (r < -32768 || r > 32767) Fail("coordinate out of range");
    return int16_t(r);
  };
  TCvFont f;
  f.unitsPerEm = uint16_t(units_);
  f.ascent = fu(ascent_), f.descent = fu(descent_), f.lineGap = fu(gap_);
  f.xHeight = fu(xheight_), f.capHeight = fu(capheight_);
  for (const TGlyphSrc& g : glyphs_) {
    TCvGlyph out;
    out.codepoint = g.cp;
    out.advance = fu(g.advance >= 0 ? g.advance : grid_);
    out.flags = g.grid ? cgGridFit : 0;
    for (const TShapeContour& sc : g.contours) {
      // Design space is y down; the file is y up. Fills wind clockwise in the file.
      TContour c = sc.pts;
      for (TPt& p : c) p.y = -p.y;
      bool clockwise = Area(c) < 0;
      if (clockwise == sc.hole) c = Reversed(c);
      size_t i = 0;
      TCvCommand m{'M', {fu(c[0].x), fu(c[0].y)}};
      out.path.push_back(m);
      for (i = 1; i < c.size();) {
        auto at = [&](size_t k) { return c[k % c.size()]; };
        if (c[i].tag == 'o') {
          out.path.push_back({'L', {fu(c[i].x), fu(c[i].y)}});
          i += 1;
        } else if (c[i].tag == 'q') {
          TPt e = at(i + 1);
          out.path.push_back({'Q', {fu(c[i].x), fu(c[i].y), fu(e.x), fu(e.y)}});
          i += 2;
        } else {
          TPt c2 = at(i + 1), e = at(i + 2);
          out.path.push_back({'C', {fu(c[i].x), fu(c[i].y), fu(c2.x), fu(c2.y), fu(e.x), fu(e.y)}});
          i += 3;
        }
      }
      out.path.push_back({'Z', {}});
    }
    f.glyphs.push_back(std::move(out));
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: cvfontc <source.cvglyphs> <output.cvfont>\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "cvfontc: cannot read %s\n", argv[1]);
    return 1;
  }
  try {
    TCompiler c;
    c.Parse(in, argv[1]);
    TCvFont font = c.Build();
    std::vector<uint8_t> bytes;
    std::string why;
    if (!WriteCvFont(font, bytes, &why)) Fail(std::string(argv[1]) + ": " + why);
    std::string tmp = std::string(argv[2]) + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "cvfontc: cannot write %s\n", argv[2]);
      return 1;
    }
    if (std::rename(tmp.c_str(), argv[2]) != 0) {
      std::remove(argv[2]);
      if (std::rename(tmp.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "cvfontc: cannot write %s\n", argv[2]);
        return 1;
      }
    }
    std::printf("cvfontc: %s: %zu glyphs, %zu bytes\n", argv[2], font.glyphs.size(), bytes.size());
  } catch (const TError& e) {
    std::fprintf(stderr, "%s\n", e.text.c_str());
    return 1;
  }
  return 0;
}

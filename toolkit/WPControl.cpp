// The panel: wallpaper tiling, its own frame, keys and wheel, child forms kept at its
// edges. The forms live in WPControl_Forms.cpp, the plugin container in
// WPControl_Plugin.cpp.
#include "toolkit/WPControl.h"
#include "toolkit/WPControl_p.h"

#include <algorithm>
#include <cmath>

#include "vcl/Colors.h"
#include "vcl/Menus.h"

namespace vantor {

namespace {
// Matched to TWPControlOption by position: a new option needs its name at the same index here, or
// every name after it shifts.
const char* const kOptionNames[] = {
    "wpPlainBackground", "wpNoFlickerSizing", "wpWheelOnCapture", "wpSnapChildren", "wpNoBorderAnimOnShow",
    "wpNoFocusAnim",     "wpNoGlass",         "wpNoBlur",         "wpNoMaximizedBorder", "wpSnapHResize",
    "wpSnapVResize",     "wpMovable",         "wpNoMoveFromClient"};

// Swaps red and blue, because a TColor keeps red in the low byte and the bitmap keeps it in the
// third, and sets full alpha: 0x332211 becomes 0xFF112233.
TDIBColor OpaqueOf(vcl::TColor Color) {
  const auto c = static_cast<uint32_t>(vcl::ColorToRGB(Color));
  return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}
}  // namespace

namespace wpdetail {
bool IsCommonDialogRunning() {
  // A system dialog of this thread is up when the active window has the dialog class.
  HWND a = GetActiveWindow();
  if (!a) return false;
  wchar_t cls[16] = {};
  GetClassNameW(a, cls, 16);
  // The FindControl test excludes a window of that class that belongs to one of our own controls.
  return wcscmp(cls, L"#32770") == 0 && !vcl::FindControl(a);
}

// Offers the wheel to the control under the mouse first and scrolls this control only if that one
// leaves Result at 0. Result ends as 1 either way, so the message counts as handled. While a
// window has the capture, the wheel is swallowed.
void RouteWheelCommand(TWinControl* Self, TMessage& m) {
  if (m.Result != 0 || Self->ControlState.Contains(vcl::csPanning)) return;
  if (GetCapture()) {
    m.Result = 1;
    return;
  }
  // csPanning doubles as a re-entry guard: if the target hands the message back up to Self, the
  // nested call returns at the top with Result still 0 instead of searching for the target again.
  Self->ControlState.Include(vcl::csPanning);
  TControlWatch self(Self);
  const TPoint pos = vcl::LParamToPoint(m.LParam);
  TControl* target = vcl::FindDragTarget(pos, false);
  if (target && target != Self) m.Result = target->Perform(vcl::CM_MOUSEWHEEL, m.WParam, m.LParam);
  // The target's handler may have freed Self, so its state must not be touched before this test.
  if (!self.Alive()) return;
  Self->ControlState.Exclude(vcl::csPanning);
  if (m.Result == 0)
    Self->DoMouseWheel(vcl::TShiftState::FromMask(m.WParamLo()), static_cast<int16_t>(m.WParamHi()), pos);
  m.Result = 1;
}

// Returns true only when nobody has taken the wheel, which tells the caller to do its own
// scrolling. During a capture it returns false with Result 1, so neither side scrolls.
bool WheelToControlUnderMouse(TWinControl* Self, TMessage& m) {
  if (m.Result != 0) return false;
  if (GetCapture()) {
    m.Result = 1;
    return false;
  }
  const TPoint pos = vcl::LParamToPoint(m.LParam);
  TControl* target = vcl::FindDragTarget(pos, false);
  if (target && target != Self &&
      target->DoMouseWheel(vcl::TShiftState::FromMask(m.WParamLo()), static_cast<int16_t>(m.WParamHi()), pos))
    m.Result = 1;
  return m.Result == 0;
}
}  // namespace wpdetail

const vcl::TEnumInfo WPControlOptionInfo{"TWPControlOption", kOptionNames};

// ---- Tiling ---------------------------------------------------------------------------------

void ForEachWallPaperTile(const TWallPaperTiling& T, int W, int H, int ClipR, int ClipB, bool StopAbove,
                          const std::function<void(const TRect& Src, int X, int Y)>& Copy) {
  const int BW = T.Bitmap->Width(), BH = T.Bitmap->Height();
  const TRect& B = T.Border;
  const TPoint O = T.Offset;
  // The first copy takes the top margin and the middle in one piece, and the columns below do the
  // same. A negative offset starts inside the bitmap and shortens this piece by the same amount,
  // so the seams stay where an unshifted picture has them.
  int dy = 0, sy = -O.Y, sh = std::min(H, BH + O.Y) - B.Bottom;
  const int bottom = std::min(H, ClipB), right = std::min(W, ClipR);
  while (dy < bottom && (!StopAbove || dy >= 0)) {
    if (sh <= 0) break;  // margins as tall as the bitmap: nothing would advance
    int dx = 0, sx = -O.X, sw = std::min(W, BW + O.X) - B.Right;
    // Example with a 30 pixel wide bitmap, side margins of 10, W = 70 and no offset: source 0..20
    // goes to 0, the middle 10..20 goes to 20, 30, 40 and 50, and the right margin 20..30 goes to
    // 60.
    while (dx < right) {
      if (sw <= 0) break;
      Copy(TRect(sx, sy, sx + sw, sy + sh), dx, dy);
      dx += sw;
      if (dx < W - B.Right) {
        sx = B.Left;
        // The last middle piece is cut to the space left before the right margin, so the margin
        // ends exactly at W.
        sw = std::min(W - B.Right - dx, BW - B.Right - B.Left);
      } else {
        sx = BW - B.Right;
        sw = B.Right;
      }
    }
    dy += sh;
    if (dy < H - B.Bottom) {
      sy = B.Top;
      sh = std::min(H - B.Bottom - dy, BH - B.Bottom - B.Top);
    } else {
      sy = BH - B.Bottom;
      sh = B.Bottom;
    }
  }
}

void TileWallPaper(const TWallPaperTiling& T, TDIB& Dest, int W, int H, int Opacity) {
  const TRect clip = Dest.GetClipRect();
  if (!T.Bitmap || T.Bitmap->Empty()) {
    // Opacity affects only this plain fill; a wallpaper is drawn without it.
    if (Opacity > 0 && T.Control) Dest.FillRect(clip, OpaqueOf(T.Control->Color()), std::min(Opacity, 256));
    return;
  }
  TDIBmp& bmp = *T.Bitmap;
  ForEachWallPaperTile(T, W, H, clip.Right, clip.Bottom, true,
                       [&](const TRect& src, int x, int y) { bmp.DrawOn(Dest, x, y, src); });
}

void TileWallPaper(const TWallPaperTiling& T, HDC DC, int W, int H) {
  RECT box{};
  // An empty clip region means that nothing can be seen, so the tiling is skipped.
  if (GetClipBox(DC, &box) == NULLREGION) return;
  if (!T.Bitmap || T.Bitmap->Empty()) {
    // Only windowed controls have a brush; for another control, or none, the area is left as it
    // is.
    if (auto* w = dynamic_cast<TWinControl*>(T.Control)) FillRect(DC, &box, w->Brush()->Handle());
    return;
  }
  TDIBmp& bmp = *T.Bitmap;
  ForEachWallPaperTile(T, W, H, box.right, box.bottom, false,
                       [&](const TRect& src, int x, int y) { bmp.DrawToDC(DC, x, y, src); });
}

int FrameShadeDistance(vcl::TColor Color) {
  const auto c = static_cast<uint32_t>(vcl::ColorToRGB(Color));
  // The weights add up to 65536, so luma is the brightness 0..255 scaled by 65536. The next line
  // takes 86/256 of it, rounded: white gives 86, a grey of 192 gives 65 and black gives 0.
  const int64_t luma = 19595LL * (c & 0xFF) + 38470LL * (c >> 8 & 0xFF) + 7471LL * (c >> 16 & 0xFF);
  return static_cast<int>((86 * luma + (1 << 23)) >> 24);
}

// ---- TWPControl -----------------------------------------------------------------------------

VCL_DEFINE_CLASS(TWPControl)

void TWPControl::DeclareProperties(vcl::TClassDecl<TWPControl>& d) {
  d.Set<&TWPControl::Options, &TWPControl::SetOptions>("Options", WPControlOptionInfo).Default(TWPControlOptions{});
  d.Rect<&TWPControl::Border, &TWPControl::SetBorder>("Border").Default(TRect{});
  d.Rect<&TWPControl::WindowBorder, &TWPControl::SetWindowBorder>("WindowBorder").Default(TRect{});
  d.Object<&TWPControl::WallPaper>("WallPaper");
  d.Int<&TWPControl::GetFillAlpha, &TWPControl::SetFillAlpha>("FillAlpha").Default(256);
  vcl::props::Padding(d);
  d.Event<&TWPControl::OnMove>("OnMove");
  d.Event<&TWPControl::OnPaint>("OnPaint");
  d.Bool<&TQuickCustomControl::NoFlicker, &TQuickCustomControl::SetNoFlicker>("NoFlicker").Default(false);
  d.Bool<&TQuickCustomControl::Transparent, &TQuickCustomControl::SetTransparent>("Transparent").Default(false);
  vcl::props::Align(d);
  vcl::props::Color(d, vcl::clWindow);
  vcl::props::Enabled(d);
  vcl::props::ParentColor(d, true);
  // This default has to agree with the constructor, which switches ParentShowHint off.
  vcl::props::ParentShowHint(d, false);
  vcl::props::PopupMenu(d);
  vcl::props::ShowHint(d);
  vcl::props::Visible(d);
  vcl::props::MouseEvents(d);
  d.Event<&TWinControl::OnEnter>("OnEnter");
  d.Event<&TWinControl::OnExit>("OnExit");
  d.Event<&TControl::OnMouseWheel>("OnMouseWheel");
  d.Event<&TControl::OnResize>("OnResize");
  d.Bool<&TWinControl::DockSite, &TWinControl::DockSite>("DockSite").Default(false);
  d.Bool<&TControl::AutoSize, &TControl::SetAutoSize>("AutoSize").Default(false);
  vcl::props::Anchors(d);
}

TWPControl::TWPControl(vcl::TComponent* AOwner) : TExtraQuickCustomControl(AOwner) {
  ControlStyle.Include(vcl::csAcceptsControls);
  ControlStyle.Include(vcl::csOpaque);
  // The panel owns this bitmap for its whole life. SetWallPaper only replaces or clears the
  // content, so the pointer stays valid until the destructor.
  tiling_.Bitmap = new TDIBmp;
  tiling_.Bitmap->OnChange = vcl::MakeEvent<&TWPControl::WallPaperChanged>(this);
  tiling_.Control = this;
  SetParentShowHint(false);
  SetShowHint(true);
}

TWPControl::~TWPControl() {
  // Unhooked first, so that no change event from the dying bitmap can reach a panel that is being
  // destroyed.
  tiling_.Bitmap->OnChange = {};
  delete tiling_.Bitmap;
  tiling_.Bitmap = nullptr;
}

// Only stores the values; the client area follows at the next WM_NCCALCSIZE. Left 4 and Top 3 give
// the offset (-4, -3), so the first client pixel shows bitmap pixel (4, 3).
void TWPControl::SetWindowBorder(const TRect& Value) {
  windowBorder_ = Value;
  tiling_.Offset = {-Value.Left, -Value.Top};
}

void TWPControl::SetBorder(const TRect& Value) {
  tiling_.Border = Value;
  Invalidate();
}

void TWPControl::SetWallPaper(TDIBmp* Value) {
  // Assigning the panel's own bitmap to itself changes nothing; edits made directly on it are
  // reported through WallPaperChanged.
  if (Value == tiling_.Bitmap) return;
  if (Value)
    tiling_.Bitmap->Assign(Value);
  else
    tiling_.Bitmap->Clear();
  Invalidate();
}

void TWPControl::SetFillAlpha(int Value) {
  Value = std::clamp(Value, 0, 256);
  if (Value == FillAlpha) return;
  FillAlpha = Value;
  Invalidate();
}

void TWPControl::WallPaperChanged(vcl::TObject*) {
  if (HandleAllocated()) {
    Invalidate();
    // Invalidate covers the client area only, so a panel with a border must ask for its frame
    // separately. The OR is nonzero as soon as one side is.
    if (windowBorder_.Left | windowBorder_.Top | windowBorder_.Right | windowBorder_.Bottom)
      RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  }
}

void TWPControl::CreateParams(vcl::TCreateParams& p) {
  TExtraQuickCustomControl::CreateParams(p);
  // A size change repaints only what it uncovers.
  p.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TWPControl::Paint() {
  // A handler replaces the built-in painting completely, wallpaper and plain fill included.
  if (OnPaint) {
    OnPaint(this);
    return;
  }
  // Painting its own window, the panel draws its client: the window's picture from
  // (WindowBorder.Left, WindowBorder.Top) on, ending where the window ends, so that the
  // frame and the client join. An ancestor root paints the whole window rectangle from
  // the window's corner: then the picture starts there.
  TPoint origin;
  TWinControl* root = FindPaintRoot(this, origin);
  TWallPaperTiling t = tiling_;
  // Only the left and top borders are subtracted. A 200 pixel wide window with borders of 4 tiles
  // 196 pixels, so the picture's right margin runs on beneath the right frame instead of ending at
  // the client's edge.
  int w = Width() - windowBorder_.Left, h = Height() - windowBorder_.Top;
  if (root && root != this) {
    t.Offset = {0, 0};
    w = Width(), h = Height();
  }
  if (TDIB* dib = QuickCanvas()->DIB) {
    TileWallPaper(t, *dib, w, h, FillAlpha);
  } else if (QuickCanvas()->HandleAllocated()) {
    TileWallPaper(t, QuickCanvas()->Handle(), w, h);
  }
}

void TWPControl::ChangeScale(int M, int D) {
  if (M != D && HasWallPaper()) {
    tiling_.Bitmap->SetPixelsPerInch(QuickCanvas()->DispMetrics->PPI);
    TRect& b = tiling_.Border;
    // Multiplying before dividing keeps the fraction until the end: a margin of 5 scaled by 144/96
    // becomes 7, where dividing first would leave it at 5.
    b = {M * b.Left / D, M * b.Top / D, M * b.Right / D, M * b.Bottom / D};
    tiling_.Offset = {M * tiling_.Offset.X / D, M * tiling_.Offset.Y / D};
  }
  TExtraQuickCustomControl::ChangeScale(M, D);
}

// Paints the border area through a window device context, whose origin is the window's corner. The
// client is kept out by the clipping, so the drawing below may cover the full window rectangle. A
// null Update means the whole frame.
void TWPControl::PaintFrame(HRGN Update) {
  HWND h = Handle();
  RECT wr, cr;
  GetWindowRect(h, &wr);
  ::GetClientRect(h, &cr);
  POINT origin{0, 0};
  ::ClientToScreen(h, &origin);
  const int w = wr.right - wr.left, hh = wr.bottom - wr.top;
  const RECT client{origin.x - wr.left, origin.y - wr.top, origin.x - wr.left + cr.right,
                    origin.y - wr.top + cr.bottom};
  HRGN clip = nullptr;
  if (Update) {
    // The update region is in screen coordinates.
    clip = CreateRectRgn(0, 0, 0, 0);
    HRGN c = CreateRectRgn(origin.x, origin.y, origin.x + cr.right, origin.y + cr.bottom);
    const int kind = CombineRgn(clip, Update, c, RGN_DIFF);
    DeleteObject(c);
    // The update touches only the client, or the region could not be built: there is no frame to
    // paint.
    if (kind == NULLREGION || kind == ERROR) {
      DeleteObject(clip);
      return;
    }
    OffsetRgn(clip, -wr.left, -wr.top);
  }
  HDC dc = GetWindowDC(h);
  if (!dc) {
    if (clip) DeleteObject(clip);
    return;
  }
  if (clip) {
    SelectClipRgn(dc, clip);
    // SelectClipRgn works with a copy, so the region can be deleted at once.
    DeleteObject(clip);
  } else {
    ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
  }
  if (HasWallPaper()) {
    TWallPaperTiling whole = tiling_;
    whole.Offset = {0, 0};
    TileWallPaper(whole, dc, w, hh);
  } else {
    RECT r{0, 0, w, hh};
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    InflateRect(&r, -1, -1);
    // With a border of one pixel the black line already fills it, so bevel and fill are left out.
    if (r.left < client.left) {
      const auto c = static_cast<uint32_t>(vcl::ColorToRGB(Color()));
      const int d = FrameShadeDistance(Color());
      auto shade = [&](int delta) {
        // Clamped per channel: a grey of 192 with distance 65 gives 255 for the light lines and
        // 127 for the dark ones.
        auto ch = [&](int s) { return std::clamp(int(c >> s & 0xFF) + delta, 0, 255); };
        return RGB(ch(0), ch(8), ch(16));
      };
      auto fill = [&](int l, int t, int rr, int b, COLORREF col) {
        RECT f{l, t, rr, b};
        HBRUSH br = CreateSolidBrush(col);
        FillRect(dc, &f, br);
        DeleteObject(br);
      };
      const COLORREF light = shade(d), dark = shade(-d);
      // The light lines stop one pixel short and the dark ones run their full length, so the
      // top-right and bottom-left corners come out dark.
      fill(r.left, r.top, r.right - 1, r.top + 1, light);
      fill(r.left, r.top, r.left + 1, r.bottom - 1, light);
      fill(r.left, r.bottom - 1, r.right, r.bottom, dark);
      fill(r.right - 1, r.top, r.right, r.bottom, dark);
      InflateRect(&r, -1, -1);
      fill(r.left, r.top, r.right, r.bottom, c & 0xFFFFFF);
    }
  }
  ReleaseDC(h, dc);
}

void TWPControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    // Reports the background as erased, since Paint covers the client itself; a separate erase
    // would flicker.
    case WM_ERASEBKGND: m.Result = 1; return;
    case WM_NCCALCSIZE: {
      auto* r = reinterpret_cast<RECT*>(m.LParam);  // the first rectangle in both forms
      const TRect& b = windowBorder_;
      r->left += b.Left, r->top += b.Top, r->right -= b.Right, r->bottom -= b.Bottom;
      // Borders wider than the window leave an empty client instead of an inverted one: a width of
      // 6 with borders of 4 and 4 gives left 4 and right 2, corrected to 4.
      if (r->right < r->left) r->right = r->left;
      if (r->bottom < r->top) r->bottom = r->top;
      m.Result = 0;
      return;
    }
    case WM_NCPAINT:
      if (windowBorder_.Left | windowBorder_.Top | windowBorder_.Right | windowBorder_.Bottom)
        PaintFrame(m.WParam > 1 ? reinterpret_cast<HRGN>(m.WParam) : nullptr);
      m.Result = 0;
      return;
    case WM_MOVE: {
      TControlWatch self(this);
      TExtraQuickCustomControl::Dispatch(m);
      // The inherited handling may run code that frees the panel, so OnMove is read only while it
      // is alive.
      if (self.Alive() && OnMove) OnMove(this);
      return;
    }
    case WM_WINDOWPOSCHANGING: {
      // The inherited handling goes first because it may still change the proposed size. Width and
      // Height hold the old size at this point, which is what SnapChildForms measures against.
      TExtraQuickCustomControl::Dispatch(m);
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(m.LParam);
      if (pos && options_.Contains(wpSnapChildren) && !(pos->flags & SWP_NOSIZE) &&
          (pos->cx != Width() || pos->cy != Height()) && !wpdetail::IsCommonDialogRunning())
        SnapChildForms(*pos);
      return;
    }
  }
  TExtraQuickCustomControl::Dispatch(m);
}

// Child forms touching the right or bottom edge follow it; one at the left (top) edge
// that may stretch grows instead.
void TWPControl::SnapChildForms(const WINDOWPOS& Pos) {
  const int oldW = Width(), oldH = Height(), newW = Pos.cx, newH = Pos.cy;
  bool locked = false;
  try {
    for (int i = WinControlCount() - 1; i >= 0; --i) {
      // Windowed children follow the graphic ones in Controls, hence the shift of the index.
      auto* f = dynamic_cast<TCustomWPForm*>(Controls(GraphicControlCount() + i));
      if (!f || !f->ScreenSnap || f->Align() != vcl::alNone || f->Maximized()) continue;
      const TRect& mm = f->MinMax();
      // Equal minimum and maximum on both axes mean a form of fixed size, which may move but not
      // stretch.
      const bool fixed = mm.Left == mm.Right && mm.Top == mm.Bottom;
      const bool stretch = !fixed && !f->Captionized() && f->Options().Contains(wpSnapHResize);
      const TRect B = f->BoundsRect();
      TRect N = B;
      if (B.Left == 0 && stretch) {
        N.Right += newW - oldW;
      } else if (B.Right == oldW) {
        if (stretch) {
          N.Right = newW;
          // Panel 800 to 1000, form at 600..800: SnapBounds gets 600..1000 as a drag of the left
          // edge and may correct the width. The line after this block then puts whatever width is
          // left against 1000. A form that may not stretch keeps its 200 and lands at 800..1000.
          f->SnapBounds(1, N);
        }
        N = TRect(newW - N.Width(), N.Top, newW, N.Bottom);
      }
      if (B.Top == 0 && stretch) {
        N.Bottom += newH - oldH;
      } else if (B.Bottom == oldH) {
        if (stretch) {
          N.Bottom = newH;
          f->SnapBounds(3, N);
        }
        N = TRect(N.Left, newH - N.Height(), N.Right, newH);
      }
      if (N == B) continue;
      if (!locked && f->Options().Contains(wpNoFlickerSizing) && HandleAllocated()) {
        // Only one window in the system can be locked at a time. The result is kept so that the
        // unlock at the end runs only if this pass got the lock.
        locked = LockWindowUpdate(Handle()) != 0;
      }
      const TRect& nc = f->NCBorder();
      const TPoint snap = f->SizingSnap();
      auto quantize = [](int v, int lo, int hi, int step) {
        // Rounds down to a grid that starts at the minimum: 150 with minimum 100 and step 16
        // becomes 148. Adding step keeps the remainder positive for values below the minimum,
        // which the clamp then raises.
        if (step > 1) v -= ((v - lo) % step + step) % step;
        return std::clamp(v, lo, std::max(lo, hi));
      };
      // MinMax and SizingSnap count the area inside NCBorder, so the border is taken off here and
      // added again for SetBounds.
      const int w = quantize(N.Width() - nc.Left - nc.Right, mm.Left, mm.Right, snap.X);
      const int h = quantize(N.Height() - nc.Top - nc.Bottom, mm.Top, mm.Bottom, snap.Y);
      f->SetBounds(N.Left, N.Top, w + nc.Left + nc.Right, h + nc.Top + nc.Bottom);
    }
  } catch (...) {
    // A failing child ends the pass; the lock below is still undone.
  }
  if (locked) LockWindowUpdate(nullptr);
}

// ---- TWPControlForm -------------------------------------------------------------------------

VCL_DEFINE_CLASS(TWPControlForm)

void TWPControlForm::DeclareProperties(vcl::TClassDecl<TWPControlForm>& d) {
  d.Event<&TWinControl::OnKeyDown>("OnKeyDown");
  d.Event<&TWinControl::OnKeyPress>("OnKeyPress");
  d.Event<&TWinControl::OnKeyUp>("OnKeyUp");
  d.Event<&TControl::OnContextPopup>("OnContextPopup");
}

TWPControlForm::TWPControlForm(vcl::TComponent* AOwner) : TWPControl(AOwner) {
  SetQuickFlags(QuickFlags | qfNoFlicker | qfPaintRoot);
}

// The key events fire once; a key they leave goes on to the parent window, which then
// also does the system's default work for it (so Alt+F4 and menu keys act once).
void TWPControlForm::KeyMessage(TMessage& m, bool Down) {
  // True when Dispatch has already offered this very key to the events as a CN_ message. The
  // record is cleared at once, so it suppresses a single message and a later identical key press
  // fires the events again.
  const bool offered = offeredMsg_ == m.Msg && offeredKey_ == m.WParam && offeredData_ == m.LParam;
  offeredMsg_ = 0;
  TControlWatch self(this);
  bool consumed = false;
  if (!offered) consumed = Down ? DoKeyDown(m) : DoKeyUp(m);
  if (!self.Alive()) return;
  HWND parent = HandleAllocated() ? GetParent(Handle()) : nullptr;
  // A key code of 0 is not forwarded; it falls through to the default handling below.
  if (!consumed && static_cast<uint16_t>(m.WParam) != 0 && parent) {
    SendMessageW(parent, m.Msg, m.WParam, m.LParam);
    // The parent has done the default work, so DefaultHandler must not run here as well.
    m.Result = 0;
    return;
  }
  if (!consumed) DefaultHandler(m);
}

void TWPControlForm::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: return KeyMessage(m, true);
    case WM_KEYUP:
    case WM_SYSKEYUP: return KeyMessage(m, false);
    case vcl::CN_KEYDOWN:
    case vcl::CN_KEYUP: {
      TWPControl::Dispatch(m);
      if (m.Result != 0) return;
      // Subtracting CN_BASE restores the plain window message, the form in which KeyMessage will
      // see the same key again.
      TMessage k{m.Msg - vcl::CN_BASE, m.WParam, m.LParam, 0};
      const bool consumed = m.Msg == vcl::CN_KEYDOWN ? DoKeyDown(k) : DoKeyUp(k);
      if (consumed) {
        // A nonzero result marks the key as handled, so there is nothing to remember for a
        // following window message.
        m.Result = 1;
      } else {
        offeredMsg_ = k.Msg, offeredKey_ = k.WParam, offeredData_ = k.LParam;
      }
      return;
    }
    case vcl::CM_MOUSEWHEEL: return wpdetail::RouteWheelCommand(this, m);
  }
  TWPControl::Dispatch(m);
}

void TWPControlForm::MouseWheelHandler(TMessage& m) {
  // True means that neither a capture nor the control under the mouse has taken the wheel. The
  // inherited handling then gets it, and Result 1 ends the matter here whatever it did.
  if (wpdetail::WheelToControlUnderMouse(this, m)) {
    TWPControl::MouseWheelHandler(m);
    m.Result = 1;
  }
}

}  // namespace vantor

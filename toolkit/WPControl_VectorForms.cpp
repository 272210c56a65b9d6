// Vector forms: the border as padding inside the client area, moving and sizing by
// mouse, touch and gestures, the activity fade and the show sweep on the shared
// animation timer, the glass frame and the colour broadcast to the children.
#include <windows.h>

#include <algorithm>
#include <cmath>

#include "graphics/QuickFont.h"
#include "platform/QuickDispMetrics.h"
#include "platform/TouchTools.h"
#include "toolkit/WPControl.h"
#include "toolkit/WPControl_p.h"
#include "vcl/Application.h"
#include "vcl/Screen.h"

namespace vantor {

namespace {

constexpr const char* kStyleNames[] = {"fsSober", "fsFlat"};
constexpr UINT kTabletQueryGestureStatus = 0x02CC;  // WM_TABLET_QUERYSYSTEMGESTURESTATUS
// Press-and-hold, pen tap and barrel feedback, touch-UI forcing on and off, touch
// switch, flicks, smooth scrolling and flick fallback keys all disabled.
constexpr LRESULT kNoSystemGestures = 1671961;
// An exponential fade never quite reaches its end, so Fade snaps to exactly 0 or 1 beyond these
// limits. AnimationStep relies on that when it compares the values with ==.
constexpr float kSettledHigh = 4095.0f / 4096.0f;
constexpr float kSettledLow = 1.0f / 4096.0f;
// Sits above the low byte, so Zone & 255 still yields the zone number: the bottom right corner is
// 8 | 256 = 264.
constexpr int kGripFlag = 256;

// The process-wide glass switches of vector forms that are not glass popups.
constexpr bool kGlassForFloatingForms = false;
constexpr bool kGlassForOtherForms = false;

// The desktop window manager's calls, looked up once: many systems (and Wine) lack
// composition, and the forms work without it.
struct TDwmFunctions {
  // Passed to the system by pointer, so the field order must stay left, right, top, bottom, which
  // is not the order of TRect.
  struct TMargins {
    int Left, Right, Top, Bottom;
  };
  struct TBlurBehind {
    DWORD Flags;
    BOOL Enable;
    HRGN BlurRegion;
    BOOL TransitionOnMaximized;
  };
  // Each pointer stays null when the library or the export is missing, so callers test it before
  // every call.
  HRESULT(WINAPI* ExtendFrameIntoClientArea)(HWND, const TMargins*) = nullptr;
  HRESULT(WINAPI* EnableBlurBehindWindow)(HWND, const TBlurBehind*) = nullptr;
  HRESULT(WINAPI* IsCompositionEnabled)(BOOL*) = nullptr;
};

// The library is deliberately kept loaded, because the returned pointers are used for the rest of
// the process.
const TDwmFunctions& Dwm() {
  static const TDwmFunctions f = [] {
    TDwmFunctions r;
    if (HMODULE m = LoadLibraryW(L"dwmapi.dll")) {
      auto get = [m](const char* name) { return reinterpret_cast<void*>(GetProcAddress(m, name)); };
      r.ExtendFrameIntoClientArea = reinterpret_cast<decltype(r.ExtendFrameIntoClientArea)>(get("DwmExtendFrameIntoClientArea"));
      r.EnableBlurBehindWindow = reinterpret_cast<decltype(r.EnableBlurBehindWindow)>(get("DwmEnableBlurBehindWindow"));
      r.IsCompositionEnabled = reinterpret_cast<decltype(r.IsCompositionEnabled)>(get("DwmIsCompositionEnabled"));
    }
    return r;
  }();
  return f;
}

bool CompositionEnabled() {
  BOOL on = FALSE;
  const auto& d = Dwm();
  return d.IsCompositionEnabled && SUCCEEDED(d.IsCompositionEnabled(&on)) && on;
}

// ---- Colours ----

struct THsl {
  double H, S, L;  // hue 0..6, saturation and lightness 0..1
};

// Red is in the low byte of the colour. Pure blue, 0xFF0000, gives hi 1, lo 0, L 0.5, S 1 and H 4.
THsl ToHsl(vcl::TColor Color) {
  const auto c = static_cast<uint32_t>(vcl::ColorToRGB(Color));
  const double r = (c & 255) / 255.0, g = (c >> 8 & 255) / 255.0, b = (c >> 16 & 255) / 255.0;
  const double hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
  THsl o{0, 0, (hi + lo) / 2};
  // Greys leave here with hue and saturation 0; the divisions by d below need a spread between the
  // channels.
  if (d <= 0) return o;
  o.S = o.L <= 0.5 ? d / (hi + lo) : d / (2 - hi - lo);
  if (hi == r)
    o.H = std::fmod((g - b) / d + 6, 6);
  else if (hi == g)
    o.H = (b - r) / d + 2;
  else
    o.H = (r - g) / d + 4;
  return o;
}

// Inverse of ToHsl. q and p are the highest and lowest channel values, and each channel reads the
// same hue curve at its own offset. H 4, S 1, L 0.5 gives q 1 and p 0, so red and green become 0
// and blue 255.
vcl::TColor FromHsl(const THsl& c) {
  const double q = c.L <= 0.5 ? c.L * (1 + c.S) : c.L + c.S - c.L * c.S, p = 2 * c.L - q;
  auto channel = [&](double h) {
    // Adding 6 first keeps the argument of fmod positive, since the blue channel is asked for H -
    // 2, which can be below zero.
    h = std::fmod(h + 6, 6);
    double v;
    if (h < 1)
      v = p + (q - p) * h;
    else if (h < 3)
      v = q;
    else if (h < 4)
      v = p + (q - p) * (4 - h);
    else
      v = p;
    return static_cast<uint32_t>(std::clamp(std::lround(v * 255), 0L, 255L));
  };
  return static_cast<vcl::TColor>(channel(c.H + 2) | channel(c.H) << 8 | channel(c.H - 2) << 16);
}

// Adds N to each channel separately and clamps, so a channel cannot carry into its neighbour: with
// N = -96, 200 becomes 104 and 50 becomes 0.
vcl::TColor LiftColor(vcl::TColor Color, int N) {
  const auto c = static_cast<uint32_t>(vcl::ColorToRGB(Color));
  auto ch = [&](int shift) { return static_cast<uint32_t>(std::clamp(int(c >> shift & 255) + N, 0, 255)) << shift; };
  return static_cast<vcl::TColor>(ch(0) | ch(8) | ch(16));
}

// ---- Fades ----

// p toward Target over the time constant T (1 % left after T), snapped when close.
bool Fade(float& P, bool Target, double Milliseconds, double T) {
  const float before = P;
  // The factor depends on elapsed time and not on the number of steps: with T = 200, two steps of
  // 100 ms multiply the distance by 0.1 each, the same 0.01 as one step of 200 ms.
  const double k = std::pow(0.01, Milliseconds / T);
  if (Target) {
    P = static_cast<float>((P - 1) * k + 1);
    if (P >= kSettledHigh) P = 1;
  } else {
    P = static_cast<float>(P * k);
    if (P <= kSettledLow) P = 0;
  }
  return P != before;
}

// Timer callback; Data is the form that StartAnimationTicks registered. The period is multiplied
// by the ticks since the last call, at least one, so late calls do not slow the fades down.
void FC_STDCALL VectorFormTick(void* Data) {
  double period = AnimationInterval();
  if (fontcache::TAnimTimer* t = SharedAnimTimer())
    period = static_cast<double>(t->Ops->GetPeriod(t)) * std::max(1, t->Ops->TicksSinceLastCall(t));
  static_cast<TVectorForm*>(Data)->AnimationStep(period);
}

// Zones add a column (1 left, 2 right) to a row (3 top, 6 bottom). The corners are therefore 4 top
// left, 5 top right, 7 bottom left and 8 bottom right.
bool MovesLeft(int Zone) { return Zone == 1 || Zone == 4 || Zone == 7; }
bool MovesRight(int Zone) { return Zone == 2 || Zone == 5 || Zone == 8; }
bool MovesTop(int Zone) { return Zone >= 3 && Zone <= 5; }
bool MovesBottom(int Zone) { return Zone >= 6 && Zone <= 8; }

TDispMetrics* MetricsOf(const TControl* Control) {
  const TQuickControlCanvasEx* cv = QuickCanvasOf(Control);
  return cv && cv->DispMetrics ? cv->DispMetrics : DefaultMetrics;
}

}  // namespace

const vcl::TEnumInfo VectorFormStyleInfo{"TVectorFormStyle", kStyleNames};

// ---- TVectorForm -------------------------------------------------------------------------------

VCL_DEFINE_CLASS(TVectorForm)

void TVectorForm::DeclareProperties(vcl::TClassDecl<TVectorForm>& d) {
  d.Enum<&TVectorForm::Style, &TVectorForm::SetStyle>("Style", VectorFormStyleInfo).Default(fsSober);
  d.Event<&TVectorForm::OnFocusFX>("OnFocusFX");
}

TVectorForm::TVectorForm(vcl::TComponent* AOwner) : TUnpaintedWPForm(AOwner) {
  SetCanvasFlags(CanvasFlags() | qfClipRects);
  SetPixelsPerInch(96);
  Touch()->SetParentTabletOptions(false);
  Touch()->SetInteractiveGestures({});
  ColorChanged();
}

TVectorForm::~TVectorForm() {
  // The timer holds a raw pointer to this form, so the callback has to be removed before the
  // object goes away.
  StopAnimations(this);
  if (QuickCaptureControl() == this) ReleaseQuickCapture(this);
}

void TVectorForm::SetStyle(TVectorFormStyle Value) {
  if (Value == style_) return;
  style_ = Value;
  Invalidate();
}

// ---- Border as padding ----

void TVectorForm::ApplyBorder(bool Use) {
  TCustomWPForm::ApplyBorder(Use);
  if (!HandleAllocated()) return;
  const TRect& b = NCBorder();
  const bool maximized = Maximized();
  TPoint origin{b.Left, b.Top};
  TControl* caption = CaptionControl();
  if (caption) origin.Y += CaptionOffset[maximized ? 1 : 0].Y;
  const TRect pad = Padding()->AsRect();
  // Alignment is held off only when the padding will change. The same flag guards EnableAlign
  // below, which keeps the two calls paired.
  const bool differs = pad != b;
  if (differs) DisableAlign();
  const TPoint last = LastBorderOrigin();
  // Children move by the change of origin since the last call: from (4, 4) to (8, 30) shifts them
  // by (4, 26).
  const int dx = origin.X - last.X, dy = origin.Y - last.Y;
  // Recorded even when the children are not moved below, as during a paint copy, so the next call
  // measures from this origin.
  SetLastBorderOrigin(origin);
  if ((dx || dy) && !ControlState.Contains(vcl::csPaintCopy) && !paintingCopy_) {
    // Children keep their place inside the border: windowless ones by their position,
    // windowed ones in one batch of window moves.
    for (int i = 0; i < GraphicControlCount(); ++i) {
      TControl* c = Controls(i);
      // Aligned controls are skipped here and in the loop below, because Realign places them from
      // the new padding.
      if (c->Align() == vcl::alNone) c->SetBounds(c->Left() + dx, c->Top() + dy, c->Width(), c->Height());
    }
    const int n = WinControlCount();
    HDWP batch = n > 0 ? BeginDeferWindowPos(n) : nullptr;
    for (int i = 0; i < n; ++i) {
      auto* w = static_cast<TWinControl*>(Controls(GraphicControlCount() + i));
      if (w->Align() != vcl::alNone) continue;
      if (batch && w->HandleAllocated()) {
        batch = DeferWindowPos(batch, w->Handle(), nullptr, w->Left() + dx, w->Top() + dy, w->Width(), w->Height(),
                               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
      } else {
        w->SetBounds(w->Left() + dx, w->Top() + dy, w->Width(), w->Height());
      }
    }
    if (batch) EndDeferWindowPos(batch);
  }
  if (caption) {
    const TPoint o = CaptionOffset[maximized ? 1 : 0];
    caption->Margins()->SetBounds(o.X, o.Y, 0, 0);
  }
  if (differs) {
    Padding()->SetBounds(b.Left, b.Top, b.Right, b.Bottom);
    EnableAlign();
  }
  Realign();
  // The glass margins are taken from the border and the caption, so they are refreshed once both
  // are in place.
  UpdateGlass(false);
}

// Keeps the inner area where it was and lets the window grow or shrink around it: the inner bounds
// are read under the old border and set again under the new one. Automatic sizing is off meanwhile
// and restored at the end.
void TVectorForm::SetWindowBorder(const TRect& Value) {
  const bool autoSize = AutoSize();
  SetAutoSize(false);
  TRect inner;
  const bool known = HandleAllocated();
  if (known) {
    GetNormalInnerBounds(inner);
    // A caption that reaches up into the border counts as part of the inner area: with a border
    // top of 30 and the caption at 4, the top moves up by 26. The matching line after the border
    // change takes off the distance that holds then.
    if (TControl* c = CaptionControl(); c && c->Top() < NCBorder().Top) inner.Top -= NCBorder().Top - c->Top();
  }
  // The base stores the border and applies it; for a form whose client is the whole
  // window nothing else changes there.
  TCustomWPForm::SetWindowBorder(Value);
  if (known && !ControlState.Contains(vcl::csPaintCopy) && !paintingCopy_) {
    if (TControl* c = CaptionControl(); c && c->Top() < NCBorder().Top) inner.Top += NCBorder().Top - c->Top();
    SetNormalInnerBounds(inner.Left, inner.Top, inner.Width(), inner.Height());
  }
  SetAutoSize(autoSize);
}

void TVectorForm::GetInnerRect(TRect& R) {
  const TRect& b = NCBorder();
  R = {b.Left, b.Top, Width() - b.Right, Height() - b.Bottom};
}

// The client area is the whole window, border included, which agrees with the answer to
// WM_NCCALCSIZE in Dispatch. GetInnerRect gives the part without the border.
TRect TVectorForm::GetClientRect() const { return {0, 0, Width(), Height()}; }

void TVectorForm::StoreRestoreSize() {
  // Sizes passed through during a drag are not stored. EndDrag sets DragState back to -2 before it
  // calls this, so the final size is.
  if (DragState == -2) TUnpaintedWPForm::StoreRestoreSize();
}

void TVectorForm::SetMaximized(bool Value) {
  // Ends a show sweep that is still running.
  BorderAnim = 1;
  TUnpaintedWPForm::SetMaximized(Value);
}

// Integer scaling by M / D that truncates: 5 / 4 turns 96 pixels per inch into 120 and a caption
// offset of 8 into 10.
void TVectorForm::ChangeScale(int M, int D) {
  SetPixelsPerInch(M * PixelsPerInch() / D);
  for (TPoint& p : CaptionOffset) p = {M * p.X / D, M * p.Y / D};
  TUnpaintedWPForm::ChangeScale(M, D);
}

void TVectorForm::CreateParams(vcl::TCreateParams& Params) {
  TUnpaintedWPForm::CreateParams(Params);
  // The frame lines follow the right and bottom edges, so a change of size has to repaint the
  // whole window and not just the uncovered part.
  Params.WindowClass.style |= CS_HREDRAW | CS_VREDRAW;
  // With a class cursor Windows would put its own shape back on mouse moves, over the one chosen
  // from the border zone.
  Params.WindowClass.hCursor = nullptr;
}

void TVectorForm::CreateWnd() {
  TUnpaintedWPForm::CreateWnd();
  // A newly created window has no blur to switch off, so the pending bit is dropped. ApplyBorder
  // does nothing without a handle and therefore has to run here.
  GlassState &= ~2;
  ApplyBorder(UseWindowBorder());
}

// ---- Glass ----

void TVectorForm::UpdateGlass(bool Force) {
  if (!HandleAllocated()) return;
  bool on = !Maximized() && !Parent() && (FancyAnimations > 0 || Force) && !Options().Contains(wpNoGlass);
  if (on && !glassPopup_) on = FormStyle() == vcl::fsStayOnTop ? kGlassForFloatingForms : kGlassForOtherForms;
  const TDwmFunctions& dwm = Dwm();
  bool extended = false;
  // Also entered when glass is no longer wanted but still extended: the margins then stay zero and
  // the call takes the frame back.
  if (dwm.ExtendFrameIntoClientArea && (on || (GlassState & 1)) && CompositionEnabled()) {
    TDwmFunctions::TMargins m{0, 0, 0, 0};
    if (on) {
      if (SheetOfGlass) {
        // Negative margins tell the window manager to extend the frame over the entire window.
        m = {-1, -1, -1, -1};
      } else {
        const TRect& b = NCBorder();
        const TControl* c = CaptionControl();
        // Glass at the top reaches down to the lower edge of the caption, or covers only the
        // border when there is no caption.
        m = {b.Left, b.Right, c ? c->Top() + c->Height() : b.Top, b.Bottom};
      }
    }
    extended = SUCCEEDED(dwm.ExtendFrameIntoClientArea(Handle(), &m)) && on;
  }
  GlassState = (GlassState & ~1) | (extended ? 1 : 0);
  if (GlassState & 2) {
    if (dwm.EnableBlurBehindWindow) {
      const TDwmFunctions::TBlurBehind off{1 /* enable flag */, FALSE, nullptr, FALSE};
      dwm.EnableBlurBehindWindow(Handle(), &off);
    }
    GlassState &= ~2;
  }
}

void TVectorForm::Activate() {
  TUnpaintedWPForm::Activate();
  UpdateGlass(false);
}

void TVectorForm::Deactivate() {
  TUnpaintedWPForm::Deactivate();
  UpdateGlass(false);
}

// ---- Colours ----

void TVectorForm::ColorChanged() {
  const THsl c = ToHsl(Color());
  HighlightColor = FromHsl({c.H, std::max(c.S, 0.9), 0.7});
  GlowColor = FromHsl({c.H, std::max(c.S, 0.8), 0.8});
}

vcl::TColor TVectorForm::GetBackColor() const {
  // An active form shows its own colour and an inactive one is lifted by the full InactiveLift; a
  // lift of 16 at Activity 0.25 adds 12.
  return LiftColor(Color(), static_cast<int>(std::lround(InactiveLift * (1.0f - Activity))));
}

// Opacity out of 256, chosen by the two GlassState bits: the first number holds at full activity
// and the second is taken off as activity falls to 0. With only bit 0 set it runs from 250 down to
// 242; without it the form stays opaque.
int TVectorForm::BackgroundOpacity() const {
  static constexpr int kBase[4][2] = {{256, 0}, {250, 8}, {256, 0}, {234, 20}};
  const auto& ab = kBase[GlassState & 3];
  return ab[0] + static_cast<int>(std::lround(ab[1] * (Activity - 1.0f)));
}

void TVectorForm::BroadcastColor() {
  // Activity travels as a fixed-point integer, 65536 for fully active, because a message parameter
  // cannot carry a float.
  if (TControl* c = CaptionControl())
    c->Perform(CM_CAPTIONACTIVITY, 0, static_cast<LPARAM>(std::lround(Activity * 65536.0f)));
  // Handlers of the broadcast may destroy the form, so its members are touched afterwards only if
  // it is still alive.
  vcl::TControlWatch self(this);
  TMessage m{vcl::CM_PARENTCOLORCHANGED, 1, static_cast<LPARAM>(GetBackColor()), 0};
  Broadcast(m);
  if (self.Alive() && OnFocusFX) OnFocusFX(this);
}

// ---- Painting ----

// The plain form: background at its opacity, the border lines, the resize glow, the
// top shine of the sober style and the show sweep along the top edge.
void TVectorForm::Paint() {
  TQuickControlCanvasEx* cv = QuickCanvasOf(this);
  TDIB* d = cv ? cv->DIB : nullptr;
  if (!d) return TUnpaintedWPForm::Paint();
  const TRect clip = d->GetClipRect();
  const TDIBColor back = wpdetail::OpaquePixel(GetBackColor());
  d->FillRect(clip, back, 256);
  // The fill above is opaque, and this scales it down to the wanted opacity before the frame and
  // the shine are drawn, so those keep their own strength.
  if (BackgroundOpacity() < 256) d->MultiplyRect(clip, BackgroundOpacity() / 256.0f);
  const TRect all{0, 0, Width(), Height()};
  const int thin = MetricsOf(this)->ThinLineWidth;
  if (style_ == fsSober && NCBorder().Top > 0)
    d->FillRect({thin, thin, Width() - thin, thin + std::max(1, NCBorder().Top / 2)}, 0xFFFFFFFF, 40);
  d->FrameRect(all, wpdetail::OpaquePixel(LiftColor(Color(), -96)), thin, 256);
  if (BorderGlow > 0) d->FrameRect(all, wpdetail::OpaquePixel(GlowColor), thin, static_cast<int>(BorderGlow * 256));
  if (BorderAnim < 1) {
    // The line lengthens while it fades: at BorderAnim 0.25 a form 400 wide shows 100 pixels of it
    // at 192 of 256.
    const int x = static_cast<int>(BorderAnim * Width());
    d->FillRect({0, 0, x, thin}, wpdetail::OpaquePixel(HighlightColor), static_cast<int>((1 - BorderAnim) * 256));
  }
  // Called last, so that whatever the base draws lands on top of the background.
  TUnpaintedWPForm::Paint();
}

// Invalidates just the four edges, so a glow or sweep step does not repaint the content. On a
// resizable form the right and bottom strips widen to the larger of those two borders.
void TVectorForm::RedrawBorderStrips() {
  if (!HandleAllocated()) return;
  const int thin = MetricsOf(this)->ThinLineWidth;
  const TRect& b = NCBorder();
  const int wide = IsResizableWithBorder() ? std::max({b.Right, b.Bottom, thin}) : thin;
  const int W = Width(), H = Height();
  const RECT strips[] = {{0, 0, W, thin}, {0, 0, thin, H}, {0, H - wide, W, H}, {W - wide, 0, W, H}};
  for (const RECT& r : strips) InvalidateRect(Handle(), &r, FALSE);
}

// ---- Animations ----

bool TVectorForm::AnimationStep(double Milliseconds) {
  vcl::TControlWatch self(this);
  bool borderChanged = Fade(BorderGlow, BorderHot, Milliseconds, BorderHot ? 200 : 300);
  const bool active = Active();
  bool activityChanged;
  if (Options().Contains(wpNoFocusAnim)) {
    const float before = Activity;
    Activity = active ? 1.0f : 0.0f;
    activityChanged = Activity != before;
  } else {
    activityChanged = Fade(Activity, active, Milliseconds, active ? 300 : 600);
  }
  if (BorderAnim < 1) {
    // The sweep is linear and takes 900 ms in all, unlike the two exponential fades.
    BorderAnim = std::min(1.0f, BorderAnim + static_cast<float>(Milliseconds / 900));
    borderChanged = true;
  }
  if (activityChanged) {
    // Activity changes the background colour, which the children follow, so they are repainted
    // too; a change of the border alone needs only the strips.
    if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    BroadcastColor();
    // OnFocusFX or a child's handler may have destroyed the form. Returning false here avoids
    // touching its members.
    if (!self.Alive()) return false;
  } else if (borderChanged) {
    RedrawBorderStrips();
  }
  const bool settled = (BorderGlow == 0 || BorderGlow == 1) && BorderGlow == (BorderHot ? 1 : 0) &&
                       Activity == (active ? 1 : 0) && BorderAnim >= 1;
  if (settled) StopAnimationTicks();
  return !settled;
}

// Can be called repeatedly: while the callback is registered, further calls do nothing and the
// running ticks pick up the new targets.
void TVectorForm::StartAnimationTicks() {
  if (animating_) return;
  if (SharedAnimTimer()) {
    animating_ = StartAnimation(false, &VectorFormTick, this);
    if (animating_) return;
  }
  // No timer: everything jumps to where it is going.
  AnimationStep(1e9);
}

void TVectorForm::StopAnimationTicks() {
  if (animating_) StopAnimation(&VectorFormTick, this);
  animating_ = false;
}

void TVectorForm::SetBorderHot(bool Value) {
  if (Value == BorderHot) return;
  BorderHot = Value;
  if (FancyAnimations > 1) {
    StartAnimationTicks();
  } else {
    BorderGlow = Value ? 1.0f : 0.0f;
    RedrawBorderStrips();
  }
}

void TVectorForm::ShowingChanged() {
  if (Showing()) {
    // Starts the sweep only if none is running, since BorderAnim is below 1 during one.
    if (FancyAnimations > 2 && !Options().Contains(wpNoBorderAnimOnShow) && !Maximized() && BorderAnim >= 1 &&
        NCBorder().Top > 0)
      BorderAnim = 0;
    StartAnimationTicks();
  } else {
    StopAnimationTicks();
    // Hiding resets the values without animation, so the next show fades in from the inactive
    // state.
    BorderGlow = 0;
    Activity = 0;
    BorderAnim = 1;
  }
}

// ---- Zones and dragging ----

int TVectorForm::BorderZoneAt(int X, int Y) {
  const int client = Options().Contains(wpNoMoveFromClient) ? -2 : 0;
  if (!IsResizableWithBorder()) return client;
  const TRect& wb = WindowBorderRect();
  // From here on coordinates are relative to the area inside the window border, so points on the
  // left or top border are negative and still pass the X < l and Y < h tests.
  X -= wb.Left;
  Y -= wb.Top;
  const int iw = Width() - wb.Left - wb.Right, ih = Height() - wb.Top - wb.Bottom;
  if (X >= 0 && Y >= 0 && X < iw && Y < ih) return client;
  const TDispMetrics* dm = MetricsOf(this);
  // Corners reach this far along the edges, at most a quarter of the inner size, so that a small
  // form keeps a plain edge between them.
  const int l = std::min(iw / 4, dm->ScaleFloor(12)), h = std::min(ih / 4, dm->ScaleFloor(12));
  const TRect& mm = MinMax();
  int zone = 0;
  // A form whose minimum and maximum width are equal gets no left or right zone; the next line
  // does the same for the height.
  if (mm.Left != mm.Right) zone = X < l ? 1 : X >= iw - l ? 2 : 0;
  if (mm.Top != mm.Bottom) zone += Y < h ? 3 : Y >= ih - h ? 6 : 0;
  if (X >= iw - l && Y >= ih - h) zone |= kGripFlag;
  return zone;
}

vcl::TCursor TVectorForm::ZoneCursor(int Zone) {
  // The mask strips the grip flag, so 264 gives the cursor of zone 8, and turns -2 into 254, which
  // falls to the default cursor.
  switch (Zone & 255) {
    case 1:
    case 2: return vcl::crSizeWE;
    case 3:
    case 6: return vcl::crSizeNS;
    case 4:
    case 8: return vcl::crSizeNWSE;
    case 5:
    case 7: return vcl::crSizeNESW;
    default: return vcl::crDefault;
  }
}

// Takes Y before X. DragState is -2 when idle, 0 while a press waits for the threshold, -1 while
// moving and 1 to 8 while sizing by that zone. Form may be another form that received the press;
// the capture then passes to this one.
void TVectorForm::StartDrag(TCustomWPForm* Form, vcl::TShiftState Shift, int Zone, int Y, int X) {
  if (!Form) Form = this;
  if (DragState != -2) {
    if (Form != this) ReleaseQuickCapture(Form);
    return;
  }
  const vcl::TPoint p = Form->ClientToScreen({X, Y});
  DragState = Zone & 255;
  bool dragging = false;
  const int zone = Zone & 255;
  // A press on the grip of a captionized form only ends that state and starts no drag.
  if ((Zone & kGripFlag) && Captionized()) {
    DragState = -2;
    Captionize(false, false);
    return;
  }
  if (zone >= 1 && zone <= 8 && IsResizableWithBorder()) {
    DragOffset = {p.X - Left(), p.Y - Top()};
    // For the right and bottom edges the offset is measured from that edge, so DragFrame gets the
    // edge by subtraction. With Left 100 and Width 400, a press at 497 stores -3, and the pointer
    // at 547 puts the right edge at 550.
    if (MovesRight(zone)) DragOffset.X -= Width();
    if (MovesBottom(zone)) DragOffset.Y -= Height();
    SetCursor(ZoneCursor(zone));
    DragZone = zone;
    SetBorderHot(true);
    dragging = true;
  } else if (zone == 0 && Options().Contains(wpMovable) && WindowState() == vcl::wsNormal) {
    DragOffset = {p.X - Left(), p.Y - Top()};
    // Touch starts moving at once; a mouse press first has to pass DragThreshold.
    DragState = Shift.Contains(vcl::ssTouch) ? -1 : 0;
    dragging = true;
  }
  if (!dragging) {
    DragState = -2;
    if (QuickCaptureControl() == Form) ReleaseQuickCapture(Form);
    return;
  }
  if (Form != this) SetQuickCapture(this);
}

void TVectorForm::DragFrame(vcl::TObject* Sender, vcl::TShiftState Shift, int Y, int X) {
  if (DragState == -2) return;
  auto* from = dynamic_cast<TControl*>(Sender);
  const vcl::TPoint p = (from ? from : this)->ClientToScreen({X, Y});
  const vcl::TPoint to{p.X - DragOffset.X, p.Y - DragOffset.Y};
  if (DragState == -1) {
    TRect r{to.X, to.Y, to.X + Width(), to.Y + Height()};
    SnapBounds(0, r);
    SetBounds(r.Left, r.Top, Width(), Height());
    return;
  }
  if (DragState == 0) {
    // This call only changes the state. The offset stays as it was, so the next one brings the
    // form fully under the pointer.
    if (std::abs(to.X - Left()) >= DragThreshold || std::abs(to.Y - Top()) >= DragThreshold) DragState = -1;
    return;
  }
  const int zone = DragState;
  TRect r = BoundsRect();
  if (MovesLeft(zone)) r.Left = to.X;
  if (MovesRight(zone)) r.Right = to.X;
  if (MovesTop(zone)) r.Top = to.Y;
  if (MovesBottom(zone)) r.Bottom = to.Y;
  if (Shift.Contains(vcl::ssShift)) {
    // Square: the corner being dragged decides the height from the width.
    if (zone == 8 || zone == 7) r.Bottom = r.Top + r.Width();
    // The top corners keep the bottom edge fixed and move the top, while the bottom corners above
    // do the reverse. Plain edges ignore the Shift key.
    if (zone == 4 || zone == 5) r.Top = r.Bottom - r.Width();
  }
  SnapBounds(zone, r);
  int l = r.Left, t = r.Top;
  ConstrainPosition(l, t, r.Height(), r.Width());
  SetBounds(l, t, r.Width(), r.Height());
  // Handles waiting paint messages right away so the content keeps up with the sizing. The limit
  // of 256 ends the loop even if a window keeps asking to be painted.
  if (Options().Contains(wpNoFlickerSizing) && HandleAllocated()) {
    MSG msg;
    for (int i = 0; i < 256 && PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i) DispatchMessageW(&msg);
  }
  SetCursor(ZoneCursor(zone));
}

void TVectorForm::EndDrag() {
  if (DragState == -2) return;
  const bool sized = DragState >= 1;
  // Cleared before anything else: StoreRestoreSize works only when idle, and a WM_CAPTURECHANGED
  // caused by the release below must not end the drag a second time.
  DragState = -2;
  if (sized) {
    SetCursor(vcl::crDefault);
    SetBorderHot(false);
    StoreRestoreSize();
  }
  if (QuickCaptureControl() == this) ReleaseQuickCapture(this);
}

void TVectorForm::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
  TUnpaintedWPForm::MouseDown(Button, Shift, X, Y);
  const bool touchDouble = Shift.Contains(vcl::ssTouch) && Shift.Contains(vcl::ssDouble);
  // The inherited call may already have started a drag, so the state is tested after it. The
  // second tap of a touch double tap starts none.
  if (Button == vcl::mbLeft && DragState == -2 && !touchDouble) StartDrag(this, Shift, BorderZoneAt(X, Y), Y, X);
}

void TVectorForm::MouseMove(vcl::TShiftState Shift, int X, int Y) {
  TUnpaintedWPForm::MouseMove(Shift, X, Y);
  if (DragState == -2)
    SetCursor(ZoneCursor(BorderZoneAt(X, Y)));
  else
    DragFrame(this, Shift, Y, X);
}

void TVectorForm::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
  TUnpaintedWPForm::MouseUp(Button, Shift, X, Y);
  EndDrag();
}

void TVectorForm::DoGesture(const vcl::TGestureEventInfo& EventInfo, bool& Handled) {
  TUnpaintedWPForm::DoGesture(EventInfo, Handled);
  // A gesture the form's own handler took (a popup scrolling its content by a pan, say)
  // does not move or size the form as well.
  if (Handled) return;
  const TDispMetrics* dm = MetricsOf(this);
  const vcl::TPoint p = EventInfo.Location;
  switch (EventInfo.GestureID) {
    case vcl::igiTwoFingerTap:
      // Fingers close together toggle maximizing, if both upper size limits are at least 8192;
      // fingers further apart close the form.
      if (EventInfo.Distance < dm->TrueScaleFloor(125)) {
        if (MinMax().Right >= 8192 && MinMax().Bottom >= 8192) SetMaximized(!Maximized());
      } else {
        Close();
      }
      break;
    case vcl::igiPan:
      if (EventInfo.Flags.Contains(vcl::gfBegin)) {
        const int edge = std::min(dm->TrueScaleFloor(96), Width() / 3);
        // A pan that begins near a side sizes by the top corner of that side, and one in the
        // middle moves the form. The side areas take at most a third of the width each, so a
        // middle remains.
        const int zone = p.X < edge ? 4 : p.X >= Width() - edge ? 5 : 0;
        StartDrag(this, TouchShiftState(), zone, p.Y, p.X);
      } else if (EventInfo.Flags.Contains(vcl::gfEnd)) {
        DragFrame(this, TouchShiftState(), p.Y, p.X);
        EndDrag();
      } else {
        DragFrame(this, TouchShiftState(), p.Y, p.X);
      }
      break;
    default: return;
  }
  Handled = true;
}

bool TVectorForm::TabletGestureStatus(TMessage& m) {
  if (!HandleAllocated()) return false;
  // The coordinates are signed: a monitor left of or above the primary one has negative positions.
  POINT pt{static_cast<int16_t>(LOWORD(m.LParam)), static_cast<int16_t>(HIWORD(m.LParam))};
  if (TouchFunctions.PhysicalToLogicalPoint) TouchFunctions.PhysicalToLogicalPoint(Handle(), &pt);
  const vcl::TPoint c = ScreenToClient({pt.x, pt.y});
  // Only sizing zones not covered by a control switch the system gestures off; both 0 and -2 leave
  // the message to the inherited handling.
  if (BorderZoneAt(c.X, c.Y) <= 0 || ControlAtPos(c, false, true)) return false;
  m.Result = kNoSystemGestures;
  return true;
}

// ---- Messages ----

void TVectorForm::Dispatch(TMessage& m) {
  switch (m.Msg) {
    // Leaving the proposed rectangle unchanged makes the client area fill the whole window.
    case WM_NCCALCSIZE: m.Result = 0; return;
    // Windows thus never starts sizing or moving by itself, and presses on the border reach
    // MouseDown as ordinary client clicks.
    case WM_NCHITTEST: m.Result = HTCLIENT; return;
    case WM_CAPTURECHANGED:
      // Losing the capture to another window ends the drag, as no button release would arrive here
      // any more.
      if (DragState != -2 && reinterpret_cast<HWND>(m.LParam) != (HandleAllocated() ? Handle() : nullptr)) EndDrag();
      break;
    case WM_NCACTIVATE: {
      TUnpaintedWPForm::Dispatch(m);
      // Replays the sweep when the form is activated while a modal form is open. Active is read
      // after the inherited handling, which may change it.
      if (m.WParam && FancyAnimations > 1 && vcl::Application()->ModalLevel() > 0 && Active() && BorderAnim >= 1 &&
          NCBorder().Top > 0)
        BorderAnim = 0;
      StartAnimationTicks();
      return;
    }
    case vcl::CM_SHOWINGCHANGED: {
      vcl::TControlWatch self(this);
      TUnpaintedWPForm::Dispatch(m);
      if (self.Alive()) ShowingChanged();
      return;
    }
    case vcl::CM_COLORCHANGED: ColorChanged(); break;
    case kTabletQueryGestureStatus:
      if (TabletGestureStatus(m)) return;
      break;
  }
  TUnpaintedWPForm::Dispatch(m);
}

// ---- TChildVectorForm --------------------------------------------------------------------------

VCL_DEFINE_CLASS(TChildVectorForm)

void TChildVectorForm::DeclareProperties(vcl::TClassDecl<TChildVectorForm>&) {}

TChildVectorForm::TChildVectorForm(vcl::TComponent* AOwner) : TVectorForm(AOwner) {
  TabStop = true;
  TWPControlOptions o = Options();
  o.Include(wpNoFlickerSizing);
  SetOptions(o);
}

// A child form is activated by hand: its siblings among the toolkit's forms lose their
// activation the way a top-level window would.
void TChildVectorForm::ChildSetFocus() {
  TWinControl* p = Parent();
  for (int i = 0; i < p->WinControlCount(); ++i) {
    auto* f = dynamic_cast<TCustomWPForm*>(p->Controls(p->GraphicControlCount() + i));
    if (!f || f == this || !f->Active()) continue;
    f->Perform(WM_NCACTIVATE, FALSE, 0);
    f->Perform(WM_ACTIVATE, WA_INACTIVE, 0);
  }
  // Activation handlers may destroy the form, so it is checked before the remaining steps and
  // again by the caller.
  vcl::TControlWatch self(this);
  if (!Active()) Perform(WM_ACTIVATE, WA_ACTIVE, 0);
  if (!self.Alive()) return;
  Perform(WM_NCACTIVATE, TRUE, 0);
  // Raises the form above its siblings without another activation, as that has just been done by
  // messages.
  if (HandleAllocated() && IsWindowVisible(Handle()))
    SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (vcl::TCustomForm* f = vcl::GetParentForm(p)) f->SetActiveControl(this);
}

void TChildVectorForm::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_SETFOCUS:
      if (Parent()) {
        vcl::TControlWatch self(this);
        ChildSetFocus();
        if (!self.Alive()) return;
      }
      break;
    case WM_SIZE:
      // A maximized child is anchored to all four sides and so follows the size of its parent;
      // otherwise it keeps only its position from the top left.
      if (Parent())
        SetAnchors(m.WParam == SIZE_MAXIMIZED ? vcl::TAnchors{vcl::akLeft, vcl::akTop, vcl::akRight, vcl::akBottom}
                                              : vcl::TAnchors{vcl::akLeft, vcl::akTop});
      break;
  }
  TVectorForm::Dispatch(m);
}

}  // namespace vantor

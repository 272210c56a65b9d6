// The toolkit's popup menus: items, appearance, the menu and its modal loop. The
// windows are in QuickPopup_Window.cpp.
#include "toolkit/QuickPopup.h"

#include <algorithm>
#include <cmath>

#include "toolkit/MyTransBtn.h"
#include "toolkit/QuickPopup_p.h"
#include "toolkit/QuickTimers.h"
#include "vcl/Application.h"
#include "vcl/Screen.h"
#include "vcl/SysInit.h"

namespace vantor {

using vcl::String;
using vcl::TColor;
using vcl::TMenuItem;
using vcl::TObject;

// Runs popup menus as a modal loop of their own and works out the fonts, sizes and colours they
// are drawn with. PopupItem prepares the menu, opens the root window and enters RunLoop, which
// hands keys to HandleKey and mouse messages to HandleMouse; both lead to ExecuteItem, OpenSubmenu
// or CloseWindow. OpenWindows holds the chain of windows from root to deepest submenu, and closing
// one closes those after it. One menu tracks at a time, kept in gActive. Event handlers may free
// the menu at many points, so methods hold a TAlive on the stack and test it after such calls.
VCL_DEFINE_CLASS(TQuickMenuItem)
VCL_DEFINE_CLASS(TQuickPopupMenu)

namespace {
// SetFlags keeps bits 0 to 8, one for each of these nine names, so a tenth flag also needs that
// mask widened.
constexpr const char* kFlagNames[] = {"qmfNormalCaption", "qmfStartEllipsis", "qmfEndEllipsis",
                                      "qmfClickIfInvisible", "qmfNoAnim", "qmfHideIfChild",
                                      "qmfDraggable", "qmfNoClick", "qmfNoClose"};
constexpr const char* kOptionNames[] = {"poHideGutter", "poHideSubArrows", "poMultiAlphaBlend", "poSingleColumn",
                                        "poScrollOnMouseWheel", "poClickAnyOutside", "poEatClicks"};
}  // namespace

const vcl::TEnumInfo QuickMenuItemFlagInfo{"TQuickMenuItemFlag", kFlagNames};
const vcl::TEnumInfo QuickPopupOptionInfo{"TQuickPopupOption", kOptionNames};

// ---- Helpers ------------------------------------------------------------------------------

namespace popup_detail {

// Returns 0 for an ordinary item, 1 for a plain separator and 2 for a caption that follows a
// leading dash. So "-" gives 1, "-Tools" gives 2 and an empty caption gives 0. With
// qmfNormalCaption the dash is ordinary text and the result is 0 whatever the caption.
int ItemKind(const TMenuItem* Item) {
  if (ItemFlags(Item).Contains(qmfNormalCaption)) return 0;
  const String& c = Item->Caption();
  if (c == L"-") return 1;
  if (c.size() > 1 && c[0] == L'-') return 2;
  return 0;
}

// Separators and dash captions are excluded even when enabled, so neither keys nor clicks can
// execute them.
bool ItemSelectable(const TMenuItem* Item) { return Item->Visible() && Item->Enabled() && ItemKind(Item) == 0; }

bool HasChildren(const TMenuItem* Item) { return Item->Count() > 0; }

bool HasVisibleChildren(const TMenuItem* Item) {
  for (int i = 0; i < Item->Count(); ++i)
    if (Item->Items(i)->Visible()) return true;
  return false;
}

// Drops single ampersands and turns a doubled one into a literal one: "&File" becomes "File" and
// "A && B" becomes "A & B". An ampersand at the very end has nothing to mark and disappears.
String StripAccel(const String& Caption) {
  String out;
  out.reserve(Caption.size());
  for (size_t i = 0; i < Caption.size(); ++i) {
    if (Caption[i] == L'&') {
      if (i + 1 < Caption.size() && Caption[i + 1] == L'&') out += L'&';
      ++i;
      if (i < Caption.size() && Caption[i] != L'&') out += Caption[i];
      continue;
    }
    out += Caption[i];
  }
  return out;
}

// TColor keeps red in the low byte, while the bitmap pixel wants it in the third byte under a full
// alpha. Pure red 0x0000FF therefore becomes 0xFFFF0000. ColorToRGB comes first so that system
// colours are resolved to real ones.
TDIBColor Pixel(TColor Color) {
  const uint32_t c = static_cast<uint32_t>(vcl::ColorToRGB(Color));
  return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

}  // namespace popup_detail

using namespace popup_detail;

// Items of the framework's own class can sit in a toolkit menu too; they count as having no flags.
TQuickMenuItemFlags ItemFlags(const TMenuItem* Item) {
  if (auto* q = dynamic_cast<const TQuickMenuItem*>(Item)) return q->Flags();
  return {};
}

// ---- TQuickMenuItem -----------------------------------------------------------------------

void TQuickMenuItem::DeclareProperties(vcl::TClassDecl<TQuickMenuItem>& d) {
  d.Set<&TQuickMenuItem::Flags, &TQuickMenuItem::SetFlags>("Flags", QuickMenuItemFlagInfo)
      .Default(TQuickMenuItemFlags{});
}

TQuickMenuItem::TQuickMenuItem(vcl::TComponent* AOwner) : TMenuItem(AOwner) {}

void TQuickMenuItem::SetFlags(TQuickMenuItemFlags Value) {
  if (Value == flags_) return;
  flags_ = TQuickMenuItemFlags::FromMask(Value.Mask() & 0x1FF);
  MenuChanged(true);
}

void TQuickMenuItem::Click() {
  // A checked radio item is already the choice of its group, so choosing it again does not reach
  // the base Click.
  if (RadioItem() && Checked()) return;
  TMenuItem::Click();
}

bool TQuickMenuItem::IsLine() const {
  if (flags_.Contains(qmfNormalCaption)) return false;
  return TMenuItem::IsLine();
}

// ---- Colours ------------------------------------------------------------------------------

namespace {
// Shift is 0 for red, 8 for green and 16 for blue, following TColor's byte order.
int Channel(TColor C, int Shift) { return (static_cast<uint32_t>(C) >> Shift) & 255; }
// Clamps each channel, so callers may pass sums that run below 0 or above 255 without spilling
// into the next channel.
TColor MakeColor(int R, int G, int B) {
  return static_cast<TColor>(std::clamp(R, 0, 255) | (std::clamp(G, 0, 255) << 8) | (std::clamp(B, 0, 255) << 16));
}
// Resolves system colours and clears the top byte. The colour arithmetic below works on channels
// and would give nonsense on a system colour index.
TColor Plain(TColor C) { return static_cast<TColor>(vcl::ColorToRGB(C) & 0xFFFFFF); }
}  // namespace

// K is the weight of A in 256ths: 256 gives A and 0 gives B. With channels 200 and 100 and K = 64
// the result is 100 + 100 * 64 / 256 = 125. The division truncates toward zero, so rounding leans
// toward B.
TColor MenuMix(TColor A, TColor B, int K) {
  A = Plain(A), B = Plain(B);
  int c[3];
  for (int i = 0; i < 3; ++i) {
    const int a = Channel(A, 8 * i), b = Channel(B, 8 * i);
    c[i] = b + (a - b) * K / 256;
  }
  return MakeColor(c[0], c[1], c[2]);
}

// Shifts all three channels by the same amount, each saturating by itself. (185, 194, 199) with N
// = -168 gives (17, 26, 31); a channel that hits 0 or 255 stops there, which can change the hue.
TColor MenuAdd(TColor A, int N) {
  A = Plain(A);
  return MakeColor(Channel(A, 0) + N, Channel(A, 8) + N, Channel(A, 16) + N);
}

// All three results lie in 0 to 1, with hue as a fraction of the full circle.
void ColorToHSL(TColor C, double& H, double& S, double& L) {
  C = Plain(C);
  const double r = Channel(C, 0) / 255.0, g = Channel(C, 8) / 255.0, b = Channel(C, 16) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  L = (mx + mn) / 2;
  const double d = mx - mn;
  // Greys have no hue, and black or white would make the divisor below zero, so they leave here
  // with H and S at 0.
  if (d <= 0) {
    H = S = 0;
    return;
  }
  S = L > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
  if (mx == r)
    H = (g - b) / d + (g < b ? 6 : 0);
  else if (mx == g)
    H = (b - r) / d + 2;
  else
    H = (r - g) / d + 4;
  // Until here the hue counts sixths of the circle, offset by which channel is largest. Pure green
  // gives (0 - 0) / 1 + 2 = 2, hence 1/3. The 6 added in the red case keeps hues between magenta
  // and red from going negative.
  H /= 6;
}

// Inverse of ColorToHSL. H must lie in 0 to 1, because the helper wraps the shifted hue by one
// turn at most. With S = 0 the three channels stay at L, a grey. H = 1/3, S = 1, L = 0.5 gives q =
// 1 and p = 0, which is pure green.
TColor HSLToColor(double H, double S, double L) {
  auto hue = [](double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
  };
  double r = L, g = L, b = L;
  if (S > 0) {
    const double q = L < 0.5 ? L * (1 + S) : L + S - L * S, p = 2 * L - q;
    r = hue(p, q, H + 1.0 / 3);
    g = hue(p, q, H);
    b = hue(p, q, H - 1.0 / 3);
  }
  auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return MakeColor(byte(r), byte(g), byte(b));
}

namespace {
// Cached mode: -1 not computed yet, 0 opaque, 1 translucent with the composition state unknown, 2
// translucent with composition on.
int gTransparencyMode = -1;

int SystemComposition() {
  using IsEnabledFn = HRESULT(WINAPI*)(BOOL*);
  // The lookup runs once, at the first call. The function is fetched by name instead of being
  // linked, so a system without it yields -1, "unknown", and the program still starts.
  static IsEnabledFn isEnabled = [] {
    HMODULE dwm = LoadLibraryW(L"dwmapi.dll");  // kept for the life of the process
    return dwm ? reinterpret_cast<IsEnabledFn>(reinterpret_cast<void*>(GetProcAddress(dwm, "DwmIsCompositionEnabled")))
               : nullptr;
  }();
  if (!isEnabled) return -1;
  BOOL on = FALSE;
  if (FAILED(isEnabled(&on))) return -1;
  return on ? 1 : 0;
}

int ComputeTransparencyMode() {
  // Transparency needs both the setting and animations enabled. An unknown composition state still
  // permits it; only a definite "off" forces opaque windows.
  if (!MenuTransparency || FancyAnimations <= 0) return 0;
  const int composition = MenuCompositionQuery ? MenuCompositionQuery() : -1;
  return composition < 0 ? 1 : composition > 0 ? 2 : 0;
}
}  // namespace

int (*MenuCompositionQuery)() = &SystemComposition;

int MenuTransparencyMode() {
  if (gTransparencyMode < 0) gTransparencyMode = ComputeTransparencyMode();
  return gTransparencyMode;
}

// The mode is recomputed first because creating the template reads it. Open windows hold their own
// copies of the properties, so the template's new Alpha serves windows opened later, while
// UpdateAlphas applies the new mode to the ones on screen.
void UpdateMenuTransparencyMode() {
  gTransparencyMode = ComputeTransparencyMode();
  if (TQuickMenuProp* p = gTransparencyMode >= 0 ? DefaultMenuProp() : nullptr) p->Alpha = gTransparencyMode > 0 ? 251 : 255;
  if (TQuickPopupMenu* m = ActivePopupMenu()) m->UpdateAlphas();
}

// ---- TQuickMenuProp -----------------------------------------------------------------------

TQuickMenuProp::TQuickMenuProp()
    : ItemFont(new TQuickFont), DefaultItemFont(new TQuickFont), TitleFont(new TQuickFont),
      ShortCutFont(new TQuickFont), GlyphFont(new TQuickFont), SmallGlyphFont(new TQuickFont) {
  ResetToDefaults();
}

// The six fonts belong to this object. Assign copies their contents and not the pointers, so two
// property sets never free the same font.
TQuickMenuProp::~TQuickMenuProp() {
  for (TQuickFont* f : {ItemFont, DefaultItemFont, TitleFont, ShortCutFont, GlyphFont, SmallGlyphFont})
    TObject::Free(f);
}

// OpenWindow gives every menu window its look through this call, so a new field must be added here
// or windows will not receive it.
void TQuickMenuProp::Assign(const TQuickMenuProp& s) {
  if (&s == this) return;
  ItemFont->Assign(s.ItemFont);
  DefaultItemFont->Assign(s.DefaultItemFont);
  TitleFont->Assign(s.TitleFont);
  ShortCutFont->Assign(s.ShortCutFont);
  GlyphFont->Assign(s.GlyphFont);
  SmallGlyphFont->Assign(s.SmallGlyphFont);
  FrameColor = s.FrameColor, BackColor = s.BackColor, TextColor = s.TextColor, SelectColor = s.SelectColor;
  SelectTextColor = s.SelectTextColor, DisabledTextColor = s.DisabledTextColor, LineColor = s.LineColor;
  TitleTextColor = s.TitleTextColor, FaintColor = s.FaintColor;
  Alpha = s.Alpha, AlphaStep = s.AlphaStep, OpenLeft = s.OpenLeft, Scale = s.Scale, ShadowMargins = s.ShadowMargins;
  MinWidth = s.MinWidth, ItemHeight = s.ItemHeight, TextPadding = s.TextPadding, BorderWidth = s.BorderWidth;
  BreakGap = s.BreakGap, GutterWidth = s.GutterWidth, NoGutterMargin = s.NoGutterMargin, ArrowWidth = s.ArrowWidth;
  NoArrowMargin = s.NoArrowMargin, ImageWidth = s.ImageWidth, ImageOffset = s.ImageOffset;
  TitleIndent = s.TitleIndent, TitleHeight = s.TitleHeight, LineThickness = s.LineThickness;
  LineMargin = s.LineMargin, ShortCutGap = s.ShortCutGap;
}

namespace {
// Nearest integer, ties to even.
int RoundEven(double V) { return static_cast<int>(std::nearbyint(V)); }

// Setting an unchanged height is skipped, and the clamp keeps extreme scales from producing a zero
// or huge font.
void SetFontHeight(TQuickFont* F, double H) {
  H = std::clamp(H, 1.0, 1000.0);
  if (F->Height() != H) F->SetHeight(H);
}
}  // namespace

void TQuickMenuProp::ApplyScale(float S) {
  // The floor is 9/11, which keeps the item font, 11 times the scale, from dropping below about 9.
  const float s = std::max(S, 0.8181818f);
  Scale = s;
  const float f = F();
  SetFontHeight(ItemFont, 11 * s);
  SetFontHeight(DefaultItemFont, 11 * s);
  SetFontHeight(TitleFont, 9 * s);
  // Shortcut text follows the item font up to 14 and from there stays put until 8.8 * s overtakes
  // it. Scale 1 gives 11, scale 1.5 gives max(13.2, 14) = 14 and scale 2 gives max(17.6, 14) =
  // 17.6.
  SetFontHeight(ShortCutFont, std::max(8.8 * s, std::min(ItemFont->Height(), 14.0)));
  SetFontHeight(GlyphFont, 16 * f);
  SetFontHeight(SmallGlyphFont, 9 * f);
  const int m = RoundEven(2 * s);
  ShadowMargins = {m, m, m, m};
  MinWidth = 0;
  // Row, gutter, arrow and title sizes are read back from the fonts, so the font heights above
  // have to be set first.
  ItemHeight = RoundEven(ItemFont->LineHeight() * 1.25);
  TextPadding = 0;
  BorderWidth = std::max(2, RoundEven(1.4 * f));
  BreakGap = RoundEven(0.6 * f);
  GutterWidth = RoundEven(GlyphFont->Height());
  NoGutterMargin = RoundEven(3 * f);
  ArrowWidth = RoundEven(GlyphFont->Height());
  NoArrowMargin = RoundEven(8 * f);
  ImageWidth = 0;
  ImageOffset = RoundEven(8 * f);
  TitleIndent = RoundEven(3 * f);
  TitleHeight = RoundEven(TitleFont->LineHeight() * 1.25);
  LineThickness = std::max(1, RoundEven(0.45 * f));
  LineMargin = RoundEven(3 * f);
  ShortCutGap = RoundEven(22 * f);
}

// Order matters: ItemFont gets its name before the other text fonts are copied from it, and each
// copy is then varied. ApplyScale comes last because it measures line heights, which depend on the
// font names and styles.
void TQuickMenuProp::ResetToDefaults() {
  EnsureMetrics();
  const float s = PopupMetrics ? PopupMetrics->Scale : 1.0f;
  ItemFont->SetName(s >= 2 ? L"P_NormalLight" : L"P_Normal");
  DefaultItemFont->Assign(ItemFont);
  DefaultItemFont->SetWeight(0.5);
  TitleFont->Assign(ItemFont);
  TitleFont->SetWeight(0.2);
  TitleFont->SetXSpacing(0.5);
  ShortCutFont->Assign(ItemFont);
  ShortCutFont->SetItalic(0.75);
  ShortCutFont->SetAspect(0.97);
  ShortCutFont->SetWeight(0.25);
  GlyphFont->SetName(L"P_CVGlyphs");
  SmallGlyphFont->SetName(L"P_CVGlyphs");
  SetScheme(13091513, 7695454, 1);
  Alpha = MenuTransparencyMode() > 0 ? 251 : 255;
  AlphaStep = 40;
  OpenLeft = false;
  ApplyScale(s);
}

// Derives the whole palette from a background and a selection colour. Style 0 has black lines and
// a dimmed text colour for disabled items; other styles use one blend of selection and background
// for both. TextColor must be set before the Style 0 branch, which mixes from it.
void TQuickMenuProp::SetScheme(TColor Back, TColor Select, int Style) {
  Back = Plain(Back), Select = Plain(Select);
  FrameColor = MenuAdd(Back, -168);
  BackColor = Back;
  TextColor = 0;
  SelectColor = Select;
  SelectTextColor = MenuAdd(Select, 136);
  FaintColor = MenuMix(Select, Back, 32);
  if (Style == 0) {
    DisabledTextColor = MenuMix(TextColor, Back, 58);
    LineColor = 0;
    TitleTextColor = MenuMix(Back, 0, 192);
  } else {
    DisabledTextColor = LineColor = MenuMix(Select, Back, 110);
    TitleTextColor = MenuAdd(LineColor, 68);
  }
}

// Keeps the present lightness of background and selection and replaces only hue and saturation.
// Saturation is capped at 0.3 so that a vivid Color gives a mild tint. The other colours are
// derived afresh, so individual changes to them are lost.
void TQuickMenuProp::TintMenu(TColor Color) {
  double h, s, l, bh, bs, bl, sh, ss, sl;
  ColorToHSL(Color, h, s, l);
  ColorToHSL(BackColor, bh, bs, bl);
  ColorToHSL(SelectColor, sh, ss, sl);
  s = std::min(0.3, s);
  SetScheme(HSLToColor(h, s, bl), HSLToColor(h, s, sl), 1);
}

void TQuickMenuProp::SetSchemeFromColor(TColor Base, TColor Text) {
  Base = Plain(Base);
  // Brightness from 0 to 255; the three weights add up to 65536.
  const int d = (19595 * Channel(Base, 0) + 38470 * Channel(Base, 8) + 7471 * Channel(Base, 16)) / 65536;
  const int e = std::max(-164, 32 - d);
  // Text serves as the selection colour here, not as the text colour. The assignments below must
  // follow this call because SetScheme writes the same fields.
  SetScheme(MenuAdd(Base, e), Text, 1);
  FrameColor = MenuAdd(Base, 16 - d);
  LineColor = MenuAdd(Base, e + 20);
  TitleTextColor = MenuAdd(Base, e + 112);
  TextColor = MenuAdd(Base, 16);
  SelectTextColor = MenuAdd(SelectColor, 152);
  DisabledTextColor = MenuAdd(Base, e + 24);
  FaintColor = MenuAdd(BackColor, 6);
  ShadowMargins = {};
  Alpha = 236;
}

// Amount runs from 0, no change, to 256, where the text takes the colour behind it. The result
// replaces the stored colours, so repeated calls add up.
void TQuickMenuProp::FadeColors(int Amount) {
  TextColor = MenuMix(BackColor, TextColor, Amount);
  DisabledTextColor = MenuMix(BackColor, DisabledTextColor, Amount);
  TitleTextColor = MenuMix(LineColor, TitleTextColor, Amount);
  SelectTextColor = MenuMix(SelectColor, SelectTextColor, Amount);
}

namespace {
TQuickMenuProp* gDefaultProp = nullptr;

// Unit end: an open menu closes, the template goes (before the fonts' unit ends).
void FinalizePopupMenus() {
  // The open menu closes while the template still exists, and the hooks are cleared before the
  // template is deleted, so a display change cannot call into it afterwards.
  CloseActiveMenu();
  DisplayHooks.UpdatePopupMenuMetrics = nullptr;
  DisplayHooks.SetMenuShadowMargins = nullptr;
  DisplayHooks.UpdateMenuTransparency = nullptr;
  delete gDefaultProp;
  gDefaultProp = nullptr;
}
const vcl::TUnitRegistration kUnit("QuickPopup", vcl::urPopupMenus, nullptr, &FinalizePopupMenus);
}  // namespace

TQuickMenuProp* DefaultMenuProp() {
  // Created on first use, and the display hooks are set along with it, so display changes do not
  // touch the template before then. The metrics hook runs ResetToDefaults, which discards any
  // changes a program made to the template.
  if (!gDefaultProp) {
    EnsureMetrics();
    gDefaultProp = new TQuickMenuProp;
    DisplayHooks.UpdatePopupMenuMetrics = [] {
      if (gDefaultProp) gDefaultProp->ResetToDefaults();
    };
    DisplayHooks.SetMenuShadowMargins = [](int Pixels) {
      if (gDefaultProp) gDefaultProp->ShadowMargins = {Pixels, Pixels, Pixels, Pixels};
    };
    DisplayHooks.UpdateMenuTransparency = &UpdateMenuTransparencyMode;
  }
  return gDefaultProp;
}

// A watch on the stack: cleared when the menu is freed under it.
struct TQuickPopupMenu::TAlive {
  // Watches form a linked list headed by the menu's alive_. A method that may run event handlers
  // puts one on its stack and must return without touching members once its menu pointer is null.
  explicit TAlive(TQuickPopupMenu* M) : menu(M), next(M->alive_) { M->alive_ = this; }
  ~TAlive() {
    // With the menu gone the list head is gone as well, so there is nothing to unlink from.
    if (!menu) return;
    for (TAlive** p = &menu->alive_; *p; p = &(*p)->next)
      if (*p == this) {
        *p = next;
        break;
      }
  }
  TAlive(const TAlive&) = delete;
  TAlive& operator=(const TAlive&) = delete;
  TQuickPopupMenu* menu;
  TAlive* next;
};

// Buttons open toolkit menus as toolkit menus; the framework's own menus keep the
// framework's way.
namespace {
TButtonMenuProc gFrameworkButtonMenu = nullptr;

void ButtonMenu(TCustomQuickBtn* Button, vcl::TPopupMenu* Menu, TPoint Screen, TPopupAlign Align) {
  if (auto* q = dynamic_cast<TQuickPopupMenu*>(Menu)) {
    // The button's side: left of the anchor or above it; otherwise right and below.
    const int saved = q->PopupDirection;
    // The direction is changed for this popup only. PopupItem returns after the menu has closed,
    // and the old value is restored unless a handler freed the menu meanwhile.
    q->PopupDirection = Align == Popup_Left ? 3 : Align == Popup_Top ? 4 : saved;
    TQuickPopupMenu::TAlive watch(q);
    q->PopupItem(Screen.X, Screen.Y, nullptr, Button);
    if (watch.menu) q->PopupDirection = saved;
    return;
  }
  if (gFrameworkButtonMenu) gFrameworkButtonMenu(Button, Menu, Screen, Align);
}

const bool gButtonMenuInstalled = [] {
  // The previous procedure has to be saved before it is replaced, because ButtonMenu passes menus
  // of other classes on to it.
  gFrameworkButtonMenu = OpenButtonMenu;
  OpenButtonMenu = &ButtonMenu;
  return true;
}();
}  // namespace

TRect DefaultMenuWorkArea(TPoint P) { return vcl::Screen()->MonitorFromPoint(P).WorkareaRect; }
TRect (*MenuWorkArea)(TPoint) = &DefaultMenuWorkArea;

// ---- Shared state of the tracking menu ---------------------------------------------------

namespace {
// The menu now tracking. PopupItem sets it before the first window opens and clears it after the
// loop has returned, so it is still set while the closing events run.
TQuickPopupMenu* gActive = nullptr;
HHOOK gCallHook = nullptr, gMouseHook = nullptr;
HWND gComponentWindow = nullptr;  // the popup component's window while tracking

bool IsAncestorOrSelf(HWND Ancestor, HWND W) { return W && (W == Ancestor || IsChild(Ancestor, W)); }

LRESULT CALLBACK CallWndHook(int Code, WPARAM W, LPARAM L) {
  if (Code == HC_ACTION && gActive) {
    const auto* c = reinterpret_cast<const CWPSTRUCT*>(L);
    // These messages are sent straight to window procedures and never come out of the message
    // queue, so RunLoop cannot see them. The hook merely requests the close, leaving the real work
    // to the loop instead of doing it in the middle of an activation or a destruction.
    if (c->message == WM_ACTIVATEAPP) gActive->RequestClose();
    // The host window (or the one the menu was opened from) going away ends the menu.
    if (c->message == WM_DESTROY && gComponentWindow && IsAncestorOrSelf(c->hwnd, gComponentWindow))
      gActive->RequestClose();
  }
  return CallNextHookEx(gCallHook, Code, W, L);
}

LRESULT CALLBACK MouseHook(int Code, WPARAM W, LPARAM L) {
  if (Code == HC_ACTION && gActive &&
      (W == WM_NCLBUTTONDOWN || W == WM_NCRBUTTONDOWN || W == WM_NCMBUTTONDOWN))
    gActive->RequestClose();
  return CallNextHookEx(gMouseHook, Code, W, L);
}

void InstallHooks() {
  // Both hooks cover the current thread only. The null checks let this be called again without
  // installing a second pair.
  const DWORD thread = GetCurrentThreadId();
  if (!gCallHook) gCallHook = SetWindowsHookExW(WH_CALLWNDPROC, &CallWndHook, nullptr, thread);
  if (!gMouseHook) gMouseHook = SetWindowsHookExW(WH_MOUSE, &MouseHook, nullptr, thread);
}

void RemoveHooks() {
  if (gCallHook) UnhookWindowsHookEx(gCallHook);
  if (gMouseHook) UnhookWindowsHookEx(gMouseHook);
  gCallHook = gMouseHook = nullptr;
}

HWND WindowOfComponent(vcl::TComponent* C) {
  auto* control = dynamic_cast<vcl::TControl*>(C);
  if (!control) return nullptr;
  vcl::TWinControl* w = dynamic_cast<vcl::TWinControl*>(control);
  if (!w) w = control->Parent();
  // Asking for Handle could create the window, so it is read only when already allocated. A
  // control without a window of its own is represented by its parent; other components yield
  // nullptr.
  return w && w->HandleAllocated() ? w->Handle() : nullptr;
}

bool KeyDown(int VK) { return GetKeyState(VK) < 0; }
}  // namespace

TQuickPopupMenu* ActivePopupMenu() { return gActive; }

bool IsMenuActive() { return gActive != nullptr; }

bool CloseActiveMenu() {
  if (!gActive) return false;
  // Passing null closes the root window and with it all submenus. The menu's loop may still be on
  // the stack when this returns.
  gActive->CloseWindow(nullptr);
  return true;
}

int NavigateByCommand(int Code, int Value) { return gActive ? gActive->NavigateByCommand(Code, Value) : 0; }

// ---- TQuickPopupMenu ----------------------------------------------------------------------

void TQuickPopupMenu::DeclareProperties(vcl::TClassDecl<TQuickPopupMenu>& d) {
  d.Set<&TQuickPopupMenu::Options, &TQuickPopupMenu::SetOptions>("Options", QuickPopupOptionInfo)
      .Default(TQuickPopupOptions{poMultiAlphaBlend, poScrollOnMouseWheel});
  d.Event<&TQuickPopupMenu::OnOpenWindow>("OnOpenWindow");
  d.Event<&TQuickPopupMenu::OnCloseWindow>("OnCloseWindow");
  d.Event<&TQuickPopupMenu::OnSelectItem>("OnSelectItem");
  d.Event<&TQuickPopupMenu::OnCloseMenu>("OnCloseMenu");
}

TQuickPopupMenu::TQuickPopupMenu(vcl::TComponent* AOwner) : TPopupMenu(AOwner) {}

TQuickPopupMenu::~TQuickPopupMenu() {
  Destroying();
  // Windows are closed while the object is still whole, since closing fires events and uses the
  // members. The watches are cleared afterwards, which tells PopupItem, RunLoop and others still
  // on the stack to leave without touching the menu.
  if (!OpenWindows.empty() || Tracking) CloseWindow(nullptr);
  for (TAlive* a = alive_; a; a = a->next) a->menu = nullptr;
  alive_ = nullptr;
  if (gActive == this) gActive = nullptr;
  if (!gActive) RemoveHooks();
  delete HoverTimer;
  HoverTimer = nullptr;
}

void TQuickPopupMenu::SetOptions(TQuickPopupOptions Value) {
  options_ = Value;
  // poMultiAlphaBlend changes how submenus fade, so windows already open are adjusted at once.
  UpdateAlphas();
}

void TQuickPopupMenu::DoPopup(TObject* Sender) {
  DragStarted = false;
  TPopupMenu::DoPopup(Sender);
}

void TQuickPopupMenu::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  TPopupMenu::Notification(AComponent, Operation);
  if (Operation != vcl::opRemove) return;
  if (Tracking && AComponent && WindowOfComponent(AComponent) == gComponentWindow && gComponentWindow)
    RequestClose();
  // A window destroyed from elsewhere must vanish from every pointer kept here, or later mouse and
  // timer handling would use a dead object. If it was the last one, the loop is asked to end.
  if (auto* w = dynamic_cast<TQuickPopupMenuWindow*>(AComponent)) {
    auto it = std::find(OpenWindows.begin(), OpenWindows.end(), w);
    if (it != OpenWindows.end()) {
      OpenWindows.erase(it);
      if (OpenWindows.empty() && Tracking) RequestClose();
    }
    if (HotWindow == w) HotWindow = TopWindow();
    if (DragSourceWindow == w) DragSourceWindow = nullptr;
    if (hoverWindow_ == w) hoverWindow_ = nullptr;
  }
}

void TQuickPopupMenu::MenuChanged(TMenuItem* Source, bool Rebuild) {
  TPopupMenu::MenuChanged(Source, Rebuild);
  // Without a rebuild the items are the same and repainting is enough.
  if (OpenWindows.empty() || !Rebuild) {
    for (TQuickPopupMenuWindow* w : OpenWindows) w->Invalidate();
    return;
  }
  // Windows whose items left the tree close; the others lay their items out again.
  for (size_t i = 1; i < OpenWindows.size(); ++i) {
    // Starts at the second window because the root has no parent window to check against. Closing
    // w also closes everything deeper, so the first mismatch ends the search.
    TQuickPopupMenuWindow* w = OpenWindows[i];
    TQuickPopupMenuWindow* parent = OpenWindows[i - 1];
    if (!w->RootItem || parent->IndexOf(w->RootItem) < 0) {
      CloseWindow(w);
      break;
    }
  }
  // Walks a copy so that changes to OpenWindows during Relayout cannot invalidate the iteration.
  for (TQuickPopupMenuWindow* w : std::vector<TQuickPopupMenuWindow*>(OpenWindows)) w->Relayout();
  if (hoverItem_ && hoverWindow_ && hoverWindow_->IndexOf(hoverItem_) < 0) StopHoverTimer();
}

bool TQuickPopupMenu::WindowOpen(const TQuickPopupMenuWindow* W) const {
  return std::find(OpenWindows.begin(), OpenWindows.end(), W) != OpenWindows.end();
}

void TQuickPopupMenu::RequestClose() {
  // Only sets a flag, so it may be called from hooks and notifications; RunLoop closes the menu at
  // its next turn. It must run on the menu's own thread, because the wake-up message goes to the
  // calling thread.
  closeRequested_ = true;
  PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);  // wakes the loop
}

void TQuickPopupMenu::Popup(int X, int Y) { PopupItem(X, Y, nullptr, nullptr); }

void TQuickPopupMenu::ApplyHighVisibilityHints(TMenuItem* Item) {
  for (int i = 0; i < Item->Count(); ++i) {
    TMenuItem* c = Item->Items(i);
    const String& cap = c->Caption();
    // Only empty hints are filled, so hints set by the program stay. What is written here remains
    // on the item after the menu has closed.
    if (c->Enabled() && c->Visible() && c->Hint.empty() && cap.size() > 1 && cap[0] != L'-') {
      String h = cap;
      h.erase(std::remove(h.begin(), h.end(), L'&'), h.end());
      c->Hint = h;
    }
    ApplyHighVisibilityHints(c);
  }
}

// Modal: returns once the menu is closed or nothing could be opened. With Item the children of
// that item are shown, without it the whole menu. Component is the control the menu belongs to,
// and a null one leaves PopupComponent as it was.
void TQuickPopupMenu::PopupItem(int X, int Y, TMenuItem* Item, vcl::TComponent* Component) {
  if (gActive) {
    const bool self = gActive == this;
    CloseActiveMenu();
    // A menu asked to open again from inside its own loop closes instead: its loop is
    // still on the stack.
    if (self && Tracking) return;
  }
  IgnoreRelease = false;
  // Still tracking means an earlier call has not unwound yet; a second loop on top of it would
  // share the same window list.
  if (!OpenWindows.empty() || Tracking) return;
  TAlive self(this);
  // The window an item was dragged from stayed for the drag; a new popup ends that.
  if (TQuickPopupMenuWindow* old = DragSourceWindow) {
    DragSourceWindow = nullptr;
    DragImage.reset();
    TObject::Free(old);
  }
  if (Component) PopupComponent = Component;
  // Asks to be told when the component is destroyed, so that Notification can end the menu with
  // it.
  if (PopupComponent) PopupComponent->FreeNotification(this);
  delete HoverTimer;
  HoverTimer = new TQuickTimer(nullptr);
  HoverTimer->OnTimer = vcl::MakeEvent<&TQuickPopupMenu::HoverTick>(this);
  PopupPoint = {X, Y};
  // Common way out. Global state is reset only while this menu is still the active one, since
  // another may have taken over.
  auto finish = [&] {
    if (!self.menu) return;
    delete HoverTimer;
    HoverTimer = nullptr;
    hoverItem_ = nullptr;
    hoverWindow_ = nullptr;
    RootItem = nullptr;
    if (gActive == this) {
      gActive = nullptr;
      gComponentWindow = nullptr;
      RemoveHooks();
      vcl::Screen()->SetCursor(vcl::crDefault);
    }
  };
  if (Item) {
    RootItem = Item;
    // The item may belong to another toolkit menu. That menu's popup event is the one raised, with
    // the component passed along, so its handler can prepare the items as usual.
    if (auto* m = dynamic_cast<TQuickPopupMenu*>(Item->GetParentMenu())) {
      if (m != this) m->PopupComponent = PopupComponent;
      m->DoPopup(m);
      if (!self.menu) return;
    }
    if (!Item->Enabled()) return finish();
    if (OnSelectItem) OnSelectItem(this, Item);
    if (!self.menu) return;
  } else {
    RootItem = Items();
    DoPopup(this);
    if (!self.menu) return;
  }
  if (!RootItem) return finish();
  if (GlobalHighVisibility) ApplyHighVisibilityHints(RootItem);
  activeBefore_ = GetActiveWindow();
  vcl::Screen()->SetCursor(vcl::crArrow);
  gActive = this;
  gComponentWindow = WindowOfComponent(PopupComponent);
  if (!gComponentWindow) gComponentWindow = activeBefore_;
  // A close request left over from an earlier popup would otherwise end this one at its first
  // turn.
  closeRequested_ = false;
  dragPending_ = false;
  // A point off any screen, so the first mouse message counts as a movement.
  lastMouse_ = {-100000, -100000};
  TQuickPopupMenuWindow* first = nullptr;
  if (HasVisibleChildren(RootItem)) first = OpenWindow(RootItem, X, Y, 0, static_cast<int>(Alignment), nullptr, nullptr);
  if (!self.menu) return;
  if (first && gActive == this) {
    // When a button press opened the menu, some window may hold the capture and would receive all
    // mouse messages. Moving the capture to the menu lets the drag and the release arrive there.
    if (GetCapture() && first->HandleAllocated()) SetCapture(first->Handle());
    PressedInside = 0;
    InstallHooks();
    RunLoop();
    if (!self.menu) return;
    // The framework's own event after a popup, for code written against it.
    if (OnClose) {
      OnClose(this);
      if (!self.menu) return;
    }
  }
  finish();
}

TQuickPopupMenuWindow* TQuickPopupMenu::OpenWindow(TMenuItem* Root, int X, int Y, int Level, int Alignment,
                                                   TQuickPopupMenuWindow* Parent, TMenuItem* ParentItem) {
  TAlive self(this);
  auto* w = vcl::Create<TQuickPopupMenuWindow>(this);
  w->Menu = this;
  w->RootItem = Root;
  w->Level = Level;
  w->PopupPoint = PopupPoint;
  // A submenu copies its parent window's properties, so a flipped OpenLeft or a change made in
  // OnOpenWindow carries on to deeper levels. Each window owns its copy, and neither CustomProp
  // nor the template is altered.
  const TQuickMenuProp* base = Parent ? Parent->Prop : CustomProp ? CustomProp : DefaultMenuProp();
  w->Prop->Assign(*base);
  // Listed before the event so that a handler can close it; WindowOpen then tells whether it
  // survived. The layout follows the event, so changes to Prop take effect.
  OpenWindows.push_back(w);
  if (OnOpenWindow) {
    OnOpenWindow(this, w);
    if (!self.menu || !WindowOpen(w)) return nullptr;
  }
  w->Layout(X, Y, Alignment);
  if (Level >= 1 && Parent && ParentItem) {
    const int idx = Parent->IndexOf(ParentItem);
    TRect item = Parent->ItemWindowRect(idx);
    const TPoint o = Parent->ClientToScreen({0, 0});
    item = item.Offset(o);
    TRect body = w->BoundsRect();
    const int bw = w->Prop->BorderWidth;
    // Borders may touch the parent item; only an overlap of the inner area means that the submenu
    // was pushed back over the item that opened it.
    body = body.Inflate(-bw, -bw);
    if (!vcl::Intersect(body, item).IsEmpty()) {
      // No room on this side: the other one, and deeper levels keep that way.
      w->Prop->OpenLeft = !w->Prop->OpenLeft;
      if (w->Prop->OpenLeft)
        w->Layout(item.Left, Y, 1);
      else
        w->Layout(item.Right + w->Prop->ShadowMargins.Right, Y, 0);
    }
  }
  UpdateAlphas();
  w->StartTicks();
  w->ShowNoActivate = true;
  w->Show();
  if (!self.menu || !WindowOpen(w)) return nullptr;
  POINT cur{};
  GetCursorPos(&cur);
  if (Level == 0) PopupCursor = {cur.x, cur.y};
  const int bw = w->Prop->BorderWidth;
  TRect grown = w->BoundsRect();
  grown = grown.Inflate(bw, bw);
  // The button that opened the menu may still be down, and its release must not pick an item or
  // close the menu. HandleMouse swallows that one release, unless the pointer has moved more than
  // 16 pixels from PopupCursor by then.
  if (KeyDown(VK_RBUTTON) || (KeyDown(VK_LBUTTON) && grown.Contains({cur.x, cur.y}))) IgnoreRelease = true;
  // A default item with children opens its submenu at once.
  if (TMenuItem* h = w->Highlighted; h && HasChildren(h) && ItemSelectable(h)) {
    OpenSubmenu(w, h);
    if (!self.menu || !WindowOpen(w)) return nullptr;
  }
  return w;
}

void TQuickPopupMenu::CloseWindow(TQuickPopupMenuWindow* Window) {
  TAlive self(this);
  // Null stands for the root window, which means the whole menu.
  if (!Window && !OpenWindows.empty()) Window = OpenWindows.front();
  if (Window && WindowOpen(Window)) {
    // A window's own event comes before those of its submenus, which are then closed from the
    // deepest upward.
    if (OnCloseWindow) {
      OnCloseWindow(this, Window);
      if (!self.menu) return;
    }
    while (!OpenWindows.empty() && OpenWindows.back() != Window && WindowOpen(Window)) CloseWindow(OpenWindows.back());
    if (!self.menu) return;
    // Searched again because the handlers above may have changed the list.
    auto it = std::find(OpenWindows.begin(), OpenWindows.end(), Window);
    if (it != OpenWindows.end()) {
      OpenWindows.erase(it);
      // The parent's item no longer has an open submenu and is repainted to show it.
      if (TQuickPopupMenuWindow* below = TopWindow(); below && below->OpenChild == Window->RootItem) {
        below->OpenChild = nullptr;
        below->InvalidateItem(Window->RootItem);
      }
      if (HotWindow == Window) HotWindow = TopWindow();
      if (hoverWindow_ == Window) StopHoverTimer();
      if (TControl* cap = QuickCaptureControl(); cap && Window->ContainsControl(cap)) ReleaseQuickCapture(cap);
      // Detached from the menu before being hidden, since the window object may outlive this call.
      Window->Menu = nullptr;
      StopAnimations(Window);
      if (Window->HandleAllocated()) ShowWindow(Window->Handle(), SW_HIDE);
      // The source of a drag is only hidden and stays in memory for the drag; the next PopupItem
      // frees it. Other windows go through Release, because this may be running inside one of
      // their own message handlers.
      if (Window != DragSourceWindow) {
        if (Window->HandleAllocated())
          Window->Release();
        else
          TObject::Free(Window);
      }
      UpdateAlphas();
    }
  }
  // The last window is gone: OnSelectItem with no item, then OnCloseMenu, and only then does
  // Tracking end, which lets RunLoop return. Handlers of these events still see the menu as
  // active.
  if (OpenWindows.empty() && Tracking) {
    if (OnSelectItem) {
      OnSelectItem(this, nullptr);
      if (!self.menu) return;
    }
    if (TControl* cap = QuickCaptureControl()) ReleaseQuickCapture(cap);
    if (OnCloseMenu) {
      OnCloseMenu(this);
      if (!self.menu) return;
    }
    StopHoverTimer();
    if (gActive == this) RemoveHooks();
    EndTracking();
  }
}

void TQuickPopupMenu::EndTracking() { Tracking = false; }

void TQuickPopupMenu::RunLoop() {
  TAlive self(this);
  Tracking = true;
  HideCaret(nullptr);
  auto isMenuWindow = [&](HWND h) {
    for (TQuickPopupMenuWindow* w : OpenWindows)
      if (w->HandleAllocated() && w->Handle() == h) return true;
    return false;
  };
  while (self.menu && Tracking) {
    // Requests made by hooks and notifications are carried out here, between messages, when none
    // of those callers is on the stack.
    if (closeRequested_) {
      closeRequested_ = false;
      CloseWindow(nullptr);
      continue;
    }
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      vcl::Application()->DoIdle();
      // Idle work can run program code, so the menu's state is tested again. The queue is then
      // checked once more, because sleeping with a message already waiting could leave it
      // unhandled.
      if (!self.menu || !Tracking || closeRequested_) continue;
      if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {
      CloseWindow(nullptr);
      PostQuitMessage(static_cast<int>(msg.wParam));  // the host's loop still has to see it
      break;
    }
    bool handled = false;
    if (vcl::Application()->OnMessage) vcl::Application()->OnMessage(msg, handled);
    if (!self.menu) return;
    if (handled) continue;
    const UINT m = msg.message;
    if (m == WM_CLOSE || m == WM_NCLBUTTONDOWN || m == WM_NCRBUTTONDOWN || m == WM_NCMBUTTONDOWN) {
      // A press on the frame of a menu window leaves the menu open, while WM_CLOSE ends it
      // wherever it was aimed. The message is still delivered to its window afterwards.
      if (!isMenuWindow(msg.hwnd) || m == WM_CLOSE) CloseWindow(nullptr);
      if (!self.menu) return;
      DispatchMessageW(&msg);
      continue;
    }
    if (m == WM_HELP) continue;
    // Keys are neither translated nor dispatched, so the program's focused window does not see
    // them while the menu is open.
    if (m >= WM_KEYFIRST && m <= WM_UNICHAR) {
      HandleKey(m, msg.wParam);
      continue;
    }
    if (m >= WM_MOUSEFIRST && m <= WM_MOUSEHWHEEL) {
      if (!HandleMouse(msg) && self.menu) DispatchMessageW(&msg);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (!self.menu) return;
  if (!OpenWindows.empty()) CloseWindow(nullptr);
  Tracking = false;
  ShowCaret(nullptr);
  StopHoverTimer();
}

// ---- Keys ---------------------------------------------------------------------------------

int TQuickPopupMenu::NavigateByCommand(int Code, int Value) {
  // Turns a command into the matching key press and returns 1 if there was one. For codes 0, 1, 3
  // and 7 the sign of Value gives the direction; the others react to values from 1 up.
  if (OpenWindows.empty()) return 0;
  int key = 0;
  switch (Code) {
    case 0: case 1: case 3: case 7:
      if (Value != 0) key = Value >= 1 ? VK_DOWN : VK_UP;
      break;
    case 10: if (Value >= 1) key = VK_RETURN; break;
    case 11: if (Value >= 1) key = VK_ESCAPE; break;
    case 13: case 40: if (Value >= 1) key = VK_UP; break;
    case 14: case 41: if (Value >= 1) key = VK_DOWN; break;
    case 42: if (Value >= 1) key = VK_LEFT; break;
    case 43: if (Value >= 1) key = VK_RIGHT; break;
    default: break;
  }
  if (!key) return 0;
  HandleKey(WM_KEYDOWN, key);
  return 1;
}

void TQuickPopupMenu::HandleKey(UINT Message, WPARAM Key) {
  // Key messages are not dispatched while the menu tracks, so letting go of Alt has to be handled
  // here.
  if (Message == WM_SYSKEYUP && Key == VK_MENU) {
    CloseWindow(nullptr);
    return;
  }
  if (Message != WM_KEYDOWN && Message != WM_SYSKEYDOWN) return;
  // Keys act on the deepest open window.
  TQuickPopupMenuWindow* w = TopWindow();
  if (!w) return;
  const int n = static_cast<int>(w->Infos.size());
  // Negative when nothing is highlighted. Moving down then starts before the first item, and
  // moving up starts from n, just past the last.
  const int cur = w->IndexOf(w->Highlighted);
  auto select = [&](int index) {
    if (index >= 0) w->SelectItem(w->ItemOf(index), true, false);
  };
  switch (Key) {
    case VK_RETURN:
      if (w->Highlighted && !ItemFlags(w->Highlighted).Contains(qmfNoClick))
        ExecuteItem(w, w->Highlighted, miKey, false);
      return;
    case VK_UP: select(w->StepIndex(cur < 0 ? n : cur, -1)); return;
    case VK_DOWN: select(w->StepIndex(cur, 1)); return;
    case VK_PRIOR: select(w->StepIndex(cur < 0 ? n : cur, -8)); return;
    case VK_NEXT: select(w->StepIndex(cur, 8)); return;
    case VK_HOME: select(w->StepIndex(-1, 1)); return;
    case VK_END: select(w->StepIndex(n, -1)); return;
    case VK_LEFT:
      // In a one-column submenu Left goes back to the parent; with several columns it moves to the
      // column beside. With nothing highlighted it closes a submenu but leaves the root window
      // open.
      if (w->Highlighted && w->Level > 0 && w->SingleColumn())
        CloseWindow(w);
      else if (w->Highlighted)
        select(w->NeighbourColumnItem(cur, -1));
      else if (w->Level > 0)
        CloseWindow(w);
      return;
    case VK_ESCAPE:
    case VK_F3: CloseWindow(w); return;
    case VK_RIGHT:
      if (w->Highlighted && HasChildren(w->Highlighted) && ItemSelectable(w->Highlighted))
        OpenSubmenu(w, w->Highlighted);
      else if (w->Highlighted)
        select(w->NeighbourColumnItem(cur, 1));
      return;
    default: break;
  }
  wchar_t ch = 0;
  // Virtual key codes of letters and digits equal their upper-case characters; the number pad is
  // mapped to the same digits.
  if ((Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9'))
    ch = static_cast<wchar_t>(Key);
  else if (Key >= VK_NUMPAD0 && Key <= VK_NUMPAD9)
    ch = static_cast<wchar_t>('0' + (Key - VK_NUMPAD0));
  if (ch) {
    std::vector<int> matches;
    auto search = [&](bool accel) {
      // Starts after the highlighted item, wraps around and ends on that item itself. With five
      // items and index 3 highlighted the order is 4, 0, 1, 2, 3, so pressing a letter again moves
      // on to the next match. An empty window never reaches the remainder.
      for (int k = 1; k <= n; ++k) {
        const int i = ((cur < 0 ? -1 : cur) + k + n) % n;
        TMenuItem* it = w->ItemOf(i);
        if (!it || !it->Enabled() || !it->Visible() || w->Infos[i].Kind != 0) continue;
        if (accel) {
          if (ItemFlags(it).Contains(qmfNormalCaption)) continue;
          if (it->AcceleratorChar() == ch) matches.push_back(i);
        } else if (!it->AcceleratorChar() || ItemFlags(it).Contains(qmfNormalCaption)) {
          const String c = ItemFlags(it).Contains(qmfNormalCaption) ? it->Caption() : StripAccel(it->Caption());
          if (!c.empty() && towupper(c[0]) == ch) matches.push_back(i);
        }
      }
    };
    // Marked accelerators win. First letters are tried only if no accelerator matches, and only
    // for items without one or with qmfNormalCaption.
    search(true);
    if (matches.empty()) search(false);
    if (matches.empty()) return;
    TMenuItem* first = w->ItemOf(matches[0]);
    w->SelectItem(first, true, false);
    if (matches.size() == 1 || first == w->Highlighted) {
      // A single match is executed at once; several are only highlighted in turn.
      if (matches.size() == 1) ExecuteItem(w, first, miKey, false);
    }
    return;
  }
  if (TControl* cap = QuickCaptureControl()) cap->Perform(WM_KEYDOWN, Key, 0);
}

// ---- Mouse --------------------------------------------------------------------------------

bool TQuickPopupMenu::HandleMouse(MSG& Msg) {
  TAlive self(this);
  const UINT m = Msg.message;
  // Messages for controls inside a menu window return false, so that the loop dispatches them
  // normally.
  for (TQuickPopupMenuWindow* w : OpenWindows)
    if (w->HandleAllocated() && Msg.hwnd != w->Handle() && IsChild(w->Handle(), Msg.hwnd)) return false;
  // The casts keep the sign, as screens left of or above the primary one have negative
  // coordinates. Wheel messages already carry screen coordinates and must not be converted again.
  POINT sp{static_cast<short>(LOWORD(Msg.lParam)), static_cast<short>(HIWORD(Msg.lParam))};
  if (m != WM_MOUSEWHEEL && m != WM_MOUSEHWHEEL && Msg.hwnd) ClientToScreen(Msg.hwnd, &sp);
  const TPoint pt{sp.x, sp.y};
  if (m == WM_LBUTTONUP || m == WM_RBUTTONUP) {
    if (GetCapture()) ReleaseCapture();
    if (IgnoreRelease) {
      IgnoreRelease = false;
      return true;
    }
  }
  TQuickPopupMenuWindow* over = nullptr;
  // Searched from the deepest submenu back, so that where windows overlap the one opened last gets
  // the mouse.
  for (auto it = OpenWindows.rbegin(); it != OpenWindows.rend(); ++it)
    if ((*it)->BoundsRect().Contains(pt)) {
      over = *it;
      break;
    }
  auto local = [&](TQuickPopupMenuWindow* w) { return w->ScreenToClient(pt); };
  switch (m) {
    case WM_MOUSEMOVE: {
      if (IgnoreRelease && (std::abs(pt.X - PopupCursor.X) > 16 || std::abs(pt.Y - PopupCursor.Y) > 16))
        IgnoreRelease = false;
      // Windows also sends mouse moves when the pointer has stood still, for instance when a
      // window appears beneath it. Ignoring those keeps them from undoing a highlight chosen with
      // the keyboard.
      if (over && pt != lastMouse_) {
        if (!dragPending_) {
          SetHotWindow(over);
          const TPoint p = local(over);
          const int idx = over->ItemAt(p.X, p.Y);
          TMenuItem* item = idx >= 0 ? over->ItemOf(idx) : nullptr;
          // Refreshed here because the item may have been enabled or disabled since the layout.
          if (idx >= 0) over->Infos[idx].Selectable = ItemSelectable(item);
          if (item != over->Highlighted) {
            over->SelectItem(item, false, true);
            if (!self.menu) return true;
            // An item with children opens after an interval of 300. Leaving for another item
            // closes the open submenu only after 300 * 3 / 2 = 450, which leaves time to cross
            // neighbouring items on the way into it.
            if (item && item->Enabled() && HasChildren(item))
              RestartHoverTimer(item, 300);
            else if (over->OpenChild || hoverForChildren_)
              RestartHoverTimer(item, 300 * 3 / 2);
            else
              StopHoverTimer();
          }
        } else if (std::abs(pt.X - dragPoint_.X) > 8 || std::abs(pt.Y - dragPoint_.Y) > 8) {
          // The drag begins once the pointer is more than 8 pixels from the press on either axis.
          // The item is looked up at the press point, since the pointer may already be over
          // another one.
          dragPending_ = false;
          TQuickPopupMenuWindow* src = HotWindow ? HotWindow : over;
          const TPoint p = src->ScreenToClient(dragPoint_);
          const int idx = src->ItemAt(p.X, p.Y);
          if (TMenuItem* item = idx >= 0 ? src->ItemOf(idx) : nullptr) {
            DragImage = std::make_unique<TDIB>();
            const TPoint at = src->RenderItem(item, *DragImage);
            DragOffset = {dragPoint_.X - at.X, dragPoint_.Y - at.Y};
            // Set before ExecuteItem, whose CloseWindow would otherwise destroy the window the
            // drag came from. Passing miKey makes the menu close even for an item with qmfNoClose.
            DragSourceWindow = src;
            DragStarted = true;
            ExecuteItem(src, item, miKey, false);
          }
        }
      }
      lastMouse_ = pt;
      return true;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      if (over) {
        if (over->ScrollBar && over->ScrollBarVisible) over->ScrollBar->StopInertia();
        PressedInside = m == WM_LBUTTONDOWN ? 1 : 2;
        if (m == WM_LBUTTONDOWN) {
          const TPoint p = local(over);
          const int idx = over->ItemAt(p.X, p.Y);
          if (idx >= 0 && (over->Infos[idx].Flags & (1u << qmfDraggable))) {
            dragPending_ = true;
            dragPoint_ = pt;
          }
        }
      } else {
        ClickOutside(Msg, pt);
      }
      return true;
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
      if (!over) ClickOutside(Msg, pt);
      return true;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
      if (!options_.Contains(poScrollOnMouseWheel)) return true;
      TQuickPopupMenuWindow* w = TopWindow();
      if (!w) return true;
      const int delta = static_cast<short>(HIWORD(Msg.wParam));
      // A visible scroll bar takes the wheel; otherwise each vertical message moves the highlight
      // by one item, whatever the size of the delta.
      if (w->ScrollBarVisible && w->ScrollBar) {
        w->ScrollBar->DoMouseWheel(vcl::KeysToShiftState(LOWORD(Msg.wParam)), static_cast<short>(HIWORD(Msg.wParam)), pt);
        return true;
      }
      if (m == WM_MOUSEHWHEEL || delta == 0) return true;
      const int n = static_cast<int>(w->Infos.size());
      const int cur = w->IndexOf(w->Highlighted);
      const int next = delta > 0 ? w->StepIndex(cur < 0 ? n : cur, -1) : w->StepIndex(cur, 1);
      if (next < 0) return true;
      w->SelectItem(w->ItemOf(next), true, true);
      const TRect r = w->ItemWindowRect(next);
      POINT c{};
      GetCursorPos(&c);
      const TPoint cl = w->ScreenToClient({c.x, c.y});
      int x = cl.X;
      // The pointer follows the highlight, or the next small movement would select whatever lies
      // under its old place. It keeps its x inside the item and otherwise goes to three quarters
      // of the width: 150 for an item from 0 to 200.
      if (x < r.Left + 4 || x > r.Right - 5) x = r.Left + r.Width() * 3 / 4;
      const TPoint s = w->ClientToScreen({x, (r.Top + r.Bottom) / 2});
      SetCursorPos(s.X, s.Y);
      // Makes the mouse move caused by SetCursorPos look like no movement.
      lastMouse_ = s;
      return true;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
      dragPending_ = false;
      const bool dbl = m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDBLCLK;
      if (over) {
        const TPoint p = local(over);
        const int idx = over->ItemAt(p.X, p.Y);
        TMenuItem* item = idx >= 0 ? over->ItemOf(idx) : nullptr;
        if (item && !ItemFlags(item).Contains(qmfNoClick)) {
          // Touch and pen presses come as mouse messages marked in their extra information.
          const auto extra = static_cast<uint32_t>(GetMessageExtraInfo());
          TMenuInput input = (m == WM_RBUTTONUP || m == WM_RBUTTONDBLCLK) ? miRightButton : miLeftButton;
          if ((extra & 0xFFFFFF00u) == 0xFF515700u) input = (extra & 0x80) ? miTouch : miPen;
          ExecuteItem(over, item, input, dbl);
        }
      } else if ((PressedInside && !dbl) || dbl) {
        // A release outside closes the menu only if the press was inside it, so the release that
        // belongs to opening the menu elsewhere does not end it. A double click outside always
        // closes.
        CloseWindow(nullptr);
      }
      if (self.menu && !dbl) PressedInside = 0;
      return true;
    }
    default: return true;
  }
}

void TQuickPopupMenu::ClickOutside(const MSG& Msg, TPoint Screen) {
  TAlive self(this);
  // Closed before the click is passed on, so the target handles it with the menu out of the way.
  CloseWindow(nullptr);
  if (!self.menu || options_.Contains(poEatClicks)) return;
  // A click on the component that owns the menu is dropped unless poClickAnyOutside is set;
  // passing it on could open the same menu again straight away.
  if (PopupComponent && !options_.Contains(poClickAnyOutside) &&
      vcl::FindDragTarget(Screen, true) == dynamic_cast<vcl::TControl*>(PopupComponent))
    return;
  // The click takes effect where it was aimed.
  HWND target = WindowFromPoint({Screen.X, Screen.Y});
  if (!target) return;
  POINT c{Screen.X, Screen.Y};
  ScreenToClient(target, &c);
  const LPARAM lp = MAKELPARAM(static_cast<short>(c.x), static_cast<short>(c.y));
  // The move comes first so that the target knows the pointer position before the press. Both are
  // posted and therefore handled after this call has returned.
  PostMessageW(target, WM_MOUSEMOVE, 0, lp);
  PostMessageW(target, Msg.message, Msg.wParam, lp);
}

void TQuickPopupMenu::SetHotWindow(TQuickPopupMenuWindow* Window) {
  if (HotWindow == Window) return;
  HotWindow = Window;
  UpdateAlphas();
}

void TQuickPopupMenu::UpdateAlphas() {
  if (OpenWindows.empty()) return;
  const int mode = MenuTransparencyMode();
  bool reachedHot = false;
  int a = 255;
  // Goes from the deepest window to the root. Windows down to the hot one get their full Alpha,
  // and with poMultiAlphaBlend those behind it lose AlphaStep each, never going below AlphaStep.
  // Alpha 251 and step 40 with the deepest window hot give 251, 211 and 171.
  for (auto it = OpenWindows.rbegin(); it != OpenWindows.rend(); ++it) {
    TQuickPopupMenuWindow* w = *it;
    if (mode == 0) {
      w->SetAlphaAnimated(255);
      continue;
    }
    if (!reachedHot) {
      a = w->Prop->Alpha;
      if (w == HotWindow || !HotWindow) reachedHot = true;
    } else if (options_.Contains(poMultiAlphaBlend)) {
      a = std::max<int>(w->Prop->AlphaStep, a - w->Prop->AlphaStep);
    }
    w->SetAlphaAnimated(static_cast<uint8_t>(a));
  }
}

// ---- Executing and opening ----------------------------------------------------------------

void TQuickPopupMenu::ExecuteItem(TQuickPopupMenuWindow* W, TMenuItem* Item, TMenuInput Input, bool DoubleClick) {
  if (!W || !Item || !ItemSelectable(Item)) return;
  TAlive self(this);
  if (!HasChildren(Item)) {
    // qmfNoClose keeps the menu open for right button, touch and pen; a left click or Enter still
    // closes it.
    const bool keepOpen = ItemFlags(Item).Contains(qmfNoClose) &&
                          (Input == miRightButton || Input == miTouch || Input == miPen);
    // The first click of the pair has already posted the command, so the second does not post it
    // again.
    if (DoubleClick) {
      if (keepOpen) CloseWindow(nullptr);
      return;
    }
    if (!keepOpen && FancyAnimations > 0) W->Flash(Item);
    // Posted instead of called, so the item's handler does not run inside this method; by the time
    // it runs, a menu that is not kept open has been closed.
    PostMessageW(vcl::PopupListWindow(), WM_COMMAND, Item->Command(), 0);
    if (keepOpen) {
      W->InvalidateItem(Item);
      if (Input != miTouch && Input != miPen) {
        const int idx = W->IndexOf(Item);
        if (idx >= 0) W->Infos[idx].Highlight = 0;
        W->StartItemAnim(Item);
      }
      return;
    }
    CloseWindow(nullptr);
    return;
  }
  if (DoubleClick) {
    // Double-clicking a parent item runs its first selectable default child and closes the menu.
    for (int i = 0; i < Item->Count(); ++i) {
      TMenuItem* c = Item->Items(i);
      if (c->Default() && ItemSelectable(c)) {
        PostMessageW(vcl::PopupListWindow(), WM_COMMAND, c->Command(), 0);
        break;
      }
    }
    CloseWindow(nullptr);
    return;
  }
  if (W->OpenChild != Item) OpenSubmenu(W, Item);
  if (!self.menu) return;
  // Gives activation back to the window that had it before the popup, in case opening the submenu
  // moved it.
  if (activeBefore_ && IsWindow(activeBefore_) && GetActiveWindow() != activeBefore_) SetActiveWindow(activeBefore_);
}

void TQuickPopupMenu::OpenSubmenu(TQuickPopupMenuWindow* W, TMenuItem* Item) {
  TAlive self(this);
  if (!WindowOpen(W)) return;
  // Windows deeper than W close first.
  for (size_t i = 0; i < OpenWindows.size(); ++i)
    if (OpenWindows[i] == W && i + 1 < OpenWindows.size()) {
      CloseWindow(OpenWindows[i + 1]);
      break;
    }
  if (!self.menu || !WindowOpen(W)) return;
  W->OpenChild = nullptr;
  // A parent item's OnClick may fill its submenu.
  Item->Click();
  // The click handler may have freed the menu, closed W or removed the item, so all three are
  // tested, and the index is looked up only afterwards.
  if (!self.menu || !WindowOpen(W) || W->IndexOf(Item) < 0) return;
  if (!HasVisibleChildren(Item)) return;
  const int idx = W->IndexOf(Item);
  TRect r = W->ItemWindowRect(idx);
  const TPoint o = W->ClientToScreen({0, 0});
  r = r.Offset(o);
  const TQuickMenuProp& p = *W->Prop;
  // Raises the submenu by its border and shadow so that its first row lines up with the parent
  // item.
  const int y = r.Top - p.BorderWidth - p.ShadowMargins.Top;
  TQuickPopupMenuWindow* child = p.OpenLeft ? OpenWindow(Item, r.Left, y, W->Level + 1, 1, W, Item)
                                            : OpenWindow(Item, r.Right + p.ShadowMargins.Right, y, W->Level + 1, 0, W, Item);
  if (!self.menu || !child || !WindowOpen(W)) return;
  W->OpenChild = Item;
  W->Infos[idx].ArrowAnim = 1;
  W->StartItemAnim(Item);
  W->InvalidateItem(Item);
  MSG m;
  // Drops a mouse move queued while the submenu was opening, which could otherwise shift the
  // highlight at once.
  PeekMessageW(&m, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE);
}

// ---- Hover timer --------------------------------------------------------------------------

void TQuickPopupMenu::RestartHoverTimer(TMenuItem* Item, int Interval) {
  // The timer exists only while a popup is running. A null Item is allowed and makes the tick
  // close the submenus of the hot window.
  if (!HoverTimer) return;
  HoverTimer->SetEnabled(false);
  hoverItem_ = Item;
  hoverWindow_ = HotWindow;
  hoverForChildren_ = Item && HasChildren(Item);
  HoverTimer->SetInterval(Interval);
  HoverTimer->SetEnabled(true);
}

void TQuickPopupMenu::StopHoverTimer() {
  if (HoverTimer) HoverTimer->SetEnabled(false);
  hoverForChildren_ = false;
}

void TQuickPopupMenu::HoverTick(TObject*) {
  // Stopped first, so each start gives a single tick.
  StopHoverTimer();
  TQuickPopupMenuWindow* w = hoverWindow_;
  TMenuItem* item = hoverItem_;
  hoverItem_ = nullptr;
  if (!w || !WindowOpen(w)) return;
  if (item && w->IndexOf(item) < 0) return;
  if (item && HasChildren(item) && ItemSelectable(item)) {
    ExecuteItem(w, item, miTimer, false);
    return;
  }
  // The pointer rests on an item without a submenu, or on none, so the window opened from w closes
  // together with everything deeper.
  for (size_t i = 0; i + 1 < OpenWindows.size(); ++i)
    if (OpenWindows[i] == w) {
      CloseWindow(OpenWindows[i + 1]);
      break;
    }
}

}  // namespace vantor

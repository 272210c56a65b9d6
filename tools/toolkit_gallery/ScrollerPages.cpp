// Pages "scrollers" and "scroller-states": real scrollers on a stage. The first shows
// every track style, horizontal beside vertical, each with the knob style it is made
// for; the second the states a user meets: a selection, the elastic overshoot (the
// shown value beside the knob that stays at the end), hovered and pressed arrows, page
// dots, the number on the knob and a disabled bar. Windows only: the scroller is a
// windowed control.
#include <windows.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/MyTransBtn.h"
#include "toolkit/Numb.h"
#include "toolkit/QuickScroller.h"
#include "tools/toolkit_gallery/GalleryPage.h"
#include "tools/toolkit_gallery/GalleryStyle.h"
#include "vcl/SysInit.h"

namespace toolkit_gallery {
namespace {

using namespace vantor;

void EnsureUnits() {
  static const bool started = [] {
    vcl::InitializeUnits();
    return true;
  }();
  (void)started;
}

// A paint root that fills the stage with the page's background.
class TStageRoot : public TQuickCustomControl {
 public:
  explicit TStageRoot(vcl::TComponent* Owner) : TQuickCustomControl(Owner) {
    ControlStyle.Include(vcl::csAcceptsControls);
    SetPaintRoot(this, true);
  }
  void Paint() override {
    if (TDIB* d = QuickCanvas()->DIB) d->FillRect(d->GetClipRect(), kPageDIBColor);
  }
};

// Windowed controls are painted by their root only while their windows are visible, so
// this stage lives in a visible (never activated) window; the picture is the root's own
// painting, not the screen, so the page may be larger than the screen.
class TStage {
 public:
  explicit TStage(const TGalleryCanvas& C) : owner_(new vcl::TComponent(nullptr)) {
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"VantorScrollerStage";
      return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"VantorScrollerStage", L"",
                              WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, C.Width(), C.Height(), nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    root_ = new TStageRoot(owner_);
    root_->SetBounds(0, 0, static_cast<int>(C.Width() / C.Metrics().Scale + 0.5f),
                     static_cast<int>(C.Height() / C.Metrics().Scale + 0.5f));
    root_->SetParentWindow(window_);
  }
  ~TStage() {
    vcl::TObject::Free(owner_);
    if (window_) DestroyWindow(window_);
  }
  template <class T>
  T* Add(int X, int Y, int W, int H) {
    auto* c = new T(owner_);
    c->SetBounds(X, Y, W, H);
    c->SetParent(root_);
    return c;
  }
  void PaintOnto(TGalleryCanvas& Canvas) {
    const int ppi = Canvas.Metrics().PPI;
    metrics_.SetPPI(ppi, ppi);
    SetDispMetrics(root_, &metrics_);
    if (ppi != 96) root_->ScaleBy(ppi, 96);
    TDIB dib(Canvas.Width(), Canvas.Height(), 32);
    PaintWindowToDIB(root_, dib, 0, 0);
    dib.DrawOn(Canvas.Surface(), 0, 0, {0, 0, Canvas.Width(), Canvas.Height()});
  }

 private:
  HWND window_ = nullptr;
  vcl::TComponent* owner_;
  TQuickCustomControl* root_;
  TDispMetrics metrics_;
};

constexpr float kMargin = 8, kLabelW = 132, kRowH = 28, kBarW = 220, kBarH = 17, kVertGap = 26, kVertH = 210;

struct TStyleRow {
  TQuickScrollerStyle Style;
  TBtnFrameStyle Btn;
  vcl::TColor Color;
};
const TStyleRow kStyleRows[] = {
    {ssDefault, FS_GolFlat2, vcl::clSilver},
    {ssSimple, FS_VectorTransparent, 0xA09488},
    {ssSimpleOpaque, FS_VectorTransparent, 0xF0F0F0},
    {ssSimpleTransparent, FS_VectorTransparent, 0xE0D8D0},
    {ssSober, FS_Sober, 0x8E6E58},
    {ssSoberOpaque, FS_SoberLight, 0x706458},
    {ssArrowEnds, FS_Sober, 0x7A8C4E},
    {ssRoundedEnds, FS_SoberFlat, 0x3C8CD2},
};
constexpr int kStyleCount = sizeof kStyleRows / sizeof kStyleRows[0];

TQuickScroller* AddBar(TStage& S, const TStyleRow& R, bool Vertical, int X, int Y, int W, int H,
                       TNumBarOptions Options = {nbSlideKnob}) {
  auto* b = S.Add<TQuickScroller>(X, Y, W, H);
  b->SetOrientation(Vertical ? trVertical : trHorizontal);
  b->SetBounds(X, Y, W, H);
  b->SetColor(R.Color);
  b->SetStyle(R.Style);
  b->SetBtnStyle(R.Btn);
  b->SetOptions(Options);
  return b;
}

void Styles(TGalleryCanvas& C) {
  EnsureUnits();
  TStage stage(C);
  for (int i = 0; i < kStyleCount; ++i) {
    const TStyleRow& r = kStyleRows[i];
    const float y = kMargin + i * kRowH;
    TQuickScroller* h = AddBar(stage, r, false, int(kMargin + kLabelW), int(y), int(kBarW), int(kBarH));
    h->SetValue(35, 0);
    TQuickScroller* v = AddBar(stage, r, true, int(kMargin + kLabelW + kBarW + 20 + i * kVertGap), int(kMargin),
                               int(kBarH), int(kVertH));
    v->SetValue(20 + 10 * i, 0);
  }
  stage.PaintOnto(C);
  for (int i = 0; i < kStyleCount; ++i)
    C.Label(kMargin, kMargin + i * kRowH + 6, QuickScrollerStyleInfo.Names[kStyleRows[i].Style] + 2, kLabelColor);
}

void States(TGalleryCanvas& C) {
  EnsureUnits();
  TStage stage(C);
  const int x = int(kMargin + kLabelW);
  std::vector<std::function<void()>> after;  // drawn over the stage's picture
  auto row = [&](int Index, const char* Label) {
    const float y = kMargin + Index * kRowH;
    after.push_back([&C, y, Label] { C.Label(kMargin, y + 6, Label, kLabelColor); });
    return int(y);
  };
  // A selection with draggable edges.
  {
    const int y = row(0, "SELECTION");
    TQuickScroller* b = AddBar(stage, kStyleRows[4], false, x, y, int(kBarW), int(kBarH), {nbSlideKnob, nbCanSelect});
    b->SetSelection(62, 30, 0);
  }
  // The popup menu's bar thrown past its end: the knob stays at the end, the content
  // (the bar drawn below it, in the shown value's units) overshoots a little.
  {
    const int y = row(1, "ELASTIC");
    auto* b = stage.Add<TNumBar>(x, y, int(kBarW), int(kBarH));
    b->SetColor(0xF0F0F0);
    b->SetStyle(ssSimpleOpaque);
    b->SetBtnStyle(FS_VectorTransparent);
    b->SetLineSize(50);
    b->SetPageSize(100);
    b->SetOptions({nbInteger, nbElastic, nbAutoElastic, nbSlideKnob, nbUpdateOnChange});
    b->SetMinMax(400, 0);
    b->SetValue(650, 0);
    const double shown = b->DisplayValue();
    const std::string text = std::to_string(b->ShownPosition());
    // A tick under the bar where the shown value lies on the move range, one at its end
    // (in design pixels: the bar is laid out at 96 pixels per inch here).
    const float track = float(b->TrackLength() - b->KnobExtra());
    const float start = float(x + b->TrackStart());
    after.push_back([&C, y, text, shown, track, start] {
      C.Label(kMargin + kLabelW + kBarW + 10, y + 6, text, kLabelColor);
      const int lw = C.Metrics().LineWidth;
      auto tick = [&](double v, TDIBColor c) {
        const int px = C.Px(float(start + track * v / 400));
        C.Surface().FillRect({px, C.Px(y + kBarH + 1), px + 2 * lw, C.Px(y + kBarH + 6)}, c);
      };
      tick(400, kLabelColor);
      tick(shown, 0xFF3C8CD2);
    });
  }
  // Hovered arrows and knob, then a pressed arrow.
  {
    const int y = row(2, "HOVER");
    TQuickScroller* b = AddBar(stage, kStyleRows[4], false, x, y, int(kBarW), int(kBarH));
    b->SetValue(50, 0);
    for (TQuickBtn* k : {static_cast<TQuickBtn*>(b->DecArrow()), static_cast<TQuickBtn*>(b->IncArrow()),
                         static_cast<TQuickBtn*>(b->Knob())})
      k->SetFXPos(kFXFull);
    const int y2 = row(3, "PRESSED");
    TQuickScroller* p = AddBar(stage, kStyleRows[0], false, x, y2, int(kBarW), int(kBarH));
    p->SetValue(50, 0);
    p->IncArrow()->TQuickBtn::SetDown(true);  // the look only: no step, no repeat
    p->Knob()->TQuickBtn::SetDown(true);
    const int y3 = row(4, "MENU-HOVER");
    auto* m = stage.Add<TNumBar>(x, y3, int(kBarW), int(kBarH));
    m->SetColor(0xF0F0F0);
    m->SetStyle(ssSimpleOpaque);
    m->SetBtnStyle(FS_VectorTransparent);
    m->SetOptions({nbInteger, nbSlideKnob});
    m->SetMinMax(400, 0);
    m->SetValue(120, 0);
    m->DecArrow()->SetFXPos(kFXFull);
    m->Knob()->SetFXPos(kFXFull / 2);
  }
  // Page dots, the number on the knob, a disabled bar.
  {
    const int y = row(5, "PAGES");
    TQuickScroller* b = AddBar(stage, kStyleRows[2], false, x, y, int(kBarW), int(kBarH), {nbPages, nbHideArrows});
    b->SetPageSize(25);
    b->SetValue(50, 0);
    const int y2 = row(6, "NUMBER");
    TQuickScroller* n = AddBar(stage, kStyleRows[0], false, x, y2, int(kBarW), int(kBarH), {nbSlideKnob, nbShowNumber});
    n->QuickFont()->SetName(L"P_Normal");  // the knob takes its parent's font
    n->SetValue(42, 0);
    const int y3 = row(7, "DISABLED");
    TQuickScroller* d = AddBar(stage, kStyleRows[4], false, x, y3, int(kBarW), int(kBarH));
    d->SetMinMax(0, 0);
  }
  stage.PaintOnto(C);
  for (auto& f : after) f();
}

constexpr int kWidth = static_cast<int>(2 * kMargin + kLabelW + kBarW + 20 + kStyleCount * kVertGap);
constexpr int kStylesHeight = static_cast<int>(2 * kMargin + kVertH);
constexpr int kStatesWidth = static_cast<int>(2 * kMargin + kLabelW + kBarW + 40);
constexpr int kStatesHeight = static_cast<int>(2 * kMargin + 8 * kRowH);

const TPageRegistrar kStylesPage({"scrollers", kWidth, kStylesHeight, kPageDIBColor, Styles});
const TPageRegistrar kStatesPage({"scroller-states", kStatesWidth, kStatesHeight, kPageDIBColor, States});

}  // namespace
}  // namespace toolkit_gallery

// Popup menus: the bitmaps of menu windows as they paint themselves (plain, checked and
// auto-check, radio, disabled, a submenu cascade, columns scrolled sideways, the opening
// wave half-way), at the page's pixels per inch.
#include <memory>
#include <vector>

#include "toolkit/QuickPopup.h"
#include "tools/toolkit_gallery/GalleryPage.h"
#include "tools/toolkit_gallery/GalleryStyle.h"

namespace toolkit_gallery {
namespace {

using namespace vantor;
using vcl::TMenuItem;

constexpr int kPageW = 640, kPageH = 300;

// Menus and their windows, freed together.
class TMenuStage {
 public:
  explicit TMenuStage(TGalleryCanvas& C) : canvas_(C), owner_(new vcl::TComponent(nullptr)) {
    prop_.Assign(*DefaultMenuProp());
    prop_.ApplyScale(C.Metrics().Scale);
  }
  ~TMenuStage() { vcl::TObject::Free(owner_); }
  TMenuStage(const TMenuStage&) = delete;
  TMenuStage& operator=(const TMenuStage&) = delete;

  TQuickMenuItem* Item(TMenuItem* Parent, const wchar_t* Caption) {
    auto* i = new TQuickMenuItem(owner_);
    i->SetCaption(Caption);
    Parent->Add(i);
    return i;
  }
  TMenuItem* Root() {
    auto* r = new TMenuItem(owner_);
    return r;
  }
  // Lays Root's children out as a window would and paints it at the design point.
  TQuickPopupMenuWindow* Show(TMenuItem* Root, float X, float Y, int Level = 0,
                              TMenuItem* Highlight = nullptr, float Wave = 0, const TRect* Area = nullptr) {
    auto* w = vcl::Create<TQuickPopupMenuWindow>(owner_);
    w->RootItem = Root;
    w->Level = Level;
    w->Prop->Assign(prop_);
    w->OpenWave = Wave;
    if (Area) {
      area_ = *Area;
      MenuWorkArea = [](TPoint) { return area_; };
    }
    w->Layout(0, 0, 0);
    MenuWorkArea = saved_;
    if (Highlight) {
      w->Highlighted = Highlight;
      const int i = w->IndexOf(Highlight);
      if (i >= 0) w->Infos[i].Highlight = 1.75f * w->Prop->Scale;
    }
    Paint(w, X, Y);
    return w;
  }
  // The window's own picture (the scroll bar included) where the window system takes
  // layered windows, else what the window paints itself.
  void Paint(TQuickPopupMenuWindow* W, float X, float Y) {
    W->ShowNoActivate = true;
    W->Show();
    W->UpdateLayered();
    TDIB own(W->Width(), W->Height(), 32);
    TDIB* d = W->WindowDIB();
    if (!d || d->Width() != W->Width() || d->Height() != W->Height()) {
      W->PaintContent(own);
      d = &own;
    }
    d->DrawOn(canvas_.Surface(), canvas_.Px(X), canvas_.Px(Y), {0, 0, W->Width(), W->Height()});
    W->Hide();
  }
  TQuickMenuProp& Prop() { return prop_; }

 private:
  TGalleryCanvas& canvas_;
  vcl::TComponent* owner_;
  TQuickMenuProp prop_;
  TRect (*saved_)(TPoint) = MenuWorkArea;
  static inline TRect area_;
};

void DrawMenus(TGalleryCanvas& C) {
  TMenuStage s(C);
  // Plain, with a shortcut, a separator, a titled separator and the default item.
  TMenuItem* plain = s.Root();
  TMenuItem* reset = s.Item(plain, L"&Reset");
  s.Item(plain, L"-");
  s.Item(plain, L"Learn MIDI CC")->SetShortCut(vcl::ShortCut('L', {vcl::ssCtrl}));
  s.Item(plain, L"-Automation");
  s.Item(plain, L"Read")->SetDefault(true);
  s.Show(plain, 10, 20, 0, reset);
  // Checks: checked, auto-check off (a faint box), disabled checked and unchecked.
  TMenuItem* checks = s.Root();
  s.Item(checks, L"Report latency")->SetChecked(true);
  s.Item(checks, L"Auto check")->AutoCheck = true;
  TQuickMenuItem* dc = s.Item(checks, L"Disabled checked");
  dc->SetChecked(true);
  dc->SetEnabled(false);
  TQuickMenuItem* du = s.Item(checks, L"Disabled box");
  du->AutoCheck = true;
  du->SetEnabled(false);
  s.Show(checks, 170, 20);
  // A radio group.
  TMenuItem* radios = s.Root();
  for (const wchar_t* c : {L"Hard", L"Medium", L"Vintage", L"Soft"}) s.Item(radios, c)->SetRadioItem(true);
  radios->Items(1)->SetChecked(true);
  s.Show(radios, 330, 20);
  // A cascade: the parent item's arrow, the submenu beside it.
  TMenuItem* cascade = s.Root();
  s.Item(cascade, L"Open");
  TQuickMenuItem* more = s.Item(cascade, L"More");
  s.Item(more, L"First child");
  s.Item(more, L"Second child");
  s.Item(cascade, L"Close");
  TQuickPopupMenuWindow* parent = s.Show(cascade, 450, 20, 0, more);
  TMenuItem* sub = more;
  const float subX = 450 + parent->Width() / C.Metrics().Scale - 2;
  s.Show(sub, subX, 20 + (parent->Infos[1].ItemRect.Top - 4) / C.Metrics().Scale, 1, more->Items(0));
  // Columns wider than the area: the bar below, scrolled half-way.
  TMenuItem* many = s.Root();
  for (int i = 0; i < 18; ++i) s.Item(many, (L"Column item " + std::to_wstring(i + 1)).c_str());
  const TRect area{0, 0, C.Px(300), C.Px(130)};
  TQuickPopupMenuWindow* cols = s.Show(many, 10, 160, 0, nullptr, 0, &area);
  cols->SetScrollOffset(cols->ScrollRange / 2);
  s.Paint(cols, 10, 160);
  // The opening wave half-way: lower items still slide in.
  TMenuItem* wave = s.Root();
  for (const wchar_t* c : {L"Threshold", L"Ratio", L"Gain", L"Attack", L"Release", L"Type"}) s.Item(wave, c);
  s.Show(wave, 330, 160, 0, nullptr, 0.5f);
  C.Label(10, 8, "PLAIN", kLabelColor);
  C.Label(170, 8, "CHECKS", kLabelColor);
  C.Label(330, 8, "RADIO", kLabelColor);
  C.Label(450, 8, "SUBMENU", kLabelColor);
  C.Label(10, 148, "SCROLLED COLUMNS", kLabelColor);
  C.Label(330, 148, "OPENING WAVE", kLabelColor);
}

const TPageRegistrar kMenus({"menus", kPageW, kPageH, kPageDIBColor, &DrawMenus, {96, 192}});

}  // namespace
}  // namespace toolkit_gallery

// The window of one menu level: layout in columns, hit testing, painting and animation.
#include <algorithm>
#include <cmath>

#include "toolkit/QuickPopup.h"
#include "toolkit/QuickPopup_p.h"
#include "vcl/Application.h"
#include "vcl/Messages.h"

namespace vantor {

using namespace popup_detail;
using vcl::String;
using vcl::TColor;
using vcl::TMenuItem;
using vcl::TObject;

// Turns the children of RootItem into one row of Infos each, at the same index, grouped into
// Columns, and serves hit testing, keyboard moves and painting from those two tables. Layout fills
// them and places the window, so it has to run before the rest gives useful answers; Relayout
// repeats it with the same arguments when the tree changes. ItemRect is kept in unscrolled content
// coordinates, and ScrollOffset is subtracted on the way to the window. SelectItem queues items in
// AnimatedItems, the shared timer calls Tick, Tick changes values in Infos and invalidates, and
// painting reads them back. Flash ends this cycle: the window leaves its menu and fades out as the
// picture of one item.
VCL_DEFINE_CLASS(TQuickPopupMenuWindow)

void TQuickPopupMenuWindow::DeclareProperties(vcl::TClassDecl<TQuickPopupMenuWindow>& d) {
  // The strings are the names under which the field and the handlers are registered, so renaming a
  // member does not rename its string along with it.
  d.Field<&TQuickPopupMenuWindow::ScrollBar>("ScrollBar");
  d.Method<&TQuickPopupMenuWindow::ScrollBarChange>("ScrollBarChange");
  d.Method<&TQuickPopupMenuWindow::ScrollBarSetKnobWidth>("ScrollBarSetKnobWidth");
  d.Method<&TQuickPopupMenuWindow::FormGesture>("FormGesture");
}

namespace {
// Under the default rounding mode halves go to the even neighbour: 25.5 gives 26, 24.5 gives 24.
int RoundEven(double V) { return static_cast<int>(std::nearbyint(V)); }
// Indexed by the gutter code k in PaintItem, 0 to 12. The last entry only fills the place of code
// 12, which draws a character taken from ImageIndex instead.
constexpr const wchar_t kGutterGlyphs[] = L"abcdefghijkl-";
// Exponential decay never quite reaches its end, so a value closer than this is set to it. Without
// the snap an item would stay in AnimatedItems far longer than any change is visible.
constexpr float kSnap = 1.0f / 1024;  // 2^-10

// The high word of ImageIndex names a glyph character (0 and FFFF hex: none).
wchar_t GlyphChar(int ImageIndex) {
  // For 00410005 hex the result is 'A'; for -1 the high word is FFFF hex and the result is 0. The
  // cast to unsigned keeps the sign of a negative index out of the shift.
  const unsigned hi = (static_cast<unsigned>(ImageIndex) >> 16) & 0xFFFF;
  return hi == 0xFFFF || hi == 0 ? 0 : static_cast<wchar_t>(hi);
}

// A low word of FFFF hex means no gutter image, which is how the usual ImageIndex of -1 comes out
// as false here.
bool NeedsGutter(const TMenuItem* I) {
  return I->Checked() || I->RadioItem() || I->AutoCheck || (static_cast<unsigned>(I->ImageIndex()) & 0xFFFF) != 0xFFFF;
}
}  // namespace

TQuickPopupMenuWindow::TQuickPopupMenuWindow(vcl::TComponent* AOwner) : TBaseGlassForm(AOwner), Prop(new TQuickMenuProp) {
  SetBorderStyle(vcl::bsNone);
  SetColor(vcl::clMenu);
  // Without capture on a press, mouse messages go to the window under the pointer even while the
  // button is held, so a drag can pass from one menu level to another.
  ControlStyle.Exclude(vcl::csCaptureMouse);
  SheetOfGlass = true;
  const double t = AnimationInterval();
  // Decay factors for one timer interval: 0.01 to the power t / 750 leaves one hundredth of the
  // distance after 750 time units, whatever the interval is. Tick raises them to the number of
  // intervals passed.
  HighlightDecay = static_cast<float>(std::pow(0.01, t / 750));
  FadeDecay = static_cast<float>(std::pow(0.01, t / 300));
  WaveDecay = static_cast<float>(std::pow(0.01, t / 200));
  // 1 starts the opening wave, in which the items fade and slide in; at 0 they are painted in
  // their final place from the first paint.
  OpenWave = FancyAnimations > 2 ? 1.0f : 0.0f;
  Touch()->SetInteractiveGestures({});
  Touch()->SetTabletOptions({vcl::toTouchUIForceOff});
  OnGesture = vcl::MakeEvent<&TQuickPopupMenuWindow::FormGesture>(this);
  if (PopupMetrics) AssignMetrics(this, PopupMetrics);
}

void TQuickPopupMenuWindow::Loaded() {
  TBaseGlassForm::Loaded();
  // Assigned once more after the form's properties have been loaded, so that the values of
  // PopupMetrics are the ones that stay.
  if (PopupMetrics) AssignMetrics(this, PopupMetrics);
}

TQuickPopupMenuWindow::~TQuickPopupMenuWindow() {
  Destroying();
  // The timer has to let go of the window before Prop is deleted, because Tick reads Prop->Scale.
  StopAnimations(this);
  delete Prop;
  Prop = nullptr;
}

void TQuickPopupMenuWindow::CreateParams(vcl::TCreateParams& Params) {
  TBaseGlassForm::CreateParams(Params);
  // Never activated, not even when the system looks for a window to activate after
  // another program's foreground window goes: the activation change would close the menu.
  Params.ExStyle |= WS_EX_NOACTIVATE;
  // With no main form the window becomes a top-level popup without a parent. WS_CHILD has to go,
  // as it cannot be combined with WS_POPUP.
  if (!vcl::Application()->MainForm()) {
    Params.Style = (Params.Style & ~static_cast<DWORD>(WS_CHILD | WS_CAPTION | WS_THICKFRAME)) | WS_POPUP;
    Params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_WINDOWEDGE;
    Params.WndParent = nullptr;
  }
}

void TQuickPopupMenuWindow::Dispatch(vcl::TMessage& Message) {
  switch (Message.Msg) {
    // The click still arrives as a mouse message, but the window is not activated by it.
    case WM_MOUSEACTIVATE: Message.Result = MA_NOACTIVATE; return;
    case vcl::CM_RELEASE: {
      TBaseGlassForm::Dispatch(Message);  // frees the window
      MSG m;
      // Takes one waiting mouse move of this thread out of the queue. The window may no longer
      // exist at this point, so only locals may be used after the inherited call.
      PeekMessageW(&m, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE);
      return;
    }
    default: TBaseGlassForm::Dispatch(Message);
  }
}

void TQuickPopupMenuWindow::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  TBaseGlassForm::Notification(AComponent, Operation);
}

// ---- Items --------------------------------------------------------------------------------

int TQuickPopupMenuWindow::IndexOf(const TMenuItem* Item) const {
  // An item beyond the end of Infos counts as absent: the tree can have grown since the last
  // Layout, and callers use the result directly as an index into Infos.
  if (!Item || !RootItem) return -1;
  const int i = RootItem->IndexOf(Item);
  return i < static_cast<int>(Infos.size()) ? i : -1;
}

TMenuItem* TQuickPopupMenuWindow::ItemOf(int Index) const {
  if (!RootItem || Index < 0 || Index >= RootItem->Count() || Index >= static_cast<int>(Infos.size())) return nullptr;
  return RootItem->Items(Index);
}

TRect TQuickPopupMenuWindow::ItemWindowRect(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(Infos.size())) return {};
  return Infos[Index].ItemRect.Offset(-ScrollOffset, 0);
}

// ---- Layout -------------------------------------------------------------------------------

void TQuickPopupMenuWindow::MeasureItem(int Index, int& W, int& H) {
  TMenuItem* item = ItemOf(Index);
  TMenuInfo& info = Infos[Index];
  TQuickMenuProp& p = *Prop;
  const TQuickMenuItemFlags flags = TQuickMenuItemFlags::FromMask(info.Flags);
  W = 0;
  // Layout sets Kind and Flags before calling this. The width leaves out the gutter, the arrow
  // column and ImageWidth, which Layout adds to each column once all items are measured.
  if (info.Kind == 1) {
    H = p.LineThickness + 2 * p.LineMargin;
  } else if (info.Kind == 2) {
    // A title with an ellipsis flag keeps W at 0, so it never widens its column and is shortened
    // to fit when drawn.
    if (!flags.Contains(qmfStartEllipsis) && !flags.Contains(qmfEndEllipsis)) {
      int tw = 0, th = 0;
      p.TitleFont->TextExtent(item->Caption().substr(1), 32768, tw, th);
      // The arrow width is taken off here, and the gutter below for an indented title, because
      // Layout adds both to the column later while such a title may spread over them. What remains
      // for it is the text, its padding and twice TitleIndent.
      W = tw + 2 * p.TextPadding + 1 - (ShowArrows ? p.ArrowWidth : p.NoArrowMargin);
      if (p.TitleIndent > 0)
        W += 2 * p.TitleIndent - (ShowGutter ? p.GutterWidth : p.NoGutterMargin);
      else
        W += p.TextPadding;
    }
    H = p.TitleHeight;
  } else {
    TQuickFont* font = item->Default() ? p.DefaultItemFont : p.ItemFont;
    int tw = 0, th = 0;
    // The flag follows qmfNormalCaption just as capFlags does in PaintItem; the two must agree or
    // the measured width is not that of the drawn text.
    font->TextExtent(item->Caption(), flags.Contains(qmfNormalCaption) ? 32768 : 0, tw, th);
    if (const wchar_t g = GlyphChar(item->ImageIndex())) {
      int gw = 0, gh = 0;
      p.GlyphFont->TextExtent(String(1, g), 32768, gw, gh);
      // Grows to the widest glyph of the whole menu, so captions line up in all columns. Layout
      // resets it to 0 first; otherwise a removed wide glyph would keep its room.
      p.ImageWidth = std::max(p.ImageWidth, p.ImageOffset + gw);
    }
    if (item->ShortCut()) {
      int sw = 0, sh = 0;
      p.ShortCutFont->TextExtent(vcl::ShortCutToText(item->ShortCut()), 32768, sw, sh);
      tw += sw + p.ShortCutGap;
    }
    W = tw + 2 * p.TextPadding + 1;
    H = p.ItemHeight;
  }
  // Called last, so the handler starts from the finished default size.
  if (item->OnMeasureItem) item->OnMeasureItem(item, Canvas(), W, H);
}

void TQuickPopupMenuWindow::Layout(int X, int Y, int Alignment) {
  // Remembered as passed in, before direction and alignment change X and Y, so that Relayout can
  // repeat the same placement without shifting the window a second time.
  layoutX_ = X, layoutY_ = Y, layoutAlign_ = Alignment;
  // Makes Relayout return at once while the tables are half built, should a call made from here
  // lead back to it.
  inLayout_ = true;
  TQuickMenuProp& p = *Prop;
  const float s = p.Scale;
  const int bw = p.BorderWidth;
  const TRect& sm = p.ShadowMargins;
  // The lowest bit is set to make the height odd: scale 1 gives 17, scale 1.5 gives 25.5, rounded
  // to 26, then 27.
  ScrollBarHeight = RoundEven(17 * s) | 1;
  ScrollBarVisible = false;
  if (ScrollBar) {
    ScrollBar->SetVisible(false);
    ScrollBar->SetArrowsWidth(RoundEven(23 * s) | 1);
  }
  const TQuickPopupOptions options = Menu ? Menu->Options() : TQuickPopupOptions{};
  ShowGutter = !options.Contains(poHideGutter);
  ShowArrows = !options.Contains(poHideSubArrows);
  p.ImageWidth = 0;

  const TRect work = MenuWorkArea({PopupPoint.X + bw, PopupPoint.Y + bw});
  const int availW = work.Width() - 2;
  const int availH = work.Height() - 13 - 2 * bw;
  const TPoint origin{work.Left + 1, work.Top + 1};

  const int n = RootItem ? RootItem->Count() : 0;
  // Throws away the highlight and arrow values of all items; Relayout saves those of the animated
  // ones before it calls this.
  Infos.assign(static_cast<size_t>(n), TMenuInfo{});
  for (int i = 0; i < n; ++i) {
    const TMenuItem* it = RootItem->Items(i);
    if (!it->Visible()) continue;
    // Hiding the gutter or the arrows is only a wish: one visible item that needs them brings them
    // back for the whole menu. This must be settled before measuring, which depends on both.
    if (!ShowGutter && NeedsGutter(it)) ShowGutter = true;
    if (!ShowArrows && HasChildren(it)) ShowArrows = true;
  }

  // There is at least one column even for an empty menu, so Columns.back() and heights.back() are
  // valid throughout.
  Columns.assign(1, TColumnInfo{});
  std::vector<int> heights{0};
  int y = bw + sm.Top;
  int colItems = 0;
  TMenuItem* initial = nullptr;
  TMenuItem* checkedRadio = nullptr;
  bool allRadio = true;
  int visibleCount = 0;
  for (int i = 0; i < n; ++i) {
    TMenuItem* it = RootItem->Items(i);
    TMenuInfo& info = Infos[i];
    info.Flags = static_cast<uint16_t>(ItemFlags(it).Mask());
    // Items for the first level only are left out of submenus (the item itself stays
    // as it is: a submenu does not change the tree it shows).
    const bool visible = it->Visible() && !(Level >= 1 && ItemFlags(it).Contains(qmfHideIfChild));
    info.Kind = static_cast<uint8_t>(ItemKind(it));
    info.Selectable = visible && it->Enabled() && info.Kind == 0;
    info.Column = static_cast<int>(Columns.size()) - 1;
    if (!visible) {
      // A hidden item keeps its row in Infos, so that indexes match the tree. Its height of 0 is
      // what hit testing and painting skip it by.
      info.ItemRect = {0, y, 0, y};
      continue;
    }
    ++visibleCount;
    // The last selectable default item wins. Without one, the checked radio item is taken below,
    // but only if every visible item is a radio item; a single separator is enough to prevent
    // that.
    if (it->Default() && info.Selectable) initial = it;
    if (!it->RadioItem()) allRadio = false;
    if (it->RadioItem() && it->Checked()) checkedRadio = it;
    int w = 0, h = 0;
    MeasureItem(i, w, h);
    // Room for the scroll bar is reserved in every case, since only the finished columns tell
    // whether it is needed. At scale 1 that is 16 pixels.
    const bool tooHigh = heights.back() + h + sm.Top + sm.Bottom > availH - (ScrollBarHeight - 1);
    // The test of colItems lets an item taller than the screen still have its place at the top of
    // a column; otherwise it would open empty columns before itself.
    if (colItems > 0 && (tooHigh || it->Break() != vcl::mbNone)) {
      // Only mbBreak gets the narrow gap of one border width; any other break, also one forced by
      // height, gets BreakGap.
      const int g = it->Break() == vcl::mbBreak ? bw : p.BreakGap;
      // The gap also holds the right shadow margin of this column and the left one of the next,
      // which ItemAt and PaintContent take off again.
      Columns.back().Gap = sm.Right + g + sm.Left;
      Columns.push_back({i, 0, 0});
      heights.push_back(0);
      y = bw + sm.Top;
      colItems = 0;
    }
    info.Column = static_cast<int>(Columns.size()) - 1;
    info.ItemRect = {0, y, 0, y + h};
    y += h;
    heights.back() += h;
    Columns.back().Width = std::max(Columns.back().Width, w);
    ++colItems;
  }
  ColumnCount = static_cast<int>(Columns.size());
  int height = 0;
  for (int h : heights) height = std::max(height, h + sm.Top + sm.Bottom);
  height += 2 * bw;

  int widest = 0;
  for (TColumnInfo& c : Columns) {
    // Has to wait until here, as ImageWidth is final only after the last item has been measured.
    c.Width += (ShowGutter ? p.GutterWidth : p.NoGutterMargin) + (ShowArrows ? p.ArrowWidth : p.NoArrowMargin) +
               p.ImageWidth;
    widest = std::max(widest, c.Width);
  }
  const bool single = Level == 0 && options.Contains(poSingleColumn);
  const int colWidth = Menu ? Menu->ColumnWidth : 0;
  // With a set ColumnWidth all columns become equally wide, at least as wide as the widest
  // content.
  if (single && colWidth > 0)
    for (TColumnInfo& c : Columns) c.Width = widest = std::max(colWidth, widest);
  Columns.back().Gap = 0;
  int total = 2 * bw + sm.Left + sm.Right;
  for (const TColumnInfo& c : Columns) total += c.Width + c.Gap;
  if (total < p.MinWidth) {
    // The missing width goes to the last column, so the positions of the earlier ones do not
    // change.
    Columns.back().Width += p.MinWidth - total;
    total = p.MinWidth;
  }
  ContentWidth = total;
  {
    int x = bw + sm.Left;
    for (int c = 0; c < ColumnCount; ++c) {
      const int last = c + 1 < ColumnCount ? Columns[c + 1].FirstIndex : n;
      for (int i = Columns[c].FirstIndex; i < last; ++i) {
        Infos[i].ItemRect.Left = x;
        // Hidden items get a left edge too but no width. PaintContent relies on the left edge of a
        // column's first item, which may be a hidden one.
        Infos[i].ItemRect.Right = Infos[i].ItemRect.IsEmpty() && Infos[i].ItemRect.Height() == 0 ? x : x + Columns[c].Width;
      }
      x += Columns[c].Width + Columns[c].Gap;
    }
  }
  const int width = single ? widest + 2 * bw + sm.Left + sm.Right : std::min(availW, total);
  ScrollRange = 0;
  // Scrolling is only for several columns. With availW 1000 and total 1300 the window is 1000 wide
  // and ScrollRange is 300; with poSingleColumn it is one column wide and the others are reached
  // by scrolling.
  if (ColumnCount > 1 && (width < total || single)) {
    ScrollBarVisible = true;
    ScrollRange = std::max(0, total - width);
    height += ScrollBarHeight - 1;
    ScrollLineSize = colWidth > 0 ? widest + p.BreakGap : 50;
    Touch()->SetInteractiveGestures({vcl::igPan});
  } else {
    Touch()->SetInteractiveGestures({});
  }
  Touch()->SetTabletOptions({vcl::toTouchUIForceOff});
  // Keeps the scroll position over a new layout as far as the new range allows.
  ScrollOffset = std::clamp(ScrollOffset, 0, ScrollRange);

  if (Level == 0 && Menu) {
    // Directions 3 and 4 put the window to the left of or above the given point instead of to the
    // right or below.
    if (Menu->PopupDirection == 3) X -= width;
    if (Menu->PopupDirection == 4) Y -= height;
  }
  // For X 500 and width 200, alignment 1 gives a left edge of 301, so that 500 is the last pixel
  // column, and alignment 2 gives 400.
  if (Alignment == 1)
    X = X - width + 1;
  else if (Alignment == 2)
    X = X - width / 2;
  // The outer max wins: a window larger than the work area keeps its top left corner on screen.
  X = std::max(origin.X, std::min(X, origin.X + availW - width));
  Y = std::max(origin.Y, std::min(Y, origin.Y + availH - height));
  SetBounds(X, Y, width, height);
  if (ScrollBar && ScrollBarVisible) {
    TNumBar* bar = ScrollBar;
    // The bar takes the menu's colours: its track the background, its knob a darker
    // shade of it that lights towards the text colour under the mouse.
    bar->SetColor(p.BackColor);
    bar->QuickFont()->SetColor(p.SelectColor);
    bar->SetMinMax(ScrollRange, 0);
    bar->SetLineSize(ScrollLineSize);
    bar->SetPageSize(4.0 * ScrollLineSize);
    bar->SetBounds(bw, height - ScrollBarHeight - bw, width - 2 * bw, ScrollBarHeight);
    bar->SetPosition(ScrollOffset);
    bar->SetVisible(true);
  }
  // The bar's showing or hiding does not reach the window's paint list by itself.
  InvalidatePaintList(this);

  (void)visibleCount;
  if (!initial && allRadio && checkedRadio) initial = checkedRadio;
  inLayout_ = false;
  // MakeHot is false, so an item preselected on opening does not make this the hot window. On a
  // new layout an existing highlight is left alone.
  if (!Highlighted && initial) SelectItem(initial, true, false);
  Invalidate();
}

void TQuickPopupMenuWindow::Relayout() {
  if (inLayout_ || !RootItem) return;
  // Pointers to items that have left the tree are dropped first. IndexOf only searches for the
  // pointer, so this works for an item already deleted.
  if (Highlighted && IndexOf(Highlighted) < 0) Highlighted = nullptr;
  if (OpenChild && IndexOf(OpenChild) < 0) OpenChild = nullptr;
  AnimatedItems.erase(std::remove_if(AnimatedItems.begin(), AnimatedItems.end(),
                                     [&](TMenuItem* i) { return IndexOf(i) < 0; }),
                      AnimatedItems.end());
  std::vector<std::pair<TMenuItem*, TMenuInfo>> kept;
  // Copied by item and not by index, because Layout rebuilds Infos and the same item may then
  // stand at another index.
  for (TMenuItem* i : AnimatedItems) kept.push_back({i, Infos[IndexOf(i)]});
  Layout(layoutX_, layoutY_, layoutAlign_);
  for (auto& [item, info] : kept)
    if (const int idx = IndexOf(item); idx >= 0) {
      Infos[idx].Highlight = info.Highlight;
      Infos[idx].ArrowAnim = info.ArrowAnim;
    }
}

void TQuickPopupMenuWindow::SetScrollOffset(int Value) {
  Value = std::clamp(Value, 0, ScrollRange);
  // If the bar's change event has already scrolled the content by the time this returns, the next
  // test ends the call.
  if (ScrollBar && ScrollBarVisible) ScrollBar->SetPosition(Value);
  if (Value == ScrollOffset) return;
  ScrollTo(Value);
}

void TQuickPopupMenuWindow::ScrollTo(int Value) {
  // The next level was placed beside an item that now moves away, so it is closed before the
  // content shifts. Value is not clamped here, because the elastic zone of the bar goes past both
  // ends.
  if (Menu)
    for (size_t i = 0; i + 1 < Menu->OpenWindows.size(); ++i)
      if (Menu->OpenWindows[i] == this) {
        Menu->CloseWindow(Menu->OpenWindows[i + 1]);
        break;
      }
  ScrollOffset = Value;
  // A layered window cannot move its pixels on screen: the content area is painted again.
  if (HandleAllocated()) {
    const TRect c = ContentRect();
    RECT rc{c.Left, c.Top, c.Right, c.Bottom};
    InvalidateRect(Handle(), &rc, FALSE);
  }
}

void TQuickPopupMenuWindow::ScrollBarChange(TObject*) {
  if (!ScrollBar || !ScrollBarVisible) return;
  // The shown position may swing past the ends in the elastic zone: the content follows.
  const int shown = ScrollBar->ShownPosition();
  if (shown != ScrollOffset) ScrollTo(shown);
}

void TQuickPopupMenuWindow::ScrollBarSetKnobWidth(TObject* Sender, int& KnobWidth) {
  const int length = static_cast<vcl::TControl*>(Sender)->Width();
  // A quarter of the bar plus 2, up to 128. The two cases meet without a jump: 503 gives 127 and
  // 504 gives 128.
  KnobWidth = length < 504 ? length / 4 + 2 : 128;
}

void TQuickPopupMenuWindow::FormGesture(TObject*, const vcl::TGestureEventInfo& EventInfo, bool& Handled) {
  if (EventInfo.GestureID != vcl::igiPan || !ScrollBar || !ScrollBarVisible) return;
  if (EventInfo.Flags.Contains(vcl::gfBegin)) {
    // Stores position plus finger position, so the content follows the finger: at position 100 a
    // pan that begins at X 300 stores 400, and moving to X 250 sets the bar to 150.
    PanStart = {static_cast<int>(ScrollBar->Position()) + EventInfo.Location.X, 0};
  } else {
    const int flags = EventInfo.Flags.Contains(vcl::gfEnd) ? 11 : 3;
    ScrollBar->SetValue(PanStart.X - EventInfo.Location.X, flags);
  }
  Handled = true;
}

// ---- Hit testing and keyboard moves -------------------------------------------------------

int TQuickPopupMenuWindow::ItemAt(int X, int Y) const {
  // Returns any item with a height under the point, also separators and disabled ones; callers
  // have to look at Selectable themselves.
  const int bw = Prop->BorderWidth;
  if (X < bw || X >= Width() - bw || Y < bw) return -1;
  const TRect& sm = Prop->ShadowMargins;
  const int xs = X + ScrollOffset;
  int start = bw + sm.Left;
  int column = -1;
  for (int c = 0; c < ColumnCount; ++c) {
    // The gap belongs to the column on its left, up to the left shadow margin of the next. With
    // border 1, no margins, width 100 and gap 5, the first column takes content X up to 105 and
    // the second starts at 106. The last column takes all that remains.
    const int end = start + Columns[c].Width + Columns[c].Gap - sm.Left;
    if (c == ColumnCount - 1 || end > xs) {
      column = c;
      break;
    }
    start += Columns[c].Width + Columns[c].Gap;
  }
  if (column < 0) return -1;
  const int last = column + 1 < ColumnCount ? Columns[column + 1].FirstIndex : static_cast<int>(Infos.size());
  for (int i = Columns[column].FirstIndex; i < last; ++i) {
    const TRect& r = Infos[i].ItemRect;
    if (r.Height() <= 0) continue;
    // Items run downwards within a column, so the first one that ends below Y decides. A point
    // above its top lies in the margin and hits nothing.
    if (r.Bottom > Y) return r.Top <= Y ? i : -1;
  }
  return -1;
}

int TQuickPopupMenuWindow::StepIndex(int From, int Delta) const {
  const int n = static_cast<int>(Infos.size());
  // Without a selectable item the inner loop below would never end.
  if (std::none_of(Infos.begin(), Infos.end(), [](const TMenuInfo& i) { return i.Selectable; })) return -1;
  const int dir = Delta < 0 ? -1 : 1;
  int i = From;
  for (int k = 0; k < std::abs(Delta); ++k) {
    // Each step moves on to the next selectable item and wraps at the ends. With 0, 2 and 4
    // selectable out of five, a step of 1 from 4 gives 0 and a step of 2 gives 2. From may be -1:
    // a step of 1 then gives the first and a step of -1 the last.
    do {
      i += dir;
      if (i >= n) i = 0;
      if (i < 0) i = n - 1;
    } while (!Infos[i].Selectable);
  }
  return i;
}

int TQuickPopupMenuWindow::NeighbourColumnItem(int From, int Direction) const {
  if (ColumnCount <= 1 || From < 0 || From >= static_cast<int>(Infos.size())) return -1;
  const TRect& cur = Infos[From].ItemRect;
  const int middle = (cur.Top + cur.Bottom) / 2;
  int c = Infos[From].Column;
  for (int tries = 0; tries < ColumnCount; ++tries) {
    // Adding ColumnCount keeps the remainder from being negative when Direction is -1. Columns
    // with nothing selectable are passed over, and the last try comes back to the starting column.
    c = (c + Direction + ColumnCount) % ColumnCount;
    const int first = Columns[c].FirstIndex;
    const int last = c + 1 < ColumnCount ? Columns[c + 1].FirstIndex : static_cast<int>(Infos.size());
    for (int i = first; i < last; ++i)
      if (Infos[i].Selectable && Infos[i].ItemRect.Bottom > middle) return i;
    // Reached when the column has nothing selectable that far down: the lowest selectable item
    // above is taken.
    for (int i = last - 1; i >= first; --i)
      if (Infos[i].Selectable && Infos[i].ItemRect.Top < middle) return i;
  }
  return -1;
}

// ---- Highlight ----------------------------------------------------------------------------

void TQuickPopupMenuWindow::InvalidateItem(TMenuItem* Item) {
  const int i = IndexOf(Item);
  if (i < 0 || !HandleAllocated()) return;
  const TRect r = ItemWindowRect(i);
  RECT rc{r.Left, r.Top, r.Right, r.Bottom};
  InvalidateRect(Handle(), &rc, FALSE);
}

void TQuickPopupMenuWindow::SelectItem(TMenuItem* Item, bool ScrollIntoView, bool MakeHot) {
  // An item that is not shown here is treated as no selection.
  if (Item && IndexOf(Item) < 0) Item = nullptr;
  if (Item != Highlighted) {
    if (TMenuItem* old = Highlighted) {
      StartItemAnim(old);
      InvalidateItem(old);
    }
    Highlighted = Item;
    InvalidateItem(Item);
    const int idx = IndexOf(Item);
    if (ScrollIntoView && ScrollBarVisible && idx >= 0) {
      const TColumnInfo& c = Columns[Infos[idx].Column];
      const TRect& r = Infos[idx].ItemRect;
      const int viewW = Width() - 2 * Prop->BorderWidth;
      // The scroll offset at which this column stands at the left edge of the view. The view moves
      // only if the column is cut off, and then just far enough.
      const int left = r.Left - Prop->BorderWidth - Prop->ShadowMargins.Left;
      if (left < ScrollOffset)
        SetScrollOffset(left);
      else if (r.Left + c.Width - Prop->BorderWidth > ScrollOffset + viewW)
        SetScrollOffset(r.Left + c.Width - Prop->BorderWidth - viewW);
    }
    if (Menu) {
      TQuickPopupMenu* menu = Menu;
      if (MakeHot) menu->SetHotWindow(this);
      // Paints the new highlight now, so that it is on screen before the handler runs, however
      // long that takes.
      if (HandleAllocated()) Update();
      if (menu->OnSelectItem) menu->OnSelectItem(menu, Item);
      // Asked again because the handler may have changed the tree.
      if (Item && IndexOf(Item) >= 0) StartItemAnim(Item);
    }
  }
  // The window's hint follows the item's.
  const String hint = Item ? Item->Hint : String();
  if (hint != lastHint_) {
    lastHint_ = hint;
    const size_t bar = hint.find(L'|');
    // Only the part after the bar is used: "Open|Opens a file" gives "Opens a file".
    SetHint(bar == String::npos ? hint : hint.substr(bar + 1));
    if (Visible() && Menu) {
      if (auto* c = dynamic_cast<vcl::TControl*>(Menu->PopupComponent)) vcl::Application()->SetHintControl(c);
      vcl::Application()->SetHint(Hint());
    }
  }
}

bool TQuickPopupMenuWindow::StartItemAnim(TMenuItem* Item) {
  if (FancyAnimations <= 1 || IndexOf(Item) < 0) return false;
  // Queued once at most, so an item selected twice in a row does not decay twice in one tick.
  if (std::find(AnimatedItems.begin(), AnimatedItems.end(), Item) == AnimatedItems.end())
    AnimatedItems.push_back(Item);
  StartTicks();
  return true;
}

void TQuickPopupMenuWindow::StartTicks() {
  if (!animating_) animating_ = StartAnimation(false, &AnimTick, this);
}

// ---- Opacity ------------------------------------------------------------------------------

void TQuickPopupMenuWindow::SetAlphaAnimated(uint8_t A) {
  AlphaNow = Alpha;
  AlphaTarget = A;
  // Fading needs running ticks. Otherwise the value is set at once and AlphaNow made equal to it,
  // which leaves Tick nothing to do.
  if (!(MenuTransparencyMode() == 2 && animating_)) {
    if (A != Alpha) SetAlpha(A);
    AlphaNow = A;
  }
}

void TQuickPopupMenuWindow::Flash(TMenuItem* Item) {
  // The fading copy needs desktop composition and per-pixel alpha on screen; without
  // them the item simply goes with its menu.
  if (MenuTransparencyMode() != 2 || !HasUpdateLayeredWindow || !animating_ || !HandleAllocated()) return;
  const int i = IndexOf(Item);
  if (i < 0 || (Infos[i].Flags & (1u << qmfNoAnim)) || (Menu && Menu->DragStarted)) return;
  // Scales the curve in Tick so that it starts at 255: (5001 - 1) * 255 / 5000.
  FlashAlphaScale = 255.0f / 5000;
  FlashImage = std::make_unique<TDIB>();
  // The picture and its rectangle must be taken before SetBounds below, since both depend on the
  // present size and scroll offset of the window.
  RenderItem(Item, *FlashImage);
  FlashRect = ItemWindowRect(i);
  FlashElapsed = 0;
  OpenWave = 0;
  AnimatedItems.clear();
  // Only the item stays: the window ends at its rectangle, lets the mouse through and
  // no longer belongs to the menu, which closes without it.
  SetBounds(Left(), Top(), FlashRect.Right, FlashRect.Bottom);
  // The system owns the region once it is set, so it is not deleted here.
  SetWindowRgn(Handle(), CreateRectRgn(FlashRect.Left, FlashRect.Top, FlashRect.Right, FlashRect.Bottom), TRUE);
  SetWindowLongW(Handle(), GWL_EXSTYLE, GetWindowLongW(Handle(), GWL_EXSTYLE) | WS_EX_TRANSPARENT);
  if (TQuickPopupMenu* m = Menu) {
    // With Menu cleared and the window out of OpenWindows, the menu can close without reaching it.
    // The new hot window is asked for only after the removal, so that it is chosen from the levels
    // that stay.
    Menu = nullptr;
    auto& open = m->OpenWindows;
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    if (m->HotWindow == this) m->HotWindow = m->TopWindow();
    if (Owner()) Owner()->RemoveComponent(this);
    // The application becomes the owner so that the window outlives its former one; Tick releases
    // it when the fade is over.
    vcl::Application()->InsertComponent(this);
  }
  Invalidate();
}

// ---- Animation ----------------------------------------------------------------------------

void __stdcall TQuickPopupMenuWindow::AnimTick(void* Data) { static_cast<TQuickPopupMenuWindow*>(Data)->Tick(); }

void TQuickPopupMenuWindow::Tick() {
  fontcache::TAnimTimer* timer = SharedAnimTimer();
  // Intervals since the last call, at least one. Raising the factors to this power makes a late
  // tick catch up, so the animations take the same time on a busy machine.
  const int n = timer ? std::max(1, static_cast<int>(timer->Ops->TicksSinceLastCall(timer))) : 1;
  if (FlashImage) {
    FlashElapsed += n * AnimationInterval();
    const double x = 1 - FlashElapsed / 1152;
    // Falls steeply at first and then levels off: 255 at the start, about 4 at half time (576) and
    // 0 at 1152.
    const double opacity = (std::pow(5001.0, x) - 1) * FlashAlphaScale;
    if (opacity <= 0 || x <= 0) {
      // The timer is stopped before Release, so that no further tick reaches a window that is
      // about to go.
      StopAnimations(this);
      animating_ = false;
      Release();
      return;
    }
    SetAlpha(std::clamp(RoundEven(opacity), 0, 255));
    return;
  }
  // The highlight value is also the distance in pixels by which PaintItem moves the caption to the
  // right.
  const float target = 1.75f * Prop->Scale;
  const float hd = std::pow(HighlightDecay, static_cast<float>(n));
  const float fd = std::pow(FadeDecay, static_cast<float>(n));
  for (size_t k = 0; k < AnimatedItems.size();) {
    TMenuItem* item = AnimatedItems[k];
    const int i = IndexOf(item);
    if (i < 0) {
      AnimatedItems.erase(AnimatedItems.begin() + static_cast<ptrdiff_t>(k));
      continue;
    }
    TMenuInfo& info = Infos[i];
    info.ArrowAnim *= hd;
    if (info.ArrowAnim < kSnap) info.ArrowAnim = 0;
    const bool lit = item == Highlighted && item->Enabled();
    if (lit) {
      // Closes the same share of the remaining distance in each interval: at scale 1 with a factor
      // of 0.5, it goes from 0 to 0.875 and then to 1.3125 on its way to 1.75.
      info.Highlight = target + hd * (info.Highlight - target);
      if (std::abs(info.Highlight - target) < kSnap) info.Highlight = target;
    } else {
      info.Highlight *= fd;
      if (info.Highlight < kSnap) info.Highlight = 0;
    }
    InvalidateItem(item);
    // An item at rest leaves the list. k stays as it is then, because the next item has moved into
    // its place.
    if (info.ArrowAnim == 0 && (info.Highlight == 0 || (lit && info.Highlight == target)))
      AnimatedItems.erase(AnimatedItems.begin() + static_cast<ptrdiff_t>(k));
    else
      ++k;
  }
  if (OpenWave > 0) {
    OpenWave *= std::pow(WaveDecay, static_cast<float>(n));
    if (OpenWave < 1.0f / 65536) OpenWave = 0;
    Invalidate();
  }
  if (AlphaNow != AlphaTarget) {
    // Becoming opaque takes 400 time units for all but one hundredth of the way, becoming
    // transparent 1800.
    const double T = AlphaTarget > AlphaNow ? 400 : 1800;
    const double factor = std::pow(0.01, AnimationInterval() / T);
    AlphaNow = static_cast<float>(AlphaTarget + (AlphaNow - AlphaTarget) * std::min(1.0, std::pow(factor, n)));
    SetAlpha(std::clamp(RoundEven(AlphaNow), 0, 255));
    // The shown value is a whole number and gets there before AlphaNow does; setting them equal
    // ends the fade.
    if (Alpha == static_cast<uint8_t>(AlphaTarget)) AlphaNow = AlphaTarget;
  }
}

// ---- Painting -----------------------------------------------------------------------------

TRect TQuickPopupMenuWindow::ContentRect() const {
  const int bw = Prop->BorderWidth;
  // One row less than the height of the bar, so the bar's top row lies over the last row of this
  // area.
  return {bw, bw, Width() - bw, Height() - bw - (ScrollBarVisible ? ScrollBarHeight - 1 : 0)};
}

void TQuickPopupMenuWindow::Paint() {
  if (TQuickControlCanvasEx* c = QuickCanvasOf(this); c && c->DIB) PaintContent(*c->DIB);
}

void TQuickPopupMenuWindow::PaintContent(TDIB& DIB) {
  const TQuickMenuProp& p = *Prop;
  const TRect whole{0, 0, Width(), Height()};
  if (FlashImage) {
    DIB.FillRect(whole, 0);
    FlashImage->DrawOn(DIB, FlashRect.Left, FlashRect.Top, {0, 0, FlashImage->Width(), FlashImage->Height()});
    if (Alpha < 255) DIB.MultiplyRect(FlashRect, AlphaF);
    return;
  }
  const TRect savedClip = DIB.GetClipRect();
  DIB.FrameRect(whole, Pixel(p.FrameColor), p.BorderWidth);
  const TRect content = ContentRect();
  // The frame is drawn before clipping, while items are kept off it and off the scroll bar.
  if (DIB.IntersectClipRect(content)) {
    DIB.FillRect(content, Pixel(p.BackColor));
    const int clipRight = DIB.GetClipRect().Right;
    int prevColumn = -1;
    for (int i = 0; i < static_cast<int>(Infos.size()); ++i) {
      const TMenuInfo& info = Infos[i];
      if (info.ItemRect.Height() <= 0) continue;
      if (info.Column != prevColumn) {
        if (prevColumn >= 0) {
          const TRect prevRect = Infos[Columns[prevColumn].FirstIndex].ItemRect;
          // The stripe between two columns is what is left of the gap without the shadow margins,
          // and it runs the full height of the content, also beside a shorter column.
          const int from = prevRect.Left + Columns[prevColumn].Width + p.ShadowMargins.Right - ScrollOffset;
          const int to = info.ItemRect.Left - p.ShadowMargins.Left - ScrollOffset;
          if (to > from) DIB.FillRect({from, content.Top, to, content.Bottom}, Pixel(p.FrameColor));
        }
        prevColumn = info.Column;
        // Columns run from left to right, so nothing further on can be visible. The stripe before
        // this column has been painted by then.
        if (info.ItemRect.Left - ScrollOffset >= clipRight) break;
      }
      if (DIB.ClipIntersects(ItemWindowRect(i))) PaintItem(DIB, i);
    }
  }
  DIB.SetClipRect(savedClip);
  // Done last and with the old clip back in place, so that the frame fades along with the content.
  if (Alpha < 255) DIB.MultiplyRect(whole, Alpha / 255.0f);
}

void TQuickPopupMenuWindow::PaintItem(TDIB& DIB, int Index) {
  TMenuItem* item = ItemOf(Index);
  if (!item) return;
  const TMenuInfo& info = Infos[Index];
  const TQuickMenuProp& p = *Prop;
  const float s = p.Scale;
  const TQuickMenuItemFlags flags = TQuickMenuItemFlags::FromMask(info.Flags);
  const TRect r = ItemWindowRect(Index);
  TColor text = p.TextColor, fill = p.BackColor;
  if (item == Highlighted && info.Selectable) {
    text = p.SelectTextColor;
    fill = p.SelectColor;
    if (FancyAnimations > 2)
      fill = MenuMix(p.SelectColor, p.BackColor, RoundEven(info.Highlight * 80 / (1.75 * s)) + 176);
  }
  if (!item->Enabled()) text = p.DisabledTextColor;
  if (info.Kind == 2) {
    text = p.TitleTextColor;
    fill = p.LineColor;
  }
  // The plain background is already there: PaintContent and RenderItem both fill it before calling
  // this.
  if (fill != p.BackColor) DIB.FillRect(r, Pixel(fill));
  const TRect inner{r.Left + (ShowGutter ? p.GutterWidth : p.NoGutterMargin), r.Top,
                    r.Right - (ShowArrows ? p.ArrowWidth : p.NoArrowMargin), r.Bottom};
  const TDIBColor tc = Pixel(text);
  // A drawing handler replaces the text or line only; the fill above and the gutter mark and arrow
  // below are painted for such items too.
  if (item->OnAdvancedDrawItem || item->OnDrawItem) {
    const bool selected = item == Highlighted;
    if (item->OnAdvancedDrawItem) {
      vcl::TOwnerDrawState st;
      if (selected) st.Include(vcl::odSelected);
      if (item->Default()) st.Include(vcl::odChecked);
      if (!item->Enabled()) st.Include(vcl::odDisabled);
      item->OnAdvancedDrawItem(item, DIB.Canvas(), r, st);
    } else {
      item->OnDrawItem(item, DIB.Canvas(), r, selected);
    }
  } else if (info.Kind == 1) {
    DIB.FillRect({r.Left, r.Top + p.LineMargin, r.Right, r.Top + p.LineMargin + p.LineThickness}, Pixel(p.LineColor));
  } else if (info.Kind == 2) {
    uint32_t f = flags.Contains(qmfStartEllipsis) ? 216 : 24;
    if (flags.Contains(qmfEndEllipsis)) f += 64;
    if (flags.Contains(qmfNormalCaption)) f += 32768;
    TRect tr = p.TitleIndent >= 0 ? TRect{r.Left + p.TitleIndent, r.Top, r.Right - p.TitleIndent, r.Bottom}
                                  : TRect{inner.Left + p.TextPadding, r.Top, inner.Right - p.TextPadding, r.Bottom};
    p.TitleFont->DrawTextRect(DIB, item->Caption().substr(1), 256, tc, f, tr);
  } else {
    float g = 0;
    if (OpenWave > 0) {
      // The wave is stronger further down, so the upper items appear first. At scale 1 in a window
      // 400 high with OpenWave 1, an item ending at 100 has q 1 and g 0.4, one ending at 200 has q
      // 2 and g limited to 1, which hides its caption.
      const double q = 4.0 * r.Bottom / std::max<double>(Height(), 256 * s);
      g = static_cast<float>(std::clamp(OpenWave * 0.4 * q * q, 0.0, 1.0));
    }
    // The wave pulls the text to the left: for g 0.4 at scale 1 by about 3 pixels.
    const float d = info.Highlight - (g > 0 ? 5 * s * std::sqrt(g) : 0.0f);
    const int dx = RoundEven(d);
    int x = inner.Left + p.TextPadding;
    const uint32_t capFlags = 24 | (flags.Contains(qmfNormalCaption) ? 32768 : 0);
    if (const wchar_t gc = GlyphChar(item->ImageIndex())) {
      TRect gr{x - p.ImageOffset + dx, r.Top, x + p.ImageWidth + dx, r.Bottom};
      p.GlyphFont->DrawTextRect(DIB, String(1, gc), RoundEven((1 - g) * (1 - g) * 226), tc, 2 | 24 | 32768, gr);
    }
    x += p.ImageWidth;
    TQuickFont* font = item->Default() ? p.DefaultItemFont : p.ItemFont;
    TRect cr{x + dx, r.Top, inner.Right + dx, r.Bottom};
    // Peaks at 272 and is cut at 256, so a caption is fully opaque shortly before the wave has
    // died away. For g 0.4 the value is 98.
    font->DrawTextRect(DIB, item->Caption(), std::min(256, RoundEven((1 - g) * (1 - g) * 272)), tc, capFlags, cr);
    if (item->ShortCut()) {
      // The shortcut gets neither dx nor the wave's fading: it stands still while the caption
      // moves.
      TRect sr{inner.Left, r.Top, inner.Right - p.TextPadding, r.Bottom};
      p.ShortCutFont->DrawTextRect(DIB, vcl::ShortCutToText(item->ShortCut()), 188, tc, 1 | 24 | 32768, sr);
    }
  }
  if (ShowGutter && info.Kind == 0) {
    int k = -1;
    const int image = item->ImageIndex();
    // The first case that fits wins. An ImageIndex of 0 or more gives code 12, whose character is
    // the low word. A negative one may name a table entry in its low word: FFFF0003 hex gives code
    // 3 if the item has no check mark.
    if (flags.Contains(qmfDraggable))
      k = 3;
    else if (image >= 0)
      k = 12;
    else if (item->Checked() || item->AutoCheck)
      k = item->RadioItem() ? 9 : 1;
    else if ((static_cast<unsigned>(image) & 0xFFFF) != 0xFFFF)
      k = std::min<int>(static_cast<unsigned>(image) & 0xFFFF, 12);
    if (item->RadioItem() && k == 1) k = 9;
    int opacity = 256;
    bool draw = k >= 0;
    // An unchecked mark and the ring of a radio item are drawn faintly, at 72 of 256, and left out
    // for a disabled item. The dot of a checked radio item is laid over the ring further down at
    // full strength.
    if (draw && (((k == 1 || k == 2) && !item->Checked()) || k == 9)) {
      if (!item->Enabled()) draw = false;
      if (k == 1) k = 2;
      opacity = 72;
    }
    if (draw) {
      // The gutter slides in from the left with the wave: at scale 1 it starts 2 pixels out, as
      // 1.5 rounds to the even 2.
      const int shift = RoundEven(1.5 * s * std::sqrt(OpenWave));
      TRect gr{r.Left - shift, r.Top, r.Left + (ShowGutter ? p.GutterWidth : 0) - shift, r.Bottom};
      if (k == 12) {
        const wchar_t c = static_cast<wchar_t>(static_cast<unsigned>(image) & 0xFFFF);
        const int o = item->AutoCheck && !item->Checked() ? 112 : 256;
        p.SmallGlyphFont->DrawTextRect(DIB, String(1, c), o, tc, 2 | 24 | 32768, gr);
      } else {
        p.GlyphFont->DrawTextRect(DIB, String(1, kGutterGlyphs[k]), opacity, tc, 2 | 24 | 32768, gr);
        if (k == 9 && item->Checked()) {
          TRect dot = gr;
          p.GlyphFont->DrawTextRect(DIB, String(1, L'l'), 256, tc, 2 | 24 | 32768, dot);
        }
      }
    }
  }
  if (ShowArrows && HasChildren(item) && info.Kind == 0) {
    // While ArrowAnim runs from 1 to 0 the arrow moves 3 pixels to the right, at scale 1, and
    // back: the distance is 3 at 1, 0 at 0.5 and 3 again at rest.
    const int left = inner.Right - RoundEven(std::abs(info.ArrowAnim * 6 - 3) * s);
    TRect ar{left, r.Top, r.Right, r.Bottom};
    p.GlyphFont->DrawTextRect(DIB, String(1, L'a'), 256, tc, 24 | 32768, ar);
  }
}

TPoint TQuickPopupMenuWindow::RenderItem(TMenuItem* Item, TDIB& Target) {
  const int i = IndexOf(Item);
  if (i < 0) return {};
  const TRect r = ItemWindowRect(i);
  // As large as the window because PaintItem works in window coordinates; the clip keeps the
  // drawing to the item, which is then copied to the origin of Target. For an item not shown here
  // Target is left untouched.
  TDIB whole(std::max(1, Width()), std::max(1, Height()), 32);
  whole.FillRect({0, 0, Width(), Height()}, Pixel(Prop->BackColor));
  whole.SetClipRect(r);
  PaintItem(whole, i);
  whole.ResetClip();
  Target.SetSize(std::max(1, r.Width()), std::max(1, r.Height()), 32);
  whole.DrawOn(Target, 0, 0, r);
  return ClientToScreen(r.TopLeft());
}

}  // namespace vantor

// Popup menus drawn by the toolkit.
//
// TQuickPopupMenu keeps the framework's menu model (a TPopupMenu with a tree of
// TMenuItems: captions, shortcuts, checks, radio groups, default items, OnClick and
// OnPopup) but never makes a system menu: Popup opens TQuickPopupMenuWindows, one per
// open level, and runs its own modal message loop until the menu closes. The loop
// hands keys and mouse input to the topmost window, dispatches everything else, and
// ends on every way out (an executed item, Escape, Alt, a click outside, the
// application losing activation, WM_CLOSE or WM_QUIT, which is posted again so that
// the host's loop still sees it). Executed items post their command to the framework's
// popup-list window, so OnClick handlers run after Popup has returned; a handler may
// free items, the menu, or open another menu.
//
// TQuickMenuProp is a menu's look (fonts, colours, sizes). DefaultMenuProp() is the
// process-wide template; every menu window copies it (or its parent window's copy).
//
// Everything runs on the user-interface thread; at most one menu tracks at a time.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/QuickFont.h"
#include "toolkit/GlassForm.h"
#include "toolkit/Numb.h"
#include "vcl/Touch.h"
#include "vcl/Menus.h"

namespace vantor {

class TQuickPopupMenu;
class TQuickPopupMenuWindow;
class TQuickTimer;

// ---- Items ----
enum TQuickMenuItemFlag : uint8_t {
  qmfNormalCaption,     // "-" is text, no accelerator matching, no prefix processing
  qmfStartEllipsis,     // a titled separator that asks for no width
  qmfEndEllipsis,       // the same, its title ends in an ellipsis when cut
  qmfClickIfInvisible,  // reachable for shortcuts while it or a parent is hidden or disabled
  qmfNoAnim,            // no fade-out flash when executed
  qmfHideIfChild,       // shown in the first-level window only
  qmfDraggable,         // can be dragged out of the menu
  qmfNoClick,           // clicking or Enter does nothing
  qmfNoClose,           // executed by the right button, touch or pen, the menu stays open
};
using TQuickMenuItemFlags = vcl::TSet<TQuickMenuItemFlag>;
extern const vcl::TEnumInfo QuickMenuItemFlagInfo;

class TQuickMenuItem : public vcl::TMenuItem {
  VCL_DECLARE_CLASS(TQuickMenuItem, vcl::TMenuItem)
 public:
  explicit TQuickMenuItem(vcl::TComponent* AOwner);

  TQuickMenuItemFlags Flags() const { return flags_; }
  void SetFlags(TQuickMenuItemFlags Value);

  // An already checked radio item does nothing.
  void Click() override;
  bool IsLine() const override;
  // No system menu is ever made for toolkit items.
  HMENU GetHandle() override { return nullptr; }
  void RebuildHandle() override {}
  void VerifyGroupIndex(int, uint8_t) override {}

 private:
  TQuickMenuItemFlags flags_;
};

// The flags of any item (empty for the framework's own items).
TQuickMenuItemFlags ItemFlags(const vcl::TMenuItem* Item);

// ---- Appearance ----
class TQuickMenuProp : public vcl::TObject {
 public:
  // With the defaults of the popup metrics (ResetToDefaults).
  TQuickMenuProp();
  ~TQuickMenuProp() override;
  TQuickMenuProp(const TQuickMenuProp&) = delete;
  TQuickMenuProp& operator=(const TQuickMenuProp&) = delete;

  // Fonts and every other field.
  void Assign(const TQuickMenuProp& Source);
  // The sizes (and font heights) for the scale S.
  void ApplyScale(float S);
  // Fonts, colours and sizes from the popup metrics.
  void ResetToDefaults();
  // Style 0: black lines, a dark title text; style 1: lines and disabled text mixed
  // from the selection.
  void SetScheme(vcl::TColor Back, vcl::TColor Select, int Style);
  // The default scheme's lightness with the hue of Color at saturation at most 0.3.
  void TintMenu(vcl::TColor Color);
  // A scheme around a base colour (menus that buttons own).
  void SetSchemeFromColor(vcl::TColor Base, vcl::TColor Text);
  // Moves the text colours towards their backgrounds by Amount / 256.
  void FadeColors(int Amount);

  TQuickFont* ItemFont;
  TQuickFont* DefaultItemFont;
  TQuickFont* TitleFont;
  TQuickFont* ShortCutFont;
  TQuickFont* GlyphFont;
  TQuickFont* SmallGlyphFont;
  vcl::TColor FrameColor = 0, BackColor = 0, TextColor = 0, SelectColor = 0, SelectTextColor = 0,
              DisabledTextColor = 0, LineColor = 0, TitleTextColor = 0, FaintColor = 0;
  uint8_t Alpha = 255;
  uint8_t AlphaStep = 40;
  bool OpenLeft = false;
  float Scale = 1;  // s; f = max(s, 1)
  TRect ShadowMargins;
  int MinWidth = 0;
  int ItemHeight = 0;
  int TextPadding = 0;
  int BorderWidth = 2;
  int BreakGap = 1;
  int GutterWidth = 16;
  int NoGutterMargin = 3;
  int ArrowWidth = 16;
  int NoArrowMargin = 8;
  int ImageWidth = 0;
  int ImageOffset = 8;
  int TitleIndent = 3;
  int TitleHeight = 0;
  int LineThickness = 1;
  int LineMargin = 3;
  int ShortCutGap = 22;

  float F() const { return Scale > 1 ? Scale : 1.0f; }
};

// The process-wide template (made on first use, with the display metrics).
TQuickMenuProp* DefaultMenuProp();

// Colour arithmetic of the schemes (TColor: red in the low byte).
vcl::TColor MenuMix(vcl::TColor A, vcl::TColor B, int K);  // B + (A - B) K / 256
vcl::TColor MenuAdd(vcl::TColor A, int N);                 // N added to each channel, clamped
void ColorToHSL(vcl::TColor C, double& H, double& S, double& L);  // each 0..1
vcl::TColor HSLToColor(double H, double S, double L);

// 0 opaque menus, 1 translucent without composition timing, 2 translucent with
// desktop composition.
int MenuTransparencyMode();
// Whether desktop composition is on: 1 on, 0 off, -1 when the query is missing (tests
// replace it; the mode is computed again by UpdateMenuTransparencyMode).
extern int (*MenuCompositionQuery)();
void UpdateMenuTransparencyMode();

// ---- Menus ----
enum TQuickPopupOption : uint8_t {
  poHideGutter, poHideSubArrows, poMultiAlphaBlend, poSingleColumn, poScrollOnMouseWheel, poClickAnyOutside,
  poEatClicks,
};
using TQuickPopupOptions = vcl::TSet<TQuickPopupOption>;
extern const vcl::TEnumInfo QuickPopupOptionInfo;

using TQuickMenuWindowEvent = vcl::TEvent<void(vcl::TObject* Sender, vcl::TObject* Window)>;
using TQuickMenuSelectEvent = vcl::TEvent<void(vcl::TObject* Sender, vcl::TObject* Item)>;

// How an item was executed.
enum TMenuInput : uint8_t { miKey, miLeftButton, miRightButton, miTouch, miPen, miTimer };

class TQuickPopupMenu : public vcl::TPopupMenu {
  VCL_DECLARE_CLASS(TQuickPopupMenu, vcl::TPopupMenu)
 public:
  explicit TQuickPopupMenu(vcl::TComponent* AOwner);
  ~TQuickPopupMenu() override;

  // Opens the menu at the screen point and returns when it has closed.
  void Popup(int X, int Y) override;
  // The same for the children of Item (nullptr: Items), setting PopupComponent when
  // Component is given.
  void PopupItem(int X, int Y, vcl::TMenuItem* Item, vcl::TComponent* Component);
  // Closes Window and every deeper one; nullptr closes the whole menu.
  void CloseWindow(TQuickPopupMenuWindow* Window);
  // Drives the open menu with the host's navigation codes: 1 when the code was used.
  int NavigateByCommand(int Code, int Value);
  HMENU Handle() override { return nullptr; }
  void DoPopup(vcl::TObject* Sender) override;

  TQuickPopupOptions Options() const { return options_; }
  void SetOptions(TQuickPopupOptions Value);

  TQuickMenuWindowEvent OnOpenWindow, OnCloseWindow;
  TQuickMenuSelectEvent OnSelectItem;
  vcl::TNotifyEvent OnCloseMenu;

  std::vector<TQuickPopupMenuWindow*> OpenWindows;  // first level first
  vcl::TMenuItem* RootItem = nullptr;
  TQuickPopupMenuWindow* HotWindow = nullptr;
  TQuickTimer* HoverTimer = nullptr;
  bool Tracking = false;
  int PressedInside = 0;  // 1 left, 2 right
  TPoint PopupCursor;
  bool IgnoreRelease = false;
  int ColumnWidth = 0;
  int PopupDirection = 0;  // 3 left of the point, 4 above it
  std::unique_ptr<TDIB> DragImage;
  TPoint DragOffset;
  TQuickPopupMenuWindow* DragSourceWindow = nullptr;
  bool DragStarted = false;
  // The look windows of this menu copy instead of DefaultMenuProp() (nullptr: the
  // default); buttons that colour their menus set it.
  TQuickMenuProp* CustomProp = nullptr;

  // ---- used by the windows and the loop ----
  TQuickPopupMenuWindow* TopWindow() const { return OpenWindows.empty() ? nullptr : OpenWindows.back(); }
  // Executes Item of Window (keys, mouse, timer, drag).
  void ExecuteItem(TQuickPopupMenuWindow* Window, vcl::TMenuItem* Item, TMenuInput Input, bool DoubleClick);
  // Opens the submenu of Item (a child of Window's root) unless it is open.
  void OpenSubmenu(TQuickPopupMenuWindow* Window, vcl::TMenuItem* Item);
  void SetHotWindow(TQuickPopupMenuWindow* Window);
  // Recomputes every window's opacity.
  void UpdateAlphas();
  void HandleKey(UINT Message, WPARAM Key);
  // False when the message was not for the menu and should be dispatched.
  bool HandleMouse(MSG& Msg);
  // Asks the loop to close the whole menu at its next turn (hooks, notifications).
  void RequestClose();
  void RestartHoverTimer(vcl::TMenuItem* Item, int Interval);
  void StopHoverTimer();

  // A watch on the stack: its menu becomes nullptr when the menu is freed.
  struct TAlive;

 protected:
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;
  void MenuChanged(vcl::TMenuItem* Source, bool Rebuild) override;

 private:
  friend class TQuickPopupMenuWindow;
  TQuickPopupMenuWindow* OpenWindow(vcl::TMenuItem* Root, int X, int Y, int Level, int Alignment,
                                    TQuickPopupMenuWindow* Parent, vcl::TMenuItem* ParentItem);
  void RunLoop();
  void EndTracking();
  void HoverTick(vcl::TObject* Sender);
  void ClickOutside(const MSG& Msg, TPoint Screen);
  void ApplyHighVisibilityHints(vcl::TMenuItem* Item);
  bool WindowOpen(const TQuickPopupMenuWindow* W) const;

  TQuickPopupOptions options_{poMultiAlphaBlend, poScrollOnMouseWheel};
  vcl::TMenuItem* hoverItem_ = nullptr;
  TQuickPopupMenuWindow* hoverWindow_ = nullptr;
  bool hoverForChildren_ = false;
  bool closeRequested_ = false;
  bool dragPending_ = false;
  TPoint dragPoint_;
  HWND activeBefore_ = nullptr;
  TPoint lastMouse_{-100000, -100000};
  TAlive* alive_ = nullptr;
};

// The menu whose loop runs, or nullptr.
TQuickPopupMenu* ActivePopupMenu();
// Closes the active menu; answers whether there was one.
bool CloseActiveMenu();
bool IsMenuActive();
// The active menu's NavigateByCommand, 0 when no toolkit menu is open (the plugin's
// navigation request).
int NavigateByCommand(int Code, int Value);

// The work area menu windows are laid out in for a screen point (tests replace it).
extern TRect (*MenuWorkArea)(TPoint ScreenPoint);

// ---- Windows ----
struct TMenuInfo {
  TRect ItemRect;  // content coordinates, before horizontal scrolling
  int32_t Column = 0;
  float ArrowAnim = 0;
  float Highlight = 0;
  uint16_t Flags = 0;
  uint8_t Selectable = 0;
  uint8_t Kind = 0;  // 0 normal, 1 separator line, 2 titled separator
};

struct TColumnInfo {
  int32_t FirstIndex = 0;
  int32_t Width = 0;
  int32_t Gap = 0;
};

class TQuickPopupMenuWindow : public TBaseGlassForm {
  VCL_DECLARE_CLASS(TQuickPopupMenuWindow, TBaseGlassForm)
 public:
  explicit TQuickPopupMenuWindow(vcl::TComponent* AOwner);
  ~TQuickPopupMenuWindow() override;

  TQuickPopupMenu* Menu = nullptr;
  vcl::TMenuItem* RootItem = nullptr;
  int Level = 0;
  TQuickMenuProp* Prop;
  std::vector<TMenuInfo> Infos;
  std::vector<TColumnInfo> Columns;
  int ColumnCount = 0;
  vcl::TMenuItem* Highlighted = nullptr;
  vcl::TMenuItem* OpenChild = nullptr;
  int ScrollOffset = 0;
  bool ShowGutter = true, ShowArrows = true;
  std::vector<vcl::TMenuItem*> AnimatedItems;
  float HighlightDecay = 0, FadeDecay = 0, WaveDecay = 0;
  float OpenWave = 0;
  float AlphaNow = 255, AlphaTarget = 255;
  std::unique_ptr<TDIB> FlashImage;
  TRect FlashRect;
  float FlashAlphaScale = 0;
  double FlashElapsed = 0;
  TPoint PopupPoint;  // the screen point the menu opened at (work area lookup)

  // ---- scrolling (the horizontal bar below the columns) ----
  TNumBar* ScrollBar = nullptr;  // from the window's form file
  bool ScrollBarVisible = false;
  int ScrollBarHeight = 17;
  int ScrollRange = 0;       // content width minus window width
  int ScrollLineSize = 50;
  int ContentWidth = 0;
  TPoint PanStart;
  // Scrolls to Value (0..ScrollRange) through the bar, at once.
  void SetScrollOffset(int Value);
  // Moves the content to Value (the bar's change handler and SetScrollOffset).
  void ScrollTo(int Value);
  void ScrollBarChange(vcl::TObject* Sender);
  void ScrollBarSetKnobWidth(vcl::TObject* Sender, int& KnobWidth);
  void FormGesture(vcl::TObject* Sender, const vcl::TGestureEventInfo& EventInfo, bool& Handled);

  void Layout(int X, int Y, int Alignment);
  void SelectItem(vcl::TMenuItem* Item, bool ScrollIntoView, bool MakeHot);
  void InvalidateItem(vcl::TMenuItem* Item);
  // The index of the child item at a point of the window, or -1.
  int ItemAt(int X, int Y) const;
  bool StartItemAnim(vcl::TMenuItem* Item);
  // Registers the window's animation tick with the shared timer.
  void StartTicks();
  // The fade-out copy of an executed item (only with desktop composition).
  void Flash(vcl::TMenuItem* Item);
  void SetAlphaAnimated(uint8_t A);
  // One item painted into Target (resized to the item) on the background colour; the
  // answer is its screen position.
  TPoint RenderItem(vcl::TMenuItem* Item, TDIB& Target);
  // The whole window's picture, as it paints itself.
  void PaintContent(TDIB& DIB);

  int IndexOf(const vcl::TMenuItem* Item) const;
  vcl::TMenuItem* ItemOf(int Index) const;
  bool IsSelectable(int Index) const { return Index >= 0 && Index < static_cast<int>(Infos.size()) && Infos[Index].Selectable; }
  // The item's rectangle in window coordinates (scrolled).
  TRect ItemWindowRect(int Index) const;
  // The keyboard moves of the window: Delta steps through the selectable items.
  int StepIndex(int From, int Delta) const;
  int NeighbourColumnItem(int From, int Direction) const;
  // The tree under the window changed: lay the items out again where they are.
  void Relayout();
  bool SingleColumn() const { return ColumnCount <= 1; }

  void Paint() override;

 protected:
  void CreateParams(vcl::TCreateParams& Params) override;
  void Dispatch(vcl::TMessage& Message) override;
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;
  void Loaded() override;

 private:
  static void __stdcall AnimTick(void* Data);
  void Tick();
  void MeasureItem(int Index, int& W, int& H);
  void PaintItem(TDIB& DIB, int Index);
  TRect ContentRect() const;
  int layoutX_ = 0, layoutY_ = 0, layoutAlign_ = 0;
  bool animating_ = false;
  bool inLayout_ = false;
  String lastHint_;
};

}  // namespace vantor

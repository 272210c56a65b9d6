// Menus: TMenuItem trees, TMenu (a root item and its commands) and TPopupMenu.
//
// An item owns its sub-items' places in the tree (Add, Insert, Delete, Remove); the
// items themselves are components owned like any other (a menu read from a form file
// owns nothing: the form does), or have no owner at all. An item freed frees its
// sub-items, owned or not, and a menu freed frees its whole tree; an item freed by any
// other means (its owner, by hand) leaves its parent item and its owner's list, so
// nothing is freed twice. Every item
// has a command number unique in the process; a menu finds an item by it
// (FindItem / DispatchCommand), which is how the popup list window turns a posted
// command into the item's Click. Radio items of one GroupIndex under one parent are
// exclusive: checking one unchecks the others. AutoCheck items toggle Checked before
// OnClick runs.
//
// TPopupMenu::Popup fires OnPopup (DoPopup) and shows the system's popup menu; the
// toolkit's menus override Popup and draw their own.
#pragma once

#include <windows.h>

#include <vector>

#include "vcl/Canvas.h"
#include "vcl/Component.h"
#include "vcl/ControlTypes.h"

namespace vcl {

class TMenu;

using TShortCut = uint16_t;
inline constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0;
TShortCut ShortCut(uint16_t Key, TShiftState Shift);
void ShortCutToKey(TShortCut s, uint16_t& Key, TShiftState& Shift);
String ShortCutToText(TShortCut s);  // "Ctrl+Shift+R", "" for none
TShortCut TextToShortCut(const String& text);

enum TMenuBreak { mbNone, mbBreak, mbBarBreak };
enum TMenuAutoFlag { maAutomatic, maManual, maParent };
enum TPopupAlignment { paLeft, paRight, paCenter };
enum TTrackButton { tbRightButton, tbLeftButton };
enum TOwnerDrawStateMember { odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odHotLight, odInactive, odNoAccel, odNoFocusRect };
using TOwnerDrawState = TSet<TOwnerDrawStateMember>;
extern const TEnumInfo MenuBreakInfo;
extern const TEnumInfo MenuAutoFlagInfo;
extern const TEnumInfo PopupAlignmentInfo;
extern const TEnumInfo TrackButtonInfo;

using TMenuMeasureItemEvent = TEvent<void(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height)>;
using TMenuDrawItemEvent = TEvent<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, bool Selected)>;
using TAdvancedMenuDrawItemEvent = TEvent<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, TOwnerDrawState State)>;

class TMenuItem : public TComponent {
  VCL_DECLARE_CLASS(TMenuItem, TComponent)
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  const String& Caption() const { return caption_; }
  void SetCaption(const String& v);
  bool Checked() const { return checked_; }
  void SetChecked(bool v);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  bool Default() const { return default_; }
  void SetDefault(bool v);
  bool RadioItem() const { return radio_; }
  void SetRadioItem(bool v);
  uint8_t GroupIndex() const { return group_; }
  void SetGroupIndex(uint8_t v);
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut v);
  TMenuBreak Break() const { return break_; }
  void SetBreak(TMenuBreak v);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v);
  TMenuAutoFlag AutoHotkeys() const { return autoHotkeys_; }
  void SetAutoHotkeys(TMenuAutoFlag v) { autoHotkeys_ = v; }
  TMenuAutoFlag AutoLineReduction() const { return autoLineReduction_; }
  void SetAutoLineReduction(TMenuAutoFlag v) { autoLineReduction_ = v; }
  bool AutoCheck = false;
  String Hint;
  int HelpContext = 0;

  TNotifyEvent OnClick;
  TMenuMeasureItemEvent OnMeasureItem;
  TMenuDrawItemEvent OnDrawItem;
  TAdvancedMenuDrawItemEvent OnAdvancedDrawItem;

  // ---- the tree ----
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int index) const;  // raises EMenuError out of range
  TMenuItem* operator[](int index) const { return Items(index); }
  void Add(TMenuItem* item);
  void Insert(int index, TMenuItem* item);
  void Delete(int index);  // frees the item
  void Remove(TMenuItem* item);  // takes it out of the tree, does not free it
  void Clear();  // frees every sub-item
  int IndexOf(const TMenuItem* item) const;
  TMenuItem* Find(const String& caption) const;  // ignoring "&"
  int MenuIndex() const;
  void SetMenuIndex(int index);
  TMenuItem* Parent() const { return parent_; }
  TMenu* GetParentMenu() const;
  virtual bool IsLine() const { return caption_ == L"-"; }
  uint16_t Command() const { return command_; }
  // The caption's accelerator character ("&Reset" has 'R'), 0 when none.
  wchar_t AcceleratorChar() const;

  virtual void Click();
  virtual HMENU GetHandle();
  virtual void RebuildHandle();
  virtual void MenuChanged(bool Rebuild);
  virtual void VerifyGroupIndex(int Position, uint8_t Value);

  // ---- component ----
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;
  void SetChildOrder(TComponent* Child, int Order) override;

 private:
  friend class TMenu;
  void TurnSiblingsOff();
  void DestroySystemMenu();
  String caption_;
  bool checked_ = false, enabled_ = true, visible_ = true, default_ = false, radio_ = false;
  uint8_t group_ = 0;
  TShortCut shortCut_ = 0;
  TMenuBreak break_ = mbNone;
  int imageIndex_ = -1;
  TMenuAutoFlag autoHotkeys_ = maParent, autoLineReduction_ = maParent;
  uint16_t command_ = 0;
  TMenuItem* parent_ = nullptr;
  TMenu* menu_ = nullptr;  // set on a menu's root item
  std::vector<TMenuItem*> items_;
  HMENU handle_ = nullptr;
};

using TMenuChangeEvent = TEvent<void(TObject* Sender, TMenuItem* Source, bool Rebuild)>;

class TMenu : public TComponent {
  VCL_DECLARE_CLASS(TMenu, TComponent)
 public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;

  TMenuItem* Items() const { return items_; }
  TMenuAutoFlag AutoHotkeys() const { return autoHotkeys_; }
  void SetAutoHotkeys(TMenuAutoFlag v) { autoHotkeys_ = v; }
  TMenuAutoFlag AutoLineReduction() const { return autoLineReduction_; }
  void SetAutoLineReduction(TMenuAutoFlag v) { autoLineReduction_ = v; }
  TMenuChangeEvent OnChange;

  TMenuItem* FindItem(uint16_t Command) const;
  // Runs the Click of the item with that command; false when the menu has none.
  bool DispatchCommand(uint16_t Command);
  virtual HMENU Handle() { return items_->GetHandle(); }

  void GetChildren(TGetChildProc Proc, TComponent* Root) override;
  void SetChildOrder(TComponent* Child, int Order) override;

 protected:
  friend class TMenuItem;
  virtual void MenuChanged(TMenuItem* Source, bool Rebuild);

 private:
  TMenuItem* items_;
  TMenuAutoFlag autoHotkeys_ = maAutomatic, autoLineReduction_ = maAutomatic;
};

class TPopupMenu : public TMenu {
  VCL_DECLARE_CLASS(TPopupMenu, TMenu)
 public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;

  virtual void Popup(int X, int Y);
  TComponent* PopupComponent = nullptr;
  TPoint PopupPoint;
  TPopupAlignment Alignment = paLeft;
  TTrackButton TrackButton = tbRightButton;
  bool AutoPopup = true;
  TNotifyEvent OnPopup;
  TNotifyEvent OnClose;
  virtual void DoPopup(TObject* Sender);
  HMENU Handle() override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void SetPopupComponentRef(TComponent* c);
  HMENU popupHandle_ = nullptr;
};

// The hidden window that receives the commands of popup menus and runs the items'
// Click when they arrive.
HWND PopupListWindow();
// Shows a system popup menu; tests replace it (the real one blocks until the user
// chooses). Returns the chosen command or 0.
using TTrackPopupMenuProc = UINT (*)(HMENU menu, UINT flags, int x, int y, HWND owner);
void SetTrackPopupMenuProc(TTrackPopupMenuProc p);

}  // namespace vcl

/*
 * Keeps menus as trees of items in memory and builds system popup menus from them only when a
 * handle is asked for. A setter such as SetCaption drops the built handles from the item up to the
 * root and reports the change to the menu there. Popup shows the menu, gets back a command number
 * and posts it to one hidden window, whose procedure asks the live menus until one holds that item
 * and clicks it. The command numbers in use and the list of live menus are process-wide and
 * unlocked, so menus belong on one thread. Shortcuts are packed into 16 bits and converted to and
 * from text.
 */
#include "vcl/Menus.h"

#include <algorithm>
#include <set>

#include "vcl/Consts.h"
#include "vcl/Controls.h"

namespace vcl {

VCL_DEFINE_CLASS(TMenuItem)
VCL_DEFINE_ABSTRACT_CLASS(TMenu)
VCL_DEFINE_CLASS(TPopupMenu)

namespace {
// The names in these tables stand in the order of their enumerators in Menus.h, so a name's
// position equals its value. An enumerator added there needs its name here at the same place.
constexpr const char* kBreakNames[] = {"mbNone", "mbBreak", "mbBarBreak"};
constexpr const char* kAutoFlagNames[] = {"maAutomatic", "maManual", "maParent"};
constexpr const char* kAlignmentNames[] = {"paLeft", "paRight", "paCenter"};
constexpr const char* kTrackButtonNames[] = {"tbRightButton", "tbLeftButton"};

// Created on first use, so an item constructed during static initialisation already finds the set.
std::set<uint16_t>& UsedCommands() {
  static std::set<uint16_t> used;
  return used;
}

// Hands out numbers from 1 to 0xFFFF, going on from the last one given. A number released by a
// freed item therefore comes back only after the counter has gone round. Returns 0 when all are
// taken.
uint16_t NewCommand() {
  static uint16_t next = 0;
  auto& used = UsedCommands();
  for (int tries = 0; tries < 0xFFFF; ++tries) {
    // After 0xFFFF the 16-bit counter wraps to 0, which is skipped because Popup reads 0 as
    // nothing chosen.
    if (++next == 0) next = 1;
    if (used.insert(next).second) return next;
  }
  return 0;
}

std::vector<TMenu*>& LiveMenus() {
  static std::vector<TMenu*> menus;
  return menus;
}

UINT DefaultTrackPopupMenu(HMENU menu, UINT flags, int x, int y, HWND owner) {
  // With TPM_RETURNCMD the call returns the chosen command instead of a plain success flag, and
  // the system sends no WM_COMMAND of its own. Popup posts that message itself.
  return static_cast<UINT>(TrackPopupMenu(menu, flags | TPM_RETURNCMD, x, y, 0, owner, nullptr));
}
TTrackPopupMenuProc gTrackPopupMenu = &DefaultTrackPopupMenu;

LRESULT CALLBACK PopupListProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // A zero high word marks a command from a menu; the low word is the item's number.
  if (msg == WM_COMMAND && HIWORD(w) == 0) {
    try {
      // Walks a copy, because a click handler may create or free menus and so change the live
      // list. The walk ends at the first menu that has the item.
      for (TMenu* m : std::vector<TMenu*>(LiveMenus()))
        if (m->DispatchCommand(LOWORD(w))) return 0;
    } catch (const std::exception& e) {
      // Exceptions from click handlers end here, since they must not pass through the system code
      // that called this window procedure.
      HandleWindowException(e);
    }
    return 0;
  }
  return DefWindowProcW(h, msg, w, l);
}

}  // namespace

const TEnumInfo MenuBreakInfo{"TMenuBreak", kBreakNames};
const TEnumInfo MenuAutoFlagInfo{"TMenuAutoFlag", kAutoFlagNames};
const TEnumInfo PopupAlignmentInfo{"TPopupAlignment", kAlignmentNames};
const TEnumInfo TrackButtonInfo{"TTrackButton", kTrackButtonNames};

// Passing null brings back the real system call.
void SetTrackPopupMenuProc(TTrackPopupMenuProc p) { gTrackPopupMenu = p ? p : &DefaultTrackPopupMenu; }

HWND PopupListWindow() {
  // The window is made once, by the first call, and belongs to the calling thread. That thread
  // must run a message loop for the posted commands to arrive.
  static HWND window = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &PopupListProc;
    wc.hInstance = FrameworkInstance();
    wc.lpszClassName = L"VantorPopupList";
    RegisterClassW(&wc);
    return CreateWindowExW(WS_EX_TOOLWINDOW, L"VantorPopupList", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           FrameworkInstance(), nullptr);
  }();
  return window;
}

// ---- shortcuts -----------------------------------------------------------------------------

TShortCut ShortCut(uint16_t Key, TShiftState Shift) {
  // The key has to fit the low byte, as the high bits hold the modifiers. 'R' (0x52) with Ctrl and
  // Shift gives 0x52 + 0x4000 + 0x2000 = 0x6052; a larger key gives 0, no shortcut.
  if (Key & 0xFF00) return 0;
  TShortCut s = Key;
  if (Shift.Contains(ssShift)) s |= scShift;
  if (Shift.Contains(ssCtrl)) s |= scCtrl;
  if (Shift.Contains(ssAlt)) s |= scAlt;
  return s;
}

// Undoes ShortCut: 0x6052 gives key 0x52 with ssShift and ssCtrl. Whatever Shift held before is
// discarded.
void ShortCutToKey(TShortCut s, uint16_t& Key, TShiftState& Shift) {
  Key = s & 0xFF;
  Shift = {};
  if (s & scShift) Shift.Include(ssShift);
  if (s & scCtrl) Shift.Include(ssCtrl);
  if (s & scAlt) Shift.Include(ssAlt);
}

namespace {
// An empty result means the key has no name, which both text conversions below rely on.
String KeyName(uint16_t key) {
  // Virtual key codes of digits and letters equal their upper-case characters, so the code itself
  // is the name.
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return String(1, static_cast<wchar_t>(key));
  if (key >= VK_F1 && key <= VK_F24) return L"F" + IntToStr(key - VK_F1 + 1);
  switch (key) {
    case VK_BACK: return L"BkSp";
    case VK_TAB: return L"Tab";
    case VK_RETURN: return L"Enter";
    case VK_ESCAPE: return L"Esc";
    case VK_SPACE: return L"Space";
    case VK_PRIOR: return L"PgUp";
    case VK_NEXT: return L"PgDn";
    case VK_END: return L"End";
    case VK_HOME: return L"Home";
    case VK_LEFT: return L"Left";
    case VK_UP: return L"Up";
    case VK_RIGHT: return L"Right";
    case VK_DOWN: return L"Down";
    case VK_INSERT: return L"Ins";
    case VK_DELETE: return L"Del";
  }
  return {};
}
}  // namespace

String ShortCutToText(TShortCut s) {
  String name = KeyName(s & 0xFF);
  // A key without a name gives an empty text even when modifiers are set, so a lone "Ctrl+" is
  // never shown.
  if (name.empty()) return {};
  String out;
  if (s & scCtrl) out += L"Ctrl+";
  if (s & scShift) out += L"Shift+";
  if (s & scAlt) out += L"Alt+";
  return out + name;
}

// Strips modifier prefixes in whatever order they come, then looks for the key whose name is left.
// "Ctrl+Shift+R" collects 0x6000, leaves "R", matches key 0x52 and returns 0x6052. Text that names
// no known key returns 0, even after valid modifiers.
TShortCut TextToShortCut(const String& text) {
  TShortCut mods = 0;
  String rest = text;
  for (;;) {
    if (rest.rfind(L"Ctrl+", 0) == 0) {
      mods |= scCtrl;
      rest.erase(0, 5);
    } else if (rest.rfind(L"Shift+", 0) == 0) {
      mods |= scShift;
      rest.erase(0, 6);
    } else if (rest.rfind(L"Alt+", 0) == 0) {
      mods |= scAlt;
      rest.erase(0, 4);
    } else {
      break;
    }
  }
  // Searching through KeyName keeps both directions on one table, so a key named there can be read
  // back without a change here. Unnamed keys are skipped, or an empty rest would match the first
  // of them.
  for (int k = 1; k < 256; ++k)
    if (!KeyName(static_cast<uint16_t>(k)).empty() && SameText(KeyName(static_cast<uint16_t>(k)), rest))
      return static_cast<TShortCut>(k | mods);
  return 0;
}

// ---- TMenuItem -----------------------------------------------------------------------------

void TMenuItem::DeclareProperties(TClassDecl<TMenuItem>& d) {
  // Each Default here repeats the member's initial value in Menus.h, so change the two together.
  // AutoCheck, HelpContext and Hint are bound straight to their fields, and setting them raises no
  // MenuChanged.
  d.Bool<&TMenuItem::AutoCheck, &TMenuItem::AutoCheck>("AutoCheck").Default(false);
  d.Enum<&TMenuItem::AutoHotkeys, &TMenuItem::SetAutoHotkeys>("AutoHotkeys", MenuAutoFlagInfo).Default(maParent);
  d.Enum<&TMenuItem::AutoLineReduction, &TMenuItem::SetAutoLineReduction>("AutoLineReduction", MenuAutoFlagInfo)
      .Default(maParent);
  d.Enum<&TMenuItem::Break, &TMenuItem::SetBreak>("Break", MenuBreakInfo).Default(mbNone);
  d.Str<&TMenuItem::Caption, &TMenuItem::SetCaption>("Caption");
  d.Bool<&TMenuItem::Checked, &TMenuItem::SetChecked>("Checked").Default(false);
  d.Bool<&TMenuItem::Default, &TMenuItem::SetDefault>("Default").Default(false);
  d.Bool<&TMenuItem::Enabled, &TMenuItem::SetEnabled>("Enabled").Default(true);
  d.Int<&TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex>("GroupIndex").Default(0);
  d.Int<&TMenuItem::HelpContext, &TMenuItem::HelpContext>("HelpContext").Default(0);
  d.Str<&TMenuItem::Hint, &TMenuItem::Hint>("Hint");
  d.Int<&TMenuItem::ImageIndex, &TMenuItem::SetImageIndex>("ImageIndex").Default(-1);
  d.Bool<&TMenuItem::RadioItem, &TMenuItem::SetRadioItem>("RadioItem").Default(false);
  d.Int<&TMenuItem::ShortCut, &TMenuItem::SetShortCut>("ShortCut").Default(0);
  d.Bool<&TMenuItem::Visible, &TMenuItem::SetVisible>("Visible").Default(true);
  d.Event<&TMenuItem::OnClick>("OnClick");
  d.Event<&TMenuItem::OnMeasureItem>("OnMeasureItem");
  d.Event<&TMenuItem::OnDrawItem>("OnDrawItem");
  d.Event<&TMenuItem::OnAdvancedDrawItem>("OnAdvancedDrawItem");
}

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), command_(NewCommand()) {}

TMenuItem::~TMenuItem() {
  Destroying();
  // Leaves the parent first, while this item is still whole, because Remove notifies the parent
  // and its menu.
  if (parent_) parent_->Remove(this);
  while (!items_.empty()) {
    TMenuItem* i = items_.back();
    items_.pop_back();
    // With the parent cleared, the sub-item's destructor does not call Remove on this item, whose
    // list no longer holds it.
    i->parent_ = nullptr;
    TObject::Free(i);
  }
  DestroySystemMenu();
  UsedCommands().erase(command_);
}

TMenuItem* TMenuItem::Items(int index) const {
  if (index < 0 || index >= Count()) throw EMenuError(msg::MenuIndexError);
  return items_[static_cast<size_t>(index)];
}

// All checks come before the list is touched, so a refused item leaves the tree as it was. A null
// item is ignored, and an index equal to Count appends.
void TMenuItem::Insert(int index, TMenuItem* item) {
  if (!item) return;
  if (item->parent_) throw EMenuError(msg::MenuReinserted);
  if (index < 0 || index > Count()) throw EMenuError(msg::MenuIndexError);
  // Refuses this item itself or one of its ancestors. The loop that would result would never let
  // the climbs along parent_ end.
  for (TMenuItem* p = this; p; p = p->parent_)
    if (p == item) throw EMenuError(msg::MenuReinserted);
  VerifyGroupIndex(index, item->group_);
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
  MenuChanged(true);
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

// Raises EMenuError when the item is not a direct sub-item. The caller becomes responsible for an
// item that has no owner.
void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) throw EMenuError(msg::MenuNotFound);
  items_.erase(it);
  item->parent_ = nullptr;
  MenuChanged(true);
}

void TMenuItem::Delete(int index) {
  TMenuItem* i = Items(index);
  // Once removed, the item has no parent, so its destructor does not try to leave the tree a
  // second time.
  Remove(i);
  TObject::Free(i);
}

void TMenuItem::Clear() {
  while (!items_.empty()) Delete(Count() - 1);
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

// Searches the direct sub-items only and returns the first match, or null. Every "&" is dropped on
// both sides, so "Open" finds "&Open".
TMenuItem* TMenuItem::Find(const String& caption) const {
  auto strip = [](String s) {
    s.erase(std::remove(s.begin(), s.end(), L'&'), s.end());
    return s;
  };
  String want = strip(caption);
  for (TMenuItem* i : items_)
    if (SameText(strip(i->caption_), want)) return i;
  return nullptr;
}

int TMenuItem::MenuIndex() const { return parent_ ? parent_->IndexOf(this) : -1; }

void TMenuItem::SetMenuIndex(int index) {
  if (!parent_) return;
  TMenuItem* p = parent_;
  // The upper limit is the last position, not Count, because the item leaves the list before it
  // goes back in. Of three items, moving the first to 2 removes it, leaving two, and inserts at 2,
  // the end. The menu hears of two changes, one from Remove and one from Insert.
  index = std::clamp(index, 0, p->Count() - 1);
  if (index == MenuIndex()) return;
  p->Remove(this);
  p->Insert(index, this);
}

// Only a root item has menu_ set, so the climb must reach the top. The result is null for a tree
// outside a menu and while the menu is being destroyed.
TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* i = this;
  while (i->parent_) i = i->parent_;
  return i->menu_;
}

wchar_t TMenuItem::AcceleratorChar() const {
  for (size_t i = 0; i + 1 < caption_.size(); ++i)
    if (caption_[i] == L'&') {
      // A doubled "&&" is a literal ampersand, and both characters are skipped. In "A&&B&C" the
      // pair is passed over and 'C' is returned. A single "&" at the very end counts for nothing.
      if (caption_[i + 1] != L'&') return static_cast<wchar_t>(towupper(caption_[i + 1]));
      ++i;
    }
  return 0;
}

void TMenuItem::SetCaption(const String& v) {
  if (v == caption_) return;
  caption_ = v;
  MenuChanged(true);
}

void TMenuItem::SetChecked(bool v) {
  if (v == checked_) return;
  checked_ = v;
  // Only checking touches the siblings; unchecking a radio item may leave its group with none
  // checked.
  if (v && radio_) TurnSiblingsOff();
  MenuChanged(true);
}

void TMenuItem::TurnSiblingsOff() {
  if (!parent_) return;
  for (TMenuItem* s : parent_->items_)
    if (s != this && s->radio_ && s->group_ == group_ && s->checked_) {
      // Writes the field directly, as the sibling is only being cleared, and then sends the
      // sibling's own change notice. These notices go out before that of the item being checked.
      s->checked_ = false;
      s->MenuChanged(true);
    }
}

void TMenuItem::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  MenuChanged(true);
}

void TMenuItem::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  MenuChanged(true);
}

void TMenuItem::SetDefault(bool v) {
  if (v == default_) return;
  // One item per parent can be the default. The siblings are cleared without notices of their own;
  // the single MenuChanged below drops the parent's handle, which carries the state of them all.
  if (v && parent_)
    for (TMenuItem* s : parent_->items_) s->default_ = false;
  default_ = v;
  MenuChanged(true);
}

void TMenuItem::SetRadioItem(bool v) {
  if (v == radio_) return;
  radio_ = v;
  // A checked item that becomes a radio item takes over its group at once, so two checked ones do
  // not stand side by side.
  if (checked_ && v) TurnSiblingsOff();
  MenuChanged(true);
}

void TMenuItem::SetGroupIndex(uint8_t v) {
  if (v == group_) return;
  // Runs before the field changes, so an override that throws leaves the old group in place.
  if (parent_) parent_->VerifyGroupIndex(parent_->IndexOf(this), v);
  group_ = v;
  if (checked_ && radio_) TurnSiblingsOff();
  MenuChanged(true);
}

void TMenuItem::SetShortCut(TShortCut v) {
  if (v == shortCut_) return;
  shortCut_ = v;
  MenuChanged(true);
}

void TMenuItem::SetBreak(TMenuBreak v) {
  if (v == break_) return;
  break_ = v;
  MenuChanged(true);
}

void TMenuItem::SetImageIndex(int v) {
  if (v == imageIndex_) return;
  imageIndex_ = v;
  MenuChanged(true);
}

void TMenuItem::Click() {
  if (!enabled_) return;
  // A radio item stays checked when clicked again, while other items toggle. This comes before
  // OnClick, so the handler sees the new state.
  if (AutoCheck) SetChecked(radio_ ? true : !checked_);
  if (OnClick) OnClick(this);
}

void TMenuItem::VerifyGroupIndex(int Position, uint8_t Value) {
  // Items of a menu bar must be ordered by group; popup menus keep any order.
}

// A system menu holds copies of its items' text and state, so the ancestors' handles are dropped
// even when Rebuild is false. The item's own handle goes only when Rebuild is true. The owning
// menu, if there is one, is told last.
void TMenuItem::MenuChanged(bool Rebuild) {
  if (Rebuild) DestroySystemMenu();
  for (TMenuItem* p = parent_; p; p = p->parent_) p->DestroySystemMenu();
  if (TMenu* m = GetParentMenu()) m->MenuChanged(this, Rebuild);
}

void TMenuItem::DestroySystemMenu() {
  if (handle_) DestroyMenu(handle_);
  handle_ = nullptr;
}

void TMenuItem::RebuildHandle() { DestroySystemMenu(); }

HMENU TMenuItem::GetHandle() {
  if (handle_) return handle_;
  handle_ = CreatePopupMenu();
  for (TMenuItem* i : items_) {
    // Hidden items are left out altogether, so system positions can differ from indexes in items_.
    // Items are therefore recognised by command number.
    if (!i->visible_) continue;
    MENUITEMINFOW mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE | MIIM_STRING;
    mi.wID = i->command_;
    if (i->IsLine()) {
      mi.fType = MFT_SEPARATOR;
    } else {
      mi.fType = MFT_STRING | (i->radio_ ? MFT_RADIOCHECK : 0) | (i->break_ == mbBreak ? MFT_MENUBREAK : 0) |
                 (i->break_ == mbBarBreak ? MFT_MENUBARBREAK : 0);
    }
    mi.fState = (i->checked_ ? MFS_CHECKED : 0) | (i->enabled_ ? 0 : MFS_DISABLED) | (i->default_ ? MFS_DEFAULT : 0);
    String text = i->caption_;
    // The system draws what follows the tab in a column of its own, which lines the shortcuts up.
    // The local string must live until InsertMenuItemW has copied it.
    if (String sc = ShortCutToText(i->shortCut_); !sc.empty()) text += L"\t" + sc;
    mi.dwTypeData = text.data();
    if (!i->items_.empty()) {
      mi.fMask |= MIIM_SUBMENU;
      mi.hSubMenu = i->GetHandle();
    }
    // TRUE makes the second argument a position; the current item count as position appends, which
    // keeps the order of items_.
    InsertMenuItemW(handle_, GetMenuItemCount(handle_), TRUE, &mi);
  }
  return handle_;
}

TComponent* TMenuItem::GetParentComponent() const {
  // Top-level items report the menu instead of its hidden root item. SetParentComponent does the
  // reverse and puts a menu's children under that root.
  if (parent_ && parent_->menu_) return parent_->menu_;
  return parent_;
}

void TMenuItem::SetParentComponent(TComponent* Value) {
  // Leaves the old parent first, since Insert refuses an item that still has one. A null value, or
  // one that is neither menu nor item, leaves it without a parent.
  if (parent_) parent_->Remove(this);
  if (auto* m = dynamic_cast<TMenu*>(Value))
    m->Items()->Add(this);
  else if (auto* i = dynamic_cast<TMenuItem*>(Value))
    i->Add(this);
}

void TMenuItem::GetChildren(TGetChildProc Proc, TComponent*) {
  // Goes over a copy, so Proc may move or remove items meanwhile.
  for (TMenuItem* i : std::vector<TMenuItem*>(items_)) Proc(i);
}

void TMenuItem::SetChildOrder(TComponent* Child, int Order) {
  if (auto* i = dynamic_cast<TMenuItem*>(Child)) i->SetMenuIndex(Order);
}

// ---- TMenu ---------------------------------------------------------------------------------

void TMenu::DeclareProperties(TClassDecl<TMenu>& d) {
  d.Enum<&TMenu::AutoHotkeys, &TMenu::SetAutoHotkeys>("AutoHotkeys", MenuAutoFlagInfo).Default(maAutomatic);
  d.Enum<&TMenu::AutoLineReduction, &TMenu::SetAutoLineReduction>("AutoLineReduction", MenuAutoFlagInfo)
      .Default(maAutomatic);
}

// The root item has no owner, so this menu must free it. Its menu_ link is how changes deep in the
// tree find their way here.
TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), items_(new TMenuItem(nullptr)) {
  items_->menu_ = this;
  LiveMenus().push_back(this);
}

TMenu::~TMenu() {
  Destroying();
  auto& l = LiveMenus();
  // Off the list before the items go, so no posted command is looked up in a menu that is being
  // taken down.
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
  // The root item frees the whole tree, items without an owner included; owned ones
  // leave their owner's list as they go. Changes no longer reach this menu.
  items_->menu_ = nullptr;
  TObject::Free(items_);
}

TMenuItem* TMenu::FindItem(uint16_t Command) const {
  // Walks the whole tree with its own stack instead of recursion. The root is never returned, as
  // it is not an entry the user can choose.
  std::vector<TMenuItem*> stack{items_};
  while (!stack.empty()) {
    TMenuItem* i = stack.back();
    stack.pop_back();
    if (i != items_ && i->command_ == Command) return i;
    for (TMenuItem* c : i->items_) stack.push_back(c);
  }
  return nullptr;
}

bool TMenu::DispatchCommand(uint16_t Command) {
  TMenuItem* i = FindItem(Command);
  if (!i) return false;
  // A disabled item ignores the click but still counts as found, which stops the search through
  // the other menus.
  i->Click();
  return true;
}

void TMenu::MenuChanged(TMenuItem* Source, bool Rebuild) {
  if (OnChange) OnChange(this, Source, Rebuild);
}

void TMenu::GetChildren(TGetChildProc Proc, TComponent* Root) {
  for (int i = 0; i < items_->Count(); ++i)
    if (items_->Items(i)->Owner() == Root) Proc(items_->Items(i));
}

void TMenu::SetChildOrder(TComponent* Child, int Order) { items_->SetChildOrder(Child, Order); }

// ---- TPopupMenu ----------------------------------------------------------------------------

void TPopupMenu::DeclareProperties(TClassDecl<TPopupMenu>& d) {
  d.Enum<&TPopupMenu::Alignment, &TPopupMenu::Alignment>("Alignment", PopupAlignmentInfo).Default(paLeft);
  d.Bool<&TPopupMenu::AutoPopup, &TPopupMenu::AutoPopup>("AutoPopup").Default(true);
  d.Enum<&TPopupMenu::TrackButton, &TPopupMenu::TrackButton>("TrackButton", TrackButtonInfo).Default(tbRightButton);
  d.Event<&TPopupMenu::OnPopup>("OnPopup");
  d.Event<&TPopupMenu::OnClose>("OnClose");
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

TPopupMenu::~TPopupMenu() {
  Destroying();
  if (popupHandle_) DestroyMenu(popupHandle_);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TMenu::Notification(AComponent, Operation);
  // Clears the reference when that component goes away, so it does not point at a freed object.
  // This depends on the FreeNotification request made in SetPopupComponentRef.
  if (Operation == opRemove && AComponent == PopupComponent) PopupComponent = nullptr;
}

void TPopupMenu::SetPopupComponentRef(TComponent* c) {
  PopupComponent = c;
  if (c) c->FreeNotification(this);
}

void TPopupMenu::DoPopup(TObject*) {
  if (OnPopup) OnPopup(this);
}

HMENU TPopupMenu::Handle() { return Items()->GetHandle(); }

void TPopupMenu::Popup(int X, int Y) {
  PopupPoint = {X, Y};
  // PopupComponent is a public field that callers set directly, so the request to hear of its
  // removal is made here.
  if (PopupComponent) SetPopupComponentRef(PopupComponent);
  // OnPopup runs before the handle is taken, so items the handler adds, hides or renames are shown
  // as changed.
  DoPopup(this);
  // Indexed by TPopupAlignment, so the order must follow that enum: paRight is 1 and picks
  // TPM_RIGHTALIGN.
  static const UINT align[] = {TPM_LEFTALIGN, TPM_RIGHTALIGN, TPM_CENTERALIGN};
  UINT flags = align[Alignment] | (TrackButton == tbLeftButton ? TPM_LEFTBUTTON : TPM_RIGHTBUTTON);
  Items()->RebuildHandle();
  UINT cmd = gTrackPopupMenu(Items()->GetHandle(), flags, X, Y, PopupListWindow());
  if (OnClose) OnClose(this);
  // Posted rather than run here, so Popup has returned and OnClose has fired before the item's
  // Click. A result of 0 means nothing was chosen, and nothing is posted.
  if (cmd) PostMessageW(PopupListWindow(), WM_COMMAND, cmd, 0);
}

}  // namespace vcl
